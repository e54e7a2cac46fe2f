/*
 * Builds the income and expense analysis reports: each one is a table that is dropped, created and
 * filled anew from the ledger, then shown in the grid. A report action carries a tag that picks
 * its entry in SZKindTable; actSZKDayZhichuExecute rebuilds the table and ShowReport selects from
 * it. The filling runs inside the rebuild or on a thread, and in the second case ShowReport runs
 * twice, first over the empty table and again when the count ends. The shared engine MoneySZK
 * holds the current report, so a late result is compared with its QueryCode before use.
 */
#include "pages/TSZKindPage.h"

#include "pages/TPageHost.h"
#include "pages/TStatusTotals.h"
#include "platform/Errors.h"
#include "platform/Modal.h"
#include "platform/TApplication.h"
#include "platform/TDBGrid.h"
#include "platform/TRowSet.h"
#include "reports/uChart.h"
#include "store/TChart.h"
#include "store/TTransaction.h"
#include "store/uMainClass.h"
#include "store/uMoney.h"
#include "store/uUser.h"

#include <QAction>
#include <QMenu>
#include <QPointer>
#include <QStackedWidget>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

namespace {

// Property holding an action's report number: an index into SZKindTable, or a base plus a position
// for the run-time apply-to items.
const char *const kTag = "tag";
// The raw pick-list value of a run-time apply-to item (its caption escapes "&").
const char *const kApplytoValue = "applytoValue";

} // namespace

