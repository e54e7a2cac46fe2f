// The yearly analysis page: each sub-kind's totals by month with a subtotal row, driven through
// the real main window.
#include "TestMain.h"

#include "TLedgerFixture.h"
#include "pages/TMAKPage.h"
#include "pages/TRowColors.h"
#include "platform/FormatFloat.h"
#include "platform/TDBGrid.h"
#include "platform/TGridModel.h"
#include "store/Tools.h"

#include <QAction>
#include <QHeaderView>
#include <QScrollBar>
#include <QSpinBox>
#include <QStackedWidget>
#include <QToolButton>

namespace {

// Replaces a pick list in the user's list file. The section is erased first, so a shorter list
// leaves no entries of a longer one behind: two items give count=2, s1 and s2, and an empty list
// gives just count=0.
void SetList(const QString &key, const QStringList &items)
{
    const QString section = QStringLiteral("shouzhi_") + key;
    EraseIniSection(CurrentUser->ListIni, section);
    WriteIniInteger(CurrentUser->ListIni, section, QStringLiteral("count"), int(items.size()));
    for (int i = 0; i < items.size(); ++i)
        WriteIniString(CurrentUser->ListIni, section, QStringLiteral("s%1").arg(i + 1), items.at(i));
}

// The table mak as stored: "subkind|m1|...|m12|total" per row, in id order; amounts as numbers.
QStringList StoredMak()
{
    const auto rows = MoneyMAK->RunHelper(QStringLiteral("select * from mak order by id"));
    QStringList out;
    for (int r = 0; r < rows->rowCount(); ++r) {
        QStringList cells{rows->text(r, rows->columnIndex(QStringLiteral("subkind")))};
        // Reads from m1 to the last column, which relies on the twelve months and the total
        // standing at the end of the table in that order.
        for (int c = rows->columnIndex(QStringLiteral("m1")); c < rows->columnCount(); ++c) {
            double v = 0;
            // The text returned here matches no expected table, so the comparison fails and shows
            // the reason in its output.
            if (!rows->toNumber(r, c, &v))
                return {QStringLiteral("an amount that is no number")};
            // Fifteen significant digits drop the binary noise of summed doubles:
            // 22.083299999999998 becomes 22.0833, and a zero amount is plain "0", as Row() writes
            // it.
            cells << QString::number(v, 'g', 15);
        }
        out << cells.join(QLatin1Char('|'));
    }
    return out;
}

// A stored row with amounts only in the months named.
QString Row(const QString &subkind, const QMap<int, QString> &months, const QString &total)
{
    // Months left out become "0": Row("餐饮", {{5, "2"}}, "2") gives the name, four zeros, 2, seven
    // zeros and the total 2, joined by bars. This has to match the form of StoredMak().
    QStringList cells{subkind};
    for (int m = 1; m <= 12; ++m)
        cells << months.value(m, QStringLiteral("0"));
    cells << total;
    return cells.join(QLatin1Char('|'));
}

// A ledger of eight rows chosen for the edges of the analysis: a leap day, the first and last
// month of a year, rows of the year before, 服装 that stands in neither pick list, and 餐饮 that
// stands in both. The tests' expected sums all come from these rows unless a test replaces them.
class TMakFixture : public TLedgerFixture {
public:
    TMakFixture()
    {
        // The page opens on the year of this date, so the expected tables do not depend on the day
        // the tests run.
        Today(QDate(2012, 6, 15));
        mak = main->findChild<TMAKPage *>(QStringLiteral("tabMAK"));
        SetList(QStringLiteral("zhichu"), {QStringLiteral("餐饮"), QStringLiteral("交通")});
        SetList(QStringLiteral("shouru"), {QStringLiteral("工资"), QStringLiteral("餐饮")});
        AddRow(QStringLiteral("2012-02-29"), QStringLiteral("支出"), 10.5, QString(), QStringLiteral("餐饮"));
        AddRow(QStringLiteral("2012-02-01"), QStringLiteral("支出"), 1.25, QString(), QStringLiteral("餐饮"));
        AddRow(QStringLiteral("2011-12-31"), QStringLiteral("支出"), 99, QString(), QStringLiteral("餐饮"));
        // Four decimals show whether sums keep the full amount: the grid displays 3.33, but the
        // stored total is 11.75 + 7 + 3.3333 = 22.0833.
        AddRow(QStringLiteral("2012-12-31"), QStringLiteral("支出"), 3.3333, QString(), QStringLiteral("交通"));
        AddRow(QStringLiteral("2012-03-10"), QStringLiteral("支出"), 7, QString(), QStringLiteral("服装"));
        AddRow(QStringLiteral("2012-05-05"), QStringLiteral("收入"), 2, QString(), QStringLiteral("餐饮"));
        AddRow(QStringLiteral("2012-01-20"), QStringLiteral("收入"), 5000, QString(), QStringLiteral("工资"));
        AddRow(QStringLiteral("2011-01-20"), QStringLiteral("收入"), 4000, QString(), QStringLiteral("工资"));
    }
    void OpenMak() { QVERIFY(main->RunAction(QStringLiteral("actFuncMAK"))); }

