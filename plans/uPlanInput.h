#pragma once
// The plan-entry window frmPlanInput: one modal window, made at program start and reused, that
// adds records to the plan shown on the plan page or modifies the one under the plan grid's
// cursor, through the plan engine MoneyPlan (edit mode 1000 add, 1001 modify). Every record is
// mirrored into the ledger (TPlanMirror): the copy carries the note with the detail kind in
// parentheses and, as its source, the plan's name.
//
// The controls bound to the plan table's columns (Tag 1000 + column number):
//   1002 datDate, 1003 cboKind, 1004 cboSubKind, 1005 cboDetailKind, 1006 txtMoney,
//   1007 cboPaymode, 1008 cboCardType, 1009 txtNote, 1010 cboCurrencyMark,
//   1011 txtExchangeRate, 1012 txtForeignCurrency, 1013 cboApplyTo.
// Kind and sub-kind are the plan's and cannot be changed here; a stored value that is no item
// of a list is added to the box (not to the pick list), so a save never loses it.
//
// Beside the window it serves the main window: AddFirstMoneyRecord, and PlanRecordId and
// ShouZhiId, which the plan page's delete command fills.
#include "entry/TEntryForm.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class TDateEdit;
class TNumericEdit;
class TPickCombo;

class TfrmPlanInput : public TEntryForm {
    Q_OBJECT
public:
    explicit TfrmPlanInput(QWidget *parent = nullptr);
    // Sets frmPlanInput back to nullptr when it names this window.
    ~TfrmPlanInput() override;

    qint64 PlanRecordId = 0; // id of the plan row being modified or just added
    qint64 ShouZhiId = 0;    // id of that row's ledger copy (its sz_id)

    // ---- fields (Tag 1002 to 1013) ----
    TDateEdit *datDate;
    TPickCombo *cboKind;
    TPickCombo *cboSubKind;
    TPickCombo *cboDetailKind;
    TNumericEdit *txtMoney;
    TPickCombo *cboPaymode;
    TPickCombo *cboCardType;
    QLineEdit *txtNote;
    TPickCombo *cboCurrencyMark;
    TNumericEdit *txtExchangeRate;
    TNumericEdit *txtForeignCurrency;
    TPickCombo *cboApplyTo;

    // ---- frame ----
    QGroupBox *groupPlanInput;
    QGroupBox *groupForeignCurrency;
    QGroupBox *groupAdvance;
    QLabel *lblCardType;
    QLabel *lblNote;
    QListWidget *lstNoteMatch;
    QPushButton *btnSaveQuit;
    QPushButton *btnSaveRecord;
    QPushButton *btnClose;

    // The opening-amount record of the plan in CurrentPlan, into MoneyPlan's table (no copy).
    void AddFirstMoneyRecord();

    // ---- handlers ----
    void cboPaymodeClick();
    void NotInList(TPickCombo *combo, const QString &text);
    void FieldExit(QWidget *field);
    void btnSaveRecordClick(QPushButton *sender);
    void txtNoteKeyUp();
    void lstNoteMatchPick();
    bool CurrencyChosen() const;

    static QString StaticNote();

protected:
    void FormShow() override;
    void FormClose() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void BuildControls();
    void SetTabOrder();
    void ShowAdd();
    void ShowModify();
    void FillDetailKinds();
    void ResetForNextEntry();
    QString Caption(int mode) const;
};

// The one plan-entry window, made by the program block and kept for its whole life.
extern TfrmPlanInput *frmPlanInput;
