#include "store/TKeptTable.h"

#include "platform/Errors.h"
#include "platform/TKeyColumns.h"
#include "platform/TPendingRows.h"
#include "platform/TRowSet.h"
#include "platform/TSortProxy.h"
#include "store/TKeywordFilter.h"
#include "store/TReadingJob.h"
#include "store/TSqlQuery.h"

#include <QCoreApplication>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <limits>
#include <map>
#include <thread>

namespace {

// The rows of the whole table read on a thread of its own, at the place it takes now among the
// program's statements (a write from now on stops it first); none while a write is in progress.
TPendingRows::Reader SnapshotReader(const QString &path, const QString &sql, quint32 counter)
{
    auto place = TReadingPlace::Take();
    if (!place)
        return {};
    // The select of the whole table reads it in rowid order, its first column the id (the rowid).
    const TSqlConnection::TableReading reading{sql, sql + QStringLiteral(" where rowid > ?"), 0};
    return [place, path, reading, counter](const std::atomic_bool &stop) -> std::shared_ptr<const TRowSet> {
        return TSqlConnection::ReadSnapshot(place, path, reading, counter, stop);
    };
}

// Tables whose rowids span more are read in parts at once (where there is room for the parts and
// the whole side by side).
constexpr int kRowsReadInOne = 200000;

// Rowid ranges that split the rowids from `least` to `most` into `count` parts of equal width
// (the last one narrower), in ascending order; none where they span fewer than kRowsReadInOne.
// Rowids run from -2^63 to 2^63-1: the span and the bounds are worked out on unsigned numbers,
// which neither overflow nor wrap a part around.
std::vector<std::pair<qint64, qint64>> RowidParts(qint64 least, qint64 most, unsigned count)
{
    std::vector<std::pair<qint64, qint64>> parts;
    if (most < least || count < 1)
        return parts;
    const quint64 width = quint64(most) - quint64(least); // most - least, up to 2^64 - 1
    if (width < quint64(kRowsReadInOne))
        return parts;
    const quint64 step = width / count + 1;
    for (quint64 begin = 0; parts.size() < count; begin += step) {
        const quint64 end = width - begin < step ? width : begin + step - 1;
        parts.emplace_back(qint64(quint64(least) + begin), qint64(quint64(least) + end));
        if (end == width)
            break;
    }
    return parts;
}

// Rowid ranges that split a large table into as many parts as there are processors (up to eight),
// to be read at once; none where the table is small or its rowids are not whole numbers.
std::vector<std::pair<qint64, qint64>> RowidParts(TSqlConnection &conn, const QString &table)
{
    const unsigned threads = qBound(1u, std::thread::hardware_concurrency(), 8u);
    if (threads < 2)
        return {};
    // Each extreme by a statement of its own: SQLite takes a lone min() or max() of the rowid from
    // the end of the table's tree, but both in one statement by a scan of every row.
    const QString from = QStringLiteral(" from ") + QuoteIdent(table);
    const auto span = conn.select(QStringLiteral("select (select min(rowid)") + from
                                  + QStringLiteral("), (select max(rowid)") + from + QLatin1Char(')'));
    if (span->rowCount() != 1 || span->type(0, 0) != TRowSet::Integer || span->type(0, 1) != TRowSet::Integer)
        return {};
    return RowidParts(span->integer(0, 0), span->integer(0, 1), threads);
}

// The rows (places among the ids in ascending order) of ids in another order; `ids` gets the ids in
// ascending order.
std::vector<int> RowsOfIds(const std::vector<qint64> &inOrder, std::vector<qint64> *ids)
{
    // With room for the rows a few writes add: they are carried into these without a copy.
    const size_t room = inOrder.size() + inOrder.size() / 64 + 64;
    ids->clear();
    ids->reserve(room);
    ids->assign(inOrder.begin(), inOrder.end());
    std::sort(ids->begin(), ids->end());
    std::vector<int> rows;
    rows.reserve(room);
    rows.resize(inOrder.size());
    // Ids without a gap: each one's row is its distance from the least (on unsigned numbers: ids
    // of both signs may lie further apart than a qint64 holds).
    const bool dense = ids->empty() || quint64(ids->back()) - quint64(ids->front()) == quint64(ids->size() - 1);
    for (size_t i = 0; i < inOrder.size(); ++i)
        rows[i] = dense ? int(quint64(inOrder[i]) - quint64(ids->front()))
                        : int(std::lower_bound(ids->begin(), ids->end(), inOrder[i]) - ids->begin());
    return rows;
}

// As RowsOfIds, for rowids that must be unique (an outline): false where one is there twice.
bool RowsOfUniqueIds(const std::vector<qint64> &inOrder, std::vector<qint64> *ids, std::vector<int> *rows)
{
    const size_t n = inOrder.size();
    ids->clear();
    rows->clear();
    if (n == 0)
        return true;
    if (n >= size_t(std::numeric_limits<int>::max()))
        return false;
    const auto [least, most] = std::minmax_element(inOrder.begin(), inOrder.end());
    const qint64 first = *least;
    // Ids without a gap (a ledger's usual case): each one's row is its distance from the least, and
    // no sort is needed; a row met twice shows as a place taken twice.
    if (quint64(*most) - quint64(first) == quint64(n - 1)) {
        const size_t room = n + n / 64 + 64;
        rows->reserve(room);
        rows->resize(n);
        std::vector<bool> taken(n, false);
        for (size_t i = 0; i < n; ++i) {
            const size_t r = size_t(quint64(inOrder[i]) - quint64(first));
            if (taken[r])
                return false;
            taken[r] = true;
            (*rows)[i] = int(r);
        }
        ids->reserve(room);
        ids->resize(n);
        for (size_t r = 0; r < n; ++r)
            (*ids)[r] = qint64(quint64(first) + r);
        return true;
    }
    *rows = RowsOfIds(inOrder, ids);
    return std::adjacent_find(ids->begin(), ids->end()) == ids->end();
}

// The maps a view shows the rows in `order` (source rows, each once) by: `toSource` a copy of the
// order, `fromSource` each source row's place in it; with room for the rows a few writes add.
void ShownMaps(const std::vector<int> &order, std::vector<int> *toSource, std::vector<int> *fromSource)
{
    const size_t n = order.size();
    const size_t room = n + n / 64 + 64;
    toSource->clear();
    toSource->reserve(room);
    toSource->assign(order.begin(), order.end());
    fromSource->clear();
    fromSource->reserve(room);
    fromSource->resize(n);
    for (size_t i = 0; i < n; ++i)
        (*fromSource)[size_t(order[i])] = int(i);
}

// Whether row `a` of `ra` goes before row `b` of `rb` (rows of the same columns) in the first order:
// by date, then by id (as TSortProxy orders the whole rows, which are in id order).
bool GoesBeforeByDate(const TRowSet &ra, int a, const TRowSet &rb, int b, int dateColumn, int idColumn)
{
    TRowSet pair(ra.columnNames());
    pair.appendRowOf(ra, a);
    pair.appendRowOf(rb, b);
    const int c = pair.compare(0, 1, dateColumn);
    if (c != 0)
        return c < 0;
    return pair.compare(0, 1, idColumn) < 0;
}

// The rowids in the first order (by date, then id) read before the program's writes of the ids
// `touched` (sorted), or partly before and partly after them, put right at the state after them:
// every written row taken out (wherever it was read, once, twice or not at all), then each one the
// table holds now put in its place by comparing it with rows read by id (`rowOf`). `written` gets
// the written rows as the table holds them now (none for a row gone). False where a row cannot be
// read.
bool CarryWritesIntoOrder(std::vector<qint64> &byDate, const std::vector<qint64> &touched, int dateColumn, int idColumn,
                          const TSqlConnection::RowOfId &rowOf,
                          std::map<qint64, std::shared_ptr<const TRowSet>> *written)
{
    if (touched.empty())
        return true;
    const qint64 least = touched.front();
    const qint64 most = touched.back();
    std::erase_if(byDate, [&](qint64 id) {
        return id >= least && id <= most && std::binary_search(touched.begin(), touched.end(), id);
    });
    std::map<qint64, std::shared_ptr<const TRowSet>> read;
    auto rowAt = [&](qint64 id) -> std::shared_ptr<const TRowSet> {
        if (auto found = read.find(id); found != read.end())
            return found->second;
        std::shared_ptr<const TRowSet> r = rowOf(id);
        if (!r || r->rowCount() != 1)
            return nullptr;
        read.emplace(id, r);
        return r;
    };
    for (qint64 id : touched) {
        const std::shared_ptr<const TRowSet> row = rowOf(id);
        if (!row || row->rowCount() > 1)
            return false;
        written->erase(id);
        if (row->rowCount() == 0)
            continue; // gone
        if (dateColumn >= row->columnCount() || idColumn >= row->columnCount())
            return false;
        (*written)[id] = row;
        // The first place whose row does not go before the written row.
        size_t low = 0, high = byDate.size();
        while (low < high) {
            const size_t mid = low + (high - low) / 2;
            const std::shared_ptr<const TRowSet> other = rowAt(byDate[mid]);
            if (!other || other->columnNames() != row->columnNames())
                return false;
            if (GoesBeforeByDate(*other, 0, *row, 0, dateColumn, idColumn))
                low = mid + 1;
            else
                high = mid;
        }
        byDate.insert(byDate.begin() + std::ptrdiff_t(low), id);
        read[id] = row;
    }
    return true;
}

// The rows of a table (in rowid order, as the select of the whole table reads them) in the order of
// `keys` (columns of `columns`), as TSortProxy orders the whole rows, read with the key columns
// alone; `ids` gets the id (the rowid, column `idColumn`) of every row. Empty when the table cannot
// be read so.
std::vector<int> KeyOrder(TSqlConnection &conn, const QString &table, const QStringList &columns, int idColumn,
                          const QList<TSortKey> &keys, bool inParts, std::vector<qint64> *ids)
{
    // The user waits for the order: the whole reading on its thread gives way meanwhile.
    const TReadingPlace::Foreground foreground;
    // One column (the id after it, ascending, changes nothing: rows of equal values keep the id
    // order anyway) with an index that leads with it: the ids in that order come from the index,
    // without holding the column.
    const bool oneColumn = keys.size() == 1
        || (keys.size() == 2 && keys.at(1).column == idColumn && keys.at(1).order == Qt::AscendingOrder);
    if (oneColumn && keys.first().column >= 0 && keys.first().column < columns.size()
        && keys.first().column != idColumn) {
        std::vector<qint64> byIndex =
            conn.rowidsByIndex(table, columns.at(keys.first().column), keys.first().order == Qt::DescendingOrder);
        if (!byIndex.empty())
            return RowsOfIds(byIndex, ids);
    }
    // A table too large to hold its key columns beside what is shown: the database sorts it (its
    // sorter spills to a file rather than holding every row), the same order to the byte.
    if (!inParts) {
        QStringList order;
        for (const TSortKey &k : keys) {
            if (k.column < 0 || k.column >= columns.size())
                return {};
            order << QuoteIdent(columns.at(k.column)) + QStringLiteral(" collate binary")
                    + (k.order == Qt::DescendingOrder ? QStringLiteral(" desc") : QString());
        }
        order << QStringLiteral("rowid");
        const std::vector<qint64> sorted =
            conn.integersOf(QStringLiteral("select rowid from ") + QuoteIdent(table) + QStringLiteral(" order by ")
                            + order.join(QLatin1Char(',')));
        return sorted.empty() ? std::vector<int>() : RowsOfIds(sorted, ids);
    }
    QStringList read;
    QList<TSortKey> narrowKeys;
    for (const TSortKey &k : keys) {
        if (k.column < 0 || k.column >= columns.size())
            return {};
        const QString &name = columns.at(k.column);
        qsizetype at = read.indexOf(name);
        if (at < 0) {
            at = read.size();
            read << name;
        }
        narrowKeys << TSortKey{int(at), k.order};
    }
    QStringList quoted;
    for (const QString &name : read)
        quoted << QuoteIdent(name);
    int idAt = int(read.indexOf(columns.value(idColumn)));
    if (idAt < 0) {
        idAt = int(read.size());
        quoted << QStringLiteral("rowid");
    }
    const QString select =
        QStringLiteral("select ") + quoted.join(QLatin1Char(',')) + QStringLiteral(" from ") + QuoteIdent(table);
    // A large table is read in parts at once, by rowid ranges, each on a thread of its own.
    std::shared_ptr<const TRowSet> rows;
    const TDbFileMark mark = conn.fileMark();
    if (inParts && mark.valid) {
        if (const auto parts = RowidParts(conn, table); !parts.empty())
            rows = TSqlConnection::ReadInParts(
                conn.filePath(), select + QStringLiteral(" where rowid >= ? and rowid <= ? order by rowid"), parts,
                mark.counter);
    }
    if (!rows)
        rows = conn.select(select + QStringLiteral(" order by rowid"));
    const int n = rows->rowCount();
    ids->resize(size_t(n));
    for (int r = 0; r < n; ++r) {
        if (rows->type(r, idAt) != TRowSet::Integer)
            return {};
        (*ids)[size_t(r)] = rows->integer(r, idAt);
    }
    return TSortProxy::sortedRows(*rows, narrowKeys);
}

bool IsNumber(const TRowSet &r, int row, int column)
{
    return r.type(row, column) == TRowSet::Integer || r.type(row, column) == TRowSet::Real;
}

// The row count of a table and, for each ranged column, whether its values are all numbers (then
// their least and most) or hold texts or bytes too.
struct TableSpread {
    struct Column {
        bool any = false;
        bool numbers = true;
        double least = 0;
        double most = 0;
    };
    qint64 rows = 0;
    std::vector<Column> columns;
};

// The spread of a table from rows of `count(*)` and `min(c), max(c)` for each of `ranged` columns,
// one row for the whole table or one for each of its parts. Numbers order before texts and bytes:
// where the largest value of a part is a number, every value of it is one.
TableSpread SpreadOf(const TRowSet &counts, int ranged)
{
    TableSpread spread;
    spread.columns.resize(size_t(ranged));
    for (int row = 0; row < counts.rowCount(); ++row) {
        spread.rows += counts.value(row, 0).toLongLong();
        for (int i = 0; i < ranged; ++i) {
            TableSpread::Column &c = spread.columns[size_t(i)];
            const int at = 1 + 2 * i;
            if (counts.isNull(row, at + 1))
                continue; // no values in this part
            if (!IsNumber(counts, row, at + 1)) {
                c.numbers = false;
                continue;
            }
            const double least = counts.value(row, at).toDouble();
            const double most = counts.value(row, at + 1).toDouble();
            c.least = c.any ? qMin(c.least, least) : least;
            c.most = c.any ? qMax(c.most, most) : most;
            c.any = true;
        }
    }
    return spread;
}

// The spread of a table in one pass over it (in parts at once where it is large): the row count
// and the smallest and largest value of each of `ranged` columns; none where it cannot be read.
std::optional<TableSpread> ReadSpread(TSqlConnection &conn, const QString &table, const QStringList &ranged,
                                      quint32 counter)
{
    QStringList parts{QStringLiteral("count(*)")};
    for (const QString &name : ranged)
        parts << QStringLiteral("min(%1), max(%1)").arg(QuoteIdent(name));
    const QString pass =
        QStringLiteral("select ") + parts.join(QLatin1Char(',')) + QStringLiteral(" from ") + QuoteIdent(table);
    std::shared_ptr<const TRowSet> counts;
    if (const auto rowidParts = RowidParts(conn, table); !rowidParts.empty())
        counts = TSqlConnection::ReadInParts(conn.filePath(), pass + QStringLiteral(" where rowid >= ? and rowid <= ?"),
                                             rowidParts, counter);
    if (!counts)
        counts = conn.select(pass);
    if (counts->rowCount() < 1)
        return std::nullopt;
    return SpreadOf(*counts, int(ranged.size()));
}

// The range of a column holding texts (or bytes) among its values: the numbers' own range, and
// the texts that read as numbers (their distinct values are few).
TPendingRows::NumberRange MixedColumnRange(TSqlConnection &conn, const QString &table, const QString &column)
{
    TPendingRows::NumberRange r;
    const QString q = QuoteIdent(column);
    const QString t = QuoteIdent(table);
    const auto numbers = conn.select(
        QStringLiteral("select min(%1), max(%1) from %2 where typeof(%1) in ('integer', 'real')").arg(q, t));
    if (numbers->rowCount() == 1 && IsNumber(*numbers, 0, 0)) {
        r.any = true;
        r.least = numbers->value(0, 0).toDouble();
        r.most = numbers->value(0, 1).toDouble();
    }
    const auto texts =
        conn.select(QStringLiteral("select distinct %1 from %2 where typeof(%1) in ('text', 'blob')").arg(q, t));
    for (int row = 0; row < texts->rowCount(); ++row) {
        double number = 0;
        if (!texts->toNumber(row, 0, &number))
            continue;
        r.least = r.any ? qMin(r.least, number) : number;
        r.most = r.any ? qMax(r.most, number) : number;
        r.any = true;
    }
    return r;
}

// The range of each ranged column (`rangeColumns`, numbers of `columns`) that the grid formats,
// from the spread of the table.
std::vector<TPendingRows::NumberRange> NumberRanges(TSqlConnection &conn, const QString &table,
                                                    const QStringList &columns, const QList<int> &rangeColumns,
                                                    const TableSpread &spread)
{
    std::vector<TPendingRows::NumberRange> ranges;
    for (int i = 0; i < rangeColumns.size(); ++i) {
        const int c = rangeColumns.at(i);
        const TableSpread::Column &spreadOf = spread.columns[size_t(i)];
        TPendingRows::NumberRange r;
        if (!spreadOf.numbers) {
            r = MixedColumnRange(conn, table, columns.at(c));
        } else if (spreadOf.any) {
            r.any = true;
            r.least = spreadOf.least;
            r.most = spreadOf.most;
        }
        r.column = c;
        ranges.push_back(r);
    }
    return ranges;
}

// What rows not yet in memory over the whole table of `sql` (columns `columns`, the ids in column
// `idColumn`) read at the table's `state`: a page by its rowids where it is looked at, an order by
// the key columns alone, and the whole rows on the connection where they are needed at once.
struct PendingReaders {
    TPendingRows::PageReader pages;
    TPendingRows::OrderReader orders;
    TPendingRows::Fallback fallback;
    TPendingRows::RowsReader rows;
};

// The rows of some ids, read at once by rowid (the ids bound as values), checked as a page is.
TPendingRows::RowsReader RowsByIdReader(const QPointer<TSqlConnection> &conn, const QString &sql, const QString &table,
                                        const TTableState &state)
{
    return [conn, sql, table, state](const std::vector<qint64> &ids) -> std::shared_ptr<const TRowSet> {
        if (!conn || !conn->isOpen() || ids.empty())
            return nullptr;
        QVariantList values;
        values.reserve(qsizetype(ids.size()));
        for (qint64 id : ids)
            values << id;
        QString marks = QStringLiteral("?");
        for (size_t i = 1; i < ids.size(); ++i)
            marks += QStringLiteral(",?");
        const auto rows = conn->select(
            sql + QStringLiteral(" where rowid in (") + marks + QStringLiteral(") order by rowid"), values);
        const TTableState now = conn->tableState(table);
        if (now.valid && now != state)
            throw TPendingRows::Outdated();
        return rows;
    };
}

PendingReaders ReadersOf(const QPointer<TSqlConnection> &conn, const QString &sql, const QString &table,
                         const TTableState &state, const QStringList &columns, int idColumn, int readWholeUpTo)
{
    return PendingReaders{
        [conn, sql, table, state](qint64 first, qint64 last) -> std::shared_ptr<const TRowSet> {
            if (!conn || !conn->isOpen())
                return nullptr;
            std::shared_ptr<const TRowSet> rows;
            {
                // Read while the grid paints: where another program holds the file the page is
                // read again later instead of waiting here.
                const TSqlConnection::NoWait noWait(*conn);
                rows = conn->select(sql + QStringLiteral(" where rowid >= ? and rowid <= ?"), {first, last});
            }
            // Rows of the table as it was when the ids were read, or none: the state looked at after
            // the page tells of every change before it (a change meanwhile only makes it count as
            // newer than it is). Inside a transaction of the program the state cannot be told.
            const TTableState now = conn->tableState(table);
            if (now.valid && now != state)
                throw TPendingRows::Outdated();
            return rows;
        },
        [conn, table, columns, idColumn, readWholeUpTo](const QList<TSortKey> &keys,
                                                        const std::vector<qint64> &shownIds) -> std::vector<int> {
            if (!conn || !conn->isOpen())
                return {};
            std::vector<qint64> ids;
            std::vector<int> order =
                KeyOrder(*conn, table, columns, idColumn, keys, shownIds.size() <= size_t(readWholeUpTo), &ids);
            if (ids != shownIds)
                throw TPendingRows::Outdated(); // the table holds other rows now
            return order;
        },
        [conn, sql]() -> std::shared_ptr<const TRowSet> {
            if (!conn)
                throw EDatabaseError(QStringLiteral("数据库没有连接。\r\n语句：") + sql);
            return conn->select(sql);
        },
        RowsByIdReader(conn, sql, table, state)};
}

// For rows of a table too large to hold (more than `readWholeUpTo`, never read whole): an order not
// yet held is worked out on a thread, at the table's `state`, instead of by a pass over the table
// here. The thread reads the key columns and the rowid of every row in rowid order (a snapshot at
// the file's present counter, giving way to the program's statements as the whole reading does)
// and orders them as TSortProxy orders whole rows; the rows in that order are the source rows,
// the ids being the rowids in the same order. Nothing where the rows are few enough to be read.
void OrderOnThreadFor(TPendingRows &pending, const QPointer<TSqlConnection> &conn, const QString &path,
                      const QString &table, const TTableState &state, int readWholeUpTo)
{
    if (pending.rowCount() <= readWholeUpTo || pending.readsOnThread())
        return;
    const QStringList columns = pending.columnNames();
    const int idColumn = pending.idColumn();
    const qint64 expected = pending.rowCount();
    // A table whose rowids span many is read in parts at once, by rowid ranges (the ids of the rows
    // are those of the state the order is read at, in ascending order).
    const std::vector<std::pair<qint64, qint64>> parts =
        RowidParts(pending.idOfRow(0), pending.idOfRow(pending.rowCount() - 1),
                   qBound(1u, std::thread::hardware_concurrency(), 8u));
    pending.setOrderStarter([conn, path, table, state, columns, idColumn, expected,
                             parts](const QList<TSortKey> &keys,
                                    const TPendingRows::OrderDone &done) -> std::shared_ptr<void> {
        if (!conn || !conn->isOpen())
            return nullptr;
        // The key columns (each once) and the rowid last.
        QStringList read;
        QList<TSortKey> narrowKeys;
        for (const TSortKey &k : keys) {
            if (k.column < 0 || k.column >= columns.size())
                return nullptr;
            const QString &name = k.column == idColumn ? QStringLiteral("rowid") : columns.at(k.column);
            qsizetype at = read.indexOf(name);
            if (at < 0) {
                at = read.size();
                read << name;
            }
            narrowKeys << TSortKey{int(at), k.order};
        }
        int rowidAt = int(read.indexOf(QStringLiteral("rowid")));
        if (rowidAt < 0) {
            rowidAt = int(read.size());
            read << QStringLiteral("rowid");
        }
        QStringList quoted;
        for (const QString &name : read)
            quoted << (name == QLatin1String("rowid") ? name : QuoteIdent(name));
        const QString select =
            QStringLiteral("select ") + quoted.join(QLatin1Char(',')) + QStringLiteral(" from ") + QuoteIdent(table);
        const TSqlConnection::TableReading reading = parts.empty()
            ? TSqlConnection::TableReading{select + QStringLiteral(" order by rowid"),
                                           select + QStringLiteral(" where rowid > ? order by rowid"), rowidAt}
            : TSqlConnection::TableReading{select + QStringLiteral(" where rowid >= ? and rowid <= ? order by rowid"),
                                           select + QStringLiteral(" where rowid > ? and rowid <= ? order by rowid"),
                                           rowidAt};
        // Only the rows of the ids' state: the table unchanged since, read at the file's counter now.
        const TDbFileMark mark = conn->fileMark();
        if (!mark.valid || conn->tableState(table) != state)
            return nullptr;
        auto place = TReadingPlace::Take();
        if (!place)
            return nullptr; // a write is in progress
        auto result = std::make_shared<std::vector<int>>();
        // Dropped (another sort asked for, the rows gone), the work is let finish on its own: the
        // window never waits for a sort of millions of rows to end.
        struct Abandoned {
            std::shared_ptr<TReadingJob> job;
            ~Abandoned() { TReadingJob::Abandon(std::move(job)); }
        };
        auto held = std::make_shared<Abandoned>();
        held->job = TReadingJob::Start(
            [place, path, reading, parts, counter = mark.counter, narrowKeys, columnCount = int(read.size()), rowidAt,
             expected, result](const std::atomic_bool &stop) {
                // The key columns held compactly (a few bytes a row), ordered as the whole rows are.
                TKeyColumns keys(columnCount, rowidAt);
                keys.reserve(size_t(expected));
                if (!TSqlConnection::ReadSnapshotKeys(place, path, reading, parts, counter, stop, keys)
                    || keys.rowCount() != expected || stop)
                    return;
                *result = keys.takeOrder(narrowKeys);
            },
            [conn, table, state, result, done] {
                // An order that could not be read: the table changed meanwhile, or it is tried again.
                const bool outdated = result->empty() && conn && conn->isOpen() && conn->fileMark().valid
                    && conn->tableState(table) != state;
                done(std::move(*result), outdated);
            });
        return held;
    });
}

// Rows not yet in memory over the whole table of `sql`: the readers above, and the whole rows by
// `reader` on a thread, when given.
std::shared_ptr<TPendingRows> PendingWholeTable(const QPointer<TSqlConnection> &conn, const QString &sql,
                                                const QString &table, const TTableState &state,
                                                const QStringList &columns, int idColumn, std::vector<qint64> ids,
                                                std::vector<TPendingRows::NumberRange> ranges,
                                                TPendingRows::Reader reader, int readWholeUpTo)
{
    PendingReaders readers = ReadersOf(conn, sql, table, state, columns, idColumn, readWholeUpTo);
    auto pending =
        std::make_shared<TPendingRows>(columns, idColumn, std::move(ids), std::move(ranges), std::move(readers.pages),
                                       std::move(readers.orders), std::move(reader), std::move(readers.fallback));
    pending->setRowsReader(std::move(readers.rows));
    return pending;
}

// The rows with the written row put in place: appended (a new id is larger than every id before
// it, so a reading puts it last) or replacing the row of its id; null where the rows are not in id
// order or the row is not found.
std::shared_ptr<const TRowSet> WithWritten(const TRowSet &rows, const TRowSet &written, qint64 id, bool added,
                                           int *replacedRow)
{
    const int idColumn = rows.columnIndex(QStringLiteral("id"));
    if (idColumn < 0)
        return nullptr;
    const int n = rows.rowCount();
    bool ordered = true;
    auto idAt = [&](int r) -> qint64 {
        if (rows.type(r, idColumn) != TRowSet::Integer) {
            ordered = false;
            return 0;
        }
        return rows.integer(r, idColumn);
    };
    if (added) {
        if (n > 0 && (idAt(n - 1) >= id || !ordered))
            return nullptr;
        return rows.withRowAppended(written, 0);
    }
    int low = 0, high = n - 1;
    while (low <= high) {
        const int mid = low + (high - low) / 2;
        const qint64 at = idAt(mid);
        if (!ordered)
            return nullptr;
        if (at == id) {
            *replacedRow = mid;
            return rows.withRowReplaced(mid, written, 0);
        }
        if (at < id)
            low = mid + 1;
        else
            high = mid - 1;
    }
    return nullptr;
}

} // namespace

