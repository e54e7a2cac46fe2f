/*
 * Builds a backup in a sibling folder under a working name and renames it into place as the last
 * change. Both names share one parent, so the rename never crosses folders.
 */
#include "store/TBackupFolder.h"

#include "platform/SafeSave.h"
#include "platform/StepPoint.h"
#include "store/Tools.h"

#include <QDir>
#include <QFileInfo>

namespace BackupFolder {

QString WorkingPath(const QString &target)
{
    // cleanPath drops a trailing slash, which would leave fileName() empty: "/a/b/" gives
    // "/a/.mojue-backup-b".
    const QFileInfo folder(QDir::cleanPath(target));
    return WithSlash(folder.path()) + QString::fromLatin1(UnfinishedMarker) + folder.fileName();
}

TWritten Write(const QString &target, const std::function<void(const QString &working)> &fill, TSync sync)
{
    const QString folder = QDir::cleanPath(target);
    const QString parent = QFileInfo(folder).path();
    const QString working = WorkingPath(folder);
    RemoveTree(working); // left by a backup of the same name that was killed
    if (!QDir().mkdir(working))
        return TWritten::NotMade;
    StepPoint::reach("backup folder made");
    try {
        fill(working);
        if (sync == TSync::FileSystem)
            SafeSave::syncFileSystem(working);
        else
            SafeSave::syncFolder(working);
        // The backup's name only once everything is on the disk.
        if (QFileInfo::exists(folder) || QFileInfo(folder).isSymLink() || !QDir().rename(working, folder)) {
            // Also reached for a dangling symlink at the target, which exists() alone reports as
            // absent.
            RemoveTree(working);
            return TWritten::NotRenamed;
        }
    } catch (...) {
        RemoveTree(working);
        throw;
    }
    StepPoint::reach("backup folder renamed");
    // The new name is an entry of the parent, so the sync of the working folder doesn't cover it.
    SafeSave::syncFolder(parent);
    return TWritten::Whole;
}

} // namespace BackupFolder
