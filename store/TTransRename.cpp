#include "store/TTransRename.h"

#include "platform/Errors.h"
#include "platform/StepPoint.h"
#include "platform/TRowSet.h"
#include "store/TIntent.h"
#include "store/TRecordedChange.h"
#include "store/TSqlConnection.h"
#include "store/TTransaction.h"
#include "store/uMainClass.h"
#include "store/uTransBal.h"

#include <QDir>
#include <functional>

namespace {

const QString kOld = QStringLiteral("old");
const QString kNew = QStringLiteral("new");
const QString kTransfers = QStringLiteral("renameTransfers");
const QString kWriteOpening = QStringLiteral("writeOpening");
const QString kOpening = QStringLiteral("opening");
const QString kList = QStringLiteral("list");
const QString kMyIniSha = QStringLiteral("myIniSha");
const QString kListIniSha = QStringLiteral("listIniSha");
const QString kLastTransId = QStringLiteral("lastTransId");

void WriteOpeningBalance(const TTransRename &r, const QString &myIni)
{
    TransBal::WriteFirstMoney(myIni, r.NewName, r.Opening);
}

void SaveList(const TTransRename &r, const QString &listIni)
{
    TMain().SaveListFromStrings(r.List, QStringLiteral("trans"), QStringLiteral("fromkind"), listIni);
}

// Runs a file step; one that fails is tried once more at once.
void Twice(const std::function<void()> &step)
{
    try {
        step();
    } catch (const EMojueError &) {
        step();
    }
}

} // namespace

QVariantMap TTransRename::ToData() const
{
    return {{kOld, OldName},
            {kNew, NewName},
            {kTransfers, RenameTransfers},
            {kWriteOpening, WriteOpening},
            {kOpening, Opening},
            {kList, List},
            {kMyIniSha, QString::fromLatin1(MyIniSha)},
            {kListIniSha, QString::fromLatin1(ListIniSha)},
            {kLastTransId, QString::number(LastTransId)}};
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
    r.MyIniSha = data.value(kMyIniSha).toString().toLatin1();
    r.ListIniSha = data.value(kListIniSha).toString().toLatin1();
    bool ok = false;
    r.LastTransId = data.value(kLastTransId).toString().toLongLong(&ok);
    if (!ok)
        r.LastTransId = -1;
    return r;
}

bool TTransRename::IsRecord(const QVariantMap &data)
{
    return TIntent::HasKeys(data, {{kOld, QMetaType::QString},
                                   {kNew, QMetaType::QString},
                                   {kTransfers, QMetaType::Bool},
                                   {kWriteOpening, QMetaType::Bool},
                                   {kOpening, QMetaType::Double},
                                   {kList, QMetaType::QVariantList},
                                   {kMyIniSha, QMetaType::QString},
                                   {kListIniSha, QMetaType::QString},
                                   {kLastTransId, QMetaType::QString}})
        && !data.value(kNew).toString().isEmpty();
}

TIntent TTransRename::Begin(const QString &userDir, TSqlConnection *conn)
{
    const QString folder = QDir(userDir).absolutePath() + QLatin1Char('/');
    MyIniSha = TIntent::FileSha(folder + QStringLiteral("my.ini"));
    ListIniSha = TIntent::FileSha(folder + QStringLiteral("list.ini"));
    LastTransId = -1;
    if (RenameTransfers && conn && conn->tableExists(QStringLiteral("trans"))) {
        try {
            LastTransId = conn->select(QStringLiteral("select coalesce(max(\"id\"), 0) from \"trans\""))
                              ->value(0, 0)
                              .toLongLong();
        } catch (const EDatabaseError &) {
            LastTransId = -1; // a table without ids: every transfer of the old name
        }
    }
    return TIntent::Begin(userDir, QString::fromLatin1(IntentKind), ToData());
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
    // Both columns are renamed, or neither; a transfer entered after the change began keeps its
    // name (a replay never reaches it).
    TTransaction tx(conn);
    const QString bound = LastTransId >= 0 ? QStringLiteral(" and \"id\" <= ?") : QString();
    QVariantList values{NewName, OldName};
    if (LastTransId >= 0)
        values << QString::number(LastTransId);
    conn->execute(QStringLiteral("update \"trans\" set \"fromkind\" = ? where \"fromkind\" = ?") + bound, values);
    conn->execute(QStringLiteral("update \"trans\" set \"tokind\" = ? where \"tokind\" = ?") + bound, values);
    tx.commit();
    StepPoint::reach("transfer rename: database");
}

void TTransRename::ApplyToFiles(const QString &myIni, const QString &listIni) const
{
    if (WriteOpening) {
        Twice([&] { WriteOpeningBalance(*this, myIni); });
        StepPoint::reach("transfer rename: my.ini");
    }
    Twice([&] { SaveList(*this, listIni); });
    StepPoint::reach("transfer rename: list.ini");
}

QString TTransRename::Recover(const TIntent &intent)
{
    const TTransRename r = FromData(intent.Data);
    const RecordedChange::TFiles files(intent.Folder);
    const QString &myIni = files.MyIni;
    const QString &listIni = files.ListIni;
    // Every file first: one that later work changed is never written over.
    const TIntent::TReplay opening = r.WriteOpening
        ? TIntent::ReplayState(myIni, r.MyIniSha, [&r](const QString &copy) { WriteOpeningBalance(r, copy); })
        : TIntent::TReplay::Done;
    const TIntent::TReplay list =
        TIntent::ReplayState(listIni, r.ListIniSha, [&r](const QString &copy) { SaveList(r, copy); });
    QStringList changed;
    if (opening == TIntent::TReplay::Stale)
        changed << QStringLiteral("my.ini");
    if (list == TIntent::TReplay::Stale)
        changed << QStringLiteral("list.ini");
    if (!changed.isEmpty())
        throw ERecordRefused(QStringLiteral("所记的文件 %1 在那之后又被修改过，再按记录改动会丢失后来的修改")
                                 .arg(changed.join(QStringLiteral("、"))));
    if (r.RenameTransfers)
        RecordedChange::OnDatabase(files.Database, [&r](TSqlConnection *conn) { r.ApplyToDatabase(conn); });
    if (opening == TIntent::TReplay::Apply) {
        WriteOpeningBalance(r, myIni);
        StepPoint::reach("transfer rename: my.ini");
    }
    if (list == TIntent::TReplay::Apply) {
        SaveList(r, listIni);
        StepPoint::reach("transfer rename: list.ini");
    }
    return QStringLiteral("上次将转账项目“%1”改名为“%2”时程序意外中断，改名已在本次启动时完成。")
        .arg(r.OldName, r.NewName);
}
