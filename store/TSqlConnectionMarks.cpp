// The file's state and the tables each commit of the program wrote (TDbFileMark, TTableState).

#include "store/TSqlConnection.h"

#include "store/TSqlStatement.h"

#include <QFile>
#include <QHash>
#include <QMutex>
#include <cstring>
#include <sqlite3.h>

#include <sys/stat.h>

using namespace SqlDetail;

namespace {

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

namespace SqlDetail {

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

} // namespace SqlDetail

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
