#include "mainwin/uMain.h"
#include "pages/TBudgetPage.h"
#include "pages/TMAKPage.h"
#include "pages/TPlanPage.h"
#include "pages/TPricePage.h"
#include "pages/TSZKindPage.h"
#include "pages/TShouZhiPage.h"
#include "pages/TStatusTotals.h"
#include "pages/TTransPage.h"

#include "mainwin/TGroupBar.h"
#include "mainwin/TToolbarLayout.h"
#include "mainwin/TUpdateCheck.h"
#include "mainwin/uCustomToolbar.h"
#include "mainwin/uNewUser.h"
#include "mainwin/uUserLogin.h"
#include "pages/TModulePage.h"
#include "pages/TRssPage.h"
#include "plans/uPlan.h"
#include "platform/Clock.h"
#include "platform/FileDialogs.h"
#include "platform/InternetState.h"
#include "platform/Messages.h"
#include "platform/Modal.h"
#include "platform/TApplication.h"
#include "platform/TDBGrid.h"
#include "platform/TGridModel.h"
#include "platform/TLauncher.h"
#include "platform/TStartCounter.h"
#include "reports/TCsvExport.h"
#include "reports/TGridReport.h"
#include "store/TChart.h"
#include "store/TSession.h"
#include "store/TUserFileSync.h"
#include "store/TUserRegistry.h"
#include "store/Tools.h"
#include "store/uMainClass.h"
#include "store/uMoney.h"
#include "store/uUser.h"
#include "store/uVendor.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QStatusBar>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QWhatsThis>

namespace {

const char *const kCategory = "category";

} // namespace