// Makes the actions, menus and grid; the toolbar stays empty until Attach, because some of its
// buttons use actions of the host.
TSZKindPage::TSZKindPage(TPageHost *main) : TModulePage(main, QStringLiteral("tabSZKind"))
{
    // The number is the entry in SZKindTable and not the place in a menu, so the order of these
    // lines is free but the numbers must match the table.
    actSZKDayZhichu = MakeReportAction(QStringLiteral("actSZKDayZhichu"), 1, QStringLiteral("按照日期-支出归类"));
    actSZKDayShouru = MakeReportAction(QStringLiteral("actSZKDayShouru"), 8, QStringLiteral("按照日期-收入归类"));
    actSZKZhiChu = MakeReportAction(QStringLiteral("actSZKZhiChu"), 3, QStringLiteral("按照收支类别-支出归类"));
    actSZKShouRu = MakeReportAction(QStringLiteral("actSZKShouRu"), 2, QStringLiteral("按照收支类别-收入归类"));
    actSZKPaymodeZhichu =
        MakeReportAction(QStringLiteral("actSZKPaymodeZhichu"), 4, QStringLiteral("按照支付方式-支出归类"));
    actSZKPaymodeShouru =
        MakeReportAction(QStringLiteral("actSZKPaymodeShouru"), 5, QStringLiteral("按照支付方式-收入归类"));
    actSZKApplytoZhihu0 =
        MakeReportAction(QStringLiteral("actSZKApplytoZhihu0"), 11, QStringLiteral("按照分配到-支出归类"));
    actSZKApplytoShouru0 =
        MakeReportAction(QStringLiteral("actSZKApplytoShouru0"), 12, QStringLiteral("按照分配到-收入归类"));
    actSZKApplytoZhichu =
        MakeReportAction(QStringLiteral("actSZKApplytoZhichu"), 6, QStringLiteral("按照分配到-支出的子类归类"));
    actSZKApplytoShouru =
        MakeReportAction(QStringLiteral("actSZKApplytoShouru"), 7, QStringLiteral("按照分配到-收入的子类归类"));
    actSZKCurrency = MakeReportAction(QStringLiteral("actSZKCurrency"), 9, QStringLiteral("按照外币"));
    actSZKCurrency->setToolTip(QStringLiteral("按照收入和支出时的币种进行归类分析"));
    actSZKCurrency->setIcon(StandardIcon(QStyle::SP_FileDialogListView));
    actSZKChart = new QAction(QStringLiteral("图表"), this);
    actSZKChart->setObjectName(QStringLiteral("actSZKChart"));
    actSZKChart->setProperty("category", QStringLiteral("szk"));
    actSZKChart->setToolTip(QStringLiteral("显示当前收支归类分析数据的图表"));
    actSZKChart->setIcon(StandardIcon(QStyle::SP_FileDialogInfoView));
    // The chart action has no tag and its own handler, as it draws the report already on show and
    // does not build one.
    connect(actSZKChart, &QAction::triggered, this, [this] { RunCommand([this] { actSZKChartExecute(); }); });

    auto menu = [this](const QString &name, const QList<QAction *> &actions) {
        auto *m = new QMenu(this);
        m->setObjectName(name);
        m->addActions(actions);
        return m;
    };
    mnuSZKDay = menu(QStringLiteral("mnuSZKDay"), {actSZKDayZhichu, actSZKDayShouru});
    mnuSZKKind = menu(QStringLiteral("mnuSZKKind"), {actSZKZhiChu, actSZKShouRu});
    mnuSZKPaymode = menu(QStringLiteral("mnuSZKPaymode"), {actSZKPaymodeZhichu, actSZKPaymodeShouru});
    mnuSZKApplyto = menu(QStringLiteral("mnuSZKApplyto"),
                         {actSZKApplytoZhihu0, actSZKApplytoShouru0, actSZKApplytoZhichu, actSZKApplytoShouru});
    mnuSZKApplyto->addSeparator();
    // The two submenus start empty; BuildApplytoMenus fills them each time the page is opened.
    mnuApplytoZhichuSubkind = mnuSZKApplyto->addMenu(QStringLiteral("按照分配到-支出的子类到"));
    mnuApplytoZhichuSubkind->setObjectName(QStringLiteral("mnuApplytoZhichuSubkind"));
    mnuApplytoShouruSubkind = mnuSZKApplyto->addMenu(QStringLiteral("按照分配到-收入的子类到"));
    mnuApplytoShouruSubkind->setObjectName(QStringLiteral("mnuApplytoShouruSubkind"));

    toolbarSZK = new QToolBar(this);
    toolbarSZK->setObjectName(QStringLiteral("toolbarSZK"));
    toolbarSZK->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    toolbarSZK->setMovable(false);
    toolbarSZK->toggleViewAction()->setVisible(false);
    mnuToolbar = new QMenu(this);
    mnuToolbar->setObjectName(QStringLiteral("mnuToolbar"));
    mnuToolbar->addAction(QStringLiteral("自定义工具栏按钮"))->setObjectName(QStringLiteral("mnuToolbarCustomize"));
    toolbarSZK->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(toolbarSZK, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { mnuToolbar->popup(toolbarSZK->mapToGlobal(at)); });

    btnSZKDay = MakeMenuButton(QStringLiteral("btnSZKDay"), QStringLiteral("按照日期"),
                               QStringLiteral("按照日期对支出或收入归类分析"), mnuSZKDay);
    btnSZKSubKind = MakeMenuButton(QStringLiteral("btnSZKSubKind"), QStringLiteral("按照收支类别"),
                                   QStringLiteral("按照支出和收入的子类进行归类分析"), mnuSZKKind);
    btnSZKPaymode = MakeMenuButton(QStringLiteral("btnSZKPaymode"), QStringLiteral("按照支付方式"),
                                   QStringLiteral("按照支付方式进行归类分析"), mnuSZKPaymode);
    btnSZKApplyto = MakeMenuButton(QStringLiteral("btnSZKApplyto"), QStringLiteral("按照分配到"),
                                   QStringLiteral("按照分配到进行收支的归类分析"), mnuSZKApplyto);

    grdSZKind = new TDBGrid(this);
    grdSZKind->setObjectName(QStringLiteral("grdSZKind"));
    // With false, rows are coloured by kind and amount alone, without the ledger's marking of plan
    // copies.
    grdSZKind->setCellColorCallback(Colors.Callback(false));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(toolbarSZK);
    layout->addWidget(grdSZKind, 1);
}

