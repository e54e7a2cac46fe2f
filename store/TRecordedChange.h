#pragma once
// A change of a user's database and INI files under a record (store/TIntent.h): a transfer
// account's rename (store/TTransRename.h), a plan's deletion (store/TPlanDeletion.h).
//
// The change is worked out whole first and written as its record; then Run applies it:
//   1. the database step, in one transaction of its own: when it fails, the transaction was
//      rolled back and nothing has changed, so the record is finished and the error raised;
//   2. the INI files step: a failure from here on leaves the record, and the next start
//      finishes the change (the change's Recover runs its steps again on the record's folder);
//   3. the record is finished: the change is whole.
#include <QByteArray>
#include <QString>
#include <QVariantList>
#include <functional>

class TIntent;
class TSqlConnection;

namespace RecordedChange {

// The files of a user folder such a change touches, as whole paths.
struct TFiles {
    explicit TFiles(const QString &folder);
    QString Database; // zi.vudeva (UserDatabaseFile)
    QString MyIni;
    QString ListIni;
};

// Steps 1 to 3 once the record is written.
void Run(const TIntent &intent, const std::function<void()> &database, const std::function<void()> &files);

// The SHA-256 (hex) of the rows `sql` selects, each value with its type: what a record expects
// to find of rows that later work may change ("" for no rows).
QByteArray RowsDigest(TSqlConnection *conn, const QString &sql, const QVariantList &values = {});

// At the next start: the database step on a connection of its own, when the database is there
// (a user folder without one has nothing to change in it).
void OnDatabase(const QString &database, const std::function<void(TSqlConnection *)> &step);

} // namespace RecordedChange