TfrmMain::TfrmMain(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(Title());
    resize(1024, 700);

    pageMain = new QStackedWidget(this);
    pageMain->setObjectName(QStringLiteral("pageMain"));
    tabBlank = new QWidget(pageMain);
    tabBlank->setObjectName(QStringLiteral("tabBlank"));
    pageMain->addWidget(tabBlank);
    setCentralWidget(pageMain);

    CreateActions();
    CreateGroupBar();
    CreateStatusBar();
    CreateTray();

    Button1 = new QPushButton(QStringLiteral("Button1"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->hide();
    connect(Button1, &QPushButton::clicked, this, [this] {
        if (Services.ShowBackup)
            RunCommand(Services.ShowBackup);
    });
    Button2 = new QPushButton(QStringLiteral("Button2"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button2->hide();
    connect(Button2, &QPushButton::clicked, this, [this] {
        if (Services.ApplyPendingRestore)
            RunCommand(Services.ApplyPendingRestore);
    });

    tmrCheckInternet = new QTimer(this);
    tmrCheckInternet->setObjectName(QStringLiteral("tmrCheckInternet"));
    tmrCheckInternet->setInterval(3000);
    connect(tmrCheckInternet, &QTimer::timeout, this, [this] { RunCommand([this] { tmrCheckInternetTimer(); }); });

    m_startCount = StartCounter::Raise();
    RunCommand([this] { FormCreate(); });
    Services.PointPlanObjects = [] {
        if (PlanManage && CurrentUser)
            PointPlanObjectsAt(CurrentUser->PlanIni, CurrentUser->MyIni);
    };
    Services.GetPlanCount = [] { return PlanManage ? PlanManage->GetPlanCount() : 0; };
    updateCheck = new TUpdateCheck(this);
    Services.AutoCheckUpdate = [this] { updateCheck->AutoCheckUpdate(); };
    QAction *checkUpdate = Action(QStringLiteral("actFuncCheckUpdate"));
    connect(checkUpdate, &QAction::triggered, this,
            [this] { RunCommand([this] { updateCheck->actFuncCheckUpdateExecute(); }); });
    checkUpdate->setEnabled(true);
    CreatePages();
    UpdateServiceActions();
}

TfrmMain::~TfrmMain()
{
    if (!m_closed)
        FormClose();
}

QString TfrmMain::Title()
{
    return QStringLiteral("墨蕨账簿");
}
QString TfrmMain::ProgramTitle()
{
    return QStringLiteral("墨蕨账簿 3.0");
}

// ---------------------------------------------------------------------------------------------
// Creation and closing

void TfrmMain::FormCreate()
{
    // The shared model objects live as long as the session; the global names point at them.
    m_session = std::make_unique<TSession>();
    m_session->Keep(std::make_unique<TPlanManage>(), PlanManage);
    m_session->Keep(std::make_unique<TPlanTemplate>(), CurrentTemplate);
    m_session->Keep(std::make_unique<TPlan>(), CurrentPlan);

    ModuleTable[mdShouZhi] = {MoneyShouZhi, QStringLiteral("shouzhi")};
    ModuleTable[mdSZKind] = {MoneySZK, QString()};
    ModuleTable[mdTrans] = {MoneyTrans, QStringLiteral("trans")};
    ModuleTable[mdBudget] = {MoneyBudget, QStringLiteral("budget")};
    ModuleTable[mdPlan] = {MoneyPlan, QString()}; // the plan page names the shown plan's table
    ModuleTable[mdPrice] = {MoneyPrice, QStringLiteral("price")};

    AppMain->AppDir = GetAppDir();
    AppMain->UsersDir = AppMain->AppDir + QStringLiteral("users/");
    AppMain->ConfigDir = AppMain->AppDir + QStringLiteral("config/");
    AppMain->PluginDir = AppMain->AppDir + QStringLiteral("plugin/");
    AppMain->PicDir = AppMain->AppDir + QStringLiteral("pic/");
    AppMain->BackupDir = AppMain->AppDir + QStringLiteral("backup/");
    AppMain->UsersIni = AppMain->ConfigDir + QStringLiteral("users.ini");
    AppMain->CopyFileIni = AppMain->ConfigDir + QStringLiteral("copyfile.ini");
    AppMain->BakFileIni = AppMain->ConfigDir + QStringLiteral("bakfile.ini");
    AppMain->MainIni = AppMain->AppDir + QStringLiteral("main.ini");
    AppMain->BakLogIni = AppMain->BackupDir + QStringLiteral("baklog.ini");

    UserRegistry::MakeUsersFolder(AppMain->UsersDir);

    AppMain->LoadPlugins();
    AppMain->Script = nullptr; // no script engine: nothing ever runs a script
    InitSZKindTable();

    // The vendor's site decides whether the internet indicator looks anywhere at all.
    InternetState::SetVendorSite(Vendor::SiteUrl());
    tmrCheckInternetTimer();
    tmrCheckInternet->start();
}

void TfrmMain::FormClose()
{
    m_closed = true;
    tmrCheckInternet->stop();
    qDeleteAll(ReportMenuActions);
    ReportMenuActions.clear();
    for (rMoneyFunc &entry : ModuleTable)
        entry = rMoneyFunc{};
    if (frmNewUser)
        frmNewUser->SetUserRecord(nullptr);
    m_session.reset();
}

void TfrmMain::closeEvent(QCloseEvent *event)
{
    event->accept();
    if (m_endPending)
        return;
    if (!m_closed && Modal::UnderWayCount() > 0) {
        // Closed while a message box, a modal window or a long work is up (the desktop's session
        // ending, say): the command that opened it goes on to its end with the pages, the
        // engines and the ledger it works on; the session and the program end after it.
        m_endPending = true;
        Modal::WhenNoneUnderWay(this, [this] {
            m_endPending = false;
            EndProgram();
        });
        return;
    }
    EndProgram();
}

void TfrmMain::EndProgram()
{
    if (!m_closed) {
        RunCommand([this] { FormClose(); });
        if (acTrayIcon1)
            acTrayIcon1->hide();
    }
    Q_EMIT ProgramEnd();
}

// ---------------------------------------------------------------------------------------------
// Frame: actions, group bar, status bar, tray

QAction *TfrmMain::MakeAction(const QString &name, const QString &caption, void (TfrmMain::*handler)())
{
    auto *action = new QAction(caption, this);
    action->setObjectName(name);
    if (handler)
        connect(action, &QAction::triggered, this,
                [this, handler] { RunCommand([this, handler] { (this->*handler)(); }); });
    addAction(action);
    return action;
}

void TfrmMain::CreateActions()
{
    // Page commands: each page enables and connects its own when it is added.
    const struct {
        const char *name;
        const char *caption;
    } pageCommands[] = {
        {"actFuncShouZhi", "收支"},
        {"actFuncSZKind", "收支归类分析"},
        {"actFuncMAK", "收支年度分析"},
        {"actFuncTrans", "转账记录"},
        {"actFuncBudget", "预算"},
        {"actFuncPrice", "物品单价"},
        {"actFuncPlan", "收支方案"},
        {"actPlanNew", "新建收支方案"},
        {"actPlanEdit", "修改收支方案"},
        {"actFuncRss", "最新消息"},
        {"actFuncCheckUpdate", "检查新版本"},
    };
    for (const auto &c : pageCommands)
        MakeAction(QString::fromLatin1(c.name), QString::fromUtf8(c.caption), nullptr)->setEnabled(false);

    MakeAction(QStringLiteral("actFuncCalc"), QStringLiteral("计算器"), &TfrmMain::actFuncCalcExecute);
    launcherCalc = new TLauncher(this);
    launcherCalc->setObjectName(QStringLiteral("launcherCalc"));
    launcherCalc->Programs = {QStringLiteral("gnome-calculator"), QStringLiteral("kcalc"), QStringLiteral("mate-calc"),
                              QStringLiteral("galculator"), QStringLiteral("xcalc")};
    launcherCalc->TimeOut = -1;
    connect(launcherCalc, &TLauncher::Finished, this, [this] { RunCommand([this] { launcherCalcFinished(); }); });
    connect(launcherCalc, &TLauncher::Timeout, this, [this] { RunCommand([this] { launcherCalcTimeout(); }); });
    connect(launcherCalc, &TLauncher::Error, this, [this] { RunCommand([this] { launcherCalcError(); }); });
    MakeAction(QStringLiteral("actFuncSetup"), QStringLiteral("设置"), &TfrmMain::actFuncSetupExecute);
    MakeAction(QStringLiteral("actFuncNewUser"), QStringLiteral("新建用户"), &TfrmMain::actFuncNewUserExecute);
    MakeAction(QStringLiteral("actFuncThanks"), QStringLiteral("致谢"), &TfrmMain::actFuncThanksExecute);
    MakeAction(QStringLiteral("actFuncExit"), QStringLiteral("退出"), &TfrmMain::actFuncExitExecute);
    MakeAction(QStringLiteral("actFuncAbout"), QStringLiteral("关于本软件"), &TfrmMain::actFuncAboutExecute);
    // On no menu, toolbar or group bar, and without a shortcut.
    MakeAction(QStringLiteral("actFuncFeedback"), QStringLiteral("错误和建议反馈"), &TfrmMain::actFuncFeedbackExecute);

    QAction *help = MakeAction(QStringLiteral("actFuncHelp"), QStringLiteral("帮助"), &TfrmMain::actFuncHelpExecute);
    help->setToolTip(QStringLiteral("点击后，会出现带有问号的\r帮助光标，再点击窗口上您\r需要了解内容的区域。"));
    // The what's-this help of the frame: Shift+F1, and the help button at the right end of the
    // status bar (window managers on Linux draw no help button in the title bar).
    acFormHelp1 = new QAction(QStringLiteral("Help"), this);
    acFormHelp1->setObjectName(QStringLiteral("acFormHelp1"));
    acFormHelp1->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F1));
    acFormHelp1->setShortcutContext(Qt::WindowShortcut);
    addAction(acFormHelp1);
    connect(acFormHelp1, &QAction::triggered, this, [] {
        if (!QWhatsThis::inWhatsThisMode())
            QWhatsThis::enterWhatsThisMode();
    });

    QAction *custom =
        MakeAction(QStringLiteral("actFuncCustomToolbar"), QString(), &TfrmMain::actFuncCustomToolbarExecute);
    custom->setToolTip(QStringLiteral("定义工具栏按钮"));
    custom->setIcon(StandardIcon(QStyle::SP_FileDialogDetailedView));

    // Record commands of the pages, routed by the module on show; disabled until a page with an
    // entry window is opened.
    QAction *insert = MakeAction(QStringLiteral("actInsertRecord"), QStringLiteral("增加"), nullptr);
    insert->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_A));
    connect(insert, &QAction::triggered, this, [this, insert] { RunCommand([&] { actInsertRecordExecute(insert); }); });
    QAction *edit = MakeAction(QStringLiteral("actEditRecord"), QStringLiteral("修改"), nullptr);
    edit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    connect(edit, &QAction::triggered, this, [this, edit] { RunCommand([&] { actInsertRecordExecute(edit); }); });
    QAction *del =
        MakeAction(QStringLiteral("actDeleteRecord"), QStringLiteral("删除"), &TfrmMain::actDeleteRecordExecute);
    del->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_D));
    for (QAction *a : {insert, edit, del}) {
        a->setProperty(kCategory, QStringLiteral("shouzhi"));
        a->setEnabled(false);
    }
    gridReport = new TGridReport(this);
    for (QAction *a :
         {MakeAction(QStringLiteral("actFuncPrintPreview"), QStringLiteral("打印预览"),
                     &TfrmMain::actFuncPrintPreviewExecute),
          MakeAction(QStringLiteral("actFuncPrint"), QStringLiteral("打印"), &TfrmMain::actFuncPrintExecute),
          MakeAction(QStringLiteral("actFuncExportCSV"), QString(), &TfrmMain::actFuncExportCSVExecute)})
        a->setProperty(kCategory, QStringLiteral("function"));
    Action(QStringLiteral("actFuncPrintPreview"))->setIcon(StandardIcon(QStyle::SP_FileDialogContentsView));
    Action(QStringLiteral("actFuncPrintPreview"))->setToolTip(QStringLiteral("预览当前电子表格的打印效果"));
    Action(QStringLiteral("actFuncPrint"))->setIcon(StandardIcon(QStyle::SP_DriveFDIcon));
    Action(QStringLiteral("actFuncPrint"))->setToolTip(QStringLiteral("打印当前电子表格"));
    QAction *exportCsv = Action(QStringLiteral("actFuncExportCSV"));
    exportCsv->setToolTip(QStringLiteral("导出数据为excel\n可以打开的csv格式"));
    exportCsv->setIcon(StandardIcon(QStyle::SP_DialogSaveButton));
}

