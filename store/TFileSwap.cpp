/*
 * Brings a set of files under one folder to new contents, or removes them, so that a run cut short
 * can be undone or completed later. Replace saves a record with phase "prepare", copies each new
 * content beside its target under the Marker suffix, saves the record again with phase "commit"
 * and the checksums, and only then lets Forward rename the copies over the live files. Recover
 * goes by the phase: "prepare" means deleting the copies, "commit" means running Forward again
 * with the checksums verified. Both reach the targets through descriptors of their parent folders,
 * obtained by Place, which consults the thread's t_followed.
 */
#include "store/TFileSwap.h"

#include "platform/Errors.h"
#include "platform/InFolder.h"
#include "platform/SafeSave.h"
#include "platform/StepPoint.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace FileSwap {

namespace {

using InFolder::TFd;

// SQLite keeps its rollback journal, write-ahead log and shared memory in files named after the
// database. One left from the old database must not stay beside a new one, since SQLite could
// apply its pages to contents they do not belong to.
const char *const kCompanions[] = {"-journal", "-wal", "-shm"};

QString Native(const QString &path)
{
    return QDir::toNativeSeparators(QDir::cleanPath(path));
}

QString WriteError(const QString &path, const QString &why = QString())
{
    return QStringLiteral("无法写入文件：%1").arg(Native(path))
        + (why.isEmpty() ? QString() : QStringLiteral("（%1）").arg(why));
}

QString ReadError(const QString &path, const QString &why = QString())
{
    return QStringLiteral("无法读取文件：%1").arg(Native(path))
        + (why.isEmpty() ? QString() : QStringLiteral("（%1）").arg(why));
}

// One entry of the record's "files" list. While the phase is "prepare" only path and remove are
// saved; database, sha and old join them with "commit".
struct TFile {
    QString path; // relative
    bool remove = false;
    bool database = false;
    QByteArray sha; // hex, of the new content
    QByteArray old; // hex, of the live file as the replacement found it ("" when there was none)
};

// Reads the entries back without judging them: a missing key becomes false or an empty text.
// IsRecord checks the shape and Recover the paths before anything is changed on their strength.
QList<TFile> Files(const QVariantMap &data)
{
    QList<TFile> files;
    for (const QVariant &v : data.value(QStringLiteral("files")).toList()) {
        const QVariantMap m = v.toMap();
        TFile f;
        f.path = m.value(QStringLiteral("path")).toString();
        f.remove = m.value(QStringLiteral("remove")).toBool();
        f.database = m.value(QStringLiteral("db")).toBool();
        f.sha = m.value(QStringLiteral("sha")).toString().toLatin1();
        f.old = m.value(QStringLiteral("old")).toString().toLatin1();
        files << f;
    }
    return files;
}

// The inverse of Files. withSums is false for the "prepare" record, written before any content has
// been copied and so before the new checksums exist.
QVariantList ToVariant(const QList<TFile> &files, bool withSums)
{
    QVariantList list;
    for (const TFile &f : files) {
        QVariantMap m{{QStringLiteral("path"), f.path}};
        if (f.remove)
            m.insert(QStringLiteral("remove"), true);
        if (withSums) {
            m.insert(QStringLiteral("db"), f.database);
            m.insert(QStringLiteral("sha"), QString::fromLatin1(f.sha));
            m.insert(QStringLiteral("old"), QString::fromLatin1(f.old));
        }
        list << m;
    }
    return list;
}

// A file's place: its parent folder, reached inside the root without following a link, and its
// name there.
struct TPlace {
    TFd dir;
    QByteArray leaf;
};

// The links a replacement or a recovery on this thread follows, for as long as it runs.
thread_local const Followed *t_followed = nullptr;
// Holds a pointer to the caller's function, which therefore has to outlive this object. The
// destructor clears the pointer instead of restoring an earlier one, so two of these must not be
// nested on one thread.
struct TFollowing {
    explicit TFollowing(const Followed &followed) { t_followed = followed ? &followed : nullptr; }
    ~TFollowing() { t_followed = nullptr; }
    TFollowing(const TFollowing &) = delete;
    TFollowing &operator=(const TFollowing &) = delete;
};

// For "a/b/c.db" the result is a descriptor of folder a/b and the leaf "c.db". Callers test
// dir.ok() and then read errno, where ENOENT means that the parent folder does not exist; with
// create set, missing parents are made.
TPlace Place(int root, const QString &relative, bool create = false)
{
    TPlace place;
    place.dir = InFolder::OpenParent(root, relative, &place.leaf, create, t_followed ? (*t_followed)(relative) : 0);
    return place;
}

bool Lstat(int dir, const QByteArray &name, struct stat *st)
{
    // A negative descriptor counts as "nothing there", so the callers may pass on a place whose
    // parent did not open. A symbolic link is examined itself, not what it points to.
    return dir >= 0 && ::fstatat(dir, name.constData(), st, AT_SYMLINK_NOFOLLOW) == 0;
}

bool Exists(int dir, const QByteArray &name)
{
    struct stat st {};
    return Lstat(dir, name, &st);
}

// A link to a folder is not a real folder here: it can be unlinked or renamed over like a file,
// which a folder cannot.
bool IsRealFolderAt(int dir, const QByteArray &name)
{
    struct stat st {};
    return Lstat(dir, name, &st) && S_ISDIR(st.st_mode);
}

// The digest as 64 hex digits, or an empty array when reading fails. An empty file still has a
// digest of 64 digits, so the two cases stay apart.
QByteArray HashFd(int fd)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    QByteArray block(64 * 1024, Qt::Uninitialized);
    for (;;) {
        const ssize_t got = ::read(fd, block.data(), size_t(block.size()));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return QByteArray();
        if (got == 0)
            break;
        hash.addData(QByteArrayView(block.constData(), got));
    }
    return hash.result().toHex();
}

