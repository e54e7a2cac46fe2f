#pragma once
// The settings window: created once at start, shown modally by the main window's settings
// command (Execute). Its tabs:
//   - "列表内容": the user's pick lists of list.ini with the usage counts of their values in
//     the ledger and the transfers; the list box is a working copy that reaches list.ini only
//     when it is saved. A renamed transfer account is carried into its opening balance
//     (my.ini [trans_firstmoney]) and, when the user agrees, into the stored transfers.
//   - "收支设置": how the ledger marks large expenses, and the start-count pane.
//   - "数据备份和恢复": dated backups of the user's files, restore, deletion of old backups.
//   - "用户": the password change and skipping the sign-in.
//   - "数据导入": the version 2.0 CSV import.
#include <QDialog>
#include <QPersistentModelIndex>
#include <QString>
#include <QStringList>
#include <memory>

class QAction;
class QButtonGroup;
class QCheckBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QWidget;
class TDirListBox;
class TInputValidator;
class TNumericEdit;
namespace CsvImport {
struct TCsvFile;
struct TImportResult;
} // namespace CsvImport

class TfrmSetup : public QDialog {
    Q_OBJECT
public:
    explicit TfrmSetup(QWidget *parent = nullptr);
    ~TfrmSetup() override;

    // One pick list of the tab: its radio caption, its list.ini prefix and key, and where the
    // usage of a value is counted.
    struct rPickList {
        const char *Caption;
        const char *Prefix;
        const char *Key;
        const char *UsageTable;
        const char *UsageField;
    };
    static constexpr int ListCount = 8;
    static constexpr int TransList = 7; // the transfer accounts
    static const rPickList Lists[ListCount];

    // The steps of every opening, then the window shown modally.
    void Execute();
    // The steps of every opening, without showing the window.
    void PrepareShow();

    // The list shown, 0 to 7.
    int ShownList() const;

    QString OldItemName;
    QString NewItemName;
    // Set by a successful restore during this opening: the main window then reopens the pages
    // as at sign-in.
    bool Restored = false;
    // The largest amount the large-expense field takes.
    static constexpr double MaxShowBig = 999999999999.0001;

    QTabWidget *pageSetup = nullptr;
    QWidget *tabList = nullptr;
    QWidget *tabShouZhi = nullptr;
    QWidget *tabBackup = nullptr;
    QWidget *tabUser = nullptr;
    QWidget *tabImport = nullptr;
    QGroupBox *groupListRadio = nullptr;
    QButtonGroup *groupListButtons = nullptr;
    QListWidget *lstEditList = nullptr;
    QPushButton *btnListAdd = nullptr;
    QPushButton *btnListEdit = nullptr;
    QPushButton *btnListDelete = nullptr;
    QPushButton *btnListMoveUp = nullptr;
    QPushButton *btnListMoveDown = nullptr;
    QPushButton *btnListSave = nullptr;
    QLabel *lblListNote = nullptr;
    QPushButton *btnClose = nullptr;

    // "收支设置"
    QCheckBox *chkSZBigColor = nullptr;
    QFrame *panBigColor = nullptr;
    TNumericEdit *txtSZBigColor = nullptr;
    QCheckBox *chkShowUseCount = nullptr;
    QPushButton *btnShouZhiSetupOk = nullptr;

    // "用户"
    QLineEdit *txtPassword = nullptr;
    QLineEdit *txtRePassword = nullptr;
    QLabel *lblValPassword = nullptr;
    TInputValidator *valPassword = nullptr;
    QPushButton *btnEditPassword = nullptr;
    QCheckBox *chkSkipLogin = nullptr;

    // "数据备份和恢复"
    QPushButton *btnBackup = nullptr;
    QLabel *lblBackupDir = nullptr;
    TDirListBox *lstRestoreDir = nullptr;
    QListWidget *lstRestoreFiles = nullptr;
    QLabel *lblRestoreDir = nullptr;
    QPushButton *btnRestore = nullptr;
    QMenu *mnuBackup = nullptr;
    QAction *mnuBackupDeleteDir = nullptr;