void TfrmMain::CreateGroupBar()
{
    barMain = new TGroupBar(this);
    barMain->setObjectName(QStringLiteral("barMain"));
    barMain->AddGroup(QStringLiteral("group1"), QStringLiteral("收支"), true);
    for (const char *name :
         {"actFuncShouZhi", "actFuncSZKind", "actFuncMAK", "actFuncTrans", "actFuncBudget", "actFuncPrice"})
        barMain->AddItem(QStringLiteral("group1"), Action(QString::fromLatin1(name)));
    barMain->AddGroup(QStringLiteral("groupPlan"), QStringLiteral("收支方案"), false);
    for (const char *name : {"actFuncPlan", "actPlanNew", "actPlanEdit"})
        barMain->AddItem(QStringLiteral("groupPlan"), Action(QString::fromLatin1(name)));
    barMain->AddGroup(QStringLiteral("groupUser"), QStringLiteral("设置"), true);
    for (const char *name : {"actFuncSetup", "actFuncNewUser"})
        barMain->AddItem(QStringLiteral("groupUser"), Action(QString::fromLatin1(name)));
    barMain->AddGroup(QStringLiteral("group2"), QStringLiteral("系统/工具"), true);
    for (const char *name : {"actFuncCalc", "actFuncRss", "actFuncCheckUpdate", "actFuncThanks", "actFuncExit"})
        barMain->AddItem(QStringLiteral("group2"), Action(QString::fromLatin1(name)));
    barMain->AddGroup(QStringLiteral("group3"), QStringLiteral("帮助"), true, true);
    barMain->AddItem(QStringLiteral("group3"), Action(QStringLiteral("actFuncAbout")));

    auto *dock = new QToolBar(this);
    dock->setObjectName(QStringLiteral("tbGroupBar"));
    dock->setMovable(false);
    dock->setFloatable(false);
    dock->toggleViewAction()->setVisible(false);
    dock->addWidget(barMain);
    addToolBar(Qt::LeftToolBarArea, dock);
}

