#pragma once
// A module page of the main window.
//
// How a page plugs into the main window (TfrmMain, mainwin/uMain.h). A page sees the frame only
// through TPageHost (pages/TPageHost.h), returned by Main(); it never includes the frame's header.
//  1. The page is its own class, derived from TModulePage, in its own header/source pair; its
//     objectName is the page's name (tabShouZhi, tabSZKind, tabTrans ...).
//  2. The main window creates it in TfrmMain::CreatePages() and adds it with AddPage(); AddPage
//     puts it on the page stack pageMain, records the module ids it shows (ModuleIds()) and
//     calls Attach() once.
//  3. In Attach() the page connects its page command (the frame already made the group-bar
//     action, e.g. Main()->Action("actFuncShouZhi"), disabled until a page enables it), builds
//     its toolbars from the frame's shared actions (actInsertRecord, actEditRecord,
//     actDeleteRecord, actFuncPrint, actFuncPrintPreview, actFuncCustomToolbar) and its own
//     actions (children of the page with their objectNames, so Main()->Action(name) finds them),
//     and fills the main window's service hooks it provides (Main()->Services).
//  4. The page opener (actFuncShouZhiExecute...) sets AppMain->CurrentModule and the caption and
//     calls Main()->ShowPage(this).
//  5. The generic commands of the frame dispatch on AppMain->CurrentModule to the page that
//     shows that module: add/modify -> InsertRecord, delete -> DeleteRecord, grid double click
//     (the page's grid calls Main()->grdShouZhiDblClickCell()) -> DoubleClick, print and preview
//     -> Print, status-bar totals (Main()->RefreshStatusBar()) -> RefreshStatusBar,
//     Main()->UpdateRecordActions() -> HasRows. The module's engine is Main()->ModuleEntry(id).
//  6. Window alerts (Main()->alertMainAlert(id)) reach every page through Alert(); the frame
//     itself handles 35001 (the use-count pane).
//  7. A toolbar whose layout the user can customise and save is a QToolBar named toolbarShouZhi
//     or toolbarSZK anywhere under the main window, each control an action with the control's
//     name (see TToolbarLayout.h).
#include <QList>
#include <QWidget>
#include <functional>
#include <optional>

class QDialog;
class TDBGrid;
class TEntryForm;
class TPageHost;
class QToolButton;
class QToolBar;
class QAction;
class TMoney;

class TModulePage : public QWidget {
    Q_OBJECT
public:
    TModulePage(TPageHost *main, const QString &pageName);

    // The frame around the page.
    TPageHost *Main() const { return m_main; }

    // The module ids this page shows (the transfer page shows 3 and 201).
    virtual QList<int> ModuleIds() const = 0;
    // Called once by TfrmMain::AddPage.
    virtual void Attach() {}

    // Generic commands for one of this page's modules. The defaults do nothing, except Print.
    virtual void InsertRecord(int module, bool modify)
    {
        Q_UNUSED(module)
        Q_UNUSED(modify)
    }
    virtual void DeleteRecord(int module) { Q_UNUSED(module) }
    virtual void DoubleClick(int module) { Q_UNUSED(module) }
    // The default prints or previews the grid its engine holds (TfrmMain::PrintGrid).
    virtual void Print(int module, bool preview);
    virtual void RefreshStatusBar(int module) { Q_UNUSED(module) }
    virtual bool HasRows(int module) const
    {
        Q_UNUSED(module)
        return false;
    }
    virtual void Alert(int id) { Q_UNUSED(id) }
    // The view of one of this page's modules, on show, read again from the files and the database
    // as it stands (same view, same filter), after a window changed what it shows. The default
    // does nothing: the page's own commands keep its view current.
    virtual void Reread(int module) { Q_UNUSED(module) }
    // The main window has become the active window: a page whose rows another program has changed
    // since they were read shows them anew (default: nothing).
    virtual void WindowActivated() {}

protected Q_SLOTS:
    // The rows on show of an engine the page opened were found older than its table (another
    // program wrote it while they were read a page at a time; default: nothing).
    virtual void RowsOutdated() {}

protected:
    // Points a page's engine at the signed-in user's database and opens it (the main window
    // owns its connection objects).
    void OpenUserDatabase(TMoney *engine) const;
    // The shared steps of a page opening: the engine pointed at the signed-in user's database
    // (a new connection), set up on the table (TableMode 36000, OrderByMoney false), the table
    // created when missing, its entry window and grid set and the grid bound to its data source.
    void OpenEngine(TMoney *engine, const QString &table, TEntryForm *inputForm, TDBGrid *grid);
    // The engine part of a page opening: OpenUserDatabase, then the table in mode 36000 and its
    // column definitions read. Whether the table is then created or rebuilt is the page's business.
    void PointEngine(TMoney *engine, const QString &table, bool orderByMoney = false);
    // A toolbar button on an action (captions shown, at least 60 pixels wide), named `name`.
    QToolButton *AddToolButton(QToolBar *toolbar, const QString &name, QAction *action);
    // Connects and enables the frame's page command (e.g. "actFuncPrice") to the page opener.
    void AttachPageCommand(const QString &actionName, const std::function<void()> &opener);
    // The id of the row under the grid's cursor, read by its column name, all 64 bits of it (any
    // id, negative ones too: another program may write them); none without a row or a whole id.
    static std::optional<qint64> CurrentRowId(const TMoney *m, const TDBGrid *grid);
    // A double click modifies only on a row, and only while the module's table has rows.
    bool DoubleClickModifies(int module, const TDBGrid *grid) const;
    // The add or modify command's run of an entry window: alert 35000, the engine's edit mode,
    // the window shown modally, then the grid's columns set up again.
    void RunEntryWindow(TMoney *m, QDialog *window, bool modify);
    // The end of every view change: status-bar totals and the enabling of modify and delete.
    void FinishView();
    static bool GridHasRows(const TDBGrid *grid);
    // A floating panel shown one pixel below a toolbar button, or hidden when it is shown.
    void TogglePanelBelow(QWidget *panel, const QWidget *button);

private:
    TPageHost *m_main;
};
