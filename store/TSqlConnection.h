#pragma once
// A connection to one SQLite database file, over the SQLite C API (the system library,
// linked). Rules every connection of the program follows:
//   - opened read-write, the file created when missing, text exchanged in UTF-8;
//   - a busy timeout of five seconds for the readings on threads of their own that hold a place
//     (TReadingPlace, below), so that they wait for a write instead of failing, and give up at once
//     when stopped; the program's own connections, whose statements the window waits for, and the
//     parts of a table read at once (ReadInParts), which the window waits for too, wait only a
//     moment (WaitForOthersMs) for a lock another program holds: a statement then fails with
//     EFileInUse (platform/Errors.h), which tells the user so, and a part gives up (its caller
//     reads on its own connection);
//   - the double-quoted-string fallback is off (SQLITE_DBCONFIG_DQS_DML and _DDL = 0): a
//     double-quoted name is always an identifier, and an unknown column is an error;
//   - the default rollback journal (no WAL: backups copy the database file alone);
//   - every open connection is listed in the program's registry of open connections
//     (OpenConnections), so that a database file is never replaced under one of them
//     (see TDatabaseFileRelease in store/uDbMain.h); the readings that go on beside the program's
//     statements (the whole table read for the grid, the note suggestions), each on a thread and a
//     read-only connection of its own, hold a place in the registry of readings (TReadingPlace,
//     below), which a write of the program or a release of the file stops. The parts read at once
//     (ReadInParts) hold none: the thread of the program's connections, where every write and
//     every release begins, waits inside the call until each part has closed its connection;
//   - no per-call mutex (SQLITE_OPEN_NOMUTEX): a connection belongs to the GUI thread and is
//     never used by two threads at once (the import's own connection runs its long statements on
//     a thread of the import while the GUI thread leaves it alone: store/TCsvImport.h);
//   - one statement per call: a statement followed by anything but blanks is refused;
//   - every value is bound (Values, in the order of the "?" placeholders, their count must
//     match); identifiers are quoted with QuoteIdent;
//   - a statement is read to its last row and finalized before the call returns, so no
//     statement stays open between calls. Each statement commits on its own, except inside
//     a TTransaction (store/TTransaction.h), which commits or rolls back the whole.
// Every failure raises EDatabaseError with a Chinese text naming the cause and the statement.
// Every place of the program that opens a database file opens it with OpenDatabaseFile (below).
#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <atomic>
#include <functional>
#include <memory>

#include "store/TReadingPlace.h"

struct sqlite3;
struct sqlite3_stmt;
class TKeyColumns;
class TRowSet;

// Opens a database file by the rules above: read-write with the file made when missing (a
// connection of the program), or read-only (a reading on a thread of its own, a check of a
// backup's file); no per-call mutex, extended result codes, a busy timeout of five seconds, no
// double-quoted strings. Null when it cannot be opened, with SQLite's reason in *error.
enum class TOpenFor { Writing, Reading };
sqlite3 *OpenDatabaseFile(const QString &filePath, TOpenFor what, QString *error);
// Binds a value to parameter i (from 1) of a statement, by the rules above: null or an empty
// QVariant as NULL, floating numbers as REAL, whole numbers and Booleans as INTEGER, bytes as a
// BLOB, everything else as its text (ValueToText). Returns SQLite's result code.
int BindValue(sqlite3_stmt *statement, int i, const QVariant &value);

// The committed state of a database file, for keeping what was read from it: the file (device
// and inode), its size and time of change, and the change counter of its header, which SQLite
// raises with every transaction that changes the file (rollback-journal files).
struct TDbFileMark {
    bool valid = false;
    QString path;
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = -1;
    qint64 changedNs = -1;
    quint32 counter = 0;
    bool operator==(const TDbFileMark &o) const
    {
        return valid && o.valid && path == o.path && device == o.device && inode == o.inode && size == o.size
            && changedNs == o.changedNs && counter == o.counter;
    }
    bool operator!=(const TDbFileMark &o) const { return !(*this == o); }
};

