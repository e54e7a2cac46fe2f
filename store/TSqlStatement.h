#pragma once
// What the parts of a database connection share (store/TSqlConnection*.cpp, store/TSqlRepeated.cpp):
// one prepared statement, the failures a statement raises, a row read into a row set, the file's
// header, and the watch around every statement of the program's connections. Not for use beyond
// the connection's own files.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <algorithm>
#include <cstring>
#include <functional>
#include <optional>
#include <sqlite3.h>
#include <vector>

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

// The test hook run before every statement of the program's own connections (TSqlConnection::
// SetStatementHook).
std::function<void(const QString &)> &StatementHook();

// The connection's authorizer: notes the tables a statement writes (TSqlConnection::Writes) while
// SQLite prepares it.
int NoteWrites(void *data, int action, const char *a1, const char *a2, const char *database, const char *);

// The rowids of rows read in the order of a value (column 0 the value, column 1 the rowid), rows
// of equal values in rowid order: an index that leads with the value gives its rows in the order
// of the columns after it, which are put in rowid order here.
class RowidsByValue {
public:
    // False where the row holds no rowid, or a whole number a real could not be told apart from.
    bool add(sqlite3_stmt *s)
    {
        const int t = sqlite3_column_type(s, 0);
        bool same = false;
        switch (t) {
        case SQLITE_INTEGER: {
            const qint64 v = sqlite3_column_int64(s, 0);
            if (v > (qint64(1) << 53) || v < -(qint64(1) << 53))
                return false; // told apart from a real only by the column's own reading
            same = (m_type == SQLITE_INTEGER && v == m_whole) || (m_type == SQLITE_FLOAT && double(v) == m_real);
            m_whole = v;
            m_real = double(v);
            break;
        }
        case SQLITE_FLOAT: {
            const double v = sqlite3_column_double(s, 0);
            same = (m_type == SQLITE_INTEGER || m_type == SQLITE_FLOAT) && v == m_real;
            m_real = v;
            break;
        }
        case SQLITE_TEXT:
        case SQLITE_BLOB: {
            const char *data = static_cast<const char *>(sqlite3_column_blob(s, 0));
            const int n = sqlite3_column_bytes(s, 0);
            same = m_type == t && m_bytes.size() == n
                && (n == 0 || std::memcmp(m_bytes.constData(), data, size_t(n)) == 0);
            if (!same)
                m_bytes = QByteArray(data, n);
            break;
        }
        default:
            same = m_type == SQLITE_NULL;
        }
        if (!same) {
            endGroup();
            // The value whose rows are all read now, when a text (the rows may go on after it).
            m_doneText = m_type == SQLITE_TEXT;
            if (m_doneText)
                m_doneBytes = m_previous;
            m_groupStart = m_ids.size();
        }
        if (t == SQLITE_TEXT && !same)
            m_previous = m_bytes;
        m_type = t == SQLITE_INTEGER || t == SQLITE_FLOAT ? (m_type == SQLITE_INTEGER && same ? SQLITE_INTEGER : t) : t;
        if (sqlite3_column_type(s, 1) != SQLITE_INTEGER)
            return false;
        m_ids.push_back(sqlite3_column_int64(s, 1));
        return true;
    }
    std::vector<qint64> finish()
    {
        endGroup();
        return std::move(m_ids);
    }
    // Goes on after rows read before: `ids`, every row of the values up to the text `lastText`.
    void continueAfter(std::vector<qint64> ids, const QByteArray &lastText)
    {
        m_ids = std::move(ids);
        m_groupStart = m_ids.size();
        m_doneText = true;
        m_doneBytes = lastText;
    }
    // The rows of every value read whole so far (the rows of the last value read may go on), in
    // order, and the last of those values: false where there is none or it is not a text (the
    // order cannot go on after it by comparing with it).
    bool takeWholeValues(std::vector<qint64> *ids, QByteArray *lastText)
    {
        if (!m_doneText || m_groupStart == 0)
            return false;
        m_ids.resize(m_groupStart);
        *ids = std::move(m_ids);
        *lastText = m_doneBytes;
        return true;
    }

private:
    void endGroup() { std::sort(m_ids.begin() + qsizetype(m_groupStart), m_ids.end()); }

    std::vector<qint64> m_ids;
    // The value of the rows of the group being read.
    int m_type = -1;
    qint64 m_whole = 0;
    double m_real = 0;
    QByteArray m_bytes;
    size_t m_groupStart = 0;
    // The text of the group being read (m_bytes follows it only while it lasts), and of the last
    // group read whole.
    QByteArray m_previous;
    bool m_doneText = false;
    QByteArray m_doneBytes;
};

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