TKeptTable::TKeptTable(Engine engine) : m_engine(std::move(engine)) {}

TKeptTable::~TKeptTable() = default;

bool TKeptTable::matches(const Source &source) const
{
    return source.state.valid && m_kept.rows && m_kept.state == source.state && m_kept.table == source.table
        && m_kept.sql == source.sql;
}

TKeptTable::Shown TKeptTable::show(TSqlQuery &query, const Source &source, bool gridShowsQuery, int readAbove,
                                   int readWholeUpTo)
{
    if (matches(source)) {
        // The whole table again, unchanged since it was read: the same rows.
        query.replaceRows(m_kept.rows);
        return Kept;
    }
    m_kept = KeptRows();
    if (!source.state.valid)
        return Read;
    const Opening &o = m_opening;
    if (o.first && !o.first->hasArrived() && o.state == source.state && o.table == source.table && o.sql == source.sql
        && o.query == &query) {
        // The first rows again, the rest still read on its thread.
        query.setPendingRows(o.first);
        if (m_engine.expecting)
            m_engine.expecting(o.rowsAtMost);
        return Pending;
    }
    const Reading &r = m_reading;
    if (r.rows && r.state == source.state && r.table == source.table && r.sql == source.sql && restart()) {
        query.setPendingRows(r.rows);
        return Pending;
    }
    return gridShowsQuery && read(query, source, readAbove, readWholeUpTo) ? Pending : Read;
}

