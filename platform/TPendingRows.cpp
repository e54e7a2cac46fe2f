#include "platform/TPendingRows.h"

#include "platform/Errors.h"
#include "platform/TRowSet.h"

#include <algorithm>
#include <limits>
#include <numeric>
#include <optional>

TPendingRows::TPendingRows(QStringList columnNames, int idColumn, std::vector<qint64> ids,
                           std::vector<NumberRange> ranges, PageReader pages, OrderReader orders, Reader reader,
                           Fallback fallback)
    : m_columnNames(std::move(columnNames)),
      m_idColumn(idColumn),
      m_ids(std::move(ids)),
      m_ranges(std::move(ranges)),
      m_pages(std::move(pages)),
      m_orders(std::move(orders)),
      m_fallback(std::move(fallback)),
      m_reader(std::move(reader))
{
    m_retry = new QTimer(this);
    m_retry->setSingleShot(true);
    m_retry->setInterval(kRetryMs);
    connect(m_retry, &QTimer::timeout, this, [this] {
        m_heldBack = false;
        if (!m_arrived && !m_outdated)
            Q_EMIT pagesReadable(this);
    });
    if (m_reader)
        m_thread = std::thread([this] { read(); });
}

TPendingRows::~TPendingRows()
{
    m_orderOnThread.work.reset();
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
}

namespace {
// The test hooks, set on the test's thread and run on the reading threads: each runs under the
// lock, so once a hook is set anew (or cleared) the one before it is neither running nor run again.
std::mutex g_hooksMutex;
std::function<void()> g_beforeReading;
std::function<void(bool)> g_afterReading;

void RunBeforeReading()
{
    const std::lock_guard<std::mutex> lock(g_hooksMutex);
    if (g_beforeReading)
        g_beforeReading();
}

void RunAfterReading(bool whole)
{
    const std::lock_guard<std::mutex> lock(g_hooksMutex);
    if (g_afterReading)
        g_afterReading(whole);
}
} // namespace

void TPendingRows::SetBeforeReadingHook(std::function<void()> hook)
{
    const std::lock_guard<std::mutex> lock(g_hooksMutex);
    g_beforeReading = std::move(hook);
}

void TPendingRows::SetAfterReadingHook(std::function<void(bool whole)> hook)
{
    const std::lock_guard<std::mutex> lock(g_hooksMutex);
    g_afterReading = std::move(hook);
}

void TPendingRows::read()
{
    RunBeforeReading();
    Arrival read;
    try {
        read.rows = m_reader(m_stop);
        RunAfterReading(read.rows && read.rows->rowCount() == rowCount());
        if (read.rows && read.rows->rowCount() == rowCount() && !m_stop) {
            read.sameReadingAsIds = true;
            for (const NumberRange &known : m_ranges)
                read.ranges.push_back(NumberRange::Of(*read.rows, known.column));
        } else {
            read.rows = nullptr;
        }
    } catch (...) {
        read = Arrival();
    }
    const bool ok = read.rows != nullptr;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_read = std::move(read);
        m_finished = true;
        m_failed = !ok;
    }
    m_done.notify_all();
    // Rows read are taken at the event loop's next turn; a reading that failed is done again only
    // where the rows are needed.
    if (m_stop)
        return;
    if (ok)
        QMetaObject::invokeMethod(this, [this] { arrival(); }, Qt::QueuedConnection);
    else
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (readFailed())
                    Q_EMIT readingStopped(this);
            },
            Qt::QueuedConnection);
}

void TPendingRows::markOutdated()
{
    if (m_outdated)
        return;
    m_outdated = true;
    QMetaObject::invokeMethod(
        this, [this] { Q_EMIT outdated(this); }, Qt::QueuedConnection);
}

bool TPendingRows::readFailed()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_finished && m_failed;
}

void TPendingRows::restart(Reader reader)
{
    if (!readFailed() || m_arrived || m_arriving)
        return;
    if (m_thread.joinable())
        m_thread.join();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_finished = false;
        m_failed = false;
        m_read = Arrival();
    }
    m_reader = std::move(reader);
    m_thread = std::thread([this] { read(); });
}

bool TPendingRows::numberRange(int column, bool *any, double *least, double *most) const
{
    for (const NumberRange &r : m_ranges) {
        if (r.column == column) {
            *any = r.any;
            *least = r.least;
            *most = r.most;
            return true;
        }
    }
    return false;
}

