#include "pages/TRecordPage.h"

#include <QPointer>

#include "pages/TPageHost.h"
#include "pages/TStatusTotals.h"
#include "platform/Errors.h"
#include "platform/Messages.h"
#include "platform/TApplication.h"
#include "platform/TDBGrid.h"
#include "platform/TGridModel.h"
#include "platform/TPendingRows.h"
#include "platform/TRowSet.h"
#include "store/TSqlConnection.h"
#include "store/uMoney.h"

#include <QApplication>
#include <QDialog>
#include <QItemSelectionModel>
#include <QLabel>
#include <QTimer>

namespace {

const QString kGoneFromDelete = QStringLiteral("要删除的记录已经不存在（可能已被其他程序删除），没有删除任何记录。");

// The largest id of the engine's table (none when it has no rows or no table).
std::optional<qint64> LargestId(TMoney *m)
{
    const QString table = m->CurrentTable();
    if (table.isEmpty() || !m->TableExists(table))
        return std::nullopt;
    const auto rows = m->RunHelper(QStringLiteral("select max(\"id\") from ") + QuoteIdent(table));
    if (rows->rowCount() != 1 || rows->type(0, 0) != TRowSet::Integer)
        return std::nullopt;
    return rows->integer(0, 0);
}

} // namespace

TRecordPage::TRecordPage(TPageHost *main, const QString &pageName, int recordModule)
    : TModulePage(main, pageName),
      m_recordModule(recordModule)
{
    m_freshRetry = new QTimer(this);
    m_freshRetry->setSingleShot(true);
    m_freshRetry->setInterval(500);
    connect(m_freshRetry, &QTimer::timeout, this, [this] { ShowFreshReadingWhenIdle(); });
}

void TRecordPage::ShowFreshReading()
{
    TMoney *m = RecordEngine();
    TDBGrid *grid = RecordGrid();
    if (!m || !m->QuerySource || !grid || grid->dataSource() != m->QuerySource || !m->ShownRowsOutdated())
        return;
    // Looked at without waiting first: where another program holds the file the rows on show stay
    // as they are (one reading) rather than emptied by a reading that cannot be done.
    m->Conn->checkReadable();
    const std::optional<qint64> id = grid->currentSourceRow() >= 0 ? CurrentRowId(m, grid) : std::nullopt;
    ReloadRecords();
    if (id)
        ShowRowOfId(*id);
    FinishView();
}

void TRecordPage::ShowFreshReadingWhenIdle()
{
    // Not inside another command or a window of its own: looked at again a moment later.
    if (!isVisible())
        return;
    if (QApplication::activeModalWidget() || QApplication::activePopupWidget()) {
        m_freshRetry->start();
        return;
    }
    RunCommand([this] {
        try {
            ShowFreshReading();
        } catch (const EFileInUse &) {
            m_freshRetry->start();
        }
    });
}

void TRecordPage::WindowActivated()
{
    ShowFreshReadingWhenIdle();
}

void TRecordPage::RowsOutdated()
{
    // Sent while the grid paints: read anew at the event loop's next turn.
    QMetaObject::invokeMethod(
        this, [this] { ShowFreshReadingWhenIdle(); }, Qt::QueuedConnection);
}

bool TRecordPage::RecordStillThere(qint64 id, const QString &whatNot)
{
    if (RecordEngine()->HasRowOfId(id))
        return true;
    Msg::warning(whatNot, Main()->Window());
    return false;
}

void TRecordPage::AfterEntry()
{
    RecordEngine()->DefaultSort();
}

void TRecordPage::DeleteRow(qint64 id)
{
    RecordEngine()->DeleteById(id);
}

bool TRecordPage::MayDelete(int sourceRow)
{
    Q_UNUSED(sourceRow)
    return true;
}

void TRecordPage::InsertRecord(int module, bool modify)
{
    QDialog *window = RecordWindow();
    if (module != m_recordModule || !window)
        return;
    // Modify acts on the highlighted row only: without one there is nothing to modify.
    if (modify && RecordGrid()->currentSourceRow() < 0)
        return;
    TMoney *m = RecordEngine();
    // The record to modify is the one under the cursor as shown, read anew where another program
    // has changed the table since.
    const std::optional<qint64> underCursor = modify ? CurrentRowId(m, RecordGrid()) : std::nullopt;
    ShowFreshReading();
    if (modify && underCursor
        && !RecordStillThere(*underCursor,
                             QStringLiteral("要修改的记录已经不存在（可能已被其他程序删除），没有修改任何记录。")))
        return;
    // The row modified, or the row added last, is highlighted and in view afterwards.
    const std::optional<qint64> modifiedId = underCursor;
    const std::optional<qint64> largestBefore = modify ? std::nullopt : LargestId(m);
    RunEntryWindow(m, window, modify);
    AfterEntry();
    const std::optional<qint64> shownId = modify ? modifiedId : LargestId(m);
    if (shownId && (modify || !largestBefore || *shownId > *largestBefore))
        ShowRowOfId(*shownId);
    FinishView();
    if (m_awaitedRow && m->ShowsFirstRows()) {
        if (TStatusTotals *totals = Main()->StatusTotals())
            totals->lblDateRange->setText(totals->lblDateRange->text()
                                          + QStringLiteral("　其余记录读取中，读完后选中刚保存的记录"));
    }
}

