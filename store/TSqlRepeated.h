#pragma once
#include <QByteArray>
#include <QList>
#include <QString>

#include "store/TSqlConnection.h"

struct sqlite3;
struct sqlite3_stmt;

// One statement prepared once and run again and again with new values: a bulk insert inside a
// TTransaction. Each run binds the given texts to the "?" placeholders in order (their count
// must match; a null text is bound as '') and runs the statement to its end. Failures raise
// EDatabaseError as every statement does. Each run counts as a statement of the connection, with
// the tables the statement writes (TTableState). The connection must stay open while it lives.
class TSqlRepeated {
public:
    TSqlRepeated(TSqlConnection *conn, const QString &sql);
    ~TSqlRepeated();
    TSqlRepeated(const TSqlRepeated &) = delete;
    TSqlRepeated &operator=(const TSqlRepeated &) = delete;

    int parameterCount() const;
    void run(const QString *texts, int count);
    // The same with the texts already in UTF-8, one after the other in `utf8`, text i ending at
    // ends[i]; the statement reads them in place, so they stay as they are until the next run.
    void run(const QByteArray &utf8, const qsizetype *ends, int count);

private:
    sqlite3_stmt *m_stmt = nullptr;
    TSqlConnection *m_conn = nullptr;
    sqlite3 *m_db = nullptr;
    TSqlConnection::Writes m_writes; // the tables the statement writes
    QString m_sql;
    QByteArray m_buffer;
    QList<qsizetype> m_ends;
    QList<bool> m_boundEmpty; // parameter i is bound to ''
};
