// Classification reports, the report catalogue and the status-bar sums.
#include "TestMain.h"

#include "EngineFixture.h"

namespace {

// Six ledger rows over two months: two expense and two income sub-kinds, two pay modes, two
// persons, currency marks '', NULL and 'USD'.
void sixRows(EngineFixture &fx)
{
    // The expenses add up to 100.25 + 50.25 + 30 + 20 = 200.5 and the income to 1000 + 200 = 1200;
    // January alone holds 170.5 and 1000. These totals recur in the tests below, so a changed
    // amount or date changes their expected values too. The amounts are multiples of a quarter,
    // which a double holds exactly, so sums can be compared without rounding.
    fx.addLedgerRow("2009-01-01", "支出", "早餐", 100.25, "现金", "", "", "爸爸", "");
    // This row and the one before lie on the last and the first day of January, so the January
    // reports also show that both ends of the date range are included.
    fx.addLedgerRow("2009-01-31", "支出", "早餐", 50.25, "信用卡", "招行", "", "妈妈", "USD");
    fx.addLedgerRow("2009-01-15", "收入", "工资", 1000, "现金", "", "", "爸爸", QVariant());
    fx.addLedgerRow("2009-02-01", "支出", "午餐", 30, "现金", "", "", "妈妈", "USD");
    fx.addLedgerRow("2009-02-10", "收入", "奖金", 200, "信用卡", "招行", "", "爸爸", "");
    // Added out of date order: a report sorted by day has to place it before the row of 31
    // January.
    fx.addLedgerRow("2009-01-20", "支出", "午餐", 20, "现金", "", "", "爸爸", QVariant());
}

// The statistics page's report run on its engine.
void runReport(TMoney &szk, const QString &table, int code, bool january, const QString &person = QString())
{
    // The setup has to come first: BuildStatInsert turns the query code, the person and the dates
    // into the statement parts and their bound values, so a later change would not reach them.
    szk.TableName = table;
    szk.TableMode = tmTable;
    szk.QueryCode = code;
    szk.ApplytoFilter = person;
    // DropTable throws when the table is missing, hence the question first. Dropping is what makes
    // a second run give the same rows: the report is an insert into the table and would otherwise
    // add to the rows already there.
    if (szk.TableExists(table))
        szk.DropTable();
    // The count comes before the definitions and these before CreateTable, which writes its
    // columns from them.
    szk.FieldCount = szk.ReadFieldCount();
    szk.LoadFieldDefs();
    szk.CreateTable();
    // The two dates are set in either case; this flag alone decides whether they become a
    // condition.
    szk.StatUseDateRange = january;
    szk.StatDateFrom = "2009-01-01";
    szk.StatDateTo = "2009-01-31";
    // Building and running are separate steps: the first leaves the select, the condition, its
    // values and the grouping in the engine's fields, where tests can look at them, and the second
    // executes them.
    szk.BuildStatInsert();
    szk.RunStatInsert();
}

} // namespace

