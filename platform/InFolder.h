#pragma once
// Reaching a file by a relative path inside a folder without ever leaving the folder.
//
// Every part of the path is opened relative to the part before it with O_NOFOLLOW, so a
// symbolic link anywhere below the folder is refused (the call fails with ELOOP or ENOTDIR),
// never followed; the file is then acted on relative to the handle of its parent (openat,
// unlinkat, renameat), so a link put in place of a part meanwhile cannot redirect it either.
// The folder itself is opened as named.
#include <QByteArray>
#include <QString>

namespace InFolder {

// A relative path of plain parts separated by "/": not empty, not absolute, no empty, "." or
// ".." part, no NUL character.
bool IsPlainRelative(const QString &path);

// An open descriptor, closed when it goes.
class TFd {
public:
    explicit TFd(int fd = -1) : m_fd(fd) {}
    ~TFd();
    TFd(TFd &&other) noexcept : m_fd(other.m_fd) { other.m_fd = -1; }
    TFd &operator=(TFd &&other) noexcept;
    TFd(const TFd &) = delete;
    TFd &operator=(const TFd &) = delete;
    int get() const { return m_fd; }
    bool ok() const { return m_fd >= 0; }

private:
    int m_fd;
};

// The folder as named, opened as a directory (-1 and errno when it cannot be).
TFd OpenFolder(const QString &folder);

// The parent folder of `relative` inside the folder `root` (a descriptor), each part walked
// without following a link; the last part's name in *leaf. With create, missing folders are
// made on the way. A failed handle (errno set: ELOOP or ENOTDIR for a link or a file on the
// way, ENOENT for a missing part, EINVAL for a path that is not plain) when it cannot be.
// followed: how many leading folders of the path may be links to folders, followed (the rest
// never are).
TFd OpenParent(int root, const QString &relative, QByteArray *leaf, bool create = false, int followed = 0);

} // namespace InFolder
