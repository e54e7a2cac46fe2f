#pragma once
// The whole table of one engine (the select of every row, without a condition or an order) as it
// was last read, kept with the state of its table then (TTableState): while the table is unchanged
// it is shown again without reading it, a note search over the whole table picks its rows from it,
// and a write of the engine itself is put into it in place. A large table is read on a thread of
// its own while the grid shows its first rows (TPendingRows); its rows become the kept table once
// they are there.
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "store/TSqlConnection.h"

class TPendingRows;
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
    enum Shown { Read, Kept, Pending };
    Shown show(TSqlQuery &query, const Source &source, bool gridShowsQuery, int readAbove, int readWholeUpTo);
    void keep(const Source &source, std::shared_ptr<const TRowSet> rows);
    // The rows of `note like '%keyword%'` over the whole table picked from the kept rows, in the
    // table's order; null where the kept rows cannot answer it.
    std::shared_ptr<const TRowSet> search(const Source &source, const QString &keyword) const;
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
    // Tests: how many times the ids of a table have been read whole (with the first order).
    static quint64 IdReadings();
    // The kept rows (null when none).
    const std::shared_ptr<const TRowSet> &rows() const { return m_kept.rows; }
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

    Engine m_engine;
    KeptRows m_kept;
    Reading m_reading;
};
