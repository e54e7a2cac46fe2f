#include "store/TRecordedChange.h"

#include "store/TIntent.h"
#include "store/TSqlConnection.h"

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
        database();
    } catch (...) {
        intent.Finish(); // the transaction was rolled back: nothing has changed
        throw;
    }
    files();
    intent.Finish();
}

void OnDatabase(const QString &database, const std::function<void(TSqlConnection *)> &step)
{
    if (!QFileInfo(database).isFile())
        return;
    TSqlConnection conn;
    conn.open(database);
    step(&conn);
}

} // namespace RecordedChange
