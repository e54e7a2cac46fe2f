#include "TestMain.h"

#include "platform/FileDialogs.h"
#include "platform/Messages.h"
#include "platform/Shell.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLocale>

#include <unistd.h>

namespace {

bool copyTree(const QString &from, const QString &to)
{
    QDir().mkpath(to);
    QDirIterator it(from, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString src = it.next();
        const QString rel = QDir(from).relativeFilePath(src);
        const QString dst = to + QLatin1Char('/') + rel;
        if (it.fileInfo().isDir()) {
            QDir().mkpath(dst);
        } else {
            QFile::remove(dst);
            if (!QFile::copy(src, dst))
                return false;
            QFile(dst).setPermissions(QFile(src).permissions() | QFileDevice::WriteOwner);
        }
    }
    return true;
}

} // namespace

namespace TestEnv {

void beforeApp()
{
    // The embedded browser's engine shares its GL contexts; it refuses its sandbox as root,
    // which only the tests (never the program) turn off.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    if (::geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Keep the tests away from the developer's own settings.
    static QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/config")).toLocal8Bit());
    qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/data")).toLocal8Bit());
    qputenv("XDG_RUNTIME_DIR", (home.path() + QStringLiteral("/run")).toLocal8Bit());
    // The folders must exist: the trash, for one, falls back to the current folder otherwise.
    for (const char *sub : {"/config", "/data", "/run"})
        QDir().mkpath(home.path() + QLatin1String(sub));
    QFile(home.path() + QStringLiteral("/run"))
        .setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

void afterApp()
{
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    Msg::installTestResponder(true);
    FileDialogs::installTestResponder(true);
    Shell::installTestRecorder(true);
}

ProgramFolder::ProgramFolder()
{
    m_oldEnv = qgetenv("MOJUE_APP_DIR");
    if (!copyTree(QStringLiteral(MOJUE_LAYOUT_DIR "/config"), m_dir.path() + QStringLiteral("/config"))
        || !copyTree(QStringLiteral(MOJUE_LAYOUT_DIR "/pic"), m_dir.path() + QStringLiteral("/pic")))
        qFatal("cannot lay out a program folder for the test");
    if (QFile::exists(QStringLiteral(MOJUE_LAYOUT_DIR "/thanks.txt")))
        QFile::copy(QStringLiteral(MOJUE_LAYOUT_DIR "/thanks.txt"), m_dir.path() + QStringLiteral("/thanks.txt"));
    QDir().mkpath(m_dir.path() + QStringLiteral("/plugin"));
    qputenv("MOJUE_APP_DIR", m_dir.path().toLocal8Bit());
}

ProgramFolder::~ProgramFolder()
{
    if (m_oldEnv.isNull())
        qunsetenv("MOJUE_APP_DIR");
    else
        qputenv("MOJUE_APP_DIR", m_oldEnv);
}

QString ProgramFolder::path() const { return m_dir.path() + QLatin1Char('/'); }

QString copyFixture(const QString &name, QTemporaryDir &into)
{
    const QString src = QStringLiteral(MOJUE_TEST_DATA_DIR "/") + name;
    const QString dst = into.path() + QLatin1Char('/') + QFileInfo(name).fileName();
    if (QFileInfo(src).isDir())
        copyTree(src, dst);
    else {
        QFile::copy(src, dst);
        QFile(dst).setPermissions(QFile(src).permissions() | QFileDevice::WriteOwner);
    }
    return dst;
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

} // namespace TestEnv

void TestEnv::Shot(QWidget *widget, const char *name)
{
    const QString dir = qEnvironmentVariable("MOJUE_SCREENSHOT_DIR");
    if (dir.isEmpty())
        return;
    QCoreApplication::processEvents();
    widget->grab().save(dir + QLatin1Char('/') + QString::fromLatin1(name) + QStringLiteral(".png"));
}
