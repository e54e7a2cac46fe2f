/*
 * Walks down a relative path one folder at a time, holding a descriptor of the folder reached and
 * opening the next part from it. OpenFolder gives the start, OpenParent does the walk, and TFd
 * closes each folder as the next takes its place.
 */
#include "platform/InFolder.h"

#include <QFile>
#include <QStringList>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace InFolder {

bool IsPlainRelative(const QString &path)
{
    if (path.isEmpty() || path.startsWith(QLatin1Char('/')) || path.contains(QChar(0)))
        return false;
    for (const QString &part : path.split(QLatin1Char('/'))) {
        if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String(".."))
            return false;
    }
    return true;
}

TFd::~TFd()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

TFd &TFd::operator=(TFd &&other) noexcept
{
    if (this != &other) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = other.m_fd;
        // Both objects would otherwise close the same descriptor.
        other.m_fd = -1;
    }
    return *this;
}

TFd OpenFolder(const QString &folder)
{
    return TFd(::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

TFd OpenParent(int root, const QString &relative, QByteArray *leaf, bool create, int followed)
{
    if (root < 0 || !IsPlainRelative(relative)) {
        errno = EINVAL;
        return TFd();
    }
    const QStringList parts = relative.split(QLatin1Char('/'));
    // A duplicate, so the walk can close what it leaves while the caller's root stays open.
    TFd dir(::dup(root));
    if (!dir.ok())
        return TFd();
    // Stops before the last part: "a/b/c" opens a, then b, and leaves "c" as the leaf.
    for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
        const QByteArray name = QFile::encodeName(parts.at(i));
        const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | (i < followed ? 0 : O_NOFOLLOW);
        int fd = ::openat(dir.get(), name.constData(), flags);
        if (fd < 0 && errno == ENOENT && create) {
            // EEXIST means the folder appeared since the first try, so the second open decides.
            if (::mkdirat(dir.get(), name.constData(), 0777) != 0 && errno != EEXIST)
                return TFd();
            fd = ::openat(dir.get(), name.constData(), flags);
        }
        if (fd < 0)
            return TFd();
        dir = TFd(fd);
    }
    if (leaf)
        *leaf = QFile::encodeName(parts.last());
    return dir;
}

} // namespace InFolder