void TfrmMain::CreateStatusBar()
{
    QStatusBar *bar = statusBar();
    bar->setObjectName(QStringLiteral("statusMain"));
    auto pane = [this, bar](const char *name, int stretch) {
        auto *label = new QLabel(this);
        label->setObjectName(QString::fromLatin1(name));
        label->setMinimumWidth(120);
        bar->addPermanentWidget(label, stretch);
        return label;
    };
    panUsername = pane("panUsername", 0);
    panUseCount = pane("panUseCount", 0);
    panUseCount->hide();
    panMessage = pane("panMessage", 1);
    panInternet = pane("panInternet", 0);
    btnFormHelp = new QToolButton(this);
    btnFormHelp->setObjectName(QStringLiteral("btnFormHelp"));
    btnFormHelp->setIcon(StandardIcon(QStyle::SP_TitleBarContextHelpButton));
    btnFormHelp->setText(QStringLiteral("?"));
    btnFormHelp->setToolTip(QStringLiteral("Help"));
    btnFormHelp->setAutoRaise(true);
    btnFormHelp->setFocusPolicy(Qt::NoFocus);
    connect(btnFormHelp, &QToolButton::clicked, acFormHelp1, &QAction::trigger);
    bar->addPermanentWidget(btnFormHelp, 0);
    // The totals of the list on show, left of the panes; the pages fill them.
    bar->insertWidget(0, new TStatusTotals(this), 0);
}

TStatusTotals *TfrmMain::StatusTotals() const
{
    return TStatusTotals::Of(this);
}

void TfrmMain::CreateTray()
{
    // Without a system tray (no tray host, offscreen) minimising stays a plain minimise.
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        return;
    acTrayIcon1 = new QSystemTrayIcon(this);
    acTrayIcon1->setObjectName(QStringLiteral("acTrayIcon1"));
    acTrayIcon1->setIcon(windowIcon().isNull() ? StandardIcon(QStyle::SP_ComputerIcon) : windowIcon());
    acTrayIcon1->setToolTip(ProgramTitle());
    auto *mnuSystem = new QMenu(this);
    mnuSystem->setObjectName(QStringLiteral("mnuSystem"));
    mnuSystem->addAction(QStringLiteral("还原"), this, [this] { RestoreFromTray(); });
    acTrayIcon1->setContextMenu(mnuSystem);
    connect(acTrayIcon1, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
            RestoreFromTray();
    });
}

void TfrmMain::CreatePages()
{
    // The module pages are created here, in the order of their page commands, with AddPage(new ...).
    auto *ledger = new TShouZhiPage(this);
    AddPage(ledger);
    // Of all the grids, only the ledger's prints totals.
    gridReport->SetTotals(ledger->grdShouZhi, [ledger] { return ledger->PrintedTotals(); });
    AddPage(new TSZKindPage(this));
    AddPage(new TMAKPage(this));
    AddPage(new TTransPage(this));
    AddPage(new TBudgetPage(this));
    AddPage(new TPricePage(this));
    AddPage(new TPlanPage(this));
    AddPage(new TRssPage(this));
    // Every printed grid has the report's context menu.
    for (const char *name : {"grdShouZhi", "grdSZKind", "grdMak", "grdTrans", "grdBudget", "grdPrice", "grdPlan"})
        gridReport->AttachMenu(
            findChild<TDBGrid *>(QString::fromLatin1(name)),
            [this](TDBGrid *grid, TGridReport::TGridCommand command) { GridCommand(grid, command); });
}

