#include "platform/TSortProxy.h"

#include "platform/TGridModel.h"
#include "platform/TPendingRows.h"
#include "platform/TRowSet.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <numeric>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace {
// The order of two rows by the keys; rows equal on every key by their row number, so that the
// order is total and any sort of it is stable.
struct RowsBefore {
    const TRowSet &rows;
    const QList<TSortKey> &keys;
    bool operator()(int a, int b) const
    {
        for (const TSortKey &k : keys) {
            const int c = rows.compare(a, b, k.column);
            if (c != 0)
                return k.order == Qt::AscendingOrder ? c < 0 : c > 0;
        }
        return a < b;
    }
};

} // namespace

TSortProxy::TSortProxy(QObject *parent) : QAbstractProxyModel(parent) {}

void TSortProxy::setGridModel(TGridModel *model)
{
    beginResetModel();
    for (const auto &c : m_connections)
        disconnect(c);
    m_connections.clear();
    m_model = model;
    QAbstractProxyModel::setSourceModel(model);
    if (model) {
        m_connections << connect(model, &QAbstractItemModel::modelAboutToBeReset, this,
                                 &TSortProxy::sourceAboutToBeReset);
        m_connections << connect(model, &QAbstractItemModel::modelReset, this, &TSortProxy::sourceReset);
        m_connections << connect(model, &QAbstractItemModel::dataChanged, this, &TSortProxy::sourceDataChanged);
        m_connections << connect(model, &QAbstractItemModel::headerDataChanged, this, &TSortProxy::sourceHeaderChanged);
        m_connections << connect(model, &TGridModel::pendingRowsArrived, this, &TSortProxy::takeArrivedRows);
        m_connections << connect(model, &QObject::destroyed, this, [this] { setGridModel(nullptr); });
    }
    m_keys.clear();
    resetMapping();
    endResetModel();
    setSorting(false);
}

namespace {
// Room in `v` for `n` items (what it holds is dropped where it has to grow): a mapping of millions
// of rows shown again with a few rows more keeps its storage rather than taking new memory each
// time.
void RoomFor(std::vector<int> &v, size_t n)
{
    if (v.capacity() >= n)
        return;
    v.clear();
    v.shrink_to_fit();
    v.reserve(n + n / 64 + 64);
}
} // namespace

void TSortProxy::resetMapping()
{
    m_pending = m_model && m_model->pendingRows();
    m_rowCountUntilReset = -1;
    m_takenKeys.reset();
    const size_t n = size_t(m_model ? m_model->rowCount() : 0);
    // Rows that come with the order they are shown in, made ready off the window's thread: its
    // maps are taken as they are, and its keys are the sort columns.
    if (m_pending) {
        TPendingRows::ShownOrder shown = m_model->pendingRows()->takeShownOrder();
        if (n > 0 && shown.toSource.size() == n && shown.fromSource.size() == n) {
            m_toSource.swap(shown.toSource);
            m_fromSource.swap(shown.fromSource);
            m_keys = shown.keys;
            m_takenKeys = shown.keys;
            return;
        }
    }
    m_entriesFilled += 2 * n;
    RoomFor(m_toSource, n);
    m_toSource.resize(n);
    std::iota(m_toSource.begin(), m_toSource.end(), 0);
    RoomFor(m_fromSource, n);
    m_fromSource.assign(m_toSource.begin(), m_toSource.end());
}

void TSortProxy::waitForRows() const
{
    if (m_pending && m_model)
        m_model->waitForRows(); // takeArrivedRows() has made the mapping when this returns
}

