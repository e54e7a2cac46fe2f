#include "platform/SafeSave.h"
#include "platform/StepPoint.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace SafeSave {

namespace {

StepHook g_hook = nullptr;

void step(Step s, const QString &path)
{
    if (g_hook)
        g_hook(s, path);
    static const char *const names[] = {"save opened", "save written", "save flushed", "save committed"};
    StepPoint::reach(names[static_cast<int>(s)]);
}

} // namespace

Writer::Writer(const QString &path) : m_file(path) {}

Writer::~Writer()
{
    if (m_file.isOpen())
        m_file.cancelWriting(); // QSaveFile removes the temporary file
}

void Writer::fail()
{
    if (!m_failed) {
        m_failed = true;
        m_error = m_file.errorString();
    }
    if (m_file.isOpen())
        m_file.cancelWriting();
}

bool Writer::open()
{
    if (!m_file.open(QIODevice::WriteOnly)) {
        m_failed = true;
        m_error = m_file.errorString();
        return false;
    }
    step(Step::Opened, m_file.fileName());
    return true;
}

bool Writer::write(const char *data, qint64 size)
{
    if (m_failed || !m_file.isOpen())
        return false;
    if (size > 0 && m_file.write(data, size) != size) {
        fail();
        return false;
    }
    return true;
}

bool Writer::commit()
{
    if (m_failed || !m_file.isOpen())
        return false;
    const QString path = m_file.fileName();
    step(Step::Written, path);
    // Small writes sit in Qt's buffer until here: a failing flush must stop the replacement.
    if (!m_file.flush() || m_file.error() != QFileDevice::NoError) {
        fail();
        return false;
    }
    // The data must be on the disk before the rename makes it the file; a file system that
    // cannot sync (EINVAL) is taken as it is.
    const int fd = m_file.handle();
    if (fd >= 0 && ::fsync(fd) != 0 && errno != EINVAL && errno != ENOTSUP) {
        const int err = errno;
        fail();
        m_error = QString::fromLocal8Bit(std::strerror(err));
        return false;
    }
    step(Step::Flushed, path);
    if (!m_file.commit()) {
        m_failed = true;
        m_error = m_file.errorString();
        return false;
    }
    step(Step::Committed, path);
    return true;
}

bool replace(const QString &path, const QByteArray &bytes, QString *error)
{
    Writer writer(path);
    const bool ok = writer.open() && writer.write(bytes) && writer.commit();
    if (!ok && error)
        *error = writer.errorString();
    return ok;
}

// The save's temporary names end in six random letters of both cases. A suffix that reads
// like a word someone typed ("backup", "BACKUP", "Backup") is left alone: an orphan kept by
// mistake costs a few bytes, a user's own copy removed by mistake costs their data.
static bool looksGenerated(const QString &suffix)
{
    bool upper = false, lower = false;
    for (const QChar c : suffix) {
        upper = upper || c.isUpper();
        lower = lower || c.isLower();
    }
    const bool capitalised = suffix.at(0).isUpper() && suffix.mid(1) == suffix.mid(1).toLower();
    return upper && lower && !capitalised;
}

void removeOrphanedTemporaries(const QString &path)
{
    const QFileInfo target(path);
    const QDir dir = target.absoluteDir();
    const QString name = target.fileName();
    if (name.isEmpty())
        return;
    const QRegularExpression orphan(QLatin1Char('^') + QRegularExpression::escape(name)
                                    + QStringLiteral("\\.[A-Za-z]{6}$"));
    const QStringList candidates = dir.entryList(QStringList{name + QStringLiteral(".??????")},
                                                 QDir::Files | QDir::Hidden | QDir::System, QDir::Unsorted);
    for (const QString &candidate : candidates) {
        const QFileInfo info(dir.filePath(candidate));
        if (orphan.match(candidate).hasMatch() && looksGenerated(candidate.right(6)) && info.isFile()
            && !info.isSymLink())
            QFile::remove(info.filePath());
    }
}

bool syncFolder(const QString &folder, QString *error)
{
    const QByteArray name = QFile::encodeName(folder.isEmpty() ? QStringLiteral(".") : folder);
    const int fd = ::open(name.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        if (error)
            *error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    const bool ok = ::fsync(fd) == 0 || errno == EINVAL || errno == ENOTSUP || errno == EBADF;
    const int err = errno;
    ::close(fd);
    if (!ok && error)
        *error = QString::fromLocal8Bit(std::strerror(err));
    return ok;
}

void setStepHook(StepHook hook)
{
    g_hook = hook;
}

} // namespace SafeSave
