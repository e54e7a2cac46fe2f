#include "platform/TPendingRows.h"

#include "platform/Errors.h"
#include "platform/TRowSet.h"

#include <algorithm>
#include <numeric>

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
            read.asShown = true;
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
        m_arrival.asShown = false;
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
        if (!m_arrival.asShown || row >= m_arrival.rows->rowCount())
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