int TPendingRows::rowOfId(qint64 id) const
{
    // The ids are the rowids in rowid order: ascending.
    const auto found = std::lower_bound(m_ids.begin(), m_ids.end(), id);
    return found != m_ids.end() && *found == id ? int(found - m_ids.begin()) : -1;
}

const TPendingRows::Arrival &TPendingRows::arrival()
{
    if (m_arrived || m_arriving)
        return m_arrival;
    m_arriving = true;
    if (m_thread.joinable()) {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_done.wait(lock, [this] { return m_finished; });
        m_arrival = std::move(m_read);
    }
    if (!m_arrival.rows) {
        // Read anew where the rows are needed; what was shown so far is what they hold unless the
        // file has changed, and a fresh reading shows the file as it is.
        try {
            m_arrival.rows = m_fallback();
        } catch (...) {
            m_arriving = false;
            throw;
        }
        m_arrival.sameReadingAsIds = false;
    }
    m_arrived = true;
    m_arriving = false;
    m_held.clear(); // the pages are in the rows now
    Q_EMIT rowsArrived(this);
    return m_arrival;
}

const TRowSet *TPendingRows::rowHolding(int row, int *local) const
{
    if (row < 0 || size_t(row) >= m_ids.size())
        return nullptr;
    if (m_arrived && m_arrival.rows) {
        if (!m_arrival.sameReadingAsIds || row >= m_arrival.rows->rowCount())
            return nullptr;
        *local = row;
        return m_arrival.rows.get();
    }
    const int pageNumber = row / kPageRows;
    auto found = m_held.find(pageNumber);
    if (found == m_held.end()) {
        // Nothing is read while the file is held by another program (until the retry), nor once the
        // table has changed since the ids were read.
        if (m_heldBack || m_outdated) {
            m_missed = m_missed || m_heldBack;
            return nullptr;
        }
        const size_t first = size_t(pageNumber) * kPageRows;
        const size_t last = std::min(m_ids.size(), first + kPageRows) - 1;
        std::shared_ptr<const TRowSet> rows;
        if (m_pages) {
            try {
                rows = m_pages(m_ids[first], m_ids[last]);
            } catch (const EFileInUse &) {
                m_heldBack = true;
                m_missed = true;
                m_retry->start();
                return nullptr;
            } catch (const Outdated &) {
                const_cast<TPendingRows *>(this)->markOutdated();
                return nullptr;
            } catch (...) {
                rows = nullptr;
            }
        }
        if (!rows || m_idColumn < 0 || m_idColumn >= rows->columnCount())
            return nullptr;
        ++m_pagesRead;
        if (m_held.size() >= kPagesHeld) {
            auto oldest = m_held.begin();
            for (auto it = m_held.begin(); it != m_held.end(); ++it)
                if (it->second.used < oldest->second.used)
                    oldest = it;
            m_held.erase(oldest);
        }
        found = m_held.emplace(pageNumber, Page{std::move(rows), 0}).first;
    }
    found->second.used = ++m_uses;
    // The row by its id: where the table has changed since the ids were read, a row that has gone
    // is not there and one written since is not taken for another.
    const TRowSet &page = *found->second.rows;
    const qint64 id = m_ids[size_t(row)];
    auto idAt = [&page, this](int r) {
        return page.type(r, m_idColumn) == TRowSet::Integer ? page.integer(r, m_idColumn) : qint64(0);
    };
    int at = row - pageNumber * kPageRows;
    if (at < page.rowCount() && idAt(at) == id) {
        *local = at;
        return &page;
    }
    int low = 0, high = page.rowCount() - 1;
    while (low <= high) {
        const int mid = low + (high - low) / 2;
        const qint64 v = idAt(mid);
        if (v == id) {
            *local = mid;
            return &page;
        }
        if (v < id)
            low = mid + 1;
        else
            high = mid - 1;
    }
    return nullptr;
}

