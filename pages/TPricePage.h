#pragma once
// The goods-price page tabPrice (module 6): the unit prices of table price in the grid grdPrice,
// through the price engine MoneyPrice, with
// - the page opening (actFuncPriceExecute), also run by every sign-in, so that MoneyPrice is on
//   the signed-in user's database before the income/expense window's goods-price panel writes;
// - the record commands for module 6 through the entry window frmPriceInput;
// - the search by a keyword of the goods name (search bar panPriceSearch), which stays in force
//   across page changes and reopenings until "关闭" ends it;
// - the alternating row colour of the yearly-analysis grid (TRowColors::grdMakGetDrawInfo).
#include "pages/TModulePage.h"

class QAction;
class QFrame;
class QLineEdit;
class QPushButton;
class QToolBar;
class TDBGrid;

class TPricePage : public TModulePage {
    Q_OBJECT
public:
    explicit TPricePage(TfrmMain *main);

    QList<int> ModuleIds() const override;
    void Attach() override;
    void InsertRecord(int module, bool modify) override;
    void DeleteRecord(int module) override;
    void DoubleClick(int module) override;
    void RefreshStatusBar(int module) override;
    bool HasRows(int module) const override;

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

private:
    void BuildSearchBar();
    // Select rebuilt and reopened, columns set up, default sort, status-bar totals.
    void ReloadGrid();
};
