#pragma once
// The plan window frmPlan: one modal window, made at program start and reused, that creates a
// plan from a template (PlanManage->PlanMode 37000, "新建收支方案") or lists the plans to modify
// or delete them (37001, "修改收支方案"). The main window sets the mode and shows it.
//
// It works on the shared plan objects (CurrentTemplate, CurrentPlan, PlanManage) and, for a
// deletion, on the plan engine MoneyPlan, which it connects to the user's database itself when
// the plan page has not done so.
//
// Beyond the plain steps:
// - a name is compared as my.ini will give it back (blanks around it and enclosing quotes
//   removed), so two plans never share a name;
// - a detail kind holding ";" or a detail-kind list too long to be read back whole is refused;
//   empty detail kinds are dropped;
// - a new plan's table name is taken by no other plan and no table of the database;
// - deleting drops the plan's table only while no other plan names it and it holds rows; it
//   deletes the plan's ledger copies (the rows its sz_id values name whose source is the plan's
//   name, never a row an earlier plan of that name left), or on "No" keeps them as ordinary
//   ledger rows (source cleared); rows found only by their source are offered, with their
//   number, only when the plan's table is gone; the plan count drops only when a section was
//   erased;
// - a TableName that is not "plan" and 14 digits is never used in a statement.
#include "entry/TEntryForm.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class TNumericEdit;
class TPickCombo;

class TfrmPlan : public TEntryForm {
    Q_OBJECT
public:
    explicit TfrmPlan(QWidget *parent = nullptr);
    // Sets frmPlan back to nullptr when it names this window.
    ~TfrmPlan() override;

    bool Modified = false;

    // ---- controls ----
    QGroupBox *groupPlan;
    QLabel *lblCbolist;
    TPickCombo *cboName;
    QLabel *lblPTNote;
    QLineEdit *txtPTNote;
    QLineEdit *txtPlanName;
    QLineEdit *txtPlanNote;
    TPickCombo *cboKind;
    TPickCombo *cboSubKind;
    QListWidget *lstDetailKind;
    QPushButton *btnListAdd;
    QPushButton *btnListEdit;
    QPushButton *btnListDelete;
    QPushButton *btnListMoveUp;
    QPushButton *btnListMoveDown;
    TPickCombo *cboPaymode;
    QLabel *lblCardType;
    TPickCombo *cboCardType;
    TNumericEdit *txtMoney;
    QPushButton *btnSaveQuit;
    QPushButton *btnPlanDelete;
    QPushButton *btnClose;

    // The number n of the [plan<n>] section of the plan named exactly name (its own number,
    // never what its ID key says); 0 when the plan count is 0 or less or no plan has that
    // name. The first match wins.
    static int FindPlanIdByName(const QString &name);
    // The same over the templates of plan.ini.
    static int FindTemplateIdByName(const QString &name);
    // The numbers n of the existing [plan<n>] sections, ascending (at most GetPlanLastID).
    static QList<int> ExistingPlanNumbers();
    // The names of the existing plans, in their order.
    static QStringList PlanNames();

    void ShowTemplate(int n);
    void ShowPlan(int n);
    void ShowPlanList();

    // ---- handlers ----
    void cboNameChange();
    void cboKindClick();
    void cboPaymodeClick();
    void NotInList(TPickCombo *combo, const QString &text);
    void btnListAddClick();
    void btnListEditClick();
    void btnSaveQuitClick();
    void btnCloseClick();
    void btnPlanDeleteClick();

    // The window's own texts, shared with the tests.
    static QString EmptyNameMessage();
    static QString DuplicateNameMessage();
    static QString NumbersUsedUpMessage();
    static QString NewPlanSavedMessage();
    static QString DeleteQuestion();
    static QString CopiesQuestion();
    // The question for rows found only by their source, the plan table being gone.
    static QString GoneTableCopiesQuestion(qint64 count);
    static QString CloseQuestion();
    static QString SemicolonMessage();
    static QString ListTooLongMessage();
    static QString BadTableMessage(const QString &table);

protected:
    void FormShow() override;
    void reject() override;

private:
    void BuildControls();
    void SetTabOrder();
    void LoadSubKinds();
    // The detail kinds of the list, empty ones left out; false (with its message) when one holds
    // ";" or they could not be read back whole.
    bool TakeDetailKinds(QStringList &items);
    // The name, note, sub-kind or card with a character my.ini (GBK) cannot hold: the message
    // naming it, the field focused with its text selected, and true.
    bool RefuseTextNotKept();
    void UpdateButtons();
    bool m_filling = false;
};

// The one plan window, made by the program block and kept for its whole life.
extern TfrmPlan *frmPlan;