void TfrmMain::GridCommand(TDBGrid *grid, int command)
{
    alertMainAlert(alHidePanels);
    switch (command) {
    case TGridReport::gcPreview:
        gridReport->Preview(grid, windowTitle(), this);
        break;
    case TGridReport::gcPrint:
        gridReport->Print(grid, windowTitle(), this);
        break;
    case TGridReport::gcExport:
        if (MoneyShouZhi && grid == MoneyShouZhi->Grid.object())
            actFuncExportCSVExecute();
        else
            ExportGrid(grid, ExportedName(windowTitle()), QStringLiteral("数据"));
        break;
    }
}

QString TfrmMain::ExportedName(const QString &caption)
{
    // The report's name from the caption ("墨蕨账簿-按照日期-支出归类"), without characters a file
    // name cannot hold, and the day.
    QString name = caption.section(QLatin1Char('-'), 1);
    name.replace(QRegularExpression(QStringLiteral("[\\\\/:*?\"<>|]")), QStringLiteral("_"));
    if (name.trimmed().isEmpty())
        name = QStringLiteral("data");
    return name.trimmed() + Clock::today().toString(QStringLiteral("_yyMMdd"));
}

void TfrmMain::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    // Back in the window: the page on show looks whether another program has changed its rows.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && AppMain && pageMain) {
        if (TModulePage *page = PageOf(AppMain->CurrentModule); page && pageMain->currentWidget() == page)
            page->WindowActivated();
    }
    if (event->type() == QEvent::WindowStateChange && acTrayIcon1 && isMinimized()) {
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (!isMinimized())
                    return;
                hide();
                acTrayIcon1->show();
            },
            Qt::QueuedConnection);
    }
}

void TfrmMain::RestoreFromTray()
{
    if (acTrayIcon1)
        acTrayIcon1->hide();
    setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowMaximized);
    show();
    raise();
    activateWindow();
}

void TfrmMain::BringToFront()
{
    if (isHidden() || isMinimized())
        RestoreFromTray();
    raise();
    activateWindow();
    if (QWidget *modal = QApplication::activeModalWidget()) {
        modal->raise();
        modal->activateWindow();
    }
    QApplication::alert(this);
}

// ---------------------------------------------------------------------------------------------
// Pages and actions

void TfrmMain::AddPage(TModulePage *page)
{
    m_pages.append(page);
    pageMain->addWidget(page);
    page->Attach();
}

TModulePage *TfrmMain::PageOf(int module) const
{
    for (TModulePage *page : m_pages) {
        if (page->ModuleIds().contains(module))
            return page;
    }
    return nullptr;
}

void TfrmMain::ShowPage(QWidget *page)
{
    pageMain->setCurrentWidget(page);
}

QAction *TfrmMain::Action(const QString &name) const
{
    return findChild<QAction *>(name);
}

bool TfrmMain::RunAction(const QString &name)
{
    QAction *action = Action(name);
    if (!action || !action->isEnabled())
        return false;
    action->trigger();
    return true;
}

void TfrmMain::UpdateServiceActions()
{
    Action(QStringLiteral("actFuncSetup"))->setEnabled(bool(Services.ShowSetup));
    Action(QStringLiteral("actFuncAbout"))->setEnabled(bool(Services.ShowAbout));
    Action(QStringLiteral("actFuncThanks"))->setEnabled(bool(Services.ShowThanks));
    Action(QStringLiteral("actFuncFeedback"))->setEnabled(bool(Services.ShowFeedback));
}

// ---------------------------------------------------------------------------------------------
// Generic commands

void TfrmMain::actInsertRecordExecute(QAction *sender)
{
    const int module = AppMain->CurrentModule;
    if (TModulePage *page = PageOf(module))
        page->InsertRecord(module, sender == Action(QStringLiteral("actEditRecord")));
}

void TfrmMain::actDeleteRecordExecute()
{
    const int module = AppMain->CurrentModule;
    if (TModulePage *page = PageOf(module))
        page->DeleteRecord(module);
}

void TfrmMain::grdShouZhiDblClickCell()
{
    const int module = AppMain->CurrentModule;
    if (TModulePage *page = PageOf(module))
        page->DoubleClick(module);
}

void TfrmMain::actFuncPrintExecute()
{
    const int module = AppMain->CurrentModule;
    if (TModulePage *page = PageOf(module))
        page->Print(module, false);
}

