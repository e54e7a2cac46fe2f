#pragma once
// The table engine: one generic engine object per module page, bound to one table of the
// signed-in user's database (zi.vudeva). The table's columns come from the user's db.ini;
// the engine creates the table when it is missing, builds every statement on it, shows its
// rows in the page's grid and binds its columns to the module's entry window.
//
// db.ini: one section "table_<name>" per table, key FieldCount (at most 30; more are
// ignored) and keys Field1..FieldN, each a comma list of up to six words: column name, type
// word, attribute 1, 2, 3, default. Runs of commas count as one separator. The name is cut to
// 30 characters, type and attributes to 20. A column whose attribute 2 is not empty is filled
// by the database (the id): it is left out of every write and has no control.
//
// Opening a page (the order every page follows):
//   1. set Owner, DatabaseName ("zi.vudeva"), DataDir (the user's folder), DbIniFile;
//   2. OpenDatabase();            (closes the engine's previous connection)
//   3. set OrderByMoney, TableName, TableMode (and AltTableName in mode 36001);
//   4. FieldCount = ReadFieldCount(); LoadFieldDefs();
//   5. if (!TableExists(table)) CreateTable();
//   6. set InputForm and Grid; Grid->setDataSource(QuerySource);
//   7. BuildSelect(); OpenQuery(); SetupGridColumns(); DefaultSort();
//
// Binding an entry window (InputForm, a TFieldBinding of store/TBinding.h) to the columns:
//   - the control whose integer property "tag" is FieldTagBase (1000) + i carries column i
//     (1-based; the date, column 2, is tag 1002). Set it with setProperty("tag", 1002).
//   - the entry-window layer finds controls with FindComponentByTag (store/Tools.h): every
//     object owned by the window, each before the objects inside it, siblings in the order they
//     were created; the first match wins. Give a tag to one control per column only: controls
//     that carry no column (the goods-price panel of the income/expense window) get no tag.
//   - which kinds of control give and take what: entry/TTaggedBinding.h (dates as YYYY-MM-DD,
//     pick lists by their text (a stored value that is no item is kept), amounts as numbers, edits as texts; other
//     kinds are skipped).
//
// Values (TRField::CurrentValue) are QVariants: invalid = empty (never set), NullValue() =
// the database NULL, QString, double or qlonglong, QDate/QDateTime.
//
// Every statement goes through the connection rules of store/TSqlConnection.h: values are
// bound, identifiers quoted; table and column names from db.ini or my.ini must be plain
// identifiers (letters, digits, "_"), otherwise EDatabaseError. Statements that the grid
// shows or that write run on Query (a write closes the shown result set: rebuild and reopen
// the select afterwards); helper queries run on a query made for the call.
// Failures raise EDatabaseError (the database refused), EConvertError (a value does not fit
// its column) or EMojueError (a list too short). Every statement commits on its own unless
// the caller holds a TTransaction (store/TTransaction.h) on Conn for the whole action.
#include <QDate>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <array>
#include <functional>
#include <memory>

#include "platform/TGridModel.h"
#include "store/TKeptTable.h"
#include "store/TSqlConnection.h"
#include "store/TSqlQuery.h"
#include "store/uConst.h"

#include "store/TBinding.h"

class QObject;
class TPendingRows;
class TReadingJob;
class TRowSet;

// Most columns a table definition holds.
constexpr int MaxFieldCount = 30;

// One column definition.
struct TRField {
    QString ColumnName;    // word 1, at most 30 characters
    QString ColumnType;    // word 2, at most 20: the type word (CREATE TABLE, value format of inserts)
    QString Attr1;         // word 3, at most 20, written into CREATE TABLE
    QString Attr2;         // word 4, at most 20; not empty: the column is filled by the database
    QString Attr3;         // word 5, at most 20
    QVariant DefaultValue; // word 6 (text), written last into CREATE TABLE when not empty
    QVariant CurrentValue; // value for the next insert or update, or loaded from the grid
    bool Visible = false;  // listed in the select

