#pragma once
// Replacing a file whole, so that a full disk, a crash or a kill never leaves it half written.
//
// The new bytes go to a temporary file beside the target (QSaveFile: "<name>.XXXXXX"); every
// write and the final flush are checked before the temporary file is synced and renamed over
// the target. Any failure cancels: the temporary file is removed, the old file stays byte for
// byte, and the caller gets false with the reason. (QSaveFile alone buffers small writes and
// lets a failing flush inside commit() pass unnoticed: the empty temporary file would replace
// the original.)
#include <QByteArray>
#include <QSaveFile>
#include <QString>

namespace SafeSave {

// One replacement written piece by piece.
class Writer {
public:
    explicit Writer(const QString &path);
    ~Writer(); // not committed: the temporary file is removed, the old file untouched

    Writer(const Writer &) = delete;
    Writer &operator=(const Writer &) = delete;

    bool open();
    // False once any write failed; later writes do nothing.
    bool write(const char *data, qint64 size);
    bool write(const QByteArray &bytes) { return write(bytes.constData(), bytes.size()); }
    // Flushes, checks and renames over the target; false (and the old file kept) on any failure.
    bool commit();
    // Why the last step failed ("" while nothing failed).
    QString errorString() const { return m_error; }

private:
    void fail();

    QSaveFile m_file;
    bool m_failed = false;
    QString m_error;
};

// The whole file in one call; false (and the old file kept) on failure, with the reason in *error.
bool replace(const QString &path, const QByteArray &bytes, QString *error = nullptr);

// Syncs a folder's entries (renames, new and removed files) to the disk; a file system that
// cannot sync a folder is taken as it is. False with the reason in *error when it fails.
bool syncFolder(const QString &folder, QString *error = nullptr);

// Removes the temporary files that a crash left beside path: regular files named
// "<file name>.XXXXXX" with six ASCII letters, the form QSaveFile gives them.
void removeOrphanedTemporaries(const QString &path);

// Test seam: called at each step of every replacement, so that a test can stop the process at
// any point of a save. Not used by the program.
enum class Step { Opened, Written, Flushed, Committed };
using StepHook = void (*)(Step step, const QString &path);
void setStepHook(StepHook hook);

} // namespace SafeSave
