/*
 * Wraps SQLite's C calls so that failures come out as exceptions and a statement is finalized on
 * the failure paths too. A TSqlStatement is prepared, checked and bound in its constructor, then
 * stepped; a row it stands on can be copied into a TRowSet by AppendRow. TSqlConnectionWatch
 * brackets one run with the connection's beforeStatement and afterStatement, and reports it as
 * successful only once done() was called.
 */
#include "store/TSqlStatement.h"

#include "platform/Errors.h"
#include "platform/TRowSet.h"

#include <cstring>
#include <sqlite3.h>

namespace SqlDetail {

bool ReadFileHeader(sqlite3 *db, TFileHeader *header)
{
    sqlite3_file *file = nullptr;
    // The read goes through the file object SQLite already has open. A file shorter than the 28
    // bytes asked for, such as a new empty database, gives a short-read code and so false.
    return db && sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &file) == SQLITE_OK && file
        && file->pMethods && file->pMethods->xRead(file, header->bytes, int(sizeof header->bytes), 0) == SQLITE_OK;
}

bool HeaderCounter(sqlite3 *db, quint32 *counter)
{
    TFileHeader header;
    if (!ReadFileHeader(db, &header))
        return false;
    *counter = header.changeCounter();
    return true;
}

bool StartsWithWord(const QString &sql, const char *word)
{
    const QString t = sql.trimmed();
    const int n = int(std::strlen(word));
    // The word must end there too: with "select", both "SELECT *" and a bare "select" match,
    // "selected" does not.
    return t.size() >= n && t.left(n).compare(QLatin1String(word), Qt::CaseInsensitive) == 0
        && (t.size() == n || !t.at(n).isLetterOrNumber());
}

namespace {

QString CauseText(int code)
{
    // Extended codes keep the primary code in their low byte: SQLITE_BUSY_SNAPSHOT, 517, gives 517
    // & 0xff = 5, which is SQLITE_BUSY.
    switch (code & 0xff) {
    case SQLITE_BUSY:
        return QStringLiteral(
            "数据库文件正被其他程序使用（例如正在修改它的数据库工具），这一步没有做。请等那个程序用完后再试。");
    case SQLITE_LOCKED:
        return QStringLiteral("数据库正被其他操作占用，请稍后再试。");
    case SQLITE_FULL:
        return QStringLiteral("磁盘空间已满，数据无法写入数据库。");
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return QStringLiteral("数据库文件已损坏，或不是本程序的数据库文件。");
    case SQLITE_CANTOPEN:
        return QStringLiteral("无法打开数据库文件。");
    case SQLITE_READONLY:
    case SQLITE_PERM:
        return QStringLiteral("数据库文件不可写入。");
    case SQLITE_IOERR:
        return QStringLiteral("读写数据库文件时出错。");
    case SQLITE_CONSTRAINT:
        return QStringLiteral("数据不符合数据表的约束。");
    default:
        return QStringLiteral("数据库执行语句出错。");
    }
}

} // namespace

[[noreturn]] void Fail(sqlite3 *db, int code, const QString &sql)
{
    // sqlite3_errmsg tells of the latest call on the connection, so Fail has to come before any
    // other call on it; without a connection the code alone gives the text.
    const QString detail = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(code));
    QString text = CauseText(code) + QStringLiteral("\r\n") + detail;
    if (!sql.isEmpty())
        text += QStringLiteral("\r\n语句：") + sql;
    if ((code & 0xff) == SQLITE_BUSY)
        throw EFileInUse(text);
    throw EDatabaseError(text);
}

[[noreturn]] void FailText(const QString &cause, const QString &sql)
{
    throw EDatabaseError(cause + QStringLiteral("\r\n语句：") + sql);
}

