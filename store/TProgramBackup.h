#pragma once
// The whole-program backup and its staged restore, the file work behind the second backup
// window (admin/uBackup.h), which only asks and shows.
//
// Files:
//   backup folder        AppDir/backup/, or the folder chosen for the run
//   backup               <backup folder>/<yyyyMMddHHmmss>/ holding config/ and users/
//   baklog.ini           the default backup folder's list of backups, one name a line (not INI)
//   main.ini [Restore]   NeedRestore (a staged restore waits), LastRestore (one was applied)
//   staging folder       AppDir/tempRestore/: the config/ and users/ of the backup to restore
// A backup is written under a hidden working name and gets its dated name only when whole
// (store/TBackupFolder.h). A restore is staged: the chosen backup is copied into the staging
// folder and marked; the copy over the program folder happens at the next sign-in
// (ApplyPending), all or nothing.
#include <QString>
#include <QStringList>

namespace ProgramBackup {

// The staged files to restore, relative to the staging folder ("users/user1/my.ini"), or the
// first problem found in the staging: a missing folder, a link, a damaged INI file or database.
QStringList StagedFiles(const QString &stage, const QString &appDir, QString *problem);

// Copies the folder `from` as the folder `to`, file by file and each synced, folders and links
// as they are, leaving out the program's own working files: a backup or a staging never carries
// a record of an unfinished change, a prepared or temporary file, or an unfinished backup. A
// failure names the file under `shown` (the folder's name the user knows) in place of `to`.
void CopyTree(const QString &from, const QString &to, const QString &shown);

// Copies the folder source into destination, as destination/<its name>; a failure names the
// file as in shownDestination when that is given.
void CopyFolderInto(const QString &source, const QString &destination, const QString &shownDestination = QString());

// Whether path lies inside folder (or is it).
bool IsInside(const QString &path, const QString &folder);

// Whether name is a backup name from baklog.ini that may become a path: a plain folder name.
bool IsBackupEntry(const QString &name);
// The names the list bakLogIni holds that pass IsBackupEntry, in its order; none when it cannot
// be read.
QStringList ReadBackupList(const QString &bakLogIni);
// Writes the list whole, one name a line with CRLF, its folder made first (a save that leaves
// the old list whole when it fails). Throws EInOutError naming the file and why.
void WriteBackupList(const QString &bakLogIni, const QStringList &names);
// The listed backups whose folders backupDir holds, in the list's order.
QStringList ListedBackups(const QString &bakLogIni, const QString &backupDir);
// Writes a list that exists again with only names (ListedBackups); none is made.
void PruneBackupList(const QString &bakLogIni, const QStringList &names);
// Adds name at the end of the list (made when there is none).
void AddToBackupList(const QString &bakLogIni, const QString &name);

// The backup folder before a backup: there already, made now (with its parents), or not made.
enum class TBackupDir { Existed, Made, NotMade };
TBackupDir MakeBackupDir(const QString &backupDir);

// Copies the program folder's config/ and users/ into backupDir/<name>, written under a working
// name and renamed only when whole; what an earlier killed backup left under such a name goes
// first. Throws EInOutError naming the file and why (nothing half made is left).
void Backup(const QString &appDir, const QString &backupDir, const QString &name);

// Copies the backup folder source's config/ and users/ into the staging folder (emptied first),
// synced, and then marks the restore pending in mainIni. Throws EInOutError; nothing is marked
// then.
void Stage(const QString &source, const QString &stage, const QString &mainIni);

// What ApplyPending did.
struct TApplied {
    bool pending = false; // a restore was marked pending: the rest says how it went
    bool ok = false;
    QString why; // the reason it failed ("" when not known)
};
// Applies a restore marked pending in mainIni from the staging folder of appDir: both staged
// folders are checked whole (INI files, databases); then every staged file of users/ and config/
// replaces its file in the program folder all or nothing (store/TFileSwap.h, a "pendingrestore"
// record in the program folder, store/uRecovery.h), with every open connection on a database of
// users/ closed meanwhile; files the staging does not hold stay. The staging folder is removed
// for good once the restore is whole. NeedRestore is cleared and LastRestore set in every case,
// so a broken staging folder is not tried at every sign-in. Never raises.
TApplied ApplyPending(const QString &appDir, const QString &mainIni);

} // namespace ProgramBackup