void TKeptTable::keep(const Source &source, std::shared_ptr<const TRowSet> rows)
{
    if (source.state.valid)
        m_kept = KeptRows{source.sql, source.table, source.state, std::move(rows)};
}

std::shared_ptr<const TRowSet> TKeptTable::search(const Source &source, const QString &keyword) const
{
    if (keyword.isEmpty() || !matches(source) || !TKeywordFilter::Supported(keyword))
        return nullptr;
    return TKeywordFilter(keyword).Filter(*m_kept.rows, m_kept.rows->columnIndex(QStringLiteral("note")));
}

std::shared_ptr<const TRowSet> TKeptTable::readInParts(const Source &source, const QString &condition,
                                                       const QVariantList &values)
{
    if (!source.conn || !source.conn->isOpen() || !source.state.valid)
        return nullptr;
    // The parts are read at the file's state now, which is the state of the rows shown or a later
    // one (the rows then count as older than they are).
    const TDbFileMark mark = source.conn->fileMark();
    if (!mark.valid)
        return nullptr;
    const auto parts = RowidParts(*source.conn, source.table);
    if (parts.empty())
        return nullptr;
    // The select of the whole table reads it in rowid order; each part keeps that order.
    return TSqlConnection::ReadInParts(source.conn->filePath(),
                                       source.sql + QStringLiteral(" where rowid >= ? and rowid <= ? and (") + condition
                                           + QLatin1Char(')'),
                                       parts, mark.counter, values);
}

