#pragma once
// The ledger page tabShouZhi (module 1): the income/expense records of table shouzhi in the grid
// grdShouZhi, through the ledger engine MoneyShouZhi, with
// - the page opening (actFuncShouZhiExecute), which every later opening repeats in full;
// - the record commands for module 1 (add, modify, delete, double click) through the entry
//   window frmShouZhiInput;
// - the date views: this or last month, this or last year, a month of this year, one day on the
//   day bar, all records, or the range of the floating date-range panel, which can be saved as
//   the default for the next sign-in (my.ini [daterange]);
// - the search by a keyword of the note or by the amount, inside the current view;
// - the row colours (TRowColors) and the totals of the status bar (TStatusTotals).
//
// Every change of the view ends with the same refresh: select rebuilt and reopened, grid columns
// set up, default sort, status-bar totals, modify and delete enabled by the row count.
#include "pages/TRecordPage.h"
#include "pages/TRowColors.h"
#include "reports/TGridReport.h"

class QAction;
class QComboBox;
class QDateEdit;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QSlider;
class QSpinBox;
class QToolBar;
class QToolButton;
class TDBGrid;
class TNumericEdit;

class TShouZhiPage : public TRecordPage {
    Q_OBJECT
    // Whether a date range is in force (the range command's image 36; false: image 35).
    Q_PROPERTY(bool rangeInForce READ RangeInForce)
public:
    explicit TShouZhiPage(TPageHost *main);

    QList<int> ModuleIds() const override;
    void Attach() override;
    void RefreshStatusBar(int module) override;
    void Alert(int id) override;

    // ---- page opening ----
    void actFuncShouZhiExecute();

    // ---- date views ----
    // sender: the command, menu item, panel button, the slider, or anything else (the fields
    // are then taken as they stand).
    void actShouZhiQueryThisMonthExecute(QObject *sender);
    void actShouZhiQueryAllExecute();
    void spinShouzhiYearChange();
    void actShouZhiDateRangeExecute();
    void btnSZDR_OKClick();
    void btnSZDR_CancelClick();
    void btnSZDR_SetDefaultClick();
    void btnSZDR_CancelDefaultClick();
    void btnSZDR_CloseClick();
    void actShouZhiDayExecute();
    void trackSZDayChange();
    void btnSZDayOkClick();
    void btnSZCDayCloseClick();
    void actShouZhiSortExecute();
    // The sign-in's default range: my.ini [daterange] restored as saved, or this year and month
    // in the fields and all records on show.
    void ApplyDefaultDateRange();

    // ---- search ----
    void actSearchExecute();
    void btnSZSearchNoteClick();
    void cboSZSearchMoneyChange();
    void btnSZSearchMoneyClick();
    void btnSZSearchCloseClick();

    // The totals line the grid prints (after "合计" under the first column): the status bar's
    // income, expense and balance as they stand, each named, under the first shown column after
    // the amounts (after "合计" when none follows). The amount column, which holds income and
    // expense alike, has no total.
    TReportTotals PrintedTotals() const;

    bool RangeInForce() const { return m_rangeInForce; }
    // Day serials of my.ini: whole days since 1899-12-30.
    static double DateToSerial(const QDate &date);
    static QDate SerialToDate(double serial);

    TRowColors Colors;

    // ---- controls ----
    QToolBar *toolbarShouZhi;
    QToolButton *btnSZQueryMonth;
    QToolButton *btnSZDateRange;
    QToolButton *btnExportCSV;
    QMenu *mnuShouZhiQueryMonth;
    TDBGrid *grdShouZhi;

    QAction *actShouZhiDay;
    QAction *actShouZhiQueryThisMonth;
    QAction *actShouZhiQueryLastMonth;
    QAction *mnuSZDateThisyear;
    QAction *mnuSZDateLastyear;
    QAction *actShouZhiQueryAll;
    QList<QAction *> MonthItems; // Tags 1001 to 1012
    QAction *actShouZhiDateRange;
    QAction *actSearch;
    QAction *actShouZhiSort;

    QFrame *panShouZhiDateRange;
    QSpinBox *spinShouzhiYear;
    QSpinBox *spinShouzhiMonth;
    QDateEdit *dateShouZhiBegin;
    QDateEdit *dateShouZhiEnd;
    QPushButton *btnSZDR_OK;
    QPushButton *btnSZDR_Cancel;
    QPushButton *btnSZDR_Close;
    QPushButton *btnSZDR_SetDefault;
    QPushButton *btnSZDR_CancelDefault;

    QFrame *panShouZhiDay;
    QSlider *trackSZDay;
    QSpinBox *spinSZDayYear;
    QSpinBox *spinSZDayMonth;
    QPushButton *btnSZDayOk;
    QPushButton *btnSZCDayClose;

    QFrame *panShouZhiSearch;
    QLineEdit *txtSZSearchNoteKeyword;
    QPushButton *btnSZSearchNote;
    QComboBox *cboSZSearchMoney;
    TNumericEdit *txtSZSearchMoney1;
    QLabel *lblSZSearchMoney2;
    TNumericEdit *txtSZSearchMoney2;
    QPushButton *btnSZSearchMoney;
    QPushButton *btnSZSearchClose;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    TMoney *RecordEngine() const override;
    QDialog *RecordWindow() const override;
    TDBGrid *RecordGrid() const override { return grdShouZhi; }
    void ReloadRecords() override { ReloadGrid(); }
    // A copy of a plan record (a non-empty source) is deleted only after a warning.
    bool MayDelete(int sourceRow) override;

private:
    void BuildActions();
    void BuildToolbar();
    void BuildDayBar();
    void BuildSearchBar();
    void BuildDateRangePanel();
    QAction *MakeAction(const QString &name, const QString &caption, const QString &hint = QString());
    // Select rebuilt and reopened, columns set up, default sort.
    void ReloadGrid();
    void SetRangeInForce(bool on);
    void SetMonthFields(int year, int month);
    void SetDateFields(const QDate &begin, const QDate &end);
    void SetDayBarSlider(int maximum, int position);
    void ApplyDayView();

    bool m_rangeInForce = false;
    bool m_sliderQuiet = false;
};
