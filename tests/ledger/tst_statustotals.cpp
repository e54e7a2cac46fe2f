// The status-bar totals of every page and the row colours of the ledger, statistics and plan grids.
#include "TestMain.h"

#include "TLedgerFixture.h"
#include "pages/TRowColors.h"
#include "pages/TStatusTotals.h"
#include "platform/TDBGrid.h"
#include "platform/TGridModel.h"
#include "store/Tools.h"

#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>

#include <cmath>
#include <limits>

namespace {

// Points an engine at the signed-in user's database with a fresh table of its definitions.
void Connect(TMoney *engine, const QString &table)
{
    // CurrentUser is dereferenced here, so callers build a TLedgerFixture before they connect an
    // engine. The database settings are filled in before OpenDatabase, and the table name before
    // the field count and the definitions are read.
    engine->Owner = nullptr;
    engine->DatabaseName = QStringLiteral("zi.vudeva");
    engine->DataDir = CurrentUser->UserDir;
    engine->DbIniFile = engine->DataDir + QStringLiteral("db.ini");
    engine->OpenDatabase();
    engine->TableName = table;
    engine->TableMode = tmTable;
    engine->FieldCount = engine->ReadFieldCount();
    engine->LoadFieldDefs();
    // A table left from earlier use would add its old rows to the totals, so it is dropped and
    // created again empty.
    if (engine->TableExists(table))
        engine->DropTable();
    engine->CreateTable();
}

// Builds a row set in memory, with no database behind it. Each inner list has to give its values
// in the order of names; nothing here checks their number.
std::shared_ptr<TRowSet> Rows(const QStringList &names, const QList<QVariantList> &rows)
{
    auto set = std::make_shared<TRowSet>(names);
    for (const QVariantList &row : rows) {
        for (const QVariant &v : row) {
            // Only a double becomes a real; any other type, an int included, is stored as its
            // text. The money value therefore has to be passed as a double to arrive as a number.
            if (v.typeId() == QMetaType::Double) {
                set->appendReal(v.toDouble());
            } else {
                // The length is counted in UTF-8 bytes, not characters: "支出" is 2 characters but 6
                // bytes. The named array keeps the bytes alive during the call.
                const QByteArray utf8 = v.toString().toUtf8();
                set->appendText(utf8.constData(), int(utf8.size()));
            }
        }
        set->endRow();
    }
    return set;
}

} // namespace

