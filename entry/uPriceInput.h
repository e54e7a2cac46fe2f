#pragma once
// The price entry window frmPriceInput: one modal window, made at program start and reused, that
// records the unit price of a goods on a date as a row of table price, or modifies the price row
// under the price grid's cursor, through the price engine MoneyPrice. The main window sets
// MoneyPrice->EditMode (1000 add, 1001 modify) and shows it; the window writes through the
// engine and reopens the engine's query.
//
// The controls bound to the columns of price (Tag 1000 + column number):
//   1002 datDate, 1003 cboGoodsName, 1004 cboUnitName, 1005 txtMoney, 1006 txtNote.
// The goods and unit boxes offer the pick lists goods_goodsname and goods_unitname of the
// user's list.ini, which the goods-price panel of the income/expense window shares.
#include "entry/TEntryForm.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TDateEdit;
class TMoney;
class TNumericEdit;
class TPickCombo;

class TfrmPriceInput : public TEntryForm {
    Q_OBJECT
public:
    explicit TfrmPriceInput(QWidget *parent = nullptr);
    // Sets frmPriceInput back to nullptr when it names this window.
    ~TfrmPriceInput() override;

    // ---- fields (Tag 1002 to 1006) ----
    TDateEdit *datDate;
    TPickCombo *cboGoodsName;
    TPickCombo *cboUnitName;
    TNumericEdit *txtMoney;
    QLineEdit *txtNote;

    // ---- frame ----
    QGroupBox *groupPriceInput;
    QLabel *Label4;
    QPushButton *btnSaveQuit;
    QPushButton *btnSaveRecord;
    QPushButton *btnClose;

    // ---- handlers ----
    void cboGoodsNameClick();
    void cboGoodsNameNotInList(TPickCombo *combo, const QString &text);
    void cboGoodsNameExit(QWidget *field);
    void btnSaveQuitClick(QPushButton *sender);

    // The unit of the first price row of a goods in storage order; "" when it has none.
    static QString FirstUnitOf(TMoney *engine, const QString &goods);

protected:
    void FormShow() override;

private:
    void ShowAdd();
    void ShowModify();
};

// The one price entry window, made by the program block and kept for its whole life.
extern TfrmPriceInput *frmPriceInput;
