/*
 * Replaces or removes a group of files in a folder so that an interrupted run can be either undone
 * or completed. New contents are first copied beside the live files under a marker suffix while
 * the intent is in phase "prepare"; the live files are not touched until the phase is "commit".
 * After that the only direction is forward, by renaming. Recovery reads the phase to choose
 * between deleting the prepared copies and running the same renaming step again, which is why that
 * step must accept work that is already done.
 */
#include "admin/TFileSwap.h"

#include "platform/Errors.h"
#include "platform/SafeSave.h"
#include "platform/StepPoint.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

#include <cstdio>
#include <unistd.h>

namespace FileSwap {

namespace {

// SQLite keeps its rollback journal, write-ahead log and shared memory under these suffixes. Left
// beside a replaced database, they would belong to the old contents.
const char *const kCompanions[] = {"-journal", "-wal", "-shm"};

// A plain relative path: no empty, "." or ".." part, not absolute.
bool PlainRelative(const QString &path)
{
    // A NUL would end the name early in a system call. In the loop below, "a//b" and "a/" fail
    // through their empty part and "a/../b" through "..".
    if (path.isEmpty() || path.startsWith(QLatin1Char('/')) || path.contains(QChar(0)))
        return false;
    for (const QString &part : path.split(QLatin1Char('/'))) {
        if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String(".."))
            return false;
    }
    return true;
}

QString Absolute(const QString &folder, const QString &relative)
{
    return QDir(folder).filePath(relative);
}

bool Present(const QString &path)
{
    // exists() follows links and is false for a dangling one, so the link itself is tested as
    // well.
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

bool IsRealFolder(const QString &path)
{
    // A link to a folder does not count: it can be removed or renamed over like a file, while a
    // real folder cannot.
    const QFileInfo info(path);
    return info.isDir() && !info.isSymLink();
}

bool LooksLikeDatabase(const QString &path)
{
    QFile file(path);
    // Judges by content, not by name. The 16 bytes include the NUL that ends the literal; a
    // shorter file gives fewer bytes and does not match.
    return file.open(QIODevice::ReadOnly) && file.read(16) == QByteArray("SQLite format 3", 16);
}

QString WriteError(const QString &path, const QString &why = QString())
{
    return QStringLiteral("无法写入文件：%1").arg(QDir::toNativeSeparators(path))
        + (why.isEmpty() ? QString() : QStringLiteral("（%1）").arg(why));
}

// One entry of the intent's file list. The hash and the database flag are known only after the new
// contents have been copied, so a "prepare" record lacks them; an entry to be removed never gets
// them.
struct TFile {
    QString path; // relative
    bool remove = false;
    bool database = false;
    QByteArray sha; // hex
};

QList<TFile> Files(const TIntent &intent)
{
    QList<TFile> files;
    for (const QVariant &v : intent.Data.value(QStringLiteral("files")).toList()) {
        const QVariantMap m = v.toMap();
        TFile f;
        f.path = m.value(QStringLiteral("path")).toString();
        // Paths come back from a stored record, so absolute ones or ones with ".." are skipped
        // instead of being acted on.
        if (!PlainRelative(f.path))
            continue;
        f.remove = m.value(QStringLiteral("remove")).toBool();
        f.database = m.value(QStringLiteral("db")).toBool();
        f.sha = m.value(QStringLiteral("sha")).toString().toLatin1();
        files << f;
    }
    return files;
}

QVariantList ToVariant(const QList<TFile> &files, bool withSums)
{
    QVariantList list;
    for (const TFile &f : files) {
        QVariantMap m{{QStringLiteral("path"), f.path}};
        // Written only when set; a missing key reads back as false in Files.
        if (f.remove)
            m.insert(QStringLiteral("remove"), true);
        if (withSums) {
            m.insert(QStringLiteral("db"), f.database);
            m.insert(QStringLiteral("sha"), QString::fromLatin1(f.sha));
        }
        list << m;
    }
    return list;
}

void SyncParents(const QString &folder, const QList<TFile> &files)
{
    // Each parent is handled once: "a/x" and "a/y" lead to a single call for "a".
    QSet<QString> done;
    for (const TFile &f : files) {
        const QString parent = QFileInfo(Absolute(folder, f.path)).absolutePath();
        if (!done.contains(parent)) {
            done.insert(parent);
            SafeSave::syncFolder(parent);
        }
    }
    SafeSave::syncFolder(folder);
}

// Removes the prepared new files and the folders emptied by that.
void RemovePrepared(const QString &folder, const QList<TFile> &files)
{
    // The loop below compares against this root plus "/", so the climb ends beneath the folder and
    // never removes the folder itself.
    const QString root = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    for (const TFile &f : files) {
        const QString temp = Absolute(folder, f.path) + Marker();
        const QFileInfo info(temp);
        if (info.isFile() || info.isSymLink())
            QFile::remove(temp);
        for (QString dir = QDir::cleanPath(info.absolutePath()); dir.startsWith(root + QLatin1Char('/'));
             dir = QFileInfo(dir).path()) {
            // rmdir succeeds only on an empty folder, so the climb stops at the first one still
            // holding something. For "a/b/x" it tries "a/b", then "a".
            if (!QDir().rmdir(dir))
                break;
        }
    }
    SyncParents(folder, files);
}

// Step 4, or its rest after a kill: renames the new files over the live ones and removes the
// stale companions of the databases. Returns the files it could not bring to their new state.
QStringList Forward(const QString &folder, const QList<TFile> &files, bool verify)
{
    QStringList broken;
    // A companion that is itself in the list has its own new state and must not be deleted as
    // stale further down.
    QSet<QString> targets;
    for (const TFile &f : files)
        targets.insert(f.path);
    for (const TFile &f : files) {
        const QString target = Absolute(folder, f.path);
        const QString temp = target + Marker();
        if (f.remove) {
            // A target that is already gone counts as done, so a second run passes over it.
            if (Present(target) && (IsRealFolder(target) || !QFile::remove(target)))
                broken << target;
        } else if (Present(temp)) {
            // On recovery the copy is hashed before it replaces anything, so a damaged one never
            // overwrites the live file. The rename stays within one directory and replaces an
            // existing file in a single step.
            if ((verify && FileHash(temp) != f.sha) || IsRealFolder(target)
                || std::rename(QFile::encodeName(temp).constData(), QFile::encodeName(target).constData()) != 0)
                broken << target;
        } else if (FileHash(target) != f.sha) {
            // No prepared copy is left. Either an earlier run already renamed it, and then the
            // target has the recorded hash, or the new contents are missing. FileHash gives an
            // empty value for an unreadable target, which differs from a recorded hash.
            broken << target;
        }
        StepPoint::reach("restore file renamed");
    }
    // Runs on each pass, even if the renames were done earlier, so a stop between the two loops is
    // made good by the next run. For "x.db" it looks at "x.db-journal", "x.db-wal" and "x.db-shm".
    for (const TFile &f : files) {
        if (!f.database)
            continue;
        for (const char *companion : kCompanions) {
            const QString name = f.path + QLatin1String(companion);
            const QString path = Absolute(folder, name);
            if (!targets.contains(name) && Present(path) && !QFile::remove(path))
                broken << path;
        }
    }
    StepPoint::reach("restore companions removed");
    SyncParents(folder, files);
    return broken;
}

} // namespace

QString Marker()
{
    // Records store paths without this suffix, and recovery adds it again. Changing it would leave
    // copies from an earlier interrupted run unfound.
    return QStringLiteral(".mojue-new");
}

QByteArray CopySynced(const QString &source, const QString &destination)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        throw EInOutError(QStringLiteral("无法读取文件：%1").arg(QDir::toNativeSeparators(source)));
    QFile out(destination);
    // An existing file or link is removed first, so that a link is replaced and not written
    // through to what it points at.
    if (Present(destination) && !IsRealFolder(destination))
        QFile::remove(destination);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate, in.permissions()))
        throw EInOutError(WriteError(destination, out.errorString()));
    QCryptographicHash hash(QCryptographicHash::Sha256);
    QByteArray block(64 * 1024, Qt::Uninitialized);
    for (;;) {
        const qint64 got = in.read(block.data(), block.size());
        if (got < 0)
            throw EInOutError(QStringLiteral("无法读取文件：%1").arg(QDir::toNativeSeparators(source)));
        if (got == 0)
            break;
        if (out.write(block.constData(), got) != got)
            throw EInOutError(WriteError(destination, out.errorString()));
        // Hashes the bytes as they are copied, so the result describes what was read from the
        // source without a second pass.
        hash.addData(QByteArrayView(block.constData(), got));
    }
    // flush hands Qt's buffer to the system and fsync sends it to the disk. Without the flush,
    // fsync would miss the bytes still buffered.
    if (!out.flush() || ::fsync(out.handle()) != 0)
        throw EInOutError(WriteError(destination, out.errorString()));
    out.close();
    if (out.error() != QFileDevice::NoError)
        throw EInOutError(WriteError(destination, out.errorString()));
    return hash.result().toHex();
}

