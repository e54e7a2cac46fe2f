#include "store/uDbMain.h"

#include "platform/TGridModel.h"
#include "store/TSqlConnection.h"
#include "store/TSqlQuery.h"

TfrmDbMain *frmDbMain = nullptr;

TfrmDbMain::TfrmDbMain(QObject *parent)
    : QObject(parent),
      dbImport(new TSqlConnection(this)),
      qryImport(new TSqlQuery(dbImport, this)),
      db1(new TSqlConnection(this)),
      query1(new TSqlQuery(db1, this)),
      DataSource1(new TGridModel(this))
{
    setObjectName(QStringLiteral("frmDbMain"));
    dbImport->setObjectName(QStringLiteral("dbImport"));
    qryImport->setObjectName(QStringLiteral("qryImport"));
    db1->setObjectName(QStringLiteral("db1"));
    query1->setObjectName(QStringLiteral("query1"));
    DataSource1->setObjectName(QStringLiteral("DataSource1"));
    connect(query1, &TSqlQuery::activeChanged, DataSource1, [this] { DataSource1->setRows(query1->rows()); });
}

TfrmDbMain::~TfrmDbMain()
{
    if (frmDbMain == this)
        frmDbMain = nullptr;
}