    bool isFilledByDatabase() const { return !Attr2.isEmpty(); }
};

// The 30 column definitions of a table, indexed 1 to 30.
class TAField {
public:
    TRField &operator[](int i) { return m_fields.at(size_t(i - 1)); }
    const TRField &operator[](int i) const { return m_fields.at(size_t(i - 1)); }

private:
    std::array<TRField, MaxFieldCount> m_fields;
};

class TCustomMoney {
public:
    TCustomMoney() = default;
    virtual ~TCustomMoney() = default;
    TCustomMoney(const TCustomMoney &) = delete;
    TCustomMoney &operator=(const TCustomMoney &) = delete;
};

class TMoney : public TCustomMoney {
public:
    TMoney();
    ~TMoney() override;

    // The largest amount a ledger row takes, either sign (what an amount field of the entry
    // windows accepts).
    static constexpr double MaxAmount = 999999999999.0001;

    // ---- fields ----
    QObject *Owner = nullptr;        // parent of the connection objects OpenDatabase makes
    TBound<TGridBinding> Grid;       // the page's grid (shows QuerySource)
    TBound<TFieldBinding> InputForm; // the module's entry window
    QString DatabaseName;            // "zi.vudeva"
    QString DataDir;                 // the user's folder
    QString DbIniFile;               // DataDir + "db.ini"
    QString TableName;               // definitions of section "table_" + TableName
    TAField FieldDefs;
    int FieldCount = 0; // 0 to 30
    QString SqlText;    // the statement last put on Query
    QPointer<TSqlConnection> Conn;
    QPointer<TSqlQuery> Query;        // the result set the grid shows; writes run on it too
    QPointer<TGridModel> QuerySource; // the data source linking Query to Grid
    int EditMode = 0;                 // TEditMode
    bool WhereActive = false;         // the main condition takes part
    QDate DateFrom;                   // SetDateRangeFilter
    QDate DateTo;
    int QueryCode = 0; // TQueryCode
    QString WhereText; // main condition, one "?" per value
    QVariantList WhereValues;
    QString GroupByText;  // grouping of the statistics insert
    double StatValue = 0; // last status-bar sum
    QString StatSql;
    int StatCode = 0;        // TStatCode
    bool InputValid = false; // set and read by the entry windows
    bool StatUseDateRange = false;
    QString StatDateFrom; // YYYY-MM-DD
    QString StatDateTo;
    QDate DayDate;                 // the ledger's one-day view
    bool ExtraWhereActive = false; // the extra condition (a search) takes part
    QString ExtraWhereText;
    QVariantList ExtraWhereValues;
    // The extra condition of a note search, its one value "%<keyword>%" (the whole table kept in
    // memory answers it without a reading).
    static inline const QString NoteSearchCondition = QStringLiteral("note like ?");
    bool OrderByMoney = false;
    QString ApplytoFilter;   // person of the one-person reports
    int TableMode = tmTable; // TTableMode
    QString AltTableName;    // statements' table in mode 36001

    // ---- column definitions and table set-up ----
    // Connects to DataDir/DatabaseName (trimmed); the file is created when missing. The
    // engine's previous connection is closed first; rows already shown stay in memory.
    void OpenDatabase();
    // Closes the engine's connection (nothing happens when it has none or it is closed). The
    // rows already shown stay in memory; statements raise EDatabaseError until the next
    // OpenDatabase. Raises EDatabaseError, closing nothing, while a transaction is pending.
    void CloseDatabase();
    // Whether the engine's connection is open.
    bool IsConnected() const;
    int ReadFieldCount() const;
    void LoadFieldDefs();
    // The index (1 to FieldCount) of the column named `name` in the column definitions, 0 when
    // there is none.
    int ColumnOf(const QString &name) const;
    // Whether the database has an object of exactly that name (letter case counts).
    bool TableExists(const QString &name) const;
    void CreateTable();
    void DropTable();
    // DataDir joined with the trimmed DatabaseName.
    QString DatabasePath() const;
    // TableName in mode 36000, AltTableName in mode 36001.
    QString CurrentTable() const;

