#pragma once
// Backups of one user's files inside the user's folder: each backup is a folder named by its
// local time, "yyyyMMdd_HHmmss", holding copies of the files bakfile.ini lists
// ([bak_file] filecount, file1..fileN: plain file names of the user folder).
//
// A restore copies a backup's files back over the user's files. It is all or nothing: every
// listed file must be in the backup before anything is copied; an ordinary dated backup of
// the current files is made first, so a regretted restore can be undone from the list; the
// database file is replaced only while no connection of the program is open on it.
#include <QDateTime>
#include <QString>
#include <QStringList>

class QWidget;

namespace UserBackup {

// bakfile.ini reads at most this many names, whatever its filecount says.
constexpr int MaxListedFiles = 1000;

// The listed names that are plain file names (IsPlainFileName), in list order; the others
// are left out.
QStringList ListedFiles(const QString &bakFileIni);

// "yyyyMMdd_HHmmss".
QString FolderName(const QDateTime &moment);
// The name rule of a backup folder: 15 characters with "_" as the 9th.
bool IsBackupName(const QString &name);

// The path shortened for display to at most maxChars characters: the root and the first
// folder, "...", and the last part; when that is still too long, "..." and the path's end.
QString CompactPath(const QString &path, int maxChars = 49);

// userDir + FolderName(moment) + "/".
QString TargetFolder(const QString &userDir, const QDateTime &moment);

enum TBackupResult { brOk, brCannotCreate };
// Creates the target folder (it must not exist yet) and copies every listed file the user
// folder holds into it; missing files are left out. Copy errors raise EInOutError.
TBackupResult Backup(const QString &userDir, const QString &bakFileIni, const QString &target);

// Makes a backup at the first second from moment on whose folder does not exist yet (at most
// a minute later); returns the folder, or raises EInOutError.
QString BackupAtFreeMoment(const QString &userDir, const QString &bakFileIni, const QDateTime &moment);

// Whether the two paths name the same existing folder.
bool SameFolder(const QString &a, const QString &b);
// The listed files missing from the source folder.
QStringList MissingFiles(const QString &sourceDir, const QString &bakFileIni);

// Copies every listed file from sourceDir over the user's files. The caller has checked that
// none is missing and has made the safety backup. The database file (databaseName) is
// released from every open connection while it is replaced and reconnected afterwards. When
// a copy fails, the files replaced so far are put back from safetyDir and the error is raised.
void RestoreFiles(const QString &sourceDir, const QString &userDir, const QString &bakFileIni,
                  const QString &databaseName, const QString &safetyDir);

// Whether folder may be deleted as a backup of the user: its name passes IsBackupName and it
// is a real folder (not a link) directly inside the user folder.
bool IsDeletableBackup(const QString &folder, const QString &userDir);

} // namespace UserBackup
