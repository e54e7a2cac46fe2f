#include "platform/TPendingRows.h"

#include "platform/TRowSet.h"

TPendingRows::TPendingRows(int rowCount, std::shared_ptr<const TRowSet> window, QList<TSortKey> keys,
                           std::vector<NumberRange> ranges, Reader reader, Fallback fallback)
    : m_rowCount(rowCount), m_window(std::move(window)), m_keys(std::move(keys)), m_ranges(std::move(ranges)),
      m_fallback(std::move(fallback)), m_reader(std::move(reader))
{
    m_thread = std::thread([this] { read(); });
}

TPendingRows::~TPendingRows()
{
    m_stop = true;
    m_thread.join();
}

namespace {
std::function<void()> g_beforeReading;
std::function<void(bool)> g_afterReading;
} // namespace

void TPendingRows::SetBeforeReadingHook(std::function<void()> hook)
{
    g_beforeReading = std::move(hook);
}

void TPendingRows::SetAfterReadingHook(std::function<void(bool whole)> hook)
{
    g_afterReading = std::move(hook);
}

void TPendingRows::read()
{
    if (g_beforeReading)
        g_beforeReading();
    Arrival read;
    try {
        read.rows = m_reader(m_stop);
        if (g_afterReading)
            g_afterReading(read.rows && read.rows->rowCount() == m_rowCount);
        if (read.rows && read.rows->rowCount() == m_rowCount && !m_stop) {
            read.order = TSortProxy::sortedRows(*read.rows, m_keys);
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

bool TPendingRows::readFailed()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_finished && m_failed;
}

void TPendingRows::restart(Reader reader)
{
    if (!readFailed() || m_arrived || m_arriving)
        return;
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

const TPendingRows::Arrival &TPendingRows::arrival()
{
    if (m_arrived || m_arriving)
        return m_arrival;
    m_arriving = true;
    {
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
        m_arrival.order = m_arrival.rows ? TSortProxy::sortedRows(*m_arrival.rows, m_keys) : std::vector<int>();
    }
    m_arrived = true;
    m_arriving = false;
    Q_EMIT rowsArrived(this);
    return m_arrival;
}
