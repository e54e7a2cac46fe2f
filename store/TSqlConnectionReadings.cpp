// The readings of a whole table on threads of their own: in parts at once, and one reading of the
// whole beside the program's statements.

#include "store/TSqlConnection.h"

#include "platform/TKeyColumns.h"
#include "platform/TRowSet.h"
#include "store/TSqlStatement.h"

#include <chrono>
#include <limits>
#include <mutex>
#include <sqlite3.h>
#include <thread>
#include <vector>

using namespace SqlDetail;

namespace {
// However a reading on a connection of its own ends, it lets go of its statement, its read
// transaction and the file.
struct ReadingClosed {
    sqlite3 *&db;
    sqlite3_stmt *&st;
    ~ReadingClosed()
    {
        sqlite3_finalize(st);
        if (db)
            sqlite3_exec(db, "commit", nullptr, nullptr, nullptr);
        sqlite3_close_v2(db);
    }
};
// However a reading ends, it lets go of its place among the program's statements.
struct PlaceLeft {
    TReadingPlace &place;
    ~PlaceLeft() { place.leave(); }
};
} // namespace

std::shared_ptr<TRowSet> TSqlConnection::ReadInParts(const QString &filePath, const QString &sql,
                                                     const std::vector<std::pair<qint64, qint64>> &parts,
                                                     quint32 counter, const QVariantList &values)
{
    if (parts.empty())
        return nullptr;
    std::vector<std::shared_ptr<TRowSet>> read(parts.size());
    const QByteArray utf8 = sql.toUtf8();
    auto readPart = [&](size_t i) {
        sqlite3 *db = OpenDatabaseFile(filePath, TOpenFor::Reading, nullptr);
        if (!db)
            return;
        // The window waits for the parts: they wait for another program's lock only a moment (the
        // caller then reads on its own connection, which says so).
        sqlite3_busy_timeout(db, TSqlConnection::WaitForOthersMs);
        sqlite3_stmt *st = nullptr;
        // However the part ends, it lets go of the file.
        ReadingClosed done{db, st};
        if (sqlite3_exec(db, "begin", nullptr, nullptr, nullptr) != SQLITE_OK
            || sqlite3_prepare_v2(db, utf8.constData(), int(utf8.size()), &st, nullptr) != SQLITE_OK || !st
            || sqlite3_bind_parameter_count(st) != 2 + int(values.size())
            || sqlite3_bind_int64(st, 1, parts[i].first) != SQLITE_OK
            || sqlite3_bind_int64(st, 2, parts[i].second) != SQLITE_OK)
            return;
        for (int v = 0; v < values.size(); ++v)
            if (BindValue(st, 3 + v, values.at(v)) != SQLITE_OK)
                return;
        auto rows = std::make_shared<TRowSet>(ColumnNames(st));
        int rc = sqlite3_step(st);
        // The first step holds the file's read lock until the end of the transaction.
        quint32 now = 0;
        if (!HeaderCounter(db, &now) || now != counter)
            return;
        try {
            for (; rc == SQLITE_ROW; rc = sqlite3_step(st))
                AppendRow(st, rows->columnCount(), *rows);
        } catch (...) {
            return; // too large for memory
        }
        if (rc == SQLITE_DONE)
            read[i] = std::move(rows);
    };
    std::vector<std::thread> threads;
    for (size_t i = 1; i < parts.size(); ++i)
        threads.emplace_back(readPart, i);
    readPart(0);
    for (std::thread &t : threads)
        t.join();
    qsizetype total = 0;
    for (const auto &part : read) {
        if (!part || part->columnNames() != read.front()->columnNames())
            return nullptr;
        total += part->rowCount();
    }
    if (read.size() == 1)
        return read.front();
    auto all = std::make_shared<TRowSet>(read.front()->columnNames());
    all->reserve(int(qMin<qsizetype>(total, std::numeric_limits<int>::max())));
    for (auto &part : read) {
        for (int r = 0; r < part->rowCount(); ++r)
            all->appendRowOf(*part, r);
        part.reset(); // let go of each part once copied
    }
    return all;
}

namespace {
// The test hook of the readings on threads, run under its lock (set anew or cleared, the hook before
// it is neither running nor run again).
std::mutex g_insideMutex;
std::function<void()> g_insideReading;

void RunInsideReading()
{
    const std::lock_guard<std::mutex> lock(g_insideMutex);
    if (g_insideReading)
        g_insideReading();
}
} // namespace