    TMAKPage *mak = nullptr;
};

// The 2012 expense analysis of the fixture's rows.
const QStringList kExpense2012 = {
    Row(QStringLiteral("餐饮"), {{2, "11.75"}}, QStringLiteral("11.75")),
    Row(QStringLiteral("交通"), {{12, "3.3333"}}, QStringLiteral("3.3333")),
    Row(QStringLiteral("小计"), {{2, "11.75"}, {3, "7"}, {12, "3.3333"}}, QStringLiteral("22.0833")),
};

} // namespace

// The tests look at an analysis from three sides: the stored table through StoredMak(), the grid
// as shown, and the window's title and status captions. Those that need the page build their own
// TMakFixture, so pick lists, rows and the chosen year do not carry over from one test to the
// next.
class TestMakPage : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void openingRunsTheExpenseAnalysisOfThisYear()
    {
        TMakFixture f;
        f.OpenMak();
        QCOMPARE(AppMain->CurrentModule, int(mdMAK));
        QCOMPARE(f.main->PageStack()->currentWidget(), f.mak);
        QCOMPARE(f.main->windowTitle(), QStringLiteral("墨蕨账簿-支出年度分析"));
        QCOMPARE(f.mak->spinMAKYear->value(), 2012);
        // Feb 29 counts in February; 2011-12-31 in no month; 服装 (not listed) only in 小计; the
        // income row of 餐饮 counts nowhere in the expense analysis.
        QCOMPARE(StoredMak(), kExpense2012);
        // The engine keeps the year as its condition for the status totals.
        QVERIFY(MoneyMAK->WhereActive);
        QCOMPARE(MoneyMAK->QueryCode, int(qcMAK));
        QCOMPARE(MoneyMAK->WhereValues, (QVariantList{QStringLiteral("2012-01-01"), QStringLiteral("2012-12-31")}));
        // The grid shows the whole table under its headings and formats.
        TDBGrid *grid = f.mak->grdMak;
        QCOMPARE(grid->shownHeadings().mid(0, 4),
                 (QStringList{QStringLiteral("序号"), QStringLiteral("子类"), QStringLiteral("1月"),
                              QStringLiteral("2月")}));
        QCOMPARE(grid->shownHeadings().last(), QStringLiteral("合计"));
        const QStringList shown = grid->shownRows();
        QCOMPARE(shown.size(), 3);
        // Fifteen cells: row number, name, twelve months and the total. Two decimals are for
        // display alone, so 22.0833 in the table reads 22.08 here.
        QCOMPARE(shown.at(2),
                 QStringLiteral("3|小计|0.00|11.75|7.00|0.00|0.00|0.00|0.00|0.00|0.00|0.00|0.00|3.33|22.08"));
        // Status panes: the year's income and expense, whatever the analysis.
        QCOMPARE(f.Caption("panShouru"), QStringLiteral("收入: 5,002.00"));
        QCOMPARE(f.Caption("panZhichu"), QStringLiteral("支出: 22.08"));
        QCOMPARE(f.Caption("panYuE"), QStringLiteral("余额: 4,979.92"));
        QCOMPARE(f.Caption("lblDateRange"), QStringLiteral("2012年"));
        TestEnv::Shot(f.main.get(), "mak-expense-2012");
    }

    void yearFieldAloneChangesNothingThenIncomeAnalysis()
    {
        TMakFixture f;
        f.OpenMak();
        const QStringList before = f.mak->grdMak->shownRows();
        // The arrows left and right step the year.
        f.mak->findChild<QToolButton *>(QStringLiteral("spinMAKYearUp"))->click();
        QCOMPARE(f.mak->spinMAKYear->value(), 2013);
        // Two steps down from 2013 leave the field at 2011, the year the income analysis below
        // then runs for.
        for (int i = 0; i < 2; ++i)
            f.mak->findChild<QToolButton *>(QStringLiteral("spinMAKYearDown"))->click();
        // Lets queued events run first, so that a delayed refresh of the grid would be caught by
        // the comparison.
        QCoreApplication::processEvents();
        QCOMPARE(f.mak->grdMak->shownRows(), before);
        QCOMPARE(f.main->windowTitle(), QStringLiteral("墨蕨账簿-支出年度分析"));

        f.mak->btnMakShouru->click();
        QCOMPARE(f.main->windowTitle(), QStringLiteral("墨蕨账簿-收入年度分析"));
        // 餐饮 has no income in 2011 but is listed, so it gets a row of zeros. The expense of 99 on
        // 2011-12-31 is absent from this table and appears in the expense caption instead.
        QCOMPARE(StoredMak(),
                 (QStringList{Row(QStringLiteral("工资"), {{1, "4000"}}, QStringLiteral("4000")),
                              Row(QStringLiteral("餐饮"), {}, QStringLiteral("0")),
                              Row(QStringLiteral("小计"), {{1, "4000"}}, QStringLiteral("4000"))}));
        QCOMPARE(f.Caption("panShouru"), QStringLiteral("收入: 4,000.00"));
        QCOMPARE(f.Caption("panZhichu"), QStringLiteral("支出: 99.00"));
        QCOMPARE(f.Caption("lblDateRange"), QStringLiteral("2011年"));

        // A sub-kind in both lists counts the rows of the analysed kind only.
        f.mak->spinMAKYear->setValue(2012);
        f.mak->btnMakShouru->click();
        // 餐饮 has 11.75 of expense in February 2012 as well, but the income analysis takes just the
        // 2 of May.
        QCOMPARE(StoredMak().at(1), Row(QStringLiteral("餐饮"), {{5, "2"}}, QStringLiteral("2")));
        QCOMPARE(StoredMak().at(2), Row(QStringLiteral("小计"), {{1, "5000"}, {5, "2"}}, QStringLiteral("5002")));

        // Every opening goes back to this year's expense analysis.
        f.mak->spinMAKYear->setValue(2011);
        f.OpenMak();
        QCOMPARE(f.mak->spinMAKYear->value(), 2012);
        QCOMPARE(f.main->windowTitle(), QStringLiteral("墨蕨账簿-支出年度分析"));
        QCOMPARE(StoredMak(), kExpense2012);
    }

    void emptyListLeavesOnlyTheSubtotal()
    {
        TMakFixture f;
        SetList(QStringLiteral("zhichu"), {});
        f.OpenMak();
        // The subtotal is the same as with a filled list, so it comes from the ledger's rows of
        // the year and not from adding up the rows above it.
        QCOMPARE(StoredMak(), QStringList{kExpense2012.at(2)});
        QCOMPARE(f.mak->grdMak->shownRows().size(), 1);
    }

    // The shipped pick lists have 其他 in both lists: each analysis counts only its own kind, so
    // with every sub-kind listed the rows add up to the subtotal, month by month. A row of no
    // kind is in neither.
    void aNameInBothListsCountsOnlyItsOwnKind_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QStringList>("expected");
        // The rows are expected in the order of the pick list, with the subtotal last.
        QTest::newRow("income") << QStringLiteral("actMakShouru")
                                << QStringList{Row(QStringLiteral("工资"), {{1, "5000"}}, QStringLiteral("5000")),
                                               Row(QStringLiteral("其他"), {{3, "20.5"}}, QStringLiteral("20.5")),
                                               Row(QStringLiteral("小计"), {{1, "5000"}, {3, "20.5"}},
                                                   QStringLiteral("5020.5"))};
        // 其他 has 16.66 in January and 100 in March, together 116.66. With the 9 of 餐饮 March comes
        // to 109 and the year to 125.66.
        QTest::newRow("expense")
            << QStringLiteral("actMakZhichu")
            << QStringList{Row(QStringLiteral("其他"), {{1, "16.66"}, {3, "100"}}, QStringLiteral("116.66")),
                           Row(QStringLiteral("餐饮"), {{3, "9"}}, QStringLiteral("9")),
                           Row(QStringLiteral("小计"), {{1, "16.66"}, {3, "109"}}, QStringLiteral("125.66"))};
    }
    void aNameInBothListsCountsOnlyItsOwnKind()
    {
        QFETCH(QString, action);
        QFETCH(QStringList, expected);
        TMakFixture f;
        // Clears the fixture's rows, so that each sub-kind with an amount is in a list and the
        // rows can add up to the subtotal.
        ExecSql(MoneyShouZhi, QStringLiteral("delete from shouzhi"));
        SetList(QStringLiteral("zhichu"), {QStringLiteral("其他"), QStringLiteral("餐饮"), QStringLiteral("其他")});
        SetList(QStringLiteral("shouru"), {QStringLiteral("工资"), QStringLiteral("其他")});
        f.AddRow(QStringLiteral("2012-01-02"), QStringLiteral("支出"), 16.66, QString(), QStringLiteral("其他"));
        f.AddRow(QStringLiteral("2012-03-04"), QStringLiteral("支出"), 100, QString(), QStringLiteral("其他"));
        f.AddRow(QStringLiteral("2012-03-05"), QStringLiteral("支出"), 9, QString(), QStringLiteral("餐饮"));
        f.AddRow(QStringLiteral("2012-03-06"), QStringLiteral("收入"), 20.5, QString(), QStringLiteral("其他"));
        f.AddRow(QStringLiteral("2012-01-20"), QStringLiteral("收入"), 5000, QString(), QStringLiteral("工资"));
        // Rows of no kind count in neither analysis, also under a sub-kind whose other rows are
        // all of one kind.
        f.AddRow(QStringLiteral("2012-03-07"), QStringLiteral("支出"), 7, QStringLiteral("无类"),
                 QStringLiteral("餐饮"));
        f.AddRow(QStringLiteral("2012-01-21"), QStringLiteral("收入"), 70, QStringLiteral("无类"),
                 QStringLiteral("工资"));
        // The two rows are entered with a kind and found again by their note to take it away. Were
        // they counted, March expense would be 116 instead of 109 and January income 5070 instead
        // of 5000.
        ExecSql(MoneyShouZhi, QStringLiteral("update shouzhi set kind = null where note = '无类'"));
        // Opening already runs the expense analysis. The action then runs on a filled table, so
        // the comparison also shows that a new run replaces the old rows instead of adding to
        // them.
        f.OpenMak();
        QVERIFY(f.main->RunAction(action));
        // A name listed twice is one row.
        QCOMPARE(StoredMak(), expected);
        // The grid: the rows of the sub-kinds add up to the subtotal in every column.
        const TDBGrid *grid = f.mak->grdMak;
        const QAbstractItemModel *model = grid->model();
        QCOMPARE(model->rowCount(), int(expected.size()));
        // Columns 0 and 1 hold the row number and the name; 2 to 13 are the months and 14 the
        // total.
        for (int column = 2; column <= 14; ++column) {
            qint64 rows = 0, subtotal = 0;
            for (int r = 0; r < model->rowCount(); ++r) {
                // The raw value is taken because the shown text is rounded to two decimals. As
                // whole ten-thousandths (16.66 is 166600) the amounts add up exactly, so the sums
                // can be compared for equality.
                const qint64 units =
                    ToTenThousandths(model->index(r, column).data(TGridModel::RawValueRole).toDouble());
                if (model->index(r, 1).data().toString() == QStringLiteral("小计"))
                    subtotal = units;
                else
                    rows += units;
            }
            QCOMPARE(rows, subtotal);
        }
    }

    void recordCommandsAreOffOnThePage()
    {
        TMakFixture f;
        // Checked before the page opens, so that the disabled state found afterwards is known to
        // come from the page.
        QVERIFY(f.main->Action(QStringLiteral("actInsertRecord"))->isEnabled());
        f.OpenMak();
        for (const char *name : {"actInsertRecord", "actEditRecord", "actDeleteRecord"})
            QVERIFY2(!f.main->Action(QString::fromLatin1(name))->isEnabled(), name);
        // The status refresh of a run does not bring modify and delete back.
        f.mak->btnMakZhichu->click();
        QVERIFY(!f.main->Action(QStringLiteral("actEditRecord"))->isEnabled());
        f.ShowMain();
        // With the record commands off, these keys must bring up neither the input window nor a
        // message.
        QTest::keyClick(f.main.get(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(f.main.get(), Qt::Key_D, Qt::ControlModifier);
        QVERIFY(!frmShouZhiInput->isVisible());
        QVERIFY(Msg::shownTexts().isEmpty());
        // Going back to the ledger has to switch the commands on again.
        f.Open();
        QVERIFY(f.main->Action(QStringLiteral("actInsertRecord"))->isEnabled());
    }

    void oddRowsInTheIncomeColour()
    {
        TMakFixture f;
        // Four sub-kinds and the subtotal make five rows, enough to see the colours alternate.
        SetList(QStringLiteral("zhichu"),
                {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")});
        f.OpenMak();
        const QAbstractItemModel *model = f.mak->grdMak->model();
        QCOMPARE(model->rowCount(), 5);
        for (int row = 0; row < 5; ++row) {
            for (int column : {0, 5, 14}) {
                const QVariant colour = model->index(row, column).data(Qt::BackgroundRole);
                // Row indexes start at 0, so the coloured rows 0, 2 and 4 are the first, third and
                // fifth on show. The others must give no colour of their own.
                if (row % 2 == 0)
                    QCOMPARE(colour.value<QColor>(), QColor(0xC0, 0xDC, 0xC0));
                else
                    QVERIFY(!colour.value<QColor>().isValid());
            }
        }
        // After a sort the colours follow the rows on show, not the data.
        f.mak->grdMak->horizontalHeader()->sectionClicked(0);
        // The second click on the same heading turns the order round, which brings the subtotal,
        // number 5, to the top.
        f.mak->grdMak->horizontalHeader()->sectionClicked(0);
        QCOMPARE(model->index(0, 1).data().toString(), QStringLiteral("小计"));
        QCOMPARE(model->index(0, 1).data(Qt::BackgroundRole).value<QColor>(), QColor(0xC0, 0xDC, 0xC0));
        QVERIFY(!model->index(1, 1).data(Qt::BackgroundRole).value<QColor>().isValid());
    }

    void firstTwoColumnsStayWhenScrollingSideways()
    {
        TMakFixture f;
        // The window is made too narrow for the fifteen columns; otherwise there would be nothing
        // to scroll, and the check of the scroll bar's maximum would fail.
        f.main->resize(700, 500);
        f.ShowMain();
        f.OpenMak();
        QCoreApplication::processEvents();
        TDBGrid *grid = f.mak->grdMak;
        QTableView *fixed = grid->fixedView();
        QVERIFY(fixed);
        QVERIFY(fixed->isVisible());
        // The fixed part is a table view of its own with the other columns hidden, so the columns
        // left visible tell what it holds.
        QList<int> fixedShown;
        for (int c = 0; c < fixed->model()->columnCount(); ++c)
            if (!fixed->isColumnHidden(c))
                fixedShown << c;
        QCOMPARE(fixedShown, (QList<int>{0, 1}));
        QCOMPARE(fixed->width(), grid->columnWidth(0) + grid->columnWidth(1));
        // The position is noted before scrolling and must be the same after it.
        const QPoint left = fixed->mapTo(grid, QPoint(0, 0));
        QScrollBar *sideways = grid->horizontalScrollBar();
        QVERIFY(sideways->maximum() > 0);
        sideways->setValue(sideways->maximum());
        QCoreApplication::processEvents();
        QCOMPARE(fixed->mapTo(grid, QPoint(0, 0)), left);
        QCOMPARE(fixed->model()->index(2, 1).data().toString(), QStringLiteral("小计"));
        // Moving left from the last column brings the columns out from under the fixed part.
        grid->setFocus();
        grid->setCurrentIndex(grid->model()->index(0, 14));
        // Eleven steps left from column 14 end at column 3, the second month.
        for (int i = 0; i < 11; ++i)
            QTest::keyClick(grid, Qt::Key_Left);
        QCOMPARE(grid->currentIndex().column(), 3);
        // The fixed part covers the left edge of the grid, so being scrolled into view is not
        // enough: the current cell must start to the right of that part's width.
        QVERIFY(grid->visualRect(grid->currentIndex()).left() >= fixed->width());
        // A click on a fixed cell makes its row the grid's current row.
        QTest::mouseClick(fixed->viewport(), Qt::LeftButton, {},
                          fixed->visualRect(fixed->model()->index(1, 1)).center());
        // The two views have to agree on the current row, since the click went to the fixed view
        // and the row is asked of the grid.
        QCOMPARE(grid->currentSourceRow(), 1);
        TestEnv::Shot(f.main.get(), "mak-scrolled");
    }

    void missingTableDefinitionIsReported()
    {
        TMakFixture f;
        // The definition is removed after the main window was made, so the command is still
        // enabled and the failure shows up when it runs.
        EraseIniSection(CurrentUser->UserDir + QStringLiteral("db.ini"), QStringLiteral("table_mak"));
        QVERIFY(f.main->Action(QStringLiteral("actFuncMAK"))->isEnabled());
        f.main->Action(QStringLiteral("actFuncMAK"))->trigger();
        QCOMPARE(Msg::shownTexts().size(), 1);
        // The ledger is untouched and can be opened again.
        f.Open();
        // All eight rows of the fixture, of both years, are still in the ledger.
        QCOMPARE(f.page->grdShouZhi->model()->rowCount(), 8);
    }

    // Amounts are whole ten-thousandths, and the text drops zeros at the end. The cases cover what
    // is easily lost: the zeros before a small fraction (1 is 0.0001), the minus sign when the
    // whole part is 0 (-5000 is -0.5), and a fraction that starts with 0 (1234567890123 is
    // 123456789.0123).
    void amountTexts_data()
    {
        QTest::addColumn<qint64>("units");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << qint64(0) << QStringLiteral("0");
        QTest::newRow("whole") << qint64(10000) << QStringLiteral("1");
        QTest::newRow("four decimals") << qint64(12345) << QStringLiteral("1.2345");
        QTest::newRow("one unit") << qint64(1) << QStringLiteral("0.0001");
        QTest::newRow("half, negative") << qint64(-5000) << QStringLiteral("-0.5");
        QTest::newRow("large") << qint64(1234567890123) << QStringLiteral("123456789.0123");
    }
    void amountTexts()
    {
        QFETCH(qint64, units);
        QFETCH(QString, text);
        QCOMPARE(TMAKPage::AmountText(units), text);
    }
};

MOJUE_TEST_MAIN(TestMakPage)
#include "tst_makpage.moc"
