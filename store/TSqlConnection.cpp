#include "store/TSqlConnection.h"

#include "platform/Errors.h"
#include "platform/TRowSet.h"
#include "platform/ValueText.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <limits>
#include <mutex>
#include <sqlite3.h>
#include <thread>
#include <vector>

#include <sys/stat.h>

namespace {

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
bool ReadFileHeader(sqlite3 *db, TFileHeader *header)
{
    sqlite3_file *file = nullptr;
    return db && sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &file) == SQLITE_OK && file
        && file->pMethods && file->pMethods->xRead(file, header->bytes, int(sizeof header->bytes), 0) == SQLITE_OK;
}

// The registry of open connections.
QList<TSqlConnection *> &Registry()
{
    static QList<TSqlConnection *> open;
    return open;
}

// What the program knows of the commits made to each database file (TTableState).
struct FileChanges {
    quint64 number = 0;
    quint64 epoch = 0;
    TDbFileMark lastKnown; // the file's state after the last change the program noted
    QHash<QByteArray, quint64> generations;
};

struct ChangeRegistry {
    QMutex mutex;
    QHash<QString, FileChanges> files;
    quint64 nextNumber = 1;
    FileChanges &file(const QString &key)
    {
        FileChanges &f = files[key];
        if (f.number == 0)
            f.number = nextNumber++;
        return f;
    }
};

ChangeRegistry &Changes()
{
    static ChangeRegistry registry;
    return registry;
}

// Table names in statements ignore letter case (ASCII), as SQLite does.
QByteArray TableKey(const char *name)
{
    return QByteArray(name).toLower();
}

bool StartsWithWord(const QString &sql, const char *word)
{
    const QString t = sql.trimmed();
    const int n = int(std::strlen(word));
    return t.size() >= n && t.left(n).compare(QLatin1String(word), Qt::CaseInsensitive) == 0
        && (t.size() == n || !t.at(n).isLetterOrNumber());
}

// The tables a statement writes, told by SQLite while it prepares the statement.
int NoteWrites(void *data, int action, const char *a1, const char *a2, const char *database, const char *)
{
    auto *writes = static_cast<TSqlConnection::Writes *>(data);
    // Only the database file counts: temporary tables are the connection's own.
    const bool main = !database || qstrcmp(database, "temp") != 0;
    switch (action) {
    case SQLITE_INSERT:
    case SQLITE_UPDATE:
    case SQLITE_DELETE:
        if (a1 && main && !writes->tables.contains(TableKey(a1)))
            writes->tables << TableKey(a1);
        break;
    case SQLITE_CREATE_TABLE:
    case SQLITE_DROP_TABLE:
    case SQLITE_CREATE_VTABLE:
    case SQLITE_DROP_VTABLE:
        writes->schema = true;
        if (a1 && main && !writes->tables.contains(TableKey(a1)))
            writes->tables << TableKey(a1);
        break;
    case SQLITE_ALTER_TABLE:
        writes->schema = true;
        if (a2 && !writes->tables.contains(TableKey(a2)))
            writes->tables << TableKey(a2);
        break;
    case SQLITE_CREATE_INDEX:
    case SQLITE_DROP_INDEX:
        // An index made or dropped is written with its table: what was kept of the table is read
        // again.
        writes->schema = true;
        if (a2 && main && !writes->tables.contains(TableKey(a2)))
            writes->tables << TableKey(a2);
        break;
    case SQLITE_CREATE_TRIGGER:
    case SQLITE_DROP_TRIGGER:
    case SQLITE_CREATE_VIEW:
    case SQLITE_DROP_VIEW:
        // The rows of the table stay as they are; the schema changes.
        writes->schema = true;
        break;
    default:
        break;
    }
    return SQLITE_OK;
}

