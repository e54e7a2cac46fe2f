#pragma once
// Replacing a set of files all or nothing, across a crash (the restores of backups).
//
//   1. a record (store/TIntent.h) in the folder says which files are being prepared;
//   2. each new file is written beside its live file as "<name>.mojue-new" and synced;
//   3. the record is written again with every new file's size and checksum: from here on the
//      change goes forward;
//   4. each new file is renamed over its live file (a link in place of a live file is replaced,
//      never followed); a database's stale "-journal", "-wal" and "-shm" are removed, since
//      SQLite would play them into the new file; the folders are synced.
// The caller does its own last steps and then finishes the record.
//
// A kill before step 3 leaves the live files as they were: Recover removes the prepared files.
// A kill after it: Recover renames what is left and removes the stale companions. When a live
// file is neither the new one nor has its whole new file beside it (lost or changed from
// outside), nothing is renamed and the file is reported as broken; the caller then puts the
// files back from its safety copy, each only from a copy that checks out.
//
// Every file is reached from the record's folder part by part without following a link
// (platform/InFolder.h), but the leading folders a kind names as followed (`Followed`: a user
// folder kept elsewhere behind a link): a record, read back at the next start, acts only inside
// its folder and only on the files its kind may touch (Recover's `allowed`); one that names
// anything else is refused whole before anything is changed.
#include "store/TIntent.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>

namespace FileSwap {

// The name ending of a new file prepared beside its live file.
QString Marker();

struct TItem {
    QString target; // relative to the folder, "/" between parts
    QString source; // absolute path of the new content; empty: the target is removed
};

// How many leading folders of a relative path may be links to folders that are followed (a
// user folder kept elsewhere, reached by a pending restore); the rest never are. None when empty.
using Followed = std::function<int(const QString &relative)>;

// Copies source to destination (created or truncated), syncs it, and returns the SHA-256 of
// the bytes written. Throws EInOutError naming the file that failed and why; the destination is
// named as `shown` when that is given (the file the user knows, not a working copy's name).
QByteArray CopySynced(const QString &source, const QString &destination, const QString &shown = QString());

// Steps 1 to 4 in folder with a record of kind, extra merged into the record's data. Returns
// the record for the caller to Finish after its own last steps. When a new file cannot be
// prepared, the prepared files are removed, the record finished, and EInOutError raised
// naming the file: nothing changed. A target that is a folder is refused in the same way.
TIntent Replace(const QString &folder, const QString &kind, const QList<TItem> &items, const QVariantMap &extra = {},
                const Followed &followed = {});

enum TOutcome {
    Undone,          // killed while preparing: nothing changed, the prepared files are removed
    Finished,        // every file is the new one
    Broken,          // some file cannot be brought to its new state (*broken names them): nothing
                     // is renamed, the files stay as the kill left them
    AlreadyFinished, // every file was the new one already, nothing was left to rename or remove
};
// Which relative paths a kind of record may touch.
using Allowed = std::function<bool(const QString &relative)>;
// Brings the files of a record left by a kill to one end (nothing is told, the record stays).
// Throws ERecordRefused, changing nothing, when the record names a path that is not plain, that
// `allowed` does not let it touch, or that leads through a link (but the folders followed).
TOutcome Recover(const TIntent &intent, const Allowed &allowed, QStringList *broken = nullptr,
                 const Followed &followed = {});

// Removes the new files prepared beside the record's targets among paths (a fallback that
// leaves those targets as they are).
void RemovePrepared(const TIntent &intent, const QStringList &paths);

// The record's targets, as written by Replace.
QStringList Targets(const TIntent &intent);

// Whether a record's data is whole as Replace writes it: its phase, and a list of files each
// with its path (and, once committed, the checksum of its new content).
bool IsRecord(const QVariantMap &data);

} // namespace FileSwap
