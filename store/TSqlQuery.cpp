#include "store/TSqlQuery.h"

#include "platform/Errors.h"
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

void TSqlQuery::open()
{
    if (m_rows)
        return;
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
    if (!m_rows)
        return;
    m_rows.reset();
    Q_EMIT activeChanged();
}

int TSqlQuery::rowCount() const
{
    return m_rows ? m_rows->rowCount() : 0;
}

void TSqlQuery::replaceRows(std::shared_ptr<const TRowSet> rows)
{
    m_rows = std::move(rows);
    Q_EMIT activeChanged();
}