namespace {
std::atomic<quint64> g_idReadings{0};
}

quint64 TKeptTable::IdReadings()
{
    return g_idReadings;
}

std::shared_ptr<const TRowSet> TKeptTable::rowOfId(const Source &source, qint64 id)
{
    if (!source.conn || !source.conn->isOpen())
        return nullptr;
    // The select of the whole table reads the rowid as its id.
    return source.conn->select(source.sql + QStringLiteral(" where rowid = ?"), {id});
}

bool TKeptTable::carriesIds(const Source &source, const TTableState &before) const
{
    const Reading &r = m_reading;
    return before.valid && !m_kept.rows && r.rows && r.state == before && r.table == source.table && r.sql == source.sql
        && !r.rows->readsOnThread() && !r.rows->hasArrived() && !r.rows->isOutdated();
}

std::optional<TKeptTable::Carried> TKeptTable::carry(const Source &source, const TTableState &before, qint64 id,
                                                     Written written, std::shared_ptr<const TRowSet> rowBefore)
{
    // One commit, this write, between the two states: the table holds the rows before with this
    // row written, and nothing else.
    const bool oneWrite = before.isOneWriteBefore(source.state) && source.conn;
    if (carriesFirstRows(source, before)) {
        // The first rows on show while the outline is read: the write is put into them, and into
        // the outline once it is there.
        m_kept = KeptRows();
        if (!carryIntoFirstRows(source, before, id, written)) {
            m_opening = Opening();
            return std::nullopt;
        }
        Carried c;
        if (written != Removed) {
            c.written = rowOfId(source, id);
            if (!c.written || c.written->rowCount() != 1)
                return std::nullopt;
        }
        if (rowBefore && rowBefore->rowCount() == 1) {
            c.before = rowBefore;
            c.replacedRow = 0;
        }
        return c;
    }
    if (carriesIds(source, before)) {
        // Rows shown from their ids alone: the write is carried into the ids, the orders and the
        // pages; the reading is dropped where it cannot be (the table is read anew when shown).
        std::shared_ptr<TPendingRows> from = std::move(m_reading.rows);
        const int readWholeUpTo = m_reading.readWholeUpTo;
        const QPointer<TSqlQuery> shownOn = m_reading.shownOn;
        m_reading = Reading();
        if (!oneWrite)
            return std::nullopt;
        Carried c;
        TPendingRows::Write write;
        write.kind = written == Added ? TPendingRows::Write::Added
            : written == Modified     ? TPendingRows::Write::Modified
                                      : TPendingRows::Write::Removed;
        write.id = id;
        if (written != Removed) {
            write.row = rowOfId(source, id);
            if (!write.row || write.row->rowCount() != 1)
                return std::nullopt;
            c.written = write.row;
        }
        if (rowBefore && rowBefore->rowCount() == 1) {
            c.before = rowBefore;
            c.replacedRow = 0;
        } else if (written != Added) {
            c.before = nullptr; // no sum follows without the row as it was
        }
        const QStringList columns = from->columnNames();
        const int idColumn = from->idColumn();
        PendingReaders readers =
            ReadersOf(source.conn, source.sql, source.table, source.state, columns, idColumn, readWholeUpTo);
        auto carried = TPendingRows::WithWrite(
            std::move(from), write, [source](qint64 rowId) { return rowOfId(source, rowId); }, std::move(readers.pages),
            std::move(readers.orders), std::move(readers.fallback));
        if (!carried)
            return std::nullopt;
        carried->setRowsReader(std::move(readers.rows));
        OrderOnThreadFor(*carried, source.conn, source.path, source.table, source.state, readWholeUpTo);
        follow(carried, shownOn, source);
        m_reading = Reading{carried, source.sql, source.table, source.state, readWholeUpTo, shownOn};
        return c;
    }
    Carried c;
    std::shared_ptr<const TRowSet> rows;
    if (written != Removed && oneWrite && m_kept.rows && m_kept.state == before && m_kept.table == source.table) {
        c.before = m_kept.rows;
        c.written = source.conn->select(m_kept.sql + QStringLiteral(" where \"id\" = ?"), {id});
        if (c.written->rowCount() == 1)
            rows = WithWritten(*c.before, *c.written, id, written == Added, &c.replacedRow);
    }
    if (!rows) {
        m_kept = KeptRows();
        return std::nullopt;
    }
    m_kept.rows = rows;
    m_kept.state = source.state;
    return c;
}