// What a result read from one table of a database file depends on. The program notes, per file,
// every commit it makes itself and the tables each one wrote; any other change of the file (a
// commit of another program, a file replaced) starts a new epoch, in which every table counts
// as changed. Two equal states of one table mean that no commit has changed that table between
// them, so a result read at the first still holds at the second.
struct TTableState {
    bool valid = false;
    quint64 file = 0;       // the file's number in this process (0: unknown)
    quint64 epoch = 0;      // raised by every change of the file that the program did not make
    quint64 generation = 0; // raised by every commit of the program that wrote the table
    bool operator==(const TTableState &o) const
    {
        return valid && o.valid && file == o.file && epoch == o.epoch && generation == o.generation;
    }
    bool operator!=(const TTableState &o) const { return !(*this == o); }
    // Whether `later` is this state after exactly one commit of the program that wrote the table.
    bool isOneWriteBefore(const TTableState &later) const
    {
        return valid && later.valid && file == later.file && epoch == later.epoch && later.generation == generation + 1;
    }
};

// The file name of a user's database in the user folder.
inline constexpr const char *UserDatabaseFile = "zi.vudeva";

class TSqlConnection : public QObject {
    Q_OBJECT
public:
    explicit TSqlConnection(QObject *parent = nullptr);
    ~TSqlConnection() override;

    // The file name the connection is meant for (UserDatabaseFile); the callers join it with
    // the user's folder and pass the whole path to open().
    QString DatabaseName = QString::fromLatin1(UserDatabaseFile);

    // Opens the file (a connection already open is closed first).
    void open(const QString &filePath);
    void close();
    bool isOpen() const { return m_db != nullptr; }
    // The path given to the last open() (kept after close()).
    QString filePath() const { return m_path; }
    // Whether this open connection is on the file (another spelling or a link counts).
    bool isOn(const QString &filePath) const;
    sqlite3 *handle() const { return m_db; }
    // Whether a transaction is open on the connection (see store/TTransaction.h).
    bool inTransaction() const;

    // How long a statement of the connection waits for a lock held by another program before it
    // fails with EFileInUse.
    static constexpr int WaitForOthersMs = 50;
    // While it lives, statements of the connection do not wait for a lock at all (a page of rows
    // read for the grid while it paints: it is read again later).
    class NoWait {
    public:
        explicit NoWait(TSqlConnection &conn);
        ~NoWait();
        NoWait(const NoWait &) = delete;
        NoWait &operator=(const NoWait &) = delete;

    private:
        sqlite3 *m_db;
    };
    // Raises EFileInUse at once, without waiting, where the file cannot be read now (another
    // program holds it to write or is committing a change).
    void checkReadable();