// The file's canonical path when it exists, else its clean absolute path.
QString FileKey(const QString &filePath)
{
    const QFileInfo info(filePath);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

QString CauseText(int code)
{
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

[[noreturn]] void Fail(sqlite3 *db, int code, const QString &sql)
{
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

// One prepared statement, always finalized.
class Statement {
public:
    Statement(sqlite3 *db, const QString &sql, const QVariantList &values) : m_db(db), m_sql(sql)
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
            for (int i = 0; i < values.size(); ++i)
                bind(i + 1, values.at(i));
        } catch (...) {
            finalize(); // a constructor that throws runs no destructor
            throw;
        }
    }
    ~Statement() { finalize(); }
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    // True while there is a row; false at the end.
    bool step()
    {
        const int rc = sqlite3_step(m_stmt);
        if (rc == SQLITE_ROW)
            return true;
        if (rc == SQLITE_DONE)
            return false;
        Fail(m_db, rc, m_sql);
    }
    sqlite3_stmt *handle() const { return m_stmt; }

private:
    void finalize()
    {
        if (m_stmt)
            sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
    }
    void bind(int i, const QVariant &v) { check(BindValue(m_stmt, i, v)); }
    void check(int rc)
    {
        if (rc != SQLITE_OK)
            Fail(m_db, rc, m_sql);
    }

    sqlite3 *m_db;
    QString m_sql;
    sqlite3_stmt *m_stmt = nullptr;
};

} // namespace

sqlite3 *OpenDatabaseFile(const QString &filePath, TOpenFor what, QString *error)
{
    sqlite3 *db = nullptr;
    const int flags = (what == TOpenFor::Writing ? SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE : SQLITE_OPEN_READONLY)
        | SQLITE_OPEN_NOMUTEX;
    const int rc = sqlite3_open_v2(QFile::encodeName(filePath).constData(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        if (error)
            *error = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_close_v2(db);
        return nullptr;
    }
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, 5000);
    sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
    return db;
}

int BindValue(sqlite3_stmt *statement, int i, const QVariant &v)
{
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
    if (m_db) {
        Registry().removeAll(this);
        // Every statement is finalized when its call returns, so the file is released now.
        sqlite3_close_v2(m_db);
    }
    m_db = nullptr;
}

void TSqlConnection::settle()
{
    if (!m_db || m_synchronous)
        return;
    const char *sql = "pragma synchronous = EXTRA";
    const int rc = sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        Fail(m_db, rc, QString::fromLatin1(sql)); // no statement runs without it
    m_synchronous = true;
}

TSqlConnection::NoWait::NoWait(TSqlConnection &conn) : m_db(conn.m_db)
{
    if (m_db)
        sqlite3_busy_timeout(m_db, 0);
}

TSqlConnection::NoWait::~NoWait()
{
    if (m_db)
        sqlite3_busy_timeout(m_db, WaitForOthersMs);
}

void TSqlConnection::checkReadable()
{
    const NoWait noWait(*this);
    select(QStringLiteral("select 1 from sqlite_master limit 1"));
}

bool TSqlConnection::isOn(const QString &filePath) const
{
    return m_db && m_canonicalPath == FileKey(filePath);
}

bool TSqlConnection::inTransaction() const
{
    return m_db && sqlite3_get_autocommit(m_db) == 0;
}

TDbFileMark TSqlConnection::fileMark() const
{
    TDbFileMark mark;
    if (!m_db || inTransaction())
        return mark;
    TFileHeader fileHeader;
    if (!ReadFileHeader(m_db, &fileHeader))
        return mark;
    const unsigned char *header = fileHeader.bytes;
    struct stat st {};
    if (::stat(QFile::encodeName(m_path).constData(), &st) != 0)
        return mark;
    // Bytes 18 and 19: the write and read versions, 1 for a rollback journal, 2 for WAL.
    if (std::memcmp(header, "SQLite format 3", 16) != 0 || header[18] != 1 || header[19] != 1)
        return mark;
    mark.path = m_canonicalPath;
    mark.device = quint64(st.st_dev);
    mark.inode = quint64(st.st_ino);
    mark.size = qint64(st.st_size);
    mark.changedNs = qint64(st.st_mtim.tv_sec) * 1000000000 + qint64(st.st_mtim.tv_nsec);
    mark.counter = fileHeader.changeCounter();
    mark.valid = true;
    return mark;
}

TTableState TSqlConnection::tableState(const QString &table)
{
    TTableState state;
    const TDbFileMark mark = fileMark();
    if (!mark.valid)
        return state;
    ChangeRegistry &changes = Changes();
    QMutexLocker lock(&changes.mutex);
    FileChanges &f = changes.file(m_canonicalPath);
    if (mark != f.lastKnown) {
        // Changed by someone else since the program last looked.
        ++f.epoch;
        f.lastKnown = mark;
    }
    state.valid = true;
    state.file = f.number;
    state.epoch = f.epoch;
    state.generation = f.generations.value(table.toUtf8().toLower());
    return state;
}