bool TKeptTable::restart()
{
    // A reading still going on is shown again as it is; one stopped (by a write of the program to
    // another table, say) is begun again where the table is as it was read.
    const Reading &r = m_reading;
    const Source now = m_engine.current();
    if (!r.rows || !now.conn || !now.conn->isOpen() || r.table != now.table)
        return false;
    if (!r.rows->readFailed())
        return !r.rows->hasArrived();
    const TDbFileMark mark = now.conn->fileMark();
    if (!mark.valid || now.state != r.state)
        return false;
    auto reader = SnapshotReader(now.path, r.sql, mark.counter);
    if (!reader)
        return false;
    r.rows->restart(std::move(reader));
    return true;
}

bool TKeptTable::read(TSqlQuery &query, const Source &source, int readAbove, int readWholeUpTo)
{
    TSqlConnection *conn = source.conn;
    const TDbFileMark mark = conn ? conn->fileMark() : TDbFileMark();
    if (!mark.valid || !query.values().isEmpty())
        return false;
    // The table as the view's state says (the ids, the orders and every page are of this state).
    if (conn->tableState(source.table) != source.state)
        return false;
    const QString &sql = source.sql;
    // The columns of the select, by the first row of an empty reading.
    const auto shape = conn->select(sql + QStringLiteral(" limit 0"));
    const QStringList &columns = shape->columnNames();
    const int dateColumn = shape->columnIndex(QStringLiteral("date"));
    const int idColumn = shape->columnIndex(QStringLiteral("id"));
    if (dateColumn < 0 || idColumn < 0)
        return false;
    // The row count and the range of every amount column the grid formats.
    QStringList ranged;
    QList<int> rangeColumns;
    for (int c = 0; c < columns.size(); ++c) {
        if (m_engine.ranged(columns.at(c))) {
            ranged << columns.at(c);
            rangeColumns << c;
        }
    }
    // A table whose rowids span fewer than `readAbove` holds no more rows than that: it is read
    // whole. The span comes from the two ends of the table's tree.
    quint64 rowidSpan = 0;
    {
        const QString from = QStringLiteral(" from ") + QuoteIdent(source.table);
        const auto span = conn->select(QStringLiteral("select (select min(rowid)") + from
                                       + QStringLiteral("), (select max(rowid)") + from + QLatin1Char(')'));
        if (span->rowCount() != 1 || span->type(0, 0) != TRowSet::Integer || span->type(0, 1) != TRowSet::Integer)
            return false;
        rowidSpan = quint64(span->integer(0, 1)) - quint64(span->integer(0, 0));
        if (rowidSpan < quint64(qMax(0, readAbove)))
            return false;
    }
    Opening opening;
    opening.columns = columns;
    opening.idColumn = idColumn;
    opening.dateColumn = dateColumn;
    opening.rangeColumns = rangeColumns;
    opening.ranged = ranged;
    opening.readWholeUpTo = readWholeUpTo;
    // Up to `readWholeUpTo` rows the outline is read here (in parts at once where the table is
    // large): its rows are read whole on a thread anyway. A larger table shows its first rows at
    // once and reads the rest on a thread.
    // The rowids are unique: the table holds no more rows than they span.
    opening.rowsAtMost = rowidSpan < quint64(std::numeric_limits<qint64>::max()) ? qint64(rowidSpan) + 1
                                                                                 : std::numeric_limits<qint64>::max();
    if (quint64(rowidSpan) > quint64(qMax(0, readWholeUpTo)) && open(query, source, readAbove, std::move(opening))) {
        if (m_engine.expecting)
            m_engine.expecting(m_opening.rowsAtMost);
        return true;
    }
    // Without an index on the dates: the outline is read here.
    const std::optional<TableSpread> spread = ReadSpread(*conn, source.table, ranged, mark.counter);
    if (!spread || spread->rows <= readAbove || spread->rows > std::numeric_limits<int>::max())
        return false;
    const int rowCount = int(spread->rows);
    std::vector<TPendingRows::NumberRange> ranges = NumberRanges(*conn, source.table, columns, rangeColumns, *spread);
    // The ids of every row and the order the grid shows first (by date, then by id), from those
    // two columns alone; the rows are read a page at a time where they are looked at.
    const QList<TSortKey> firstKeys{{dateColumn, Qt::AscendingOrder}, {idColumn, Qt::AscendingOrder}};
    std::vector<qint64> ids;
    std::vector<int> firstOrder =
        KeyOrder(*conn, source.table, columns, idColumn, firstKeys, rowCount <= readWholeUpTo, &ids);
    if (conn->fileMark() != mark || ids.size() != size_t(rowCount) || firstOrder.size() != ids.size())
        return false; // written to meanwhile
    TPendingRows::Reader reader;
    if (rowCount <= readWholeUpTo) {
        reader = SnapshotReader(source.path, sql, mark.counter);
        if (!reader)
            return false; // a write is in progress
    }
    auto pending = PendingWholeTable(conn, sql, source.table, source.state, columns, idColumn, std::move(ids), std::move(ranges),
                                     std::move(reader), readWholeUpTo);
    pending->keepOrder(firstKeys, std::move(firstOrder));
    OrderOnThreadFor(*pending, conn, source.path, source.table, source.state, readWholeUpTo);
    ++g_idReadings;
    follow(pending, &query, source);
    m_reading = Reading{pending, sql, source.table, source.state, readWholeUpTo, &query};
    query.setPendingRows(std::move(pending));
    return true;
}