QByteArray FileHash(const QString &path)
{
    QFile file(path);
    // An empty result means unreadable; an empty file still has a proper 64-digit hash.
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file))
        return QByteArray();
    return hash.result().toHex();
}

QStringList Targets(const TIntent &intent)
{
    QStringList out;
    for (const TFile &f : Files(intent))
        out << f.path;
    return out;
}

TIntent Replace(const QString &folder, const QString &kind, const QList<TItem> &items, const QVariantMap &extra)
{
    QList<TFile> files;
    // All targets are checked before the intent begins, so a refused one leaves nothing to clean
    // up. An empty source means that the target is to be removed.
    for (const TItem &item : items) {
        if (!PlainRelative(item.target))
            throw EInOutError(WriteError(Absolute(folder, item.target)));
        if (IsRealFolder(Absolute(folder, item.target)))
            throw EInOutError(WriteError(Absolute(folder, item.target), QStringLiteral("同名的文件夹已经存在")));
        TFile f;
        f.path = item.target;
        f.remove = item.source.isEmpty();
        files << f;
    }
    // The caller's extra values go in first; its own "phase" or "files" would be overwritten.
    QVariantMap data = extra;
    data.insert(QStringLiteral("phase"), QStringLiteral("prepare"));
    data.insert(QStringLiteral("files"), ToVariant(files, false));
    // Begun before the first copy, so that a stop during copying leaves the names Recover needs to
    // delete the copies.
    TIntent intent = TIntent::Begin(folder, kind, data);
    try {
        for (int i = 0; i < items.size(); ++i) {
            if (files[i].remove)
                continue;
            const QString target = Absolute(folder, files[i].path);
            const QString temp = target + Marker();
            QDir().mkpath(QFileInfo(temp).absolutePath());
            files[i].sha = CopySynced(items[i].source, temp);
            // The live file keeps its permissions (an owner-only file stays owner-only).
            if (QFileInfo(target).isFile())
                QFile::setPermissions(temp, QFileInfo(target).permissions());
            // Looks at the new contents, not at the live file they replace.
            files[i].database = LooksLikeDatabase(temp);
            StepPoint::reach("restore file prepared");
        }
        // The copies' folder entries are synced before the phase becomes "commit", because from
        // then on recovery counts on finding the copies.
        SyncParents(folder, files);
        data.insert(QStringLiteral("phase"), QStringLiteral("commit"));
        data.insert(QStringLiteral("files"), ToVariant(files, true));
        intent = TIntent::Begin(folder, kind, data);
    } catch (...) {
        // Nothing live has changed yet, so deleting the copies is a complete undo.
        RemovePrepared(folder, files);
        intent.Finish();
        throw;
    }
    // Outside the try block on purpose of order: some targets may already be renamed, so deleting
    // copies would no longer undo anything. The hashes were taken a moment ago while writing,
    // hence no verification. On success the intent is returned without Finish having been called.
    const QStringList broken = Forward(folder, files, false);
    if (!broken.isEmpty())
        throw EInOutError(WriteError(broken.first()));
    return intent;
}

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
        const bool remove = m.value(QStringLiteral("remove")).toBool();
        // Forward compares hashes in the commit phase, so each entry that is not a removal must
        // carry one. In the prepare phase a path is enough.
        if (phase == QLatin1String("commit") && !remove
            && !sha.match(m.value(QStringLiteral("sha")).toString()).hasMatch())
            return false;
    }
    return true;
}

TOutcome Recover(const TIntent &intent, QStringList *broken)
{
    const QList<TFile> files = Files(intent);
    // Any phase other than "commit" is undone. In that case *broken is not written, so the caller
    // should read it only for the other outcomes.
    if (intent.Data.value(QStringLiteral("phase")).toString() != QLatin1String("commit")) {
        RemovePrepared(intent.Folder, files);
        return Undone;
    }
    const QStringList left = Forward(intent.Folder, files, true);
    if (broken)
        *broken = left;
    return left.isEmpty() ? Finished : Broken;
}

} // namespace FileSwap
