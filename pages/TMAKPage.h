#pragma once
// The yearly analysis page tabMAK (module 200): for one calendar year, the ledger's totals of
// each sub-kind of the expense (or income) pick list month by month, with the year's total per
// sub-kind and a subtotal row "小计" over the whole kind.
//
// Every run drops and rebuilds the table mak of the user's database from shouzhi, through the
// engine MoneyMAK, and lists it in grdMak (the whole table: the list statement of query code
// 2114 has no condition). The engine keeps the analysed year as its date condition, which the
// status-bar totals use (the year's income and expense, whichever analysis is shown).
//
// The page has no entry window: opening it disables the record commands. Changing the year
// field alone does nothing; "支出年度分析" or "收入年度分析" runs the analysis for it.
#include "pages/TModulePage.h"

class QAction;
class QSpinBox;
class QToolBar;
class QToolButton;
class TDBGrid;

class TMAKPage : public TModulePage {
    Q_OBJECT
public:
    explicit TMAKPage(TPageHost *main);

    QList<int> ModuleIds() const override;
    void Attach() override;
    void RefreshStatusBar(int module) override;

    // Opens the page and runs the expense analysis of the current year.
    void actFuncMAKExecute();
    // sender actMakShouru: the income analysis; anything else: the expense analysis. The year is
    // the one in spinMAKYear.
    void actMakZhichuExecute(QObject *sender);

    // The year of the last analysis (0 before the first).
    int AnalysedYear() const { return m_year; }
    // A fixed-point amount in ten-thousandths as its shortest decimal text: 12345 -> "1.2345",
    // 10000 -> "1", -5000 -> "-0.5".
    static QString AmountText(qint64 tenThousandths);

    // ---- controls ----
    QToolBar *RzToolbar3;
    QAction *actMakZhichu;
    QAction *actMakShouru;
    QToolButton *btnMakZhichu;
    QToolButton *btnMakShouru;
    QSpinBox *spinMAKYear;
    QWidget *yearField; // spinMAKYear between its arrows left and right
    TDBGrid *grdMak;

private:
    int m_year = 0;
};
