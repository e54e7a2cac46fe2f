// The select builder: the where-clause matrix, the filters, hidden columns, the default sort
// and the grid columns.
#include "TestMain.h"

#include "EngineFixture.h"
#include "store/TSqlQuery.h"

#include <QHeaderView>

namespace {

// One row in January matching the keyword, one in January not matching, one in February
// matching; the status sums of the ledger must cover exactly the rows the grid shows.
void threeRows(EngineFixture &fx)
{
    // The rows get the ids 1, 2 and 3 in this order. No two subsets of the amounts 10, 20 and 40
    // have the same sum, so a wrong selection can't give the right total: rows 1 and 3 make 50,
    // rows 1 and 2 make 30.
    fx.addLedgerRow("2009-01-10", "支出", "早餐", 10, "现金", "", "包子x");
    fx.addLedgerRow("2009-01-15", "支出", "午餐", 20, "现金", "", "面条");
    fx.addLedgerRow("2009-02-10", "支出", "晚餐", 40, "现金", "", "x米饭");
}

// The two dates must be set first, since SetDateRangeFilter turns them into the bound values of
// the main condition. It also switches WhereActive on, so a test that wants it off has to do that
// afterwards.
void dateRange(TMoney &m, const QDate &from, const QDate &to)
{
    m.DateFrom = from;
    m.DateTo = to;
    m.SetDateRangeFilter();
}

// The rows are read through the sort proxy, so the ids come in the order the grid displays, not
// the order of the result set. RawValueRole gives the stored value without display formatting.
QStringList shownIds(TDBGrid &grid)
{
    QStringList ids;
    const int column = grid.fieldColumn("id");
    for (int r = 0; r < grid.sortProxy()->rowCount(); ++r)
        ids << grid.sortProxy()->index(r, column).data(TGridModel::RawValueRole).toString();
    return ids;
}

} // namespace

