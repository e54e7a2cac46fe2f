#include "store/TTransRename.h"

#include "platform/StepPoint.h"
#include "platform/TRowSet.h"
#include "store/TIntent.h"
#include "store/TSqlConnection.h"
#include "store/TTransaction.h"
#include "store/uMainClass.h"
#include "store/uTransBal.h"

#include <QDir>
#include <QFileInfo>

namespace {

const QString kOld = QStringLiteral("old");
const QString kNew = QStringLiteral("new");
const QString kTransfers = QStringLiteral("renameTransfers");
const QString kWriteOpening = QStringLiteral("writeOpening");
const QString kOpening = QStringLiteral("opening");
const QString kList = QStringLiteral("list");

} // namespace

QVariantMap TTransRename::ToData() const
{
    return {{kOld, OldName},     {kNew, NewName}, {kTransfers, RenameTransfers}, {kWriteOpening, WriteOpening},
            {kOpening, Opening}, {kList, List}};
}

TTransRename TTransRename::FromData(const QVariantMap &data)
{
    TTransRename r;
    r.OldName = data.value(kOld).toString();
    r.NewName = data.value(kNew).toString();
    r.RenameTransfers = data.value(kTransfers).toBool();
    r.WriteOpening = data.value(kWriteOpening).toBool();
    r.Opening = data.value(kOpening).toDouble();
    r.List = data.value(kList).toStringList();
    return r;
}

bool TTransRename::IsRecord(const QVariantMap &data)
{
    return TIntent::HasKeys(data,
                            {{"old", QMetaType::QString},
                             {"new", QMetaType::QString},
                             {"renameTransfers", QMetaType::Bool},
                             {"writeOpening", QMetaType::Bool},
                             {"opening", QMetaType::Double},
                             {"list", QMetaType::QVariantList}})
        && !data.value(kNew).toString().isEmpty();
}

QStringList TTransRename::RenamedList(const QStringList &shown, int row, const QString &newName)
{
    QStringList list = shown;
    if (row >= 0 && row < list.size())
        list[row] = newName;
    const int first = int(list.indexOf(newName));
    for (int i = int(list.size()) - 1; i > first; --i)
        if (list.at(i) == newName)
            list.removeAt(i);
    return list;
}

void TTransRename::ApplyToDatabase(TSqlConnection *conn) const
{
    if (!RenameTransfers || OldName.isEmpty())
        return;
    if (!conn->tableExists(QStringLiteral("trans")))
        return;
    // Both columns are renamed, or neither.
    TTransaction tx(conn);
    conn->execute(QStringLiteral("update \"trans\" set \"fromkind\" = ? where \"fromkind\" = ?"), {NewName, OldName});
    conn->execute(QStringLiteral("update \"trans\" set \"tokind\" = ? where \"tokind\" = ?"), {NewName, OldName});
    tx.commit();
    StepPoint::reach("transfer rename: database");
}

void TTransRename::ApplyToFiles(const QString &myIni, const QString &listIni) const
{
    if (WriteOpening) {
        TransBal::WriteFirstMoney(myIni, NewName, Opening);
        StepPoint::reach("transfer rename: my.ini");
    }
    TMain().SaveListFromStrings(List, QStringLiteral("trans"), QStringLiteral("fromkind"), listIni);
    StepPoint::reach("transfer rename: list.ini");
}

QString TTransRename::Recover(const TIntent &intent)
{
    const TTransRename r = FromData(intent.Data);
    const QString folder = QDir(intent.Folder).absolutePath() + QLatin1Char('/');
    const QString db = folder + QStringLiteral("zi.vudeva");
    if (r.RenameTransfers && QFileInfo(db).isFile()) {
        TSqlConnection conn;
        conn.open(db);
        r.ApplyToDatabase(&conn);
    }
    r.ApplyToFiles(folder + QStringLiteral("my.ini"), folder + QStringLiteral("list.ini"));
    return QStringLiteral("上次将转账项目“%1”改名为“%2”时程序意外中断，改名已在本次启动时完成。")
        .arg(r.OldName, r.NewName);
}
