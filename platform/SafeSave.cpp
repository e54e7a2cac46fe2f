/*
 * Writes a file's replacement into a marked temporary beside it and renames that over the target,
 * with helpers that clear leftover temporaries, follow links and turn errno into text for the
 * user. A Writer goes through open(), write() and commit() in that order; m_fd, m_temp and
 * m_buffer carry the replacement between the calls. A system error on the way to the rename ends
 * in fail(), which keeps the first reason and drops the temporary through discard(). Until the
 * rename the target itself is not touched.
 */
#include "platform/SafeSave.h"
#include "platform/StepPoint.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace SafeSave {

namespace {

constexpr qsizetype kBufferSize = 64 * 1024;

// The step points of a save, in their order; a test kills the process at any of them.
enum class Step { Opened, Written, Flushed, Committed };
void step(Step s)
{
    // Indexed by the enum's value, so the names must stay in the order of Step.
    static const char *const names[] = {"save opened", "save written", "save flushed", "save committed"};
    StepPoint::reach(names[static_cast<int>(s)]);
}

QString systemError(int err)
{
    return describeError(err);
}

QString randomSuffix()
{
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QString suffix;
    // sizeof counts the closing NUL as well: 63 - 1 leaves 62, and bounded() draws an index from 0
    // to 61.
    for (int i = 0; i < 6; ++i)
        suffix += QLatin1Char(letters[QRandomGenerator::global()->bounded(int(sizeof letters) - 1)]);
    return suffix;
}

mode_t toMode(QFileDevice::Permissions p)
{
    // Only the Owner, Group and Other flags are looked at; Qt's separate User flags add nothing.
    mode_t mode = 0;
    if (p & QFileDevice::ReadOwner)
        mode |= S_IRUSR;
    if (p & QFileDevice::WriteOwner)
        mode |= S_IWUSR;
    if (p & QFileDevice::ExeOwner)
        mode |= S_IXUSR;
    if (p & QFileDevice::ReadGroup)
        mode |= S_IRGRP;
    if (p & QFileDevice::WriteGroup)
        mode |= S_IWGRP;
    if (p & QFileDevice::ExeGroup)
        mode |= S_IXGRP;
    if (p & QFileDevice::ReadOther)
        mode |= S_IROTH;
    if (p & QFileDevice::WriteOther)
        mode |= S_IWOTH;
    if (p & QFileDevice::ExeOther)
        mode |= S_IXOTH;
    return mode;
}

} // namespace

QString describeError(int errnum, bool reading)
{
    switch (errnum) {
    case ENOSPC:
    case EDQUOT:
        return QStringLiteral("磁盘空间不足");
    case EACCES:
    case EPERM:
        return reading ? QStringLiteral("没有读取权限") : QStringLiteral("没有写入权限");
    case EROFS:
        return QStringLiteral("磁盘是只读的");
    case ELOOP:
        return QStringLiteral("是符号链接");
    case ENOTDIR:
        return QStringLiteral("路径中有一部分不是文件夹");
    case ENOENT:
        return QStringLiteral("文件或文件夹不存在");
    case EISDIR:
        return QStringLiteral("同名的文件夹已经存在");
    case EEXIST:
        return QStringLiteral("文件已经存在");
    case EFBIG:
        return QStringLiteral("文件太大");
    case EIO:
        return QStringLiteral("读写磁盘时出错");
    case ENAMETOOLONG:
        return QStringLiteral("文件名太长");
    case EMFILE:
    case ENFILE:
        return QStringLiteral("打开的文件太多");
    case EBUSY:
    case ETXTBSY:
        return QStringLiteral("文件正被占用");
    default:
        return QString::fromLocal8Bit(std::strerror(errnum)) + QStringLiteral("（错误 %1）").arg(errnum);
    }
}

bool isWorkingFileName(const QString &name)
{
    return name.startsWith(QLatin1String(".mojue-")) || name.endsWith(QLatin1String(".mojue-new"))
        || name.contains(QLatin1String(TemporaryMarker));
}

bool isWorkingPath(const QString &relative)
{
    for (const QString &part : relative.split(QLatin1Char('/')))
        if (isWorkingFileName(part))
            return true;
    return false;
}

bool isSymLink(const QString &path)
{
    struct stat st {};
    return !path.isEmpty() && ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISLNK(st.st_mode);
}

