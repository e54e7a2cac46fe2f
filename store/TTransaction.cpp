#include "store/TTransaction.h"

#include "platform/Errors.h"
#include "store/TSqlConnection.h"

TTransaction::TTransaction(TSqlConnection *conn) : m_conn(conn)
{
    if (!m_conn || !m_conn->isOpen())
        throw EDatabaseError(QStringLiteral("数据库没有连接，无法开始事务。"));
    if (m_conn->inTransaction())
        throw EDatabaseError(QStringLiteral("数据库连接上已有一个未结束的事务，不能再开始新的事务。"));
    m_conn->execute(QStringLiteral("begin"));
}

TTransaction::~TTransaction()
{
    if (m_done || !m_conn || !m_conn->isOpen() || !m_conn->inTransaction())
        return; // committed, or the database already ended the transaction itself
    try {
        m_conn->execute(QStringLiteral("rollback"));
    } catch (...) {
        // A destructor never throws; a failed rollback leaves the journal to roll back on the
        // next open.
    }
}

void TTransaction::commit()
{
    if (m_done)
        return;
    m_conn->execute(QStringLiteral("commit"));
    m_done = true;
}