    // Runs one statement and returns all its rows.
    std::shared_ptr<TRowSet> select(const QString &sql, const QVariantList &values = {});
    // A whole table read in rowid order: `sql` reads every row, `continued` (one "?", bound to a
    // rowid) the rows after a rowid, and column `key` of each row holds its rowid.
    struct TableReading {
        QString sql;
        QString continued;
        int key = 0;
    };
    // The rows of a whole table read on a read-only connection of its own (any thread may call
    // it) at the place `place` took among the program's statements (TReadingPlace); null when the
    // file's change counter is not `counter` (the file has changed since), on any error, once
    // the place is stopped or `stop` is set. While statements of the program's own connections
    // run, the reading ends its read transaction and waits; it goes on after the last row read
    // while the file is as it was, so its rows are those of one reading.
    static std::shared_ptr<TRowSet> ReadSnapshot(const std::shared_ptr<TReadingPlace> &place, const QString &filePath,
                                                 const TableReading &reading, quint32 counter,
                                                 const std::atomic_bool &stop);
    // As ReadSnapshot, each row put into `keys` (empty; the columns of the reading's statements, in
    // order) as it is read, never held as rows: the key columns of an order of a table too large to
    // hold. With `parts` (rowid ranges in ascending order), each part is read at once on a thread
    // and a read-only connection of its own, all at `place` and at the file's state `counter`, the
    // reading's statements taking the part's last rowid after their own value (the part's first
    // rowid, or the rowid read last); the parts' rows then follow one another in `keys`. False
    // where ReadSnapshot gives null (`keys` then holds some of the rows, or none).
    static bool ReadSnapshotKeys(const std::shared_ptr<TReadingPlace> &place, const QString &filePath,
                                 const TableReading &reading, const std::vector<std::pair<qint64, qint64>> &parts,
                                 quint32 counter, const std::atomic_bool &stop, TKeyColumns &keys);
    // The outline of a whole table as read so far: the rows of `totalsSql` (aggregates over the
    // table, one row for each rowid range of `parts`, or one row for the whole table where there
    // are no parts) and the rowids of `orderSql` (a value, then the rowid, in the order of the
    // value, as rowidsByIndex reads them: rows of equal values in rowid order; one row at a time,
    // a large result is never held as rows).
    struct Outline {
        std::vector<std::pair<qint64, qint64>> parts;
        // The row of each part once read (null: not yet); each part is read in one state.
        std::vector<std::shared_ptr<TRowSet>> totals;
        // The rowids in the order of every value read whole, up to the text `after` where
        // `goesOn` (the rest follows after it); the whole order once `whole`.
        std::vector<qint64> rowids;
        QByteArray after;
        bool goesOn = false;
        bool whole = false;
    };
    // Reads the outline of a whole table on a read-only connection of its own (any thread may
    // call it) at the place `place` took, at the file's state `counter`: the totals still to read,
    // each part on a thread and a connection of its own, beside the order; the order in one read
    // transaction, from its beginning or, where `outline` goes on, after the value read last (by
    // `continuedSql`, one "?" bound to that value). True once everything is read; false when the
    // file is in another state, on any error, once the place is stopped or `stop` is set:
    // `outline` then keeps what was read whole, to go on with at another state (the caller puts
    // right what changed meanwhile). Each transaction begins only while no statement of the
    // program runs.
    static bool ReadOutline(const std::shared_ptr<TReadingPlace> &place, const QString &filePath,
                            const QString &totalsSql, const QString &orderSql, const QString &continuedSql,
                            quint32 counter, const std::atomic_bool &stop, Outline *outline);
    // Runs `work` (on the calling thread, any thread) with `rowOf`, which reads the rows of `sql`
    // (one "?" bound to an id) on a read-only connection of its own at the place `place` took, in
    // one read transaction at the file's state `counter`; false where `work` fails, the file is in
    // another state, on any error, once the place is stopped or `stop` is set. Neither this nor
    // ReadOutline lets go of the place: the caller does (TReadingPlace::leave) once it has done.
    using RowOfId = std::function<std::shared_ptr<TRowSet>(qint64 id)>;
    static bool ReadRowsAtPlace(const std::shared_ptr<TReadingPlace> &place, const QString &filePath,
                                const QString &sql, quint32 counter, const std::atomic_bool &stop,
                                const std::function<bool(const RowOfId &rowOf)> &work);
    // The rows of one statement (`values` bound to its "?") read on a read-only connection of its
    // own (any thread may call it) at the place `place` took, in one read transaction at the file's
    // state `counter`; null when the file is in another state, on any error, once the place is
    // stopped or `stop` is set. The transaction begins only while no statement of the program runs.
    static std::shared_ptr<TRowSet> ReadStatement(const std::shared_ptr<TReadingPlace> &place, const QString &filePath,
                                                  const QString &sql, const QVariantList &values, quint32 counter,
                                                  const std::atomic_bool &stop);
    // Tests: runs on the reading's thread each time ReadSnapshot has taken the file's read lock (a
    // hook set anew or cleared is no longer running when the call returns).
    static void SetInsideReadingHook(std::function<void()> hook);
    // Tests: runs before every statement of the program's own connections, on their thread.
    static void SetStatementHook(std::function<void(const QString &sql)> hook);
    // The rows of `sql` (one "?" for the first and one for the last rowid of a part, in rowid order,
    // then one "?" for each of `values`) for each part of `parts` in turn, the parts read at once, each on a read-only
    // connection of its own on a thread of its own, all at the file's state `counter`; null when the file is in another
    // state, when another program holds it longer than WaitForOthersMs, or on any error. The parts take no place among
    // the program's statements (TReadingPlace): the caller, on the thread of the program's connections, waits for them,
    // and every part's connection is closed before the call returns, so no write of the program nor a release of the
    // file begins while a part holds the file.
    static std::shared_ptr<TRowSet> ReadInParts(const QString &filePath, const QString &sql,
                                                const std::vector<std::pair<qint64, qint64>> &parts, quint32 counter,
                                                const QVariantList &values = {});
    // The rowids of `table` in the order of `column` (descending: from the largest value), rows of
    // equal values in rowid order, read through an index that leads with the column without
    // holding the rows; empty when no index serves (the caller then reads the column itself).
    std::vector<qint64> rowidsByIndex(const QString &table, const QString &column, bool descending);
    // The integers of the first column of every row of `sql`, read one row at a time (a large
    // result is never held as rows); a row whose first column holds no integer fails the reading
    // (empty).
    std::vector<qint64> integersOf(const QString &sql);
    // Whether the database holds a table of that name.
    bool tableExists(const QString &table);
    // Runs one statement that returns no rows (rows it does return are read and dropped);
    // the result is the number of rows it changed.
    int execute(const QString &sql, const QVariantList &values = {});

