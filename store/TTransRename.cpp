#include "store/TTransRename.h"

#include "platform/Errors.h"
#include "platform/IniFile.h"
#include "platform/StepPoint.h"
#include "platform/TRowSet.h"
#include "store/TIntent.h"
#include "store/TRecordedChange.h"
#include "store/TSqlConnection.h"
#include "store/TTransaction.h"
#include "store/Tools.h"
#include "store/uMainClass.h"
#include "store/uTransBal.h"

#include <QDir>
#include <algorithm>
#include <cmath>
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
const QString kMoveOpening = QStringLiteral("moveOpening");

// Rounded to four decimal places, halves to even.
double RoundTo4(double value)
{
    return std::nearbyint(value * 10000.0) / 10000.0;
}

bool SameKey(const QString &a, const QString &b)
{
    return TransBal::FirstMoneyKey(a).toCaseFolded() == TransBal::FirstMoneyKey(b).toCaseFolded();
}

// The balance under the new name and, when it moves, the old key gone: one save, so that a kill
// leaves my.ini wholly before or wholly after. Run again, it changes nothing.
void WriteOpeningBalance(const TTransRename &r, const QString &myIni)
{
    const QString section = QString::fromLatin1(TransBal::FirstMoneySection);
    IniFile ini(myIni);
    ini.setValue(section, TransBal::FirstMoneyKey(r.NewName), IniFile::fromFloat(r.Opening));
    if (r.MoveOpening && !r.OldName.isEmpty() && !SameKey(r.OldName, r.NewName))
        ini.removeKey(section, TransBal::FirstMoneyKey(r.OldName));
    ini.save();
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
            {kLastTransId, QString::number(LastTransId)},
            {kMoveOpening, MoveOpening}};
}

TTransRename TTransRename::FromData(const QVariantMap &data)
{
    TTransRename r;
    r.OldName = data.value(kOld).toString();
    r.NewName = data.value(kNew).toString();
    r.RenameTransfers = data.value(kTransfers).toBool();
    r.WriteOpening = data.value(kWriteOpening).toBool();
    r.Opening = data.value(kOpening).toDouble();
    // A record of an earlier version, without the key, keeps the old key as that version did.
    r.MoveOpening = data.value(kMoveOpening).toBool();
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
    return TIntent::HasKeys(data,
                            {{kOld, QMetaType::QString},
                             {kNew, QMetaType::QString},
                             {kTransfers, QMetaType::Bool},
                             {kWriteOpening, QMetaType::Bool},
                             {kOpening, QMetaType::Double},
                             {kList, QMetaType::QVariantList},
                             {kMyIniSha, QMetaType::QString},
                             {kListIniSha, QMetaType::QString},
                             {kLastTransId, QMetaType::QString}})
        && (!data.contains(kMoveOpening) || TIntent::HasKeys(data, {{kMoveOpening, QMetaType::Bool}}))
        && !data.value(kNew).toString().isEmpty();
}

TIntent TTransRename::Begin(const QString &userDir, TSqlConnection *conn)
{
    const QString folder = QDir(userDir).absolutePath() + QLatin1Char('/');
    MyIniSha = TIntent::FileSha(folder + QStringLiteral("my.ini"));
    ListIniSha = TIntent::FileSha(folder + QStringLiteral("list.ini"));
    LastTransId = -1;
    // Noted whether or not the transfers follow: a replay finds by it the transfers entered since.
    if (conn && conn->tableExists(QStringLiteral("trans"))) {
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

void TTransRename::PlanOpening(const QString &myIni)
{
    WriteOpening = false;
    MoveOpening = false;
    Opening = 0;
    const QString section = QString::fromLatin1(TransBal::FirstMoneySection);
    if (OldName.isEmpty() || SameKey(OldName, NewName)
        || !IniValueExists(myIni, section, TransBal::FirstMoneyKey(OldName)))
        return;
    Opening = RoundTo4(TransBal::ReadFirstMoney(myIni, OldName));
    // Renamed onto an account that has an opening balance of its own: that balance stays, and
    // the renamed account's is added to it, as its transfers join it.
    if (IniValueExists(myIni, section, TransBal::FirstMoneyKey(NewName)))
        Opening = RoundTo4(TransBal::ReadFirstMoney(myIni, NewName) + Opening);
    WriteOpening = true;
    // The balance moves with the account; an item of the list still bearing the old name (the
    // list held it twice) keeps its own.
    MoveOpening =
        std::none_of(List.cbegin(), List.cend(), [this](const QString &item) { return SameKey(item, OldName); });
}

int TTransRename::ApplyToDatabase(TSqlConnection *conn) const
{
    if (!RenameTransfers || OldName.isEmpty())
        return 0;
    if (!conn->tableExists(QStringLiteral("trans")))
        return 0;
    // Both columns are renamed, or neither; a transfer entered after the change began keeps its
    // name (a replay never reaches it).
    TTransaction tx(conn);
    const QString bound = LastTransId >= 0 ? QStringLiteral(" and \"id\" <= ?") : QString();
    QVariantList values{NewName, OldName};
    if (LastTransId >= 0)
        values << QString::number(LastTransId);
    int changed =
        conn->execute(QStringLiteral("update \"trans\" set \"fromkind\" = ? where \"fromkind\" = ?") + bound, values);
    changed +=
        conn->execute(QStringLiteral("update \"trans\" set \"tokind\" = ? where \"tokind\" = ?") + bound, values);
    tx.commit();
    StepPoint::reach("transfer rename: database");
    return changed;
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
    // Transfers entered since under the old name (the program went on while the record stayed,
    // the list still showing that name): finishing the rename would leave them under a name the
    // list no longer has, or rename them against the user's answer.
    qint64 laterTransfers = 0;
    if (r.LastTransId >= 0 && !r.OldName.isEmpty())
        RecordedChange::OnDatabase(files.Database, [&r, &laterTransfers](TSqlConnection *conn) {
            if (conn->tableExists(QStringLiteral("trans")))
                laterTransfers = conn->select(QStringLiteral("select count(*) from \"trans\" where \"id\" > ? and "
                                                             "(\"fromkind\" = ? or \"tokind\" = ?)"),
                                              {QString::number(r.LastTransId), r.OldName, r.OldName})
                                     ->value(0, 0)
                                     .toLongLong();
        });
    if (laterTransfers > 0)
        throw ERecordRefused(
            QStringLiteral("在那之后又录入了%1条使用原名称“%2”的转账记录，再按记录改名会让它们与列表不符")
                .arg(laterTransfers)
                .arg(r.OldName));
    int renamed = 0;
    if (r.RenameTransfers)
        RecordedChange::OnDatabase(files.Database,
                                   [&r, &renamed](TSqlConnection *conn) { renamed = r.ApplyToDatabase(conn); });
    if (opening == TIntent::TReplay::Apply) {
        WriteOpeningBalance(r, myIni);
        StepPoint::reach("transfer rename: my.ini");
    }
    if (list == TIntent::TReplay::Apply) {
        SaveList(r, listIni);
        StepPoint::reach("transfer rename: list.ini");
    }
    if (renamed == 0 && opening != TIntent::TReplay::Apply && list != TIntent::TReplay::Apply)
        return QStringLiteral("上次将转账项目“%1”改名为“%2”时程序意外中断，但改名在中断之前已经全部完成，"
                              "本次启动没有改动任何数据。")
            .arg(r.OldName, r.NewName);
    return QStringLiteral("上次将转账项目“%1”改名为“%2”时程序意外中断，改名已在本次启动时完成。")
        .arg(r.OldName, r.NewName);
}
