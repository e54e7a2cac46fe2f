// The budget page: the month view with its actual amounts and colour bands, the month panel and
// the record commands through the budget entry window.
#include "TestMain.h"

#include "EntryInput.h"

#include "TBudgetFixture.h"
#include "pages/TStatusTotals.h"
#include "platform/TNumericEdit.h"
#include "platform/TPickCombo.h"

#include <QDateEdit>
#include <QDir>
#include <QFrame>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

namespace {
// Checks what the budget page makes of stored rows: which month it lists, the actual amount and
// percent it derives from the ledger, the colour band of a row, the month panel, and adding,
// modifying and deleting. Most page tests put rows straight into the database, call OpenBudget()
// to have them listed, and read back the grid, the captions and the colours; rows added after the
// page was opened need that second call. Actual amounts and percents belong to the listing alone,
// and the stored columns keep their 0. The rounding behind the bands is also tested directly,
// without a fixture.
const QColor kFirst(0xC0, 0xDC, 0xC0);
// The bands go by the percent rounded to a whole number: kFirst for 0 to 79, kMiddle for 80 to
// 100, kLast for 101 and up and also for anything below 0.
const QColor kMiddle(0xFF, 0xE4, 0xD0);
const QColor kLast(0xFF, 0x98, 0xD0);

// Reads the colour from the model and not from the screen, so the window need not be shown. A cell
// without a background gives an invalid QColor, which equals none of the three bands.
QColor RowColor(TDBGrid *grid, int row, int column = 0)
{
    return grid->model()->index(row, column).data(Qt::BackgroundRole).value<QColor>();
}
} // namespace