std::shared_ptr<const TRowSet> TPendingRows::rowsAt(const std::vector<int> &rows) const
{
    for (int r : rows)
        if (r < 0 || size_t(r) >= m_ids.size())
            return nullptr;
    auto out = std::make_shared<TRowSet>(m_columnNames);
    if (m_arrived && m_arrival.rows) {
        if (!m_arrival.sameReadingAsIds || m_arrival.rows->rowCount() != rowCount())
            return nullptr;
        for (int r : rows)
            out->appendRowOf(*m_arrival.rows, r);
        return out;
    }
    if (!m_rowsReader || m_outdated || m_idColumn < 0 || m_idColumn >= int(m_columnNames.size()))
        return nullptr;
    std::vector<qint64> ids;
    ids.reserve(rows.size());
    for (int r : rows)
        ids.push_back(m_ids[size_t(r)]);
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    // Each id's row: the row set read with it and its row there.
    std::unordered_map<qint64, std::pair<const TRowSet *, int>> found;
    std::vector<std::shared_ptr<const TRowSet>> parts;
    for (size_t from = 0; from < ids.size(); from += kRowsByIdAtOnce) {
        const std::vector<qint64> some(ids.begin() + std::ptrdiff_t(from),
                                       ids.begin() + std::ptrdiff_t(std::min(ids.size(), from + kRowsByIdAtOnce)));
        std::shared_ptr<const TRowSet> part;
        try {
            part = m_rowsReader(some);
        } catch (const EFileInUse &) {
            throw;
        } catch (const Outdated &) {
            const_cast<TPendingRows *>(this)->markOutdated();
            return nullptr;
        } catch (...) {
            return nullptr;
        }
        if (!part || part->columnNames() != m_columnNames)
            return nullptr;
        for (int r = 0; r < part->rowCount(); ++r)
            if (part->type(r, m_idColumn) == TRowSet::Integer)
                found.emplace(part->integer(r, m_idColumn), std::make_pair(part.get(), r));
        parts.push_back(std::move(part));
    }
    for (int r : rows) {
        const auto at = found.find(m_ids[size_t(r)]);
        if (at == found.end())
            return nullptr; // gone since the ids were read
        out->appendRowOf(*at->second.first, at->second.second);
    }
    return out;
}

const std::vector<int> *TPendingRows::heldOrder(const QList<TSortKey> &keys)
{
    for (auto it = m_orderMemo.begin(); it != m_orderMemo.end(); ++it) {
        if (it->keys == keys) {
            std::rotate(m_orderMemo.begin(), it, it + 1);
            return m_orderMemo.front().rows.size() == m_ids.size() ? &m_orderMemo.front().rows : nullptr;
        }
    }
    return nullptr;
}

std::vector<int> TPendingRows::order(const QList<TSortKey> &keys)
{
    for (auto it = m_orderMemo.begin(); it != m_orderMemo.end(); ++it) {
        if (it->keys == keys) {
            std::rotate(m_orderMemo.begin(), it, it + 1);
            return m_orderMemo.front().rows;
        }
    }
    std::vector<int> rows;
    if (keys.isEmpty()) {
        rows.resize(m_ids.size());
        std::iota(rows.begin(), rows.end(), 0);
        return rows;
    }
    if (m_orders && !m_outdated) {
        try {
            rows = m_orders(keys, m_ids);
        } catch (const EFileInUse &) {
            throw; // the user asked for the order: told that the file is held
        } catch (const Outdated &) {
            markOutdated();
            rows.clear();
        } catch (...) {
            rows.clear();
        }
    }
    if (rows.size() != m_ids.size())
        return {};
    keepOrder(keys, rows);
    return rows;
}

void TPendingRows::orderOnThread(const QList<TSortKey> &keys)
{
    if (!ordersOnThread() || m_outdated || keys.isEmpty())
        return;
    if (m_orderOnThread.active && m_orderOnThread.keys == keys)
        return;
    dropOrderOnThread();
    m_orderOnThread.active = true;
    m_orderOnThread.keys = keys;
    m_orderOnThread.tries = 0;
    ++m_orderOnThread.serial;
    startOrderOnThread();
}

void TPendingRows::dropOrderOnThread()
{
    // Dropped after the state is cleared: a work ending now finds nothing waiting for it.
    const std::shared_ptr<void> work = std::move(m_orderOnThread.work);
    m_orderOnThread.work.reset();
    m_orderOnThread.active = false;
    m_orderOnThread.keys.clear();
    ++m_orderOnThread.serial;
}