void TKeptTable::follow(const std::shared_ptr<TPendingRows> &pending, const QPointer<TSqlQuery> &shownOn,
                        const Source &source)
{
    TSqlConnection *conn = source.conn;
    // A reading stopped by a write of the program is begun again where the table itself has not
    // changed since (a report page writing its own table, say): what is shown still holds.
    QObject::connect(pending.get(), &TPendingRows::readingStopped, conn, [this](TPendingRows *p) {
        if (m_reading.rows.get() == p)
            restart();
    });
    // Once the rows are here they are the kept whole table, tagged with the state they were read
    // in (a reading that found the file changed was done again: its rows are then the newer).
    const KeptRows whole{source.sql, source.table, source.state, nullptr};
    QObject::connect(pending.get(), &TPendingRows::rowsArrived, conn, [this, whole, shownOn](TPendingRows *p) {
        if (m_reading.rows.get() == p && shownOn) {
            // Let go of it once everything showing it has taken the rows.
            QMetaObject::invokeMethod(
                shownOn,
                [this, p] {
                    if (m_reading.rows.get() == p)
                        m_reading = Reading();
                },
                Qt::QueuedConnection);
        }
        const auto rows = p->arrival().rows;
        const Source now = m_engine.current();
        if (!rows || !now.conn || now.state != whole.state)
            return;
        m_kept = whole;
        m_kept.rows = rows;
        m_engine.arrived(p, rows, whole.state);
    });
}

struct TKeptTable::Opening::Read {
    // What has been read (kept when a write stops the reading, gone on with after it).
    TSqlConnection::Outline outline;
    // The program's writes put into the order read (the first of Opening::writes), and the rows
    // they wrote as the table holds them after the last.
    size_t carried = 0;
    std::map<qint64, std::shared_ptr<const TRowSet>> written;
    // The state the last reading began at.
    TTableState jobState;
    // Everything read and the writes put in: the ids and the first order; `broken` where the
    // order read cannot be put right (it is read anew).
    bool ok = false;
    bool broken = false;
    std::vector<qint64> ids;
    std::vector<int> firstOrder;
    // The first order as the grid takes it (TPendingRows::ShownOrder).
    std::vector<int> shownToSource;
    std::vector<int> shownFromSource;
};

std::shared_ptr<TPendingRows> TKeptTable::FirstRowsShown(const TRowSet &first, const Opening &opening,
                                                         const QPointer<TSqlConnection> &connection, const QString &sql,
                                                         std::shared_ptr<const TRowSet> *byIdOut)
{
    const int n = first.rowCount();
    if (n < 1)
        return nullptr;
    std::vector<qint64> byDate(static_cast<size_t>(n));
    for (int r = 0; r < n; ++r) {
        if (first.type(r, opening.idColumn) != TRowSet::Integer)
            return nullptr;
        byDate[size_t(r)] = first.integer(r, opening.idColumn);
    }
    std::vector<qint64> ids;
    std::vector<int> firstOrder = RowsOfIds(byDate, &ids);
    // The first rows in id order, as pending rows hold them; their pages are these rows.
    auto byId = std::make_shared<TRowSet>(first.columnNames());
    {
        std::vector<int> atRow(static_cast<size_t>(n));
        for (int r = 0; r < n; ++r)
            atRow[size_t(firstOrder[size_t(r)])] = r;
        for (int k = 0; k < n; ++k)
            byId->appendRowOf(first, atRow[size_t(k)]);
    }
    std::vector<TPendingRows::NumberRange> ranges;
    for (int c : opening.rangeColumns)
        ranges.push_back(TPendingRows::NumberRange::Of(*byId, c));
    const std::shared_ptr<const TRowSet> rows = byId;
    auto pending = std::make_shared<TPendingRows>(
        opening.columns, opening.idColumn, std::move(ids), std::move(ranges), [rows](qint64, qint64) { return rows; },
        TPendingRows::OrderReader(), TPendingRows::Reader(),
        [connection, sql]() -> std::shared_ptr<const TRowSet> {
            if (!connection)
                throw EDatabaseError(QStringLiteral("数据库没有连接。\r\n语句：") + sql);
            return connection->select(sql);
        });
    pending->keepOrder({{opening.dateColumn, Qt::AscendingOrder}, {opening.idColumn, Qt::AscendingOrder}},
                       std::move(firstOrder));
    pending->markFirstRows();
    *byIdOut = rows;
    return pending;
}