void TSortProxy::takeArrivedRows(TPendingRows *pending)
{
    if (!m_pending)
        return;
    m_pending = false;
    const TPendingRows::Arrival &arrival = pending->arrival();
    const TRowSet *rows = arrival.rows.get();
    const int n = rows ? rows->rowCount() : 0;
    const int told = rowCount();
    QList<TSortKey> keys;
    for (const TSortKey &k : m_keys)
        if (rows && k.column >= 0 && k.column < rows->columnCount())
            keys << k;
    // Rows read at the state the order shown was worked out in are the same rows: the order holds.
    m_takenKeys.reset();
    if (!(arrival.sameReadingAsIds && keys == m_keys && m_toSource.size() == size_t(n))) {
        m_toSource = rows ? sortedRows(*rows, keys) : std::vector<int>();
        if (rows)
            ++m_sortsDone;
    }
    if (rows)
        rememberOrder(*rows, keys, m_toSource);
    // The rows in memory are in the order of the keys: none is worked out on a thread any more.
    pending->dropOrderOnThread();
    const bool sorted = m_sorting;
    setSorting(false);
    if (sorted)
        QMetaObject::invokeMethod(this, &TSortProxy::sortApplied, Qt::QueuedConnection);
    m_fromSource.resize(m_toSource.size());
    for (size_t i = 0; i < m_toSource.size(); ++i)
        m_fromSource[size_t(m_toSource[i])] = int(i);
    m_entriesFilled += m_toSource.size();
    // Nothing on show changes, unless the file changed meanwhile and the rows read now are others:
    // the grid is told of them at the event loop's next turn (this may run inside a paint).
    if (arrival.sameReadingAsIds && size_t(told) == m_toSource.size())
        return;
    m_rowCountUntilReset = told;
    QMetaObject::invokeMethod(
        this,
        [this] {
            beginResetModel();
            m_rowCountUntilReset = -1;
            endResetModel();
        },
        Qt::QueuedConnection);
}

void TSortProxy::sourceAboutToBeReset()
{
    beginResetModel();
}

void TSortProxy::sourceReset()
{
    m_keys.clear();
    resetMapping();
    endResetModel();
    setSorting(false);
}

void TSortProxy::sourceDataChanged(const QModelIndex &, const QModelIndex &, const QList<int> &roles)
{
    // Only display formats change in place; repaint the whole visible range.
    if (rowCount() > 0 && columnCount() > 0)
        Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1), roles);
}

void TSortProxy::sourceHeaderChanged(Qt::Orientation orientation, int first, int last)
{
    if (orientation == Qt::Horizontal)
        Q_EMIT headerDataChanged(orientation, first, last);
}

void TSortProxy::clearSortColumns()
{
    m_keys.clear();
}

void TSortProxy::addSortColumn(int column, Qt::SortOrder order)
{
    if (column >= 0)
        m_keys.append(TSortKey{column, order});
}

void TSortProxy::sort(int column, Qt::SortOrder order)
{
    m_keys.clear();
    addSortColumn(column, order);
    applySort();
}

void TSortProxy::applySort()
{
    if (m_pending && m_model && m_model->pendingRows()) {
        QList<TSortKey> keys;
        for (const TSortKey &k : m_keys)
            if (k.column >= 0 && k.column < m_model->columnCount())
                keys << k;
        // The first rows of a table shown while the rest is read keep the first order; the keys
        // order the whole table once it takes their place.
        if (m_model->pendingRows()->isFirstRows()) {
            m_keys = keys;
            std::vector<int> order = m_model->pendingRows()->order(keys);
            if (m_rowCountUntilReset < 0 && order.size() == m_toSource.size() && order != m_toSource)
                showOrder(std::move(order));
            return;
        }
        // The order on show is the one taken with the rows for these keys: it stands.
        if (m_takenKeys && *m_takenKeys == keys && m_rowCountUntilReset < 0) {
            m_keys = keys;
            m_model->pendingRows()->dropOrderOnThread();
            setSorting(false);
            return;
        }
        // The rows not in memory are ordered by their key columns alone; an order worked out
        // already is taken as it is held.
        if (const std::vector<int> *held = m_model->pendingRows()->heldOrder(keys);
            held && held->size() == m_toSource.size()) {
            m_keys = keys;
            // In place of an order still being worked out for other keys.
            m_model->pendingRows()->dropOrderOnThread();
            setSorting(false);
            if (*held != m_toSource)
                showOrderOf(*held);
            return;
        }
        // A table too large to hold: the order is worked out on a thread while the rows keep the
        // order on show; the keys are those asked for from now on.
        if (TPendingRows *pending = m_model->pendingRows(); pending->ordersOnThread() && !keys.isEmpty()) {
            m_keys = keys;
            connect(pending, &TPendingRows::orderArrived, this, &TSortProxy::pendingOrderArrived, Qt::UniqueConnection);
            connect(pending, &TPendingRows::orderNotRead, this, &TSortProxy::pendingOrderNotRead, Qt::UniqueConnection);
            pending->orderOnThread(keys);
            setSorting(pending->orderOnThreadKeys() != nullptr);
            return;
        }
        m_model->pendingRows()->dropOrderOnThread();
        setSorting(false);
        std::vector<int> order = m_model->pendingRows()->order(keys);
        if (order.size() == m_toSource.size()) {
            m_keys = keys;
            if (order != m_toSource)
                showOrder(std::move(order));
            return;
        }
        // The table has changed since the rows on show were told: they are read anew (outdated()),
        // not read whole here.
        if (m_model->pendingRows()->isOutdated())
            return;
        waitForRows();
    }
    const TRowSet *rows = m_model ? m_model->rowSet() : nullptr;
    if (!rows || rows->rowCount() == 0)
        return;
    QList<TSortKey> keys;
    for (const TSortKey &k : m_keys)
        if (k.column >= 0 && k.column < rows->columnCount())
            keys << k;
    std::vector<int> order;
    if (!orderFromMemo(*rows, keys, order)) {
        order = sortedRows(*rows, keys);
        ++m_sortsDone;
        rememberOrder(*rows, keys, order);
    }
    showOrder(std::move(order));
}