    // "数据导入"
    QPushButton *btnOpenCSV = nullptr;
    QPushButton *btnImport = nullptr;
    QLabel *lblQuillstone20Import = nullptr;
    QTabWidget *pageImport = nullptr;
    QWidget *tabImportPreview = nullptr;
    QWidget *tabImportProcess = nullptr;
    QWidget *tabImportOptions = nullptr;
    QListWidget *lstImport = nullptr;
    QListWidget *lstImportProcess = nullptr;
    QListWidget *lstImportList = nullptr;
    QCheckBox *ckhQS20BindBigkindToNotes = nullptr;
    QProgressBar *prgImport = nullptr;
    bool Importing() const { return m_importing; }
    // How long one slice of an import's reading and inserting takes before the window handles
    // its events again.
    static constexpr int ImportSliceMs = 40;

    void groupListRadioClick(int index);
    void btnListAddClick();
    void btnListEditClick();
    void btnListDeleteClick();
    void btnListMoveUpClick();
    void btnListMoveDownClick();
    void btnListSaveClick();
    void lstEditListEditorOpening(const QModelIndex &index);
    void lstEditListEditorClosed();
    // Whether the list shown differs from the list as list.ini holds it (an open item editor
    // counted with the text typed in it).
    bool ListChanged();
    // Asked when the window is closed with list changes not saved: Yes saves them, No drops
    // them, Cancel goes back to the list.
    static QString UnsavedListQuestion();
    // Asked when another list is chosen (by a click or by the keyboard) while the list shown
    // has changes not saved: Yes saves them and shows the chosen list, No drops them and shows
    // it, Cancel stays on the list shown with its changes.
    static QString SwitchListQuestion(int shown, int chosen);

    void btnShouZhiSetupOkClick();
    void btnEditPasswordClick();
    void chkSkipLoginClick(bool checked);
    void btnBackupClick();
    void btnRestoreClick();
    void mnuBackupDeleteDirClick();
    void lstRestoreDirChange(const QString &path);
    void btnOpenCSVClick();
    void btnImportClick();
    void lblQuillstone20ImportClick();

    // The import's link address: main.ini [Vendor] ImportHelpUrl, read at each opening; an
    // empty address (the default) or one that is not http or https does nothing.
    QString ImportHelpUrl;

protected:
    void closeEvent(QCloseEvent *event) override;
    void reject() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *MakeListTab();
    QWidget *MakeShouZhiTab();
    QWidget *MakeBackupTab();
    QWidget *MakeUserTab();
    QWidget *MakeImportTab();
    void LoadDisplaySettings();
    void ShowBigAmount();
    double ShownBigAmount() const;
    void ClearImport();
    void ShowImportedItems(const CsvImport::TImportResult &result);
    // Shows list `index` as list.ini holds it, its radio item checked.
    void LoadList(int index);
    // With changes of the list shown not saved, asks SwitchListQuestion(); true when the list
    // may be left (saved or dropped).
    bool LeaveShownList(int next);
    // Whether the file opened may be imported now: unchanged since it was opened, and room for it
    // on the user's disk (otherwise the user is told why not).
    bool ImportMayStart(const CsvImport::TCsvFile &file);
    // While the rows go in, nothing else of the window runs.
    void SetImportRunning(bool running);
    // The progress list and the message of an import that went through.
    void ReportImportDone(const CsvImport::TImportResult &result);
    void SaveShownList();
    // An open item editor closed with the text typed in it, as when the user leaves it.
    void SettleListEditor();
    // With list changes not saved, asks UnsavedListQuestion(); true when the window may close.
    bool SettleListChanges();
    // The account of the list's row renamed from OldItemName to NewItemName.
    void RenameTransAccount(int row);
    qint64 CountUsage(const QString &table, const QString &field, const QString &value) const;

    QPersistentModelIndex m_editIndex;
    int m_shownList = 0;     // the list in the box
    QStringList m_savedList; // the shown list as list.ini holds it: loaded, saved or renamed
    double m_showBig = 1000; // the loaded amount, written back as it was when untouched
    bool m_importing = false;
    std::shared_ptr<CsvImport::TCsvFile> m_importFile;
};

extern TfrmSetup *frmSetup;