void TPendingRows::startOrderOnThread()
{
    ++m_orderOnThread.tries;
    const quint64 serial = m_orderOnThread.serial;
    m_orderOnThread.work = m_orderStarter(m_orderOnThread.keys, [this, serial](std::vector<int> rows, bool outdated) {
        if (m_orderOnThread.serial == serial)
            orderOnThreadDone(std::move(rows), outdated);
    });
    if (!m_orderOnThread.work && m_orderOnThread.active && m_orderOnThread.serial == serial)
        orderOnThreadDone({}, false); // it could not begin now
}

void TPendingRows::orderOnThreadDone(std::vector<int> rows, bool outdated)
{
    // Kept until this call has returned: it may run inside the work's own ending.
    const std::shared_ptr<void> work = std::move(m_orderOnThread.work);
    m_orderOnThread.work.reset();
    const QList<TSortKey> keys = m_orderOnThread.keys;
    if (!outdated && !m_outdated && rows.size() == m_ids.size()) {
        m_orderOnThread.active = false;
        m_orderOnThread.keys.clear();
        keepOrder(keys, std::move(rows));
        Q_EMIT orderArrived(this, keys);
        return;
    }
    if (outdated || m_outdated || m_orderOnThread.tries >= kOrderTries) {
        m_orderOnThread.active = false;
        m_orderOnThread.keys.clear();
        if (outdated)
            markOutdated();
        Q_EMIT orderNotRead(this);
        return;
    }
    // Stopped by a write of the program, or the file held by another program: tried again soon.
    const quint64 serial = m_orderOnThread.serial;
    QTimer::singleShot(kRetryMs, this, [this, serial] {
        if (m_orderOnThread.active && m_orderOnThread.serial == serial && !m_orderOnThread.work)
            startOrderOnThread();
    });
}

void TPendingRows::offerShownOrder(ShownOrder order)
{
    if (order.toSource.size() != m_ids.size() || order.fromSource.size() != m_ids.size() || m_ids.empty())
        return;
    m_shownOrder = std::move(order);
}

TPendingRows::ShownOrder TPendingRows::takeShownOrder()
{
    ShownOrder taken = std::move(m_shownOrder);
    m_shownOrder = ShownOrder();
    return taken;
}

void TPendingRows::keepOrder(const QList<TSortKey> &keys, std::vector<int> rows)
{
    if (rows.size() != m_ids.size())
        return;
    for (auto it = m_orderMemo.begin(); it != m_orderMemo.end(); ++it) {
        if (it->keys == keys) {
            m_orderMemo.erase(it);
            break;
        }
    }
    m_orderMemo.insert(m_orderMemo.begin(), Order{keys, std::move(rows)});
    if (m_orderMemo.size() > kOrdersHeld)
        m_orderMemo.pop_back();
}

namespace {
std::atomic<quint64> g_rowsReadToPlace{0};

// The vector itself where nothing else holds what it belongs to (left empty), else a copy; with
// room for more items, so that a few later writes do not copy it again.
template <class T>
std::vector<T> TakeOrCopy(std::vector<T> &from, bool take)
{
    const size_t room = from.size() + from.size() / 64 + 64;
    std::vector<T> out;
    if (take) {
        out = std::move(from);
        from.clear();
        if (out.capacity() < out.size() + 1)
            out.reserve(room);
        return out;
    }
    out.reserve(room);
    out.assign(from.begin(), from.end());
    return out;
}
} // namespace

quint64 TPendingRows::RowsReadToPlace()
{
    return g_rowsReadToPlace;
}

