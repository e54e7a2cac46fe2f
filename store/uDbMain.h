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