namespace {

// The readings on threads of their own holding a place (TReadingPlace), and what keeps them from
// the file: the writes of the program and the releases of files in progress.
struct ReadingPlaces {
    std::mutex mutex;
    std::condition_variable left;
    std::vector<TReadingPlace *> places;
    int holds = 0;
    // Statements of the program's own connections running now: the readings give way to them, so
    // that what the user waits for is not slowed by them.
    std::atomic<int> foreground{0};
};

ReadingPlaces &Places()
{
    static ReadingPlaces places;
    return places;
}

// Whether a statement ends the transaction in progress (and so needs the file to itself).
bool EndsTransaction(const QString &sql)
{
    qsizetype i = 0;
    while (i < sql.size() && sql.at(i).isSpace())
        ++i;
    if (i >= sql.size())
        return false;
    switch (sql.at(i).toLower().unicode()) {
    case u'c':
    case u'e':
    case u'r':
        break;
    default:
        return false; // most statements, quickly
    }
    const QString t = sql.mid(i);
    return StartsWithWord(t, "commit") || StartsWithWord(t, "end") || StartsWithWord(t, "release");
}

} // namespace

std::shared_ptr<TReadingPlace> TReadingPlace::Take()
{
    ReadingPlaces &r = Places();
    std::lock_guard<std::mutex> lock(r.mutex);
    if (r.holds > 0)
        return nullptr;
    std::shared_ptr<TReadingPlace> place(new TReadingPlace);
    r.places.push_back(place.get());
    return place;
}

TReadingPlace::~TReadingPlace()
{
    leave();
}

void TReadingPlace::watch(sqlite3 *db, const std::atomic_bool *stop)
{
    m_alsoStop = stop;
    // A reading waits for another program's lock as long as a statement waits (five seconds), but
    // gives up at once when it is stopped: a write of the program never waits for that wait.
    sqlite3_busy_handler(
        db,
        [](void *data, int tries) {
            const auto *place = static_cast<const TReadingPlace *>(data);
            if (place->stopped() || (place->m_alsoStop && place->m_alsoStop->load()) || tries >= 1000)
                return 0;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            return 1;
        },
        this);
    sqlite3_progress_handler(
        db, 1000,
        [](void *data) {
            const auto *place = static_cast<const TReadingPlace *>(data);
            return place->stopped() || (place->m_alsoStop && place->m_alsoStop->load()) ? 1 : 0;
        },
        this);
}

void TReadingPlace::leave()
{
    ReadingPlaces &r = Places();
    {
        std::lock_guard<std::mutex> lock(r.mutex);
        if (m_left)
            return;
        m_left = true;
        std::erase(r.places, this);
    }
    r.left.notify_all();
}

bool TReadingPlace::ProgramBusy()
{
    return Places().foreground.load() > 0;
}

TReadingPlace::Foreground::Foreground()
{
    Places().foreground.fetch_add(1);
}

TReadingPlace::Foreground::~Foreground()
{
    Places().foreground.fetch_sub(1);
}

void TReadingPlace::Hold()
{
    ReadingPlaces &r = Places();
    std::unique_lock<std::mutex> lock(r.mutex);
    ++r.holds;
    for (TReadingPlace *p : r.places)
        p->m_stopped = true;
    r.left.wait(lock, [&r] { return r.places.empty(); });
}

void TReadingPlace::Release()
{
    ReadingPlaces &r = Places();
    std::lock_guard<std::mutex> lock(r.mutex);
    if (r.holds > 0)
        --r.holds;
}

void TReadingPlace::StopAll()
{
    ReadingPlaces &r = Places();
    std::unique_lock<std::mutex> lock(r.mutex);
    for (TReadingPlace *p : r.places)
        p->m_stopped = true;
    r.left.wait(lock, [&r] { return r.places.empty(); });
}

void TSqlConnection::beforeStatement(const QString &sql, bool readOnly)
{
    if (!m_db)
        return;
    if (m_writing || sqlite3_get_autocommit(m_db) == 0) {
        // The end of a transaction needs the file to itself: no reading holds it then.
        if (EndsTransaction(sql))
            TReadingPlace::StopAll();
        return;
    }
    // A statement that writes, or one that opens a transaction: note the file's state first.
    if (readOnly && !StartsWithWord(sql, "begin") && !StartsWithWord(sql, "savepoint"))
        return;
    // The readings let go of the file until the write has ended.
    TReadingPlace::Hold();
    m_before = fileMark();
    m_changesBefore = totalChanges();
    m_pending.clear();
    m_writing = true;
}

