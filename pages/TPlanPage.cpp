/*
 * Shows the records of one plan and keeps three things in step: MoneyPlan's AltTableName, the
 * module entry for mdPlan and m_shown. Opening the page fills cboPlan and goes on to
 * actPlanShowExecute, which sets the three for a usable plan or lets ShowNoPlan clear them.
 * CurrentPlan is shared with the plan window, so it is loaded again after that window has run.
 * Deleting takes two steps: MayDelete notes the ids in frmPlanInput, then DeleteRow uses them.
 */
#include "pages/TPlanPage.h"

#include "pages/TPageHost.h"
#include "pages/TStatusTotals.h"
#include "plans/TPlanMirror.h"
#include "plans/uPlan.h"
#include "plans/uPlanInput.h"
#include "plans/uPlanWindow.h"
#include "platform/Clock.h"
#include "platform/Messages.h"
#include "platform/Modal.h"
#include "platform/StepPoint.h"
#include "platform/TApplication.h"
#include "platform/TDBGrid.h"
#include "platform/TPickCombo.h"
#include "store/Tools.h"
#include "store/uMainClass.h"
#include "store/uMoney.h"
#include "store/uUser.h"

#include <QAction>
#include <QLabel>
#include <QToolBar>
#include <QVBoxLayout>

// Controls and their connections are made here; the toolbar stays empty until Attach(), which
// fetches the frame's actions for it.
TPlanPage::TPlanPage(TPageHost *main) : TRecordPage(main, QStringLiteral("tabPlan"), mdPlan)
{
    toolbarPlan = new QToolBar(this);
    toolbarPlan->setObjectName(QStringLiteral("toolbarPlan"));
    toolbarPlan->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    toolbarPlan->setMovable(false);
    toolbarPlan->toggleViewAction()->setVisible(false);

    Label12 = new QLabel(QStringLiteral("选择收支方案： "), toolbarPlan);
    Label12->setObjectName(QStringLiteral("Label12"));
    cboPlan = new TPickCombo(toolbarPlan);
    cboPlan->setObjectName(QStringLiteral("cboPlan"));
    cboPlan->setMinimumWidth(200);
    // Only a user's pick shows a plan: filling the list and selecting its first entry run nothing.
    connect(cboPlan, &TPickCombo::click, this, [this] { actPlanShow->trigger(); });

    // The connection above reads actPlanShow when a pick arrives, not when it is made, so the
    // action may be created after it.
    actPlanShow = new QAction(QStringLiteral("actPlanShow"), this);
    actPlanShow->setObjectName(QStringLiteral("actPlanShow"));
    connect(actPlanShow, &QAction::triggered, this, [this] { RunCommand([this] { actPlanShowExecute(); }); });

    grdPlan = new TDBGrid(this);
    grdPlan->setObjectName(QStringLiteral("grdPlan"));
    grdPlan->setCellColorCallback(Colors.Callback(false));
    connect(grdPlan, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &index) {
        if (index.isValid())
            RunCommand([this] { Main()->grdShouZhiDblClickCell(); });
    });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(toolbarPlan);
    layout->addWidget(grdPlan, 1);
}

// Both texts go into one arg() call, which fills the places in a single pass: a plan named "A%2"
// is shown as typed. With two chained calls its "%2" would be replaced by the table name.
QString TPlanPage::BadTableMessage(const QString &plan, const QString &table)
{
    return QStringLiteral("收支方案\"%1\"的数据表名\"%2\"不正确，\r\n无法显示该收支方案。").arg(plan, table);
}

QList<int> TPlanPage::ModuleIds() const
{
    return {mdPlan};
}

// Run once the frame's actions exist: actPlanNew, actPlanEdit and actFuncPlan are used here
// straight from the lookup.
void TPlanPage::Attach()
{
    TPageHost *main = Main();
    toolbarPlan->addWidget(Label12);
    toolbarPlan->addWidget(cboPlan);
    toolbarPlan->addSeparator();
    auto button = [this](const QString &name, QAction *action) { AddToolButton(toolbarPlan, name, action); };
    button(QStringLiteral("RzToolButton9"), main->Action(QStringLiteral("actInsertRecord")));
    button(QStringLiteral("RzToolButton15"), main->Action(QStringLiteral("actEditRecord")));
    button(QStringLiteral("RzToolButton16"), main->Action(QStringLiteral("actDeleteRecord")));
    button(QStringLiteral("RzToolButton17"), main->Action(QStringLiteral("actFuncPrintPreview")));
    button(QStringLiteral("RzToolButton18"), main->Action(QStringLiteral("actFuncPrint")));

    AttachPageCommand(QStringLiteral("actFuncPlan"), [this] { actFuncPlanExecute(); });
    for (const char *name : {"actPlanNew", "actPlanEdit"}) {
        QAction *action = main->Action(QString::fromLatin1(name));
        // Worked out per action and captured by value, so that one connection loop serves both
        // commands.
        const bool isNew = qstrcmp(name, "actPlanNew") == 0;
        connect(action, &QAction::triggered, this,
                [this, isNew] { RunCommand([this, isNew] { isNew ? actPlanNewExecute() : actPlanEditExecute(); }); });
    }
    main->Action(QStringLiteral("actPlanNew"))->setEnabled(true);
    // Enabled by the plan count at sign-in.
    main->Action(QStringLiteral("actFuncPlan"))->setEnabled(false);
    main->Services.UpdatePlanActions = [this] { UpdatePlanActions(); };
    main->Services.OpenPlanPage = [this] { actFuncPlanExecute(); };
}

