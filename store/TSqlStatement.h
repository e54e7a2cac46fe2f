#pragma once
// What the parts of a database connection share (store/TSqlConnection*.cpp, store/TSqlRepeated.cpp):
// one prepared statement, the failures a statement raises, a row read into a row set, the file's
// header, and the watch around every statement of the program's connections. Not for use beyond
// the connection's own files.
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <optional>

#include "store/TReadingPlace.h"
#include "store/TSqlConnection.h"

struct sqlite3;
struct sqlite3_stmt;
class TRowSet;

namespace SqlDetail {

// The first 28 bytes of a database file's header, read through the connection's own handle of
// the file: opening and closing another handle would drop the locks that SQLite holds on the file
// for this process (inside a read transaction, the handle holds its read lock).
struct TFileHeader {
    unsigned char bytes[28] = {};
    // Bytes 24 to 27: the change counter, raised by every transaction that changes the file.
    quint32 changeCounter() const
    {
        return quint32(bytes[24]) << 24 | quint32(bytes[25]) << 16 | quint32(bytes[26]) << 8 | quint32(bytes[27]);
    }
};
bool ReadFileHeader(sqlite3 *db, TFileHeader *header);
// The change counter of the file's header (read through the handle that holds the read lock of
// the transaction in progress).
bool HeaderCounter(sqlite3 *db, quint32 *counter);

// Whether the statement begins with that word (letter case aside).
bool StartsWithWord(const QString &sql, const char *word);

// Raise EDatabaseError (EFileInUse for a lock another program holds) with a Chinese text naming
// the cause and the statement.
[[noreturn]] void Fail(sqlite3 *db, int code, const QString &sql);
[[noreturn]] void FailText(const QString &cause, const QString &sql);

// One row of a stepped statement appended to a row set, each value in its stored kind.
void AppendRow(sqlite3_stmt *s, int columns, TRowSet &rows);
QStringList ColumnNames(sqlite3_stmt *s);

// The connection's authorizer: notes the tables a statement writes (TSqlConnection::Writes) while
// SQLite prepares it.
int NoteWrites(void *data, int action, const char *a1, const char *a2, const char *database, const char *);

} // namespace SqlDetail

// One prepared statement, always finalized: one statement only, every "?" bound.
class TSqlStatement {
public:
    TSqlStatement(sqlite3 *db, const QString &sql, const QVariantList &values);
    ~TSqlStatement();
    TSqlStatement(const TSqlStatement &) = delete;
    TSqlStatement &operator=(const TSqlStatement &) = delete;

    // True while there is a row; false at the end.
    bool step();
    sqlite3_stmt *handle() const { return m_stmt; }

private:
    void finalize();

    sqlite3 *m_db;
    QString m_sql;
    sqlite3_stmt *m_stmt = nullptr;
};

// Notes the commits a statement of a connection makes (TSqlConnection::beforeStatement and
// afterStatement); while it lives the statement counts as the program's, which the readings on
// threads give way to.
class TSqlConnectionWatch {
public:
    TSqlConnectionWatch(TSqlConnection *c, sqlite3_stmt *stmt, const QString &sql);
    ~TSqlConnectionWatch();
    void done() { m_ok = true; }
    TSqlConnectionWatch(const TSqlConnectionWatch &) = delete;
    TSqlConnectionWatch &operator=(const TSqlConnectionWatch &) = delete;

private:
    TSqlConnection *m_c;
    const QString &m_sql;
    bool m_ok = false;
    std::optional<TReadingPlace::Foreground> m_foreground;
};
