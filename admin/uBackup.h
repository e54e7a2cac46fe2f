#pragma once
// The second backup window frmBackup ("数据备份和恢复"): backs up and restores the program
// folder's whole config/ and users/ folders, and the pending restore applied at sign-in.
//
// Files:
//   backup folder        AppDir/backup/ (AppMain->BackupDir), or the folder chosen for this run
//   backup               <backup folder>/<yyyyMMddHHmmss>/ holding config/ and users/
//   baklog.ini           the default backup folder's list of backups, one name a line (not INI)
//   main.ini [Restore]   NeedRestore (a staged restore waits), LastRestore (one was applied)
//   staging folder       AppDir/tempRestore/: the config/ and users/ of the backup to restore
// A restore is staged: the chosen backup is copied into the staging folder, and the copy over the
// program folder happens at the next sign-in (ApplyPendingRestore), before the user's files are
// used. Every report of this window is an English text in the plain message box. The file work,
// baklog.ini's included, is store/TProgramBackup.h's; the window asks and shows.
//
// The window is created at program start, before anyone signs in, and reused; no command of
// the program opens it.
#include <QDialog>
#include <QStringList>

class QLabel;
class QListWidget;
class QPushButton;

class TfrmBackup : public QDialog {
    Q_OBJECT
public:
    explicit TfrmBackup(QWidget *parent = nullptr);
    ~TfrmBackup() override;

    // The staging folder: AppDir + "tempRestore/".
    static QString StageDir();
    // Applies a staged restore (main.ini [Restore] NeedRestore) as ProgramBackup::ApplyPending
    // does, and reports "restore ok" or "restore error" with the reason; never raises.
    static void ApplyPendingRestore();

    void FormCreate();
    void btnSetupBackupDirClick();
    void btnBackupLocalClick();
    void btnRestoreLocalClick();

    QString BackupDir() const { return m_backupDir; }
    QStringList BackupNames() const { return m_names; }

    QLabel *lblLocalBackupDir;
    QListWidget *lstBackupDirs;
    QPushButton *btnBackupLocal;
    QPushButton *btnSetupBackupDir;
    QPushButton *btnRestoreLocal;
    QPushButton *btnClose;
    QPushButton *btn1;

private:
    QString m_backupDir;
    QStringList m_names;
};

extern TfrmBackup *frmBackup;