    // ---- record writing ----
    void InsertFromForm();
    // Updates the row whose id is column 1's CurrentValue. Columns whose Visible is false
    // (hidden by HideColumns) are left out, so their stored values stay. Raises EDatabaseError,
    // changing nothing, where the table has no row of that id (deleted by another program).
    void UpdateFromForm();
    // Item 0 is column 2's value, item 1 column 3's, ...
    void InsertFromList(const QStringList &List);
    // Item 0 is a placeholder for column 1; every other column gets its item's text.
    void UpdateFromList(const QStringList &List, const QString &KeyField, const QString &KeyValue);
    void LoadRowFromGrid();
    void ShowRowInForm();
    // Ids are 64-bit: another program may write any id.
    void DeleteById(qint64 Id);
    // Whether the table holds a row of that id now.
    bool HasRowOfId(qint64 Id);
    // Whether the rows on show were read at a state of their table that is no longer its state:
    // another program (or another engine of the program) has written it since, or they were
    // closed by a write that failed. False where that cannot be told (nothing shown yet, a
    // transaction in progress).
    bool ShownRowsOutdated();
    // Writes the entry window's values (an insert in emAdd, an update in emModify) and shows the
    // result: the select rebuilt and reopened. Where the engine keeps the whole table (read
    // earlier, the table unchanged since), only the written row is read and put in its place in
    // the kept rows, whatever the view on show; the whole-table view then shows them: the same
    // rows in the same order as a full reading.
    void SaveFormAndReopen();
    // Whether the last SaveFormAndReopen kept the rows on show (read only the written row).
    bool ReusedShownRows = false;

    // ---- select, filters, grid ----
    void BuildSelect();
    // Opens the select. The whole table of a large ledger (more than PendingReadAbove rows, shown
    // by date and id) is shown before its rows are in memory: the grid shows the row count, the
    // widths of its amounts and the status sums at once, reads the rows in sight a page at a time,
    // and orders the rows by their key columns alone (TPendingRows). Up to ReadWholeUpTo rows the
    // whole rows are read on a thread of their own meanwhile and kept; a larger ledger is never
    // held whole for the grid.
    void OpenQuery();
    static int PendingReadAbove;
    static int ReadWholeUpTo;
    // Rows being read whole on a thread from which on the status sums are counted on a thread of
    // their own until the rows are there (fewer are added up at once).
    static int SumOnThreadFrom;
    // Runs once when the whole table next takes the place of its first rows on show (the rows
    // read on a thread are there): a row to be shown that was not among them is shown then.
    std::function<void()> WholeTableShown;
    // Where WholeTableShown is not set: runs with the id of the row under the cursor among the
    // first rows (when one was) once the whole table has taken their place, to keep the cursor on
    // that record.
    std::function<void(qint64 id)> CurrentRowKept;
    // Whether the first rows of the whole table are on show while the rest is read on a thread.
    bool ShowsFirstRows() const;
    void SetDateRangeFilter();
    void SetYearMonthFilter(quint16 Year, quint16 Month);
    void HideColumns(const QString &Names);
    void DefaultSort();
    void SetupGridColumns();