void TSqlConnection::SetInsideReadingHook(std::function<void()> hook)
{
    const std::lock_guard<std::mutex> lock(g_insideMutex);
    g_insideReading = std::move(hook);
}

namespace {

// The rows of a whole table read at `place` as ReadSnapshot tells, each handed to `row` as it is
// read (it may throw: the reading fails); `prepared` checks each statement prepared (`continued`:
// the rows after the last one read) before its first row. False where ReadSnapshot gives null.
// With a `part`, the rows of one rowid range: the reading's statements take its last rowid after
// their own value (the first rowid, or the rowid read last).
bool ReadWholeTable(TReadingPlace &place, const QString &filePath, const TSqlConnection::TableReading &reading,
                    const std::pair<qint64, qint64> *part, quint32 counter, const std::atomic_bool &stop,
                    const std::function<bool(sqlite3_stmt *, bool continued)> &prepared,
                    const std::function<void(sqlite3_stmt *)> &row)
{
    sqlite3 *db = nullptr;
    // However the reading ends, it lets go of the file.
    struct Done {
        sqlite3 *&db;
        ~Done() { sqlite3_close_v2(db); }
    } done{db};
    auto stopped = [&] { return stop.load(std::memory_order_relaxed) || place.stopped(); };
    if (stopped() || !(db = OpenDatabaseFile(filePath, TOpenFor::Reading, nullptr)))
        return false;
    place.watch(db, &stop);
    bool continued = false; // the rows after `lastKey` are read
    qint64 lastKey = 0;
    for (;;) {
        // A read transaction begins only while no statement of the program runs, and ends (instead
        // of waiting inside it) when one begins: the file is never held while the program waits.
        if (stopped())
            return false;
        if (TReadingPlace::ProgramBusy()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            continue;
        }
        if (sqlite3_exec(db, "begin", nullptr, nullptr, nullptr) != SQLITE_OK)
            return false;
        sqlite3_stmt *st = nullptr;
        const QByteArray utf8 = (continued ? reading.continued : reading.sql).toUtf8();
        std::vector<qint64> values;
        if (continued)
            values.push_back(lastKey);
        else if (part)
            values.push_back(part->first);
        if (part)
            values.push_back(part->second);
        bool ok = sqlite3_prepare_v2(db, utf8.constData(), int(utf8.size()), &st, nullptr) == SQLITE_OK && st
            && sqlite3_bind_parameter_count(st) == int(values.size());
        for (size_t i = 0; ok && i < values.size(); ++i)
            ok = sqlite3_bind_int64(st, int(i + 1), values[i]) == SQLITE_OK;
        ok = ok && prepared(st, continued);
        bool paused = false;
        int rc = SQLITE_ERROR;
        if (ok) {
            rc = sqlite3_step(st);
            // The first step holds the file's read lock until the end of the transaction: the header
            // read now tells the state of everything this transaction reads.
            quint32 now = 0;
            ok = HeaderCounter(db, &now) && now == counter;
            RunInsideReading();
            const int columns = sqlite3_column_count(st);
            for (int n = 1; ok && rc == SQLITE_ROW; ++n) {
                try {
                    row(st);
                } catch (...) {
                    ok = false; // too large for memory: the reading falls back to the program's own
                    break;
                }
                if ((n & 4095) == 0) {
                    if (stopped()) {
                        ok = false;
                        break;
                    }
                    if (TReadingPlace::ProgramBusy() && reading.key >= 0 && reading.key < columns
                        && sqlite3_column_type(st, reading.key) == SQLITE_INTEGER) {
                        lastKey = sqlite3_column_int64(st, reading.key);
                        paused = true;
                        break;
                    }
                }
                rc = sqlite3_step(st);
            }
        }
        sqlite3_finalize(st);
        sqlite3_exec(db, "commit", nullptr, nullptr, nullptr);
        if (!ok)
            return false;
        if (paused) {
            continued = true;
            continue;
        }
        return rc == SQLITE_DONE && !stopped();
    }
}

} // namespace

