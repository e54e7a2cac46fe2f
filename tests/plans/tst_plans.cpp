/*
 * Checks how plans and plan templates are kept in INI files: loading, saving, the counters, the
 * names of plan tables and the conversion between dates and day numbers. Before each test or data
 * row, `init` removes the files of the last one and points the manager, the template and the plan
 * at the same two paths. The objects therefore meet only through those files. A test writes raw
 * GBK text or saves a plan, then reads it back through the classes or directly with the INI
 * functions, so a fault on one side is not hidden by the other. The clock stands still because a
 * plan without a creation date gets the current moment.
 */
#include "TLedgerFixture.h"
#include "TestMain.h"

#include "plans/uPlan.h"
#include "platform/Clock.h"
#include "platform/Errors.h"
#include "platform/GbkCodec.h"
#include "store/Tools.h"

#include <QTemporaryDir>
#include <ctime>

#include <csignal>

namespace {

const QString kIncome = QStringLiteral("收入");
const QString kExpense = QStringLiteral("支出");

QStringList ListItems(const QString &listIni, const QString &section)
{
    // Keys are numbered from 1. A gap in the numbering adds an empty string, so the result has as
    // many items as the stored count says.
    QStringList items;
    const int count = ReadIniInteger(listIni, section, "count", 0);
    for (int i = 1; i <= count; ++i)
        items << ReadIniString(listIni, section, "s" + QString::number(i), "");
    return items;
}

// Everything a reader of one plan sees, with the plan counters.
QStringList PlanAsRead(const QString &myIni, int n)
{
    // A fresh object each time, so the result shows what the file holds and not fields left from
    // an earlier load.
    TPlan plan;
    plan.IniFile = myIni;
    plan.LoadPlan(n);
    // The order matters to the kill test: the first 13 entries belong to the plan and the last two
    // are the shared counters. The date is printed with 17 significant digits, enough to tell any
    // two different doubles apart.
    return QStringList{QString::number(plan.ID),
                       plan.PlanName,
                       plan.Note,
                       plan.Kind,
                       plan.SubKind,
                       plan.DetailKindZhichu.join('|'),
                       plan.DetailKindShouru.join('|'),
                       plan.Paymode,
                       plan.CardType,
                       QString::number(plan.FirstMoney),
                       QString::number(plan.CreateDate, 'g', 17),
                       plan.TableName,
                       QString::number(plan.AddFirstMoney),
                       QString::number(ReadIniInteger(myIni, "Plan", "Count", -1)),
                       QString::number(ReadIniInteger(myIni, "Plan", "LastID", -1))};
}

} // namespace

class TestPlans : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_planIni;
    QString m_myIni;
    // Remade by `init`, because its count and last-number fields keep what the getters read last.
    TPlanManage m_manage;
    TPlanTemplate m_template;
    // `init` resets only the file path of this object and of the template. Other fields keep their
    // values from the test before, so a test fills or loads the object before it relies on them.
    TPlan m_plan;

    // INI files are GBK on disk; the rows are written as UTF-8 source text.
    static bool WriteGbk(const QString &path, const QByteArray &utf8)
    {
        return TestEnv::writeFile(path, GbkCodec::encode(QString::fromUtf8(utf8)));
    }
    // A failing QVERIFY in here marks the test as failed but returns from this helper only; the
    // calling test runs on.
    void WriteMyIni(const QByteArray &text) { QVERIFY(WriteGbk(m_myIni, text)); }

    // A plan with every field set, as the plan window fills it.
    void FillPlan(TPlan &plan, const QString &name)
    {
        plan.PlanName = name;
        plan.Note = QStringLiteral("说明 ") + name;
        plan.Kind = kExpense;
        plan.SubKind = QStringLiteral("住房");
        plan.DetailKindZhichu = QStringList{"设计费", "建材", "人工费"};
        // The counts are fields of their own and must be set together with the lists. Loading cuts
        // or pads a list to its stored count, so a count of 1 here would bring back one of the
        // three items.
        plan.DetailKindZhichuCount = 3;
        plan.DetailKindShouru.clear();
        plan.DetailKindShouruCount = 0;
        plan.Paymode = QStringLiteral("现金");
        plan.CardType = QStringLiteral("工资卡");
        // Amounts are whole numbers of ten-thousandths, which keeps four decimals exact.
        plan.FirstMoney = -1234567; // -123.4567
        // Days since 1899-12-30 with the time as a fraction: day 40152 is 2009-12-05 and 0.75 is
        // 18:00, the same moment as in the table name below.
        plan.CreateDate = 40152.75;
        plan.TableName = QStringLiteral("plan20091205180000");
    }

    // Creates a plan the way the plan window does: the next number, both counters raised.
    int CreatePlan(const QString &name)
    {
        FillPlan(m_plan, name);
        // The number follows the last one given, not the count. With plans 1 and 3 left after a
        // deletion the count is 2, and count + 1 would overwrite plan 3; the last number 3 leads
        // to 4.
        const int n = m_manage.GetPlanLastID() + 1;
        // The first argument becomes the stored count; the second names the section and, for a new
        // plan, becomes the last number too.
        m_plan.SavePlan(m_manage.GetPlanCount() + 1, n, pmNewFromTemplate);
        return n;
    }

