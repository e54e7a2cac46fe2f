#include "store/uDbMain.h"

#include "platform/Errors.h"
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

TDatabaseFileRelease::TDatabaseFileRelease(const QString &filePath)
{
    const QList<TSqlConnection *> open = TSqlConnection::OpenConnections();
    QList<TSqlConnection *> on;
    for (TSqlConnection *c : open) {
        if (!c->isOn(filePath))
            continue;
        if (c->inTransaction())
            throw EDatabaseError(QStringLiteral("数据库正被其他操作占用，请稍后再试。\r\n") + filePath);
        on.append(c);
    }
    for (TSqlConnection *c : on) {
        c->close();
        m_closed.append(c);
    }
    // The readings on threads of their own (the whole ledger, the note suggestions) let go of the
    // file too, and none begins until the release ends (the rows are read again where needed).
    TReadingPlace::Hold();
}

TDatabaseFileRelease::~TDatabaseFileRelease()
{
    for (const QPointer<TSqlConnection> &c : std::as_const(m_closed)) {
        if (!c || c->isOpen())
            continue;
        try {
            c->open(c->filePath());
        } catch (...) {
        }
    }
    TReadingPlace::Release();
}

void TDatabaseFileRelease::Reopen()
{
    for (const QPointer<TSqlConnection> &c : std::as_const(m_closed)) {
        if (c && !c->isOpen())
            c->open(c->filePath());
    }
}