class TestStats : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Expected rows are the report table's columns joined by '|', in the order of the query in
    // reports(). SQLite sorts the text by its bytes, so 午餐 comes before 早餐, 妈妈 before 爸爸 and 信用卡
    // before 现金.
    void reports_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("table");
        QTest::addColumn<bool>("january");
        QTest::addColumn<QString>("person");
        QTest::addColumn<QStringList>("rows");
        // Without a person the column holds a null string, which the reports over all persons are
        // run with.
        auto add = [](const char *name, int code, const char *table, bool january, const QStringList &rows,
                      const QString &person = QString()) {
            QTest::newRow(name) << code << QString(table) << january << person << rows;
        };
        add("2100", 2100, "szkday", false,
            {"2009-01-01|支出|100.25", "2009-01-20|支出|20", "2009-01-31|支出|50.25", "2009-02-01|支出|30"});
        add("2100 january", 2100, "szkday", true,
            {"2009-01-01|支出|100.25", "2009-01-20|支出|20", "2009-01-31|支出|50.25"});
        add("2101", 2101, "szkday", false, {"2009-01-15|收入|1000", "2009-02-10|收入|200"});
        add("2101 january", 2101, "szkday", true, {"2009-01-15|收入|1000"});
        // The columns are kind, sub-kind, sum, number of rows and average.
        add("2102", 2102, "szkshouru", false, {"收入|奖金|200|1|200", "收入|工资|1000|1|1000"});
        add("2102 january", 2102, "szkshouru", true, {"收入|工资|1000|1|1000"});
        // Lunch is 30 + 20 = 50 over 2 rows, average 25; breakfast is 100.25 + 50.25 = 150.5,
        // average 75.25. In January the lunch of 1 February drops out, which leaves 20 over 1 row.
        add("2103", 2103, "szkzhichu", false, {"支出|午餐|50|2|25", "支出|早餐|150.5|2|75.25"});
        add("2103 january", 2103, "szkzhichu", true, {"支出|午餐|20|1|20", "支出|早餐|150.5|2|75.25"});
        // Groups by pay mode and card. Cash is 100.25 + 30 + 20 = 150.25, with an empty card
        // between the two separators; January loses the 30 and gives 120.25.
        add("2104", 2104, "szkpaymode", false, {"支出|信用卡|招行|50.25", "支出|现金||150.25"});
        add("2104 january", 2104, "szkpaymode", true, {"支出|信用卡|招行|50.25", "支出|现金||120.25"});
        add("2105", 2105, "szkpaymode", false, {"收入|信用卡|招行|200", "收入|现金||1000"});
        add("2105 january", 2105, "szkpaymode", true, {"收入|现金||1000"});
        add("2106", 2106, "szkapplyto", false,
            {"妈妈|支出|午餐|30", "妈妈|支出|早餐|50.25", "爸爸|支出|午餐|20", "爸爸|支出|早餐|100.25"});
        add("2106 january", 2106, "szkapplyto", true,
            {"妈妈|支出|早餐|50.25", "爸爸|支出|午餐|20", "爸爸|支出|早餐|100.25"});
        add("2107", 2107, "szkapplyto", false, {"爸爸|收入|奖金|200", "爸爸|收入|工资|1000"});
        add("2107 january", 2107, "szkapplyto", true, {"爸爸|收入|工资|1000"});
        // Rows whose currency mark is '' or NULL stay out, so two of the four expenses remain.
        // Code 2109, the income side, has no rows here because it has no statement;
        // reportWithoutStatementFailsClearly covers it.
        add("2108", 2108, "szkcurrency", false, {"USD|支出|午餐|30", "USD|支出|早餐|50.25"});
        add("2108 january", 2108, "szkcurrency", true, {"USD|支出|早餐|50.25"});
        // One row per person, without sub-kinds: 50.25 + 30 = 80.25 and 100.25 + 20 = 120.25.
        add("2110", 2110, "szkapplyto0", false, {"妈妈|支出|80.25", "爸爸|支出|120.25"});
        add("2110 january", 2110, "szkapplyto0", true, {"妈妈|支出|50.25", "爸爸|支出|120.25"});
        add("2111", 2111, "szkapplyto0", false, {"爸爸|收入|1200"});
        add("2111 january", 2111, "szkapplyto0", true, {"爸爸|收入|1000"});
        // These two codes report a single person, given in the last argument. A name that is not
        // in the ledger, or a person without income, must give an empty table and no error.
        add("2112", 2112, "szkapplyto", false, {"妈妈|支出|午餐|30", "妈妈|支出|早餐|50.25"}, "妈妈");
        add("2112 january", 2112, "szkapplyto", true, {"妈妈|支出|早餐|50.25"}, "妈妈");
        add("2112 nobody", 2112, "szkapplyto", false, {}, "儿子");
        add("2113", 2113, "szkapplyto", false, {"爸爸|收入|奖金|200", "爸爸|收入|工资|1000"}, "爸爸");
        add("2113 january", 2113, "szkapplyto", true, {"爸爸|收入|工资|1000"}, "爸爸");
        add("2113 without income", 2113, "szkapplyto", false, {}, "妈妈");
        // reports() looks for this row by its name and leaves the ledger empty for it, so the name
        // must be changed in both places.
        add("2100 nothing in range", 2100, "szkday", true, {});
    }
    void reports()
    {
        QFETCH(int, code);
        QFETCH(QString, table);
        QFETCH(bool, january);
        QFETCH(QString, person);
        QFETCH(QStringList, rows);
        EngineFixture fx;
        TMoney ledger;
        // Opening the ledger creates the table shouzhi, which the report selects from; it is
        // needed even when no rows are added.
        fx.open(ledger, "shouzhi");
        if (QTest::currentDataTag() != QByteArray("2100 nothing in range"))
            sixRows(fx);
        TMoney szk;
        TDBGrid grid;
        fx.open(szk, table, &grid);
        szk.OrderByMoney = true;
        runReport(szk, table, code, january, person);
        QCOMPARE(szk.GroupByText.isEmpty(), false);
        // The first three columns identify a row in these results, so the order is fixed whatever
        // order the insert wrote them in.
        QCOMPARE(fx.rows("select * from " + table + " order by 1, 2, 3"), rows);
        // The page then shows the table, ascending by amount.
        szk.BuildSelect();
        szk.OpenQuery();
        QCOMPARE(grid.shownRows().size(), rows.size());
        // Running it again gives the same rows once.
        runReport(szk, table, code, january, person);
        QCOMPARE(fx.rows("select * from " + table + " order by 1, 2, 3"), rows);
    }

    void statementsBindTheirValues()
    {
        EngineFixture fx;
        TMoney ledger;
        fx.open(ledger, "shouzhi");
        TMoney szk;
        fx.open(szk, "szkapplyto");
        szk.QueryCode = qcApplytoOneZhichu;
        // The name holds quotes and an "or". Put into the statement's text it would change the
        // condition; bound, it is compared as one odd name.
        szk.ApplytoFilter = "爸爸' or '1'='1";
        szk.StatUseDateRange = true;
        szk.StatDateFrom = "2009-01-01";
        szk.StatDateTo = "2009-01-31";
        szk.BuildStatInsert();
        QCOMPARE(szk.SqlText,
                 QStringLiteral("insert into \"szkapplyto\" select \"applyto\", \"kind\", \"subkind\", "
                                "sum(\"money\") as \"money\" from \"shouzhi\""));
        // The kind is a fixed word and stands in the text; the person and the dates vary and
        // appear as question marks.
        QCOMPARE(szk.WhereText,
                 QStringLiteral("\"kind\" = '支出' and \"applyto\" = ? and \"date\" >= ? and \"date\" <= ?"));
        // The values must follow the order of the question marks: person, first day, last day.
        QCOMPARE(szk.WhereValues, (QVariantList{"爸爸' or '1'='1", "2009-01-01", "2009-01-31"}));
        QCOMPARE(szk.GroupByText, QStringLiteral("\"subkind\""));
        szk.RunStatInsert();
        // The ledger has no rows here, so the run shows that SQLite accepts the assembled
        // statement with its three values.
        QCOMPARE(szk.CountRows("szkapplyto"), 0);
    }

    // The catalogue lists this report, but BuildStatInsert has no statement for it and leaves all
    // three texts empty. RunStatInsert then has to throw an error naming the code, and the report
    // table stays as it was.
    void reportWithoutStatementFailsClearly()
    {
        EngineFixture fx;
        TMoney ledger;
        fx.open(ledger, "shouzhi");
        sixRows(fx);
        TMoney szk;
        fx.open(szk, "szkcurrency");
        szk.QueryCode = qcCurrencyShouru;
        szk.BuildStatInsert();
        QVERIFY(szk.SqlText.isEmpty());
        QVERIFY(szk.WhereText.isEmpty());
        QVERIFY(szk.GroupByText.isEmpty());
        const QString error = ErrorOf<EDatabaseError>([&] { szk.RunStatInsert(); });
        QVERIFY2(error.contains("2109"), qPrintable(error));
        QCOMPARE(szk.CountRows("szkcurrency"), 0);
    }

    // Pairs a report with the sum code that adds up its table. A sum that matches no rows is NULL
    // in SQL and has to arrive as 0.0.
    void reportSums_data()
    {
        QTest::addColumn<int>("report");
        QTest::addColumn<QString>("table");
        QTest::addColumn<int>("stat");
        QTest::addColumn<double>("sum");
        QTest::newRow("6000") << 2102 << "szkshouru" << 6000 << 1200.0;
        QTest::newRow("6001") << 2103 << "szkzhichu" << 6001 << 200.5;
        QTest::newRow("6002") << 2100 << "szkday" << 6002 << 200.5;
        QTest::newRow("6003") << 2101 << "szkday" << 6003 << 1200.0;
        // The day table was filled with expenses here, so the income sum finds nothing.
        QTest::newRow("6003 on expenses") << 2100 << "szkday" << 6003 << 0.0;
        QTest::newRow("6004") << 2104 << "szkpaymode" << 6004 << 200.5;
        QTest::newRow("6005") << 2105 << "szkpaymode" << 6005 << 1200.0;
        QTest::newRow("6006") << 2106 << "szkapplyto" << 6006 << 200.5;
        QTest::newRow("6007") << 2107 << "szkapplyto" << 6007 << 1200.0;
        QTest::newRow("6008") << 2110 << "szkapplyto0" << 6008 << 200.5;
        QTest::newRow("6009") << 2111 << "szkapplyto0" << 6009 << 1200.0;
        // 50.25 + 30 = 80.25, as the report leaves out expenses without a currency mark.
        QTest::newRow("6010") << 2108 << "szkcurrency" << 6010 << 80.25;
        QTest::newRow("6011") << 2108 << "szkcurrency" << 6011 << 0.0;
    }
    void reportSums()
    {
        QFETCH(int, report);
        QFETCH(QString, table);
        QFETCH(int, stat);
        QFETCH(double, sum);
        EngineFixture fx;
        TMoney ledger;
        fx.open(ledger, "shouzhi");
        sixRows(fx);
        TMoney szk;
        fx.open(szk, table);
        runReport(szk, table, report, false);
        // No expected sum is negative, so a ComputeStat that left the value alone would fail even
        // in the rows that expect 0.
        szk.StatValue = -1;
        szk.StatCode = stat;
        szk.ComputeStat();
        QCOMPARE(szk.StatValue, sum);
        QVERIFY(szk.StatSql.startsWith("select sum(\"money\") as \"stat\" from \"" + table + "\""));
    }

    // January holds 100.25 + 50.25 + 20 = 170.5 of expenses. The search for 早 matches the two
    // breakfasts, 150.5, both in January, so the month and the whole ledger agree on it; no income
    // sub-kind contains the character, hence 0.
    void ledgerSumsFollowTheView_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("search");
        QTest::addColumn<double>("income");
        QTest::addColumn<double>("expense");
        QTest::newRow("month") << 2003 << false << 1000.0 << 170.5;
        QTest::newRow("month, search") << 2003 << true << 0.0 << 150.5;
        QTest::newRow("all, search") << 2000 << true << 0.0 << 150.5;
        QTest::newRow("all") << 2000 << false << 1200.0 << 200.5;
    }
    void ledgerSumsFollowTheView()
    {
        QFETCH(int, code);
        QFETCH(bool, search);
        QFETCH(double, income);
        QFETCH(double, expense);
        EngineFixture fx;
        TMoney m;
        fx.open(m, "shouzhi");
        sixRows(fx);
        m.DateFrom = QDate(2009, 1, 1);
        m.DateTo = QDate(2009, 1, 31);
        // The range is set for both codes. Under 2000 it must have no effect, which the 1200 and
        // 200.5 of the row "all" show.
        m.SetDateRangeFilter();
        m.QueryCode = code;
        // Text and value of the search are set in any case; this flag decides whether they take
        // part.
        m.ExtraWhereActive = search;
        m.ExtraWhereText = "\"subkind\" like ?";
        m.ExtraWhereValues = {"%早%"};
        m.StatCode = scLedgerShouru;
        m.ComputeStat();
        QCOMPARE(m.StatValue, income);
        m.StatCode = scLedgerZhichu;
        m.ComputeStat();
        QCOMPARE(m.StatValue, expense);
    }

    void yearlyBudgetAndPlanSums()
    {
        EngineFixture fx;
        TMoney ledger;
        fx.open(ledger, "shouzhi");
        sixRows(fx);
        // Lies outside 2009: if the year's condition were lost, the expenses would come to 209.5
        // and not 200.5.
        fx.addLedgerRow("2010-03-01", "支出", "早餐", 9);
        // The yearly analysis: no condition in its select, the whole year in its sums.
        TMAK mak;
        fx.open(mak, "mak");
        mak.QueryCode = qcMAK;
        mak.WhereActive = true;
        mak.WhereText = "\"date\" >= ? and \"date\" <= ?";
        mak.WhereValues = {"2009-01-01", "2009-12-31"};
        // The table mak is still empty and has no date column; the sums come from the ledger,
        // under the condition set above.
        mak.StatCode = scMakZhichu;
        mak.ComputeStat();
        QCOMPARE(mak.StatValue, 200.5);
        mak.StatCode = scMakShouru;
        mak.ComputeStat();
        QCOMPARE(mak.StatValue, 1200.0);
        // No rows in 2011: the previous 1200 must give way to 0 and not stay.
        mak.WhereValues = {"2011-01-01", "2011-12-31"};
        mak.ComputeStat();
        QCOMPARE(mak.StatValue, 0.0);

        TMoney budget;
        fx.open(budget, "budget");
        // March is 100 + 50.5 = 150.5; the 7 of April must stay out. The month is text without a
        // leading zero, so a filter that bound '03' would find nothing.
        fx.db().execute("insert into budget (year, month, subkind, money_budget) values "
                        "('2010', '3', '早餐', 100), ('2010', '3', '午餐', 50.5), ('2010', '4', '早餐', 7)");
        budget.SetYearMonthFilter(2010, 3);
        budget.QueryCode = qcDateRange;
        budget.StatCode = scBudget;
        budget.ComputeStat();
        QCOMPARE(budget.StatValue, 150.5);
        QCOMPARE(budget.StatSql,
                 QStringLiteral("select sum(\"money_budget\") as \"stat\" from \"budget\" where "
                                "(\"year\" = ? and \"month\" = ?)"));

        TMoney plan;
        // The columns come from the definition of "plan", while the rows live in the table named
        // last.
        fx.open(plan, "plan", nullptr, tmAltTable, "plan20091205143712");
        // Sixteen values for the seventeen columns of a plan: the id is left out because the
        // database fills it.
        plan.InsertFromList(
            {"2009-01-05", "支出", "早餐", "", "12.5", "现金", "", "", "", "0", "0", "", "0", "", "", ""});
        plan.InsertFromList(
            {"2009-01-06", "收入", "工资", "", "3000", "现金", "", "", "", "0", "0", "", "0", "", "", ""});
        plan.StatCode = scPlanZhichu;
        plan.ComputeStat();
        QCOMPARE(plan.StatValue, 12.5);
        plan.StatCode = scPlanShouru;
        plan.ComputeStat();
        QCOMPARE(plan.StatValue, 3000.0);
    }

    void failedSumsKeepThePreviousValue()
    {
        EngineFixture fx;
        TMoney plan;
        fx.open(plan, "plan", nullptr, tmAltTable, "plan1");
        plan.StatValue = 42;
        // Changing the name after opening creates nothing, so the sum runs into a missing table.
        plan.AltTableName = "plan2";
        plan.StatCode = scPlanZhichu;
        QVERIFY(!ErrorOf<EDatabaseError>([&] { plan.ComputeStat(); }).isEmpty());
        QCOMPARE(plan.StatValue, 42.0);
        // A code without a sum must be refused by number, again leaving the 42 in place.
        plan.StatCode = 6015;
        QVERIFY(ErrorOf<EDatabaseError>([&] { plan.ComputeStat(); }).contains("6015"));
        QCOMPARE(plan.StatValue, 42.0);
    }

    void catalogue()
    {
        InitSZKindTable();
        // Each entry reads number, table, report code, title. The numbers do not follow the codes:
        // 2101 is entry 8. Several reports share a table, as 2106, 2107, 2112 and 2113 do with
        // szkapplyto, so a table name does not identify a report.
        const QStringList expected{"1|szkday|2100|按照日期-支出归类",
                                   "2|szkshouru|2102|按照收支类别-收入归类",
                                   "3|szkzhichu|2103|按照收支类别-支出归类",
                                   "4|szkpaymode|2104|按照支付方式-支出归类",
                                   "5|szkpaymode|2105|按照支付方式-收入归类",
                                   "6|szkapplyto|2106|按照分配到-支出的子类归类",
                                   "7|szkapplyto|2107|按照分配到-收入的子类归类",
                                   "8|szkday|2101|按照日期-收入归类",
                                   "9|szkcurrency|2108|按照外币-支出归类",
                                   "10|szkcurrency|2109|按照外币-收入归类",
                                   "11|szkapplyto0|2110|按照分配到-支出归类",
                                   "12|szkapplyto0|2111|按照分配到-收入归类",
                                   "13|szkapplyto|2112|按照分配到-支出归类1",
                                   "14|szkapplyto|2113|按照分配到-收入归类1"};
        QStringList entries;
        // Entries count from 1, so that the index equals KindNo.
        for (int i = 1; i <= 14; ++i) {
            const rSZKind &k = SZKindTable[size_t(i)];
            entries
                << QStringLiteral("%1|%2|%3|%4").arg(k.KindNo).arg(k.TableName).arg(k.ReportCode).arg(k.ReportTitle);
        }
        QCOMPARE(entries, expected);
        // Slots past the last report keep the code 0, which marks them as unused.
        for (int i = 15; i <= 30; ++i)
            QCOMPARE(SZKindTable[size_t(i)].ReportCode, 0);
    }
};

MOJUE_TEST_MAIN(TestStats)
#include "tst_stats.moc"