void TSortProxy::setSorting(bool sorting)
{
    if (m_sorting == sorting)
        return;
    m_sorting = sorting;
    Q_EMIT sortingChanged(sorting);
}

void TSortProxy::pendingOrderArrived(TPendingRows *pending, const QList<TSortKey> &keys)
{
    if (!m_sorting || !m_model || m_model->pendingRows() != pending || !m_pending || keys != m_keys)
        return;
    const std::vector<int> *held = pending->heldOrder(keys);
    if (!held || held->size() != m_toSource.size() || m_rowCountUntilReset >= 0) {
        setSorting(false);
        return;
    }
    if (*held != m_toSource)
        showOrderOf(*held);
    setSorting(false);
    Q_EMIT sortApplied();
}

void TSortProxy::pendingOrderNotRead(TPendingRows *pending)
{
    if (m_model && m_model->pendingRows() == pending)
        setSorting(false);
}

void TSortProxy::showOrder(std::vector<int> order)
{
    changeOrder([&] { m_toSource = std::move(order); });
}

void TSortProxy::showOrderOf(const std::vector<int> &order)
{
    changeOrder([&] {
        RoomFor(m_toSource, order.size());
        m_toSource.assign(order.begin(), order.end());
        m_entriesFilled += order.size();
    });
}

void TSortProxy::changeOrder(const std::function<void()> &setOrder)
{
    Q_EMIT layoutAboutToBeChanged(QList<QPersistentModelIndex>(), QAbstractItemModel::VerticalSortHint);
    const QModelIndexList persistent = persistentIndexList();
    QList<QPair<int, int>> persistentSource; // source row, column
    persistentSource.reserve(persistent.size());
    for (const QModelIndex &i : persistent)
        persistentSource.append({sourceRow(i.row()), i.column()});

    setOrder();
    m_takenKeys.reset();
    RoomFor(m_fromSource, m_toSource.size());
    m_fromSource.assign(m_toSource.size(), -1);
    for (size_t i = 0; i < m_toSource.size(); ++i)
        m_fromSource[size_t(m_toSource[i])] = int(i);
    m_entriesFilled += m_toSource.size();

    QModelIndexList to;
    to.reserve(persistent.size());
    for (const auto &p : persistentSource)
        to.append(index(shownRow(p.first), p.second));
    changePersistentIndexList(persistent, to);
    Q_EMIT layoutChanged(QList<QPersistentModelIndex>(), QAbstractItemModel::VerticalSortHint);
}

bool TSortProxy::orderFromMemo(const TRowSet &rows, const QList<TSortKey> &keys, std::vector<int> &order)
{
    if (keys.isEmpty())
        return false;
    const size_t n = size_t(rows.rowCount());
    for (auto it = m_memos.begin(); it != m_memos.end(); ++it) {
        if (it->keys == keys && it->serial == rows.serial() && it->toSource.size() == n) {
            order = it->toSource;
            std::rotate(m_memos.begin(), it, it + 1);
            return true;
        }
    }
    const TRowSet::Derivation &d = rows.derivation();
    if (d.kind == TRowSet::NotDerived)
        return false;
    const SortMemo *memo = nullptr;
    for (const SortMemo &m : m_memos)
        if (m.keys == keys && m.serial == d.base)
            memo = &m;
    const size_t before = d.kind == TRowSet::RowAppended ? n - 1 : n;
    if (!memo || memo->toSource.size() != before || d.row < 0 || size_t(d.row) >= n)
        return false;
    // Every other row holds what it held in the memo's rows: their order stands, and the one
    // row goes where a stable sort puts it (ties decided by the row number, as in sortedRows).
    const int moved = d.row;
    const RowsBefore less{rows, keys};
    std::vector<int> others;
    others.reserve(n);
    for (int r : memo->toSource)
        if (r != moved)
            others.push_back(r);
    if (others.size() + 1 != n)
        return false;
    const auto at = std::lower_bound(others.begin(), others.end(), moved, less);
    others.insert(at, moved);
    order = std::move(others);
    rememberOrder(rows, keys, order);
    return true;
}

