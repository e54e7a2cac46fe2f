#include "store/TPlanDeletion.h"

#include "platform/StepPoint.h"
#include "platform/TRowSet.h"
#include "store/TIntent.h"
#include "store/TRecordedChange.h"
#include "store/TSqlConnection.h"
#include "store/TTransaction.h"
#include "store/Tools.h"

namespace {

const QString kSection = QStringLiteral("section");
const QString kPlanName = QStringLiteral("planName");
const QString kTable = QStringLiteral("table");
const QString kDrop = QStringLiteral("drop");
const QString kCopies = QStringLiteral("copies");
const QString kBySource = QStringLiteral("bySource");

} // namespace

QVariantMap TPlanDeletion::ToData() const
{
    return {{kSection, Section}, {kPlanName, PlanName},        {kTable, Table},
            {kDrop, Drop},       {kCopies, int(CopiesAction)}, {kBySource, BySource}};
}

TPlanDeletion TPlanDeletion::FromData(const QVariantMap &data)
{
    TPlanDeletion d;
    d.Section = data.value(kSection).toString();
    d.PlanName = data.value(kPlanName).toString();
    d.Table = data.value(kTable).toString();
    d.Drop = data.value(kDrop).toBool();
    d.BySource = data.value(kBySource).toBool();
    const int copies = data.value(kCopies).toInt();
    d.CopiesAction = copies == int(Copies::Delete) ? Copies::Delete
        : copies == int(Copies::Detach)            ? Copies::Detach
                                                   : Copies::None;
    return d;
}

bool TPlanDeletion::IsRecord(const QVariantMap &data)
{
    return TIntent::HasKeys(data, {{kSection, QMetaType::QString},
                                   {kPlanName, QMetaType::QString},
                                   {kTable, QMetaType::QString},
                                   {kDrop, QMetaType::Bool},
                                   {kCopies, QMetaType::Double}});
}

qint64 TPlanDeletion::CountBySource(TSqlConnection *conn, const QString &planName)
{
    // An empty source is what every ordinary ledger row holds: no copy is found by it.
    if (planName.isEmpty() || !conn->tableExists(QStringLiteral("shouzhi")))
        return 0;
    const auto rows = conn->select(QStringLiteral("select count(*) from \"shouzhi\" where \"source\" = ?"), {planName});
    return rows->text(0, 0).toLongLong();
}

void TPlanDeletion::ApplyToDatabase(TSqlConnection *conn) const
{
    TTransaction tx(conn);
    if (CopiesAction != Copies::None && !PlanName.isEmpty() && conn->tableExists(QStringLiteral("shouzhi"))) {
        const QString action = CopiesAction == Copies::Delete
            ? QStringLiteral("delete from \"shouzhi\"")
            : QStringLiteral("update \"shouzhi\" set \"source\" = ''");
        if (BySource) {
            conn->execute(action + QStringLiteral(" where \"source\" = ?"), {PlanName});
        } else if (IsPlanTableName(Table) && conn->tableExists(Table)) {
            // Run again after the table went (a crash after the commit), this finds nothing: the
            // copies went with it.
            conn->execute(
                action + QStringLiteral(" where \"source\" = ? and \"id\" in (select cast(\"sz_id\" as integer) from ")
                    + QuoteIdent(Table) + QStringLiteral(")"),
                {PlanName});
        }
    }
    // Never a statement on a name the plans did not give.
    if (Drop && IsPlanTableName(Table) && conn->tableExists(Table))
        conn->execute(QStringLiteral("drop table ") + QuoteIdent(Table));
    tx.commit();
    StepPoint::reach("plan deletion: database");
}

void TPlanDeletion::ApplyToIni(const QString &myIni) const
{
    // Only the plan's own section, while it still names the plan.
    if (Section.isEmpty() || !IniSectionExists(myIni, Section)
        || ReadIniString(myIni, Section, QStringLiteral("PlanName"), QString()) != PlanName)
        return;
    // The section and the lowered count in one save: the count never names a missing plan.
    const int count = qMax(0, ReadIniInteger(myIni, QStringLiteral("Plan"), QStringLiteral("Count"), 0) - 1);
    TIniBatch ini(myIni);
    ini.EraseSection(Section);
    ini.WriteInteger(QStringLiteral("Plan"), QStringLiteral("Count"), count);
    ini.Save();
    StepPoint::reach("plan deletion: my.ini");
}

QString TPlanDeletion::Recover(const TIntent &intent)
{
    const TPlanDeletion d = FromData(intent.Data);
    const RecordedChange::TFiles files(intent.Folder);
    const QString &myIni = files.MyIni;
    // The record expects the plan table it deletes: a section of the plan's name that names
    // another table is a plan made since, never deleted by this record.
    if (!d.Table.isEmpty() && IniSectionExists(myIni, d.Section)
        && ReadIniString(myIni, d.Section, QStringLiteral("PlanName"), QString()) == d.PlanName
        && ReadIniString(myIni, d.Section, QStringLiteral("TableName"), QString()) != d.Table)
        throw ERecordRefused(QStringLiteral("所记的收支方案“%1”已经是后来新建的方案").arg(d.PlanName));
    // Its table gone, the database step was done (with the copies, in one transaction): it is
    // not run again over the copies of a plan made since with the same name.
    RecordedChange::OnDatabase(files.Database, [&d](TSqlConnection *conn) {
        if (!d.Drop || !IsPlanTableName(d.Table) || conn->tableExists(d.Table))
            d.ApplyToDatabase(conn);
    });
    d.ApplyToIni(myIni);
    return QStringLiteral("上次删除收支方案“%1”时程序意外中断，删除已在本次启动时完成。").arg(d.PlanName);
}
