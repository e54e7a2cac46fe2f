#pragma once
// Replacing a file whole, so that a full disk, a crash or a kill never leaves it half written.
//
// The new bytes go to a temporary file beside the target, named "<name>.mojue-tmp-XXXXXX" (six
// random letters and digits after the program's own marker); every write and the final flush
// are checked, the temporary file is synced and then renamed over the target, and the folder is
// synced after the rename, so that a power cut cannot bring the old file back. Any failure
// before the rename cancels: the temporary file is removed, the old file stays byte for byte,
// and the caller gets false with the reason.
//
// A symbolic link in place of the target is never followed: the replacement is refused and
// neither the link nor what it points to is touched. The temporary file is created beside the
// name the caller gave (never beside a link's target) and never through a link.
//
// A replaced file keeps the permissions of the file it replaces; a new file gets those the
// caller sets (setNewFilePermissions), else read and write for everyone less the umask.
//
// Every replacement passes the step points (platform/StepPoint.h) "save opened", "save
// written", "save flushed" and "save committed", where a kill test stops the process.
#include <QByteArray>
#include <QFileDevice>
#include <QString>
#include <optional>

namespace SafeSave {

// The part of a temporary file's name that marks it as the program's own.
inline constexpr const char *TemporaryMarker = ".mojue-tmp-";

// One replacement written piece by piece.
class Writer {
public:
    explicit Writer(const QString &path);
    ~Writer(); // not committed: the temporary file is removed, the old file untouched

    Writer(const Writer &) = delete;
    Writer &operator=(const Writer &) = delete;

    // Permissions of the file when there is none to replace yet; call before open().
    void setNewFilePermissions(QFileDevice::Permissions permissions) { m_newPermissions = permissions; }

    bool open();
    // False once any write failed; later writes do nothing.
    bool write(const char *data, qint64 size);
    bool write(const QByteArray &bytes) { return write(bytes.constData(), bytes.size()); }
    // Flushes, checks and renames over the target; false (and the old file kept) on any failure.
    bool commit();
    // Why the last step failed ("" while nothing failed).
    QString errorString() const { return m_error; }
    // The target's path as given.
    QString fileName() const { return m_path; }

private:
    bool flushBuffer();
    void fail(const QString &reason);
    void discard();

    QString m_path;
    QString m_temp;
    int m_fd = -1;
    QByteArray m_buffer;
    bool m_failed = false;
    QString m_error;
    std::optional<QFileDevice::Permissions> m_newPermissions;
};

// The whole file in one call; false (and the old file kept) on failure, with the reason in *error.
bool replace(const QString &path, const QByteArray &bytes, QString *error = nullptr);

// Syncs a folder's entries (renames, new and removed files) to the disk; a file system that
// cannot sync a folder is taken as it is. False with the reason in *error when it fails.
bool syncFolder(const QString &folder, QString *error = nullptr);
// Puts everything written to the file system that holds folder on the disk (a folder tree
// copied file by file, before it is given its name); nothing when the folder cannot be opened.
void syncFileSystem(const QString &folder);

// True when path names a symbolic link (a dangling one included).
bool isSymLink(const QString &path);

// For a file the user chose (in a save dialog): the path its symbolic links lead to, so that the
// replacement is written where the user chose, as a save dialog promises, and the links stay;
// the path itself when it is no link. A chain of links that does not end within 40 steps is
// left as it is (the save then refuses it). Only the user's own choices are followed: the
// program's own files never are.
QString linkedPath(const QString &path);

// Why a file operation failed (errno), in words for the user: "磁盘空间不足", "没有写入权限",
// "是符号链接" and so on (for a failed read, "没有读取权限"); the system's own text for what has
// no words of ours.
QString describeError(int errnum, bool reading = false);

// Whether a file name is one of the program's own working files, which no backup, staging or
// restore ever carries: the records of unfinished changes (".mojue-intent-…") and the
// unfinished backups (".mojue-backup-…"), new files prepared beside live ones ("….mojue-new")
// and temporary files of a save ("….mojue-tmp-…").
bool isWorkingFileName(const QString &name);
// Whether any part of a relative path ("users/user1/x") is such a name.
bool isWorkingPath(const QString &relative);

// Removes the temporary files that a crash left beside path: regular files named
// "<file name>.mojue-tmp-" followed by six letters or digits. No other file is ever removed.
void removeOrphanedTemporaries(const QString &path);
// The same for every file of a folder: the temporary files of any save cut short there.
void removeOrphanedTemporariesIn(const QString &folder);

} // namespace SafeSave
