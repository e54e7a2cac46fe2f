/*
 * Holds a statement and shows its rows from either of two sources: a finished row set, or a read
 * still going on that becomes one when its rowsArrived signal is handled. Opening, closing and
 * replacing rows tell listeners through activeChanged, while the change from pending to finished
 * rows is silent, as the result set counts as open all along.
 */
#include "store/TSqlQuery.h"

#include "platform/Errors.h"
#include "platform/TPendingRows.h"
#include "platform/TRowSet.h"
#include "store/TSqlConnection.h"

TSqlQuery::TSqlQuery(TSqlConnection *connection, QObject *parent) : QObject(parent), m_connection(connection) {}

void TSqlQuery::setSql(const QString &sql, const QVariantList &values)
{
    close();
    m_sql = sql;
    m_values = values;
}

TSqlConnection *TSqlQuery::checkedConnection() const
{
    if (!m_connection)
        throw EDatabaseError(QStringLiteral("数据库没有连接。\r\n语句：") + m_sql);
    return m_connection;
}

std::shared_ptr<const TRowSet> TSqlQuery::rows() const
{
    if (m_pending)
        m_pending->arrival(); // the arrival has put the rows in place when this returns
    return m_rows;
}

void TSqlQuery::setPendingRows(std::shared_ptr<TPendingRows> pending)
{
    dropPending();
    m_rows.reset();
    m_pending = std::move(pending);
    if (m_pending) {
        TPendingRows *p = m_pending.get();
        connect(p, &TPendingRows::rowsArrived, this, [this, p] {
            // A signal of a read that has been replaced since must not touch the current rows.
            if (m_pending.get() != p)
                return;
            // Keeps the read alive after m_pending lets go of it, as p is still the sender of this
            // signal.
            const std::shared_ptr<TPendingRows> keep = m_pending;
            disconnect(p, nullptr, this, nullptr);
            m_rows = p->arrival().rows;
            m_pending.reset();
        });
    }
    Q_EMIT activeChanged();
}

void TSqlQuery::dropPending()
{
    if (!m_pending)
        return;
    disconnect(m_pending.get(), nullptr, this, nullptr);
    m_pending.reset();
}

void TSqlQuery::open()
{
    if (m_rows || m_pending)
        return;
    // Set only when select() returns: a failure leaves the query closed and nothing is emitted.
    m_rows = checkedConnection()->select(m_sql, m_values);
    Q_EMIT activeChanged();
}

int TSqlQuery::execSql()
{
    close();
    return checkedConnection()->execute(m_sql, m_values);
}

void TSqlQuery::close()
{
    if (!m_rows && !m_pending)
        return;
    dropPending();
    m_rows.reset();
    Q_EMIT activeChanged();
}

int TSqlQuery::rowCount() const
{
    if (m_pending && !m_rows)
        return m_pending->rowCount();
    return m_rows ? m_rows->rowCount() : 0;
}

void TSqlQuery::replaceRows(std::shared_ptr<const TRowSet> rows)
{
    dropPending();
    m_rows = std::move(rows);
    Q_EMIT activeChanged();
}
