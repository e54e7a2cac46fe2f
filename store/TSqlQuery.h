#pragma once
// A query object on a TSqlConnection: a statement with its values and, once opened, the
// rows it returned, held in memory (the statement itself is already finalized).
//
// - setSql() replaces the statement and closes the result set;
// - open() runs the statement when the result set is closed (an open one stays as it is);
// - execSql() closes the result set and runs a statement that returns no rows;
// - activeChanged() tells a data source (TGridModel) to show rows() anew.
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <memory>

class TPendingRows;
class TRowSet;
class TSqlConnection;

class TSqlQuery : public QObject {
    Q_OBJECT
public:
    explicit TSqlQuery(TSqlConnection *connection = nullptr, QObject *parent = nullptr);

    void setConnection(TSqlConnection *connection) { m_connection = connection; }
    TSqlConnection *connection() const { return m_connection; }

    void setSql(const QString &sql, const QVariantList &values = {});
    const QString &sql() const { return m_sql; }
    const QVariantList &values() const { return m_values; }

    void open();
    int execSql();
    void close();
    bool isActive() const { return m_rows != nullptr || m_pending != nullptr; }

    // The rows of the open result set (waiting for rows still being read); nullptr when closed.
    std::shared_ptr<const TRowSet> rows() const;
    int rowCount() const;
    // Opens the result set on rows still being read on a thread of their own (TPendingRows);
    // rows() waits for them.
    void setPendingRows(std::shared_ptr<TPendingRows> pending);
    const std::shared_ptr<TPendingRows> &pendingRows() const { return m_pending; }
    // Shows other rows in place of the open result set (a prepared copy of it); nothing runs.
    void replaceRows(std::shared_ptr<const TRowSet> rows);

Q_SIGNALS:
    void activeChanged();

private:
    TSqlConnection *checkedConnection() const;
    void dropPending();

    QPointer<TSqlConnection> m_connection;
    QString m_sql;
    QVariantList m_values;
    std::shared_ptr<const TRowSet> m_rows;
    std::shared_ptr<TPendingRows> m_pending;
};