void TSqlConnection::afterStatement(bool succeeded, const QString &sql)
{
    for (const QByteArray &t : std::as_const(m_preparing.tables))
        if (!m_pending.tables.contains(t))
            m_pending.tables << t;
    m_pending.schema = m_pending.schema || m_preparing.schema;
    m_preparing.clear();
    if (!m_writing || !m_db || sqlite3_get_autocommit(m_db) == 0)
        return; // no write begun, or the transaction goes on
    m_writing = false;
    TReadingPlace::Release();
    const bool committed = succeeded && !StartsWithWord(sql, "rollback");
    const bool modified = committed && (totalChanges() != m_changesBefore || m_pending.schema);
    const TDbFileMark after = fileMark();
    ChangeRegistry &changes = Changes();
    QMutexLocker lock(&changes.mutex);
    FileChanges &f = changes.file(m_canonicalPath);
    const bool sameFile =
        m_before.valid && after.valid && m_before.device == after.device && m_before.inode == after.inode;
    if (!sameFile || m_before != f.lastKnown) {
        ++f.epoch; // the file changed before this write, or cannot be followed
    } else if (modified) {
        if (after.counter == m_before.counter + 1) {
            for (const QByteArray &t : std::as_const(m_pending.tables))
                ++f.generations[t];
        } else {
            ++f.epoch; // another commit came between
        }
    } else if (after != m_before) {
        ++f.epoch;
    }
    f.lastKnown = after;
    m_pending.clear();
}

QList<TSqlConnection *> TSqlConnection::OpenConnections()
{
    return Registry();
}

// Notes the commits a statement makes (TSqlConnection::beforeStatement/afterStatement).
// The test hook of the program's statements (the thread of the program's connections only).
static std::function<void(const QString &)> g_statementHook;

class TSqlConnectionWatch {
public:
    TSqlConnectionWatch(TSqlConnection *c, sqlite3_stmt *stmt, const QString &sql) : m_c(c), m_sql(sql)
    {
        if (g_statementHook)
            g_statementHook(sql);
        Places().foreground.fetch_add(1);
        try {
            m_c->beforeStatement(sql, sqlite3_stmt_readonly(stmt) != 0);
        } catch (...) {
            Places().foreground.fetch_sub(1);
            throw;
        }
    }
    ~TSqlConnectionWatch()
    {
        Places().foreground.fetch_sub(1);
        m_c->afterStatement(m_ok, m_sql);
    }
    void done() { m_ok = true; }
    TSqlConnectionWatch(const TSqlConnectionWatch &) = delete;
    TSqlConnectionWatch &operator=(const TSqlConnectionWatch &) = delete;

private:
    TSqlConnection *m_c;
    const QString &m_sql;
    bool m_ok = false;
};

bool TSqlConnection::tableExists(const QString &table)
{
    return select(QStringLiteral("select count(*) from sqlite_master where type = 'table' and name = ?"), {table})
               ->value(0, 0)
               .toLongLong()
        > 0;
}

namespace {

// One row of a stepped statement appended to a row set, each value in its stored kind.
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

} // namespace

std::shared_ptr<TRowSet> TSqlConnection::select(const QString &sql, const QVariantList &values)
{
    settle();
    m_preparing.clear();
    Statement st(m_db, sql, values);
    TSqlConnectionWatch watch(this, st.handle(), sql);
    sqlite3_stmt *s = st.handle();
    auto rows = std::make_shared<TRowSet>(ColumnNames(s));
    const int columns = rows->columnCount();
    while (st.step())
        AppendRow(s, columns, *rows);
    watch.done();
    return rows;
}

namespace {

// The change counter of the file's header (read through the handle that holds the read lock of
// the transaction in progress).
bool HeaderCounter(sqlite3 *db, quint32 *counter)
{
    TFileHeader header;
    if (!ReadFileHeader(db, &header))
        return false;
    *counter = header.changeCounter();
    return true;
}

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
            m_groupStart = m_ids.size();
        }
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

private:
    void endGroup() { std::sort(m_ids.begin() + qsizetype(m_groupStart), m_ids.end()); }

    std::vector<qint64> m_ids;
    // The value of the rows of the group being read.
    int m_type = -1;
    qint64 m_whole = 0;
    double m_real = 0;
    QByteArray m_bytes;
    size_t m_groupStart = 0;
};

} // namespace

