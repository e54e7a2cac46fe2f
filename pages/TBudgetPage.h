#pragma once
// The budget page tabBudget (module 4): the monthly budgets of table budget for one chosen year
// and month in the grid grdBudget, through the budget engine MoneyBudget, with
// - the page opening (actFuncBudgetExecute), which starts on the current month;
// - the month view (actBudgetCalExecute) of the year and month in the floating month panel
//   panBudgetDateRange, applied by its "确认";
// - the actual amounts: for every listed budget, the ledger's total of its sub-kind in its month
//   and the percentage of the budget it makes (FillBudgetActuals); they are worked out into the
//   list on show only, never written back to budget;
// - the row colours by that percentage (BandColor);
// - the record commands for module 4 (add, modify, delete, double click) through the budget entry
//   window frmBudgetInput.
#include "pages/TRecordPage.h"

#include <QColor>

class QAction;
class QFrame;
class QPushButton;
class QSpinBox;
class QToolBar;
class QToolButton;
class TDBGrid;
class TGridModel;

class TBudgetPage : public TRecordPage {
    Q_OBJECT
public:
    explicit TBudgetPage(TPageHost *main);

    QList<int> ModuleIds() const override;
    void Attach() override;
    void RefreshStatusBar(int module) override;
    void Alert(int id) override;

    void actFuncBudgetExecute();
    void actBudgetCalExecute();
    void FillBudgetActuals();
    void actBudgetDateRangeExecute();
    void btnBudgetDateRangeOKClick();
    void btnBudgetDateRangeCloseClick();

    // The colour of a row with this percentage: rounded to a whole number (halves to even),
    // 0 to 79 C0DCC0, 80 to 100 FFE4D0, anything else FF98D0.
    static QColor BandColor(double percent);
    // The band of a whole percentage.
    static QColor WholeBandColor(qint64 whole);
    // The colour of one cell of the grid (grdBudgetGetDrawInfo); invalid without a percent column.
    static QColor grdBudgetGetDrawInfo(const TGridModel &model, int sourceRow, int column);

    // The columns of budget left out of the list.
    static QString HiddenColumns();

    // ---- controls ----
    QToolBar *RzToolbar5;
    QToolButton *btnBudgetDateRange;
    TDBGrid *grdBudget;
    QAction *actBudgetCal;
    QAction *actBudgetDateRange;
    QFrame *panBudgetDateRange;
    QSpinBox *spinBudgetYear;
    QSpinBox *spinBudgetMonth;
    QPushButton *btnBudgetDateRangeOK;
    QPushButton *btnBudgetDateRangeClose;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    TMoney *RecordEngine() const override;
    QDialog *RecordWindow() const override;
    TDBGrid *RecordGrid() const override { return grdBudget; }
    // Select rebuilt and reopened, columns set up, the actual amounts worked out (no sort).
    void ReloadRecords() override;
    void AfterEntry() override { FillBudgetActuals(); }

private:
    void BuildPanel();

    // The year and month of the list on show (the status bar's label).
    int m_viewYear = 0;
    int m_viewMonth = 0;
};
