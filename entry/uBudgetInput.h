#pragma once
// The budget entry window frmBudgetInput: one modal window, made at program start and reused,
// that sets the budget amount of one expense sub-kind for one month (a row of table budget) or
// changes the amount and note of the budget under the budget grid's cursor, through the budget
// engine MoneyBudget. The main window sets MoneyBudget->EditMode (1000 add, 1001 modify) and shows
// it; the window writes through the engine and reopens the engine's query and grid columns.
//
// The controls bound to the columns of budget (Tag 1000 + column number):
//   1002 cboYear, 1003 cboMonth, 1004 cboSubKind, 1005 txtMoneyBudget, 1008 txtNote.
// The used amount and the percentage (txtMoneyReal, txtPercent) are shown only: the ledger's
// total of the sub-kind in that month (TMoney::BudgetProgress).
//
// Year, month and sub-kind of a budget are its key: a second budget of the same three is
// refused, and a modify writes only the amount and the note.
#include "entry/TEntryForm.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TNumericEdit;
class TPickCombo;

class TfrmBudgetInput : public TEntryForm {
    Q_OBJECT
public:
    explicit TfrmBudgetInput(QWidget *parent = nullptr);
    // Sets frmBudgetInput back to nullptr when it names this window.
    ~TfrmBudgetInput() override;

    // ---- fields ----
    TPickCombo *cboYear;
    TPickCombo *cboMonth;
    TPickCombo *cboSubKind;
    TNumericEdit *txtMoneyBudget;
    QLineEdit *txtNote;
    TNumericEdit *txtMoneyReal;
    TNumericEdit *txtPercent;

    // ---- frame ----
    QGroupBox *groupShouZhiInput;
    QLabel *Label5;
    QPushButton *btnSaveQuit;
    QPushButton *btnSaveRecord;
    QPushButton *btnClose;

    // ---- handlers ----
    void btnSaveQuitClick(QPushButton *sender);
    void txtMoneyBudgetExit();
    void txtNoteExit();

    // The first year of the year list; the list runs to the later of 2011 and next year.
    static constexpr int FirstYear = 2004;
    static QStringList YearItems();

    // The window's own texts, shared with the tests.
    static QString ZeroBudgetMessage();
    static QString DuplicateMessage();
    static QString NoteHint();

protected:
    void FormShow() override;

private:
    void BuildFields();
    void BuildButtons();
    void ShowAdd();
    void ShowModify();
    void ClearAmounts();
    // Year, month and sub-kind of the budget on show: the fields' texts when adding, the loaded
    // row's stored values when modifying (the fields are locked and may not hold every value).
    void KeyTexts(QString &year, QString &month, QString &subKind) const;
    void ShowProgress(double budget);
    void Save();
    void UpdateAmountAndNote();
    // Columns that have no control get no value left over from an earlier row.
    void ForgetUnboundValues();

    // The stored key of the budget being modified.
    QString m_year, m_month, m_subKind;
};

// The one budget entry window, made by the program block and kept for its whole life.
extern TfrmBudgetInput *frmBudgetInput;