std::shared_ptr<TPendingRows> TPendingRows::WithWrite(std::shared_ptr<TPendingRows> from, const Write &write,
                                                      const RowReader &rowOf, PageReader pages, OrderReader orders,
                                                      Fallback fallback)
{
    // Only rows shown from their ids alone: rows read whole (or being read) are kept by their reader.
    if (!from || from->m_reader || from->m_thread.joinable() || from->m_arrived || from->m_arriving || from->m_outdated)
        return nullptr;
    const int idColumn = from->m_idColumn;
    const int columns = int(from->m_columnNames.size());
    const bool removed = write.kind == Write::Removed;
    const TRowSet *written = write.row.get();
    if (idColumn < 0 || idColumn >= columns)
        return nullptr;
    if (!removed
        && (!written || written->rowCount() != 1 || written->columnNames() != from->m_columnNames
            || written->type(0, idColumn) != TRowSet::Integer || written->integer(0, idColumn) != write.id))
        return nullptr;
    for (const Order &o : from->m_orderMemo)
        for (const TSortKey &k : o.keys)
            if (k.column < 0 || k.column >= columns)
                return nullptr;
    const size_t n = from->m_ids.size();
    // The written row's source row (the same before and after the write, but for a row added).
    int row = -1;
    if (write.kind == Write::Added) {
        if ((n > 0 && from->m_ids.back() >= write.id) || n >= size_t(std::numeric_limits<int>::max()))
            return nullptr; // a reading would not put it last
        row = int(n);
    } else {
        row = from->rowOfId(write.id);
        if (row < 0)
            return nullptr;
    }

    // Nothing else holds the rows (the caller gave its only hold): their ids and orders are taken.
    const bool take = from.use_count() == 1;
    std::vector<qint64> ids = TakeOrCopy(from->m_ids, take);
    if (write.kind == Write::Added)
        ids.push_back(write.id);
    else if (removed)
        ids.erase(ids.begin() + row);

    // Whether the row at source row `other` (an unwritten row, the same before and after) goes
    // before the written row in the order of `keys`, as TSortProxy orders the whole rows: by the
    // keys, then by the source row.
    std::unordered_map<qint64, std::shared_ptr<const TRowSet>> read;
    auto goesBefore = [&](int other, const QList<TSortKey> &keys) -> std::optional<bool> {
        const qint64 id = ids[size_t(other)];
        auto found = read.find(id);
        if (found == read.end()) {
            ++g_rowsReadToPlace;
            std::shared_ptr<const TRowSet> r;
            try {
                r = rowOf(id);
            } catch (...) {
                r = nullptr;
            }
            if (!r || r->rowCount() != 1 || r->columnNames() != from->m_columnNames)
                return std::nullopt;
            found = read.emplace(id, std::move(r)).first;
        }
        // Both rows side by side in one row set, compared as a sort of the whole rows compares them.
        TRowSet pair(from->m_columnNames);
        pair.appendRowOf(*found->second, 0);
        pair.appendRowOf(*written, 0);
        for (const TSortKey &k : keys) {
            const int c = pair.compare(0, 1, k.column);
            if (c != 0)
                return k.order == Qt::AscendingOrder ? c < 0 : c > 0;
        }
        return other < row;
    };
    std::vector<Order> memo;
    for (Order &o : from->m_orderMemo) {
        if (o.rows.size() != n)
            return nullptr;
        Order carried{o.keys, TakeOrCopy(o.rows, take)};
        std::vector<int> &order = carried.rows;
        if (write.kind != Write::Added) {
            const auto at = std::find(order.begin(), order.end(), row);
            if (at == order.end())
                return nullptr;
            order.erase(at);
        }
        if (removed) {
            for (int &r : order)
                r -= r > row;
        } else {
            // The first place whose row does not go before the written row.
            size_t low = 0, high = order.size();
            while (low < high) {
                const size_t mid = low + (high - low) / 2;
                const std::optional<bool> before = goesBefore(order[mid], carried.keys);
                if (!before)
                    return nullptr;
                if (*before)
                    low = mid + 1;
                else
                    high = mid;
            }
            order.insert(order.begin() + std::ptrdiff_t(low), row);
        }
        memo.push_back(std::move(carried));
    }

    // The ranges widened by the written row's numbers; where a row leaves an extreme they stay.
    std::vector<NumberRange> ranges = from->m_ranges;
    if (!removed) {
        for (NumberRange &r : ranges) {
            double number = 0;
            if (r.column < 0 || r.column >= columns || !written->toNumber(0, r.column, &number))
                continue;
            r.least = r.any ? qMin(r.least, number) : number;
            r.most = r.any ? qMax(r.most, number) : number;
            r.any = true;
        }
    }

    auto carried = std::make_shared<TPendingRows>(from->m_columnNames, idColumn, std::move(ids), std::move(ranges),
                                                  std::move(pages), std::move(orders), Reader(), std::move(fallback));
    carried->m_orderMemo = std::move(memo);
    // The pages the write did not touch hold what the table holds now: those before the row
    // removed, or all but the row's own.
    const int writtenPage = row / kPageRows;
    for (auto &[number, page] : from->m_held) {
        if (number == writtenPage || (removed && number > writtenPage))
            continue;
        carried->m_held.emplace(number, take ? std::move(page) : page);
    }
    carried->m_uses = from->m_uses;
    if (take)
        from->m_held.clear();
    return carried;
}