    // ---- statistics ----
    void BuildStatInsert();
    void RunStatInsert();
    // The statistics insert of a large ledger (StatCountedOnThread) read on a thread instead of
    // RunStatInsert, outside a transaction: its rows are counted on a read-only
    // connection of their own, at the ledger's state when it began, and put into the report table
    // (emptied first) at the event loop's turn; `ready` runs then. A reading that finds the ledger
    // changed is begun again; one that could not be read is tried again a few times, then
    // `ready` runs with the report table as it was (StatCountFailed set). False where a reading
    // cannot begin now (inside a transaction, a write in progress): the caller runs RunStatInsert.
    bool StatInsertOnThread(std::function<void()> ready);
    // Whether the ledger is large enough for its statistics to be counted on a thread.
    bool StatCountedOnThread();
    // Whether the statistics insert is being counted on a thread.
    bool StatCounting() const { return m_statReading.job != nullptr || m_statReading.retry; }
    bool StatCountFailed = false;
    // Why the rows counted could not be put into the report table (a fault of the file or of the
    // table's definition, not a lock another program holds); empty when none.
    QString StatCountError;
    // Stops the statistics insert being counted (its `ready` does not run).
    void DropStatReading();
    // Sets StatValue. A sum over the whole of a ledger too large to hold, whose rows on show are read
    // a page at a time, is read on a thread of its own: StatPending is then set (StatValue 0) and StatSumsReady runs
    // once it is there (or failed), when ComputeStat gives it at once.
    void ComputeStat();
    bool StatPending = false;
    std::function<void()> StatSumsReady;

    // ---- helper queries ----
    qint64 CountRows(const QString &Table);
    qint64 CountWhere(const QString &Table, const QString &Field, const QString &Value);
    // Total in ten-thousandths (rounded half away from zero); 0 when no row matches. An empty
    // Condition adds nothing.
    qint64 SumWhere(const QString &Table, const QString &SumField, const QString &KeyField, const QString &KeyValue,
                    const QString &Condition, const QVariantList &Values = {});
    // Column "count" of the first row, rounded half to even; 0 for null, "" or no row. A whole
    // number (an id read by it) is taken exactly, all 64 bits of it.
    qint64 QueryCount(const QString &Sql, const QVariantList &Values = {});
    // Makes the ledger's (subkind, date, money) and (subkind, kind, money) indexes when the
    // ledger lacks them (once per connection; a failure only leaves the sums slower). The month
    // sums of a sub-kind use them.
    void EnsureMonthSumIndex();
    // Percent is Real × 100 / Budget worked out on the ten-thousandths counts of both, so that
    // a quotient such as 100.5 comes out exactly.
    void BudgetProgress(const QString &Year, const QString &Month, const QString &SubKind, double Budget, double &Real,
                        double &Percent);
    // The whole percentage real × 100 / budget of two ten-thousandths counts, rounded exactly
    // (halves to even); 0 when the budget is 0.
    static qint64 WholePercent(qint64 realUnits, qint64 budgetUnits);
    // Up to 12 distinct values of Field containing Text, most recent date first, on the data
    // module's db1 (the entry window shows them with ShowSuggestions, platform/TListWidgets.h).
    QStringList SuggestValues(const QString &Table, const QString &Field, const QString &Text);
    // The statement of SuggestValues and its values, for a search on a thread of its own
    // (store/TSuggestSearch.h) on DatabasePath().
    void SuggestStatement(const QString &Table, const QString &Field, const QString &Text, QString *Sql,
                          QVariantList *Values) const;

