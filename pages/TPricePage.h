#pragma once
// The goods-price page tabPrice (module 6): the unit prices of table price in the grid grdPrice,
// through the price engine MoneyPrice, with
// - the page opening (actFuncPriceExecute), also run by every sign-in, so that MoneyPrice is on
//   the signed-in user's database before the income/expense window's goods-price panel writes;
// - the record commands for module 6 through the entry window frmPriceInput;
// - the search by a keyword of the goods name (search bar panPriceSearch), which stays in force
//   across page changes and reopenings until "关闭" ends it;
// - the alternating row colour of the yearly-analysis grid (TRowColors::grdMakGetDrawInfo).
#include "pages/TRecordPage.h"

class QAction;
class QFrame;
class QLineEdit;
class QPushButton;
class QToolBar;
class TDBGrid;

class TPricePage : public TRecordPage {
    Q_OBJECT
public:
    explicit TPricePage(TPageHost *main);

    QList<int> ModuleIds() const override;
    void Attach() override;
    void RefreshStatusBar(int module) override;

    void actFuncPriceExecute();
    void actPriceSearchGoodsNameExecute();
    void btnPriceGoodsSearchClick();
    void btnPriceSearchCloseClick();

    // ---- controls ----
    QToolBar *toolbarPrice;
    QAction *actPriceSearchGoodsName;
    QFrame *panPriceSearch;
    QLineEdit *txtPriceGoodsName;
    QPushButton *btnPriceGoodsSearch;
    QPushButton *btnPriceSearchClose;
    TDBGrid *grdPrice;

protected:
    TMoney *RecordEngine() const override;
    QDialog *RecordWindow() const override;
    TDBGrid *RecordGrid() const override { return grdPrice; }
    void ReloadRecords() override { ReloadGrid(); }

private:
    void BuildSearchBar();
    // Select rebuilt and reopened, columns set up, default sort, status-bar totals.
    void ReloadGrid();
};