std::vector<qint64> TSqlConnection::rowidsByIndex(const QString &table, const QString &column, bool descending)
{
    const QString sql =
        QStringLiteral("select %1, rowid from %2 order by %1%3")
            .arg(QuoteIdent(column), QuoteIdent(table), descending ? QStringLiteral(" desc") : QString());
    // Only where the order comes from an index: a sort of the whole table by the database would
    // cost more than reading the column.
    const auto plan = select(QStringLiteral("explain query plan ") + sql);
    const int detail = plan->columnIndex(QStringLiteral("detail"));
    bool indexed = false;
    for (int r = 0; detail >= 0 && r < plan->rowCount(); ++r) {
        const QString step = plan->text(r, detail);
        if (step.contains(QLatin1String("TEMP B-TREE")))
            return {};
        indexed = indexed || step.contains(QLatin1String("INDEX"));
    }
    if (!indexed)
        return {};
    m_preparing.clear();
    Statement st(m_db, sql, {});
    TSqlConnectionWatch watch(this, st.handle(), sql);
    sqlite3_stmt *s = st.handle();
    RowidsByValue byValue;
    while (st.step()) {
        if (!byValue.add(s))
            return {};
    }
    watch.done();
    return byValue.finish();
}

std::vector<qint64> TSqlConnection::integersOf(const QString &sql)
{
    settle();
    m_preparing.clear();
    Statement st(m_db, sql, {});
    TSqlConnectionWatch watch(this, st.handle(), sql);
    sqlite3_stmt *s = st.handle();
    std::vector<qint64> values;
    while (st.step()) {
        if (sqlite3_column_type(s, 0) != SQLITE_INTEGER)
            return {};
        values.push_back(sqlite3_column_int64(s, 0));
    }
    watch.done();
    return values;
}

std::shared_ptr<TRowSet> TSqlConnection::ReadInParts(const QString &filePath, const QString &sql,
                                                     const std::vector<std::pair<qint64, qint64>> &parts,
                                                     quint32 counter)
{
    if (parts.empty())
        return nullptr;
    std::vector<std::shared_ptr<TRowSet>> read(parts.size());
    const QByteArray utf8 = sql.toUtf8();
    auto readPart = [&](size_t i) {
        sqlite3 *db = OpenDatabaseFile(filePath, TOpenFor::Reading, nullptr);
        if (!db)
            return;
        // The window waits for the parts: they wait for another program's lock only a moment (the
        // caller then reads on its own connection, which says so).
        sqlite3_busy_timeout(db, TSqlConnection::WaitForOthersMs);
        sqlite3_stmt *st = nullptr;
        // However the part ends, it lets go of the file.
        struct Done {
            sqlite3 *db;
            sqlite3_stmt *&st;
            ~Done()
            {
                sqlite3_finalize(st);
                sqlite3_exec(db, "commit", nullptr, nullptr, nullptr);
                sqlite3_close_v2(db);
            }
        } done{db, st};
        if (sqlite3_exec(db, "begin", nullptr, nullptr, nullptr) != SQLITE_OK
            || sqlite3_prepare_v2(db, utf8.constData(), int(utf8.size()), &st, nullptr) != SQLITE_OK || !st
            || sqlite3_bind_parameter_count(st) != 2 || sqlite3_bind_int64(st, 1, parts[i].first) != SQLITE_OK
            || sqlite3_bind_int64(st, 2, parts[i].second) != SQLITE_OK)
            return;
        auto rows = std::make_shared<TRowSet>(ColumnNames(st));
        int rc = sqlite3_step(st);
        // The first step holds the file's read lock until the end of the transaction.
        quint32 now = 0;
        if (!HeaderCounter(db, &now) || now != counter)
            return;
        try {
            for (; rc == SQLITE_ROW; rc = sqlite3_step(st))
                AppendRow(st, rows->columnCount(), *rows);
        } catch (...) {
            return; // too large for memory
        }
        if (rc == SQLITE_DONE)
            read[i] = std::move(rows);
    };
    std::vector<std::thread> threads;
    for (size_t i = 1; i < parts.size(); ++i)
        threads.emplace_back(readPart, i);
    readPart(0);
    for (std::thread &t : threads)
        t.join();
    qsizetype total = 0;
    for (const auto &part : read) {
        if (!part || part->columnNames() != read.front()->columnNames())
            return nullptr;
        total += part->rowCount();
    }
    if (read.size() == 1)
        return read.front();
    auto all = std::make_shared<TRowSet>(read.front()->columnNames());
    all->reserve(int(qMin<qsizetype>(total, std::numeric_limits<int>::max())));
    for (auto &part : read) {
        for (int r = 0; r < part->rowCount(); ++r)
            all->appendRowOf(*part, r);
        part.reset(); // let go of each part once copied
    }
    return all;
}