void TRecordPage::ShowRowOfId(qint64 id)
{
    TMoney *m = RecordEngine();
    TDBGrid *grid = RecordGrid();
    const TGridModel *rows = m->QuerySource;
    if (!rows || grid->dataSource() != rows)
        return;
    const int idColumn = rows->fieldColumn(QStringLiteral("id"));
    if (idColumn < 0)
        return;
    auto show = [&](int row) {
        const QModelIndex shown = grid->sortProxy()->mapFromSource(rows->index(row, 0));
        if (!shown.isValid())
            return;
        grid->setCurrentShownRow(shown.row());
        grid->scrollTo(grid->model()->index(shown.row(), 0));
    };
    // Rows still being read are found by their ids, without waiting for the rest of them.
    if (const TPendingRows *pending = rows->pendingRows(); pending && pending->idColumn() == idColumn) {
        const int row = pending->rowOfId(id);
        m_awaitedRow.reset();
        if (row >= 0)
            show(row);
        if (m->ShowsFirstRows()) {
            // Only the first rows are on show, the rest read on a thread: the row stays under the
            // cursor, or is put there, once the whole ledger takes their place. Meanwhile a row
            // not among them leaves none under the cursor, so that no command acts on another.
            if (row < 0) {
                m_awaitedRow = id;
                grid->selectionModel()->clearSelection();
                grid->setCurrentIndex(QModelIndex());
            }
            QPointer<TRecordPage> page = this;
            m->WholeTableShown = [page, id] {
                if (!page)
                    return;
                const bool awaited = page->m_awaitedRow == id;
                page->ShowRowOfId(id);
                if (awaited)
                    page->FinishView();
            };
        }
        return;
    }
    const TRowSet *cells = rows->rowSet();
    const int count = cells ? cells->rowCount() : 0;
    auto holdsId = [&](int row) {
        // Ids are whole numbers, read as stored (no value object per row).
        return cells->type(row, idColumn) == TRowSet::Integer ? cells->integer(row, idColumn) == id
                                                              : cells->value(row, idColumn).toLongLong() == id;
    };
    // The row just written into the rows on show first (a copy of them that differs in it), then
    // from the last row: a row added is there, and rows written lately are near it.
    const int written = cells ? cells->derivation().row : -1;
    if (written >= 0 && written < count && holdsId(written))
        return show(written);
    for (int row = count - 1; row >= 0; --row) {
        if (holdsId(row))
            return show(row);
    }
}

void TRecordPage::DoubleClick(int module)
{
    if (module == m_recordModule && DoubleClickModifies(module, RecordGrid()))
        InsertRecord(module, true);
}

void TRecordPage::DeleteRecord(int module)
{
    if (module != m_recordModule)
        return;
    Main()->alertMainAlert(alHidePanels);
    TMoney *m = RecordEngine();
    const TDBGrid *grid = RecordGrid();
    const int row = grid->currentSourceRow();
    if (!m->QuerySource || row < 0 || !MayDelete(row))
        return;
    // The id is read by its column name and bound as a whole number.
    const std::optional<qint64> id = CurrentRowId(m, grid);
    if (!id)
        return;
    // Rows another program has changed since they were read are shown anew first; a record it has
    // deleted is not reported deleted.
    ShowFreshReading();
    if (!RecordStillThere(*id, kGoneFromDelete))
        return;
    if (Msg::question(QStringLiteral("请确认是否要删除该记录？"), Msg::No, Main()->Window()) != Msg::Yes)
        return;
    const qint64 changesBefore = m->Conn ? m->Conn->totalChanges() : 0;
    try {
        DeleteRow(*id);
    } catch (...) {
        // Nothing was deleted: the rows on show come back (the delete closed them).
        try {
            ReloadRecords();
            FinishView();
        } catch (...) {
        }
        throw;
    }
    // Gone between the question and the statement: nothing was deleted, and nothing is said to be.
    const bool deleted = !m->Conn || m->Conn->totalChanges() != changesBefore;
    ReloadRecords();
    Main()->RefreshStatusBar();
    if (deleted)
        Msg::information(QStringLiteral("记录已经删除"), Main()->Window());
    else
        Msg::warning(kGoneFromDelete, Main()->Window());
    Main()->UpdateRecordActions();
}

bool TRecordPage::HasRows(int module) const
{
    return module == m_recordModule && GridHasRows(RecordGrid()) && !(m_awaitedRow && RecordEngine()->ShowsFirstRows());
}
