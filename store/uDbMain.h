#pragma once
// The data module: the shared database components created once at start (frmDbMain) and
// kept until the program ends. It has no behaviour of its own.
//   dbImport/qryImport: the version 2.0 CSV import points dbImport at the user's database;
//   db1/query1:         the note suggestions and the plan deletion point db1 at the user's
//                       database each time; query1's statement is always replaced before use;
//   DataSource1:        a data source over query1 (nothing shows it);
//   imageMain16/32:     the images of the main, plan, entry and sign-in windows and of the
//                       main window's group bar; empty until the program's start fills them
//                       (StandardImages, platform/TApplication.h).
// Both connections start unconnected; their DatabaseName is "zi.vudeva".
#include <QIcon>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

class TGridModel;
class TSqlConnection;
class TSqlQuery;

class TfrmDbMain : public QObject {
    Q_OBJECT
public:
    explicit TfrmDbMain(QObject *parent = nullptr);
    ~TfrmDbMain() override;

    TSqlConnection *dbImport;
    TSqlQuery *qryImport;
    TSqlConnection *db1;
    TSqlQuery *query1;
    TGridModel *DataSource1;
    QList<QIcon> imageMain16;
    QList<QIcon> imageMain32;
};

// Created by the program's start, before the main window.
extern TfrmDbMain *frmDbMain;

// Releases a database file so that it can be replaced: while it lives, no connection of the
// program is open on the file. On Linux a connection still open on a replaced file would go
// on reading and writing the old, deleted file, and its later writes would be lost.
//   - the constructor closes every open connection to the file (the registry of open
//     connections, TSqlConnection::OpenConnections); a connection holding a pending
//     transaction refuses with EDatabaseError, and then nothing is closed; the readings on
//     threads of their own are stopped and none begins while the release lasts (TReadingPlace);
//   - Reopen() opens the closed connections again on the same path (raises on failure);
//   - the destructor reopens those not reopened yet, so the program goes on after a failed
//     copy; errors are dropped there (the next statement reports a missing connection).
// The engines keep their connection objects: reopening a connection reconnects its engine.
class TDatabaseFileRelease {
public:
    explicit TDatabaseFileRelease(const QString &filePath);
    ~TDatabaseFileRelease();
    TDatabaseFileRelease(const TDatabaseFileRelease &) = delete;
    TDatabaseFileRelease &operator=(const TDatabaseFileRelease &) = delete;

    void Reopen();
    int ClosedCount() const { return int(m_closed.size()); }

private:
    QList<QPointer<TSqlConnection>> m_closed;
};