namespace {
// The test hook of the readings on threads, run under its lock (set anew or cleared, the hook before
// it is neither running nor run again).
std::mutex g_insideMutex;
std::function<void()> g_insideReading;

void RunInsideReading()
{
    const std::lock_guard<std::mutex> lock(g_insideMutex);
    if (g_insideReading)
        g_insideReading();
}
} // namespace

void TSqlConnection::SetStatementHook(std::function<void(const QString &sql)> hook)
{
    g_statementHook = std::move(hook);
}

void TSqlConnection::SetInsideReadingHook(std::function<void()> hook)
{
    const std::lock_guard<std::mutex> lock(g_insideMutex);
    g_insideReading = std::move(hook);
}

std::shared_ptr<TRowSet> TSqlConnection::ReadSnapshot(const std::shared_ptr<TReadingPlace> &place,
                                                      const QString &filePath, const TableReading &reading,
                                                      quint32 counter, const std::atomic_bool &stop)
{
    if (!place)
        return nullptr;
    sqlite3 *db = nullptr;
    // However the reading ends, it lets go of the file and of its place.
    struct Done {
        TReadingPlace &place;
        sqlite3 *&db;
        ~Done()
        {
            sqlite3_close_v2(db);
            place.leave();
        }
    } done{*place, db};
    auto stopped = [&] { return stop.load(std::memory_order_relaxed) || place->stopped(); };
    if (stopped() || !(db = OpenDatabaseFile(filePath, TOpenFor::Reading, nullptr)))
        return nullptr;
    place->watch(db, &stop);
    std::shared_ptr<TRowSet> rows;
    bool continued = false; // the rows after `lastKey` are read
    qint64 lastKey = 0;
    for (;;) {
        // A read transaction begins only while no statement of the program runs, and ends (instead
        // of waiting inside it) when one begins: the file is never held while the program waits.
        if (stopped())
            return nullptr;
        if (TReadingPlace::ProgramBusy()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            continue;
        }
        if (sqlite3_exec(db, "begin", nullptr, nullptr, nullptr) != SQLITE_OK)
            return nullptr;
        sqlite3_stmt *st = nullptr;
        const QByteArray utf8 = (continued ? reading.continued : reading.sql).toUtf8();
        bool ok = sqlite3_prepare_v2(db, utf8.constData(), int(utf8.size()), &st, nullptr) == SQLITE_OK && st
            && sqlite3_bind_parameter_count(st) == (continued ? 1 : 0);
        if (ok && continued)
            ok = sqlite3_bind_int64(st, 1, lastKey) == SQLITE_OK && ColumnNames(st) == rows->columnNames();
        if (ok && !continued)
            rows = std::make_shared<TRowSet>(ColumnNames(st));
        bool paused = false;
        int rc = SQLITE_ERROR;
        if (ok) {
            rc = sqlite3_step(st);
            // The first step holds the file's read lock until the end of the transaction: the header
            // read now tells the state of everything this transaction reads.
            quint32 now = 0;
            ok = HeaderCounter(db, &now) && now == counter;
            RunInsideReading();
            const int columns = rows->columnCount();
            for (int n = 1; ok && rc == SQLITE_ROW; ++n) {
                try {
                    AppendRow(st, columns, *rows);
                } catch (...) {
                    ok = false; // too large for memory: the reading falls back to the program's own
                    break;
                }
                if ((n & 4095) == 0) {
                    if (stopped()) {
                        ok = false;
                        break;
                    }
                    const int last = rows->rowCount() - 1;
                    if (TReadingPlace::ProgramBusy() && reading.key >= 0 && reading.key < columns
                        && rows->type(last, reading.key) == TRowSet::Integer) {
                        lastKey = rows->integer(last, reading.key);
                        paused = true;
                        break;
                    }
                }
                rc = sqlite3_step(st);
            }
        }
        sqlite3_finalize(st);
        sqlite3_exec(db, "commit", nullptr, nullptr, nullptr);
        if (!ok)
            return nullptr;
        if (paused) {
            continued = true;
            continue;
        }
        return rc == SQLITE_DONE && !stopped() ? rows : nullptr;
    }
}