bool TKeptTable::open(TSqlQuery &query, const Source &source, int readAbove, Opening opening)
{
    TSqlConnection *conn = source.conn;
    const QString date = QuoteIdent(opening.columns.at(opening.dateColumn));
    const QString from = QStringLiteral(" from ") + QuoteIdent(source.table);
    // Only where an index leads with the dates: the first rows are read without a pass over the
    // table, and the outline reads the rowids in that order from the index alone.
    const auto plan = conn->select(QStringLiteral("explain query plan select ") + date + QStringLiteral(", rowid")
                                   + from + QStringLiteral(" order by ") + date);
    const int detail = plan->columnIndex(QStringLiteral("detail"));
    bool indexed = false;
    for (int r = 0; detail >= 0 && r < plan->rowCount(); ++r) {
        const QString step = plan->text(r, detail);
        if (step.contains(QLatin1String("TEMP B-TREE")))
            return false;
        indexed = indexed || step.contains(QLatin1String("INDEX"));
    }
    if (!indexed)
        return false;
    // The index orders the rows of one date by its further columns: the rows of the last date read
    // may be only some of them, and go (read again later with the rest).
    const auto read =
        conn->select(source.sql + QStringLiteral(" order by ") + date + QStringLiteral(" limit ?"), {kFirstRows + 1});
    if (read->rowCount() <= qMin(kFirstRows, readAbove))
        return false; // every row, and no more than are read at once
    const QList<TSortKey> firstKeys{{opening.dateColumn, Qt::AscendingOrder}, {opening.idColumn, Qt::AscendingOrder}};
    std::vector<int> sorted = TSortProxy::sortedRows(*read, firstKeys);
    // The first rows in the first order: the dates read whole, then the rows of the last date in
    // id order (one date may hold many rows: those of the index's further columns may be others).
    auto first = std::make_shared<TRowSet>(read->columnNames());
    if (read->rowCount() > kFirstRows) {
        const int last = sorted.back();
        const QVariant lastDate = read->value(last, opening.dateColumn);
        while (!sorted.empty() && read->compare(sorted.back(), last, opening.dateColumn) == 0)
            sorted.pop_back();
        for (int r : sorted)
            first->appendRowOf(*read, r);
        const auto ofDate = conn->select(source.sql + QStringLiteral(" where ") + date
                                             + QStringLiteral(" is ? order by rowid limit ?"),
                                         {lastDate, kFirstRows - int(sorted.size())});
        if (ofDate->columnNames() != read->columnNames())
            return false;
        for (int r = 0; r < ofDate->rowCount(); ++r)
            first->appendRowOf(*ofDate, r);
    } else {
        for (int r : sorted)
            first->appendRowOf(*read, r);
    }
    std::shared_ptr<const TRowSet> byId;
    auto pending = FirstRowsShown(*first, opening, source.conn, source.sql, &byId);
    if (!pending)
        return false;
    opening.firstRows = byId;
    {
        auto last = std::make_shared<TRowSet>(first->columnNames());
        last->appendRowOf(*first, first->rowCount() - 1);
        opening.lastFirstRow = last;
    }
    opening.first = pending;
    opening.query = &query;
    opening.sql = source.sql;
    opening.table = source.table;
    opening.state = source.state;
    m_opening = std::move(opening);
    m_opening.readsAt = source.state;
    readOutline();
    query.setPendingRows(std::move(pending));
    return true;
}

void TKeptTable::readOutline()
{
    Opening &o = m_opening;
    o.job.reset();
    const Source now = m_engine.current();
    if (!o.first || !now.conn || !now.conn->isOpen() || now.table != o.table || !now.state.valid) {
        m_opening = Opening();
        return;
    }
    const TDbFileMark mark = now.conn->fileMark();
    auto place = mark.valid ? TReadingPlace::Take() : nullptr;
    if (!place) {
        readOutlineLater(); // a write is in progress
        return;
    }
    // What was read so far goes on where only the program's own writes came since it began (they
    // are put right once the order is read); anything else reads it anew.
    if (!o.read || o.read->broken || now.state != o.readsAt) {
        o.read = std::make_shared<Opening::Read>();
        o.writes.clear();
        o.outlineState = now.state;
        o.readsAt = now.state;
        // The totals by rowid ranges, each on a thread of its own, beside the order.
        o.read->outline.parts = RowidParts(*now.conn, o.table);
    }
    QStringList totals{QStringLiteral("count(*)")};
    for (const QString &name : o.ranged)
        totals << QStringLiteral("min(%1), max(%1)").arg(QuoteIdent(name));
    const QString from = QStringLiteral(" from ") + QuoteIdent(o.table);
    QString totalsSql = QStringLiteral("select ") + totals.join(QLatin1Char(',')) + from;
    if (!o.read->outline.parts.empty())
        totalsSql += QStringLiteral(" where rowid >= ? and rowid <= ?");
    const QString date = QuoteIdent(o.columns.at(o.dateColumn));
    const QString select = QStringLiteral("select ") + date + QStringLiteral(", rowid") + from;
    const QString order = QStringLiteral(" order by ") + date;
    const QString orderSql = select + order;
    const QString continuedSql = select + QStringLiteral(" where ") + date + QStringLiteral(" > ?") + order;
    const QString rowSql = o.sql + QStringLiteral(" where rowid = ?");
    // The ids the writes not yet put into the order wrote.
    std::vector<qint64> touched;
    for (size_t i = o.read->carried; i < o.writes.size(); ++i)
        touched.push_back(o.writes[i].id);
    std::sort(touched.begin(), touched.end());
    touched.erase(std::unique(touched.begin(), touched.end()), touched.end());
    const std::shared_ptr<Opening::Read> read = o.read;
    read->ok = false;
    read->jobState = now.state;
    const size_t writeCount = o.writes.size();
    const int dateColumn = o.dateColumn;
    const int idColumn = o.idColumn;
    o.job = TReadingJob::Start(
        [read, place, path = now.path, totalsSql, orderSql, continuedSql, rowSql, counter = mark.counter, touched,
         writeCount, dateColumn, idColumn](const std::atomic_bool &stop) {
            {
                // The place is let go of before the ids are put in order: a write waits for none of it.
                struct Leave {
                    TReadingPlace &place;
                    ~Leave() { place.leave(); }
                } leave{*place};
                if (!TSqlConnection::ReadOutline(place, path, totalsSql, orderSql, continuedSql, counter, stop,
                                                 &read->outline))
                    return;
                if (read->carried < writeCount) {
                    // The order holds rows read before the writes: put right by the rows as they are now.
                    // A reading stopped half way leaves it to the next, which takes the same rows out
                    // and puts them in again.
                    if (!TSqlConnection::ReadRowsAtPlace(
                            place, path, rowSql, counter, stop, [&](const TSqlConnection::RowOfId &rowOf) {
                                return CarryWritesIntoOrder(read->outline.rowids, touched, dateColumn, idColumn, rowOf,
                                                            &read->written);
                            }))
                        return;
                    read->carried = writeCount;
                }
            }
            if (!RowsOfUniqueIds(read->outline.rowids, &read->ids, &read->firstOrder)) {
                read->broken = true;
                return;
            }
            // The grid shows the whole table in the first order: its maps are made here, not on
            // the window's thread.
            ShownMaps(read->firstOrder, &read->shownToSource, &read->shownFromSource);
            read->ok = true;
        },
        [this, life = std::weak_ptr<char>(m_life)] {
            if (life.lock())
                outlineRead();
        });
}

