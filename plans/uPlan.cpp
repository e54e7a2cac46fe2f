/*
 * Keeps plans and plan templates as numbered ini sections, [plan<n>] and [PT<n>], and converts
 * their amounts, dates and table names between stored and in-memory form. PointPlanObjectsAt gives
 * the global objects their file paths and has to run before they load or save. TPlanManage
 * supplies the counters from which a caller chooses a number, LoadTemplate and LoadPlan fill an
 * object from its section, and SavePlan writes a plan back. NewPlanTableName and PlanTableUsers
 * scan the plan sections to see which database tables are in use.
 */
#include "plans/uPlan.h"

#include "platform/Clock.h"
#include "platform/GbkCodec.h"
#include "platform/IniFile.h"
#include "store/Tools.h"

#include <QRegularExpression>
#include <QSet>
#include <cmath>
#include <limits>

// All three start as null and have to be created before PointPlanObjectsAt, which dereferences
// each of them.
TPlanManage *PlanManage = nullptr;
TPlanTemplate *CurrentTemplate = nullptr;
TPlan *CurrentPlan = nullptr;

namespace {

const QString kPlanTemplate = QStringLiteral("PlanTemplate");
const QString kPlan = QStringLiteral("Plan");
const QString kCount = QStringLiteral("Count");
const QString kLastID = QStringLiteral("LastID");
// Day 0 of the stored date numbers; 2000-01-01 is day 36526.
const QDate kDayZero(1899, 12, 30);
constexpr double kMsecsPerDay = 86400000.0;

QString TemplateSection(int n)
{
    return QStringLiteral("PT") + QString::number(n);
}
QString PlanSection(int n)
{
    return QStringLiteral("plan") + QString::number(n);
}

// A detail-kind count as the 16-bit field holds it: damaged values are kept in range, not wrapped.
quint16 ReadDetailCount(const QString &file, const QString &section, const QString &key)
{
    // Clamping comes before the cast: 70000 becomes 65535 rather than 4464, and -1 becomes 0
    // rather than 65535.
    return quint16(qBound(0, ReadIniInteger(file, section, key, 0), 65535));
}

// A counter of [PlanTemplate] or [Plan]; a negative value is read as 0.
qint32 ReadCounter(const QString &file, const QString &section, const QString &key)
{
    return qMax(0, ReadIniInteger(file, section, key, 0));
}

// The opening amount: the stored number in ten-thousandths; 0 when it does not fit.
qint64 ReadMoney(const QString &file, const QString &section, const QString &key)
{
    return MoneyToUnits(ReadIniFloat(file, section, key, 0));
}

const QRegularExpression &PlanSectionPattern()
{
    // At most nine digits are accepted, so the captured number always fits a 32-bit integer. A
    // table name with its 14 digits does not match.
    static const QRegularExpression name(QStringLiteral("^plan(\\d{1,9})$"), QRegularExpression::CaseInsensitiveOption);
    return name;
}

bool IsPlanSectionName(const QString &section)
{
    return PlanSectionPattern().match(section.trimmed()).hasMatch();
}

// Highest n of the [plan<n>] sections that hold keys.
qint32 HighestPlanSection(const QString &file)
{
    // Numbers are compared as integers, so plan12 ranks above plan3. Without any matching section
    // the result is 0.
    qint32 highest = 0;
    for (const QString &section : ReadIniSectionNames(file)) {
        const QRegularExpressionMatch match = PlanSectionPattern().match(section.trimmed());
        if (match.hasMatch() && IniSectionExists(file, section))
            highest = qMax(highest, match.captured(1).toInt());
    }
    return highest;
}

} // namespace

// Fixed-point form with four decimals: 12.34 becomes 123400.
qint64 MoneyToUnits(double amount)
{
    const double scaled = amount * 10000.0;
    // Tested after scaling, because the multiplication itself can overflow to infinity. The bound
    // lies just under the 64-bit limit of about 9.22e18, which keeps the cast below defined.
    if (!std::isfinite(scaled) || std::fabs(scaled) >= 9.0e18)
        return 0;
    // With the default rounding mode a scaled 2.5 gives 2 and 3.5 gives 4.
    return qint64(std::nearbyint(scaled)); // halves to even, as the currency type rounds
}