// ---------------------------------------------------------------------------------------------
// Opening and showing

void TPlanPage::actFuncPlanExecute()
{
    TPageHost *main = Main();
    // Set before anything is shown: the frame's RefreshStatusBar serves the current module, and
    // ShowNoPlan relies on it to reach this page.
    AppMain->CurrentModule = mdPlan;
    main->Window()->setWindowTitle(QStringLiteral("墨蕨账簿-收支方案"));
    OpenUserDatabase(MoneyPlan);
    MoneyPlan->OrderByMoney = false;
    // The engine keeps the name "plan" for whichever plan is shown; the plan's own table comes in
    // later as AltTableName. The database is opened first because the field count and definitions
    // are read next.
    MoneyPlan->TableName = QStringLiteral("plan");
    MoneyPlan->TableMode = tmAltTable;
    MoneyPlan->FieldCount = MoneyPlan->ReadFieldCount();
    MoneyPlan->LoadFieldDefs();
    cboPlan->clear();
    cboPlan->addItems(TfrmPlan::PlanNames());
    // An empty list gives -1, which actPlanShowExecute takes as no plan. With three names the
    // index is 0, so reopening the page goes back to the first plan, whichever was shown before.
    cboPlan->setCurrentIndex(cboPlan->count() > 0 ? 0 : -1);
    actPlanShowExecute();
}

// Also run when another plan was on show, so its traces go: both table names are emptied and the
// grid lets go of the engine's rows. m_shown must be false before RefreshStatusBar, which reads it
// to choose clearing over adding up.
void TPlanPage::ShowNoPlan()
{
    TPageHost *main = Main();
    m_shown = false;
    MoneyPlan->AltTableName.clear();
    main->ModuleEntry(mdPlan).TableName.clear();
    grdPlan->setDataSource(nullptr);
    main->ShowPage(this);
    main->SetRecordActionsEnabled(false);
    main->RefreshStatusBar();
}

void TPlanPage::actPlanShowExecute()
{
    TPageHost *main = Main();
    if (cboPlan->currentIndex() < 0 || cboPlan->currentText().isEmpty()) {
        ShowNoPlan();
        return;
    }
    const int n = TfrmPlan::FindPlanIdByName(cboPlan->currentText());
    CurrentPlan->LoadPlan(n);
    const QString table = CurrentPlan->TableName;
    // An id of 0 or below means that no plan has this name; a plan that is found can still carry a
    // table name that is refused. CurrentPlan has been loaded by then in both cases, so m_shown,
    // not CurrentPlan, tells whether a plan is on show.
    if (n <= 0 || !IsPlanTableName(table)) {
        // Never a statement on a table name the plans did not give (a hand-edited my.ini).
        ShowNoPlan();
        // Shown after the page has been emptied, so that the rows of the plan before do not stand
        // behind the message.
        Msg::warning(BadTableMessage(cboPlan->currentText(), table), main->Window());
        return;
    }
    // CreateTable() below is given no name, so the engine must know the plan's table by now.
    MoneyPlan->AltTableName = table;
    main->ModuleEntry(mdPlan).TableName = table;
    if (!MoneyPlan->TableExists(table))
        MoneyPlan->CreateTable();
    MoneyPlan->InputForm = frmPlanInput;
    MoneyPlan->Grid = grdPlan;
    grdPlan->setDataSource(MoneyPlan->QuerySource);
    m_shown = true;
    // With an opening amount of 500 and the flag unset, one record is added and the flag written;
    // the next showing skips the block. An amount of 0 adds nothing and leaves the flag unset, so
    // an amount entered later still gets its record. The block stands before ReloadGrid, so the
    // new record is in the first reading.
    if (CurrentPlan->FirstMoney != 0 && !CurrentPlan->AddFirstMoney) {
        // The table decides, not the flag alone: when a crash came after the opening amount's
        // row was added but before my.ini got the flag, the row is there and is not added again.
        if (!TPlanMirror::HasFirstMoneyRecord(MoneyPlan))
            TPlanMirror::AddFirstMoneyRecord(MoneyPlan, *CurrentPlan, Clock::today());
        StepPoint::reach("plan opening amount added");
        // The section is "plan" and the id, "plan3" for plan 3. The flag is written after the
        // record: the other way round, a crash between the two would lose the opening amount for
        // good.
        WriteIniBool(PlanManage->PlanListIni, QStringLiteral("plan") + QString::number(CurrentPlan->ID),
                     QStringLiteral("AddFirstMoney"), true);
        CurrentPlan->AddFirstMoney = true;
    }
    main->ShowPage(this);
    main->SetRecordActionsEnabled(true);
    MoneyPlan->HideColumns(QStringLiteral("sz_id,mark1,mark2,mark3"));
    // Opened without DefaultSort; ReloadRecords passes true and so sorts again after a record
    // command.
    ReloadGrid(false);
    FinishView();
}