    // The rowid of the last row this connection inserted (0 when none).
    qint64 lastInsertId() const;
    // Rows changed by this connection since it opened.
    qint64 totalChanges() const;
    // Changes with every commit made by another connection on the same file.
    qint64 dataVersion();
    // The file's committed state now; not valid while this connection holds a transaction open
    // (it may see rows not yet committed), for a file in WAL mode (its header does not follow
    // every commit), or when the file cannot be read.
    TDbFileMark fileMark() const;

    // The state of `table` now (see TTableState): not valid while this connection holds a
    // transaction open or when the file's state cannot be read (fileMark).
    TTableState tableState(const QString &table);

    // Every open connection of the program, oldest first.
    static QList<TSqlConnection *> OpenConnections();

    // Tables the statement being prepared writes (filled by the connection's authorizer).
    struct Writes {
        QList<QByteArray> tables;
        bool schema = false; // the statement changes the schema (creates, drops, alters)
        void clear()
        {
            tables.clear();
            schema = false;
        }
    };

private:
    friend class TSqlConnectionWatch;
    friend class TSqlRepeated;
    // Runs around every statement: notes the commits this connection makes.
    void beforeStatement(const QString &sql, bool readOnly);
    void afterStatement(bool succeeded, const QString &sql);
    // Before a statement: the connection's settings that could not be made when it was opened
    // (another program held the file then) are made now, or the statement fails.
    void settle();
    bool m_synchronous = false;

    sqlite3 *m_db = nullptr;
    Writes m_preparing;     // of the statement being prepared
    Writes m_pending;       // of the write transaction in progress
    bool m_writing = false; // a write transaction (or a writing statement) is in progress
    TDbFileMark m_before;   // the file's state when it began
    qint64 m_changesBefore = 0;
    QString m_path;
    QString m_canonicalPath;
};

// "name" with inner double quotes doubled.
QString QuoteIdent(const QString &name);
// A plain identifier: a letter or "_", then letters, digits or "_" (ASCII).
bool IsPlainIdentifier(const QString &name);
