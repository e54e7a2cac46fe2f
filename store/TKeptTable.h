#pragma once
// The whole table of one engine (the select of every row, without a condition or an order) as it
// was last read, kept with the state of its table then (TTableState): while the table is unchanged
// it is shown again without reading it, a note search over the whole table picks its rows from it,
// and a write of the engine itself is put into it in place. A large table is read on a thread of
// its own while the grid shows its first rows (TPendingRows); its rows become the kept table once
// they are there.
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "store/TSqlConnection.h"

class TPendingRows;
class TReadingJob;
class TRowSet;
class TSqlQuery;

class TKeptTable {
public:
    // The whole table as it stands: the engine's connection and database file, the table, the
    // select of its every row (in rowid order, the id the first column) and the table's state now.
    struct Source {
        QPointer<TSqlConnection> conn;
        QString path;
        QString table;
        QString sql;
        TTableState state;
    };
    // What the kept table asks of its engine.
    struct Engine {
        // The whole table of the engine as it stands now.
        std::function<Source()> current;
        // Whether the grid makes room for a column by its range of numbers (the amounts).
        std::function<bool(const QString &column)> ranged;
        // The rows read on a thread are there and kept (at `state`).
        std::function<void(TPendingRows *pending, const std::shared_ptr<const TRowSet> &rows, const TTableState &state)>
            arrived;
        // The first rows on show give way to the whole table: `swap` shows it (read at `state`);
        // the engine sets the grid up around it as it was.
        std::function<void(const std::function<void()> &swap, const TTableState &state)> swapping;
        // The first rows are on show and the whole table, of at most `rows` rows, is being read to
        // take their place.
        std::function<void(qint64 rows)> expecting;
    };
    explicit TKeptTable(Engine engine);
    ~TKeptTable();
    TKeptTable(const TKeptTable &) = delete;
    TKeptTable &operator=(const TKeptTable &) = delete;

