/*
 * Helpers for a change that touches a user's database and files together under a TIntent record.
 * Run orders the two halves around the record, RowsDigest makes rows comparable, and OnDatabase
 * lends a short-lived connection.
 */
#include "store/TRecordedChange.h"

#include "platform/TRowSet.h"
#include "store/TIntent.h"
#include "store/TSqlConnection.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>

namespace RecordedChange {

TFiles::TFiles(const QString &folder)
{
    const QDir dir(QDir(folder).absolutePath());
    Database = dir.filePath(QString::fromLatin1(UserDatabaseFile));
    MyIni = dir.filePath(QStringLiteral("my.ini"));
    ListIni = dir.filePath(QStringLiteral("list.ini"));
}

void Run(const TIntent &intent, const std::function<void()> &database, const std::function<void()> &files)
{
    try {
        // The database step must either commit or throw with nothing changed, since a throw
        // finishes the record.
        database();
    } catch (...) {
        intent.Finish(); // the transaction was rolled back: nothing has changed
        throw;
    }
    // A throw from here skips Finish, because the database half is already committed.
    files();
    intent.Finish();
}

QByteArray RowsDigest(TSqlConnection *conn, const QString &sql, const QVariantList &values)
{
    const auto rows = conn->select(sql, values);
    if (rows->rowCount() == 0)
        return QByteArray();
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (int r = 0; r < rows->rowCount(); ++r) {
        for (int c = 0; c < rows->columnCount(); ++c) {
            const QByteArray text = rows->isNull(r, c) ? QByteArray() : rows->text(r, c).toUtf8();
            // Type and length go before each text, so "ab","c" and "a","bc" hash differently. Row
            // order counts too, so the query should fix it.
            hash.addData(
                QByteArray(QByteArray::number(int(rows->type(r, c))) + ':' + QByteArray::number(text.size()) + ':'));
            hash.addData(text);
        }
        hash.addData(QByteArrayView("\n"));
    }
    return hash.result().toHex();
}

void OnDatabase(const QString &database, const std::function<void(TSqlConnection *)> &step)
{
    // Without the file, step is silently not run.
    if (!QFileInfo(database).isFile())
        return;
    TSqlConnection conn;
    conn.open(database);
    step(&conn);
}

} // namespace RecordedChange