// The SHA-256 of a file in dir, never read through a link in its place.
QByteArray HashAt(int dir, const QByteArray &name)
{
    // O_NONBLOCK keeps the open from waiting for a writer when a FIFO stands at this name; the
    // fstat below then turns away whatever is not a regular file. Missing, unreadable and
    // irregular files all give an empty result.
    const TFd fd(::openat(dir, name.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
    struct stat st {};
    if (!fd.ok() || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode))
        return QByteArray();
    return HashFd(fd.get());
}

// Copies the open source into the open destination and syncs it; the SHA-256 of the bytes, and
// in *database whether they begin as a database file does. Throws naming the files as shown.
QByteArray CopyFd(int in, int out, const QString &sourceShown, const QString &destinationShown,
                  bool *database = nullptr)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    QByteArray block(64 * 1024, Qt::Uninitialized);
    bool first = true;
    for (;;) {
        const ssize_t got = ::read(in, block.data(), size_t(block.size()));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            throw EInOutError(ReadError(sourceShown, SafeSave::describeError(errno, true)));
        if (got == 0)
            break;
        // The SQLite header is 16 bytes: the 15 characters of the text and its closing zero byte,
        // which the length 16 takes from the literal. Only the first block is examined, and a file
        // shorter than 16 bytes is no database.
        if (first && database)
            *database = got >= 16 && QByteArrayView(block.constData(), 16) == QByteArrayView("SQLite format 3", 16);
        first = false;
        // write may accept less than it was given: if 40,000 of 65,536 bytes go out, the next turn
        // sends the remaining 25,536 from offset 40,000. A result of 0 is reported as a full disk,
        // because errno says nothing then.
        for (ssize_t done = 0; done < got;) {
            const ssize_t n = ::write(out, block.constData() + done, size_t(got - done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                throw EInOutError(WriteError(destinationShown, SafeSave::describeError(n < 0 ? errno : ENOSPC)));
            done += n;
        }
        hash.addData(QByteArrayView(block.constData(), got));
    }
    // EINVAL and ENOTSUP mean that the file system cannot sync this descriptor, which is no sign
    // of lost data; other errors fail the copy.
    if (::fsync(out) != 0 && errno != EINVAL && errno != ENOTSUP)
        throw EInOutError(WriteError(destinationShown, SafeSave::describeError(errno)));
    return hash.result().toHex();
}

// Syncs the folders holding the files, and the root.
void SyncParents(int root, const QList<TFile> &files)
{
    // Renames, creations and deletions are entries of the folder, so syncing the files alone would
    // not make them last. Several files in one folder cost one sync, and files directly in the
    // root have an empty parent here because the root is synced at the end.
    QSet<QString> done;
    for (const TFile &f : files) {
        const QString parent = f.path.section(QLatin1Char('/'), 0, -2);
        if (parent.isEmpty() || done.contains(parent))
            continue;
        done.insert(parent);
        const TPlace place = Place(root, f.path);
        if (place.dir.ok())
            ::fsync(place.dir.get());
    }
    ::fsync(root);
}

// Removes the prepared new files and the folders emptied by that.
void RemovePrepared(int root, const QList<TFile> &files)
{
    for (const TFile &f : files) {
        const TPlace place = Place(root, f.path);
        if (!place.dir.ok())
            continue;
        // Only the copy with the Marker suffix is deleted, never the live file. Entries not yet
        // prepared have no such copy and pass through, so this can run after a failure at any
        // point of the preparation.
        const QByteArray temp = place.leaf + QFile::encodeName(Marker());
        struct stat st {};
        if (Lstat(place.dir.get(), temp, &st) && !S_ISDIR(st.st_mode))
            ::unlinkat(place.dir.get(), temp.constData(), 0);
        const QStringList parts = f.path.split(QLatin1Char('/'));
        // Walks up from the deepest folder: for "a/b/c.db" it tries a/b, then a. AT_REMOVEDIR
        // fails on a folder that still holds something, and the walk stops there, so folders with
        // contents stay.
        for (qsizetype k = parts.size() - 1; k >= 1; --k) {
            const TPlace folder = Place(root, parts.mid(0, k).join(QLatin1Char('/')));
            if (!folder.dir.ok() || ::unlinkat(folder.dir.get(), folder.leaf.constData(), AT_REMOVEDIR) != 0)
                break;
        }
    }
    SyncParents(root, files);
}

// Step 4, or its rest after a kill: renames the new files over the live ones and removes the
// stale companions of the databases. Returns the files it could not bring to their new state.
QStringList Forward(int root, const QString &folder, const QList<TFile> &files, bool verify)
{
    // A failure does not stop the loop; each file is attempted and the failures are collected as
    // full paths. The function can be repeated: a copy already renamed is recognised by the live
    // file's checksum, and a file already removed counts as done.
    QStringList broken;
    QSet<QString> targets;
    for (const TFile &f : files)
        targets.insert(f.path);
    for (const TFile &f : files) {
        const QString target = QDir(folder).filePath(f.path);
        const TPlace place = Place(root, f.path);
        const int dir = place.dir.get();
        const QByteArray temp = place.leaf + QFile::encodeName(Marker());
        if (!place.dir.ok()) {
            broken << target;
        } else if (f.remove) {
            if (Exists(dir, place.leaf)
                && (IsRealFolderAt(dir, place.leaf) || ::unlinkat(dir, place.leaf.constData(), 0) != 0))
                broken << target;
        } else if (Exists(dir, temp)) {
            // The copy lies in the same folder as its target, so the rename replaces the live file
            // in one step and a reader finds either the old or the new one. verify is false
            // straight after Replace wrote the copies and true in a recovery, when they may have
            // been damaged or altered in between.
            if ((verify && HashAt(dir, temp) != f.sha) || IsRealFolderAt(dir, place.leaf)
                || ::renameat(dir, temp.constData(), dir, place.leaf.constData()) != 0)
                broken << target;
        } else if (HashAt(dir, place.leaf) != f.sha) {
            // Without a prepared copy, the only good explanation is that an earlier run already
            // renamed it; then the live file has the new checksum.
            broken << target;
        }
        StepPoint::reach("restore file renamed");
    }
    // Companions go after all the renames. One that is itself in the list is left alone: if "x.db"
    // and "x.db-wal" are replaced together, the new "x.db-wal" belongs to the new database and has
    // just been put there.
    for (const TFile &f : files) {
        if (!f.database)
            continue;
        const TPlace place = Place(root, f.path);
        for (const char *companion : kCompanions) {
            const QString name = f.path + QLatin1String(companion);
            const QByteArray leaf = place.leaf + companion;
            if (place.dir.ok() && !targets.contains(name) && Exists(place.dir.get(), leaf)
                && ::unlinkat(place.dir.get(), leaf.constData(), 0) != 0)
                broken << QDir(folder).filePath(name);
        }
    }
    StepPoint::reach("restore companions removed");
    SyncParents(root, files);
    return broken;
}

} // namespace

QString Marker()
{
    // "x.db" is prepared as "x.db.mojue-new". A recovery finds the copies by this suffix, so
    // changing it would orphan the copies of a record written before the change.
    return QStringLiteral(".mojue-new");
}

// Copies to a plain path, outside the record and rename scheme. Errors about the destination name
// `shown` when it is given, so a temporary name need not reach the user. The source may be a link,
// but what it leads to has to be a regular file.
QByteArray CopySynced(const QString &source, const QString &destination, const QString &shown)
{
    const QString named = shown.isEmpty() ? destination : shown;
    const TFd in(::open(QFile::encodeName(source).constData(), O_RDONLY | O_CLOEXEC));
    if (!in.ok())
        throw EInOutError(ReadError(source, SafeSave::describeError(errno, true)));
    struct stat st {};
    if (::fstat(in.get(), &st) != 0 || !S_ISREG(st.st_mode))
        throw EInOutError(ReadError(source, SafeSave::describeError(S_ISDIR(st.st_mode) ? EISDIR : errno, true)));
    const QByteArray name = QFile::encodeName(destination);
    // An existing file or link is unlinked first, so the copy becomes a new file and neither a
    // link's target nor another hard link to the old file is overwritten. O_NOFOLLOW refuses a
    // link that appears in between.
    struct stat there {};
    if (::lstat(name.constData(), &there) == 0 && !S_ISDIR(there.st_mode))
        ::unlink(name.constData());
    const TFd out(::open(name.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, st.st_mode & 07777));
    if (!out.ok())
        throw EInOutError(WriteError(named, SafeSave::describeError(errno)));
    return CopyFd(in.get(), out.get(), source, named);
}

// The relative paths named by a record, those to be removed included, in the record's order and
// unchecked.
QStringList Targets(const TIntent &intent)
{
    QStringList out;
    for (const TFile &f : Files(intent.Data))
        out << f.path;
    return out;
}

// Accepts exactly what Replace writes. In phase "prepare" an entry needs only its path. In phase
// "commit" a replacement also needs a checksum of 64 lowercase hex digits, while `old` must be a
// text that is either empty or such a checksum.
bool IsRecord(const QVariantMap &data)
{
    if (!TIntent::HasKeys(data, {{"phase", QMetaType::QString}, {"files", QMetaType::QVariantList}}))
        return false;
    const QString phase = data.value(QStringLiteral("phase")).toString();
    if (phase != QLatin1String("prepare") && phase != QLatin1String("commit"))
        return false;
    static const QRegularExpression sha(QStringLiteral("^[0-9a-f]{64}$"));
    for (const QVariant &v : data.value(QStringLiteral("files")).toList()) {
        const QVariantMap m = v.toMap();
        if (v.typeId() != QMetaType::QVariantMap || !TIntent::HasKeys(m, {{"path", QMetaType::QString}}))
            return false;
        // A removal has no new content, so its checksum is saved as an empty text and is not
        // tested.
        const bool remove = m.value(QStringLiteral("remove")).toBool();
        if (phase != QLatin1String("commit"))
            continue;
        if (!remove && !sha.match(m.value(QStringLiteral("sha")).toString()).hasMatch())
            return false;
        const QString old = m.value(QStringLiteral("old")).toString();
        if (m.value(QStringLiteral("old")).typeId() != QMetaType::QString
            || (!old.isEmpty() && !sha.match(old).hasMatch()))
            return false;
    }
    return true;
}

// An item with an empty source asks for its target's removal. On success the record is returned
// still in place, and ending it is the caller's part; until then Recover can act on it. If
// renaming fails, the exception leaves the "commit" record behind for the same purpose.
TIntent Replace(const QString &folder, const QString &kind, const QList<TItem> &items, const QVariantMap &extra,
                const Followed &followed)
{
    const TFollowing following(followed);
    const TFd root = InFolder::OpenFolder(folder);
    if (!root.ok())
        throw EInOutError(WriteError(folder, SafeSave::describeError(errno)));
    QList<TFile> files;
    for (const TItem &item : items) {
        const QString target = QDir(folder).filePath(item.target);
        if (!InFolder::IsPlainRelative(item.target) || SafeSave::isWorkingPath(item.target))
            throw EInOutError(WriteError(target));
        // A missing parent folder is accepted here and made during the preparation. All targets
        // are checked before the first record is written, so a refusal in this loop leaves the
        // folder untouched.
        const TPlace place = Place(root.get(), item.target);
        if (!place.dir.ok() && errno != ENOENT)
            throw EInOutError(WriteError(target, SafeSave::describeError(errno)));
        if (IsRealFolderAt(place.dir.get(), place.leaf))
            throw EInOutError(WriteError(target, QStringLiteral("同名的文件夹已经存在")));
        TFile f;
        f.path = item.target;
        f.remove = item.source.isEmpty();
        // What a replay expects to find where it has not replaced the file yet.
        if (place.dir.ok())
            f.old = HashAt(place.dir.get(), place.leaf);
        files << f;
    }
    QVariantMap data = extra;
    data.insert(QStringLiteral("phase"), QStringLiteral("prepare"));
    data.insert(QStringLiteral("files"), ToVariant(files, false));
    // The record has to exist before the first copy does: a run killed during the copying then
    // leaves a list by which Recover finds and deletes the copies.
    TIntent intent = TIntent::Begin(folder, kind, data);
    try {
        for (int i = 0; i < items.size(); ++i) {
            if (files[i].remove)
                continue;
            const QString target = QDir(folder).filePath(files[i].path);
            const TPlace place = Place(root.get(), files[i].path, true);
            if (!place.dir.ok())
                throw EInOutError(WriteError(target, SafeSave::describeError(errno)));
            const QByteArray temp = place.leaf + QFile::encodeName(Marker());
            // A copy left by an earlier run is cleared away, because the O_EXCL below refuses any
            // name that exists.
            if (Exists(place.dir.get(), temp) && !IsRealFolderAt(place.dir.get(), temp))
                ::unlinkat(place.dir.get(), temp.constData(), 0);
            const TFd in(::open(QFile::encodeName(items[i].source).constData(), O_RDONLY | O_CLOEXEC));
            struct stat source {};
            if (!in.ok() || ::fstat(in.get(), &source) != 0)
                throw EInOutError(ReadError(items[i].source, SafeSave::describeError(errno, true)));
            // The live file keeps its permissions (an owner-only file stays owner-only).
            struct stat live {};
            // With a live file of mode 0600 and a source of 0644 the result is 0600; only a target
            // that is not yet a regular file takes the source's mode. The mask drops the file type
            // bits.
            const mode_t mode =
                (Lstat(place.dir.get(), place.leaf, &live) && S_ISREG(live.st_mode) ? live.st_mode : source.st_mode)
                & 07777;
            // Created readable by the owner alone and given its final mode by fchmod, which the
            // process's umask does not narrow as it would the mode passed to openat.
            const TFd out(::openat(place.dir.get(), temp.constData(),
                                   O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
            if (!out.ok() || ::fchmod(out.get(), mode) != 0)
                throw EInOutError(WriteError(target, SafeSave::describeError(errno)));
            files[i].sha = CopyFd(in.get(), out.get(), items[i].source, target, &files[i].database);
            StepPoint::reach("restore file prepared");
        }
        // The copies' names must be on disk before a record says "commit", or a recovery could be
        // sent forward with copies that are gone. Saving that record is the turning point:
        // failures up to and including it undo the preparation, later ones are completed forward.
        SyncParents(root.get(), files);
        data.insert(QStringLiteral("phase"), QStringLiteral("commit"));
        data.insert(QStringLiteral("files"), ToVariant(files, true));
        intent = TIntent::Begin(folder, kind, data);
    } catch (...) {
        RemovePrepared(root.get(), files);
        intent.Finish();
        throw;
    }
    // Outside the try block on purpose of order: once renaming has begun, deleting the remaining
    // copies would make it impossible to complete the set.
    const QStringList broken = Forward(root.get(), folder, files, false);
    if (!broken.isEmpty())
        throw EInOutError(WriteError(broken.first()));
    return intent;
}

// Works in passes, each over the whole list: paths, parent folders, later changes, feasibility,
// and only then the changes themselves. ERecordRefused means that nothing was touched. The record
// is not ended here, whatever the outcome.
TOutcome Recover(const TIntent &intent, const Allowed &allowed, QStringList *broken, const Followed &followed)
{
    const TFollowing following(followed);
    const QList<TFile> files = Files(intent.Data);
    // Every path is checked before anything is touched: a record that names one it may not
    // reach is refused whole.
    for (const TFile &f : files) {
        if (!InFolder::IsPlainRelative(f.path))
            throw ERecordRefused(QStringLiteral("记录中有不能使用的路径“%1”").arg(f.path));
        if (SafeSave::isWorkingPath(f.path) || !allowed(f.path))
            throw ERecordRefused(QStringLiteral("记录中有这类操作不会改动的文件“%1”").arg(f.path));
    }
    const TFd root = InFolder::OpenFolder(intent.Folder);
    if (!root.ok())
        throw EInOutError(
            QStringLiteral("无法打开文件夹：%1（%2）").arg(Native(intent.Folder), SafeSave::describeError(errno)));
    for (const TFile &f : files) {
        const TPlace place = Place(root.get(), f.path);
        // A missing parent is no reason to refuse the record; any other failure to reach it is.
        if (!place.dir.ok() && errno != ENOENT)
            throw ERecordRefused(QStringLiteral("所记的文件“%1”的路径经过符号链接或不是文件夹的地方").arg(f.path));
    }
    // Live files are renamed or removed only after the "commit" record is saved, so in the earlier
    // phase deleting the copies restores the former state.
    if (intent.Data.value(QStringLiteral("phase")).toString() != QLatin1String("commit")) {
        RemovePrepared(root.get(), files);
        return Undone;
    }
    // Each file is still as the replacement found it, or already the new one: a file that later
    // work changed (the program went on after a failure) is never replaced.
    bool allDone = true;
    QSet<QString> targets;
    for (const TFile &f : files)
        targets.insert(f.path);
    for (const TFile &f : files) {
        const TPlace place = Place(root.get(), f.path);
        const int dir = place.dir.get();
        const QByteArray now = place.dir.ok() ? HashAt(dir, place.leaf) : QByteArray();
        const bool there = place.dir.ok() && Exists(dir, place.leaf);
        // A replacement is done when the live file has the new checksum and its copy is gone. Say
        // a run was killed between two renames: the first file has its new checksum and no copy,
        // so it is done; the second still matches `old` and has its copy, so it is pending, and
        // the outcome is Finished.
        const bool done = f.remove ? !there : (now == f.sha && !Exists(dir, place.leaf + QFile::encodeName(Marker())));
        // A pending file must still match `old`, or be absent if there was none before. A file
        // edited since, or deleted when it should have been replaced, has neither checksum and
        // refuses the whole record.
        if (!done && now != f.old && !(f.old.isEmpty() && !there))
            throw ERecordRefused(
                QStringLiteral("所记的文件“%1”在那之后又被修改过，再按记录改动会丢失后来的修改").arg(f.path));
        allDone = allDone && done;
        // Leftover companions of a database count as unfinished work even when all renames are
        // done, since Forward removes them after the renames.
        if (f.database && place.dir.ok())
            for (const char *companion : kCompanions)
                allDone = allDone
                    && (targets.contains(f.path + QLatin1String(companion)) || !Exists(dir, place.leaf + companion));
    }
    // Forward only when every file can be brought to its new state: otherwise nothing is changed
    // here, and the caller falls back on what it keeps (a restore, its safety copy).
    QStringList stuck;
    // Mirrors the tests Forward makes, without changing anything, so that one damaged copy is
    // noticed before other files have been replaced and the set is left half old, half new.
    for (const TFile &f : files) {
        const QString target = QDir(intent.Folder).filePath(f.path);
        const TPlace place = Place(root.get(), f.path);
        const int dir = place.dir.get();
        const QByteArray temp = place.leaf + QFile::encodeName(Marker());
        if (!place.dir.ok()) {
            if (!f.remove)
                stuck << target;
        } else if (f.remove) {
            if (IsRealFolderAt(dir, place.leaf))
                stuck << target;
        } else if (Exists(dir, temp)) {
            if (HashAt(dir, temp) != f.sha || IsRealFolderAt(dir, place.leaf))
                stuck << target;
        } else if (HashAt(dir, place.leaf) != f.sha) {
            stuck << target;
        }
    }
    const QStringList left = stuck.isEmpty() ? Forward(root.get(), intent.Folder, files, true) : stuck;
    if (broken)
        *broken = left;
    // allDone was worked out before Forward ran, so AlreadyFinished says that the earlier run had
    // completed everything, and Finished that something was still to do.
    return !left.isEmpty() ? Broken : allDone ? AlreadyFinished : Finished;
}

// Deletes the prepared copies of the named entries only. Unlike Recover it passes over unusable
// paths in silence instead of refusing the record, and it does nothing when the folder cannot be
// opened.
void RemovePrepared(const TIntent &intent, const QStringList &paths)
{
    QList<TFile> files;
    for (const TFile &f : Files(intent.Data))
        if (paths.contains(f.path) && InFolder::IsPlainRelative(f.path) && !SafeSave::isWorkingPath(f.path))
            files << f;
    const TFd root = InFolder::OpenFolder(intent.Folder);
    if (root.ok() && !files.isEmpty())
        RemovePrepared(root.get(), files);
}

} // namespace FileSwap