void TSortProxy::rememberOrder(const TRowSet &rows, const QList<TSortKey> &keys, const std::vector<int> &order)
{
    if (keys.isEmpty())
        return;
    for (auto it = m_memos.begin(); it != m_memos.end(); ++it) {
        if (it->keys == keys && it->serial == rows.serial()) {
            m_memos.erase(it);
            break;
        }
    }
    m_memos.insert(m_memos.begin(), SortMemo{rows.serial(), keys, order});
    if (m_memos.size() > kMemos)
        m_memos.pop_back();
}

namespace {

// The order of the rows by one column that holds only numbers and nulls (whole numbers no larger
// than doubles hold exactly), as the general sort gives it: nulls first, numbers by value, equal
// ones in row order (descending: numbers from the largest, then the nulls). A stable radix sort
// on the bits of each number; false (nothing done) for any other column.
bool SortedByNumber(const TRowSet &rows, int column, bool descending, std::vector<int> &order)
{
    const int n = rows.rowCount();
    struct Item {
        quint64 key;
        int row;
    };
    std::unique_ptr<Item[]> items(new Item[size_t(n)]);
    std::vector<int> nulls;
    size_t numbers = 0;
    for (int r = 0; r < n; ++r) {
        double d = 0;
        switch (rows.type(r, column)) {
        case TRowSet::Null:
            nulls.push_back(r);
            continue;
        case TRowSet::Integer: {
            const qint64 v = rows.integer(r, column);
            if (v > (qint64(1) << 53) || v < -(qint64(1) << 53))
                return false;
            d = double(v);
            break;
        }
        case TRowSet::Real:
            d = rows.real(r, column);
            break;
        default:
            return false;
        }
        if (d == 0)
            d = 0.0; // -0 equals 0
        quint64 bits = 0;
        std::memcpy(&bits, &d, sizeof bits);
        // Unsigned keys in the numbers' order (the largest first when descending).
        bits = (bits >> 63) ? ~bits : bits | (quint64(1) << 63);
        items[numbers++] = Item{descending ? ~bits : bits, r};
    }
    std::unique_ptr<Item[]> other(new Item[numbers]);
    constexpr int kBits = 11;
    constexpr quint64 kMask = (quint64(1) << kBits) - 1;
    size_t count[size_t(1) << kBits];
    for (int shift = 0; shift < 64; shift += kBits) {
        std::fill(std::begin(count), std::end(count), 0);
        for (size_t i = 0; i < numbers; ++i)
            ++count[(items[i].key >> shift) & kMask];
        // A digit the same in every number changes nothing.
        if (numbers == 0 || count[(items[0].key >> shift) & kMask] == numbers)
            continue;
        size_t at = 0;
        for (size_t &c : count) {
            const size_t here = c;
            c = at;
            at += here;
        }
        for (size_t i = 0; i < numbers; ++i)
            other[count[(items[i].key >> shift) & kMask]++] = items[i];
        items.swap(other);
    }
    order.clear();
    order.reserve(size_t(n));
    if (!descending)
        order.insert(order.end(), nulls.begin(), nulls.end());
    for (size_t i = 0; i < numbers; ++i)
        order.push_back(items[i].row);
    if (descending)
        order.insert(order.end(), nulls.begin(), nulls.end());
    return true;
}

// Dense ranks of one column: rank[row] orders the rows as TRowSet::compare does (null, numbers
// by value, texts and blobs byte by byte), equal cells sharing a rank. Returns the number of ranks.
quint32 DenseRanks(const TRowSet &rows, int column, std::vector<quint32> &rank)
{
    const int n = rows.rowCount();
    bool nulls = false;
    std::vector<int> numbers;
    std::vector<std::pair<std::string_view, int>> texts[2]; // texts, blobs
    bool allReal = true, allInteger = true;
    for (int r = 0; r < n; ++r) {
        switch (rows.type(r, column)) {
        case TRowSet::Null:
            nulls = true;
            rank[size_t(r)] = 0;
            break;
        case TRowSet::Integer:
            allReal = false;
            numbers.push_back(r);
            break;
        case TRowSet::Real:
            allInteger = false;
            numbers.push_back(r);
            break;
        case TRowSet::Text:
        case TRowSet::Blob: {
            const QByteArrayView b = rows.bytes(r, column);
            texts[rows.type(r, column) == TRowSet::Blob].emplace_back(std::string_view(b.data(), size_t(b.size())), r);
            break;
        }
        }
    }
    quint32 next = nulls ? 1 : 0;
    // Numbers: by value (whole numbers exactly, mixed kinds as TRowSet::compare has them).
    if (!numbers.empty()) {
        if (allReal || allInteger) {
            std::vector<std::pair<double, int>> keyed;
            std::vector<std::pair<qint64, int>> whole;
            if (allReal) {
                keyed.reserve(numbers.size());
                for (int r : numbers) {
                    double d = 0;
                    rows.toNumber(r, column, &d);
                    keyed.emplace_back(d, r);
                }
                std::sort(keyed.begin(), keyed.end());
                for (size_t i = 0; i < keyed.size(); ++i) {
                    if (i > 0 && keyed[i].first != keyed[i - 1].first)
                        ++next;
                    rank[size_t(keyed[i].second)] = next;
                }
            } else {
                whole.reserve(numbers.size());
                for (int r : numbers)
                    whole.emplace_back(rows.value(r, column).toLongLong(), r);
                std::sort(whole.begin(), whole.end());
                for (size_t i = 0; i < whole.size(); ++i) {
                    if (i > 0 && whole[i].first != whole[i - 1].first)
                        ++next;
                    rank[size_t(whole[i].second)] = next;
                }
            }
        } else {
            std::sort(numbers.begin(), numbers.end(), [&](int a, int b) { return rows.compare(a, b, column) < 0; });
            for (size_t i = 0; i < numbers.size(); ++i) {
                if (i > 0 && rows.compare(numbers[i - 1], numbers[i], column) != 0)
                    ++next;
                rank[size_t(numbers[i])] = next;
            }
        }
        ++next;
    }
    // Texts, then blobs: byte by byte, the shorter first when one begins the other (as
    // std::string_view orders them: its characters compare as unsigned bytes).
    // The distinct values are found by hashing and only they are sorted (a column of a large
    // ledger holds few distinct texts).
    for (auto &group : texts) {
        if (group.empty())
            continue;
        std::unordered_map<std::string_view, quint32> ids;
        std::vector<std::string_view> distinct;
        std::vector<quint32> idOf(group.size());
        for (size_t i = 0; i < group.size(); ++i) {
            const auto [at, added] = ids.try_emplace(group[i].first, quint32(distinct.size()));
            if (added)
                distinct.push_back(group[i].first);
            idOf[i] = at->second;
        }
        std::vector<quint32> byValue(distinct.size());
        std::iota(byValue.begin(), byValue.end(), 0u);
        std::sort(byValue.begin(), byValue.end(), [&](quint32 a, quint32 b) { return distinct[a] < distinct[b]; });
        std::vector<quint32> rankOfId(distinct.size());
        for (size_t i = 0; i < byValue.size(); ++i)
            rankOfId[byValue[i]] = next + quint32(i);
        for (size_t i = 0; i < group.size(); ++i)
            rank[size_t(group[i].second)] = rankOfId[idOf[i]];
        next += quint32(distinct.size());
    }
    return next;
}

} // namespace

