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
        if (ticket != m_ticket)
            return;
    }
    m_waiting = false;
    Q_EMIT found(key, values, error);
}

namespace {

QString SearchError(sqlite3 *db, int rc)
{
    return QStringLiteral("数据库执行语句出错。\r\n")
        + (db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc)));
}

void Bind(sqlite3_stmt *st, int i, const QVariant &v)
{
    if (!v.isValid() || IsNullValue(v)) {
        sqlite3_bind_null(st, i);
        return;
    }
    switch (v.metaType().id()) {
    case QMetaType::Double:
    case QMetaType::Float:
        sqlite3_bind_double(st, i, v.toDouble());
        break;
    case QMetaType::Int:
    case QMetaType::LongLong:
        sqlite3_bind_int64(st, i, v.toLongLong());
        break;
    default: {
        const QByteArray utf8 = ValueToText(v).toUtf8();
        sqlite3_bind_text(st, i, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
    }
    }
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
        sqlite3 *db = nullptr;
        int rc = place->stopped() ? SQLITE_INTERRUPT
                                  : sqlite3_open_v2(request.filePath.toUtf8().constData(), &db,
                                                    SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
        QStringList values;
        QString error;
        if (rc == SQLITE_OK) {
            sqlite3_busy_timeout(db, 5000);
            sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
            sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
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
                for (int i = 0; i < request.values.size(); ++i)
                    Bind(st, i + 1, request.values.at(i));
                while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
                    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(st, 0));
                    values << (text ? QString::fromUtf8(text, sqlite3_column_bytes(st, 0)) : QString());
                }
                if (rc == SQLITE_DONE)
                    rc = SQLITE_OK;
            } else if (rc == SQLITE_OK) {
                rc = SQLITE_MISUSE;
            }
            if (rc != SQLITE_OK)
                error = SearchError(db, rc);
            sqlite3_finalize(st);
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_running = nullptr;
            }
        } else if (rc != SQLITE_INTERRUPT) {
            error = SearchError(db, rc);
        }
        if (db)
            sqlite3_close_v2(db);
        const bool stopped = place->stopped();
        place->leave();
        if (stopped) {
            // Whatever it found no longer counts: searched again after the write.
            request.place.reset();
            again = std::move(request);
            continue;
        }
        if (rc != SQLITE_OK)
            values.clear();
        QMetaObject::invokeMethod(
            this,
            [this, ticket = request.ticket, key = request.key, values, error] { deliver(ticket, key, values, error); },
            Qt::QueuedConnection);
    }
}