// The whole part counts calendar days and the fraction is the clock time, so noon on 2000-01-01
// gives 36526.5. DaysToDateTime reverses this to the millisecond.
double DateTimeToDays(const QDateTime &moment)
{
    return double(kDayZero.daysTo(moment.date())) + moment.time().msecsSinceStartOfDay() / kMsecsPerDay;
}

QDateTime DaysToDateTime(double days)
{
    // The date and the time of day are taken apart: adding the fraction as a duration would be
    // an hour off on the days the clocks change.
    double whole = std::floor(days);
    // Because whole comes from floor, the fraction is never negative, even before day zero: -0.25
    // is day -1 plus 0.75, which is 18:00 on 1899-12-29.
    qint64 msecs = std::llround((days - whole) * kMsecsPerDay);
    // Rounding can reach a full day: a fraction of 0.999999999 gives 86400000, one more than QTime
    // accepts, so it is carried to midnight of the next day.
    if (msecs >= qint64(kMsecsPerDay)) {
        whole += 1;
        msecs = 0;
    }
    return QDateTime(kDayZero.addDays(qint64(whole)), QTime::fromMSecsSinceStartOfDay(int(msecs)));
}

// The name is exact to the second only: 2024-03-05 09:07:02 gives plan20240305090702. Two plans
// made within one second would share it, which NewPlanTableName resolves.
QString PlanTableNameAt(const QDateTime &moment)
{
    return QStringLiteral("plan") + moment.toString(QStringLiteral("yyyyMMddHHmmss"));
}

// A name is refused if a plan section already claims it or the database already holds such a
// table; the second test is left out when tableExists is empty.
QString NewPlanTableName(const QDateTime &moment, const QString &myIni,
                         const std::function<bool(const QString &)> &tableExists)
{
    QSet<QString> taken;
    for (const QString &section : ReadIniSectionNames(myIni))
        if (IsPlanSectionName(section))
            taken.insert(ReadIniString(myIni, section, QStringLiteral("TableName"), QString()));
    // Each step passes one taken name at most, so the loop ends.
    QDateTime at = moment;
    QString name = PlanTableNameAt(at);
    while (taken.contains(name) || (tableExists && tableExists(name))) {
        taken.insert(name);
        // Stepping the time rather than the digits keeps the name a valid timestamp: after
        // plan20240305090759 comes plan20240305090800.
        at = at.addSecs(1);
        name = PlanTableNameAt(at);
    }
    return name;
}

// More than one section in the result means that plans share the table, so dropping it for one
// would take the records of the others.
QStringList PlanTableUsers(const QString &myIni, const QString &tableName)
{
    QStringList sections;
    for (const QString &section : ReadIniSectionNames(myIni))
        if (IsPlanSectionName(section) && IniSectionExists(myIni, section)
            && ReadIniString(myIni, section, QStringLiteral("TableName"), QString()) == tableName)
            sections << section;
    return sections;
}

// Predicts how a name reads after a trip through the ini file, so that a typed name can be
// compared with stored ones. Characters that GBK lacks do not survive the encoding and decoding.
QString PlanNameAsStored(const QString &name)
{
    QString v = name;
    v.replace(QLatin1Char('\r'), QLatin1Char(' '));
    v.replace(QLatin1Char('\n'), QLatin1Char(' '));
    v = GbkCodec::decode(GbkCodec::encode(v)).trimmed();
    // One pair of matching outer quotes is removed, and spaces inside it stay because trimming
    // came earlier. The length test keeps a lone quote character from being taken as its own
    // partner.
    if (v.size() >= 2) {
        const QChar first = v.front();
        if ((first == QLatin1Char('"') || first == QLatin1Char('\'')) && v.back() == first)
            v = v.mid(1, v.size() - 2);
    }
    return v;
}

bool ListFitsIniValue(const QStringList &items)
{
    // Measures the joined text, separators included, and a length equal to the limit still fits.
    return JoinWithSemicolons(items).size() <= IniFile::MaxValueLength;
}

