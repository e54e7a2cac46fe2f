#pragma once
// A large result set still being read on a thread of its own, with what a grid needs to show
// its first rows before the rest has arrived: the number of rows, the first rows in the order
// the grid shows them (the window) and the range of the number columns.
//
// The rows arrive either when the reading ends (the event loop's next turn takes them) or as
// soon as anything needs them (arrival() waits for the reading): either way rowsArrived() is
// sent at once, on the thread the object lives on, to everything showing the rows, which
// takes the rows in their place. A reading that fails or finds the file changed is done again
// by the fallback, on the calling thread.
#include <QList>
#include <QObject>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/TNumberRange.h"
#include "platform/TSortProxy.h"

class TRowSet;

class TPendingRows : public QObject {
    Q_OBJECT
public:
    // Before the rows are read the rows holding the extremes are not counted.
    using NumberRange = TNumberRange;
    struct Arrival {
        std::shared_ptr<const TRowSet> rows;
        std::vector<int> order; // the rows in the order of keys()
        // The number columns' ranges over the rows read, with how many rows hold each extreme
        // (empty where the rows were read again on the object's thread).
        std::vector<NumberRange> ranges;
    };
    // Reads the rows on the thread (null: the reading failed or the file changed); `stop` is set
    // when nobody needs them any more.
    using Reader = std::function<std::shared_ptr<const TRowSet>(const std::atomic_bool &stop)>;
    // Reads the rows on the object's thread after the reader failed; it may throw.
    using Fallback = std::function<std::shared_ptr<const TRowSet>()>;

    TPendingRows(int rowCount, std::shared_ptr<const TRowSet> window, QList<TSortKey> keys,
                 std::vector<NumberRange> ranges, Reader reader, Fallback fallback);
    ~TPendingRows() override;

    int rowCount() const { return m_rowCount; }
    // The first rows in the order of keys() (fewer than rowCount()), with the columns of the rows.
    const std::shared_ptr<const TRowSet> &window() const { return m_window; }
    const QList<TSortKey> &keys() const { return m_keys; }
    // The range of a number column as known before the rows arrive; false when not known.
    bool numberRange(int column, bool *any, double *least, double *most) const;

    bool hasArrived() const { return m_arrived; }
    // Tests: runs on the reading thread before each reading begins, and after it with whether the
    // reader read every row.
    static void SetBeforeReadingHook(std::function<void()> hook);
    static void SetAfterReadingHook(std::function<void(bool whole)> hook);
    // The reading on the thread has ended without the rows (the rows are read again when needed).
    bool readFailed();
    // Reads the rows again on a thread with another reader, after a reading that failed (a write
    // of the program stops the reading; what was shown still holds where the rows have not
    // changed since, which the caller knows).
    void restart(Reader reader);
    // The rows: waits for the reading (or reads them again) the first time.
    const Arrival &arrival();

Q_SIGNALS:
    void rowsArrived(TPendingRows *pending);
    // The reading on the thread ended without the rows (sent at the event loop's next turn).
    void readingStopped(TPendingRows *pending);

private:
    void read();

    int m_rowCount;
    std::shared_ptr<const TRowSet> m_window;
    QList<TSortKey> m_keys;
    std::vector<NumberRange> m_ranges;
    Fallback m_fallback;
    Reader m_reader;

    std::mutex m_mutex;
    std::condition_variable m_done;
    bool m_finished = false;
    bool m_failed = false;
    Arrival m_read; // what the thread read, once m_finished
    std::atomic_bool m_stop{false};
    std::thread m_thread;

    bool m_arrived = false;
    bool m_arriving = false;
    Arrival m_arrival;
};
