#pragma once
// A backup folder that exists only whole, in a user folder (store/TUserBackup.h) and in the
// backup folder of the whole program (store/TProgramBackup.h) alike: it is made under a hidden
// working name beside its place (".mojue-backup-<its name>"), filled, synced, and given its
// name last, so that a folder under a backup's name is never half a backup. A kill leaves at
// most the working folder, which the next backup of the same name removes (and the next start,
// where the caller keeps a record of the backup).
#include <QString>

#include <functional>

namespace BackupFolder {

// The start of the working name.
inline constexpr const char *UnfinishedMarker = ".mojue-backup-";

// The working name of the backup folder target: beside it, UnfinishedMarker + its name.
QString WorkingPath(const QString &target);

// What the sync before the rename covers: the working folder's own entries (the caller syncs
// each file as it copies it), or, for a tree of folders, the whole file system that holds it.
enum class TSync { Folder, FileSystem };

enum class TWritten {
    Whole,      // target holds what fill copied, on the disk
    NotMade,    // the working folder could not be made
    NotRenamed, // something took target's name meanwhile, or the rename failed
};

// Writes the backup folder target, whose parent exists: what a killed write left under the
// working name goes first; the working folder is made (step "backup folder made"), fill copies
// into it, it is synced as `sync` says and renamed to target unless target exists by then (step
// "backup folder renamed"), and target's parent is synced. After NotRenamed, and when fill
// throws (the exception goes on to the caller), no working folder is left.
TWritten Write(const QString &target, const std::function<void(const QString &working)> &fill, TSync sync);

} // namespace BackupFolder