// Missing keys give empty texts and zeros, so loading a number without a section clears those
// fields instead of failing. TemplateNo is the section number asked for, while ID is whatever the
// section stores.
void TPlanTemplate::LoadTemplate(quint16 n)
{
    TemplateNo = n;
    const QString section = TemplateSection(n);
    ID = ReadIniInteger(IniFile, section, QStringLiteral("ID"), 0);
    Name = ReadIniString(IniFile, section, QStringLiteral("Name"), QString());
    Kind = ReadIniString(IniFile, section, QStringLiteral("Kind"), QString());
    SubKind = ReadIniString(IniFile, section, QStringLiteral("SubKind"), QString());
    // The counts have to be read before the lists, since SplitSemicolons takes them as arguments.
    DetailKindZhichuCount = ReadDetailCount(IniFile, section, QStringLiteral("DetailKindZhichuCount"));
    DetailKindShouruCount = ReadDetailCount(IniFile, section, QStringLiteral("DetailKindShouruCount"));
    Paymode = ReadIniString(IniFile, section, QStringLiteral("Paymode"), QString());
    CardType = ReadIniString(IniFile, section, QStringLiteral("CardType"), QString());
    Note = ReadIniString(IniFile, section, QStringLiteral("Note"), QString());
    CreateDate = ReadIniFloat(IniFile, section, QStringLiteral("CreateDate"), 0);
    SplitSemicolons(ReadIniString(IniFile, section, QStringLiteral("DetailKindZhichu"), QString()),
                    DetailKindZhichuCount, DetailKindZhichu);
    SplitSemicolons(ReadIniString(IniFile, section, QStringLiteral("DetailKindShouru"), QString()),
                    DetailKindShouruCount, DetailKindShouru);
}

void TPlan::LoadPlan(qint32 n)
{
    const QString section = PlanSection(n);
    ID = ReadIniInteger(IniFile, section, QStringLiteral("ID"), 0);
    // The section number wins over a differing stored ID: [plan7] holding ID=3 loads as 7. For a
    // missing section ID stays 0, which lets a caller recognise it.
    if (ID != n && n > 0 && IniSectionExists(IniFile, section))
        ID = n;
    PlanName = ReadIniString(IniFile, section, QStringLiteral("PlanName"), QString());
    Note = ReadIniString(IniFile, section, QStringLiteral("Note"), QString());
    Kind = ReadIniString(IniFile, section, QStringLiteral("Kind"), QString());
    SubKind = ReadIniString(IniFile, section, QStringLiteral("SubKind"), QString());
    // This key is spelled with "ZhiChu", unlike the template's; SavePlan writes the same spelling,
    // and the two have to stay alike.
    DetailKindZhichuCount = ReadDetailCount(IniFile, section, QStringLiteral("DetailKindZhiChuCount"));
    SplitSemicolons(ReadIniString(IniFile, section, QStringLiteral("DetailKindZhichu"), QString()),
                    DetailKindZhichuCount, DetailKindZhichu);
    DetailKindShouruCount = ReadDetailCount(IniFile, section, QStringLiteral("DetailKindShouruCount"));
    SplitSemicolons(ReadIniString(IniFile, section, QStringLiteral("DetailKindShouru"), QString()),
                    DetailKindShouruCount, DetailKindShouru);
    Paymode = ReadIniString(IniFile, section, QStringLiteral("Paymode"), QString());
    CardType = ReadIniString(IniFile, section, QStringLiteral("CardType"), QString());
    FirstMoney = ReadMoney(IniFile, section, QStringLiteral("FirstMoney"));
    // A plan without a stored creation date takes the current moment, so its value differs from
    // one load to the next until it is saved.
    CreateDate = ReadIniFloat(IniFile, section, QStringLiteral("CreateDate"), DateTimeToDays(Clock::now()));
    TableName = ReadIniString(IniFile, section, QStringLiteral("TableName"), QString());
    // SavePlan does not write this key, so a changed flag has to be stored separately.
    AddFirstMoney = ReadIniBool(IniFile, section, QStringLiteral("AddFirstMoney"), false);
}