std::shared_ptr<TRowSet> TSqlConnection::ReadSnapshot(const std::shared_ptr<TReadingPlace> &place,
                                                      const QString &filePath, const TableReading &reading,
                                                      quint32 counter, const std::atomic_bool &stop)
{
    if (!place)
        return nullptr;
    // However the reading ends, it lets go of its place.
    PlaceLeft done{*place};
    std::shared_ptr<TRowSet> rows;
    const bool read = ReadWholeTable(
        *place, filePath, reading, nullptr, counter, stop,
        [&rows](sqlite3_stmt *st, bool continued) {
            if (continued)
                return ColumnNames(st) == rows->columnNames();
            rows = std::make_shared<TRowSet>(ColumnNames(st));
            return true;
        },
        [&rows](sqlite3_stmt *st) { AppendRow(st, rows->columnCount(), *rows); });
    return read ? rows : nullptr;
}

bool TSqlConnection::ReadSnapshotKeys(const std::shared_ptr<TReadingPlace> &place, const QString &filePath,
                                      const TableReading &reading, const std::vector<std::pair<qint64, qint64>> &parts,
                                      quint32 counter, const std::atomic_bool &stop, TKeyColumns &keys)
{
    if (!place || keys.rowCount() != 0)
        return false;
    // However the reading ends (every part's thread joined), it lets go of its place.
    PlaceLeft done{*place};
    const int columns = keys.columnCount();
    auto readInto = [&](const std::pair<qint64, qint64> *part, TKeyColumns &into) {
        return ReadWholeTable(
            *place, filePath, reading, part, counter, stop,
            [columns](sqlite3_stmt *st, bool) { return sqlite3_column_count(st) == columns; },
            [&into, columns](sqlite3_stmt *st) {
                for (int c = 0; c < columns; ++c) {
                    switch (sqlite3_column_type(st, c)) {
                    case SQLITE_INTEGER:
                        into.appendInteger(sqlite3_column_int64(st, c));
                        break;
                    case SQLITE_FLOAT:
                        into.appendReal(sqlite3_column_double(st, c));
                        break;
                    case SQLITE_TEXT:
                        into.appendText(reinterpret_cast<const char *>(sqlite3_column_text(st, c)),
                                        sqlite3_column_bytes(st, c));
                        break;
                    case SQLITE_BLOB:
                        into.appendBlob(sqlite3_column_blob(st, c), sqlite3_column_bytes(st, c));
                        break;
                    default:
                        into.appendNull();
                    }
                }
                into.endRow();
            });
    };
    if (parts.empty())
        return readInto(nullptr, keys);
    try {
        // Each part into key columns of its own, on a thread of its own, then all of them in part order.
        std::vector<TKeyColumns> read(parts.size(), TKeyColumns(columns, keys.rowOrderColumn()));
        for (size_t i = 0; i < parts.size() && keys.rowsReserved() > 0; ++i) {
            // Room for as many rows as the part's rowids, or as `keys` has room for, if fewer.
            const quint64 width = quint64(parts[i].second) - quint64(parts[i].first);
            read[i].reserve(width < keys.rowsReserved() ? size_t(width) + 1 : keys.rowsReserved());
        }
        std::unique_ptr<bool[]> whole(new bool[parts.size()]());
        {
            std::vector<std::thread> threads;
            struct Joined {
                std::vector<std::thread> &threads;
                ~Joined()
                {
                    for (std::thread &t : threads)
                        t.join();
                }
            } joined{threads};
            for (size_t i = 1; i < parts.size(); ++i) {
                try {
                    threads.emplace_back([&, i] { whole[i] = readInto(&parts[i], read[i]); });
                } catch (...) {
                    whole[i] = readInto(&parts[i], read[i]); // no thread to be had: read here
                }
            }
            whole[0] = readInto(&parts[0], read[0]);
        }
        for (size_t i = 0; i < parts.size(); ++i)
            if (!whole[i])
                return false;
        for (TKeyColumns &part : read)
            keys.appendRowsOf(part); // each part let go of once in
    } catch (...) {
        return false; // too large for memory
    }
    return !stop.load() && !place->stopped();
}