std::vector<int> TSortProxy::sortedRows(const TRowSet &rows, const QList<TSortKey> &keys)
{
    const int n = rows.rowCount();
    std::vector<int> order(static_cast<size_t>(n));
    std::iota(order.begin(), order.end(), 0);
    if (keys.isEmpty() || n < 2)
        return order;
    // Rows equal on every key keep their result-set order: the row number decides last, so
    // the order is total and any sort is stable.
    const RowsBefore less{rows, keys};
    // Ledgers are mostly entered in date order: keep the rows that already follow each other,
    // sort only the others (entered late) and merge the two.
    std::vector<int> kept, late;
    kept.reserve(size_t(n));
    bool mostlyInOrder = true;
    for (int r = 0; r < n && mostlyInOrder; ++r) {
        if (kept.empty() || !less(r, kept.back()))
            kept.push_back(r);
        else
            late.push_back(r);
        // Checked once a good part has been seen: most rows out of order is a sort of its own.
        mostlyInOrder = r < 1024 || late.size() * 4 <= size_t(r);
    }
    if (mostlyInOrder) {
        if (late.empty())
            return kept;
        std::sort(late.begin(), late.end(), less);
        std::merge(kept.begin(), kept.end(), late.begin(), late.end(), order.begin(), less);
        return order;
    }
    // One column of numbers: a radix sort on the numbers themselves.
    if (keys.size() == 1 && SortedByNumber(rows, keys.first().column, keys.first().order == Qt::DescendingOrder, order))
        return order;
    // Otherwise one stable counting sort per key on the key's ranks, the last key first: the
    // same order, in time linear in the rows but for ranking each column's values.
    std::vector<quint32> rank(static_cast<size_t>(n));
    std::vector<int> sorted(static_cast<size_t>(n));
    for (auto k = keys.crbegin(); k != keys.crend(); ++k) {
        const quint32 count = DenseRanks(rows, k->column, rank);
        if (k->order == Qt::DescendingOrder)
            for (quint32 &x : rank)
                x = count - 1 - x;
        std::vector<size_t> start(size_t(count) + 1, 0);
        for (int r = 0; r < n; ++r)
            ++start[size_t(rank[size_t(r)]) + 1];
        for (size_t i = 1; i < start.size(); ++i)
            start[i] += start[i - 1];
        for (int r : order)
            sorted[start[rank[size_t(r)]]++] = r;
        order.swap(sorted);
    }
    return order;
}