QList<int> TSZKindPage::ModuleIds() const
{
    return {mdSZKind};
}

QAction *TSZKindPage::MakeReportAction(const QString &name, int tag, const QString &caption)
{
    auto *action = new QAction(caption, this);
    action->setObjectName(name);
    action->setProperty("category", QStringLiteral("szk"));
    action->setProperty(kTag, tag);
    // The action passes itself along because all report actions share one handler, which reads the
    // tag from it.
    connect(action, &QAction::triggered, this,
            [this, action] { RunCommand([this, action] { actSZKDayZhichuExecute(action); }); });
    return action;
}

QToolButton *TSZKindPage::MakeMenuButton(const QString &name, const QString &caption, const QString &hint, QMenu *menu)
{
    auto *b = new QToolButton(toolbarSZK);
    b->setObjectName(name);
    b->setText(caption);
    b->setToolTip(hint);
    b->setIcon(StandardIcon(QStyle::SP_FileDialogContentsView));
    b->setMenu(menu);
    // The button has no command of its own, so a press opens the menu at once.
    b->setPopupMode(QToolButton::InstantPopup);
    return b;
}

void TSZKindPage::AddToolbarButton(const QString &name, QToolButton *button)
{
    button->setObjectName(name);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setMinimumWidth(60);
    button->setAutoRaise(true);
    // addWidget wraps the button in an action of the toolbar; both get the same name, so either
    // can be found by it.
    toolbarSZK->addWidget(button)->setObjectName(name);
}

// Fills the toolbar, the order of the calls being the order of the buttons, and ties the page to
// the host's command.
void TSZKindPage::Attach()
{
    TPageHost *main = Main();
    // The default action gives the button its text, icon and enabled state, so a host action that
    // is disabled disables its button here too.
    auto command = [this](QAction *action) {
        auto *b = new QToolButton(toolbarSZK);
        b->setDefaultAction(action);
        return b;
    };
    AddToolbarButton(QStringLiteral("btnSZKDay"), btnSZKDay);
    AddToolbarButton(QStringLiteral("btnSZKSubKind"), btnSZKSubKind);
    AddToolbarButton(QStringLiteral("btnSZKPaymode"), btnSZKPaymode);
    AddToolbarButton(QStringLiteral("btnSZKApplyto"), btnSZKApplyto);
    AddToolbarButton(QStringLiteral("btnSZKCurrency"), command(actSZKCurrency));
    AddToolbarButton(QStringLiteral("btnSZKChart"), command(actSZKChart));
    AddToolbarButton(QStringLiteral("RzToolButton1"), command(main->Action(QStringLiteral("actFuncPrintPreview"))));
    AddToolbarButton(QStringLiteral("RzToolButton2"), command(main->Action(QStringLiteral("actFuncPrint"))));
    toolbarSZK->addSeparator()->setObjectName(QStringLiteral("RzSpacer4"));
    AddToolbarButton(QStringLiteral("RzToolButton17"), command(main->Action(QStringLiteral("actFuncCustomToolbar"))));

    AttachPageCommand(QStringLiteral("actFuncSZKind"), [this] { actFuncSZKindExecute(); });
}

void TSZKindPage::RefreshStatusBar(int module)
{
    if (TStatusTotals *totals = Main()->StatusTotals())
        totals->Refresh(module);
}

// ---------------------------------------------------------------------------------------------
// Page opening