void TfrmMain::actFuncPrintPreviewExecute()
{
    const int module = AppMain->CurrentModule;
    if (TModulePage *page = PageOf(module))
        page->Print(module, true);
}

TDBGrid *TfrmMain::PrintedGrid(int module) const
{
    TMoney *engine = nullptr;
    if (module >= mdShouZhi && module <= mdPrice)
        engine = ModuleTable[module].Money;
    else if (module == mdMAK)
        engine = MoneyMAK;
    else if (module == mdTransBal)
        engine = MoneyTrans;
    return engine ? qobject_cast<TDBGrid *>(engine->Grid.object()) : nullptr;
}

void TfrmMain::PrintGrid(int module, bool preview)
{
    alertMainAlert(alHidePanels);
    TDBGrid *grid = PrintedGrid(module);
    if (!grid)
        return;
    if (preview)
        gridReport->Preview(grid, windowTitle(), this);
    else
        gridReport->Print(grid, windowTitle(), this);
}

void TfrmMain::actFuncExportCSVExecute()
{
    TDBGrid *grid = MoneyShouZhi ? qobject_cast<TDBGrid *>(MoneyShouZhi->Grid.object()) : nullptr;
    ExportGrid(grid, TCsvExport::ProposedName(Clock::today()), QStringLiteral("收支数据"));
}

void TfrmMain::ExportGrid(TDBGrid *grid, const QString &proposedName, const QString &what)
{
    if (!grid || CurrentUser->Status != usLoggedIn)
        return;
    const QString section = QStringLiteral("Export");
    const QString key = QStringLiteral("ExportPath");
    QString folder = ReadIniString(CurrentUser->MyIni, section, key, QString());
    if (folder.isEmpty())
        folder = AppMain->AppDir;
    // The dialog itself adds the default extension to a name typed without one, so what it
    // shows and replaces is the file really written; an existing file is replaced without a
    // question.
    FileDialogs::SaveSetup setup;
    setup.directory = folder;
    setup.fileName = proposedName;
    setup.filter = QStringLiteral("csv文件(*.csv)");
    setup.defaultSuffix = QStringLiteral("csv");
    setup.confirmOverwrite = false;
    const QString path = FileDialogs::getSaveFileName(this, setup);
    if (path.isEmpty())
        return;
    try {
        // A large list takes a while: a progress window with a cancel button shows after a moment.
        const Modal::UnderWay working;
        QProgressDialog progress(QStringLiteral("正在导出") + what + QStringLiteral("……"), QStringLiteral("取消"), 0,
                                 grid->model() ? grid->model()->rowCount() : 0, this);
        progress.setObjectName(QStringLiteral("dlgExportProgress"));
        progress.setWindowTitle(Msg::caption());
        progress.setWindowModality(Qt::WindowModal);
        progress.setMinimumDuration(500);
        progress.setAutoReset(false);
        const bool written = TCsvExport::Write(grid, path, [&progress](int done, int) {
            progress.setValue(done);
            return !progress.wasCanceled();
        });
        progress.reset();
        if (!written)
            return; // cancelled: no file
    } catch (const std::exception &) {
        Msg::warning(QStringLiteral("数据导出过程中发生错误。\r\n\r\n请检查导出路径是否可以写入，或者和作者联系。"),
                     this, Msg::KeepOnTop);
        return;
    }
    // The file is written whole: the export has succeeded, whatever happens to the folder's
    // remembering in my.ini (a full disk, say), which is told apart.
    Msg::information(what + QStringLiteral("导出成功。"), this, Msg::KeepOnTop);
    try {
        WriteIniString(CurrentUser->MyIni, section, key, QDir::toNativeSeparators(QFileInfo(path).absolutePath()));
    } catch (const std::exception &) {
        Msg::plain(QStringLiteral("导出的文件已经保存好了，只是没能在个人设置中记住这次导出的文件夹，\r\n"
                                  "下次导出时请重新选择文件夹。"),
                   this, Msg::KeepOnTop);
    }
}

void TfrmMain::RefreshStatusBar()
{
    const int module = AppMain->CurrentModule;
    if (TModulePage *page = PageOf(module))
        page->RefreshStatusBar(module);
}

void TfrmMain::SetRecordActionsEnabled(bool enabled)
{
    for (const char *name : {"actInsertRecord", "actEditRecord", "actDeleteRecord"})
        Action(QString::fromLatin1(name))->setEnabled(enabled);
}

void TfrmMain::UpdateRecordActions()
{
    const int module = AppMain->CurrentModule;
    TModulePage *page = PageOf(module);
    const bool rows = page && page->HasRows(module);
    Action(QStringLiteral("actEditRecord"))->setEnabled(rows);
    Action(QStringLiteral("actDeleteRecord"))->setEnabled(rows);
}

