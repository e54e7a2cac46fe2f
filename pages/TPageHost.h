#pragma once
// The main window as the module pages see it: what a page may ask of the frame around it, and
// nothing more. The frame (TfrmMain, mainwin/uMain.h) implements it; pages never include the
// frame's own header, so the frame can include every page and no page includes the frame.
#include <QList>
#include <QString>
#include <functional>

class QAction;
class QWidget;
class TMoney;
class TStatusTotals;

// One entry of the module table: the module's table engine and table name.
struct rMoneyFunc {
    TMoney *Money = nullptr;
    QString TableName;
};

// Services of windows and objects that are built apart from the frame. Each stays empty until
// its owner fills it (a page in Attach(), or the program block); a start-up step whose service
// is empty does nothing, and the frame command that needs one is disabled while it is empty.
// After filling one, call UpdateServiceActions().
struct TMainServices {
    std::function<void()> ApplyPendingRestore;   // staged restore of the second backup window
    std::function<void()> PointPlanObjects;      // plan objects onto the user's plan.ini / my.ini
    std::function<int()> GetPlanCount;           // number of the user's plans
    std::function<void()> UpdatePlanActions;     // enabling of the plan commands
    std::function<void()> OpenPlanPage;          // the plan page's opener (sign-in with plans)
    std::function<void()> ApplyDefaultDateRange; // ledger: my.ini [daterange] or this month
    std::function<void()> AutoCheckUpdate;       // automatic update check
    std::function<void()> ShowSetup;             // settings window frmSetup, modal
    std::function<void()> ShowAbout;             // about window, modal, freed afterwards
    std::function<void()> ShowThanks;            // thanks window, modal, freed afterwards
    std::function<void()> ShowFeedback;          // feedback window, modal, freed afterwards
    std::function<void()> ShowBackup;            // second backup window frmBackup
};

class TPageHost {
public:
    // ---- the window ----
    // The frame's window: its caption, the window-wide shortcuts, the parent of the pages'
    // message boxes and windows, and the owner of the engines' connection objects.
    virtual QWidget *Window() = 0;
    // The totals panel of the status bar (income, expense, balance, date range).
    virtual TStatusTotals *StatusTotals() const = 0;
    // Shows a page on the frame's page stack.
    virtual void ShowPage(QWidget *page) = 0;

    // ---- actions ----
    // The action with that objectName anywhere under the frame (the frame's own, or a page's).
    virtual QAction *Action(const QString &name) const = 0;
    // Triggers the action when it exists and is enabled.
    virtual bool RunAction(const QString &name) = 0;
    // Add, modify and delete enabled or disabled together.
    virtual void SetRecordActionsEnabled(bool enabled) = 0;
    // Modify and delete enabled by the rows the current module's page shows.
    virtual void UpdateRecordActions() = 0;
    // The enabling of the frame commands that depend on Services.
    virtual void UpdateServiceActions() = 0;

    // ---- the current module ----
    // The module table's entry of a module (1 to 20): its engine and table name.
    virtual rMoneyFunc &ModuleEntry(int module) = 0;
    // The status-bar totals of the current module's page.
    virtual void RefreshStatusBar() = 0;
    // The grid double click command of the current module's page.
    virtual void grdShouZhiDblClickCell() = 0;
    // Print (preview false) or preview the module's grid, titled with the frame's caption.
    virtual void PrintGrid(int module, bool preview) = 0;
    // A window alert to the frame and every page (alHidePanels, alShowUseCount ...).
    virtual void alertMainAlert(int id, int value = 0) = 0;

    // ---- hooks ----
    TMainServices Services;
    // Run-time report menu items (the statistics page's); freed when the frame closes.
    QList<QAction *> ReportMenuActions;

protected:
    ~TPageHost() = default;
};