void TSZKindPage::actFuncSZKindExecute()
{
    // Runs at each opening of the page: it binds the engine to the grid, rebuilds the run-time
    // menus and ends by building the expenses-by-day report, whichever report was on show before.
    TPageHost *main = Main();
    AppMain->CurrentModule = mdSZKind;
    TMoney *m = MoneySZK;
    OpenUserDatabase(m);
    m->OrderByMoney = true;
    m->InputForm = nullptr;
    m->Grid = grdSZKind;
    grdSZKind->setDataSource(m->QuerySource);
    main->ShowPage(this);
    // The page is opened many times, and the unique connection keeps OtherPageShown from running
    // once for each earlier opening. It needs a member function here; Qt cannot tell lambdas apart
    // for this.
    if (auto *stack = qobject_cast<QStackedWidget *>(parentWidget()))
        connect(stack, &QStackedWidget::currentChanged, this, &TSZKindPage::OtherPageShown, Qt::UniqueConnection);
    main->SetRecordActionsEnabled(false);
    // Rebuilt at each opening, so that changes to the apply-to list reach the menus.
    BuildApplytoMenus();
    actSZKDayZhichuExecute(actSZKDayZhichu);
}

// ---------------------------------------------------------------------------------------------
// Running a report

void TSZKindPage::actSZKDayZhichuExecute(QObject *sender)
{
    if (!sender)
        return;
    TMoney *m = MoneySZK;
    const int tag = sender->property(kTag).toInt();
    int entry = tag;
    // All values of one submenu share one entry, 13 for expenses and 14 for income, and differ
    // only by ApplytoFilter. The third expense item has the tag ApplytoMenuTagZhichu + 3, so it
    // gives entry 13 with its own value as the filter.
    if (tag > ApplytoMenuTagZhichu && tag < ApplytoMenuTagShouru) {
        entry = 13;
        m->ApplytoFilter = sender->property(kApplytoValue).toString();
    } else if (tag > ApplytoMenuTagShouru && tag < ApplytoMenuTagShouru + 100) {
        entry = 14;
        m->ApplytoFilter = sender->property(kApplytoValue).toString();
    }
    // A sender without a tag reads as 0 and stops here, as does a number beyond the table or an
    // entry without a table name; nothing has been dropped yet.
    if (entry < 1 || entry >= int(SZKindTable.size()) || SZKindTable[size_t(entry)].TableName.isEmpty())
        return;
    const rSZKind &kind = SZKindTable[size_t(entry)];

    // Set before the table work below, whose calls on the engine take no table name, apart from
    // the check that the table exists.
    m->TableName = kind.TableName;
    m->TableMode = tmTable;
    m->QueryCode = kind.ReportCode;
    // The report table is rebuilt whole or not at all.
    TTransaction rebuild(m->Conn);
    if (m->TableExists(kind.TableName))
        m->DropTable();
    m->FieldCount = m->ReadFieldCount();
    m->LoadFieldDefs();
    m->CreateTable();

    // The ledger's current view: all records, a date range or one day. A ledger that shows no
    // valid range (never opened) counts as all records.
    const TMoney *ledger = MoneyShouZhi;
    m->StatUseDateRange =
        ledger && ledger->QueryCode != qcAll && ledger->DateFrom.isValid() && ledger->DateTo.isValid();
    // Without a range the two dates keep their earlier values, so StatUseDateRange must be looked
    // at before them.
    if (m->StatUseDateRange) {
        m->StatDateFrom = ledger->DateFrom.toString(QStringLiteral("yyyy-MM-dd"));
        m->StatDateTo = ledger->DateTo.toString(QStringLiteral("yyyy-MM-dd"));
    }

    m->BuildStatInsert();
    // A large ledger is counted on a thread: the report shows empty meanwhile and says so.
    m->DropStatReading();
    // Decided before the commit: a count made here belongs to the same transaction as the new
    // table, while a count on a thread starts only after the empty table is committed.
    const bool onThread = m->StatCountedOnThread();
    if (!onThread)
        m->RunStatInsert();
    rebuild.commit();
    if (onThread) {
        const int code = kind.ReportCode;
        // The page may be gone when the count ends; the guarded pointer is then null and the
        // callback returns.
        const QPointer<TSZKindPage> page = this;
        const bool counting = m->StatInsertOnThread([page, code] {
            // If another report was chosen meanwhile, the engine's code differs and this result is
            // passed over.
            if (!page || !MoneySZK || MoneySZK->QueryCode != code)
                return;
            // Asked when the count ends and not when it starts, since the user may have gone to
            // another module in between.
            const bool onShow = AppMain->CurrentModule == mdSZKind;
            RunCommand([&] {
                // The rows are shown before the error is raised, so a failed count still leaves
                // the grid and status bar up to date. The throw stays within RunCommand.
                page->ShowReport(code, onShow);
                if (!MoneySZK->StatCountError.isEmpty())
                    throw EDatabaseError(MoneySZK->StatCountError);
            });
        });
        // The first transaction is already committed, so the count made here needs one of its own.
        if (!counting) {
            // It could not begin now (a write in progress): counted here.
            TTransaction again(m->Conn);
            m->RunStatInsert();
            again.commit();
        }
    }
    // Read once for each report and before the rows are shown, so that they are drawn with the
    // current limit.
    Colors.ReadSettings(CurrentUser->MyIni);
    // With a count on a thread this shows the empty table and the working text; the callback calls
    // ShowReport again later.
    ShowReport(kind.ReportCode, true);
}

