// The helper queries: counts, sums in ten-thousandths, budget progress, note suggestions and
// the free routines. None of them touches the grid's result set.
#include "TestMain.h"

#include "EngineFixture.h"
#include "platform/TListWidgets.h"
#include "store/TSqlQuery.h"
#include "store/uDbMain.h"

#include <QListWidget>

// Runs the engine's counting, summing, budget, suggestion and free query routines against a small
// real database and compares the results with hand-worked values. A slot that needs data builds
// its own EngineFixture, opens a TMoney on one table and adds rows before calling the routine, so
// no slot depends on rows left by another. Slots with a _data partner run once per row of that
// table. The suggestion slot also sets the global frmDbMain, which has to point to a live data
// module while suggestions are fetched and is cleared again before that module goes out of scope.
class TestHelpers : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void countsIgnoreNulls()
    {
        EngineFixture fx;
        TMoney m;
        fx.open(m, "shouzhi");
        QCOMPARE(m.CountRows("shouzhi"), 0);
        fx.addLedgerRow("2009-01-01", "支出", "早餐", 1, "", "", "", "", "");
        // The last argument is currencymark: the three rows hold empty text, NULL and "USD".
        // Searching for "" must find 1 row, since NULL is not equal to empty text, while CountRows
        // still counts all 3.
        fx.addLedgerRow("2009-01-02", "支出", "早餐", 1, "", "", "", "", QVariant());
        fx.addLedgerRow("2009-01-03", "支出", "早餐", 1, "", "", "", "", "USD");
        QCOMPARE(m.CountRows("shouzhi"), 3);
        QCOMPARE(m.CountWhere("shouzhi", "currencymark", ""), 1);
        QCOMPARE(m.CountWhere("shouzhi", "currencymark", "EUR"), 0);
        QCOMPARE(m.CountWhere("shouzhi", "subkind", "早餐"), 3);
    }

    void sumWhereInTenThousandths()
    {
        EngineFixture fx;
        TMoney m;
        fx.open(m, "shouzhi");
        // With no rows to add up the sum must come back as 0, not as an error from a NULL total.
        QCOMPARE(m.SumWhere("shouzhi", "money", "subkind", "早餐", "1 = 1"), qint64(0));
        // 12.34567 is 123456.7 ten-thousandths and rounds to 123457; together with the 100 of
        // February the total is 112.34567, giving 1123457.
        fx.addLedgerRow("2009-01-31", "支出", "早餐", 12.34567);
        fx.addLedgerRow("2009-02-01", "支出", "早餐", 100);
        fx.addLedgerRow("2009-01-15", "支出", "午餐", 7);
        QCOMPARE(m.SumWhere("shouzhi", "money", "subkind", "早餐", "1 = 1"), qint64(1123457));
        // The extra condition binds its own values after the subkind. The matching row is dated on
        // the upper bound itself, so this also checks that the last day counts.
        QCOMPARE(m.SumWhere("shouzhi", "money", "subkind", "早餐", "\"date\" >= ? and \"date\" <= ?",
                            {"2009-01-01", "2009-01-31"}),
                 qint64(123457));
        // A null condition means no further restriction and gives the same sum as "1 = 1".
        QCOMPARE(m.SumWhere("shouzhi", "money", "subkind", "早餐", QString()), qint64(1123457));
        QCOMPARE(m.SumWhere("shouzhi", "money", "subkind", "晚餐", "1 = 1"), qint64(0));
    }

    void queryCount_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QVariantList>("values");
        QTest::addColumn<int>("count");
        // Halves round to the even neighbour: 2.5 gives 2, 3.5 gives 4 and -2.5 gives -2. Rounding
        // halves away from zero would give 3, 4 and -3.
        QTest::newRow("2.5") << "select ? as count" << QVariantList{2.5} << 2;
        QTest::newRow("3.5") << "select ? as count" << QVariantList{3.5} << 4;
        QTest::newRow("-2.5") << "select ? as count" << QVariantList{-2.5} << -2;
        QTest::newRow("null") << "select null as count" << QVariantList{} << 0;
        QTest::newRow("empty text") << "select '' as count" << QVariantList{} << 0;
        QTest::newRow("no row") << "select 1 as count where 0" << QVariantList{} << 0;
        QTest::newRow("first row") << "select count(*) as count from shouzhi" << QVariantList{} << 0;
    }
    void queryCount()
    {
        QFETCH(QString, sql);
        QFETCH(QVariantList, values);
        QFETCH(int, count);
        EngineFixture fx;
        TMoney m;
        fx.open(m, "shouzhi");
        QCOMPARE(m.QueryCount(sql, values), count);
    }

    // The result is looked up by the column name count, so a statement that names its column
    // otherwise raises an error mentioning the missing name instead of returning 0.
    void queryCountNeedsItsColumn()
    {
        EngineFixture fx;
        TMoney m;
        fx.open(m, "shouzhi");
        QVERIFY(ErrorOf<EDatabaseError>([&] { m.QueryCount("select 1 as n"); }).contains("count"));
    }

    void budgetProgress_data()
    {
        QTest::addColumn<QString>("year");
        QTest::addColumn<QString>("month");
        QTest::addColumn<double>("budget");
        QTest::addColumn<double>("real");
        QTest::addColumn<double>("percent");
        // Ledger: 早餐 100 on 2012-02-29 (expense), 50 on 2012-02-01 (income), 50 on 2012-03-01.
        QTest::newRow("leap day counted") << "2012"
                                          << "02" << 600.0 << 150.0 << 25.0;
        QTest::newRow("month without zero") << "2012"
                                            << "2" << 300.0 << 150.0 << 50.0;
        // A budget of 0 must give 0 percent instead of dividing by zero, while the real amount is
        // still reported.
        QTest::newRow("budget 0") << "2012"
                                  << "2" << 0.0 << 150.0 << 0.0;
        QTest::newRow("other month") << "2012"
                                     << "3" << 800.0 << 200.0 << 25.0;
        QTest::newRow("no rows") << "2011"
                                 << "2" << 800.0 << 0.0 << 0.0;
    }
    void budgetProgress()
    {
        QFETCH(QString, year);
        QFETCH(QString, month);
        QFETCH(double, budget);
        QFETCH(double, real);
        QFETCH(double, percent);
        EngineFixture fx;
        TMoney m;
        fx.open(m, "shouzhi");
        fx.addLedgerRow("2012-02-29", "支出", "早餐", 100);
        fx.addLedgerRow("2012-02-01", "收入", "早餐", 50);
        fx.addLedgerRow("2012-03-01", "支出", "早餐", 200);
        fx.addLedgerRow("2012-02-15", "支出", "午餐", 999);
        // Starting from -1 shows that both results are written even where the expected value is 0.
        double r = -1, p = -1;
        m.BudgetProgress(year, month, "早餐", budget, r, p);
        QCOMPARE(r, real);
        QCOMPARE(p, percent);
    }

    void budgetProgressRefusesBadYearsAndMonths()
    {
        EngineFixture fx;
        TMoney m;
        fx.open(m, "shouzhi");
        double r = 0, p = 0;
        // A year with a letter, a month above 12 and an empty month must each raise EConvertError.
        for (const auto &[y, mo] : {std::pair{"20x2", "2"}, std::pair{"2012", "13"}, std::pair{"2012", ""}})
            QVERIFY(!ErrorOf<EConvertError>([&] { m.BudgetProgress(y, mo, "早餐", 1, r, p); }).isEmpty());
    }

    void suggestions()
    {
        EngineFixture fx;
        TMoney m;
        fx.open(m, "shouzhi");
        TfrmDbMain module;
        // SuggestValues works through the global data module, on its db1 connection, not on the
        // connection of m.
        frmDbMain = &module;
        // 15 distinct notes containing "abc", dated so that note k was last used on day k;
        // the older copy of note 3 does not change its order.
        for (int k = 1; k <= 15; ++k)
            fx.addLedgerRow(QStringLiteral("2009-01-%1").arg(k, 2, 10, QLatin1Char('0')), "支出", "早餐", 1, "", "",
                            QStringLiteral("x%1abcx").arg(k));
        // This copy has the highest id so far but an old date. Ordering by the latest date keeps
        // note 3 on day 3, behind the 12 that fit; ordering by id would put it first.
        fx.addLedgerRow("2008-12-01", "支出", "早餐", 1, "", "", "x3abcx");
        fx.addLedgerRow("2009-01-20", "支出", "早餐", 1, "", "", "none");
        QListWidget list;
        // The upper-case keyword must match the lower-case notes. Of 15 matches the 12 latest
        // remain, from day 15 down to day 4.
        ShowSuggestions(&list, m.SuggestValues("shouzhi", "note", "ABC"));
        QCOMPARE(list.count(), 12);
        QCOMPARE(list.item(0)->text(), QStringLiteral("x15abcx"));
        QCOMPARE(list.item(11)->text(), QStringLiteral("x4abcx"));
        QCOMPARE(list.height(), SuggestionListHeight(&list, 12));
        QVERIFY(module.db1->isOpen()); // stays connected
        QCOMPARE(module.db1->filePath(), fx.userDir() + "zi.vudeva");
        ShowSuggestions(&list, m.SuggestValues("shouzhi", "note", "1"));
        QCOMPARE(list.count(), 7);                                // 1, 10 .. 15
        QCOMPARE(list.height(), SuggestionListHeight(&list, 12)); // from 7 items on, one height
        for (int k = 1; k <= 6; ++k)
            fx.addLedgerRow("2009-03-01", "支出", "早餐", 1, "", "", QStringLiteral("q%1").arg(k));
        ShowSuggestions(&list, m.SuggestValues("shouzhi", "note", "q"));
        QCOMPARE(list.count(), 6);
        QCOMPARE(list.height(), SuggestionListHeight(&list, 6));
        QVERIFY(list.height() < SuggestionListHeight(&list, 7));
        QCOMPARE(list.item(0)->text(), QStringLiteral("q6")); // same day: the latest row first
        ShowSuggestions(&list, m.SuggestValues("shouzhi", "note", "no"));
        QCOMPARE(list.count(), 1);
        QCOMPARE(list.height(), SuggestionListHeight(&list, 1));
        ShowSuggestions(&list, m.SuggestValues("shouzhi", "note", "zzz"));
        QCOMPARE(list.count(), 0);
        QCOMPARE(list.height(), 0);
        // Without a data module the next call must raise an error. Clearing the pointer also keeps
        // it from outliving the local module.
        frmDbMain = nullptr;
        QVERIFY(ErrorOf<EDatabaseError>([&] {
                    ShowSuggestions(&list, m.SuggestValues("shouzhi", "note", "a"));
                }).contains("数据模块"));
    }

    // Every row of a short suggestion list shows whole, however tall the font: Chinese notes
    // need more than 15 pixels a row. From 7 rows on the list keeps one height and scrolls.
    void suggestionRowsFitTheirFont_data()
    {
        QTest::addColumn<int>("pixels");
        QTest::newRow("default font") << 0;
        QTest::newRow("24-pixel font") << 24;
    }
    void suggestionRowsFitTheirFont()
    {
        QFETCH(int, pixels);
        QListWidget list;
        if (pixels > 0) {
            QFont font = list.font();
            font.setPixelSize(pixels);
            list.setFont(font);
        }
        // These counts stay below 7, so the height must hold n full rows once the frame at top and
        // bottom is taken off.
        for (int n : {1, 3, 6}) {
            QStringList values;
            for (int i = 0; i < n; ++i)
                values << QStringLiteral("超市购物%1").arg(i);
            ShowSuggestions(&list, values);
            const int inside = list.height() - 2 * list.frameWidth();
            QVERIFY2(inside >= n * list.sizeHintForRow(0), qPrintable(QString::number(n)));
            QVERIFY(inside >= n * QFontMetrics(list.font()).height());
        }
        if (pixels > 0)
            QVERIFY(list.height() > 6 * pixels);
        ShowSuggestions(&list, QStringList(12, QStringLiteral("饭")));
        QVERIFY(list.height() > SuggestionListHeight(&list, 6));
    }

    void freeRoutines()
    {
        EngineFixture fx;
        TMoney m;
        TDBGrid grid;
        fx.open(m, "price", &grid);
        // An empty table has no last id, and the routine raises an error rather than returning 0.
        QVERIFY(ErrorOf<EDatabaseError>([&] { GetLastId(&m, "price"); }).contains("没有记录"));
        m.InsertFromList({"2009-01-05", "苹果", "斤", "4", ""});
        QCOMPARE(GetLastId(&m, "price"), 1);
        m.InsertFromList({"2009-02-01", "苹果", "斤", "4.5", ""});
        // This name begins with the one used below, so a lookup or rename matching by prefix
        // instead of equality would be caught.
        m.InsertFromList({"2009-02-03", "苹果果", "斤", "9", ""});
        QCOMPARE(GetLastId(&m, "price"), 3);
        // Opens the result set that the last checks expect to find unchanged.
        EngineFixture::show(m);

        QStringList list{"existing"};
        // Rows are appended behind what the list already holds, with the named fields joined by
        // commas.
        QueryRows(&m, "select date, price from price where goodsname = ? order by date", {"苹果"}, "date,price", list);
        QCOMPARE(list, (QStringList{"existing", "2009-01-05,4", "2009-02-01,4.5"}));
        QString s = "old";
        QueryFirstValue(&m, "select unitname from price where goodsname = ?", {"苹果"}, "unitname", s);
        QCOMPARE(s, QStringLiteral("斤"));
        // When no row matches, the old value is cleared, so s must not keep 斤 from the call
        // before.
        QueryFirstValue(&m, "select unitname from price where goodsname = ?", {"香蕉"}, "unitname", s);
        QCOMPARE(s, QString());
        QVERIFY(ErrorOf<EDatabaseError>([&] { QueryFirstValue(&m, "select 1 as a", {}, "b", s); }).contains("“b”"));

        RenameValue(&m, "price", "goodsname", "苹果", "红苹果");
        QCOMPARE(fx.rows("select goodsname from price order by id"), (QStringList{"红苹果", "红苹果", "苹果果"}));
        ExecSql(&m, "delete from price where goodsname = ?", {"苹果果"});
        QCOMPARE(m.CountRows("price"), 2);
        // None of them touched the grid's result set.
        QVERIFY(m.Query->isActive());
        // The table now has 2 rows, but the grid still shows the 3 it read earlier, and SqlText
        // still holds its select.
        QCOMPARE(grid.shownRows().size(), 3);
        QVERIFY(m.SqlText.startsWith("select"));
    }

    void helpersNeedAConnection()
    {
        // This engine is never opened, so a method, a free routine and the building of a select
        // must each raise the same connection error.
        TMoney m;
        QVERIFY(ErrorOf<EDatabaseError>([&] { m.CountRows("price"); }).startsWith("数据库没有连接"));
        QVERIFY(ErrorOf<EDatabaseError>([&] { ExecSql(&m, "delete from price"); }).startsWith("数据库没有连接"));
        QVERIFY(ErrorOf<EDatabaseError>([&] { m.BuildSelect(); }).startsWith("数据库没有连接"));
    }
};

MOJUE_TEST_MAIN(TestHelpers)
#include "tst_helpers.moc"