void TfrmMain::alertMainAlert(int id, int value)
{
    Q_UNUSED(value)
    if (id == alShowUseCount) {
        const bool show =
            ReadIniBool(CurrentUser->MyIni, QStringLiteral("shouzhi"), QStringLiteral("showusecount"), false);
        panUseCount->setText(QStringLiteral("第%1次使用").arg(m_startCount));
        panUseCount->setVisible(show);
    }
    for (TModulePage *page : std::as_const(m_pages))
        page->Alert(id);
}

// ---------------------------------------------------------------------------------------------
// Start-up sequence

void TfrmMain::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // Only our own show() calls run the start-up, and always from the event loop: closing the
    // window from inside it must be able to end the program.
    if (event->spontaneous() || m_showQueued)
        return;
    m_showQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_showQueued = false;
            RunCommand([this] { FormShow(); });
        },
        Qt::QueuedConnection);
}

void TfrmMain::FormShow()
{
    if (m_inFormShow || m_closed)
        return;
    m_inFormShow = true;
    struct Reset {
        bool &flag;
        ~Reset() { flag = false; }
    } reset{m_inFormShow};

    if (CurrentUser->Status == usLoggedIn && !m_signInAgain)
        return;
    m_signInAgain = false;
    if (AppMain->GetUserCount() == 0) {
        RunNewUserWindow(CurrentUser);
        if (CurrentUser->Status == usNewUserAbandoned) {
            close();
            return;
        }
    }
    if (AppMain->GetUserCount() > 0)
        DoUserLogin();
    if (CurrentUser->Status == usLoggedIn)
        RunUserStartup();
    if (CurrentUser->Status == usNotLoggedIn) {
        close();
        return;
    }
    if (CurrentUser->Status != usLoggedIn)
        return; // nobody signed in: there is no my.ini to write to
    const QString myIni = CurrentUser->MyIni;
    if (!IniValueExists(myIni, QStringLiteral("shouzhi"), QStringLiteral("showbigcolor"))) {
        TIniBatch ini(myIni);
        ini.WriteBool(QStringLiteral("shouzhi"), QStringLiteral("showbigcolor"), true);
        ini.WriteInteger(QStringLiteral("shouzhi"), QStringLiteral("showbig"), 1000);
        ini.Save();
    }
    if (Services.AutoCheckUpdate)
        Services.AutoCheckUpdate();
}

void TfrmMain::RunUserStartup()
{
    // A failing restore is reported and the start-up goes on.
    if (Services.ApplyPendingRestore)
        RunCommand(Services.ApplyPendingRestore);
    panUsername->setText(QStringLiteral("当前用户: ") + CurrentUser->NickName);
    alertMainAlert(alShowUseCount);
    SyncUserConfigFiles();
    UpgradePaymodeList();
    // The pages have no tabs to hide: pageMain is a stack switched only by the page commands.
    if (CurrentUser->UserID != 1)
        Action(QStringLiteral("actFuncNewUser"))->setVisible(false);
    ReopenUserPages();
    // The user signed in is the last one; users.ini is saved (and synced) only when that changes.
    const QString login = QStringLiteral("login"), last = QStringLiteral("lastlogin");
    if (!IniValueExists(AppMain->UsersIni, login, last)
        || ReadIniString(AppMain->UsersIni, login, last, QString()) != CurrentUser->NickName)
        WriteIniString(AppMain->UsersIni, login, last, CurrentUser->NickName);
    if (Services.ApplyDefaultDateRange)
        Services.ApplyDefaultDateRange();
    RestoreToolbarLayouts();
}

void TfrmMain::ReopenUserPages()
{
    if (Services.PointPlanObjects)
        Services.PointPlanObjects();
    // The opener itself: the plan command is enabled only later, by UpdatePlanActions.
    if (Services.GetPlanCount && Services.GetPlanCount() > 0 && Services.OpenPlanPage)
        Services.OpenPlanPage();
    RunAction(QStringLiteral("actFuncPrice"));
    RunAction(QStringLiteral("actFuncShouZhi"));
    RunAction(QStringLiteral("actShouZhiSort"));
    if (Services.UpdatePlanActions)
        Services.UpdatePlanActions();
}

void TfrmMain::RunNewUserWindow(TUser *record)
{
    if (!frmNewUser)
        frmNewUser = new TfrmNewUser(this);
    frmNewUser->SetUserRecord(record);
    Modal::Exec(*frmNewUser);
    frmNewUser->SetUserRecord(CurrentUser);
}

void TfrmMain::DoUserLogin()
{
    CurrentUser->Status = usNotLoggedIn;
    TfrmUserLogin login(this);
    login.SetUserRecord(CurrentUser);
    login.txtNickName->setText(
        ReadIniString(AppMain->UsersIni, QStringLiteral("login"), QStringLiteral("lastlogin"), CurrentUser->NickName));
    if (ReadIniBool(AppMain->UsersIni, QStringLiteral("login"), QStringLiteral("skiplogin"), false)) {
        login.SkipLoginMode = true;
        login.btnUserLoginOKClick();
        if (CurrentUser->Status == usLoggedIn)
            return;
        // The last user is not registered (any more): ask instead of ending every start here.
        login.SkipLoginMode = false;
    }
    Modal::Exec(login);
}