// Every slot that needs a window builds its own TLedgerFixture, so no rows or settings are meant
// to pass from one slot to the next. A slot ending in _data feeds the slot of the same name, which
// runs once per row.
class TestStatusTotals : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Columns are the amounts to enter for each kind and the three captions in pane order: income,
    // expense, balance.
    void ledgerTotals_data()
    {
        QTest::addColumn<QList<double>>("income");
        QTest::addColumn<QList<double>>("expense");
        QTest::addColumn<QStringList>("captions");
        // Two incomes show that rows are summed: 1000 + 234.50 = 1,234.50, and less 2,000.00 that
        // leaves -765.50.
        QTest::newRow("1,234.50 and 2,000.00") << QList<double>{1000, 234.5} << QList<double>{2000}
                                               << QStringList{"收入: 1,234.50", "支出: 2,000.00", "余额: -765.50"};
        // 80.1 has no exact binary form; the balance must still read 0.00, without a minus sign.
        QTest::newRow("equal") << QList<double>{80.1} << QList<double>{80.1}
                               << QStringList{"收入: 80.10", "支出: 80.10", "余额: 0.00"};
        // An empty ledger shows zero amounts, unlike a page without totals, whose panes are blank.
        QTest::newRow("no rows") << QList<double>{} << QList<double>{}
                                 << QStringList{"收入: 0.00", "支出: 0.00", "余额: 0.00"};
        // A negative total keeps its sign in the balance.
        QTest::newRow("negative income") << QList<double>{-100} << QList<double>{50}
                                         << QStringList{"收入: -100.00", "支出: 50.00", "余额: -150.00"};
        // Amounts round to cents: .891 becomes .89 and 0.004 becomes 0.00. The unrounded
        // difference, 1,234,567.887, also gives .89, so this row holds whichever of rounding and
        // subtracting comes first.
        QTest::newRow("millions") << QList<double>{1234567.891} << QList<double>{0.004}
                                  << QStringList{"收入: 1,234,567.89", "支出: 0.00", "余额: 1,234,567.89"};
    }
    void ledgerTotals()
    {
        QFETCH(QList<double>, income);
        QFETCH(QList<double>, expense);
        QFETCH(QStringList, captions);
        TLedgerFixture f;
        // The rows go in before Open, so the captions compared below come from what the page
        // loads.
        for (double v : income)
            f.AddRow("2010-03-01", "收入", v, QString(), "工资");
        for (double v : expense)
            f.AddRow("2010-03-02", "支出", v);
        f.Open();
        // The inner parentheses keep the commas of the braced list from splitting the macro's
        // arguments.
        QCOMPARE((QStringList{f.Caption("panShouru"), f.Caption("panZhichu"), f.Caption("panYuE")}), captions);
    }

    // An amount beyond the fixed-point range (1e308 stored in the database) is clamped where it
    // is read, and the sums saturate: the balance keeps its sign instead of wrapping around.
    void amountsBeyondTheRangeSaturate()
    {
        // The largest qint64 is 9223372036854775807. Read as ten-thousandths, 100 of them make a
        // cent, so dividing by 100 and dropping the remainder gives this value.
        constexpr qint64 top = 92233720368547758; // the largest amount in ten-thousandths, in cents
        QCOMPARE(TStatusTotals::ToCents(1e308), top);
        QCOMPARE(TStatusTotals::ToCents(-1e308), -top);
        QCOMPARE(TStatusTotals::ToCents(std::numeric_limits<double>::infinity()), top);
        // NaN compares false with every bound, so a range check alone does not catch it; it has to
        // count as 0.
        QCOMPARE(TStatusTotals::ToCents(std::nan("")), qint64(0));
        // The arguments are income and expense. The largest value minus -5 does not fit in a
        // qint64 and a wrapped result would be negative, so the missing minus sign shows the
        // saturation.
        QVERIFY(!TStatusTotals::BalanceCaption(std::numeric_limits<qint64>::max(), -5).contains('-'));
        // The mirror case: the smallest value minus 5 would wrap to a positive number.
        QVERIFY(TStatusTotals::BalanceCaption(std::numeric_limits<qint64>::min(), 5).contains('-'));

        TLedgerFixture f;
        f.AddRow("2010-03-01", "收入", 1e308, QString(), "工资");
        f.AddRow("2010-03-01", "收入", 50, QString(), "工资");
        f.AddRow("2010-03-02", "支出", -1e308);
        f.Open();
        // Income stays at top although 50 was added, and expense is -top, so the balance is 2 *
        // 92233720368547758 cents, or 1,844,674,407,370,955.16. Had the 50 counted, the figure
        // would end in 371,005. The prefix leaves the cents unchecked.
        QVERIFY(f.Caption("panYuE").startsWith(QStringLiteral("余额: 1,844,674,407,370,955.")));
    }

    void panesAndHints()
    {
        TLedgerFixture f;
        TStatusTotals *t = TStatusTotals::Of(f.main.get());
        // A failed QVERIFY returns from the slot, so the pointer is not used below when it is
        // null.
        QVERIFY(t);
        // The income and expense panes carry the same colours as the ordinary income and expense
        // rows in rowColours.
        QCOMPARE(t->panShouru->palette().color(QPalette::Window), QColor(0xC0, 0xDC, 0xC0));
        QCOMPARE(t->panZhichu->palette().color(QPalette::Window), QColor(0xFF, 0xE4, 0xD0));
        QCOMPARE(t->panYuE->palette().color(QPalette::Window), QColor(0xFF, 0xFB, 0xF0));
        QCOMPARE(t->panShouru->toolTip(), QStringLiteral("这里显示的是当前电子表格的收入金额小计"));
        QCOMPARE(t->panZhichu->toolTip(), QStringLiteral("这里显示的是当前电子表格的支出金额小计"));
        QCOMPARE(t->panYuE->toolTip(), QStringLiteral("这里显示的是当前电子表格的收入金额小计"));
        QCOMPARE(t->lblDateRange->toolTip(), QStringLiteral("这是收支电子表格显示的日期范围"));
    }

    void dateLabels()
    {
        TLedgerFixture f;
        f.AddRow("2010-03-05", "支出", 1);
        f.Open();
        QCOMPARE(f.Caption("lblDateRange"), QStringLiteral("日期：全部"));
        f.page->spinShouzhiYear->setValue(2010);
        f.page->spinShouzhiMonth->setValue(3);
        // The click turns the chosen month into its first and last day, here the 1st and the 31st.
        f.page->btnSZDR_OK->click();
        QCOMPARE(f.Caption("lblDateRange"), QStringLiteral("从2010-03-01到2010-03-31"));
        f.page->spinSZDayYear->setValue(2010);
        f.page->spinSZDayMonth->setValue(3);
        f.page->btnSZDayOk->click();
        // The slider moves after the click, and the label follows it without a second one. A
        // single day is shown as a bare date, not as a range.
        f.page->trackSZDay->setValue(5);
        QCOMPARE(f.Caption("lblDateRange"), QStringLiteral("2010-03-05"));
        // The month is not padded: 3 gives "3月", not "03月".
        QCOMPARE(TStatusTotals::BudgetDateLabel(2010, 3), QStringLiteral("2010年3月"));
        QCOMPARE(TStatusTotals::YearLabel(2008), QStringLiteral("2008年"));
    }

    // One window passes through the pages in turn, so each Refresh starts from the panes the
    // previous step left. The order matters: a blank pane proves something only if it held text
    // before.
    void otherPages()
    {
        TLedgerFixture f;
        f.AddRow("2010-03-01", "收入", 300, QString(), "工资");
        f.AddRow("2010-03-02", "支出", 100);
        f.Open();
        TStatusTotals *t = TStatusTotals::Of(f.main.get());
        // Kept for later, because the statistics and transfer pages must show this same range.
        const QString ledgerLabel = f.Caption("lblDateRange");

        // Statistics: the pane of the report's kind, by the report code.
        Connect(MoneySZK, QStringLiteral("szkzhichu"));
        // Only the amounts in the third position are summed: 70.25 + 30 = 100.25.
        ExecSql(MoneySZK, QStringLiteral("insert into szkzhichu values ('支出', '餐饮', 70.25, 2, 35.125)"));
        ExecSql(MoneySZK, QStringLiteral("insert into szkzhichu values ('支出', '交通', 30, 1, 30)"));
        MoneySZK->QueryCode = qcKindZhichu;
        t->Refresh(mdSZKind);
        // Panes that do not apply are blank, not zero.
        QCOMPARE(f.Caption("panShouru"), QString());
        QCOMPARE(f.Caption("panZhichu"), QStringLiteral("支出: 100.25"));
        QCOMPARE(f.Caption("panYuE"), QString());
        QCOMPARE(f.Caption("lblDateRange"), ledgerLabel);
        Connect(MoneySZK, QStringLiteral("szkday"));
        ExecSql(MoneySZK, QStringLiteral("insert into szkday values ('2010-03-01', '收入', 300)"));
        ExecSql(MoneySZK, QStringLiteral("insert into szkday values ('2010-03-02', '支出', 100)"));
        // The table holds both kinds, and the code selects income: a total over all rows would
        // read 400.00 instead of 300.00.
        MoneySZK->QueryCode = qcDayShouru;
        t->Refresh(mdSZKind);
        QCOMPARE(f.Caption("panShouru"), QStringLiteral("收入: 300.00"));
        QCOMPARE(f.Caption("panZhichu"), QString());
        MoneySZK->QueryCode = qcCurrencyShouru; // no command runs it: neither pane
        // The table still holds its rows, so the blank panes come from the query code and not from
        // missing data.
        t->Refresh(mdSZKind);
        QCOMPARE(f.Caption("panShouru"), QString());
        QCOMPARE(f.Caption("panZhichu"), QString());

        // Budgets: the month's budget total and the page's own label.
        Connect(MoneyBudget, QStringLiteral("budget"));
        ExecSql(MoneyBudget,
                QStringLiteral("insert into budget (year, month, subkind, money_budget) values "
                               "('2010', '3', '餐饮', 1500.5)"));
        // The caller supplies the label here. The calls without a second argument show the
        // ledger's range or leave the label to the page's own rule.
        t->Refresh(mdBudget, TStatusTotals::BudgetDateLabel(2010, 3));
        QCOMPARE(f.Caption("panShouru"), QString());
        QCOMPARE(f.Caption("panZhichu"), QStringLiteral("支出: 1,500.50"));
        QCOMPARE(f.Caption("panYuE"), QString());
        QCOMPARE(f.Caption("lblDateRange"), QStringLiteral("2010年3月"));

        // Transfers: both panes empty, the ledger's range.
        t->Refresh(mdTrans);
        QCOMPARE(f.Caption("panShouru"), QString());
        QCOMPARE(f.Caption("panZhichu"), QString());
        QCOMPARE(f.Caption("panYuE"), QString());
        // The label read "2010年3月" a moment ago, so Refresh has to put the ledger's range back,
        // not merely leave the label alone.
        QCOMPARE(f.Caption("lblDateRange"), ledgerLabel);

        // The account-balance view and the news page change nothing.
        f.Open();
        // The ledger was reopened first to fill the panes again, 300 - 100 = 200.00; otherwise an
        // untouched pane could not be told from an emptied one.
        t->Refresh(mdTransBal);
        t->Refresh(mdRss);
        QCOMPARE(f.Caption("panYuE"), QStringLiteral("余额: 200.00"));
        // The goods-price page has no totals: none are shown, not the ledger's. The panes keep
        // their height, so the page above them is not laid out again when the totals come back.
        // (The height a layout gives a label: its size hint, at least its minimum.)
        auto laidOutHeight = [t](const char *pane) {
            const QLabel *label = t->findChild<QLabel *>(QString::fromLatin1(pane));
            return label->sizeHint().expandedTo(label->minimumSize()).height();
        };
        // Measured while the ledger's captions are still showing, so this must come before the
        // refresh that blanks them.
        QHash<QString, int> heights;
        for (const char *pane : {"panShouru", "panZhichu", "panYuE", "lblDateRange"})
            heights.insert(QString::fromLatin1(pane), laidOutHeight(pane));
        t->Refresh(mdPrice);
        for (const char *pane : {"panShouru", "panZhichu", "panYuE", "lblDateRange"}) {
            QCOMPARE(f.Caption(pane), QString());
            QCOMPARE(laidOutHeight(pane), heights.value(QString::fromLatin1(pane)));
        }
    }

    void rowColours_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<double>("money");
        QTest::addColumn<bool>("bigColour");
        QTest::addColumn<double>("threshold");
        QTest::addColumn<QString>("source");
        QTest::addColumn<int>("column");
        QTest::addColumn<bool>("ledger");
        QTest::addColumn<QColor>("colour");
        QTest::newRow("income") << "收入" << 5.0 << true << 1000.0 << "" << 2 << true << QColor(0xC0, 0xDC, 0xC0);
        // The threshold is inclusive: 1000.00 gets the big-expense colour, while 999.99 in the
        // next row does not.
        QTest::newRow("expense at the threshold")
            << "支出" << 1000.0 << true << 1000.0 << "" << 2 << true << QColor(0xFF, 0x98, 0xD0);
        QTest::newRow("expense below") << "支出" << 999.99 << true << 1000.0 << "" << 2 << true
                                       << QColor(0xFF, 0xE4, 0xD0);
        QTest::newRow("big colour off") << "支出" << 5000.0 << false << 1000.0 << "" << 2 << true
                                        << QColor(0xFF, 0xE4, 0xD0);
        // A non-empty source marks the row as a plan copy, and that outranks its kind: this income
        // row is not green. The first column has a colour of its own.
        QTest::newRow("plan copy, first column")
            << "收入" << 5.0 << true << 1000.0 << "方案A" << 0 << true << QColor(0xFF, 0xFF, 0x90);
        QTest::newRow("plan copy, other column")
            << "收入" << 5.0 << true << 1000.0 << "方案A" << 2 << true << QColor(0xFF, 0xEA, 0xEA);
        // With ledger false the source is ignored, so the expense rule applies: 1200 reaches 1000.
        QTest::newRow("statistics grid") << "支出" << 1200.0 << true << 1000.0 << "方案A" << 0 << false
                                         << QColor(0xFF, 0x98, 0xD0);
        // A default QColor is invalid, which here means that the row gets no colour.
        QTest::newRow("no kind") << "" << 5.0 << true << 1000.0 << "" << 2 << true << QColor();
    }
    void rowColours()
    {
        QFETCH(QString, kind);
        QFETCH(double, money);
        QFETCH(bool, bigColour);
        QFETCH(double, threshold);
        QFETCH(QString, source);
        QFETCH(int, column);
        QFETCH(bool, ledger);
        QFETCH(QColor, colour);
        TGridModel model;
        model.setRows(Rows({"id", "kind", "money", "source"}, {{QStringLiteral("1"), kind, money, source}}));
        TRowColors colours;
        // The settings are assigned directly, so the user's ini file plays no part in this slot.
        colours.ShowBigColor = bigColour;
        colours.ShowBig = threshold;
        QCOMPARE(colours.grdShouZhiGetDrawInfo(model, 0, column, ledger), colour);
    }

    void colourSettingsAreReadPerRefresh()
    {
        TLedgerFixture f;
        f.AddRow("2010-03-01", "支出", 1500);
        f.Open();
        // The same model pointer is used to the end, so the grid has to keep its model object
        // across refreshes.
        QAbstractItemModel *shown = f.page->grdShouZhi->model();
        QCOMPARE(shown->index(0, 3).data(Qt::BackgroundRole).value<QColor>(), QColor(0xFF, 0x98, 0xD0));
        WriteIniFloat(CurrentUser->MyIni, "shouzhi", "showbig", 2000);
        // The stored threshold is already 2000, yet the colour stays: reading a cell does not read
        // the settings again.
        QCOMPARE(shown->index(0, 3).data(Qt::BackgroundRole).value<QColor>(), QColor(0xFF, 0x98, 0xD0));
        // Running the query applies the new threshold, and 1500 is now below 2000.
        f.main->RunAction("actShouZhiQueryAll");
        QCOMPARE(shown->index(0, 3).data(Qt::BackgroundRole).value<QColor>(), QColor(0xFF, 0xE4, 0xD0));
        WriteIniBool(CurrentUser->MyIni, "shouzhi", "showbigcolor", false);
        // 1500 is far above 10, so the plain expense colour after reopening can only come from the
        // switch being off.
        WriteIniFloat(CurrentUser->MyIni, "shouzhi", "showbig", 10);
        f.Open();
        QCOMPARE(shown->index(0, 3).data(Qt::BackgroundRole).value<QColor>(), QColor(0xFF, 0xE4, 0xD0));
    }
};

MOJUE_TEST_MAIN(TestStatusTotals)
#include "tst_statustotals.moc"