QString linkedPath(const QString &path)
{
    QString at = path;
    for (int step = 0; step < 40; ++step) {
        const QByteArray name = QFile::encodeName(at);
        struct stat st {};
        // A missing name ends the walk as well, so a dangling link yields the path of the file it
        // would lead to.
        if (::lstat(name.constData(), &st) != 0 || !S_ISLNK(st.st_mode))
            return at;
        QByteArray target(4096, Qt::Uninitialized);
        const ssize_t n = ::readlink(name.constData(), target.data(), size_t(target.size()));
        // A target that fills all 4096 bytes may have been cut off by readlink(), so the caller's
        // path is given back rather than a shortened one.
        if (n <= 0 || n >= target.size())
            return path;
        target.truncate(n);
        const QString next = QFile::decodeName(target);
        // A relative target counts from the link's own folder: /a/link pointing to ../b/f becomes
        // /a/../b/f.
        at = QDir::isAbsolutePath(next) ? next : QFileInfo(at).absoluteDir().filePath(next);
    }
    return path;
}

Writer::Writer(const QString &path) : m_path(path) {}

Writer::~Writer()
{
    discard();
}

void Writer::discard()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_temp.isEmpty()) {
        ::unlink(QFile::encodeName(m_temp).constData());
        m_temp.clear();
    }
    m_buffer.clear();
}

void Writer::fail(const QString &reason)
{
    // A later error must not hide the one that caused the failure. m_failed is not reset, so the
    // writer refuses further work.
    if (!m_failed) {
        m_failed = true;
        m_error = reason;
    }
    discard();
}

bool Writer::open()
{
    if (m_fd >= 0 || m_failed)
        return false;
    const QFileInfo target(m_path);
    if (m_path.isEmpty() || target.fileName().isEmpty()) {
        fail(QStringLiteral("文件名为空"));
        return false;
    }
    const QByteArray name = QFile::encodeName(m_path);
    struct stat st {};
    mode_t mode = 0;
    bool keepMode = false;
    if (::lstat(name.constData(), &st) == 0) {
        if (S_ISLNK(st.st_mode)) {
            fail(QStringLiteral("是符号链接，程序不会通过它写入文件"));
            return false;
        }
        if (!S_ISREG(st.st_mode)) {
            fail(QStringLiteral("不是普通文件"));
            return false;
        }
        // rename() needs write permission on the folder only, so without this check a file marked
        // read-only would be replaced all the same.
        if (::access(name.constData(), W_OK) != 0) {
            fail(systemError(errno));
            return false;
        }
        mode = st.st_mode & 07777;
        keepMode = true;
    } else if (m_newPermissions) {
        mode = toMode(*m_newPermissions);
        keepMode = true;
    }
    // The temporary file is made owner-only, and gets its final permissions before any byte.
    const QString base = target.absolutePath() + QLatin1Char('/') + target.fileName() + QLatin1String(TemporaryMarker);
    int err = 0;
    // Only a name already taken is worth another draw; any other error, such as ENOENT for a
    // missing folder, ends the loop at once.
    for (int attempt = 0; attempt < 100 && m_fd < 0; ++attempt) {
        const QString temp = base + randomSuffix();
        // O_EXCL makes an existing name fail, links included, so no file already there is opened.
        // With no mode to keep, 0666 less the umask is already the final mode.
        const int fd = ::open(QFile::encodeName(temp).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                              keepMode ? 0600 : 0666);
        if (fd >= 0) {
            m_fd = fd;
            m_temp = temp;
        } else {
            err = errno;
            if (err != EEXIST)
                break;
        }
    }
    if (m_fd < 0) {
        fail(systemError(err));
        return false;
    }
    // Unlike the mode given to open(), this one is not cut by the umask.
    if (keepMode && ::fchmod(m_fd, mode) != 0) {
        fail(systemError(errno));
        return false;
    }
    m_buffer.reserve(kBufferSize);
    step(Step::Opened);
    return true;
}