void TSZKindPage::OtherPageShown()
{
    const auto *stack = qobject_cast<QStackedWidget *>(parentWidget());
    // The stack signals each change of page, also the one to this page, so only a change away from
    // it during a running count goes on.
    if (!stack || stack->currentWidget() == this || !MoneySZK || !MoneySZK->StatCounting())
        return;
    // The count is given up when the page is left, and the empty text clears the working message.
    // Opening the page again builds its report from the start.
    MoneySZK->DropStatReading();
    if (TStatusTotals *totals = Main()->StatusTotals())
        totals->ShowWorking(mdSZKind, QString());
}

void TSZKindPage::ShowReport(int code, bool onShow)
{
    TMoney *m = MoneySZK;
    const rSZKind *kind = nullptr;
    // Code and table name must both match the engine's present state; otherwise kind stays null
    // and nothing is selected.
    for (const rSZKind &k : SZKindTable)
        if (!k.TableName.isEmpty() && k.ReportCode == code && k.TableName == m->TableName)
            kind = &k;
    if (!kind)
        return;
    m->BuildSelect();
    m->OpenQuery();
    // Rounding changes the rows just read and not the table, so it has to follow OpenQuery each
    // time.
    if (code == qcKindShouru || code == qcKindZhichu)
        RoundAverages();
    m->SetupGridColumns();
    // A running count comes first, then a failed one; in neither case the empty text removes an
    // earlier message.
    if (TStatusTotals *totals = Main()->StatusTotals())
        totals->ShowWorking(mdSZKind,
                            m->StatCounting()        ? QStringLiteral("统计中…")
                                : m->StatCountFailed ? QStringLiteral("统计未完成，请稍后重试")
                                                     : QString());
    // When another module is on show, the rows have been refreshed but the window title and status
    // bar belong to that module and are left alone.
    if (!onShow)
        return;
    Main()->Window()->setWindowTitle(QStringLiteral("墨蕨账簿-") + kind->ReportTitle);
    Main()->RefreshStatusBar();
}

double TSZKindPage::RoundAverage(double value)
{
    // Infinity and NaN have no hundredths to round to and are returned as they are.
    if (!std::isfinite(value))
        return value;
    // Four decimals first (the currency unit), then whole hundredths, halves to the even one.
    const double units = std::nearbyint(value * 10000.0);
    const double hundredths = units / 100.0; // exact enough: units is a whole number
    // Splits the amount into whole hundredths and a rest of 0 to 99 units: 12.345 is 123450 units,
    // so whole is 1234 and rest is 50. Rounding down also for negative amounts keeps the rest from
    // being negative.
    double whole = std::floor(hundredths);
    const double rest = units - whole * 100.0;
    // A rest of exactly 50 goes up only from an odd hundredth: 12.345 stays at 12.34 because 1234
    // is even, while 12.355 gives 1235 and goes up to 12.36.
    if (rest > 50.0 || (rest == 50.0 && std::fmod(whole, 2.0) != 0.0))
        whole += 1.0;
    return whole / 100.0;
}

