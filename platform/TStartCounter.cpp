#include "platform/TStartCounter.h"

#include "platform/Clock.h"
#include "platform/Errors.h"
#include "platform/IniFile.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

const QString kSection = QStringLiteral("count");
const QString kCounter = QStringLiteral("Start Counter");
const QString kInstallTime = QStringLiteral("InstallTime");

double DaysSince1899(const QDateTime &moment)
{
    const QDateTime origin(QDate(1899, 12, 30), QTime(0, 0), moment.timeSpec());
    return double(origin.msecsTo(moment)) / 86400000.0;
}

} // namespace

namespace StartCounter {

QString FilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/Quillstone/Quillstone.ini");
}

int Count()
{
    const auto stored = Ini::read(FilePath(), kSection, kCounter);
    const auto count = stored ? IniFile::toInteger(*stored) : std::nullopt;
    return count.value_or(0);
}

int Raise()
{
    const int count = Count() + 1;
    const QString path = FilePath();
    try {
        QDir().mkpath(QFileInfo(path).absolutePath());
        IniFile file(path);
        file.setValue(kSection, kCounter, QString::number(count));
        const auto installed = file.value(kSection, kInstallTime);
        const auto days = installed ? IniFile::toFloat(*installed) : std::nullopt;
        if (!days || *days == 0.0)
            file.setValue(kSection, kInstallTime, IniFile::fromFloat(DaysSince1899(Clock::now())));
        file.save();
    } catch (const EMojueError &) {
        // The counter is only shown; an unwritable config folder must not stop the program.
    }
    return count;
}

} // namespace StartCounter