void AppendRow(sqlite3_stmt *s, int columns, TRowSet &rows)
{
    for (int c = 0; c < columns; ++c) {
        switch (sqlite3_column_type(s, c)) {
        case SQLITE_INTEGER:
            rows.appendInteger(sqlite3_column_int64(s, c));
            break;
        case SQLITE_FLOAT:
            rows.appendReal(sqlite3_column_double(s, c));
            break;
        case SQLITE_TEXT: {
            // The text is fetched before its length: sqlite3_column_text may convert the value,
            // and the byte count then belongs to the UTF-8 form.
            const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(s, c));
            rows.appendText(text, sqlite3_column_bytes(s, c));
            break;
        }
        case SQLITE_BLOB: {
            const void *blob = sqlite3_column_blob(s, c);
            rows.appendBlob(blob, sqlite3_column_bytes(s, c));
            break;
        }
        default:
            rows.appendNull();
        }
    }
    rows.endRow();
}

QStringList ColumnNames(sqlite3_stmt *s)
{
    QStringList names;
    const int columns = sqlite3_column_count(s);
    names.reserve(columns);
    for (int c = 0; c < columns; ++c)
        names << QString::fromUtf8(sqlite3_column_name(s, c));
    return names;
}

std::function<void(const QString &)> &StatementHook()
{
    static std::function<void(const QString &)> hook;
    return hook;
}

} // namespace SqlDetail

using namespace SqlDetail;

TSqlStatement::TSqlStatement(sqlite3 *db, const QString &sql, const QVariantList &values) : m_db(db), m_sql(sql)
{
    if (!db)
        throw EDatabaseError(QStringLiteral("数据库没有连接。\r\n语句：") + sql);
    const QByteArray utf8 = sql.toUtf8();
    const char *tail = nullptr;
    const int rc = sqlite3_prepare_v2(db, utf8.constData(), int(utf8.size()), &m_stmt, &tail);
    if (rc != SQLITE_OK)
        Fail(db, rc, sql);
    if (!m_stmt)
        FailText(QStringLiteral("语句为空。"), sql);
    // The tail points into utf8 just behind the first statement: "select 1;" leaves nothing,
    // "select 1; select 2" leaves the second one and is refused.
    if (tail && !QByteArray(tail).trimmed().isEmpty()) {
        finalize();
        FailText(QStringLiteral("一次只能执行一条语句。"), sql);
    }
    const int params = sqlite3_bind_parameter_count(m_stmt);
    if (params != values.size()) {
        finalize();
        FailText(QStringLiteral("语句的参数个数（%1）与给出的值的个数（%2）不符。").arg(params).arg(values.size()),
                 sql);
    }
    try {
        for (int i = 0; i < values.size(); ++i) {
            const int bound = BindValue(m_stmt, i + 1, values.at(i));
            if (bound != SQLITE_OK)
                Fail(m_db, bound, m_sql);
        }
    } catch (...) {
        finalize(); // a constructor that throws runs no destructor
        throw;
    }
}

TSqlStatement::~TSqlStatement()
{
    finalize();
}

bool TSqlStatement::step()
{
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    Fail(m_db, rc, m_sql);
}

void TSqlStatement::finalize()
{
    if (m_stmt)
        sqlite3_finalize(m_stmt);
    m_stmt = nullptr;
}

// Keeps a reference to sql, not a copy, so the string must outlive the watch. A hook that throws
// ends the constructor before beforeStatement, and as no destructor runs then, afterStatement is
// not called either.
TSqlConnectionWatch::TSqlConnectionWatch(TSqlConnection *c, sqlite3_stmt *stmt, const QString &sql) : m_c(c), m_sql(sql)
{
    if (const auto &hook = StatementHook())
        hook(sql);
    m_foreground.emplace();
    m_c->beforeStatement(sql, sqlite3_stmt_readonly(stmt) != 0);
}

TSqlConnectionWatch::~TSqlConnectionWatch()
{
    m_foreground.reset();
    // m_ok is still false when an exception left the scope before done(), so the connection hears
    // of the failure.
    m_c->afterStatement(m_ok, m_sql);
}
