#pragma once
// A large result set (the whole table of a ledger) shown before its rows are all in memory. What a
// grid needs is there at once: the number of rows, the ids of the rows (in the order of the result
// set, the rowid order), the range of the number columns, and the order of the rows by any keys
// (read with only the key columns). The rows themselves are read a page at a time where they are
// looked at, so scrolling, sorting and the current row never wait for the whole table.
//
// Where a reader is given, the whole rows are also read on a thread of its own; without one they
// are read only where something needs every row at once (arrival()). Either way, once there,
// rowsArrived() is sent at once, on the thread the object lives on, to everything showing the
// rows, which takes the rows in their place. A reading on the thread that fails, is stopped by a
// write or finds the file changed ends without rows (readingStopped()); its owner may begin it
// again on a thread (restart()). The fallback reads the rows on the calling thread only where
// something needs every row at once (arrival()).
#include <QList>
#include <QObject>
#include <QStringList>
#include <QTimer>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>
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
        // The rows were read at the state of the file the ids and the orders were read in: their
        // row numbers are the source rows shown so far, in every order worked out (the fallback's
        // reading may be newer).
        bool sameReadingAsIds = false;
        // The number columns' ranges over the rows read, with how many rows hold each extreme
        // (empty where the rows were read again on the object's thread).
        std::vector<NumberRange> ranges;
    };
    // Reads the rows on the thread (null: the reading failed or the file changed); `stop` is set
    // when nobody needs them any more.
    using Reader = std::function<std::shared_ptr<const TRowSet>(const std::atomic_bool &stop)>;
    // Reads the rows on the object's thread after the reader failed; it may throw.
    using Fallback = std::function<std::shared_ptr<const TRowSet>()>;
    // The rows whose ids run from `first` to `last`, in id order (null when they cannot be read).
    // It raises EFileInUse (platform/Errors.h) where another program holds the file: the page is
    // read again a moment later. It raises Outdated where the table has changed since the ids
    // were read: a page read now would show rows of another reading beside them.
    using PageReader = std::function<std::shared_ptr<const TRowSet>(qint64 first, qint64 last)>;
    struct Outdated {};
    // The rows of `ids` (ascending, each once), in id order, read in one go (not a page each); it
    // raises EFileInUse and Outdated as PageReader does.
    using RowsReader = std::function<std::shared_ptr<const TRowSet>(const std::vector<qint64> &ids)>;
    // The source rows (0-based, in the ids' order) in the order of the keys, as TSortProxy orders
    // the whole rows; empty when the order cannot be worked out (the rows are then read).
    // `ids` are the ids shown: an order read where the table holds other rows now is none.
    using OrderReader = std::function<std::vector<int>(const QList<TSortKey> &keys, const std::vector<qint64> &ids)>;

    // `ids` in the order of the result set; `idColumn` the column holding them.
    TPendingRows(QStringList columnNames, int idColumn, std::vector<qint64> ids, std::vector<NumberRange> ranges,
                 PageReader pages, OrderReader orders, Reader reader, Fallback fallback);
    ~TPendingRows() override;

    int rowCount() const { return int(m_ids.size()); }
    // The column holding the ids, and the source row of an id (-1 when no row holds it).
    int idColumn() const { return m_idColumn; }
    int rowOfId(qint64 id) const;
    // The id of source row `row` (0 when there is none).
    qint64 idOfRow(int row) const { return row >= 0 && size_t(row) < m_ids.size() ? m_ids[size_t(row)] : 0; }
    const QStringList &columnNames() const { return m_columnNames; }
    // The range of a number column as known before the rows arrive; false when not known.
    bool numberRange(int column, bool *any, double *least, double *most) const;
    // The rows that hold source row `row` and its row number among them: the whole rows once they
    // are here, otherwise its page (read now when not held); null when it cannot be read (the row
    // has gone meanwhile), when the file is held by another program (pagesReadable() follows once
    // pages may be read again; meanwhile no page is tried, so a paint never waits for the file), or
    // when the table has changed since the ids were read (outdated() has been sent).
    const TRowSet *rowHolding(int row, int *local) const;
    // Where rows scattered over the table are needed at once (a sample of them), they are read by
    // their ids with `reader`, a few hundred in each statement, rather than a page for each.
    void setRowsReader(RowsReader reader) { m_rowsReader = std::move(reader); }
    // The rows at source rows `rows` (in any order, a row more than once too), in that order, as
    // one row set: taken from the whole rows once they are here, otherwise read by their ids
    // (setRowsReader) whatever pages are held. Null where they cannot be given so: no reader, a
    // row that has gone, or the table changed since the ids were read (outdated() follows). Raises
    // EFileInUse where another program holds the file.
    std::shared_ptr<const TRowSet> rowsAt(const std::vector<int> &rows) const;
    // How many rows are read by their ids in one statement at most.
    static constexpr int kRowsByIdAtOnce = 500;
    // Whether a page could not be read because the file was held, and is tried again soon.
    bool readsHeldBack() const { return m_heldBack; }
    // Whether a row was asked for and not given because the file was held (what showed it empty
    // paints it again once the rows are here).
    bool rowsMissed() const { return m_missed; }
    // Whether the table has changed since the ids were read (nothing more is read for them).
    bool isOutdated() const { return m_outdated; }
    // How long the pages wait after the file was found held before they are tried again.
    static constexpr int kRetryMs = 200;
    // The source rows in the order of `keys` (worked out once for each of the last few orders);
    // empty when that cannot be done without the rows, or when the table has changed since the ids
    // were read (outdated() follows). Raises EFileInUse where another program holds the file.
    std::vector<int> order(const QList<TSortKey> &keys);
    // Keeps an order worked out with the ids (the first order shown).
    void keepOrder(const QList<TSortKey> &keys, std::vector<int> rows);
    // The rows are only the first ones of a table in the first order, shown while the rest is read:
    // they are shown in that order alone (another order waits for the whole table).
    void markFirstRows() { m_firstRows = true; }
    bool isFirstRows() const { return m_firstRows; }
    // The order of `keys` where it has been worked out already (null otherwise), without a copy;
    // valid until the next order is worked out or kept.
    const std::vector<int> *heldOrder(const QList<TSortKey> &keys);
    // The order these rows are shown in first, made ready where the ids were read (off the
    // window's thread): the source rows in the order of `keys`, and each source row's place in
    // that order. What shows the rows (TSortProxy) takes it once, as it is, rather than filling a
    // map of every row on the window's thread.
    struct ShownOrder {
        QList<TSortKey> keys;
        std::vector<int> toSource;
        std::vector<int> fromSource;
    };
    // Offers `order` (nothing where it is not an order of every row: a size differs).
    void offerShownOrder(ShownOrder order);
    // The order offered, taken away (empty vectors where none is offered).
    ShownOrder takeShownOrder();
    bool offersShownOrder() const { return !m_shownOrder.toSource.empty(); }
    // Pages read so far (tests: the rows are read where they are looked at).
    quint64 pagesRead() const { return m_pagesRead; }
    static constexpr int kPageRows = 64;

    bool hasArrived() const { return m_arrived; }
    // Whether the whole rows are being read on a thread of their own.
    bool readsOnThread() const { return m_thread.joinable(); }
    // Tests: runs on the reading thread before each reading begins, and after it with whether the
    // reader read every row. Safe to set from another thread while readings run: a hook set anew
    // (or cleared) is no longer running when the call returns. A hook must not set hooks itself.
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

    // One write of the program, the only change of the table since the ids were read: a row added
    // (its id larger than every id before it), a row modified, or a row removed.
    struct Write {
        enum Kind { Added, Modified, Removed };
        Kind kind = Added;
        qint64 id = 0;
        // Added, Modified: the row as the table holds it now, with the columns of these rows.
        std::shared_ptr<const TRowSet> row;
    };
    // A row of the table as it stands now, by its id, with the columns of these rows (null where
    // it cannot be read).
    using RowReader = std::function<std::shared_ptr<const TRowSet>(qint64 id)>;
    // Rows not yet in memory after the write, without reading the table again: the ids with the
    // row's id appended, kept or taken out; each order kept with the row put in its place, found
    // by comparing its keys with those of a few rows read by id (`rowOf`); the ranges widened by
    // the row's numbers (a row removed leaves them as they were: they only size the columns, and
    // a range a little wider than the rows' changes no text); every page held that the write did
    // not touch. `pages` and `orders` read at the state after the write. Null where `from` cannot
    // take it: its whole rows are read or being read, it is outdated, the id is not where the
    // write says, or a row cannot be read. Where nothing else holds `from` its ids and orders are
    // taken rather than copied, and `from` is left without rows.
    static std::shared_ptr<TPendingRows> WithWrite(std::shared_ptr<TPendingRows> from, const Write &write,
                                                   const RowReader &rowOf, PageReader pages, OrderReader orders,
                                                   Fallback fallback);
    // Tests: the rows read by id to put written rows in their place in the orders.
    static quint64 RowsReadToPlace();

    // An order worked out on a thread, for rows whose orders would otherwise be read here by a pass
    // over the whole table (a table too large to hold). `done` runs later on this object's thread
    // with the source rows in the order of the keys: empty where it could not be worked out,
    // `outdated` set where the table holds other rows now than the ids. What the starter returns
    // keeps the work going: once it is dropped the work stops and `done` never runs.
    using OrderDone = std::function<void(std::vector<int> rows, bool outdated)>;
    using OrderStarter = std::function<std::shared_ptr<void>(const QList<TSortKey> &keys, const OrderDone &done)>;
    void setOrderStarter(OrderStarter starter) { m_orderStarter = std::move(starter); }
    // Whether an order not yet held is worked out on a thread (orderOnThread) rather than here.
    bool ordersOnThread() const { return bool(m_orderStarter) && !m_firstRows; }
    // Begins to work out the order of `keys` on a thread, in place of an order being worked out
    // for other keys (nothing new begins where these keys are being worked out already).
    // orderArrived() follows once it is held (heldOrder()); orderNotRead() where it could not be
    // worked out (tried again a few times first) or the table has changed (outdated() follows).
    void orderOnThread(const QList<TSortKey> &keys);
    // Stops the order being worked out on a thread, if any.
    void dropOrderOnThread();
    // The keys of the order being worked out on a thread (null when none).
    const QList<TSortKey> *orderOnThreadKeys() const
    {
        return m_orderOnThread.active ? &m_orderOnThread.keys : nullptr;
    }
    // How many times an order has been tried on a thread before orderNotRead().
    static constexpr int kOrderTries = 5;

