/*
 * Opens SQLite files, lists the open connections and runs their statements. The methods select,
 * integersOf and execute take the same path: settle() makes a postponed setting, m_preparing is
 * emptied so that the authorizer notes the new statement alone, TSqlStatement prepares and binds,
 * and TSqlConnectionWatch accompanies the stepping until done(). The small queries, such as
 * tableExists and dataVersion, go through select and so keep that order.
 */
#include "store/TSqlConnection.h"

#include "platform/Errors.h"
#include "platform/TRowSet.h"
#include "platform/ValueText.h"
#include "store/TSqlStatement.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <sqlite3.h>

using namespace SqlDetail;

namespace {

// The registry of open connections.
QList<TSqlConnection *> &Registry()
{
    static QList<TSqlConnection *> open;
    return open;
}

// The file's canonical path when it exists, else its clean absolute path.
QString FileKey(const QString &filePath)
{
    // A link and its target give the same key. The canonical path is empty for a missing file,
    // hence the second form.
    const QFileInfo info(filePath);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

} // namespace

sqlite3 *OpenDatabaseFile(const QString &filePath, TOpenFor what, QString *error)
{
    sqlite3 *db = nullptr;
    const int flags = (what == TOpenFor::Writing ? SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE : SQLITE_OPEN_READONLY)
        | SQLITE_OPEN_NOMUTEX;
    const int rc = sqlite3_open_v2(QFile::encodeName(filePath).constData(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        // The message belongs to the handle, so it is copied before the close. SQLite usually
        // hands out a handle even when opening fails, and it must be closed too; closing null does
        // nothing.
        if (error)
            *error = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_close_v2(db);
        return nullptr;
    }
    // Result codes now carry details above the low byte, so a comparison with a primary code such
    // as SQLITE_BUSY must mask with 0xff first.
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, 5000);
    sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
    return db;
}

int BindValue(sqlite3_stmt *statement, int i, const QVariant &v)
{
    // Tested before the type, because a null of a numeric type converts to 0 and would be stored
    // as a number.
    if (!v.isValid() || IsNullValue(v))
        return sqlite3_bind_null(statement, i);
    switch (v.metaType().id()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return sqlite3_bind_double(statement, i, v.toDouble());
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::ULong:
    case QMetaType::Bool:
        return sqlite3_bind_int64(statement, i, v.toLongLong());
    case QMetaType::QByteArray: {
        const QByteArray b = v.toByteArray();
        // SQLITE_TRANSIENT makes SQLite copy the bytes, which is needed because the local buffer
        // is gone before the statement is stepped.
        return sqlite3_bind_blob(statement, i, b.constData(), int(b.size()), SQLITE_TRANSIENT);
    }
    default: {
        const QByteArray utf8 = ValueToText(v).toUtf8();
        return sqlite3_bind_text(statement, i, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
    }
    }
}

TSqlConnection::TSqlConnection(QObject *parent) : QObject(parent) {}

TSqlConnection::~TSqlConnection()
{
    close();
}

void TSqlConnection::open(const QString &filePath)
{
    // When the opening below fails, the connection is therefore left closed, while filePath()
    // still gives the earlier path.
    close();
    QString detail;
    sqlite3 *db = OpenDatabaseFile(filePath, TOpenFor::Writing, &detail);
    if (!db)
        throw EDatabaseError(QStringLiteral("无法打开数据库文件：") + filePath + QStringLiteral("\r\n") + detail);
    // A commit in rollback-journal mode is the journal's deletion: EXTRA syncs its folder after
    // it, so that a committed change survives a power cut (FULL, the default, leaves the
    // deletion unsynced and a journal that comes back would roll the change back).
    // A statement of the program waits for another program's lock only a moment (the window waits
    // with it): beyond that it fails with EFileInUse and the user is told.
    sqlite3_busy_timeout(db, TSqlConnection::WaitForOthersMs);
    // The setting reads the file's schema: where another program holds the file now, it is made
    // before the connection's first statement (settle()).
    m_synchronous = sqlite3_exec(db, "pragma synchronous = EXTRA", nullptr, nullptr, nullptr) == SQLITE_OK;
    // SQLite keeps the address of m_preparing until the handle is closed; the destructor's close()
    // ends that before the member goes.
    sqlite3_set_authorizer(db, NoteWrites, &m_preparing);
    m_db = db;
    m_writing = false;
    m_path = filePath;
    m_canonicalPath = FileKey(filePath);
    Registry().append(this);
}

void TSqlConnection::close()
{
    if (m_writing) {
        // Closing ends the transaction in progress (rolled back).
        m_writing = false;
        TReadingPlace::Release();
    }
    // A second close(), such as the destructor's after an explicit one, finds no handle and does
    // nothing.
    if (m_db) {
        Registry().removeAll(this);
        // Every statement is finalized when its call returns, so the file is released now.
        sqlite3_close_v2(m_db);
    }
    m_db = nullptr;
}

void TSqlConnection::settle()
{
    // Once the setting is made this costs one test per statement; while it fails, the flag stays
    // false and the next statement tries again.
    if (!m_db || m_synchronous)
        return;
    const char *sql = "pragma synchronous = EXTRA";
    const int rc = sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        Fail(m_db, rc, QString::fromLatin1(sql)); // no statement runs without it
    m_synchronous = true;
}

// Keeps the raw handle, so the connection must not be closed or reopened while this object lives.
TSqlConnection::NoWait::NoWait(TSqlConnection &conn) : m_db(conn.m_db)
{
    if (m_db)
        sqlite3_busy_timeout(m_db, 0);
}

TSqlConnection::NoWait::~NoWait()
{
    // Sets the fixed wait, not the one found before: with two nested objects, the end of the inner
    // one already brings waiting back.
    if (m_db)
        sqlite3_busy_timeout(m_db, WaitForOthersMs);
}

void TSqlConnection::checkReadable()
{
    const NoWait noWait(*this);
    // Reading the schema table makes SQLite take the file's read lock; the row itself does not
    // matter, and an empty database passes too.
    select(QStringLiteral("select 1 from sqlite_master limit 1"));
}

bool TSqlConnection::isOn(const QString &filePath) const
{
    return m_db && m_canonicalPath == FileKey(filePath);
}

bool TSqlConnection::inTransaction() const
{
    // SQLite is asked each time because it can roll a transaction back by itself after some
    // errors, which a flag kept here would miss.
    return m_db && sqlite3_get_autocommit(m_db) == 0;
}

QList<TSqlConnection *> TSqlConnection::OpenConnections()
{
    // Returns a copy, so a caller may close connections while walking through the list.
    return Registry();
}

bool TSqlConnection::tableExists(const QString &table)
{
    // The name must be spelled as it was created, since this comparison heeds case; views do not
    // count.
    return select(QStringLiteral("select count(*) from sqlite_master where type = 'table' and name = ?"), {table})
               ->value(0, 0)
               .toLongLong()
        > 0;
}

std::shared_ptr<TRowSet> TSqlConnection::select(const QString &sql, const QVariantList &values)
{
    settle();
    m_preparing.clear();
    TSqlStatement st(m_db, sql, values);
    TSqlConnectionWatch watch(this, st.handle(), sql);
    sqlite3_stmt *s = st.handle();
    // The columns are taken before the first step, so a result without rows still has its column
    // names.
    auto rows = std::make_shared<TRowSet>(ColumnNames(s));
    const int columns = rows->columnCount();
    while (st.step())
        AppendRow(s, columns, *rows);
    watch.done();
    return rows;
}

std::vector<qint64> TSqlConnection::integersOf(const QString &sql)
{
    settle();
    m_preparing.clear();
    TSqlStatement st(m_db, sql, {});
    TSqlConnectionWatch watch(this, st.handle(), sql);
    sqlite3_stmt *s = st.handle();
    std::vector<qint64> values;
    while (st.step()) {
        // NULL and real numbers count as failures too: rows 3, 7, NULL give an empty result, not 3
        // and 7. The caller cannot tell this from a query without rows.
        if (sqlite3_column_type(s, 0) != SQLITE_INTEGER)
            return {};
        values.push_back(sqlite3_column_int64(s, 0));
    }
    watch.done();
    return values;
}

int TSqlConnection::execute(const QString &sql, const QVariantList &values)
{
    settle();
    m_preparing.clear();
    TSqlStatement st(m_db, sql, values);
    TSqlConnectionWatch watch(this, st.handle(), sql);
    while (st.step()) {
    }
    watch.done();
    // SQLite sets this count only by insert, update or delete; after another statement, such as
    // create table, it still holds the earlier number.
    return sqlite3_changes(m_db);
}

qint64 TSqlConnection::lastInsertId() const
{
    return m_db ? qint64(sqlite3_last_insert_rowid(m_db)) : 0;
}

qint64 TSqlConnection::totalChanges() const
{
    return m_db ? qint64(sqlite3_total_changes64(m_db)) : 0;
}

qint64 TSqlConnection::dataVersion()
{
    // Only two values read on the same connection can be compared; its own commits leave the value
    // unchanged.
    const auto rows = select(QStringLiteral("pragma data_version"));
    return rows->rowCount() > 0 ? rows->value(0, 0).toLongLong() : 0;
}

QString QuoteIdent(const QString &name)
{
    QString quoted = name;
    // The name a"b becomes "a""b", so a quote inside cannot end the identifier early.
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

bool IsPlainIdentifier(const QString &name)
{
    if (name.isEmpty())
        return false;
    for (int i = 0; i < name.size(); ++i) {
        const char16_t c = name.at(i).unicode();
        const bool letter = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_';
        const bool digit = c >= u'0' && c <= u'9';
        // A digit may not come first: t1 passes, 1t does not. Letters outside ASCII fail as well.
        if (!(letter || (digit && i > 0)))
            return false;
    }
    return true;
}

void TSqlConnection::SetStatementHook(std::function<void(const QString &sql)> hook)
{
    StatementHook() = std::move(hook);
}
