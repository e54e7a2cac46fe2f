#pragma once
// The main window frmMain: the frame around the module pages.
//
// It makes the session (store/TSession.h), which owns the shared model objects (AppMain,
// CurrentUser, the table engines, the plan objects ...), and drops it when it closes, holds the module table, the
// action registry and the status bar, runs the start-up sequence (registration of the first user, sign-in, the
// signed-in user's start-up) each time it is shown while nobody is signed in, and routes the generic commands to the
// page of the module on show. The pages are classes of their own: see TModulePage.h for how a page plugs in.
//
// Actions are found by name: Action("actFuncShouZhi") is the QAction with that objectName
// anywhere under the main window (the frame's own, or a page's). RunAction(name) triggers it
// when it exists and is enabled; a command whose window is not built yet stays disabled.
#include "pages/TPageHost.h"
#include "store/uConst.h"

#include <QList>
#include <QMainWindow>
#include <QPointer>
#include <functional>
#include <memory>

class QLabel;
class QPushButton;
class QStackedWidget;
class QSystemTrayIcon;
class QTimer;
class QToolBar;
class QToolButton;
class QAction;
class TDBGrid;
class TGridReport;
class TGroupBar;
class TLauncher;
class TModulePage;
class TSession;
class TMoney;
class TUpdateCheck;
class TUser;

class TfrmMain : public QMainWindow, public TPageHost {
    Q_OBJECT
public:
    explicit TfrmMain(QWidget *parent = nullptr);
    ~TfrmMain() override;

    static QString Title();        // "墨蕨账簿"
    static QString ProgramTitle(); // "墨蕨账簿 3.0"

    // ---- module table and pages ----
    rMoneyFunc ModuleTable[21]; // entries 1 to 20; 1 to 6 filled at creation
    void AddPage(TModulePage *page);
    TModulePage *PageOf(int module) const;
    QList<TModulePage *> Pages() const { return m_pages; }
    void ShowPage(QWidget *page) override;
    QStackedWidget *PageStack() const { return pageMain; }

    // ---- actions ----
    QAction *Action(const QString &name) const override;
    bool RunAction(const QString &name) override;

    void UpdateServiceActions() override;
    // The user's pages opened again as at sign-in (plan page when there are plans, price
    // page, ledger page with its sort, the plan commands): after the user's files were
    // replaced under them.
    void ReopenUserPages();

    // ---- generic commands, routed by AppMain->CurrentModule ----
    void actInsertRecordExecute(QAction *sender);
    void actDeleteRecordExecute();
    void grdShouZhiDblClickCell() override;
    void actFuncPrintExecute();
    void actFuncPrintPreviewExecute();
    void actFuncExportCSVExecute();
    // A grid's CSV export through the save dialog (the folder of the last export, the name
    // proposed), then "<what>导出成功。" or the export's warning.
    void ExportGrid(TDBGrid *grid, const QString &proposedName, const QString &what);
    // The commands of a grid's context menu (TGridReport::TGridCommand): preview, print, export.
    void GridCommand(TDBGrid *grid, int command);
    // The name proposed for the export of a grid: the report's name from the caption and the day.
    static QString ExportedName(const QString &caption);
    // The grid that print and preview take for a module: the one its engine holds (the transfer
    // grid for the account balances); nullptr for a module without a grid.
    TDBGrid *PrintedGrid(int module) const;
    // Print (preview false) or preview the module's grid through gridReport, titled with the caption.
    void PrintGrid(int module, bool preview) override;
    TGridReport *gridReport = nullptr;
    TLauncher *launcherCalc = nullptr;   // the desktop's calculator
    TUpdateCheck *updateCheck = nullptr; // the manual and automatic update checks
    void RefreshStatusBar() override;
    void SetRecordActionsEnabled(bool enabled) override;
    void UpdateRecordActions() override;
    void alertMainAlert(int id, int value = 0) override;

    // ---- the rest of the page host ----
    QWidget *Window() override { return this; }
    TStatusTotals *StatusTotals() const override;
    rMoneyFunc &ModuleEntry(int module) override { return ModuleTable[module]; }

    // ---- start-up ----
    void FormShow();
    void DoUserLogin();
    void SyncUserConfigFiles();
    void UpgradePaymodeList();
    void RestoreToolbarLayouts();
    int StartCount() const { return m_startCount; }

    // ---- frame commands ----
    void actFuncNewUserExecute();
    void actFuncSetupExecute();
    void actFuncAboutExecute();
    void actFuncThanksExecute();
    void actFuncFeedbackExecute();
    void actFuncCalcExecute();
    void launcherCalcFinished();
    void launcherCalcTimeout();
    void launcherCalcError();
    void actFuncExitExecute();
    void actFuncHelpExecute();
    void actFuncCustomToolbarExecute();
    static void acOnlyOne1AlreadyExist();
    void tmrCheckInternetTimer();

    // Brings the window to the front (also out of the tray), with an open modal window above it.
    void BringToFront();
    // Shows the window again after it was hidden to the tray.
    void RestoreFromTray();

    TGroupBar *barMain = nullptr;
    QLabel *panUsername = nullptr;
    QLabel *panUseCount = nullptr;
    QLabel *panInternet = nullptr;
    QLabel *panMessage = nullptr;
    // The what's-this help (Shift+F1) and its button at the right end of the status bar.
    QAction *acFormHelp1 = nullptr;
    QToolButton *btnFormHelp = nullptr;
    QTimer *tmrCheckInternet = nullptr;
    // Never shown: Button1 opens the second backup window, Button2 applies a staged restore.
    QPushButton *Button1 = nullptr;
    QPushButton *Button2 = nullptr;

Q_SIGNALS:
    // The main window closed: the program ends.
    void ProgramEnd();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void FormCreate();
    void FormClose();
    void CreateActions();
    void CreateGroupBar();
    void CreateStatusBar();
    void CreateTray();
    void CreatePages();
    void RunUserStartup();
    void RunNewUserWindow(TUser *record);
    QAction *MakeAction(const QString &name, const QString &caption, void (TfrmMain::*handler)());

    QStackedWidget *pageMain = nullptr;
    QWidget *tabBlank = nullptr;
    QList<TModulePage *> m_pages;
    QSystemTrayIcon *acTrayIcon1 = nullptr;
    int m_startCount = 0;
    bool m_showQueued = false;
    bool m_inFormShow = false;
    bool m_closed = false;
    // The window was closed while a command was under way: the session ends after it.
    bool m_endPending = false;
    // Ends the session (once) and the program.
    void EndProgram();
    // A user was registered from the menu: the signed-in user works on, and the next showing of
    // the window signs in again.
    bool m_signInAgain = false;
    std::unique_ptr<TSession> m_session;
};
