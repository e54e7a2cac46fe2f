/*
 * Runs one database search at a time on a worker thread and hands the answer back to the owner's
 * thread. start() leaves a request in m_next and wakes run(), which opens the file, collects the
 * first column and queues deliver(); each request carries a ticket, and deliver() drops an answer
 * whose ticket is no longer the latest. m_mutex guards what both threads touch: the next request,
 * the ticket, the stop flag and the running connection. m_waiting stays outside it, since run()
 * does not touch it.
 */
#include "store/TSuggestSearch.h"

#include "platform/ValueText.h"
#include "store/TSqlConnection.h"

#include <chrono>
#include <sqlite3.h>

TSuggestSearch::TSuggestSearch(QObject *parent) : QObject(parent)
{
    m_thread = std::thread([this] { run(); });
}

TSuggestSearch::~TSuggestSearch()
{
    {
        // The flag is set under the mutex so that run() cannot miss it between testing and going
        // to sleep, and the interrupt cuts a long search short so that join() returns soon.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
        m_next.reset();
        if (m_running)
            sqlite3_interrupt(m_running);
    }
    m_wake.notify_all();
    m_thread.join();
}

void TSuggestSearch::start(const QString &filePath, const QString &sql, const QVariantList &values, const QString &key)
{
    m_waiting = true;
    // Its place among the program's statements is taken now (none while a write is in progress:
    // the thread then waits for it).
    auto place = TReadingPlace::Take();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_next = Request{++m_ticket, filePath, sql, values, key, std::move(place)};
        // The search running now is answered too late to count.
        if (m_running)
            sqlite3_interrupt(m_running);
    }
    m_wake.notify_all();
}

void TSuggestSearch::cancel()
{
    m_waiting = false;
    std::lock_guard<std::mutex> lock(m_mutex);
    ++m_ticket;
    m_next.reset();
    if (m_running)
        sqlite3_interrupt(m_running);
}

void TSuggestSearch::deliver(quint64 ticket, const QString &key, const QStringList &values, const QString &error)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Checked here and not when the answer is queued, because a new search may be asked for in
        // between: ticket 4 answered after start() made 5 is dropped.
        if (ticket != m_ticket)
            return;
    }
    m_waiting = false;
    // Emitted with the mutex released, so a slot may call start() or cancel() without blocking
    // itself.
    Q_EMIT found(key, values, error);
}

namespace {

QString SearchError(const QString &detail)
{
    return QStringLiteral("数据库执行语句出错。\r\n") + detail;
}

} // namespace

void TSuggestSearch::run()
{
    // A search stopped by a write (or a release of the file), run again once it has ended.
    std::optional<Request> again;
    for (;;) {
        Request request;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            // A stopped search tries again every 5 ms, but a new request ends the wait at once and
            // takes its place.
            if (again)
                m_wake.wait_for(lock, std::chrono::milliseconds(5), [this] { return m_stop || m_next.has_value(); });
            else
                m_wake.wait(lock, [this] { return m_stop || m_next.has_value(); });
            if (m_stop)
                return;
            if (m_next) {
                request = std::move(*m_next);
                m_next.reset();
            } else {
                request = std::move(*again);
            }
            again.reset();
        }
        std::shared_ptr<TReadingPlace> place = std::move(request.place);
        if (!place)
            place = TReadingPlace::Take();
        if (!place) {
            again = std::move(request); // a write is in progress
            continue;
        }
        // The same rules as the program's connections, read-only.
        QString error;
        sqlite3 *db = place->stopped() ? nullptr : OpenDatabaseFile(request.filePath, TOpenFor::Reading, &error);
        int rc = db ? SQLITE_OK : SQLITE_CANTOPEN;
        if (!db && !error.isEmpty())
            error = SearchError(error);
        QStringList values;
        if (db) {
            place->watch(db);
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_running = db;
                if (m_next || m_stop)
                    sqlite3_interrupt(db); // asked again already
            }
            const QByteArray sql = request.sql.toUtf8();
            sqlite3_stmt *st = nullptr;
            rc = sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &st, nullptr);
            if (rc == SQLITE_OK && sqlite3_bind_parameter_count(st) == request.values.size()) {
                for (int i = 0; i < request.values.size() && rc == SQLITE_OK; ++i)
                    rc = BindValue(st, i + 1, request.values.at(i));
                if (rc == SQLITE_OK) {
                    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
                        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(st, 0));
                        values << (text ? QString::fromUtf8(text, sqlite3_column_bytes(st, 0)) : QString());
                    }
                }
                if (rc == SQLITE_DONE)
                    rc = SQLITE_OK;
            } else if (rc == SQLITE_OK) {
                rc = SQLITE_MISUSE;
            }
            if (rc != SQLITE_OK)
                error = SearchError(QString::fromUtf8(sqlite3_errmsg(db)));
            sqlite3_finalize(st);
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                // Cleared before the connection is closed: the other thread interrupts only under
                // the mutex and so never reaches a closed one.
                m_running = nullptr;
            }
        }
        if (db)
            sqlite3_close_v2(db);
        const bool stopped = place->stopped();
        place->leave();
        if (stopped) {
            // Whatever it found no longer counts: searched again after the write.
            request.place.reset();
            // Keeps its ticket, so a repeated search that has been superseded meanwhile is still
            // dropped in deliver().
            again = std::move(request);
            continue;
        }
        if (rc != SQLITE_OK)
            values.clear();
        // Queued so that deliver() runs on the object's own thread; everything it needs goes along
        // by value, as request ends with this pass.
        QMetaObject::invokeMethod(
            this,
            [this, ticket = request.ticket, key = request.key, values, error] { deliver(ticket, key, values, error); },
            Qt::QueuedConnection);
    }
}
