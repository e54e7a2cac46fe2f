#pragma once
// The transfer entry window frmTransInput: one modal window, made at program start and reused,
// that adds a transfer between two accounts or modifies the one under the transfer grid's
// cursor, through the transfer engine MoneyTrans. The main window sets MoneyTrans->EditMode
// (1000 add, 1001 modify) and shows it; the window writes through the engine, reopens the
// engine's query and sets up its grid columns.
//
// The controls bound to the columns of trans (Tag 1000 + column number):
//   1002 datDate, 1003 cboFromKind, 1004 cboToKind, 1005 txtMoney, 1006 txtNote.
// Both account fields offer the pick list trans_fromkind; a new account typed into either is
// appended to it when the field is left.
#include "entry/TEntryForm.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TDateEdit;
class TNumericEdit;
class TPickCombo;

class TfrmTransInput : public TEntryForm {
    Q_OBJECT
public:
    explicit TfrmTransInput(QWidget *parent = nullptr);
    // Sets frmTransInput back to nullptr when it names this window.
    ~TfrmTransInput() override;

    TDateEdit *datDate;
    TPickCombo *cboFromKind;
    TPickCombo *cboToKind;
    TNumericEdit *txtMoney;
    QLineEdit *txtNote;

    QGroupBox *groupShouZhiInput;
    QLabel *Label4;
    QPushButton *btnSaveQuit;
    QPushButton *btnSaveRecord;
    QPushButton *btnClose;

    void cboFromKindNotInList(TPickCombo *combo, const QString &text);
    void cboFromKindExit(QWidget *field);
    void btnSaveQuitClick(QPushButton *sender);
    void btnCloseClick();

protected:
    void FormShow() override;

private:
    void ShowAdd();
    void ShowModify();
    void LoadAccounts(bool selectFirst);
};

// The one transfer entry window, made by the program block and kept for its whole life.
extern TfrmTransInput *frmTransInput;
