#include "store/TSqlRepeated.h"

#include "platform/Errors.h"
#include "store/TSqlStatement.h"

#include <sqlite3.h>

TSqlRepeated::TSqlRepeated(TSqlConnection *conn, const QString &sql)
    : m_conn(conn),
      m_db(conn ? conn->handle() : nullptr),
      m_sql(sql)
{
    if (!m_db)
        throw EDatabaseError(QStringLiteral("数据库没有连接。\r\n语句：") + sql);
    const QByteArray utf8 = sql.toUtf8();
    const char *tail = nullptr;
    m_conn->settle();
    // The tables the statement writes, told while it is prepared, count with every run.
    m_conn->m_preparing.clear();
    const int rc = sqlite3_prepare_v2(m_db, utf8.constData(), int(utf8.size()), &m_stmt, &tail);
    m_writes = m_conn->m_preparing;
    m_conn->m_preparing.clear();
    if (rc != SQLITE_OK)
        SqlDetail::Fail(m_db, rc, sql);
    if (!m_stmt)
        SqlDetail::FailText(QStringLiteral("语句为空。"), sql);
    if (tail && !QByteArray(tail).trimmed().isEmpty()) {
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
        SqlDetail::FailText(QStringLiteral("一次只能执行一条语句。"), sql);
    }
}

TSqlRepeated::~TSqlRepeated()
{
    if (m_stmt)
        sqlite3_finalize(m_stmt);
}

int TSqlRepeated::parameterCount() const
{
    return sqlite3_bind_parameter_count(m_stmt);
}

void TSqlRepeated::run(const QString *texts, int count)
{
    // Every text in UTF-8 one after the other in one buffer kept for the next run; the statement
    // lets go of the last run's texts before the buffer changes.
    sqlite3_reset(m_stmt);
    m_buffer.resize(0); // keeps its capacity
    m_ends.resize(count);
    for (int i = 0; i < count; ++i) {
        m_buffer += texts[i].toUtf8();
        m_ends[i] = m_buffer.size();
    }
    run(m_buffer, m_ends.constData(), count);
}

void TSqlRepeated::run(const QByteArray &utf8, const qsizetype *ends, int count)
{
    if (count != parameterCount())
        SqlDetail::FailText(
            QStringLiteral("语句的参数个数（%1）与给出的值的个数（%2）不符。").arg(parameterCount()).arg(count), m_sql);
    sqlite3_reset(m_stmt);
    m_boundEmpty.resize(count);
    const char *base = utf8.constData();
    for (int i = 0; i < count; ++i) {
        const qsizetype from = i ? ends[i - 1] : 0;
        const int size = int(ends[i] - from);
        // An empty text is bound as '' (never NULL); a binding stays from run to run, so an
        // empty one is bound again only when the last run bound something else.
        if (size == 0 && m_boundEmpty[i])
            continue;
        m_boundEmpty[i] = false;
        const int rc = sqlite3_bind_text(m_stmt, i + 1, size ? base + from : "", size, SQLITE_STATIC);
        if (rc != SQLITE_OK)
            SqlDetail::Fail(m_db, rc, m_sql);
        m_boundEmpty[i] = size == 0;
    }
    // Each run is a statement of the connection as any other: noted with the tables it writes.
    m_conn->m_preparing = m_writes;
    TSqlConnectionWatch watch(m_conn, m_stmt, m_sql);
    int rc;
    while ((rc = sqlite3_step(m_stmt)) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE)
        SqlDetail::Fail(m_db, rc, m_sql); // reset by the next run or the destructor
    watch.done();
}