class TestBudgetPage : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void openingListsTheCurrentMonth()
    {
        TBudgetFixture f(QDate(2010, 3, 15));
        f.AddBudget("2010", "3", "餐饮", 500);
        f.AddBudget("2010", "4", "餐饮", 700);
        f.AddBudget("2009", "3", "餐饮", 900);
        f.AddBudget("2010", "3", "交通", 100.5);
        f.OpenBudget();
        TBudgetPage *p = f.budgetPage;
        QCOMPARE(f.main->PageStack()->currentWidget(), p);
        QCOMPARE(f.main->windowTitle(), QStringLiteral("墨蕨账簿-预算"));
        QCOMPARE(AppMain->CurrentModule, int(mdBudget));
        // Year and month must both match: the rows of April 2010 and March 2009 are left out.
        QCOMPARE(f.Shown("subkind"), (QStringList{"餐饮", "交通"}));
        // -1 means that the grid has no column for the field.
        QCOMPARE(p->grdBudget->fieldColumn("kind"), -1);
        QCOMPARE(p->grdBudget->fieldColumn("mark3"), -1);
        QCOMPARE(p->grdBudget->shownHeadings().contains(QStringLiteral("预算金额")), true);
        QCOMPARE(p->spinBudgetYear->value(), 2010);
        QCOMPARE(p->spinBudgetMonth->value(), 3);
        QCOMPARE(MoneyBudget->QueryCode, int(qcDateRange));
        QCOMPARE(f.Caption("lblDateRange"), QStringLiteral("2010年3月"));
        // The total is that of the listed budgets, 500 + 100.5, and not of money spent: this test
        // adds no ledger rows.
        QCOMPARE(f.Caption("panZhichu"), QStringLiteral("支出: 600.50"));
        QVERIFY(f.Caption("panShouru").isEmpty());
        QVERIFY(f.main->Action("actInsertRecord")->isEnabled());
        QVERIFY(f.main->Action("actEditRecord")->isEnabled());
        QStringList buttons;
        // Unnamed buttons and those whose names start with "qt_" are passed over, since Qt adds
        // tool buttons of its own to a toolbar, such as the one for overflowing items.
        for (QToolButton *b : p->RzToolbar5->findChildren<QToolButton *>())
            if (!b->objectName().isEmpty() && !b->objectName().startsWith("qt_"))
                buttons << b->objectName() + QLatin1Char('=') + b->text();
        QCOMPARE(buttons,
                 (QStringList{"RzToolButton12=增加", "RzToolButton13=修改", "RzToolButton14=删除",
                              "btnBudgetDateRange=设定显示月份", "RzToolButton10=打印预览", "RzToolButton11=打印"}));
    }

    void anEmptyMonthOffersOnlyAdding()
    {
        TBudgetFixture f;
        QVERIFY(MoneyBudget->TableExists("budget"));
        QCOMPARE(f.budgetPage->grdBudget->model()->rowCount(), 0);
        QVERIFY(f.main->Action("actInsertRecord")->isEnabled());
        // Without a listed row there is nothing to edit or delete, so both commands are off while
        // adding stays on.
        QVERIFY(!f.main->Action("actEditRecord")->isEnabled());
        QVERIFY(!f.main->Action("actDeleteRecord")->isEnabled());
    }

    // Each row gives one budget, one ledger entry and the texts and colour expected. The percent
    // column shows two decimals, while the colour goes by the whole percent with halves rounded to
    // the even neighbour.
    void actualsAndBands_data()
    {
        QTest::addColumn<QString>("month");
        QTest::addColumn<double>("budget");
        QTest::addColumn<QVariantList>("spent"); // date, amount, kind
        QTest::addColumn<QString>("real");
        QTest::addColumn<QString>("percent");
        QTest::addColumn<QColor>("color");
        QTest::newRow("80: middle") << "3" << 500.0 << QVariantList{"2012-03-10", 400.0, "支出"} << "400.00"
                                    << "80.00%" << kMiddle;
        // 79.9 rounds to 80: the middle band, as the rounding rule gives.
        QTest::newRow("79.9: rounds to 80") << "3" << 500.0 << QVariantList{"2012-03-10", 399.5, "支出"} << "399.50"
                                            << "79.90%" << kMiddle;
        QTest::newRow("79.4: first") << "3" << 500.0 << QVariantList{"2012-03-10", 397.0, "支出"} << "397.00"
                                     << "79.40%" << kFirst;
        // A budget of 0 gives 0 percent instead of a division by zero, and so the first band, even
        // with 50 spent.
        QTest::newRow("budget 0") << "3" << 0.0 << QVariantList{"2012-03-10", 50.0, "支出"} << "50.00"
                                  << "0.00%" << kFirst;
        // The kind of the ledger entry does not matter: 150 of income against 100 counts as 150
        // percent.
        QTest::newRow("income counts") << "3" << 100.0 << QVariantList{"2012-03-10", 150.0, "收入"} << "150.00"
                                       << "150.00%" << kLast;
        // The month has to run to its real last day, which is the 29th in February 2012.
        QTest::newRow("leap February") << "2" << 100.0 << QVariantList{"2012-02-29", 30.0, "支出"} << "30.00"
                                       << "30.00%" << kFirst;
        QTest::newRow("other month") << "3" << 100.0 << QVariantList{"2012-04-01", 30.0, "支出"} << "0.00"
                                     << "0.00%" << kFirst;
        // Exact halves, worked out on the ten-thousandths: floating division gives 100.50000000000001
        // for some of these and would draw them in the last band.
        QTest::newRow("10.05 of 10: 100.5 -> 100")
            << "3" << 10.0 << QVariantList{"2012-03-10", 10.05, "支出"} << "10.05"
            << "100.50%" << kMiddle;
        // The percent is taken from the unrounded amount: 12.4017 / 12.34 is exactly 1.005,
        // whereas the displayed 12.40 would give 100.49%.
        QTest::newRow("12.4017 of 12.34: 100.5 -> 100")
            << "3" << 12.34 << QVariantList{"2012-03-10", 12.4017, "支出"} << "12.40"
            << "100.50%" << kMiddle;
        // The displayed 3.02 would make 100.67 percent, which rounds to 101 and the last band. The
        // stored 3.015 makes 100.5, which rounds to the even 100 and stays in the middle one.
        QTest::newRow("3.015 of 3: 100.5 -> 100") << "3" << 3.0 << QVariantList{"2012-03-10", 3.015, "支出"} << "3.02"
                                                  << "100.50%" << kMiddle;
        // 79.5 lies between 79 and 80 and goes to the even 80, which lifts the row into the middle
        // band. 78.5 below goes down to 78 by the same rule.
        QTest::newRow("2.385 of 3: 79.5 -> 80") << "3" << 3.0 << QVariantList{"2012-03-10", 2.385, "支出"} << "2.39"
                                                << "79.50%" << kMiddle;
        QTest::newRow("161 of 200: 80.5 -> 80") << "3" << 200.0 << QVariantList{"2012-03-10", 161.0, "支出"} << "161.00"
                                                << "80.50%" << kMiddle;
        QTest::newRow("7.85 of 10: 78.5 -> 78") << "3" << 10.0 << QVariantList{"2012-03-10", 7.85, "支出"} << "7.85"
                                                << "78.50%" << kFirst;
        QTest::newRow("201.2 of 200: 100.6 -> 101")
            << "3" << 200.0 << QVariantList{"2012-03-10", 201.2, "支出"} << "201.20"
            << "100.60%" << kLast;
        // A negative ledger amount can bring the percent below zero: -2 / 200 is -1 percent, which
        // is drawn in the last band.
        QTest::newRow("-2 of 200: -1") << "3" << 200.0 << QVariantList{"2012-03-10", -2.0, "支出"} << "-2.00"
                                       << "-1.00%" << kLast;
    }
    void actualsAndBands()
    {
        QFETCH(QString, month);
        QFETCH(double, budget);
        QFETCH(QVariantList, spent);
        QFETCH(QString, real);
        QFETCH(QString, percent);
        QFETCH(QColor, color);
        // Today is the 5th, yet entries dated the 10th or the 29th count: the whole month is
        // taken, not just the days up to today.
        TBudgetFixture f(QDate(2012, month.toInt(), 5));
        f.AddBudget("2012", month, "餐饮", budget);
        f.Spend(spent[0].toString(), "餐饮", spent[1].toDouble(), spent[2].toString());
        f.OpenBudget();
        QCOMPARE(f.Shown("money_real"), QStringList{real});
        QCOMPARE(f.Shown("percent"), QStringList{percent});
        TDBGrid *grid = f.budgetPage->grdBudget;
        QCOMPARE(RowColor(grid, 0, 0), color);
        // The first and the last column are both checked, because the band should colour the row
        // across its full width.
        QCOMPARE(RowColor(grid, 0, grid->model()->columnCount() - 1), color);
        // Nothing is written back.
        QCOMPARE(f.StoredBudgets().at(0).section('|', 4, 5), QStringLiteral("0|0"));
    }

    // Qt Test pairs data with its test by name, so these rows feed bandsRoundHalvesToEven()
    // although another pair stands in between.
    void bandsRoundHalvesToEven_data()
    {
        QTest::addColumn<double>("percent");
        QTest::addColumn<QColor>("color");
        QTest::newRow("0") << 0.0 << kFirst;
        QTest::newRow("79.4") << 79.4 << kFirst;
        QTest::newRow("79.5") << 79.5 << kMiddle;
        QTest::newRow("100.5") << 100.5 << kMiddle;
        QTest::newRow("100.6") << 100.6 << kLast;
        // -0.5 rounds to the even 0 and stays in the first band; -1 is the first whole percent
        // below zero and falls in the last.
        QTest::newRow("-0.5") << -0.5 << kFirst;
        QTest::newRow("-1") << -1.0 << kLast;
    }
    // The expected value is real * 100 / budget, rounded to a whole number with halves to even.
    // For example, 101500 of 100000 is 101.5 and gives 102, while 100.5 gives 100.
    void wholePercentIsExact_data()
    {
        QTest::addColumn<qint64>("real");
        QTest::addColumn<qint64>("budget");
        QTest::addColumn<qint64>("whole");
        QTest::newRow("100.5 even") << qint64(100500) << qint64(100000) << qint64(100);
        QTest::newRow("101.5 even") << qint64(101500) << qint64(100000) << qint64(102);
        QTest::newRow("-0.5 even") << qint64(-1) << qint64(200) << qint64(0);
        QTest::newRow("-1.5 even") << qint64(-3) << qint64(200) << qint64(-2);
        // The sign comes from the quotient: 161 / -200 is -80.5 percent, which goes to the even
        // -80.
        QTest::newRow("negative budget") << qint64(161) << qint64(-200) << qint64(-80);
        QTest::newRow("budget 0") << qint64(5) << qint64(0) << qint64(0);
        // Only the tag of this row counts; the test uses a budget of 100 and an expected value of
        // its own for it.
        QTest::newRow("huge") << qint64(9000000000000000000) << qint64(1) << qint64(0); // no overflow below
    }
    void wholePercentIsExact()
    {
        QFETCH(qint64, real);
        QFETCH(qint64, budget);
        QFETCH(qint64, whole);
        if (QByteArray(QTest::currentDataTag()) == "huge") {
            // The result fits in a qint64, but real * 100 would be 9 * 10^20, far past its limit
            // of about 9.2 * 10^18. Multiplying first in 64 bits would therefore overflow.
            QCOMPARE(TMoney::WholePercent(real, 100), qint64(9000000000000000000));
            return;
        }
        QCOMPARE(TMoney::WholePercent(real, budget), whole);
    }

    void bandsRoundHalvesToEven()
    {
        QFETCH(double, percent);
        QFETCH(QColor, color);
        QCOMPARE(TBudgetPage::BandColor(percent), color);
    }

    void theMonthPanelChangesTheListOnlyOnConfirm()
    {
        TBudgetFixture f(QDate(2010, 3, 15));
        f.AddBudget("2010", "3", "餐饮", 500);
        f.AddBudget("2010", "4", "交通", 200);
        f.Spend("2010-04-03", "交通", 50);
        f.OpenBudget();
        // A widget counts as visible only when its parents are shown too, so the isVisible() check
        // on the panel needs the main window on screen.
        f.ShowMain();
        TBudgetPage *p = f.budgetPage;
        TShouZhiPage *ledger = f.page;
        // The ledger page has date fields of its own. One is noted and the other set to an unusual
        // date, so that any change made by the budget's panel would be noticed.
        const QDate ledgerEnd = ledger->dateShouZhiEnd->date();
        ledger->dateShouZhiBegin->setDate(QDate(2009, 5, 6)); // a range typed into the ledger's panel

        p->btnBudgetDateRange->click();
        QVERIFY(p->panBudgetDateRange->isVisible());
        // The panel opens right under its button, one pixel below the lower edge, measured in the
        // page's coordinates.
        QCOMPARE(p->panBudgetDateRange->pos(),
                 p->btnBudgetDateRange->mapTo(p, QPoint(0, p->btnBudgetDateRange->height() + 1)));
        // Changing the month in the box alone must not reload the list; that waits for the confirm
        // button.
        p->spinBudgetMonth->setValue(4);
        QCOMPARE(f.Shown("subkind"), QStringList{"餐饮"});
        // The ledger's own fields are left alone.
        QCOMPARE(ledger->dateShouZhiBegin->date(), QDate(2009, 5, 6));
        QCOMPARE(ledger->dateShouZhiEnd->date(), ledgerEnd);

        p->btnBudgetDateRangeOK->click();
        QVERIFY(p->panBudgetDateRange->isHidden());
        QCOMPARE(f.Shown("subkind"), QStringList{"交通"});
        // The actual amounts follow the newly chosen month: 50 spent of 200 in April is 25
        // percent.
        QCOMPARE(f.Shown("percent"), QStringList{"25.00%"});
        QCOMPARE(f.Caption("lblDateRange"), QStringLiteral("2010年4月"));
        QCOMPARE(f.Caption("panZhichu"), QStringLiteral("支出: 200.00"));

        p->btnBudgetDateRange->click();
        p->btnBudgetDateRange->click(); // a second press hides it
        QVERIFY(p->panBudgetDateRange->isHidden());
        p->btnBudgetDateRange->click();
        p->btnBudgetDateRangeClose->click();
        QVERIFY(p->panBudgetDateRange->isHidden());
        p->btnBudgetDateRange->click();
        // The main window's alert to hide panels has to close this one as well, just like its own
        // two buttons.
        f.main->alertMainAlert(alHidePanels);
        QVERIFY(p->panBudgetDateRange->isHidden());

        // Every opening starts on the current month again.
        f.OpenBudget();
        QCOMPARE(p->spinBudgetMonth->value(), 3);
        QCOMPARE(f.Shown("subkind"), QStringList{"餐饮"});
    }

    void addingThroughTheRecordCommandFillsTheActuals()
    {
        TBudgetFixture f(QDate(2010, 3, 15));
        f.Spend("2010-03-08", "交通", 90);
        // The command does not return until the modal window closes, so the second lambda does the
        // typing meanwhile. It has to end by closing the window, here with btnSaveQuit.
        TLedgerFixture::WhileModal([&] { f.main->RunAction("actInsertRecord"); },
                                   [&] {
                                       TfrmBudgetInput *w = frmBudgetInput;
                                       w->cboSubKind->setCurrentIndex(w->cboSubKind->findText("交通"));
                                       w->txtMoneyBudget->setText("100");
                                       w->btnSaveRecord->click();
                                       // Another month: stored, not listed.
                                       w->cboMonth->setCurrentIndex(w->cboMonth->findText("5"));
                                       w->txtMoneyBudget->setText("300");
                                       w->btnSaveQuit->click();
                                   });
        QCOMPARE(f.StoredBudgets().size(), 2);
        QCOMPARE(f.Shown("subkind"), QStringList{"交通"});
        QCOMPARE(f.Shown("money_real"), QStringList{"90.00"});
        // The list is refreshed once the window closes, without another OpenBudget(): 90 spent of
        // 100 is 90 percent, which puts the row in the middle band.
        QCOMPARE(f.Shown("percent"), QStringList{"90.00%"});
        QCOMPARE(f.budgetPage->grdBudget->shownHeadings().at(0), QStringLiteral("序号"));
        QCOMPARE(RowColor(f.budgetPage->grdBudget, 0), kMiddle);
        QCOMPARE(f.Caption("panZhichu"), QStringLiteral("支出: 100.00"));
        QVERIFY(f.main->Action("actDeleteRecord")->isEnabled());
    }

    void modifyByDoubleClickAndDelete()
    {
        TBudgetFixture f(QDate(2010, 3, 15));
        f.AddBudget("2010", "3", "餐饮", 500);
        f.AddBudget("2010", "3", "交通", 100);
        f.Spend("2010-03-08", "交通", 50);
        f.OpenBudget();
        f.ShowMain();
        TDBGrid *grid = f.budgetPage->grdBudget;
        const QRect cell = grid->visualRect(grid->model()->index(1, 1));
        // A single click first makes the second row, 交通, the current one, as a user's click would;
        // the double click then opens that row for modifying.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
        TLedgerFixture::WhileModal([&] { QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell.center()); },
                                   [&] {
                                       QCOMPARE(frmBudgetInput->cboSubKind->currentText(), QStringLiteral("交通"));
                                       frmBudgetInput->txtMoneyBudget->setText("200");
                                       frmBudgetInput->btnSaveQuit->click();
                                   });
        // Doubling the budget to 200 halves the percent, as 50 of 200 is 25. The row of 餐饮 has
        // nothing spent and shows 0.00%.
        QCOMPARE(f.Shown("percent"), (QStringList{"0.00%", "25.00%"}));

        // Moves off the row just modified, so that the deletion must follow the current row and
        // not the last one edited.
        grid->setCurrentShownRow(0);
        Msg::clearShown();
        // The answer has to be queued before the command runs, because the question comes up
        // inside it.
        Msg::queueAnswer(Msg::Yes);
        QVERIFY(f.main->RunAction("actDeleteRecord"));
        QCOMPARE(Msg::shownTexts(), (QStringList{"请确认是否要删除该记录？", "记录已经删除"}));
        QCOMPARE(f.Shown("subkind"), QStringList{"交通"});
        QCOMPARE(f.Shown("percent"), QStringList{"25.00%"});
        QCOMPARE(f.StoredBudgets(), QStringList{"2010|3|交通|200|0|0||"});

        Msg::queueAnswer(Msg::No);
        // RunAction() reports true even when the user answers no, so only the stored rows tell
        // whether something was deleted.
        QVERIFY(f.main->RunAction("actDeleteRecord"));
        QCOMPARE(f.StoredBudgets().size(), 1);
    }

    // Compares nothing: it saves a picture of the page and one of the entry window, and is skipped
    // unless the environment variable names a folder.
    void screenshot()
    {
        const QByteArray dir = qgetenv("MOJUE_SCREENSHOT_DIR");
        if (dir.isEmpty())
            QSKIP("set MOJUE_SCREENSHOT_DIR to a folder to take screenshots");
        TBudgetFixture f(QDate(2010, 3, 15));
        f.AddBudget("2010", "3", "餐饮", 500);
        f.AddBudget("2010", "3", "交通", 100);
        f.AddBudget("2010", "3", "住房", 1000);
        // The amounts put one row in each band: 150 of 100 is 150 percent, 410 of 500 is 82 and
        // 300 of 1000 is 30.
        f.Spend("2010-03-08", "交通", 150);
        f.Spend("2010-03-08", "餐饮", 410);
        f.Spend("2010-03-08", "住房", 300);
        f.OpenBudget();
        f.main->resize(1000, 500);
        f.ShowMain();
        f.budgetPage->btnBudgetDateRange->click();
        QDir().mkpath(QString::fromLocal8Bit(dir));
        f.main->grab().save(QString::fromLocal8Bit(dir) + "/budget-page.png");
        f.budgetPage->btnBudgetDateRangeClose->click();
        f.budgetPage->grdBudget->setCurrentShownRow(1);
        TLedgerFixture::WhileModal([&] { f.main->RunAction("actEditRecord"); },
                                   [&] {
                                       frmBudgetInput->grab().save(QString::fromLocal8Bit(dir) + "/budget-input.png");
                                       frmBudgetInput->reject();
                                   });
    }
    // Enter in the month box applies the month, as "确认" does; Enter in the year box moves on to
    // the month. Typed by keys and by an input method.
    void enterInTheMonthBoxApplies_data()
    {
        QTest::addColumn<bool>("inputMethod");
        QTest::newRow("keys") << false;
        QTest::newRow("input method") << true;
    }
    void enterInTheMonthBoxApplies()
    {
        QFETCH(bool, inputMethod);
        TBudgetFixture f(QDate(2010, 3, 15));
        f.AddBudget("2010", "3", "餐饮", 500);
        // This row differs from the current month in both year and month, so it is listed only if
        // both boxes have been applied.
        f.AddBudget("2009", "4", "交通", 200);
        f.OpenBudget();
        f.ShowMain();
        TBudgetPage *p = f.budgetPage;
        p->btnBudgetDateRange->click();
        QVERIFY(p->panBudgetDateRange->isVisible());
        // Selecting everything first makes the new text replace the old number. Text from an input
        // method is handed to the line edit inside the spin box, typed keys to the spin box
        // itself.
        auto typeInto = [&](QSpinBox *spin, const QString &text) {
            spin->setFocus();
            spin->selectAll();
            if (inputMethod)
                EntryInput::Commit(spin->findChild<QLineEdit *>(), text);
            else
                EntryInput::TypeText(spin, text);
        };
        typeInto(p->spinBudgetYear, QStringLiteral("2009"));
        QTest::keyClick(p->spinBudgetYear, Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), p->spinBudgetMonth);
        QCOMPARE(f.Shown("subkind"), QStringList{"餐饮"}); // not applied yet
        typeInto(p->spinBudgetMonth, QStringLiteral("4"));
        QTest::keyClick(p->spinBudgetMonth, Qt::Key_Return);
        QVERIFY(p->panBudgetDateRange->isHidden());
        QCOMPARE(f.Shown("subkind"), QStringList{"交通"});
        QCOMPARE(f.Caption("lblDateRange"), QStringLiteral("2009年4月"));
    }

    // The month panel floats over the page as a window of its own: in its fields Ctrl+A selects
    // the text, and Ctrl+A, Ctrl+S and Ctrl+D open no entry window and ask no question.
    void theMonthPanelKeepsItsKeys_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("key");
        // Two boxes times three keys gives six rows, each with a tag that names its box and key.
        for (const char *field : {"spinBudgetYear", "spinBudgetMonth"}) {
            QTest::addRow("%s, Ctrl+A", field) << field << int(Qt::Key_A);
            QTest::addRow("%s, Ctrl+S", field) << field << int(Qt::Key_S);
            QTest::addRow("%s, Ctrl+D", field) << field << int(Qt::Key_D);
        }
    }
    void theMonthPanelKeepsItsKeys()
    {
        QFETCH(QString, field);
        QFETCH(int, key);
        TBudgetFixture f(QDate(2010, 3, 15));
        f.AddBudget("2010", "3", "餐饮", 500);
        f.OpenBudget();
        f.ShowMain();
        TBudgetPage *p = f.budgetPage;
        // The delete command has to be enabled, or Ctrl+D would do nothing for that reason alone
        // and the test would prove little.
        QVERIFY(f.main->Action("actDeleteRecord")->isEnabled());
        p->btnBudgetDateRange->click();
        QVERIFY(p->panBudgetDateRange->isVisible());
        auto *spin = p->findChild<QSpinBox *>(field);
        spin->setFocus();
        QCOMPARE(QApplication::focusWidget(), spin);
        bool looked = false;
        QWidget *opened = nullptr;
        // Set up before the key press because a modal window would hold up keyClick(). The timer
        // still fires inside such a window's event loop, notes it and closes it, so a failure
        // shows in the comparison below instead of hanging the test.
        QTimer::singleShot(0, [&] {
            looked = true;
            opened = QApplication::activeModalWidget();
            if (opened)
                opened->close();
        });
        Msg::clearShown();
        QTest::keyClick(spin, Qt::Key(key), Qt::ControlModifier);
        // When no window opens, the timer fires only here, as events are handled. Waiting for it
        // also keeps it from running after the local variables it refers to are gone.
        QTRY_VERIFY(looked);
        QCOMPARE(opened, nullptr);
        QVERIFY(Msg::shownTexts().isEmpty());
        QVERIFY(p->panBudgetDateRange->isVisible());
        QCOMPARE(f.StoredBudgets().size(), 1);
        // For Ctrl+S and Ctrl+D it is enough that nothing happens; Ctrl+A must in addition select
        // the whole text of the box.
        if (key == Qt::Key_A) {
            auto *edit = spin->findChild<QLineEdit *>();
            QCOMPARE(edit->selectedText(), edit->text());
        }
    }
};

MOJUE_TEST_MAIN(TestBudgetPage)
#include "tst_budgetpage.moc"