bool TSqlConnection::ReadOutline(const std::shared_ptr<TReadingPlace> &place, const QString &filePath,
                                 const QString &totalsSql, const QString &orderSql, quint32 counter,
                                 const std::atomic_bool &stop, std::shared_ptr<TRowSet> *totals,
                                 std::vector<qint64> *rowids)
{
    if (!place)
        return false;
    sqlite3 *db = nullptr;
    sqlite3_stmt *st = nullptr;
    struct Done {
        TReadingPlace &place;
        sqlite3 *&db;
        sqlite3_stmt *&st;
        ~Done()
        {
            sqlite3_finalize(st);
            if (db)
                sqlite3_exec(db, "commit", nullptr, nullptr, nullptr);
            sqlite3_close_v2(db);
            place.leave();
        }
    } done{*place, db, st};
    auto stopped = [&] { return stop.load(std::memory_order_relaxed) || place->stopped(); };
    if (stopped() || !(db = OpenDatabaseFile(filePath, TOpenFor::Reading, nullptr)))
        return false;
    place->watch(db, &stop);
    while (TReadingPlace::ProgramBusy()) {
        if (stopped())
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (sqlite3_exec(db, "begin", nullptr, nullptr, nullptr) != SQLITE_OK)
        return false;
    auto prepare = [&](const QString &sql) {
        sqlite3_finalize(st);
        st = nullptr;
        const QByteArray utf8 = sql.toUtf8();
        return sqlite3_prepare_v2(db, utf8.constData(), int(utf8.size()), &st, nullptr) == SQLITE_OK && st
            && sqlite3_bind_parameter_count(st) == 0;
    };
    if (!prepare(totalsSql))
        return false;
    int rc = sqlite3_step(st);
    // The first step holds the file's read lock until the end of the transaction: both statements
    // read the file in this state.
    quint32 now = 0;
    if (!HeaderCounter(db, &now) || now != counter || rc != SQLITE_ROW)
        return false;
    RunInsideReading();
    auto rows = std::make_shared<TRowSet>(ColumnNames(st));
    AppendRow(st, rows->columnCount(), *rows);
    if (sqlite3_step(st) != SQLITE_DONE || !prepare(orderSql))
        return false;
    RowidsByValue byValue;
    try {
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            if (!byValue.add(st))
                return false;
        }
    } catch (...) {
        return false; // too large for memory
    }
    if (rc != SQLITE_DONE || stopped())
        return false;
    *totals = std::move(rows);
    *rowids = byValue.finish();
    return true;
}

int TSqlConnection::execute(const QString &sql, const QVariantList &values)
{
    settle();
    m_preparing.clear();
    Statement st(m_db, sql, values);
    TSqlConnectionWatch watch(this, st.handle(), sql);
    while (st.step()) {
    }
    watch.done();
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
    const auto rows = select(QStringLiteral("pragma data_version"));
    return rows->rowCount() > 0 ? rows->value(0, 0).toLongLong() : 0;
}

QString QuoteIdent(const QString &name)
{
    QString quoted = name;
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
        if (!(letter || (digit && i > 0)))
            return false;
    }
    return true;
}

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
        Fail(m_db, rc, sql);
    if (!m_stmt)
        FailText(QStringLiteral("语句为空。"), sql);
    if (tail && !QByteArray(tail).trimmed().isEmpty()) {
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
        FailText(QStringLiteral("一次只能执行一条语句。"), sql);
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
        FailText(QStringLiteral("语句的参数个数（%1）与给出的值的个数（%2）不符。").arg(parameterCount()).arg(count),
                 m_sql);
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
            Fail(m_db, rc, m_sql);
        m_boundEmpty[i] = size == 0;
    }
    // Each run is a statement of the connection as any other: noted with the tables it writes.
    m_conn->m_preparing = m_writes;
    TSqlConnectionWatch watch(m_conn, m_stmt, m_sql);
    int rc;
    while ((rc = sqlite3_step(m_stmt)) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE)
        Fail(m_db, rc, m_sql); // reset by the next run or the destructor
    watch.done();
}
