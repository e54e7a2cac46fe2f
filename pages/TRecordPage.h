#pragma once
// A module page that lists the records of one table and offers the record commands on them for
// one module id: add, modify, delete and the grid's double click, and the enabling of modify and
// delete by the rows on show. The ledger, transfer, budget, price and plan pages derive from it.
//
// A page derived from it gives:
//   RecordEngine()   the module's engine (e.g. MoneyPrice);
//   RecordWindow()   the module's entry window; nullptr while there is none (the commands then
//                    do nothing);
//   RecordGrid()     the page's grid of the records;
//   ReloadRecords()  the list on show made anew after a delete (select rebuilt and reopened,
//                    grid columns, sort, anything the page works out over the rows).
// and may override:
//   AfterEntry()     run when the entry window has closed (default: the engine's default sort);
//   MayDelete(row)   asked before the delete question with the source row under the cursor;
//                    false ends the delete without a word (the ledger asks about plan copies);
//   DeleteRow(id)    the delete itself (default: the engine's DeleteById; the plan page deletes
//                    the plan record's ledger copy with it).
//
// The commands, for the page's module only (other modules of the page are left alone):
//   add, modify  modify only with a row highlighted under the cursor (else nothing);
//                alert 35000 (floating panels hide), the engine's edit mode, the entry window
//                shown modally, the grid's columns set up again, AfterEntry(), status-bar totals,
//                modify and delete enabled by the rows on show; the row modified (or the row
//                added last) highlighted and scrolled into view;
//   delete       alert 35000; nothing without a row under the cursor; MayDelete(row); the id of
//                that row read by its column "id"; the question "请确认是否要删除该记录？" (default
//                No); on Yes the row of that id deleted, ReloadRecords(), status-bar totals,
//                "记录已经删除", enabling;
//   double click modify, only on a row and only while the module's table has rows;
//   HasRows      whether the grid shows rows.
// Before add, modify and delete, and when the main window is activated, rows on show that are
// older than their table (another program has written it since they were read) are read anew,
// the cursor kept on its record; a modify or delete of a record that is no longer there says so
// and changes nothing. Where another program holds the file, the command says so and changes
// nothing; the rows on show stay one reading and are read anew once the file can be read.
#include "pages/TModulePage.h"

#include <optional>

class QDialog;
class QTimer;
class TDBGrid;
class TMoney;

class TRecordPage : public TModulePage {
    Q_OBJECT
public:
    TRecordPage(TPageHost *main, const QString &pageName, int recordModule);

    int RecordModule() const { return m_recordModule; }

    void InsertRecord(int module, bool modify) final;
    void DeleteRecord(int module) final;
    void DoubleClick(int module) final;
    bool HasRows(int module) const final;
    void WindowActivated() override;

protected:
    virtual TMoney *RecordEngine() const = 0;
    virtual QDialog *RecordWindow() const = 0;
    virtual TDBGrid *RecordGrid() const = 0;
    virtual void ReloadRecords() = 0;
    virtual void AfterEntry();
    virtual bool MayDelete(int sourceRow);
    virtual void DeleteRow(qint64 id);
    // Puts the grid's cursor on the row of that id and scrolls it into view (nothing when the
    // list on show has no such row).
    void ShowRowOfId(qint64 id);
    // The rows on show read anew where their table has changed since they were read, the cursor
    // kept on its record; raises EFileInUse, the rows on show left as they are, where another
    // program holds the file.
    void ShowFreshReading();
    void RowsOutdated() override;

private:
    // ShowFreshReading outside a command: looked at again a moment later while the file is held.
    void ShowFreshReadingWhenIdle();
    // Says so, and is false, where the record of that id (under the cursor before the rows were
    // read anew) is no longer in the table.
    bool RecordStillThere(qint64 id, const QString &whatNot);

    int m_recordModule;
    QTimer *m_freshRetry = nullptr;
    // A record written while only the first rows of a large table are on show, and not among
    // them: no row is under the cursor and modify and delete wait until the whole table is there
    // and it is shown.
    std::optional<qint64> m_awaitedRow;
};