// The tests set filter fields on an engine and then let BuildSelect and OpenQuery, or the
// fixture's show, turn them into SQL and rows. They check the generated text and bound values, the
// rows that reach the grid, or both.
class TestSelect : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The main condition is the January range (rows 1 and 2) and the extra one is the keyword x
    // (rows 1 and 3). The expected ids therefore tell which conditions were applied: 1 and 2 means
    // dates alone, 1 and 3 keyword alone, 1 both, and 1, 2, 3 neither.
    void whereClauseMatrix_data()
    {
        QTest::addColumn<bool>("whereActive");
        QTest::addColumn<bool>("extraActive");
        QTest::addColumn<int>("code");
        QTest::addColumn<QStringList>("ids");
        // With WhereActive off the extra condition is ignored too, although it is switched on.
        QTest::newRow("no main, extra on") << false << true << 2003 << QStringList{"1", "2", "3"};
        // Code 2000 leaves out the date range but keeps the search, so the February row 3 comes
        // back.
        QTest::newRow("all records, search") << true << true << 2000 << QStringList{"1", "3"};
        QTest::newRow("date range, search") << true << true << 2003 << QStringList{"1"};
        QTest::newRow("date range") << true << false << 2003 << QStringList{"1", "2"};
        QTest::newRow("report code, search") << true << true << 2105 << QStringList{"1"};
        // Codes 2112 and 2114 drop both conditions, even with both switches on.
        QTest::newRow("one person") << true << true << 2112 << QStringList{"1", "2", "3"};
        QTest::newRow("yearly") << true << true << 2114 << QStringList{"1", "2", "3"};
        QTest::newRow("all records") << true << false << 2000 << QStringList{"1", "2", "3"};
        // A code of 0 also selects without conditions, so the switches have no effect until a
        // query code has been set.
        QTest::newRow("initial code") << true << true << 0 << QStringList{"1", "2", "3"};
    }
    void whereClauseMatrix()
    {
        QFETCH(bool, whereActive);
        QFETCH(bool, extraActive);
        QFETCH(int, code);
        QFETCH(QStringList, ids);
        EngineFixture fx;
        TMoney m;
        TDBGrid grid;
        fx.open(m, "shouzhi", &grid);
        threeRows(fx);
        dateRange(m, QDate(2009, 1, 1), QDate(2009, 1, 31));
        // This must follow dateRange, which has just switched WhereActive on; the other order
        // would lose the false case.
        m.WhereActive = whereActive;
        m.ExtraWhereActive = extraActive;
        m.ExtraWhereText = "\"note\" like ?";
        m.ExtraWhereValues = {"%x%"};
        m.QueryCode = code;
        EngineFixture::show(m);
        QCOMPARE(shownIds(grid), ids);
        // The ledger's views (2000, 2003) and their status sums agree.
        if (code == qcAll || code == qcDateRange) {
            // The expected sum is taken from the displayed rows, so it follows the where clause of
            // the case: 10 for date range with search, 50 for all records with search, and 70 when
            // the main condition is off.
            double shown = 0;
            for (int r = 0; r < grid.sortProxy()->rowCount(); ++r)
                shown +=
                    grid.sortProxy()->index(r, grid.fieldColumn("money")).data(TGridModel::RawValueRole).toDouble();
            m.StatCode = scLedgerZhichu;
            // ComputeStat has to apply the same switches, code and bound values as the select; a
            // condition missing from either side makes the totals differ.
            m.ComputeStat();
            QCOMPARE(m.StatValue, shown);
        }
    }

    // In SQL "and" binds tighter than "or". Without the parentheses the clause would mean 苹果 in
    // any unit, or 梨 in 斤, and the extra condition would no longer limit the whole main condition.
    void conditionsAreJoinedInParentheses()
    {
        EngineFixture fx;
        TMoney m;
        fx.open(m, "price");
        m.WhereActive = true;
        m.QueryCode = qcDateRange;
        m.WhereText = "\"goodsname\" = ? or \"goodsname\" = ?";
        m.WhereValues = {"苹果", "梨"};
        m.ExtraWhereActive = true;
        m.ExtraWhereText = "\"unitname\" = ?";
        m.ExtraWhereValues = {"斤"};
        m.BuildSelect();
        QCOMPARE(m.SqlText,
                 QStringLiteral("select \"id\",\"date\",\"goodsname\",\"unitname\",\"price\",\"note\" from "
                                "\"price\" where (\"goodsname\" = ? or \"goodsname\" = ?) and "
                                "(\"unitname\" = ?)"));
        // Placeholders are bound by position, so the main condition's values must come before the
        // extra ones, in the same order as the two conditions in the text.
        QCOMPARE(m.Query->values(), (QVariantList{"苹果", "梨", "斤"}));
        // The list starts at the date and leaves out the id. The row passes the goods condition
        // (梨) but fails the unit condition (个 instead of 斤), so the result is empty.
        m.InsertFromList({"2009-01-05", "梨", "个", "4", ""});
        m.BuildSelect();
        m.OpenQuery();
        QCOMPARE(m.Query->rowCount(), 0);
    }

    void dateRangeIsInclusive_data()
    {
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        QTest::addColumn<QStringList>("dates");
        QTest::newRow("month") << QDate(2009, 1, 1) << QDate(2009, 1, 31)
                               << QStringList{"2009-01-01", "2009-01-15", "2009-01-31"};
        QTest::newRow("one day") << QDate(2009, 1, 31) << QDate(2009, 1, 31) << QStringList{"2009-01-31"};
        QTest::newRow("empty") << QDate(2009, 3, 1) << QDate(2009, 3, 31) << QStringList{};
    }
    void dateRangeIsInclusive()
    {
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        QFETCH(QStringList, dates);
        EngineFixture fx;
        TMoney m;
        TDBGrid grid;
        fx.open(m, "shouzhi", &grid);
        // Two of the days lie just outside January and two are its first and last day, so a bound
        // that is off by one day shows up. The rows go in out of date order, while the month case
        // expects them sorted by date after show.
        for (const char *d : {"2008-12-31", "2009-01-31", "2009-01-01", "2009-02-01", "2009-01-15"})
            fx.addLedgerRow(d, "支出", "早餐", 1);
        dateRange(m, from, to);
        m.QueryCode = qcDateRange;
        // The bounds are bound as yyyy-MM-dd texts. In this form the text order is the date order,
        // which makes a plain comparison with the stored dates work.
        QCOMPARE(m.WhereValues, (QVariantList{from.toString("yyyy-MM-dd"), to.toString("yyyy-MM-dd")}));
        QVERIFY(m.WhereActive);
        EngineFixture::show(m);
        QStringList shown;
        // Section 1 of a shown row is the date; section 0 is the id.
        for (const QString &row : grid.shownRows())
            shown << row.section('|', 1, 1);
        QCOMPARE(shown, dates);
    }

    void yearMonthFilterComparesTexts()
    {
        EngineFixture fx;
        TMoney m;
        TDBGrid grid;
        fx.open(m, "budget", &grid);
        // The rows get the ids 1 to 3 for the months 3, 03 and 4, and the 2009 row below gets 4.
        // Only id 1 matches both the year and the exact text "3".
        for (const char *month : {"3", "03", "4"})
            fx.db().execute("insert into budget (year, month, subkind, money_budget) values ('2010', ?, '早餐', 100)",
                            {month});
        fx.db().execute("insert into budget (year, month, subkind, money_budget) values ('2009', '3', '早餐', 100)");
        // The month is bound as "3" without padding. A stored "03" is a different text, so such a
        // row is not found.
        m.SetYearMonthFilter(2010, 3);
        QCOMPARE(m.WhereValues, (QVariantList{"2010", "3"}));
        m.QueryCode = qcDateRange;
        m.HideColumns("kind,applyto,source,mark1,mark2,mark3");
        m.OpenQuery();
        QCOMPARE(shownIds(grid), QStringList{"1"});
    }

    void hideColumnsLastsUntilTheDefinitionsAreLoaded()
    {
        EngineFixture fx;
        TMoney m;
        TDBGrid grid;
        fx.open(m, "shouzhi", &grid);
        // The empty entry and the unknown name are passed over without an error, and the two real
        // columns are still hidden. SqlText is checked without a BuildSelect in between, so
        // HideColumns must itself leave the text up to date.
        m.HideColumns("applyto,,source,nosuch");
        QVERIFY(!m.SqlText.contains("applyto"));
        QVERIFY(!m.SqlText.contains("source"));
        QVERIFY(m.SqlText.contains("\"mark4\""));
        m.OpenQuery();
        QCOMPARE(grid.fieldCount(), 16);
        // Reloading the definitions brings the hidden columns back, at their old place next to
        // each other. The select text is built again before it is checked.
        m.LoadFieldDefs();
        m.BuildSelect();
        QVERIFY(m.SqlText.contains("\"applyto\",\"source\""));
    }

    void openQueryKeepsAnOpenResultSet()
    {
        EngineFixture fx;
        TMoney m;
        TDBGrid grid;
        fx.open(m, "shouzhi", &grid);
        EngineFixture::show(m);
        fx.addLedgerRow("2009-01-05", "支出", "早餐", 1);
        // The query is still active from show, so this call does nothing and the new row stays out
        // of the grid.
        m.OpenQuery();
        QCOMPARE(grid.shownRows().size(), 0);
        // BuildSelect closes the result set, and that is what lets the next OpenQuery read the
        // table again. Code that wants fresh rows has to go through this pair of calls.
        m.BuildSelect();
        QVERIFY(!m.Query->isActive());
        m.OpenQuery();
        QCOMPARE(grid.shownRows().size(), 1);
    }

    void defaultSortAndOrderByMoney()
    {
        EngineFixture fx;
        TMoney m;
        TDBGrid grid;
        fx.open(m, "shouzhi", &grid);
        fx.addLedgerRow("2009-01-05", "支出", "早餐", 30);
        fx.addLedgerRow("2009-01-03", "支出", "早餐", 10);
        fx.addLedgerRow("2009-01-05", "支出", "早餐", 20);
        fx.addLedgerRow("2009-01-01", "支出", "早餐", 40);
        m.BuildSelect();
        m.OpenQuery();
        QCOMPARE(shownIds(grid), (QStringList{"1", "2", "3", "4"}));
        // The default sort goes by date, and rows of the same date stay in id order: row 4
        // (01-01), row 2 (01-03), then rows 1 and 3 (both 01-05).
        m.DefaultSort();
        QCOMPARE(shownIds(grid), (QStringList{"4", "2", "1", "3"}));
        // The amounts are 30, 10, 20 and 40 for the ids 1 to 4, so the order by money is 2, 3, 1,
        // 4. The sort applied before must not override the order of the new result set.
        m.OrderByMoney = true;
        m.BuildSelect();
        QVERIFY(m.SqlText.endsWith(" order by \"money\""));
        m.OpenQuery();
        QCOMPARE(shownIds(grid), (QStringList{"2", "3", "1", "4"}));
    }

    // Each case inserts a single row into its table, with a value chosen for one formatting rule,
    // and names the column's heading, set-up width and displayed text.
    void gridColumns_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("insert");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("heading");
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("shown");
        QTest::newRow("money") << "shouzhi"
                               << "insert into shouzhi (money) values (1234.5)"
                               << "money"
                               << "金额" << 80 << "1,234.50";
        QTest::newRow("id") << "shouzhi"
                            << "insert into shouzhi (money) values (1)"
                            << "id"
                            << "序号" << 45 << "1";
        // The double nearest to 2.675 lies slightly below it, so rounding the binary value would
        // give 2.67. The expected 2.68 needs rounding by the decimal value.
        QTest::newRow("foreign amount") << "shouzhi"
                                        << "insert into shouzhi (foreigncurrency) values (2.675)"
                                        << "foreigncurrency"
                                        << "外币金额" << 80 << "2.68";
        // A count of zero is shown as an empty cell, not as 0.
        QTest::newRow("count") << "szkshouru"
                               << "insert into szkshouru (count) values (0)"
                               << "count"
                               << "笔数" << 80 << "";
        QTest::newRow("avg") << "szkshouru"
                             << "insert into szkshouru (avg) values (75.25)"
                             << "avg"
                             << "平均金额" << 80 << "75.25";
        // The stored number is already a percentage: 80 becomes 80.00%, with no multiplication by
        // 100.
        QTest::newRow("percent") << "budget"
                                 << "insert into budget (percent) values (80)"
                                 << "percent"
                                 << "完成百分比" << 80 << "80.00%";
        QTest::newRow("month column") << "mak"
                                      << "insert into mak (m12) values (1000)"
                                      << "m12"
                                      << "12月" << 70 << "1,000.00";
        // A null amount stays blank and must not turn into 0.00.
        QTest::newRow("month one") << "mak"
                                   << "insert into mak (m1) values (null)"
                                   << "m1"
                                   << "1月" << 70 << "";
        QTest::newRow("total") << "mak"
                               << "insert into mak (total) values (-5)"
                               << "total"
                               << "合计" << 80 << "-5.00";
        QTest::newRow("goods") << "price"
                               << "insert into price (goodsname) values ('苹果')"
                               << "goodsname"
                               << "物品名称" << 160 << "苹果";
        // The note column has no number format, so a text that looks like a number keeps its exact
        // spelling.
        QTest::newRow("no format") << "price"
                                   << "insert into price (note) values ('4.0')"
                                   << "note"
                                   << "说明" << 140 << "4.0";
        QTest::newRow("balance") << "transbal"
                                 << "insert into transbal (yue) values (1e6)"
                                 << "yue"
                                 << "余额" << 80 << "1,000,000.00";
    }
    void gridColumns()
    {
        QFETCH(QString, table);
        QFETCH(QString, insert);
        QFETCH(QString, field);
        QFETCH(QString, heading);
        QFETCH(int, width);
        QFETCH(QString, shown);
        EngineFixture fx;
        TMoney m;
        TDBGrid grid;
        fx.open(m, table, &grid);
        fx.db().execute(insert);
        EngineFixture::show(m);
        const int column = grid.fieldColumn(field);
        QVERIFY(column >= 0);
        QCOMPARE(grid.model()->headerData(column, Qt::Horizontal).toString(), heading);
        // The width of the column set-up, or wider where an amount needs it.
        QCOMPARE(grid.columnWidth(column), qMax(width, grid.numberColumnWidth(column)));
        // data() without a role returns the display text, so this checks the formatting and not
        // the stored value.
        QCOMPARE(grid.sortProxy()->index(0, column).data().toString(), shown);
    }

    void applytoAndSourceMoveInWideGrids()
    {
        EngineFixture fx;
        TMoney m;
        TDBGrid grid;
        fx.open(m, "shouzhi", &grid);
        EngineFixture::show(m);
        const QHeaderView *header = grid.horizontalHeader();
        // fieldColumn gives the column's position in the model, visualIndex its place on screen.
        // The move affects the screen alone, so code that looks columns up by field name is not
        // disturbed.
        QCOMPARE(header->visualIndex(grid.fieldColumn("applyto")), 8);
        QCOMPARE(header->visualIndex(grid.fieldColumn("source")), 9);
        QCOMPARE(grid.shownHeadings().mid(0, 10),
                 (QStringList{"序号", "日期", "类别", "子类", "金额", "支付方式", "卡种", "说明", "分配到", "来源"}));
        // A narrow grid keeps applyto where it is.
        TMoney s;
        TDBGrid narrow;
        fx.open(s, "szkapplyto", &narrow);
        EngineFixture::show(s);
        QCOMPARE(narrow.shownHeadings(), (QStringList{"分配到", "类别", "子类", "金额"}));
    }

    void selectWithoutColumnsFailsWhenOpened()
    {
        EngineFixture fx;
        TMoney m;
        TDBGrid grid;
        fx.open(m, "price", &grid);
        // Hiding the whole column list raises no error by itself. The failure comes when the
        // select, now without columns, is opened, and the grid is then left with no rows.
        m.HideColumns("id,date,goodsname,unitname,price,note");
        QVERIFY(!ErrorOf<EDatabaseError>([&] { m.OpenQuery(); }).isEmpty());
        QCOMPARE(grid.shownRows().size(), 0);
    }
};

MOJUE_TEST_MAIN(TestSelect)
#include "tst_select.moc"