bool Writer::flushBuffer()
{
    const char *at = m_buffer.constData();
    qsizetype left = m_buffer.size();
    // write() may take only part: of 65536 bytes, a return of 40000 leaves 25536 for the next
    // turn.
    while (left > 0) {
        const ssize_t n = ::write(m_fd, at, size_t(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            fail(systemError(errno));
            return false;
        }
        // No progress and no errno: counted as a full disk, since trying again could loop for
        // ever.
        if (n == 0) {
            fail(systemError(ENOSPC));
            return false;
        }
        at += n;
        left -= n;
    }
    m_buffer.clear();
    return true;
}

bool Writer::write(const char *data, qint64 size)
{
    if (m_failed || m_fd < 0)
        return false;
    if (size <= 0)
        return true;
    // Keeps the bytes in order and the buffer within its limit: with 60000 held, 5536 more fit
    // exactly, while 6000 more (66000 > 65536) send the 60000 out first.
    if (m_buffer.size() + size > kBufferSize && !flushBuffer())
        return false;
    // A large block is written from the caller's memory without a copy. Nothing is held before it
    // by now, since even one held byte would have pushed the sum past the limit.
    if (size >= kBufferSize) {
        m_buffer = QByteArray::fromRawData(data, qsizetype(size));
        const bool ok = flushBuffer();
        // The buffer must stop pointing at the caller's data, which may be gone after this call.
        m_buffer = QByteArray();
        if (ok)
            m_buffer.reserve(kBufferSize);
        return ok;
    }
    m_buffer.append(data, qsizetype(size));
    return true;
}

bool Writer::commit()
{
    if (m_failed || m_fd < 0)
        return false;
    step(Step::Written);
    if (!flushBuffer())
        return false;
    // The data must be on the disk before the rename makes it the file; a file system that
    // cannot sync (EINVAL) is taken as it is.
    if (::fsync(m_fd) != 0 && errno != EINVAL && errno != ENOTSUP) {
        fail(systemError(errno));
        return false;
    }
    // The descriptor is given up before close(), so that fail() cannot close the same number a
    // second time; m_temp is still set, so a failure here removes the temporary.
    const int fd = m_fd;
    m_fd = -1;
    if (::close(fd) != 0 && errno != EINTR) {
        fail(systemError(errno));
        return false;
    }
    step(Step::Flushed);
    // rename() replaces the name itself: a link put there meanwhile is replaced, never followed.
    if (isSymLink(m_path)) {
        fail(QStringLiteral("是符号链接，程序不会通过它写入文件"));
        return false;
    }
    if (::rename(QFile::encodeName(m_temp).constData(), QFile::encodeName(m_path).constData()) != 0) {
        fail(systemError(errno));
        return false;
    }
    // The temporary name no longer exists; forgetting it leaves the destructor nothing to unlink.
    m_temp.clear();
    // The new name is on the disk only once its folder is: a power cut would otherwise bring
    // the old file back. The file is in place whatever this gives.
    syncFolder(QFileInfo(m_path).absolutePath());
    step(Step::Committed);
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

namespace {

// Removes the regular files in dir named "<name><marker>" followed by six letters or digits,
// any name when `name` is empty. Whether one was removed.
bool RemoveTemporariesOf(const QDir &dir, const QString &name)
{
    const QString marker = QLatin1String(TemporaryMarker);
    // The wildcard below lets any six characters through, so this decides: for a.ini,
    // a.ini.mojue-tmp-aB3xY9 passes and a.ini.mojue-tmp-aB3-Y9 does not.
    const QRegularExpression orphan(QLatin1Char('^')
                                    + (name.isEmpty() ? QStringLiteral(".+") : QRegularExpression::escape(name))
                                    + QRegularExpression::escape(marker) + QStringLiteral("[A-Za-z0-9]{6}$"));
    const QStringList candidates =
        dir.entryList(QStringList{(name.isEmpty() ? QStringLiteral("*") : name) + marker + QStringLiteral("??????")},
                      QDir::Files | QDir::Hidden | QDir::System, QDir::Unsorted);
    // unlink() stands first in the || below, so it runs for every match even after one removal has
    // succeeded.
    bool removed = false;
    for (const QString &candidate : candidates) {
        const QString full = dir.filePath(candidate);
        struct stat st {};
        if (orphan.match(candidate).hasMatch() && ::lstat(QFile::encodeName(full).constData(), &st) == 0
            && S_ISREG(st.st_mode))
            removed = ::unlink(QFile::encodeName(full).constData()) == 0 || removed;
    }
    return removed;
}

} // namespace

void removeOrphanedTemporariesIn(const QString &folder)
{
    if (RemoveTemporariesOf(QDir(folder), QString()))
        syncFolder(folder);
}

void removeOrphanedTemporaries(const QString &path)
{
    const QFileInfo target(path);
    // An empty name would match the temporaries of every file in the folder, so a path such as
    // "dir/" removes nothing.
    if (!target.fileName().isEmpty())
        RemoveTemporariesOf(target.absoluteDir(), target.fileName());
}

bool syncFolder(const QString &folder, QString *error)
{
    const QByteArray name = QFile::encodeName(folder.isEmpty() ? QStringLiteral(".") : folder);
    const int fd = ::open(name.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        if (error)
            *error = systemError(errno);
        return false;
    }
    const bool ok = ::fsync(fd) == 0 || errno == EINVAL || errno == ENOTSUP || errno == EBADF;
    // close() may change errno, so the reason is saved first.
    const int err = errno;
    ::close(fd);
    if (!ok && error)
        *error = systemError(err);
    return ok;
}

void syncFileSystem(const QString &folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::syncfs(fd);
        ::close(fd);
    }
}

} // namespace SafeSave
