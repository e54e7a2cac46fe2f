#pragma once
// The transfer page tabTrans, in one of two states told apart by AppMain->CurrentModule:
// - 3, the transfer list: the rows of table trans in the grid grdTrans through MoneyTrans, with
//   the record commands (add, modify, delete, double click) through the entry window
//   frmTransInput;
// - 201, the account balances: for every account of the pick list trans_fromkind its opening
//   balance, total out, total in and balance, computed afresh into table transbal (through
//   MoneyTransBal, on the same grid) each time the view is entered; no record commands.
// "转账账户余额" / "返回转账记录" (actTransBal) switches between them; "输入期初金额"
// (actTransFirstMoney) runs the opening-balance window; the balances on show are worked out again
// when it closes.
// Both views draw their odd rows in the income colour (TRowColors::AlternatingCallback).
#include "pages/TRecordPage.h"
#include "store/uTransBal.h"

class QAction;
class QToolBar;
class QToolButton;
class TDBGrid;

class TTransPage : public TRecordPage {
    Q_OBJECT
public:
    explicit TTransPage(TPageHost *main);

    QList<int> ModuleIds() const override;
    void Attach() override;
    void RefreshStatusBar(int module) override;
    void Reread(int module) override;

    void actFuncTransExecute();
    void actTransBalExecute();
    void FillTransBalances();
    void actTransFirstMoneyExecute();

    // The balances of the last fill, one per account in list order.
    QList<rTransBal> TransBalances;

    QToolBar *RzToolbar4;
    QToolButton *btnTransAdd;
    QToolButton *btnTransEdit;
    QToolButton *btnTransDelete;
    QToolButton *btnTransBal;
    QToolButton *btnTransFirstMoney;
    QToolButton *RzToolButton3;
    QToolButton *RzToolButton4;
    QAction *actTransBal;
    QAction *actTransFirstMoney;
    TDBGrid *grdTrans;

protected:
    TMoney *RecordEngine() const override;
    QDialog *RecordWindow() const override;
    TDBGrid *RecordGrid() const override { return grdTrans; }
    void ReloadRecords() override { ReloadList(); }

private:
    QToolButton *AddButton(const QString &name, QAction *action, int width, const QString &hint,
                           const QString &longHint, bool followAction);
    void ReloadList();
    // The balance view made afresh from the accounts, the opening balances and the transfers.
    void ShowBalances();
};