    // Run a statement on a query made for the call (the grid's Query is not touched): with its
    // rows, or for a statement that returns none.
    std::shared_ptr<const TRowSet> RunHelper(const QString &Sql, const QVariantList &Values = {}) const;
    void ExecHelper(const QString &Sql, const QVariantList &Values = {}) const;

private:
    const TSqlConnection *m_monthIndexConn = nullptr;
    // What the last OpenQuery read: the rows, the state of their table then (TTableState) and
    // the select's condition.
    bool m_selectWholeTable = false;
    // The select without its condition and order.
    QString m_wholeTableSql;
    QStringList m_selectWhere;
    QVariantList m_selectValues;
    struct LoadedRows {
        std::weak_ptr<const TRowSet> rows;
        QString table;
        TTableState state;
        QStringList where;
        QVariantList values;
    };
    LoadedRows m_loaded;
    // The state of the table the rows on show were read at (taken before they were read).
    TTableState m_shownState;
    // The whole table as last read (the select without a condition), read again only when the
    // table has changed since; a write of this engine is put into it in place.
    TKeptTable m_kept;
    // The whole table as it stands now, at `state`.
    TKeptTable::Source WholeTable(const TTableState &state) const;
    // The keyword of the select's note search over the whole table, "" when it is none.
    QString NoteSearchKeyword() const;
    // Status-bar sums last worked out, by statement, values and the state of their table.
    struct KeptSum {
        QString sql;
        QVariantList values;
        QString table;
        TTableState state;
        double value = 0;
        // The sum of "money" over the engine's whole table for one kind (kindText): the sums a
        // written row changes by its own amount.
        QByteArray kindText;
    };
    std::vector<KeptSum> m_keptSums;
    void KeepSum(KeptSum kept);
    // Sums being read on a thread, by statement and table state.
    struct SumReading {
        QString sql;
        TTableState state;
        std::shared_ptr<TReadingJob> job;
    };
    std::vector<SumReading> m_sumReadings;
    // The statistics insert being counted on a thread.
    struct StatReading {
        QString table;
        QString select;
        QVariantList values;
        std::function<void()> ready;
        std::shared_ptr<TReadingJob> job;
        bool retry = false; // waiting to be tried again
        int tries = 0;
        quint64 serial = 0;
    };
    StatReading m_statReading;
    bool StartStatReading();
    void RetryStatReading(int ms);
    bool PutStatRows(const TRowSet &rows);
    static constexpr int kStatTries = 25;
    bool SumOnThread(const QString &sql, const QVariantList &values, const QString &table, const TTableState &state,
                     const QByteArray &kindText);
    // The state of the engine's table now (not valid without a connection).
    TTableState CurrentState();
    // After one write of this engine to its table (`before` the state before it): the kept rows
    // and whole-table sums carried to the state after it, or dropped.
    // `rowBefore`: the row replaced or removed as it was (where the kept rows do not hold it).
    void CarryWrite(const TTableState &before, qint64 id, TKeptTable::Written kind,
                    const std::shared_ptr<const TRowSet> &rowBefore = nullptr);
    // The row of `id` as the whole table's select reads it, read before a write only where the
    // write will be carried into rows shown from their ids alone (null otherwise).
    std::shared_ptr<const TRowSet> RowBeforeWrite(const TTableState &before, qint64 id);
    // A sum of "money" for one kind over the rows on show, where they are what its statement
    // would add up (the same condition, read at the table's present state).
    bool SumFromShownRows(const QString &table, const QStringList &conditions, const QVariantList &values,
                          const QByteArray &kindText, double *sum);
    void TakeValuesFromForm();
    int RunOnQuery(const QString &sql, const QVariantList &values);
    void InsertCurrentValues();
    QString QuotedTable() const;
    QString QuotedColumn(int i) const;
    TSqlConnection *CheckedConn() const;
    TSqlQuery *CheckedQuery() const;
};

class TCustomMA : public TMoney {};

// The yearly-analysis engine.
class TMAK : public TCustomMA {};

// ---- helper routines of the engine's unit ----
// id of the table's last row in row order; EDatabaseError on an empty table.
qint64 GetLastId(TMoney *Money, const QString &Table);
void ExecSql(TMoney *Money, const QString &Sql, const QVariantList &Values = {});
// S := the text of column Field in the first row, "" when there is none.
void QueryFirstValue(TMoney *Money, const QString &Sql, const QVariantList &Values, const QString &Field, QString &S);
// Appends one item per row: the texts of the Fields (a comma list) joined with ",".
void QueryRows(TMoney *Money, const QString &Sql, const QVariantList &Values, const QString &Fields, QStringList &List);
void RenameValue(TMoney *Money, const QString &Table, const QString &Field, const QString &OldValue,
                 const QString &NewValue);

// The engines of the module pages; the main window creates and frees them.
extern TMoney *MoneyShouZhi;
extern TMoney *MoneySZK;
extern TMoney *MoneyTrans;
extern TMoney *MoneyTransBal;
extern TMAK *MoneyMAK;
extern TMoney *MoneyBudget;
extern TMoney *MoneyPrice;
extern TMoney *MoneyPlan;