Q_SIGNALS:
    void rowsArrived(TPendingRows *pending);
    // The reading on the thread ended without the rows (sent at the event loop's next turn).
    void readingStopped(TPendingRows *pending);
    // Pages not read because the file was held may be read now (everything showing them paints
    // them again).
    void pagesReadable(TPendingRows *pending);
    // The table has changed since the ids were read: what shows them reads the table anew (sent
    // once, at the event loop's next turn).
    void outdated(TPendingRows *pending);
    // The order of `keys` worked out on a thread is held now (sent on the object's thread).
    void orderArrived(TPendingRows *pending, const QList<TSortKey> &keys);
    // The order being worked out on a thread could not be (or the table has changed).
    void orderNotRead(TPendingRows *pending);

private:
    void read();
    void markOutdated();

    QStringList m_columnNames;
    int m_idColumn;
    std::vector<qint64> m_ids;
    std::vector<NumberRange> m_ranges;
    PageReader m_pages;
    RowsReader m_rowsReader;
    OrderReader m_orders;
    Fallback m_fallback;
    Reader m_reader;

    // Pages read, by page number; the least recently used go first.
    struct Page {
        std::shared_ptr<const TRowSet> rows;
        quint64 used = 0;
    };
    static constexpr size_t kPagesHeld = 512;
    mutable std::unordered_map<int, Page> m_held;
    mutable quint64 m_uses = 0;
    mutable quint64 m_pagesRead = 0;
    // A page read found the file held by another program: none is tried until the retry.
    mutable bool m_heldBack = false;
    mutable bool m_missed = false;
    QTimer *m_retry = nullptr;
    // A page read found the table changed since the ids were read.
    mutable bool m_outdated = false;
    // The orders last worked out, the most recently used first.
    struct Order {
        QList<TSortKey> keys;
        std::vector<int> rows;
    };
    static constexpr size_t kOrdersHeld = 2;
    std::vector<Order> m_orderMemo;
    ShownOrder m_shownOrder;

    std::mutex m_mutex;
    std::condition_variable m_done;
    bool m_finished = false;
    bool m_failed = false;
    Arrival m_read; // what the thread read, once m_finished
    std::atomic_bool m_stop{false};
    std::thread m_thread;

    // The order being worked out on a thread.
    void startOrderOnThread();
    void orderOnThreadDone(std::vector<int> rows, bool outdated);
    OrderStarter m_orderStarter;
    struct OrderOnThread {
        bool active = false;
        QList<TSortKey> keys;
        std::shared_ptr<void> work; // null while waiting to be tried again
        int tries = 0;
        quint64 serial = 0; // of the request, for the retries
    };
    OrderOnThread m_orderOnThread;

    bool m_firstRows = false;
    bool m_arrived = false;
    bool m_arriving = false;
    Arrival m_arrival;
};