void TSortProxy::setCellColorCallback(TCellColorFunc callback)
{
    m_color = std::move(callback);
    if (rowCount() > 0 && columnCount() > 0)
        Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1), {Qt::BackgroundRole});
}

int TSortProxy::sourceRow(int shownRow) const
{
    return shownRow >= 0 && size_t(shownRow) < m_toSource.size() ? m_toSource[size_t(shownRow)] : -1;
}

int TSortProxy::shownRow(int sourceRow) const
{
    return sourceRow >= 0 && size_t(sourceRow) < m_fromSource.size() ? m_fromSource[size_t(sourceRow)] : -1;
}

QModelIndex TSortProxy::index(int row, int column, const QModelIndex &parent) const
{
    if (parent.isValid() || row < 0 || column < 0 || row >= rowCount() || column >= columnCount())
        return QModelIndex();
    return createIndex(row, column);
}

QModelIndex TSortProxy::parent(const QModelIndex &) const
{
    return QModelIndex();
}

int TSortProxy::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid())
        return 0;
    return m_rowCountUntilReset >= 0 ? m_rowCountUntilReset : int(m_toSource.size());
}

int TSortProxy::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() || !m_model ? 0 : m_model->columnCount();
}

QModelIndex TSortProxy::mapToSource(const QModelIndex &proxyIndex) const
{
    if (!proxyIndex.isValid() || !m_model)
        return QModelIndex();
    return m_model->index(sourceRow(proxyIndex.row()), proxyIndex.column());
}

QModelIndex TSortProxy::mapFromSource(const QModelIndex &sourceIndex) const
{
    if (!sourceIndex.isValid())
        return QModelIndex();
    return index(shownRow(sourceIndex.row()), sourceIndex.column());
}

QVariant TSortProxy::data(const QModelIndex &index, int role) const
{
    if (role == Qt::BackgroundRole) {
        if (!m_color || !m_model || !index.isValid())
            return QVariant();
        const int row = sourceRow(index.row());
        if (row < 0)
            return QVariant();
        const QColor c = m_color(*m_model, row, index.column(), index.row());
        return c.isValid() ? QVariant(c) : QVariant();
    }
    return QAbstractProxyModel::data(index, role);
}

Qt::ItemFlags TSortProxy::flags(const QModelIndex &index) const
{
    return index.isValid() ? Qt::ItemIsSelectable | Qt::ItemIsEnabled : Qt::NoItemFlags;
}

QVariant TSortProxy::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Vertical) {
        if (role == Qt::DisplayRole)
            return section + 1;
        return QVariant();
    }
    return m_model ? m_model->headerData(section, orientation, role) : QVariant();
}