void TfrmMain::SyncUserConfigFiles()
{
    TUserFileSync::Sync(AppMain->CopyFileIni, AppMain->ConfigDir, CurrentUser->UserDir);
}

void TfrmMain::UpgradePaymodeList()
{
    const QString list = CurrentUser->ListIni;
    const QString section = QStringLiteral("shouzhi_paymode");
    if (ReadIniInteger(list, section, QStringLiteral("count"), 0) != 3)
        return;
    TIniBatch ini(list);
    ini.WriteString(section, QStringLiteral("s4"), QStringLiteral("消费卡"));
    ini.WriteInteger(section, QStringLiteral("count"), 4);
    ini.Save();
}

void TfrmMain::RestoreToolbarLayouts()
{
    for (const char *name : {"toolbarShouZhi", "toolbarSZK"}) {
        if (auto *toolbar = findChild<QToolBar *>(QString::fromLatin1(name)))
            TToolbarLayout::Restore(toolbar, CurrentUser->MyIni);
    }
}

// ---------------------------------------------------------------------------------------------
// Frame commands

void TfrmMain::actFuncNewUserExecute()
{
    // Only user 1 registers further users; the command is hidden for the others, and refused here too.
    if (CurrentUser->UserID != 1)
        return;
    // The new user gets a record of its own: the signed-in user's record stays as it is.
    TUser record;
    RunNewUserWindow(&record);
    // The signed-in user stays signed in, so every command keeps working (the window may never be
    // shown again when there is no tray); a later showing of the window signs in again.
    if (record.Status == usNewUserCreated)
        m_signInAgain = true;
}

void TfrmMain::actFuncSetupExecute()
{
    if (!Services.ShowSetup)
        return;
    AppMain->NeedReload = false;
    Services.ShowSetup();
    if (AppMain->NeedReload)
        RunAction(QStringLiteral("actFuncShouZhi"));
    else if (TModulePage *page = PageOf(AppMain->CurrentModule))
        // A renamed or saved transfer account changes the transfers and balances on show.
        page->Reread(AppMain->CurrentModule);
    alertMainAlert(alShowUseCount);
}

void TfrmMain::actFuncAboutExecute()
{
    if (Services.ShowAbout)
        Services.ShowAbout();
}

void TfrmMain::actFuncFeedbackExecute()
{
    if (Services.ShowFeedback)
        Services.ShowFeedback();
}

void TfrmMain::actFuncThanksExecute()
{
    if (Services.ShowThanks)
        Services.ShowThanks();
}

// The calculator: the command stays disabled while the calculator it started runs; after a
// time-out or an error it stays disabled for the rest of the run.
void TfrmMain::actFuncCalcExecute()
{
    Action(QStringLiteral("actFuncCalc"))->setEnabled(false);
    launcherCalc->Launch();
}

void TfrmMain::launcherCalcFinished()
{
    Action(QStringLiteral("actFuncCalc"))->setEnabled(true);
}

void TfrmMain::launcherCalcTimeout()
{
    Msg::information(QStringLiteral("在调用windows自带计算器程序时发生超时错误。"), this, Msg::KeepOnTop);
}

void TfrmMain::launcherCalcError()
{
    Msg::information(QStringLiteral("在调用windows自带计算器程序时发生错误。"), this, Msg::KeepOnTop);
}

void TfrmMain::actFuncExitExecute()
{
    close();
}

void TfrmMain::actFuncHelpExecute()
{
    QWhatsThis::enterWhatsThisMode();
}

void TfrmMain::acOnlyOne1AlreadyExist()
{
    Msg::information(QStringLiteral("好像已经有一个墨蕨账簿软件在运行了哦。"));
}

void TfrmMain::actFuncCustomToolbarExecute()
{
    QString toolbarName;
    QString saved;
    if (AppMain->CurrentModule == mdShouZhi) {
        toolbarName = QStringLiteral("toolbarShouZhi");
        saved = QStringLiteral("收支工具栏自定义已经保存。");
    } else if (AppMain->CurrentModule == mdSZKind) {
        toolbarName = QStringLiteral("toolbarSZK");
        saved = QStringLiteral("收支归类分析工具栏自定义已经保存。");
    } else {
        return;
    }
    auto *toolbar = findChild<QToolBar *>(toolbarName);
    if (!toolbar)
        return;
    TfrmCustomToolbar dialog(toolbar, this);
    Modal::Exec(dialog);
    TToolbarLayout::Save(toolbar, CurrentUser->MyIni);
    Msg::information(saved, this);
}

void TfrmMain::tmrCheckInternetTimer()
{
    AppMain->Online = InternetState::Connected();
    panInternet->setText(AppMain->Online ? QStringLiteral("互联网连接") : QStringLiteral("互联网没有连接"));
}