namespace {

// Opens the file read-only for a reading at `place` (watched there, `stop` kept) and begins its
// read transaction once no statement of the program runs; false when stopped meanwhile or on any
// error. `db` is set as soon as the file is open: the caller closes it however this ends.
bool BeginReadingAt(TReadingPlace &place, const QString &filePath, const std::atomic_bool &stop, sqlite3 *&db)
{
    auto stopped = [&] { return stop.load(std::memory_order_relaxed) || place.stopped(); };
    if (stopped() || !(db = OpenDatabaseFile(filePath, TOpenFor::Reading, nullptr)))
        return false;
    place.watch(db, &stop);
    while (TReadingPlace::ProgramBusy()) {
        if (stopped())
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return sqlite3_exec(db, "begin", nullptr, nullptr, nullptr) == SQLITE_OK;
}

// One statement of a reading at `place` on a connection of its own, in one read transaction at the
// file's state `counter`, begun only while no statement of the program runs; false where it is
// stopped, the file is in another state or on any error. `bind` binds its values, `row` takes each
// row (false ends the reading as failed).
bool ReadAtPlace(TReadingPlace &place, const QString &filePath, const QString &sql, quint32 counter,
                 const std::atomic_bool &stop, const std::function<bool(sqlite3_stmt *)> &bind,
                 const std::function<bool(sqlite3_stmt *)> &row)
{
    auto stopped = [&] { return stop.load(std::memory_order_relaxed) || place.stopped(); };
    sqlite3 *db = nullptr;
    sqlite3_stmt *st = nullptr;
    ReadingClosed done{db, st};
    if (!BeginReadingAt(place, filePath, stop, db))
        return false;
    const QByteArray utf8 = sql.toUtf8();
    if (sqlite3_prepare_v2(db, utf8.constData(), int(utf8.size()), &st, nullptr) != SQLITE_OK || !st || !bind(st))
        return false;
    int rc = sqlite3_step(st);
    // The first step holds the file's read lock until the end of the transaction: everything the
    // statement reads is of this state.
    quint32 now = 0;
    if (!HeaderCounter(db, &now) || now != counter)
        return false;
    RunInsideReading();
    try {
        for (; rc == SQLITE_ROW; rc = sqlite3_step(st))
            if (!row(st))
                return false;
    } catch (...) {
        return false; // too large for memory
    }
    return rc == SQLITE_DONE && !stopped();
}

} // namespace

bool TSqlConnection::ReadOutline(const std::shared_ptr<TReadingPlace> &place, const QString &filePath,
                                 const QString &totalsSql, const QString &orderSql, const QString &continuedSql,
                                 quint32 counter, const std::atomic_bool &stop, Outline *outline)
{
    if (!place || !outline)
        return false;
    const size_t partCount = outline->parts.empty() ? 1 : outline->parts.size();
    outline->totals.resize(partCount);
    // The totals still to read, each part on a thread of its own beside the order: a pass over the
    // whole table, which would otherwise come before the order.
    std::vector<std::thread> threads;
    for (size_t i = 0; i < partCount; ++i) {
        if (outline->totals[i])
            continue;
        threads.emplace_back([&, i] {
            std::shared_ptr<TRowSet> rows;
            const bool read = ReadAtPlace(
                *place, filePath, totalsSql, counter, stop,
                [&](sqlite3_stmt *st) {
                    if (outline->parts.empty())
                        return sqlite3_bind_parameter_count(st) == 0;
                    return sqlite3_bind_parameter_count(st) == 2
                        && sqlite3_bind_int64(st, 1, outline->parts[i].first) == SQLITE_OK
                        && sqlite3_bind_int64(st, 2, outline->parts[i].second) == SQLITE_OK;
                },
                [&](sqlite3_stmt *st) {
                    if (!rows)
                        rows = std::make_shared<TRowSet>(ColumnNames(st));
                    AppendRow(st, rows->columnCount(), *rows);
                    return rows->rowCount() == 1;
                });
            if (read && rows)
                outline->totals[i] = std::move(rows);
        });
    }
    bool ordered = outline->whole;
    if (!ordered) {
        RowidsByValue byValue;
        const bool goesOn = outline->goesOn;
        if (goesOn)
            byValue.continueAfter(std::move(outline->rowids), outline->after);
        outline->rowids.clear();
        outline->goesOn = false;
        const QByteArray after = outline->after;
        ordered = ReadAtPlace(
            *place, filePath, goesOn ? continuedSql : orderSql, counter, stop,
            [&](sqlite3_stmt *st) {
                if (!goesOn)
                    return sqlite3_bind_parameter_count(st) == 0;
                return sqlite3_bind_parameter_count(st) == 1
                    && sqlite3_bind_text(st, 1, after.constData(), int(after.size()), SQLITE_TRANSIENT) == SQLITE_OK;
            },
            [&](sqlite3_stmt *st) { return byValue.add(st); });
        if (ordered) {
            outline->rowids = byValue.finish();
            outline->whole = true;
        } else {
            // What was read whole is kept: the order goes on after its last value.
            outline->goesOn = byValue.takeWholeValues(&outline->rowids, &outline->after);
            if (!outline->goesOn)
                outline->rowids.clear();
        }
    }
    for (std::thread &t : threads)
        t.join();
    if (!ordered)
        return false;
    for (const auto &t : outline->totals)
        if (!t)
            return false;
    return !stop.load() && !place->stopped();
}

bool TSqlConnection::ReadRowsAtPlace(const std::shared_ptr<TReadingPlace> &place, const QString &filePath,
                                     const QString &sql, quint32 counter, const std::atomic_bool &stop,
                                     const std::function<bool(const RowOfId &rowOf)> &work)
{
    if (!place)
        return false;
    bool ok = true;
    bool checked = false;
    sqlite3 *db = nullptr;
    sqlite3_stmt *st = nullptr;
    ReadingClosed done{db, st};
    auto stopped = [&] { return stop.load(std::memory_order_relaxed) || place->stopped(); };
    if (!BeginReadingAt(*place, filePath, stop, db))
        return false;
    const QByteArray utf8 = sql.toUtf8();
    if (sqlite3_prepare_v2(db, utf8.constData(), int(utf8.size()), &st, nullptr) != SQLITE_OK || !st
        || sqlite3_bind_parameter_count(st) != 1)
        return false;
    const RowOfId rowOf = [&](qint64 id) -> std::shared_ptr<TRowSet> {
        if (!ok || stopped()) {
            ok = false;
            return nullptr;
        }
        sqlite3_reset(st);
        if (sqlite3_bind_int64(st, 1, id) != SQLITE_OK) {
            ok = false;
            return nullptr;
        }
        int rc = sqlite3_step(st);
        if (!checked) {
            // The first step holds the file's read lock until the end of the transaction: every
            // row read is of this state.
            quint32 now = 0;
            ok = HeaderCounter(db, &now) && now == counter;
            checked = true;
            if (!ok)
                return nullptr;
        }
        auto rows = std::make_shared<TRowSet>(ColumnNames(st));
        for (; rc == SQLITE_ROW; rc = sqlite3_step(st))
            AppendRow(st, rows->columnCount(), *rows);
        if (rc != SQLITE_DONE) {
            ok = false;
            return nullptr;
        }
        return rows;
    };
    return work(rowOf) && ok && !stopped();
}

std::shared_ptr<TRowSet> TSqlConnection::ReadStatement(const std::shared_ptr<TReadingPlace> &place,
                                                       const QString &filePath, const QString &sql,
                                                       const QVariantList &values, quint32 counter,
                                                       const std::atomic_bool &stop)
{
    if (!place)
        return nullptr;
    sqlite3 *db = nullptr;
    // However the reading ends, it lets go of the file (its transaction with it) and of its place.
    struct Done {
        TReadingPlace &place;
        sqlite3 *&db;
        ~Done()
        {
            if (db)
                sqlite3_exec(db, "rollback", nullptr, nullptr, nullptr);
            sqlite3_close_v2(db);
            place.leave();
        }
    } done{*place, db};
    auto stopped = [&] { return stop.load(std::memory_order_relaxed) || place->stopped(); };
    if (!BeginReadingAt(*place, filePath, stop, db))
        return nullptr;
    try {
        TSqlStatement st(db, sql, values);
        bool more = st.step();
        // The first step holds the file's read lock until the end of the transaction.
        quint32 now = 0;
        if (!HeaderCounter(db, &now) || now != counter)
            return nullptr;
        RunInsideReading();
        auto rows = std::make_shared<TRowSet>(ColumnNames(st.handle()));
        for (int n = 1; more; more = st.step(), ++n) {
            AppendRow(st.handle(), rows->columnCount(), *rows);
            if ((n & 1023) == 0 && stopped())
                return nullptr;
        }
        return stopped() ? nullptr : rows;
    } catch (...) {
        return nullptr;
    }
}
