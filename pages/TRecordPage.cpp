#include "pages/TRecordPage.h"

#include "pages/TPageHost.h"
#include "platform/Messages.h"
#include "platform/TDBGrid.h"
#include "platform/TGridModel.h"
#include "store/uMoney.h"

#include <QDialog>

TRecordPage::TRecordPage(TPageHost *main, const QString &pageName, int recordModule)
    : TModulePage(main, pageName),
      m_recordModule(recordModule)
{}

void TRecordPage::AfterEntry()
{
    RecordEngine()->DefaultSort();
}

void TRecordPage::DeleteRow(int id)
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
    RunEntryWindow(RecordEngine(), window, modify);
    AfterEntry();
    FinishView();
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
    const int id = CurrentRowId(m, grid);
    if (id < 0)
        return;
    if (Msg::question(QStringLiteral("请确认是否要删除该记录？"), Msg::No, Main()->Window()) != Msg::Yes)
        return;
    DeleteRow(id);
    ReloadRecords();
    Main()->RefreshStatusBar();
    Msg::information(QStringLiteral("记录已经删除"), Main()->Window());
    Main()->UpdateRecordActions();
}

bool TRecordPage::HasRows(int module) const
{
    return module == m_recordModule && GridHasRows(RecordGrid());
}