    // Shows the whole table on `query` without reading it here: the rows kept (Kept), or rows not
    // yet in memory (Pending, read a page at a time where they are looked at): the same ones again
    // while the table is unchanged, or new ones where the grid shows `query` and the table holds
    // more than `readAbove` rows. Up to `readWholeUpTo` rows the whole rows are also read on a
    // thread of their own and kept once they are there; a larger table is never held whole for
    // the grid. Read: nothing shown, the caller reads the rows and keeps them.
    //
    // Nothing here passes over the whole table. Where the table has an index on its dates, the
    // first rows of the first order (by date, then id) are read through it and shown at once, as
    // pending rows of their own (a sort orders those rows; rows() reads the whole table); the row
    // count, the ranges of the amounts, the ids and the whole first order are read on a thread, in
    // one read transaction, and shown in their place once there (Engine::swapping) where the
    // first rows are still on show. A reading that failed or found the file changed is done
    // again, at the state the file is in then; the first rows stay on show meanwhile.
    enum Shown { Read, Kept, Pending };
    Shown show(TSqlQuery &query, const Source &source, bool gridShowsQuery, int readAbove, int readWholeUpTo);
    void keep(const Source &source, std::shared_ptr<const TRowSet> rows);
    // The rows of `note like '%keyword%'` over the whole table picked from the kept rows, in the
    // table's order; null where the kept rows cannot answer it.
    std::shared_ptr<const TRowSet> search(const Source &source, const QString &keyword) const;
    // The rows of the select of the whole table under `condition` (its values bound in turn), in
    // the table's order, read in parts at once by rowid ranges, each part on a thread of its own,
    // all at the file's present state: for a condition no index serves, on a table not kept whole.
    // Null where the table is too small to be worth it or the parts cannot be read (the caller
    // then reads the rows itself).
    static std::shared_ptr<const TRowSet> readInParts(const Source &source, const QString &condition,
                                                      const QVariantList &values);
    // After one write of the engine, the only commit since `before` (the row `id` added or
    // modified): the kept rows with the written row put in place, tagged with the state after it
    // (source.state). Nothing, with the kept rows dropped, where that cannot be done.
    // Rows shown from their ids alone (a table too large to hold whole, TPendingRows) take the
    // write too: the ids, the orders and the pages held are carried to the state after it, and the
    // table is not read again; a row removed is taken out of them.
    enum Written { Added, Modified, Removed };
    struct Carried {
        std::shared_ptr<const TRowSet> before;  // the kept rows before the write (or the one row replaced)
        int replacedRow = -1;                   // the row of `before` the written row replaced or removed
        std::shared_ptr<const TRowSet> written; // the written row as read (null for a row removed)
    };
    // `rowBefore`: the row as it was before the write (Modified, Removed), read by rowOfId; without
    // it the rows shown from their ids are carried but no sum follows.
    std::optional<Carried> carry(const Source &source, const TTableState &before, qint64 id, Written written,
                                 std::shared_ptr<const TRowSet> rowBefore = nullptr);
    // Whether a write at `before` would be carried into rows shown from their ids alone (the row it
    // replaces or removes is then worth reading before the write, for the sums).
    bool carriesIds(const Source &source, const TTableState &before) const;
    // The row of `id` as the select of the whole table reads it now (null where it cannot be read).
    static std::shared_ptr<const TRowSet> rowOfId(const Source &source, qint64 id);
    // Tests: how many times the ids of a table have been read whole (with the first order), on the
    // window's thread or on a thread while the first rows are shown.
    static quint64 IdReadings();
    // The kept rows (null when none).
    const std::shared_ptr<const TRowSet> &rows() const { return m_kept.rows; }
    // How many rows of the first order are shown before the rest is there.
    static constexpr int kFirstRows = 512;
    // Whether the first rows of the whole table are on show while the rest is read on a thread.
    bool showsFirstRows() const { return m_opening.first != nullptr; }
    // The first rows on show while the rest is read (null when none).
    const std::shared_ptr<TPendingRows> &firstRows() const { return m_opening.first; }
    // Whether a write at `before` would be carried into the first rows on show (the row it
    // replaces or removes is then worth reading before the write, for the sums).
    bool carriesFirstRows(const Source &source, const TTableState &before) const;
    // The rows of the whole table shown from their ids alone or being read (null when none).
    const std::shared_ptr<TPendingRows> &pendingRows() const { return m_reading.rows; }

private:
    struct KeptRows {
        QString sql;
        QString table;
        TTableState state;
        std::shared_ptr<const TRowSet> rows;
    };
    // The whole table being read, kept until its rows arrive (they become the kept rows) even when
    // another view is shown meanwhile; shown again while the table is unchanged.
    struct Reading {
        std::shared_ptr<TPendingRows> rows;
        QString sql;
        QString table;
        TTableState state;
        int readWholeUpTo = 0;
        QPointer<TSqlQuery> shownOn; // the query it was shown on first
    };
    bool matches(const Source &source) const;
    bool restart();
    bool read(TSqlQuery &query, const Source &source, int readAbove, int readWholeUpTo);
    // The rows of a reading kept once they arrive, and the reading begun again when stopped.
    void follow(const std::shared_ptr<TPendingRows> &pending, const QPointer<TSqlQuery> &shownOn, const Source &source);
    // The whole table's outline read on a thread while its first rows are shown.
    struct Opening {
        std::shared_ptr<TPendingRows> first; // the first rows, shown
        QPointer<TSqlQuery> query;
        QString sql;
        QString table;
        TTableState state; // the first rows' state
        QStringList columns;
        int idColumn = -1;
        int dateColumn = -1;
        QList<int> rangeColumns;
        QStringList ranged;
        int readWholeUpTo = 0;
        // The most rows the whole table may hold (Engine::expecting).
        qint64 rowsAtMost = 0;
        // The first rows as shown (in id order), and the last of them in the first order: every
        // row that goes before it (or is it) is among them.
        std::shared_ptr<const TRowSet> firstRows;
        std::shared_ptr<const TRowSet> lastFirstRow;
        // The outline being read, and the state it began at.
        std::shared_ptr<TReadingJob> job;
        TTableState outlineState;
        struct Read;
        std::shared_ptr<Read> read;
        // The program's own writes since the outline began, in order (`state` is the state after
        // the last): the outline goes on after them where they stopped it, and takes them in once
        // it is there, rather than being read anew.
        struct OwnWrite {
            Written kind;
            qint64 id;
        };
        std::vector<OwnWrite> writes;
        // The state the outline read so far goes on at: the state it began at with the program's
        // own writes since (another change makes it begin anew).
        TTableState readsAt;
    };
    // The first rows (`first`, in the first order) shown as pending rows of their own; `byId` gets
    // them in id order. Null where they cannot be.
    static std::shared_ptr<TPendingRows> FirstRowsShown(const TRowSet &first, const Opening &opening,
                                                        const QPointer<TSqlConnection> &connection, const QString &sql,
                                                        std::shared_ptr<const TRowSet> *byId);
    // A write of the engine while the first rows are on show: put into them in place, and noted
    // for the outline. False where the first rows cannot take it (they are dropped).
    bool carryIntoFirstRows(const Source &source, const TTableState &before, qint64 id, Written written);
    bool open(TSqlQuery &query, const Source &source, int readAbove, Opening opening);
    // Begins (again) to read the outline at the table's state now; later where a write is in
    // progress or the file could not be read.
    void readOutline();
    void readOutlineLater();
    void outlineRead();

    Engine m_engine;
    KeptRows m_kept;
    Reading m_reading;
    Opening m_opening;
    // Lets the retries after the object has gone do nothing.
    std::shared_ptr<char> m_life = std::make_shared<char>();
};
