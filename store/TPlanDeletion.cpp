#include "store/TPlanDeletion.h"

#include "platform/StepPoint.h"
#include "platform/TRowSet.h"
#include "store/TIntent.h"
#include "store/TRecordedChange.h"
#include "store/TSqlConnection.h"
#include "store/TTransaction.h"
#include "store/Tools.h"

#include "platform/IniFile.h"

#include <QCryptographicHash>

namespace {

const QString kSection = QStringLiteral("section");
const QString kPlanName = QStringLiteral("planName");
const QString kTable = QStringLiteral("table");
const QString kDrop = QStringLiteral("drop");
const QString kCopies = QStringLiteral("copies");
const QString kBySource = QStringLiteral("bySource");
const QString kTableSha = QStringLiteral("tableSha");
const QString kSectionSha = QStringLiteral("sectionSha");
const QString kSourceSha = QStringLiteral("sourceSha");

QByteArray TableDigest(TSqlConnection *conn, const QString &table)
{
    if (!IsPlanTableName(table) || !conn->tableExists(table))
        return QByteArray();
    return RecordedChange::RowsDigest(
        conn, QStringLiteral("select * from ") + QuoteIdent(table) + QStringLiteral(" order by rowid"));
}

QByteArray SourceDigest(TSqlConnection *conn, const QString &planName)
{
    if (planName.isEmpty() || !conn->tableExists(QStringLiteral("shouzhi")))
        return QByteArray();
    return RecordedChange::RowsDigest(
        conn, QStringLiteral("select \"id\" from \"shouzhi\" where \"source\" = ? order by \"id\""), {planName});
}

} // namespace

QVariantMap TPlanDeletion::ToData() const
{
    QVariantMap data{{kSection, Section}, {kPlanName, PlanName},        {kTable, Table},
                     {kDrop, Drop},       {kCopies, int(CopiesAction)}, {kBySource, BySource}};
    if (Noted) {
        data.insert(kTableSha, QString::fromLatin1(TableSha));
        data.insert(kSectionSha, QString::fromLatin1(SectionSha));
        data.insert(kSourceSha, QString::fromLatin1(SourceSha));
    }
    return data;
}