void TPlan::SavePlan(qint32 Count, qint32 N, qint32 Mode)
{
    // The counters and the whole record in one save: a crash or a failed write leaves the old
    // plan or the new one, never a mix of both, and never a counter naming a missing plan. A
    // first plan's [Plan] goes above the plan sections.
    TIniBatch ini(IniFile);
    // Only a new plan moves the counters; in other modes Count is ignored and N just selects the
    // section to write.
    if (Mode == pmNewFromTemplate) {
        ini.WriteInteger(kPlan, kCount, Count);
        ini.WriteInteger(kPlan, kLastID, N);
    }
    const QString section = PlanSection(N);
    ini.WriteInteger(section, QStringLiteral("ID"), N);
    ini.WriteString(section, QStringLiteral("PlanName"), PlanName);
    ini.WriteString(section, QStringLiteral("Note"), Note);
    ini.WriteString(section, QStringLiteral("Kind"), Kind);
    ini.WriteString(section, QStringLiteral("SubKind"), SubKind);
    // Written from its own field, not from the list's length, so whoever edits the list has to
    // update the count too, as LoadPlan splits by it.
    ini.WriteInteger(section, QStringLiteral("DetailKindZhiChuCount"), DetailKindZhichuCount);
    ini.WriteString(section, QStringLiteral("DetailKindZhichu"), JoinWithSemicolons(DetailKindZhichu));
    ini.WriteInteger(section, QStringLiteral("DetailKindShouruCount"), DetailKindShouruCount);
    ini.WriteString(section, QStringLiteral("DetailKindShouru"), JoinWithSemicolons(DetailKindShouru));
    ini.WriteString(section, QStringLiteral("Paymode"), Paymode);
    ini.WriteString(section, QStringLiteral("CardType"), CardType);
    // Back from ten-thousandths to the plain amount that ReadMoney expects: 123400 is stored as
    // 12.34.
    ini.WriteFloat(section, QStringLiteral("FirstMoney"), double(FirstMoney) / 10000.0);
    ini.WriteFloat(section, QStringLiteral("CreateDate"), CreateDate);
    ini.WriteString(section, QStringLiteral("TableName"), TableName);
    ini.Save();
}

// The counter getters read the file at each call and refresh the member, so the member alone may
// be out of date.
qint32 TPlanManage::GetTemplateCount()
{
    TemplateCount = ReadCounter(TemplateIni, kPlanTemplate, kCount);
    return TemplateCount;
}

qint32 TPlanManage::GetTemplateLastID()
{
    TemplateLastID = ReadCounter(TemplateIni, kPlanTemplate, kLastID);
    return TemplateLastID;
}

qint32 TPlanManage::GetPlanCount()
{
    PlanCount = ReadCounter(PlanListIni, kPlan, kCount);
    return PlanCount;
}

void TPlanManage::SetPlanCount(qint32 n)
{
    // Writes at once, outside any SavePlan batch, and leaves LastID as it is.
    PlanCount = qMax(0, n);
    WriteIniInteger(PlanListIni, kPlan, kCount, PlanCount);
}

qint32 TPlanManage::GetPlanLastID()
{
    // The larger value protects existing plans from being overwritten: LastID 4 beside a [plan6]
    // gives 6, so the next number is 7. With LastID 9 and [plan6] as the highest section it gives
    // 9, so numbers of removed plans are not used again.
    PlanLastID = qMax(ReadCounter(PlanListIni, kPlan, kLastID), HighestPlanSection(PlanListIni));
    return PlanLastID;
}

// Sets paths only. Fields loaded earlier keep their values until the next LoadTemplate or
// LoadPlan, so reload after changing to other files.
void PointPlanObjectsAt(const QString &planIni, const QString &myIni)
{
    PlanManage->TemplateIni = planIni;
    CurrentTemplate->IniFile = planIni;
    PlanManage->PlanListIni = myIni;
    CurrentPlan->IniFile = myIni;
}