void TKeptTable::readOutlineLater()
{
    QTimer::singleShot(TPendingRows::kRetryMs, QCoreApplication::instance(),
                       [this, life = std::weak_ptr<char>(m_life)] {
                           if (life.lock() && m_opening.first && !m_opening.job)
                               readOutline();
                       });
}

void TKeptTable::outlineRead()
{
    Opening &o = m_opening;
    const std::shared_ptr<Opening::Read> read = o.read;
    const std::shared_ptr<TReadingJob> job = std::move(o.job); // this call runs inside it
    const Source now = m_engine.current();
    TSqlQuery *query = o.query;
    if (!o.first || !query || query->pendingRows() != o.first || !now.conn || !now.conn->isOpen()
        || now.table != o.table) {
        m_opening = Opening(); // the first rows are no longer on show
        return;
    }
    if (!read || !read->ok || read->carried != o.writes.size() || now.state != read->jobState) {
        // Stopped by a write (gone on with after it where it was the program's own, put right
        // once read), the file held by another program or changed since: read again.
        if (!read || read->broken || now.state != read->jobState || read->carried != o.writes.size())
            readOutline();
        else
            readOutlineLater();
        return;
    }
    const TDbFileMark mark = now.conn->fileMark();
    const qint64 rowCount = qint64(read->ids.size());
    if (!mark.valid || rowCount != qint64(read->firstOrder.size()) || read->outline.totals.empty()) {
        readOutlineLater();
        return;
    }
    auto totals = std::make_shared<TRowSet>(read->outline.totals.front()->columnNames());
    for (const auto &part : read->outline.totals) {
        if (!part || part->columnNames() != totals->columnNames() || part->rowCount() != 1) {
            read->broken = true;
            readOutline();
            return;
        }
        totals->appendRowOf(*part, 0);
    }
    const TableSpread spread = SpreadOf(*totals, int(o.ranged.size()));
    // The totals count the rows the order holds where nothing was written meanwhile (with writes,
    // their parts may be of states before or after them).
    if (o.writes.empty() && spread.rows != rowCount) {
        read->broken = true;
        readOutlineLater();
        return;
    }
    TPendingRows::Reader reader;
    if (rowCount <= o.readWholeUpTo) {
        reader = SnapshotReader(now.path, o.sql, mark.counter);
        if (!reader) {
            readOutlineLater(); // a write is in progress
            return;
        }
    }
    std::vector<TPendingRows::NumberRange> ranges = NumberRanges(*now.conn, o.table, o.columns, o.rangeColumns, spread);
    // The ranges widened by the rows the program wrote meanwhile (a row that left an extreme leaves
    // them as they were: they only size the columns).
    for (const auto &[id, row] : read->written) {
        for (TPendingRows::NumberRange &r : ranges) {
            double number = 0;
            if (!row || r.column < 0 || r.column >= row->columnCount() || !row->toNumber(0, r.column, &number))
                continue;
            r.least = r.any ? qMin(r.least, number) : number;
            r.most = r.any ? qMax(r.most, number) : number;
            r.any = true;
        }
    }
    auto pending = PendingWholeTable(now.conn, o.sql, o.table, now.state, o.columns, o.idColumn, std::move(read->ids),
                                     std::move(ranges), std::move(reader), o.readWholeUpTo);
    const QList<TSortKey> firstKeys{{o.dateColumn, Qt::AscendingOrder}, {o.idColumn, Qt::AscendingOrder}};
    pending->keepOrder(firstKeys, std::move(read->firstOrder));
    pending->offerShownOrder(
        TPendingRows::ShownOrder{firstKeys, std::move(read->shownToSource), std::move(read->shownFromSource)});
    OrderOnThreadFor(*pending, now.conn, now.path, o.table, now.state, o.readWholeUpTo);
    ++g_idReadings;
    const Source source{now.conn, now.path, o.table, o.sql, now.state};
    follow(pending, query, source);
    m_reading = Reading{pending, o.sql, o.table, now.state, o.readWholeUpTo, query};
    m_opening = Opening();
    const QPointer<TSqlQuery> shownOn = query;
    const auto swap = [shownOn, pending] {
        if (shownOn)
            shownOn->setPendingRows(pending);
    };
    if (m_engine.swapping)
        m_engine.swapping(swap, now.state);
    else
        swap();
}

bool TKeptTable::carriesFirstRows(const Source &source, const TTableState &before) const
{
    const Opening &o = m_opening;
    return before.valid && o.first && !o.first->hasArrived() && o.firstRows && o.lastFirstRow && o.state == before
        && o.table == source.table && o.sql == source.sql && o.query;
}

bool TKeptTable::carryIntoFirstRows(const Source &source, const TTableState &before, qint64 id, Written written)
{
    Opening &o = m_opening;
    if (!before.isOneWriteBefore(source.state) || !source.conn)
        return false;
    const TRowSet &shown = *o.firstRows;
    std::shared_ptr<const TRowSet> row;
    if (written != Removed) {
        row = rowOfId(source, id);
        if (!row || row->rowCount() != 1 || row->columnNames() != shown.columnNames()
            || row->type(0, o.idColumn) != TRowSet::Integer || row->integer(0, o.idColumn) != id)
            return false;
    }
    // Every row that goes before the last of the first rows (or is it) is among them: the written
    // row is there where it goes before it now, and nowhere else.
    auto rows = std::make_shared<TRowSet>(shown.columnNames());
    for (int r = 0; r < shown.rowCount(); ++r)
        if (shown.type(r, o.idColumn) != TRowSet::Integer || shown.integer(r, o.idColumn) != id)
            rows->appendRowOf(shown, r);
    if (row && GoesBeforeByDate(*row, 0, *o.lastFirstRow, 0, o.dateColumn, o.idColumn))
        rows->appendRowOf(*row, 0);
    if (rows->rowCount() < 1)
        return false;
    const std::vector<int> sorted =
        TSortProxy::sortedRows(*rows, {{o.dateColumn, Qt::AscendingOrder}, {o.idColumn, Qt::AscendingOrder}});
    TRowSet inOrder(rows->columnNames());
    for (int r : sorted)
        inOrder.appendRowOf(*rows, r);
    std::shared_ptr<const TRowSet> byId;
    auto first = FirstRowsShown(inOrder, o, source.conn, source.sql, &byId);
    if (!first)
        return false;
    o.first = std::move(first);
    o.firstRows = std::move(byId);
    o.state = source.state;
    // The outline takes the write in once it is there; where something else came between, it is
    // read anew.
    o.writes.push_back(Opening::OwnWrite{written, id});
    if (written == Added && o.rowsAtMost < std::numeric_limits<qint64>::max()) {
        ++o.rowsAtMost;
        if (m_engine.expecting)
            m_engine.expecting(o.rowsAtMost);
    }
    if (o.readsAt == before)
        o.readsAt = source.state;
    else
        o.read.reset(); // (a reading still running keeps its own hold of what it reads)
    return true;
}