void TPlanPage::ReloadGrid(bool sort)
{
    // Read at each reload, so a colour changed in the user's settings shows without building the
    // page anew.
    Colors.ReadSettings(CurrentUser->MyIni);
    MoneyPlan->BuildSelect();
    MoneyPlan->OpenQuery();
    MoneyPlan->SetupGridColumns();
    if (sort)
        MoneyPlan->DefaultSort();
}

void TPlanPage::RefreshStatusBar(int module)
{
    // Without a plan on show there is no table to add up, and no totals are shown (not those
    // of the plan shown before).
    TStatusTotals *totals = Main()->StatusTotals();
    if (!totals)
        return;
    if (m_shown)
        totals->Refresh(module);
    else
        totals->Clear();
}

// ---------------------------------------------------------------------------------------------
// Plan commands

void TPlanPage::UpdatePlanActions()
{
    TPageHost *main = Main();
    // A damaged count below 0 counts as no plan.
    const bool plans = PlanManage->GetPlanCount() > 0;
    // Without plans there is nothing to open or modify, while the command for a new one stays
    // enabled as the way to the first plan.
    main->Action(QStringLiteral("actFuncPlan"))->setEnabled(plans);
    main->Action(QStringLiteral("actPlanEdit"))->setEnabled(plans);
    main->Action(QStringLiteral("actPlanNew"))->setEnabled(true);
}

void TPlanPage::actPlanNewExecute()
{
    if (!frmPlan)
        return;
    // One window serves both plan commands, so the mode must be set before it opens.
    PlanManage->PlanMode = pmNewFromTemplate;
    Modal::Exec(*frmPlan);
    UpdatePlanActions();
    // The plan window loads other plans into CurrentPlan: the page's plan comes back, so that
    // records never go into the wrong plan. The new plan is listed from the next opening.
    if (AppMain->CurrentModule == mdPlan && m_shown)
        CurrentPlan->LoadPlan(TfrmPlan::FindPlanIdByName(cboPlan->currentText()));
}

void TPlanPage::actPlanEditExecute()
{
    if (!frmPlan)
        return;
    PlanManage->PlanMode = pmModify;
    Modal::Exec(*frmPlan);
    UpdatePlanActions();
    // When the last plan has been deleted in the window, the ledger command takes over. Otherwise
    // the page is opened anew, even from another module, because names in cboPlan may have
    // changed; the first plan is then shown.
    if (PlanManage->GetPlanCount() <= 0)
        Main()->RunAction(QStringLiteral("actFuncShouZhi"));
    else
        actFuncPlanExecute();
}

// ---------------------------------------------------------------------------------------------
// Record commands

TMoney *TPlanPage::RecordEngine() const
{
    return MoneyPlan;
}

QDialog *TPlanPage::RecordWindow() const
{
    return m_shown ? frmPlanInput : nullptr;
}

bool TPlanPage::MayDelete(int sourceRow)
{
    Q_UNUSED(sourceRow)
    if (!m_shown)
        return false;
    // The id comes from the grid's current row, not from the parameter; without one the deletion
    // ends here, before the question.
    const std::optional<qint64> id = CurrentRowId(MoneyPlan, grdPlan);
    if (!id)
        return false;
    // The copy's id is looked up while the plan record still exists. Without the entry window the
    // deletion goes on, and DeleteRow looks the copy up itself.
    if (frmPlanInput) {
        frmPlanInput->PlanRecordId = *id;
        frmPlanInput->ShouZhiId = TPlanMirror::CopyIdOf(MoneyPlan, *id);
    }
    return true;
}

void TPlanPage::DeleteRow(qint64 id)
{
    // The noted copy counts for the record it was noted for: with PlanRecordId 12, deleting 12
    // uses ShouZhiId, while deleting 11 looks its copy up afresh.
    const qint64 copyId = frmPlanInput && frmPlanInput->PlanRecordId == id ? frmPlanInput->ShouZhiId
                                                                           : TPlanMirror::CopyIdOf(MoneyPlan, id);
    TPlanMirror::DeleteRecord(MoneyPlan, id, copyId);
}