TPlanDeletion TPlanDeletion::FromData(const QVariantMap &data)
{
    TPlanDeletion d;
    d.Section = data.value(kSection).toString();
    d.PlanName = data.value(kPlanName).toString();
    d.Table = data.value(kTable).toString();
    d.Drop = data.value(kDrop).toBool();
    d.BySource = data.value(kBySource).toBool();
    d.Noted = TIntent::HasKeys(
        data, {{kTableSha, QMetaType::QString}, {kSectionSha, QMetaType::QString}, {kSourceSha, QMetaType::QString}});
    d.TableSha = data.value(kTableSha).toString().toLatin1();
    d.SectionSha = data.value(kSectionSha).toString().toLatin1();
    d.SourceSha = data.value(kSourceSha).toString().toLatin1();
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

QByteArray TPlanDeletion::SectionDigest(const QString &myIni, const QString &section)
{
    const IniFile ini(myIni);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    const QStringList keys = ini.sectionKeys(section);
    if (keys.isEmpty())
        return QByteArray();
    for (const QString &key : keys) {
        const QByteArray line =
            (key.toCaseFolded() + QLatin1Char('=') + ini.value(section, key).value_or(QString())).toUtf8();
        hash.addData(QByteArray(QByteArray::number(line.size()) + ':' + line));
    }
    return hash.result().toHex();
}

void TPlanDeletion::Note(TSqlConnection *conn, const QString &myIni)
{
    Noted = true;
    TableSha = conn && !Table.isEmpty() ? TableDigest(conn, Table) : QByteArray();
    SourceSha = conn ? SourceDigest(conn, PlanName) : QByteArray();
    SectionSha = Section.isEmpty() ? QByteArray() : SectionDigest(myIni, Section);
}

TIntent TPlanDeletion::Begin(const QString &userDir, TSqlConnection *conn, const QString &myIni)
{
    Note(conn, myIni);
    return TIntent::Begin(userDir, QString::fromLatin1(IntentKind), ToData());
}

bool TPlanDeletion::ApplyToDatabase(TSqlConnection *conn) const
{
    bool changed = false;
    TTransaction tx(conn);
    if (CopiesAction != Copies::None && !PlanName.isEmpty() && conn->tableExists(QStringLiteral("shouzhi"))) {
        const QString action = CopiesAction == Copies::Delete
            ? QStringLiteral("delete from \"shouzhi\"")
            : QStringLiteral("update \"shouzhi\" set \"source\" = ''");
        if (BySource) {
            changed = conn->execute(action + QStringLiteral(" where \"source\" = ?"), {PlanName}) > 0;
        } else if (IsPlanTableName(Table) && conn->tableExists(Table)) {
            // Run again after the table went (a crash after the commit), this finds nothing: the
            // copies went with it.
            changed =
                conn->execute(
                    action
                        + QStringLiteral(" where \"source\" = ? and \"id\" in (select cast(\"sz_id\" as integer) from ")
                        + QuoteIdent(Table) + QStringLiteral(")"),
                    {PlanName})
                > 0;
        }
    }
    // Never a statement on a name the plans did not give.
    if (Drop && IsPlanTableName(Table) && conn->tableExists(Table)) {
        conn->execute(QStringLiteral("drop table ") + QuoteIdent(Table));
        changed = true;
    }
    tx.commit();
    StepPoint::reach("plan deletion: database");
    return changed;
}

bool TPlanDeletion::ApplyToIni(const QString &myIni) const
{
    // Only the plan's own section, while it still names the plan.
    if (Section.isEmpty() || !IniSectionExists(myIni, Section)
        || ReadIniString(myIni, Section, QStringLiteral("PlanName"), QString()) != PlanName)
        return false;
    // The section and the lowered count in one save: the count never names a missing plan.
    const int count = qMax(0, ReadIniInteger(myIni, QStringLiteral("Plan"), QStringLiteral("Count"), 0) - 1);
    TIniBatch ini(myIni);
    ini.EraseSection(Section);
    ini.WriteInteger(QStringLiteral("Plan"), QStringLiteral("Count"), count);
    ini.Save();
    StepPoint::reach("plan deletion: my.ini");
    return true;
}

QString TPlanDeletion::Recover(const TIntent &intent)
{
    const TPlanDeletion d = FromData(intent.Data);
    const RecordedChange::TFiles files(intent.Folder);
    const QString &myIni = files.MyIni;
    const bool sectionNamesPlan = !d.Section.isEmpty() && IniSectionExists(myIni, d.Section)
        && ReadIniString(myIni, d.Section, QStringLiteral("PlanName"), QString()) == d.PlanName;
    // The record expects the plan table it deletes: a section of the plan's name that names
    // another table is a plan made since, never deleted by this record.
    if (!d.Table.isEmpty() && sectionNamesPlan
        && ReadIniString(myIni, d.Section, QStringLiteral("TableName"), QString()) != d.Table)
        throw ERecordRefused(QStringLiteral("所记的收支方案“%1”已经是后来新建的方案").arg(d.PlanName));
    // What later work changed is never deleted over: the plan's settings, its table's rows, the
    // ledger rows of its name.
    QStringList changed;
    if (d.Noted && sectionNamesPlan && SectionDigest(myIni, d.Section) != d.SectionSha)
        changed << QStringLiteral("方案设置");
    if (d.Noted)
        RecordedChange::OnDatabase(files.Database, [&d, &changed](TSqlConnection *conn) {
            // An empty table is what the plan's page makes again for a plan still listed: nothing
            // in it is lost.
            if (IsPlanTableName(d.Table) && conn->tableExists(d.Table)) {
                const QByteArray now = TableDigest(conn, d.Table);
                if (now != d.TableSha && !now.isEmpty())
                    changed << QStringLiteral("方案表中的记录");
            }
            if (d.BySource && d.CopiesAction != Copies::None) {
                const QByteArray now = SourceDigest(conn, d.PlanName);
                if (!now.isEmpty() && now != d.SourceSha)
                    changed << QStringLiteral("来源为该方案的收支记录");
            }
        });
    if (!changed.isEmpty())
        throw ERecordRefused(QStringLiteral("收支方案“%1”的%2在那之后又有改动（后来录入或修改的），"
                                            "再按记录删除会丢失这些改动")
                                 .arg(d.PlanName, changed.join(QStringLiteral("、"))));
    // Its table gone, the database step was done (with the copies, in one transaction): it is
    // not run again over the copies of a plan made since with the same name.
    bool databaseChanged = false;
    RecordedChange::OnDatabase(files.Database, [&d, &databaseChanged](TSqlConnection *conn) {
        if (!d.Drop || !IsPlanTableName(d.Table) || conn->tableExists(d.Table))
            databaseChanged = d.ApplyToDatabase(conn);
    });
    const bool iniChanged = d.ApplyToIni(myIni);
    if (!databaseChanged && !iniChanged)
        return QStringLiteral(
                   "上次删除收支方案“%1”时程序意外中断，但删除在中断之前已经完成，本次启动没有改动任何数据。")
            .arg(d.PlanName);
    return QStringLiteral("上次删除收支方案“%1”时程序意外中断，删除已在本次启动时完成。").arg(d.PlanName);
}