private Q_SLOTS:
    void init()
    {
        // Lets the rows without a readable creation date expect one exact value.
        Clock::setFixed(QDateTime(QDate(2026, 3, 4), QTime(12, 0)));
        m_planIni = m_dir.filePath("plan.ini");
        m_myIni = m_dir.filePath("my.ini");
        // The temporary folder lives as long as the test object, so files of the previous test or
        // data row would still be there.
        QFile::remove(m_planIni);
        QFile::remove(m_myIni);
        m_manage = TPlanManage{};
        m_manage.TemplateIni = m_template.IniFile = m_planIni;
        m_manage.PlanListIni = m_plan.IniFile = m_myIni;
    }
    void cleanup() { Clock::setFixed(QDateTime()); }

    // The main window owns the three objects, points them at the signed-in user's files and
    // counts the plans through its services; the installed templates are complete and consistent.
    void mainWindowOwnsPlanObjectsAndInstalledTemplatesAreSound()
    {
        {
            // The inner block ends the fixture's life before the last check, which expects the
            // three global pointers to be null again.
            TLedgerFixture fx(false);
            QVERIFY(PlanManage && CurrentTemplate && CurrentPlan);
            // Creating the window makes the objects but gives them no file; they can be used only
            // after the next call.
            QVERIFY(PlanManage->TemplateIni.isEmpty());
            fx.main->Services.PointPlanObjects();
            QCOMPARE(PlanManage->TemplateIni, CurrentUser->PlanIni);
            QCOMPARE(CurrentTemplate->IniFile, CurrentUser->PlanIni);
            QCOMPARE(PlanManage->PlanListIni, CurrentUser->MyIni);
            QCOMPARE(CurrentPlan->IniFile, CurrentUser->MyIni);
            QCOMPARE(fx.main->Services.GetPlanCount(), 0);

            const QString listIni = CurrentUser->UserDir + "list.ini";
            const QStringList paymodes = ListItems(listIni, "shouzhi_paymode");
            const int count = PlanManage->GetTemplateCount();
            QVERIFY(count >= 3);
            // Count and last number being equal is what lets the loop below run from 1 to the
            // count without meeting a gap.
            QCOMPARE(PlanManage->GetTemplateLastID(), count);
            QVERIFY(ReadIniString(CurrentUser->PlanIni, "version", "ver", "") != QString());
            QSet<QString> names;
            bool income = false, expense = false;
            for (int n = 1; n <= count; ++n) {
                CurrentTemplate->LoadTemplate(quint16(n));
                // Refers to the one shared template object, which each LoadTemplate call fills
                // anew.
                const TPlanTemplate &t = *CurrentTemplate;
                QCOMPARE(t.ID, n);
                QVERIFY(!t.Name.isEmpty() && !names.contains(t.Name));
                names.insert(t.Name);
                QVERIFY(!t.Note.isEmpty());
                QVERIFY2(t.Kind == kIncome || t.Kind == kExpense, qPrintable(t.Name));
                income |= t.Kind == kIncome;
                expense |= t.Kind == kExpense;
                const bool isIncome = t.Kind == kIncome;
                // The sub kind must be one that the user's own list offers for this kind, or the
                // template would name a category the ledger does not know.
                QVERIFY(ListItems(listIni, isIncome ? "shouzhi_shouru" : "shouzhi_zhichu").contains(t.SubKind));
                QVERIFY(paymodes.contains(t.Paymode));
                // Only the list that matches the template's kind has to be filled; the other one
                // may be empty.
                const QStringList &details = isIncome ? t.DetailKindShouru : t.DetailKindZhichu;
                QVERIFY(details.size() >= 3);
                QCOMPARE(int(isIncome ? t.DetailKindShouruCount : t.DetailKindZhichuCount), details.size());
                QVERIFY(!details.contains(QString()));
                // Reads the raw text because the loaded list cannot show a wrong count: loading
                // pads or cuts it until it fits. Three items in the file under a count of 5 would
                // pass the size check above and fail only here.
                QCOMPARE(ReadIniString(CurrentUser->PlanIni, "PT" + QString::number(n), "DetailKindZhichu", "")
                             .split(';', Qt::SkipEmptyParts)
                             .size(),
                         int(t.DetailKindZhichuCount));
            }
            QVERIFY(income && expense);
        }
        QVERIFY(!PlanManage && !CurrentTemplate && !CurrentPlan);
    }

    void loadTemplate_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("n");
        // The value of the ID key, expected apart from the number asked for: a missing section
        // gives 0 while TemplateNo still holds the number.
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("zhichu");
        QTest::addColumn<QStringList>("shouru");
        QTest::addColumn<double>("createDate");

        const QByteArray full =
            "[PlanTemplate]\nCount=2\nLastID=2\n[PT2]\nID=2\nName=旅游\nKind=支出\nSubKind=娱乐\n"
            "DetailKindZhichuCount=3\nDetailKindShouruCount=1\nPaymode=现金\nCardType=公交卡\n"
            "Note=出行\nCreateDate=40152.75\nDetailKindZhichu=交通;住宿;门票\nDetailKindShouru=报销\n";
        QTest::newRow("complete") << full << 2 << 2 << "旅游" << QStringList{"交通", "住宿", "门票"}
                                  << QStringList{"报销"} << 40152.75;
        QTest::newRow("section name in another case")
            << QByteArray("[pt1]\nid=1\nname=装修\nDetailKindZhichuCount=1\nDetailKindZhichu=建材\n") << 1 << 1
            << "装修" << QStringList{"建材"} << QStringList{} << 0.0;
        // The empty item is dropped from its place, not kept: "a;;b" gives a and b, and the count
        // of 3 then adds one empty item at the end.
        QTest::newRow("count above the items: empty items fill up")
            << QByteArray("[PT1]\nID=1\nDetailKindZhichuCount=3\nDetailKindZhichu=a;;b\n") << 1 << 1 << ""
            << QStringList{"a", "b", ""} << QStringList{} << 0.0;
        QTest::newRow("count below the items: the rest is ignored")
            << QByteArray("[PT1]\nID=1\nDetailKindShouruCount=1\nDetailKindShouru=a;b\n") << 1 << 1 << ""
            << QStringList{} << QStringList{"a"} << 0.0;
        QTest::newRow("missing section") << full << 5 << 0 << "" << QStringList{} << QStringList{} << 0.0;
        QTest::newRow("missing file") << QByteArray() << 1 << 0 << "" << QStringList{} << QStringList{} << 0.0;
        // A count that is negative or no number reads as 0, and a count of 0 empties the list
        // although its key holds items. An unreadable creation date stays 0 here, whereas a plan
        // takes the current moment.
        QTest::newRow("damaged numbers read as defaults")
            << QByteArray("[PT1]\nID=eins\nDetailKindZhichuCount=-2\nDetailKindShouruCount=zwei\n"
                          "DetailKindZhichu=a;b\nDetailKindShouru=c\nCreateDate=morgen\n")
            << 1 << 0 << "" << QStringList{} << QStringList{} << 0.0;
    }
    void loadTemplate()
    {
        QFETCH(QByteArray, text);
        QFETCH(int, n);
        // An empty text stands for a file that does not exist, so nothing is written.
        if (!text.isEmpty())
            QVERIFY(WriteGbk(m_planIni, text));
        m_template.FirstMoney = 777; // not part of a template
        // Old values show whether loading resets a field whose key or section is missing;
        // otherwise the template loaded before would shine through.
        m_template.Name = "old";
        m_template.DetailKindZhichu = QStringList{"old"};
        m_template.LoadTemplate(quint16(n));
        QCOMPARE(int(m_template.TemplateNo), n);
        QTEST(m_template.ID, "id");
        QTEST(m_template.Name, "name");
        QTEST(m_template.DetailKindZhichu, "zhichu");
        QTEST(m_template.DetailKindShouru, "shouru");
        QCOMPARE(int(m_template.DetailKindZhichuCount), m_template.DetailKindZhichu.size());
        QCOMPARE(int(m_template.DetailKindShouruCount), m_template.DetailKindShouru.size());
        QTEST(m_template.CreateDate, "createDate");
        QCOMPARE(m_template.FirstMoney, qint64(777));
    }

    // A huge count is kept within the field's range instead of wrapping around.
    void hugeDetailCountIsBounded()
    {
        // In 16 bits 70000 would wrap around to 70000 − 65536 = 4464; the expected result is the
        // upper bound, 65535.
        WriteMyIni("[plan1]\nID=1\nDetailKindZhiChuCount=70000\nDetailKindZhichu=a\n");
        m_plan.LoadPlan(1);
        QCOMPARE(int(m_plan.DetailKindZhichuCount), 65535);
        // The list is padded to the bounded count as well: the one stored item and 65534 empty
        // ones.
        QCOMPARE(m_plan.DetailKindZhichu.size(), 65535);
        QCOMPARE(m_plan.DetailKindZhichu.first(), QStringLiteral("a"));
    }

    void loadPlan_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("planName");
        QTest::addColumn<QStringList>("zhichu");
        QTest::addColumn<qint64>("firstMoney");
        QTest::addColumn<double>("createDate");
        QTest::addColumn<QString>("tableName");
        QTest::addColumn<bool>("addFirstMoney");

        // The fixed clock's moment as a day number, expected wherever CreateDate is missing or
        // unreadable.
        const double now = DateTimeToDays(QDateTime(QDate(2026, 3, 4), QTime(12, 0)));
        // 12.34567 is 123456.7 ten-thousandths and rounds to 123457. The stored 1 of AddFirstMoney
        // reads as true.
        QTest::newRow("complete") << QByteArray(
            "[plan1]\nID=1\nPlanName=装修\nDetailKindZhiChuCount=2\nDetailKindZhichu=建材;家具\n"
            "FirstMoney=12.34567\nCreateDate=40152.75\nTableName=plan20091205180000\nAddFirstMoney=1\n")
                                  << 1 << "装修" << QStringList{"建材", "家具"} << qint64(123457) << 40152.75
                                  << "plan20091205180000" << true;
        // This key differs from the one in the row above only in the case of one letter, and key
        // names are matched without regard to case. The count of 1 then drops the second item.
        QTest::newRow("count spelled as the entry window writes it")
            << QByteArray("[plan1]\nID=1\nDetailKindZhichuCount=1\nDetailKindZhichu=建材;家具\n") << 1 << ""
            << QStringList{"建材"} << qint64(0) << now << "" << false;
        // An ID of 0 is how a caller can tell that the plan's section does not exist; with a
        // section the ID is the number asked for.
        QTest::newRow("erased section: defaults, created now")
            << QByteArray("[Plan]\nCount=0\nLastID=1\n") << 0 << "" << QStringList{} << qint64(0) << now << "" << false;
        QTest::newRow("negative opening amount") << QByteArray("[plan1]\nID=1\nFirstMoney=-0.00015\nAddFirstMoney=7\n")
                                                 << 1 << "" << QStringList{} << qint64(-1) << now << "" << true;
        // Halves of a ten-thousandth go to the even neighbour, as the currency type rounds.
        QTest::newRow("half rounds down to even") << QByteArray("[plan1]\nID=1\nFirstMoney=0.00025\n") << 1 << ""
                                                  << QStringList{} << qint64(2) << now << "" << false;
        // 0.00035 is 3.5 ten-thousandths and goes up to 4, while the 2.5 of the row above goes
        // down to 2. Rounding halves away from zero would give 3 there, so the two rows together
        // pin the rule.
        QTest::newRow("half rounds up to even") << QByteArray("[plan1]\nID=1\nFirstMoney=0.00035\n") << 1 << ""
                                                << QStringList{} << qint64(4) << now << "" << false;
        // −12.5 ten-thousandths go to −12, the even neighbour, so the sign does not change the
        // rule.
        QTest::newRow("negative half rounds to even") << QByteArray("[plan1]\nID=1\nFirstMoney=-0.00125\n") << 1 << ""
                                                      << QStringList{} << qint64(-12) << now << "" << false;
        // An amount too large for the 64-bit field reads as 0; it is not cut to the largest value
        // as the detail counts are.
        QTest::newRow("opening amount beyond the currency") << QByteArray("[plan1]\nID=1\nFirstMoney=1e300\n") << 1
                                                            << "" << QStringList{} << qint64(0) << now << "" << false;
        // The number is the section's own whatever its ID key holds, so that nothing acts on
        // another plan's section through it.
        QTest::newRow("damaged values read as defaults")
            << QByteArray("[plan1]\nID=x\nFirstMoney=viel\nCreateDate=gestern\nAddFirstMoney=ja\n"
                          "DetailKindZhiChuCount=-1\nDetailKindZhichu=a\n")
            << 1 << "" << QStringList{} << qint64(0) << now << "" << false;
        QTest::newRow("an ID naming another plan") << QByteArray("[plan1]\nID=3\nPlanName=甲\n") << 1 << "甲"
                                                   << QStringList{} << qint64(0) << now << "" << false;
    }
    void loadPlan()
    {
        QFETCH(QByteArray, text);
        WriteMyIni(text);
        // Fills the object with other values first, so that a field which loading fails to reset
        // is noticed.
        FillPlan(m_plan, "old");
        // Set apart because FillPlan leaves this flag alone; the rows without the key expect it to
        // turn false.
        m_plan.AddFirstMoney = true;
        m_plan.LoadPlan(1);
        QTEST(m_plan.ID, "id");
        QTEST(m_plan.PlanName, "planName");
        QTEST(m_plan.DetailKindZhichu, "zhichu");
        QCOMPARE(int(m_plan.DetailKindZhichuCount), m_plan.DetailKindZhichu.size());
        QTEST(m_plan.FirstMoney, "firstMoney");
        QTEST(m_plan.CreateDate, "createDate");
        QTEST(m_plan.TableName, "tableName");
        QTEST(m_plan.AddFirstMoney, "addFirstMoney");
        // None of the rows holds these keys, so the note and payment mode filled in above must be
        // gone.
        QVERIFY(m_plan.Note.isEmpty() && m_plan.Paymode.isEmpty() && m_plan.DetailKindShouru.isEmpty());
    }

    void savedPlanReadsBackInKeyOrder()
    {
        QCOMPARE(CreatePlan("装修"), 1);
        QCOMPARE(ReadIniSectionKeys(m_myIni, "Plan"), (QStringList{"Count", "LastID"}));
        // AddFirstMoney is not among the keys: saving a plan does not write it, and until
        // something else does it reads as false.
        QCOMPARE(ReadIniSectionKeys(m_myIni, "plan1"),
                 (QStringList{"ID", "PlanName", "Note", "Kind", "SubKind", "DetailKindZhiChuCount", "DetailKindZhichu",
                              "DetailKindShouruCount", "DetailKindShouru", "Paymode", "CardType", "FirstMoney",
                              "CreateDate", "TableName"}));
        QCOMPARE(ReadIniString(m_myIni, "plan1", "DetailKindZhichu", ""), QStringLiteral("设计费;建材;人工费"));
        // The default "x" tells an empty value from a missing key: an empty list is still written,
        // as a key without text.
        QCOMPARE(ReadIniString(m_myIni, "plan1", "DetailKindShouru", "x"), QString());
        TPlan back;
        back.IniFile = m_myIni;
        back.LoadPlan(1);
        QCOMPARE(back.ID, 1);
        // Goes through the text fields by pointers to members, so each is compared between the
        // saved and the reloaded plan without a line of its own.
        for (QString TPlan::*field :
             std::initializer_list<QString TPlan::*>{&TPlan::PlanName, &TPlan::Note, &TPlan::Kind, &TPlan::SubKind,
                                                     &TPlan::Paymode, &TPlan::CardType, &TPlan::TableName})
            QCOMPARE(back.*field, m_plan.*field);
        QCOMPARE(back.DetailKindZhichu, m_plan.DetailKindZhichu);
        QCOMPARE(back.DetailKindShouru, QStringList{});
        QCOMPARE(back.FirstMoney, qint64(-1234567));
        QCOMPARE(back.CreateDate, 40152.75);
        QCOMPARE(back.AddFirstMoney, false);
    }

    // Three plans created, the second deleted: numbers are never given again.
    void countersAfterCreateAndDelete()
    {
        QCOMPARE(CreatePlan("一"), 1);
        QCOMPARE(CreatePlan("二"), 2);
        QCOMPARE(CreatePlan("三"), 3);
        // Deleting takes two steps, erasing the section and lowering the count. The last number is
        // left alone, which is what keeps number 2 from being used again.
        EraseIniSection(m_myIni, "plan2");
        m_manage.SetPlanCount(m_manage.GetPlanCount() - 1);
        QCOMPARE(ReadIniInteger(m_myIni, "Plan", "Count", -1), 2);
        QCOMPARE(ReadIniInteger(m_myIni, "Plan", "LastID", -1), 3);
        QVERIFY(IniSectionExists(m_myIni, "plan1") && IniSectionExists(m_myIni, "plan3"));
        QVERIFY(!IniSectionExists(m_myIni, "plan2"));
        // The count is 2 and the last number 3 at this point, so the new plan gets 4 and the count
        // goes back to 3.
        QCOMPARE(CreatePlan("四"), 4);
        QCOMPARE(m_manage.GetPlanCount(), 3);
        QCOMPARE(m_manage.PlanCount, 3);
        QCOMPARE(m_manage.GetPlanLastID(), 4);
        QCOMPARE(m_manage.PlanLastID, 4);
        m_plan.LoadPlan(3);
        QCOMPARE(m_plan.PlanName, QStringLiteral("三"));
    }

    // Modifying rewrites the plan's own section only: [Plan] and AddFirstMoney stay.
    void modifyKeepsCountersAndAddFirstMoney()
    {
        CreatePlan("装修");
        WriteIniBool(m_myIni, "plan1", "AddFirstMoney", true);
        m_plan.LoadPlan(1);
        m_plan.PlanName = QStringLiteral("新房装修");
        // The 9 is wrong on purpose: when modifying, the count argument must be ignored, and the
        // stored count has to stay 1.
        m_plan.SavePlan(9, 1, pmModify);
        QCOMPARE(ReadIniInteger(m_myIni, "Plan", "Count", -1), 1);
        QCOMPARE(ReadIniInteger(m_myIni, "Plan", "LastID", -1), 1);
        TPlan back;
        back.IniFile = m_myIni;
        back.LoadPlan(1);
        QCOMPARE(back.PlanName, QStringLiteral("新房装修"));
        // A save that erased the section and wrote it anew would lose this key, and it would then
        // read as false.
        QCOMPARE(back.AddFirstMoney, true);
    }

    // A save killed at any step of its file replacements leaves the whole old plan or the whole
    // new one, with counters that match it; the other plans stay as they were.
    void aKillAtAnyStepOfASaveLeavesAWholePlan_data()
    {
        QTest::addColumn<bool>("create");
        QTest::newRow("new plan") << true;
        QTest::newRow("modified plan") << false;
    }
    void aKillAtAnyStepOfASaveLeavesAWholePlan()
    {
        QFETCH(bool, create);
        CreatePlan("装修");
        WriteIniBool(m_myIni, "plan1", "AddFirstMoney", true);
        CreatePlan("旅行");
        // The exact bytes each round starts from, so that a killed round cannot influence the next
        // one.
        const QByteArray before = TestEnv::readFile(m_myIni);
        // Two plans exist by now. Number 3 has no section yet, so creating has an absent plan as
        // its old state; number 2 is an existing plan to modify.
        const int n = create ? 3 : 2;
        // For the new plan this holds the defaults, with the current moment as creation date. It
        // can be compared with later readings only because the clock is fixed.
        const QStringList oldPlan = PlanAsRead(m_myIni, n);
        const QStringList firstPlan = PlanAsRead(m_myIni, 1);

        TPlan changed;
        changed.IniFile = m_myIni;
        FillPlan(changed, create ? QStringLiteral("新车") : QStringLiteral("旅行 2"));
        changed.Kind = kIncome;
        changed.DetailKindShouru = QStringList{"奖金", "分红"};
        changed.DetailKindShouruCount = 2;
        changed.FirstMoney = 99990000;
        changed.CreateDate = 40200.5;
        changed.TableName = QStringLiteral("plan20100123120000");
        // Passes a count of 3 in both cases; it takes effect for the new plan and is ignored for
        // the modified one.
        const auto save = [&] { changed.SavePlan(3, n, create ? pmNewFromTemplate : pmModify); };

        // The whole new state, from a save that ran to its end.
        save();
        const QStringList newPlan = PlanAsRead(m_myIni, n);
        // If the old and the new state were equal, the checks in the loop could not tell them
        // apart and would prove nothing.
        QVERIFY(newPlan != oldPlan);

        int killed = 0;
        // Each round interrupts the save one step later. The loop has no end condition of its own
        // because the number of steps is unknown: it stops when the child finishes before the
        // chosen step comes.
        for (int step = 1;; ++step) {
            QVERIFY(TestEnv::writeFile(m_myIni, before));
            // The save runs in a child process, so the kill ends the child and the test survives
            // to read the file it left.
            const int end = TestEnv::runInChild([&] {
                TestEnv::killAtStepPoint(step, "save "); // the steps of the file saves
                save();
                return 0;
            });
            // Only two endings are accepted: 0 for a finished save, or 1000 plus the signal number
            // for the intended kill. Another signal or exit code would mean that the save itself
            // failed.
            QVERIFY2(end == 0 || end == 1000 + SIGKILL, qPrintable(QString::number(end)));
            const QStringList after = PlanAsRead(m_myIni, n);
            QVERIFY2(after == oldPlan || after == newPlan,
                     qPrintable(QStringLiteral("killed at step %1: %2").arg(step).arg(after.join(", "))));
            // Compares the first 13 entries only. The two counters behind them may rightly have
            // changed when the killed save was creating a plan.
            QCOMPARE(PlanAsRead(m_myIni, 1).mid(0, 13), firstPlan.mid(0, 13));
            if (end == 0) {
                QCOMPARE(after, newPlan); // the save ran to its end before this step
                break;
            }
            ++killed;
            // Bounds the loop, so a save that never finishes within 200 steps fails the test and
            // does not hang it.
            QVERIFY(step < 200);
        }
        QVERIFY(killed >= 4); // every step of the replacement was interrupted once
        // The next write removes what a killed save left beside the file.
        save();
        // The pattern needs a dot and more text after my.ini, so the file itself does not match,
        // only leftovers beside it.
        QCOMPARE(QDir(m_dir.path()).entryList(QStringList{"my.ini.*"}, QDir::Files), QStringList());
    }

    void managerCounters_data()
    {
        QTest::addColumn<QByteArray>("myIni");
        QTest::addColumn<QByteArray>("planIni");
        QTest::addColumn<int>("planCount");
        QTest::addColumn<int>("planLastID");
        QTest::addColumn<int>("templateCount");
        QTest::addColumn<int>("templateLastID");

        QTest::newRow("missing files") << QByteArray() << QByteArray() << 0 << 0 << 0 << 0;
        QTest::newRow("plain") << QByteArray("[Plan]\nCount=2\nLastID=5\n[plan5]\nID=5\n")
                               << QByteArray("[PlanTemplate]\nCount=3\nLastID=4\n") << 2 << 5 << 3 << 4;
        QTest::newRow("section names in another case")
            << QByteArray("[PLAN]\ncount=1\nlastid=1\n[Plan1]\nID=1\n")
            << QByteArray("[plantemplate]\nCOUNT=1\nLASTID=1\n") << 1 << 1 << 1 << 1;
        // A fraction is no whole number either: "1.5" reads as 0 and is not cut to 1.
        QTest::newRow("not numbers") << QByteArray("[Plan]\nCount=zwei\nLastID=\n")
                                     << QByteArray("[PlanTemplate]\nCount=drei\nLastID=1.5\n") << 0 << 0 << 0 << 0;
        QTest::newRow("negative counters") << QByteArray("[Plan]\nCount=-3\nLastID=-1\n")
                                           << QByteArray("[PlanTemplate]\nCount=-1\nLastID=-9\n") << 0 << 0 << 0 << 0;
        // A last number below an existing plan would let the next plan overwrite that one.
        QTest::newRow("last number behind the plans")
            << QByteArray("[Plan]\nCount=3\nLastID=1\n[plan1]\nID=1\n[plan7]\nID=7\n[plan9]\n[planx]\nID=2\n")
            << QByteArray() << 3 << 7 << 0 << 0;
    }
    void managerCounters()
    {
        QFETCH(QByteArray, myIni);
        QFETCH(QByteArray, planIni);
        if (!myIni.isEmpty())
            WriteMyIni(myIni);
        if (!planIni.isEmpty())
            QVERIFY(WriteGbk(m_planIni, planIni));
        // Each getter is called before its field is checked, because the field takes its value
        // from that call; in a new manager nothing has been read yet.
        QTEST(m_manage.GetPlanCount(), "planCount");
        QTEST(m_manage.PlanCount, "planCount");
        // In the row with the last number behind the plans, the stored value is 1 but the result
        // is 7. The section plan7 raises it, while plan9 has no keys and planx no number, so
        // neither counts.
        QTEST(m_manage.GetPlanLastID(), "planLastID");
        QTEST(m_manage.PlanLastID, "planLastID");
        QTEST(m_manage.GetTemplateCount(), "templateCount");
        QTEST(m_manage.TemplateCount, "templateCount");
        QTEST(m_manage.GetTemplateLastID(), "templateLastID");
        QTEST(m_manage.TemplateLastID, "templateLastID");
    }

    void setPlanCountWritesAndNeverGoesNegative()
    {
        m_manage.SetPlanCount(4);
        QCOMPARE(ReadIniInteger(m_myIni, "Plan", "Count", -1), 4);
        QCOMPARE(m_manage.GetPlanCount(), 4);
        m_manage.SetPlanCount(-1); // a deletion while the stored count was already 0
        QCOMPARE(ReadIniInteger(m_myIni, "Plan", "Count", -1), 0);
        QCOMPARE(m_manage.PlanCount, 0);
    }

    // A detail kind holding ";" comes back split, its second half beyond the count is lost.
    void semicolonInsideADetailKindSplits()
    {
        FillPlan(m_plan, "分号");
        m_plan.DetailKindZhichu = QStringList{"早;晚"};
        m_plan.DetailKindZhichuCount = 1;
        m_plan.SavePlan(1, 1, pmNewFromTemplate);
        m_plan.LoadPlan(1);
        QCOMPARE(m_plan.DetailKindZhichu, QStringList{"早"});
    }

    // Writes that cannot be done throw for the caller's command boundary to report.
    void unwritableMyIniThrows()
    {
        TPlan missingFolder;
        // The folder "none" does not exist and saving must not create it; the write fails and
        // throws.
        missingFolder.IniFile = m_dir.filePath("none/my.ini");
        FillPlan(missingFolder, "装修");
        QVERIFY_THROWS_EXCEPTION(EIniWriteError, missingFolder.SavePlan(1, 1, pmNewFromTemplate));
        // A folder in the file's place blocks the write for every user, whereas file permissions
        // would not stop an administrator.
        QVERIFY(QDir().mkpath(m_myIni)); // my.ini is a folder
        QVERIFY_THROWS_EXCEPTION(EIniWriteError, m_manage.SetPlanCount(1));
        // Reading stays quiet where writing throws: a file that cannot be read counts as having no
        // plans.
        QCOMPARE(m_manage.GetPlanCount(), 0);
        // `init` removes files only, so a folder left under this name would block my.ini in the
        // tests that follow.
        QVERIFY(QDir(m_myIni).removeRecursively());
    }

    void tableNamesAndDates()
    {
        const QDateTime moment(QDate(2009, 12, 5), QTime(14, 37, 12));
        QCOMPARE(PlanTableNameAt(moment), QStringLiteral("plan20091205143712"));
        // Milliseconds are dropped, so two plans made within one second get the same name here;
        // NewPlanTableName is what keeps them apart.
        QCOMPARE(PlanTableNameAt(moment.addMSecs(900)), PlanTableNameAt(moment)); // one-second resolution
        // 18:00 is 18/24 = 0.75 of a day, added to the 40152 whole days since 1899-12-30.
        QCOMPARE(DateTimeToDays(QDateTime(QDate(2009, 12, 5), QTime(18, 0))), 40152.75);
        QCOMPARE(DateTimeToDays(QDateTime(QDate(1899, 12, 30), QTime(0, 0))), 0.0);
        QCOMPARE(DaysToDateTime(40152.75), QDateTime(QDate(2009, 12, 5), QTime(18, 0)));
        // A time such as 14:37:12 has no exact binary fraction, so the way back must round to give
        // the same second again.
        QCOMPARE(DaysToDateTime(DateTimeToDays(moment)), moment);
    }

    // The date and the time of day are taken apart: exact on the days the clocks change.
    void daysAreExactOnClockChangeDays_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QDate>("day");
        QTest::addColumn<bool>("changes");
        QTest::newRow("spring forward") << QByteArray("Europe/Berlin") << QDate(2026, 3, 29) << true;
        QTest::newRow("fall back") << QByteArray("Europe/Berlin") << QDate(2026, 10, 25) << true;
        QTest::newRow("no change") << QByteArray("Asia/Shanghai") << QDate(2026, 3, 29) << false;
    }
    void daysAreExactOnClockChangeDays()
    {
        QFETCH(QByteArray, zone);
        QFETCH(QDate, day);
        const QByteArray old = qgetenv("TZ");
        qputenv("TZ", zone);
        // The time zone belongs to the whole process, and the C library takes up the changed
        // variable with this call. The old value is put back at the end for the tests that follow.
        tzset();
        const double whole = double(QDate(1899, 12, 30).daysTo(day));
        // The zone is in force: the offset changes during that day.
        QTEST(QDateTime(day, QTime(1, 0)).offsetFromUtc() != QDateTime(day, QTime(12, 0)).offsetFromUtc(), "changes");
        // The fraction means the time on the clock, not the hours gone by since midnight. Counting
        // 18 elapsed hours would give 19:00 on the 23-hour day in March and 17:00 on the 25-hour
        // day in October.
        QCOMPARE(DaysToDateTime(whole + 0.75), QDateTime(day, QTime(18, 0)));
        QCOMPARE(DaysToDateTime(whole + 0.5), QDateTime(day, QTime(12, 0)));
        QCOMPARE(DateTimeToDays(QDateTime(day, QTime(18, 0))), whole + 0.75);
        // This is about 9 microseconds before midnight. It rounds to a full day, and the carry has
        // to reach the date: the result is 00:00 of the next day, not of the same one.
        QCOMPARE(DaysToDateTime(whole + 0.9999999999), QDateTime(day.addDays(1), QTime(0, 0)));
        qputenv("TZ", old);
        tzset();
    }

    // Two plans in one second get different tables; a name a table or another plan holds moves on.
    void tableNamesAreUnique()
    {
        const QDateTime moment(QDate(2009, 12, 5), QTime(14, 37, 12));
        // With no plan stored and no table check passed in, nothing can hold the name, so the
        // moment itself is used.
        QCOMPARE(NewPlanTableName(moment, m_myIni, {}), QStringLiteral("plan20091205143712"));
        FillPlan(m_plan, "一");
        m_plan.TableName = NewPlanTableName(moment, m_myIni, {});
        m_plan.SavePlan(1, 1, pmNewFromTemplate);
        // plan1 now holds the name ending in 12, so the search moves on by one second to 13.
        const QString second = NewPlanTableName(moment, m_myIni, {});
        QCOMPARE(second, QStringLiteral("plan20091205143713"));
        QVERIFY(IsPlanTableName(second));
        // A table of the database with the next name counts as taken too.
        const QString third = NewPlanTableName(moment, m_myIni, [](const QString &t) {
            // With 12 held by plan1 and 13 and 14 by the database, the first free name ends in 15.
            // Both sources must be asked again for each candidate.
            return t == QStringLiteral("plan20091205143713") || t == QStringLiteral("plan20091205143714");
        });
        QCOMPARE(third, QStringLiteral("plan20091205143715"));
        QCOMPARE(PlanTableUsers(m_myIni, "plan20091205143712"), QStringList{"plan1"});
        // `second` was only proposed and never saved, so no plan uses it: asking for a name does
        // not reserve it.
        QCOMPARE(PlanTableUsers(m_myIni, second), QStringList{});
    }

    void planTableNamePattern_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("accepted");
        // The one accepted form is "plan" in lower case followed by exactly 14 ASCII digits. Each
        // row after it breaks the form in a single way or is another name altogether.
        QTest::newRow("made by the plans") << "plan20091205143712" << true;
        QTest::newRow("the ledger") << "shouzhi" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("13 digits") << "plan2009120514371" << false;
        QTest::newRow("15 digits") << "plan200912051437120" << false;
        QTest::newRow("quote") << "plan2009120514371\"" << false;
        QTest::newRow("upper case") << "PLAN20091205143712" << false;
        QTest::newRow("trailing text") << "plan20091205143712;drop" << false;
        // Unicode counts these characters as digits too, so a check with QChar::isDigit would let
        // them through.
        QTest::newRow("full-width digits") << QString("plan２００９１２０５１４３７１２") << false;
    }
    void planTableNamePattern()
    {
        QFETCH(QString, name);
        QTEST(IsPlanTableName(name), "accepted");
    }

    // Names compare as my.ini gives them back.
    void planNamesAsStored_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        QTest::newRow("plain") << "房贷"
                               << "房贷";
        QTest::newRow("blanks around") << " 房贷 "
                                       << "房贷";
        QTest::newRow("quotes") << "\"房贷\""
                                << "房贷";
        // The blanks go first and the quotes after them; the other way round, the leading blanks
        // would hide the opening quote.
        QTest::newRow("single quotes, blanks") << "  '房贷'"
                                               << "房贷";
        // Quotes are removed only as a pair, so a single one stays part of the name.
        QTest::newRow("one quote only") << "\"房贷"
                                        << "\"房贷";
        // The carriage return and the line feed become one blank each, which makes two. Left as
        // they are, they would break the value over two lines of the file.
        QTest::newRow("line break inside") << "房\r\n贷"
                                           << "房  贷";
        QTest::newRow("case kept") << "Fd"
                                   << "Fd";
    }
    void planNamesAsStored()
    {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        QCOMPARE(PlanNameAsStored(typed), stored);
        // It is what the file really gives back.
        WriteIniString(m_myIni, "plan1", "PlanName", typed);
        // Ties the function to the real file: if the two ever differ, a check for a name already
        // in use would compare against text that is not stored. The default "?" shows up a missing
        // key.
        QCOMPARE(ReadIniString(m_myIni, "plan1", "PlanName", "?"), stored);
    }

    // A detail-kind list that the file could not give back whole is refused before saving.
    void longDetailListsDoNotFit()
    {
        QStringList items;
        for (int i = 0; i < 600; ++i)
            items << QString::number(1000 + i);
        QVERIFY(!ListFitsIniValue(items)); // 600 items of 4 digits: 2999 characters
        m_plan.DetailKindZhichu = items;
        m_plan.DetailKindZhichuCount = 600;
        m_plan.SavePlan(1, 1, pmNewFromTemplate);
        m_plan.LoadPlan(1);
        // The stored text comes back cut off and yields fewer than 600 items, so loading pads the
        // list with empty ones up to the count.
        QVERIFY(m_plan.DetailKindZhichu.count(QString()) > 0); // what the window must never save
        items.resize(409);
        QVERIFY(ListFitsIniValue(items)); // 409 × 5 − 1 = 2044
        // Adds a separator and three characters, 2044 + 4 = 2048, which is one step too long, so
        // the limit lies between these two lengths.
        items << "123";
        QVERIFY(!ListFitsIniValue(items));
    }

    // The counters come after the plan's own section, and [Plan] stays at the top of a new file.
    void planSectionIsWrittenBeforeTheCounters()
    {
        CreatePlan("装修");
        const QString text = GbkCodec::decode(TestEnv::readFile(m_myIni));
        // Must come before the comparison: indexOf gives −1 for missing text, and −1 would pass as
        // being in front of [plan1].
        QVERIFY(text.indexOf("[Plan]") >= 0);
        QVERIFY(text.indexOf("[Plan]") < text.indexOf("[plan1]"));
    }
};

MOJUE_TEST_MAIN(TestPlans)
#include "tst_plans.moc"
