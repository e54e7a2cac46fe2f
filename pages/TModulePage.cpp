/*
 * Gives the pages the steps they have in common, from pointing an engine at a database to ending a
 * view change. OpenEngine builds on PointEngine, which builds on OpenUserDatabase, and then ties
 * engine and grid together through the engine's QuerySource. The helpers for row ids, double
 * clicks and entry windows work on that same engine and grid pair, so they come after an opening.
 */
#include "pages/TModulePage.h"

#include "entry/TEntryForm.h"
#include "pages/TPageHost.h"
#include "platform/Modal.h"
#include "platform/TApplication.h"
#include "platform/TDBGrid.h"
#include "platform/TGridModel.h"
#include "platform/TPendingRows.h"
#include "platform/TSortProxy.h"
#include "store/uMoney.h"
#include "store/uUser.h"

#include <QAction>
#include <QPointer>
#include <QToolBar>
#include <QToolButton>

TModulePage::TModulePage(TPageHost *main, const QString &pageName) : QWidget(nullptr), m_main(main)
{
    setObjectName(pageName);
}

void TModulePage::OpenUserDatabase(TMoney *engine) const
{
    engine->Owner = m_main->Window();
    engine->DatabaseName = QString::fromLatin1(UserDatabaseFile);
    // DataDir comes before DbIniFile, which is built from it. "db.ini" is appended without a
    // separator, so UserDir has to end with one.
    engine->DataDir = CurrentUser->UserDir;
    engine->DbIniFile = engine->DataDir + QStringLiteral("db.ini");
    engine->OpenDatabase();
}

void TModulePage::PointEngine(TMoney *engine, const QString &table, bool orderByMoney)
{
    OpenUserDatabase(engine);
    engine->OrderByMoney = orderByMoney;
    engine->TableName = table;
    engine->TableMode = tmTable;
    // Both reads take no arguments and go by the engine's state, so the database and TableName
    // must be set by now.
    engine->FieldCount = engine->ReadFieldCount();
    engine->LoadFieldDefs();
}

void TModulePage::OpenEngine(TMoney *m, const QString &table, TEntryForm *inputForm, TDBGrid *grid)
{
    PointEngine(m, table);
    if (!m->TableExists(table))
        m->CreateTable();
    m->InputForm = inputForm;
    m->Grid = grid;
    grid->setDataSource(m->QuerySource);
    // A page can be opened many times; without the unique connection each opening would add one
    // more RowsOutdated call per signal.
    connect(m->QuerySource, &TGridModel::rowsOutdated, this, &TModulePage::RowsOutdated, Qt::UniqueConnection);
    // The whole of a large table taking the place of its first rows keeps the cursor on its record.
    const QPointer<TDBGrid> shownIn = grid;
    // The callback stays in the engine, so it holds the grid through a QPointer and does nothing
    // once the grid is gone or shows another source.
    m->CurrentRowKept = [m, shownIn](qint64 id) {
        const TGridModel *rows = m->QuerySource;
        if (!shownIn || !rows || shownIn->dataSource() != rows || !rows->pendingRows())
            return;
        const int row = rows->pendingRows()->rowOfId(id);
        // The id gives a source row, but the cursor needs the sorted one: source row 5 may be
        // shown as row 0. An unknown id gives an invalid index and leaves the cursor alone.
        const QModelIndex shown = row >= 0 ? shownIn->sortProxy()->mapFromSource(rows->index(row, 0)) : QModelIndex();
        if (!shown.isValid())
            return;
        shownIn->setCurrentShownRow(shown.row());
        shownIn->scrollTo(shownIn->model()->index(shown.row(), 0));
    };
}

std::optional<qint64> TModulePage::CurrentRowId(const TMoney *m, const TDBGrid *grid)
{
    const TGridModel *rows = m->QuerySource;
    const int row = grid->currentSourceRow();
    if (!rows || row < 0)
        return std::nullopt;
    const int idColumn = rows->fieldColumn(QStringLiteral("id"));
    if (idColumn < 0)
        return std::nullopt;
    const QVariant id = rows->value(row, idColumn);
    if (id.typeId() == QMetaType::LongLong || id.typeId() == QMetaType::Int)
        return id.toLongLong();
    // A failed conversion returns 0, which could pass for a real id, so the flag decides: " 42 "
    // gives 42, "4.5" or an empty text gives none.
    bool whole = false;
    const qint64 value = id.toString().trimmed().toLongLong(&whole);
    return whole ? std::optional<qint64>(value) : std::nullopt;
}

bool TModulePage::DoubleClickModifies(int module, const TDBGrid *grid) const
{
    TMoney *m = m_main->ModuleEntry(module).Money;
    return m && grid->currentSourceRow() >= 0 && m->CountRows(m_main->ModuleEntry(module).TableName) > 0;
}

void TModulePage::RunEntryWindow(TMoney *m, QDialog *window, bool modify)
{
    m_main->alertMainAlert(alHidePanels);
    // The mode is set before Exec, which blocks until the window closes.
    m->EditMode = modify ? emModify : emAdd;
    Modal::Exec(*window);
    m->SetupGridColumns();
}

void TModulePage::FinishView()
{
    m_main->RefreshStatusBar();
    m_main->UpdateRecordActions();
}

bool TModulePage::GridHasRows(const TDBGrid *grid)
{
    return grid->model() && grid->model()->rowCount() > 0;
}

void TModulePage::TogglePanelBelow(QWidget *panel, const QWidget *button)
{
    if (!panel->isHidden()) {
        panel->hide();
        return;
    }
    panel->adjustSize();
    // The position is in page coordinates, so the panel must be a direct child of the page. For a
    // button 24 pixels high the offset is 25.
    panel->move(button->mapTo(this, QPoint(0, button->height() + 1)));
    panel->raise();
    panel->show();
}

void TModulePage::Print(int module, bool preview)
{
    m_main->PrintGrid(module, preview);
}

QToolButton *TModulePage::AddToolButton(QToolBar *toolbar, const QString &name, QAction *action)
{
    auto *button = new QToolButton(toolbar);
    button->setObjectName(name);
    button->setDefaultAction(action);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setMinimumWidth(60);
    button->setAutoRaise(true);
    // The toolbar wraps the button in an action of its own, which gets the same name.
    toolbar->addWidget(button)->setObjectName(name);
    return button;
}

void TModulePage::AttachPageCommand(const QString &actionName, const std::function<void()> &opener)
{
    QAction *open = m_main->Action(actionName);
    // The opener is captured by value, so it outlives the caller's argument.
    connect(open, &QAction::triggered, this, [opener] { RunCommand(opener); });
    open->setEnabled(true);
}