void TSZKindPage::RoundAverages()
{
    TSqlQuery *query = MoneySZK->Query;
    if (!query || !query->rows())
        return;
    const std::shared_ptr<const TRowSet> rows = query->rows();
    const int column = rows->columnIndex(QStringLiteral("avg"));
    // A report without an average column is left as it is.
    if (column < 0)
        return;
    // The rows on hand are shared and read-only, so the rounding is done on a copy that then
    // replaces them in one step.
    auto rounded = std::make_shared<TRowSet>(*rows);
    for (int r = 0; r < rows->rowCount(); ++r) {
        double value = 0;
        // Null and non-numeric averages are skipped, so an empty cell does not turn into 0.
        if (!rows->isNull(r, column) && rows->toNumber(r, column, &value))
            rounded->setReal(r, column, RoundAverage(value));
    }
    query->replaceRows(rounded);
}

// ---------------------------------------------------------------------------------------------
// Chart of the report on show

void TSZKindPage::actSZKChartExecute()
{
    if (!ChartInfo)
        return;
    // Set before the window is made, which is given only its parent. The previous chart id is
    // passed in along with the report code.
    ChartInfo->ChartId = TChart::ChartIdOf(MoneySZK->QueryCode, ChartInfo->ChartId);
    TfrmChart chart(Main()->Window());
    Modal::Exec(chart);
}

// ---------------------------------------------------------------------------------------------
// Run-time apply-to items

void TSZKindPage::BuildApplytoMenus()
{
    TPageHost *main = Main();
    // The host's list does not say which submenu an item is in, so it is removed from both; Qt
    // ignores a removal from a menu that lacks it.
    for (QAction *item : std::as_const(main->ReportMenuActions)) {
        mnuApplytoZhichuSubkind->removeAction(item);
        mnuApplytoShouruSubkind->removeAction(item);
        delete item;
    }
    // Cleared at once, as its pointers now lead to deleted actions.
    main->ReportMenuActions.clear();

    QStringList values;
    AppMain->LoadListToStrings(values, QStringLiteral("shouzhi"), QStringLiteral("applyto"), CurrentUser->ListIni);
    // The tag ranges decide the report: each submenu serves the first 99 values.
    const int n = std::min<int>(values.size(), MaxApplytoItems);
    // Each item is recorded in ReportMenuActions, the list from which the next rebuild deletes it.
    auto makeItem = [this, main](QMenu *menu, const QString &value, int tag) {
        QString caption = value;
        caption.replace(QLatin1Char('&'), QStringLiteral("&&")); // no accelerator key
        auto *item = new QAction(caption, main->Window());
        item->setProperty(kTag, tag);
        // The handler filters by this value and not by the caption: "A&B" is shown through the
        // caption "A&&B", but the filter must stay "A&B".
        item->setProperty(kApplytoValue, value);
        connect(item, &QAction::triggered, this,
                [this, item] { RunCommand([this, item] { actSZKDayZhichuExecute(item); }); });
        menu->addAction(item);
        main->ReportMenuActions.append(item);
    };
    // Counts from 1 because the handler's ranges leave out the base tag itself; values[0]
    // therefore gets base + 1. Each value gets an item in both submenus.
    for (int i = 1; i <= n; ++i) {
        makeItem(mnuApplytoZhichuSubkind, values[i - 1], ApplytoMenuTagZhichu + i);
        makeItem(mnuApplytoShouruSubkind, values[i - 1], ApplytoMenuTagShouru + i);
    }
}
