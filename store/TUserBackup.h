#pragma once
// Backups of one user's files inside the user's folder: each backup is a folder named by its
// local time, "yyyyMMdd_HHmmss", holding copies of the files bakfile.ini lists
// ([bak_file] filecount, file1..fileN: plain file names of the user folder).
//
// A backup folder exists only whole (store/TBackupFolder.h): its files are written and synced
// under a hidden temporary name (".mojue-backup-<name>") and the folder is renamed to its dated
// name last, under a "backup" record, so that the next start removes what a kill left.
//
// A restore copies a backup's files back over the user's files, all or nothing, across a crash:
// the backup is checked first (CheckBackup); an ordinary dated backup of the current files is
// made (the safety copy), so a regretted restore can be undone from the list; the files are
// then replaced through FileSwap (store/TFileSwap.h) under a "restore" record, while no
// connection of the program is open on the database. A record left by a kill is brought to
// an end at the next start (RecoverRestore, RecoverBackup).
#include "store/TIntent.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <optional>

namespace UserBackup {

// bakfile.ini reads at most this many names, whatever its filecount says.
constexpr int MaxListedFiles = 1000;

// The listed names that are plain file names (IsPlainFileName), in list order; the others,
// and the names of the program's own working files, are left out.
QStringList ListedFiles(const QString &bakFileIni);

// "yyyyMMdd_HHmmss".
QString FolderName(const QDateTime &moment);
// The name rule of a backup folder: 15 characters with "_" as the 9th.
bool IsBackupName(const QString &name);
// The name the program gives a backup folder: "yyyyMMdd_HHmmss" of a real moment, digits only.
bool IsDatedName(const QString &name);

// The path shortened for display to at most maxChars characters: the root and the first
// folder, "...", and the last part; when that is still too long, "..." and the path's end.
QString CompactPath(const QString &path, int maxChars = 49);

// userDir + FolderName(moment) + "/".
QString TargetFolder(const QString &userDir, const QDateTime &moment);

enum TBackupResult { brOk, brCannotCreate };
// Makes the target folder (it must not exist yet) holding every listed file the user folder
// holds; missing files are left out. A copy error raises EInOutError naming the file in the
// backup folder and why, and leaves no folder. forRestore: the safety copy of a restore (its
// record says so, so that a kill while it is made is told as an interrupted restore).
TBackupResult Backup(const QString &userDir, const QString &bakFileIni, const QString &target, bool forRestore = false);

// The safety copy of a restore: a backup at the first second from moment on whose folder does
// not exist yet (at most a minute later); returns the folder, or raises EInOutError.
QString BackupAtFreeMoment(const QString &userDir, const QString &bakFileIni, const QDateTime &moment);

// Whether the two paths name the same existing folder.
bool SameFolder(const QString &a, const QString &b);
// The listed files missing from the source folder.
QStringList MissingFiles(const QString &sourceDir, const QString &bakFileIni);

// The table every user's database holds from the first sign-in on (the ledger). The other
// tables db.ini names are made by their pages when first opened, so a backup may lack them.
QString LedgerTable();

// Why a file cannot serve as an INI file of the user ("" when it can): unreadable, empty,
// binary, or without any section.
QString CheckIni(const QString &path);
// Why a file cannot serve as the user's database ("" when it can): empty, not a database,
// failing PRAGMA quick_check (also when a hot journal lies beside it), or without the ledger
// table, or a db.ini (dbIni) that does not define it. Opened read-only: nothing is changed.
QString CheckDatabase(const QString &path, const QString &dbIni);

struct TProblem {
    QString file;   // the path
    QString reason; // Chinese, "" for a missing file
    bool missing = false;
};
// Checks a backup before anything is restored from it: every listed file is there, the INI
// files read, the database (databaseName) is sound and holds the ledger table of its db.ini
// (the backup's own when listed, else the user's). The first problem found, or nothing.
std::optional<TProblem> CheckBackup(const QString &sourceDir, const QString &bakFileIni, const QString &databaseName,
                                    const QString &userDir);

// Replaces the user's listed files with those of sourceDir, all or nothing. The caller has
// checked the backup and made the safety backup (safetyDir). The database file (databaseName)
// is released from every open connection while it is replaced and reconnected afterwards.
// A failure raises EInOutError; the user's files are then wholly the old ones (or, where the
// replacement had passed its point of no return, wholly the new ones, as the text says).
// Returns the restore's record, still in place: the caller finishes it once the user has been
// told where the safety copy is, so that a kill before that is told at the next start.
TIntent RestoreFiles(const QString &sourceDir, const QString &userDir, const QString &bakFileIni,
                     const QString &databaseName, const QString &safetyDir);

// The kinds of the records of a restore and a backup in a user folder.
QString RestoreKind();
QString BackupKind();
// Handlers of those records at the next start (TIntent::Register): the restore is finished, or
// undone while its new files were still being prepared, or put back from the safety copy when
// it cannot be finished; the text says which and names the safety copy's folder. A backup's
// unfinished folder is removed. A restore record touches only the files bakfile.ini lists and
// reads only a safety copy that is a dated folder of the same user; a backup record names only
// its dated folder and the hidden name it was written under: a record naming anything else is
// refused (ERecordRefused) before anything changes.
QString RecoverRestore(const TIntent &intent);
QString RecoverBackup(const TIntent &intent);
// Whether a record's data holds what the handlers read.
bool IsRestoreRecord(const QVariantMap &data);
bool IsBackupRecord(const QVariantMap &data);

// Whether folder may be deleted as a backup of the user: its name passes IsBackupName and it
// is a real folder (not a link) directly inside the user folder.
bool IsDeletableBackup(const QString &folder, const QString &userDir);
// Deletes a backup folder and frees its space: to the desktop trash only where that is the
// user's own trash on the folder's file system and the file system is not short of room
// (Shell::moveToTrash), otherwise for good. True when the folder is gone.
bool DeleteBackup(const QString &folder);

} // namespace UserBackup
