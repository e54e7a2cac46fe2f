#pragma once
// The statistics page tabSZKind (module 2): the classification reports of the ledger records,
// by date, category, payment mode, apply-to person and foreign currency, in the grid grdSZKind
// through the statistics engine MoneySZK.
//
// Every report is an entry of the report catalogue SZKindTable (store/uConst.h). Running one
// drops and re-creates the entry's statistics table, fills it from the ledger within the
// ledger's current date view (all records, a date range or one day; never its search), shows it
// ordered by money and puts the report's title into the main window's caption.
//
// The report commands carry the catalogue index in their "tag" property. The apply-to menu ends
// with two submenus made at every opening of the page, one item per value of the apply-to pick
// list: tags 301.. run the expense report of that person (entry 13), tags 401.. the income report
// (entry 14). The items are the main window's (TPageHost::ReportMenuActions).
#include "pages/TModulePage.h"
#include "pages/TRowColors.h"

class QAction;
class QMenu;
class QToolBar;
class QToolButton;
class TDBGrid;

class TSZKindPage : public TModulePage {
    Q_OBJECT
public:
    explicit TSZKindPage(TPageHost *main);

    // Tag bases of the run-time apply-to items; each submenu serves at most MaxApplytoItems values.
    static constexpr int ApplytoMenuTagZhichu = 300;
    static constexpr int ApplytoMenuTagShouru = 400;
    static constexpr int MaxApplytoItems = 99;

    QList<int> ModuleIds() const override;
    void Attach() override;
    void RefreshStatusBar(int module) override;

    // ---- commands ----
    void actFuncSZKindExecute();
    // sender: a report command (its tag is the catalogue index) or a run-time apply-to item.
    void actSZKDayZhichuExecute(QObject *sender);
    void BuildApplytoMenus();
    // Opens the chart window for the report on show (modal, freed when it closes).
    void actSZKChartExecute();

    // An average as the reports show it: taken to four decimals, then to two with halves going
    // to the even hundredth (12.345 -> 12.34, 12.355 -> 12.36).
    static double RoundAverage(double value);

    TRowColors Colors;

    // ---- controls ----
    QToolBar *toolbarSZK;
    QMenu *mnuToolbar;
    QToolButton *btnSZKDay;
    QToolButton *btnSZKSubKind;
    QToolButton *btnSZKPaymode;
    QToolButton *btnSZKApplyto;
    QMenu *mnuSZKDay;
    QMenu *mnuSZKKind;
    QMenu *mnuSZKPaymode;
    QMenu *mnuSZKApplyto;
    QMenu *mnuApplytoZhichuSubkind;
    QMenu *mnuApplytoShouruSubkind;
    TDBGrid *grdSZKind;

    QAction *actSZKDayZhichu;
    QAction *actSZKDayShouru;
    QAction *actSZKZhiChu;
    QAction *actSZKShouRu;
    QAction *actSZKPaymodeZhichu;
    QAction *actSZKPaymodeShouru;
    QAction *actSZKApplytoZhihu0;
    QAction *actSZKApplytoShouru0;
    QAction *actSZKApplytoZhichu;
    QAction *actSZKApplytoShouru;
    QAction *actSZKCurrency;
    QAction *actSZKChart;

private:
    // Another page shown: a report still being counted is given up (the page counts it again when
    // it is opened again), so nothing of it is written while another page is on show.
    void OtherPageShown();
    QAction *MakeReportAction(const QString &name, int tag, const QString &caption);
    QToolButton *MakeMenuButton(const QString &name, const QString &caption, const QString &hint, QMenu *menu);
    void AddToolbarButton(const QString &name, QToolButton *button);
    void RoundAverages();
    // The report table of `code` on the grid; `onShow`: the page is on show (its title and status
    // bar follow).
    void ShowReport(int code, bool onShow);
};
