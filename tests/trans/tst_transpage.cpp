// The transfer page: the transfer list with its record commands, and the account-balance view.
#include "TestMain.h"

#include "EntryInput.h"
#include "TTransFixture.h"
#include "admin/uSetup.h"
#include "entry/uTransInputFirstMoney.h"
#include "mainwin/uProgram.h"
#include "pages/TStatusTotals.h"
#include "platform/Modal.h"
#include "platform/TNumericEdit.h"
#include "store/uTransBal.h"

#include <QButtonGroup>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolBar>
#include <QToolButton>

namespace {

// The ini section that holds opening balances, keyed by account name. The rename and add cases
// write to it directly, and their expected 50,000.00 appears only because the balance view reads
// the same section.
const QString kSection = QStringLiteral("trans_firstmoney");

QStringList Headings(const TTransFixture &f)
{
    return f.trans->grdTrans->shownHeadings();
}

// The balance rows as "account|opening|out|in|balance", the id column left out.
QStringList BalanceRows(const TTransFixture &f)
{
    QStringList out;
    // section with only a start field keeps everything after the id, so
    // "1|A|500.00|100.00|0.00|400.00" becomes "A|500.00|100.00|0.00|400.00".
    for (const QString &row : f.Shown())
        out << row.section(QLatin1Char('|'), 1);
    return out;
}

// The transfer rows as "date|from|to|money", the id column left out.
QStringList ListRows(const TTransFixture &f)
{
    QStringList out;
    // Fields 1 to 4 inclusive, which drops the trailing note as well as the id.
    for (const QString &row : f.Shown())
        out << row.section(QLatin1Char('|'), 1, 4);
    return out;
}

// Row and column count from 0. A cell without a background of its own yields an empty variant,
// which converts to an invalid QColor; callers test for that with isValid().
QColor CellColor(const TTransFixture &f, int row, int column)
{
    return f.trans->grdTrans->model()->index(row, column).data(Qt::BackgroundRole).value<QColor>();
}

// The key goes to the main window with Ctrl held, not to the grid, so it exercises the window's
// shortcuts.
void Key(TTransFixture &f, Qt::Key key)
{
    QTest::keyClick(f.main.get(), key, Qt::ControlModifier);
}

} // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data feeds rows to its namesake.
// Each test builds its own TTransFixture, and the expected ids start again from 1.
class TestTransPage : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Checks the page twice: first empty, where only inserting is possible, then after three
    // transfers have been added and the page opened again.
    void openingShowsEveryTransfer()
    {
        TTransFixture f;
        QCOMPARE(f.main->windowTitle(), QStringLiteral("墨蕨账簿-转账"));
        QCOMPARE(AppMain->CurrentModule, int(mdTrans));
        QCOMPARE(f.main->PageStack()->currentWidget(), static_cast<QWidget *>(f.trans));
        QVERIFY(MoneyTrans->TableExists(QStringLiteral("trans")));
        QCOMPARE(MoneyTrans->InputForm.object(), static_cast<QObject *>(frmTransInput));
        QVERIFY(f.main->Action("actInsertRecord")->isEnabled());
        QVERIFY(!f.main->Action("actEditRecord")->isEnabled()); // no rows yet
        QVERIFY(!f.main->Action("actDeleteRecord")->isEnabled());
        QCOMPARE(f.trans->actTransBal->text(), QStringLiteral("转账账户余额"));

        // Added out of date order on purpose. The 2009 transfer gets id 2 but must come first, and
        // the two of 2010-03-02 then fall back on id order, 1 before 3.
        f.AddTransfer("2010-03-02", "现金", "银行存款", 200, "b", "本人");
        f.AddTransfer("2009-12-31", "银行存款", "信用卡", 1234.5, "a");
        f.AddTransfer("2010-03-02", "信用卡", "现金", 1, "c");
        f.OpenTrans();
        // Hidden columns stay out; every transfer is listed, by date and id.
        QCOMPARE(Headings(f), (QStringList{"序号", "日期", "转出", "转入", "金额", "说明"}));
        // Money is shown with thousands separators and two decimals, so 1234.5 reads 1,234.50. The
        // value "本人" given to the first transfer is in a column that is not shown.
        QCOMPARE(f.Shown(),
                 (QStringList{"2|2009-12-31|银行存款|信用卡|1,234.50|a", "1|2010-03-02|现金|银行存款|200.00|b",
                              "3|2010-03-02|信用卡|现金|1.00|c"}));
        QVERIFY(f.main->Action("actEditRecord")->isEnabled());
        QVERIFY(f.main->Action("actDeleteRecord")->isEnabled());
        // The income and expense totals stay blank on this page even when it has rows.
        TStatusTotals *totals = TStatusTotals::Of(f.main.get());
        QVERIFY(totals->panShouru->text().isEmpty() && totals->panZhichu->text().isEmpty());
        // The odd rows in the income colour.
        QCOMPARE(CellColor(f, 0, 2), QColor(0xC0, 0xDC, 0xC0));
        // Index 1 is the second row, which has no background of its own. The coloured rows are
        // indexes 0 and 2, checked in different columns because the colour covers more than one
        // cell.
        QVERIFY(!CellColor(f, 1, 2).isValid());
        QCOMPARE(CellColor(f, 2, 0), QColor(0xC0, 0xDC, 0xC0));
    }

    void toolbarButtons()
    {
        TTransFixture f;
        QStringList names;
        // The names are collected in toolbar order, so moving a button fails the comparison just
        // as removing one does.
        for (QAction *a : f.trans->RzToolbar4->actions())
            names << a->objectName();
        QCOMPARE(names,
                 (QStringList{"btnTransAdd", "btnTransEdit", "btnTransDelete", "btnTransBal", "btnTransFirstMoney",
                              "RzToolButton3", "RzToolButton4"}));
        QCOMPARE(f.trans->btnTransAdd->text(), QStringLiteral("增加"));
        QCOMPARE(f.trans->btnTransAdd->toolTip(), QStringLiteral("增加一条转账记录"));
        QCOMPARE(f.trans->btnTransDelete->toolTip(), QStringLiteral("删除选中的转账记录"));
        QCOMPARE(f.trans->btnTransFirstMoney->text(), QStringLiteral("输入期初金额"));
        QCOMPARE(f.trans->btnTransBal->toolTip(), QStringLiteral("显示各个转账账户的余额情况"));
        // The long hint as the what's-this help shows it: its line breaks, the marked words in maroon.
        QVERIFY(f.trans->btnTransBal->whatsThis().contains(
            QStringLiteral("点击&quot;<span style=\"color:maroon\">转账账户余额</span>&quot;按钮会显示<br>")));
        // The ledger's hints on the shared commands are left alone.
        QCOMPARE(f.main->Action("actInsertRecord")->toolTip(), QStringLiteral("增加一条收支记录"));
        // The buttons follow the commands' enabling and run them.
        QVERIFY(!f.trans->btnTransEdit->isEnabled());
        f.AddTransfer("2010-03-02", "现金", "银行存款", 200);
        f.OpenTrans();
        QVERIFY(f.trans->btnTransEdit->isEnabled());
        QString title;
        // The first lambda opens the modal window and the second works on it while it is up. The
        // title is copied out and compared afterwards, because a failing QCOMPARE inside the
        // lambda would return before reject() and leave the window open.
        TLedgerFixture::WhileModal([&] { f.trans->btnTransEdit->click(); },
                                   [&] {
                                       title = frmTransInput->windowTitle();
                                       frmTransInput->reject();
                                   });
        QCOMPARE(title, QStringLiteral("墨蕨账簿-转账-修改记录"));
    }

    void addAndDeleteThroughTheCommands()
    {
        TTransFixture f;
        // Fixes the date that new records get, so the expected rows can name 2011-02-03.
        f.Today(QDate(2011, 2, 3));
        TLedgerFixture::WhileModal([&] { f.main->RunAction("actInsertRecord"); },
                                   [&] {
                                       // Two records from one window: btnSaveRecord saves and
                                       // keeps it open for the next, btnSaveQuit saves and closes
                                       // it. The accounts are left as offered, which is why both
                                       // rows run from 现金 to 现金.
                                       frmTransInput->txtMoney->setText(QStringLiteral("40"));
                                       frmTransInput->btnSaveRecord->click();
                                       frmTransInput->txtMoney->setText(QStringLiteral("60"));
                                       frmTransInput->btnSaveQuit->click();
                                   });
        // The list is read without opening the page again, so saving has to refresh it.
        QCOMPARE(f.Shown(), (QStringList{"1|2011-02-03|现金|现金|40.00|", "2|2011-02-03|现金|现金|60.00|"}));
        QVERIFY(f.main->Action("actEditRecord")->isEnabled());

        // Shown row 1 is the second record. Its deletion must leave record 1, which tells deleting
        // the selected row from deleting the first.
        f.trans->grdTrans->setCurrentShownRow(1);
        // The answer is queued before the command runs, because the question is asked and answered
        // inside RunAction.
        Msg::queueAnswer(Msg::No);
        f.main->RunAction("actDeleteRecord");
        QCOMPARE(Msg::shownTexts(), QStringList{"请确认是否要删除该记录？"});
        QCOMPARE(f.StoredTransfers().size(), 2);
        // Forgets the refused question, so the next comparison sees only the messages of the
        // second attempt.
        Msg::clearShown();
        Msg::queueAnswer(Msg::Yes);
        f.main->RunAction("actDeleteRecord");
        QCOMPARE(Msg::shownTexts(), (QStringList{"请确认是否要删除该记录？", "记录已经删除"}));
        QCOMPARE(f.Shown(), QStringList{"1|2011-02-03|现金|现金|40.00|"});
        Msg::clearShown();
        Msg::queueAnswer(Msg::Yes);
        // No row is selected by hand this time; the command has to work on the row the page itself
        // left current after the previous deletion.
        f.main->RunAction("actDeleteRecord");
        QVERIFY(f.StoredTransfers().isEmpty());
        // With the last record gone the commands are back as on an empty page: editing and
        // deleting off, inserting still on.
        QVERIFY(!f.main->Action("actEditRecord")->isEnabled());
        QVERIFY(!f.main->Action("actDeleteRecord")->isEnabled());
        QVERIFY(f.main->Action("actInsertRecord")->isEnabled());
    }

    void balances_data()
    {
        QTest::addColumn<QStringList>("accounts");
        QTest::addColumn<QStringList>("transfers"); // "from|to|money"
        QTest::addColumn<QStringList>("openings");  // "account|value"
        QTest::addColumn<QStringList>("rows");
        // The balance is opening minus out plus in: A has 500 - 100 + 0 = 400, B has 0 - 0 + 100 =
        // 100.
        QTest::newRow("one transfer") << QStringList{"A", "B"} << QStringList{"A|B|100"} << QStringList{"A|500", "B|0"}
                                      << QStringList{"A|500.00|100.00|0.00|400.00", "B|0.00|0.00|100.00|100.00"};
        // An account with neither transfers nor an opening balance still gets its row, all zeros.
        QTest::newRow("nothing at all") << QStringList{"A"} << QStringList{} << QStringList{}
                                        << QStringList{"A|0.00|0.00|0.00|0.00"};
        // A transfer from an account to itself counts on both sides, 10 - 30 + 30 = 10, so the
        // balance does not move.
        QTest::newRow("to itself") << QStringList{"A"} << QStringList{"A|A|30"} << QStringList{"A|10"}
                                   << QStringList{"A|10.00|30.00|30.00|10.00"};
        // Gone gets no row because it is not in the list, but its transfers still count for A: 0 -
        // 25 + 5 = -20.
        QTest::newRow("account no longer listed") << QStringList{"A"} << QStringList{"A|Gone|25", "Gone|A|5"}
                                                  << QStringList{} << QStringList{"A|0.00|25.00|5.00|-20.00"};
        // Rows come from the account list, not from the transfers, so an empty list gives an empty
        // view.
        QTest::newRow("empty list") << QStringList{} << QStringList{"A|B|1"} << QStringList{} << QStringList{};
        // In binary floating point 0.1 + 0.2 - 0.3 leaves a tiny remainder; here it must cancel
        // out. The opening of -0.00005 is below what two decimals can show and has to read 0.00,
        // not -0.00.
        QTest::newRow("fixed point") << QStringList{"A", "B"} << QStringList{"A|B|0.1", "A|B|0.2", "B|A|0.3"}
                                     << QStringList{"A|-0.00005"}
                                     << QStringList{"A|0.00|0.30|0.30|0.00", "B|0.00|0.30|0.30|0.00"};
        // The account name is the ini key, and an ini line separates key from value with an equals
        // sign. The name must survive writing and reading whole for the 7 to be found again.
        QTest::newRow("name with an equals sign")
            << QStringList{"a=b"} << QStringList{} << QStringList{"a=b|7"} << QStringList{"a=b|7.00|0.00|0.00|7.00"};
    }
    void balances()
    {
        QFETCH(QStringList, accounts);
        QFETCH(QStringList, transfers);
        QFETCH(QStringList, openings);
        QFETCH(QStringList, rows);
        // The accounts of the data row become the account list of this fixture.
        TTransFixture f(accounts);
        for (const QString &t : transfers)
            f.AddTransfer("2010-01-01", t.section('|', 0, 0), t.section('|', 1, 1), t.section('|', 2).toDouble());
        for (const QString &o : openings)
            TransBal::WriteFirstMoney(CurrentUser->MyIni, o.section('|', 0, 0), o.section('|', 1).toDouble());
        // The fixture starts on the transfer list, so one run of this toggle leads to the balance
        // view, which takes in the transfers and openings written just before.
        QVERIFY(f.main->RunAction("actTransBal"));
        QCOMPARE(BalanceRows(f), rows);
        // One entry per listed account, however many transfers there are.
        QCOMPARE(f.trans->TransBalances.size(), accounts.size());
    }

    // The other balance tests compare text rounded to two decimals. This one looks at the stored
    // table and the records in memory, where four decimals are kept.
    void balanceTableHoldsExactAmounts()
    {
        TTransFixture f({QStringLiteral("A"), QStringLiteral("B")});
        f.AddTransfer("2010-01-01", "A", "B", 0.1);
        f.AddTransfer("2010-01-01", "A", "B", 0.2);
        // Five decimals, one more than is kept, so the stored opening is rounded to 1234.5679.
        TransBal::WriteFirstMoney(CurrentUser->MyIni, QStringLiteral("A"), 1234.56785);
        QVERIFY(f.main->RunAction("actTransBal"));
        auto stored = MoneyTransBal->RunHelper(
            QStringLiteral("select transkind, firstmoney, frommoney, tomoney, yue from transbal order by id"));
        QCOMPARE(stored->rowCount(), 2);
        QCOMPARE(stored->text(0, 0), QStringLiteral("A"));
        QCOMPARE(stored->text(0, 1), QStringLiteral("1234.5679"));
        QCOMPARE(stored->text(0, 2), QStringLiteral("0.3"));
        // 1234.5679 - 0.3 = 1234.2679, worked out on the rounded opening.
        QCOMPARE(stored->text(0, 4), QStringLiteral("1234.2679"));
        QCOMPARE(stored->text(1, 3), QStringLiteral("0.3"));
        const rTransBal &a = f.trans->TransBalances.at(0);
        // In memory amounts are whole numbers of ten-thousandths: 1234.5679 is 12345679, 0.3 is
        // 3000, and the balance is 12345679 - 3000 = 12342679.
        QCOMPARE(a.Opening, qint64(12345679));
        QCOMPARE(a.TotalOut, qint64(3000));
        QCOMPARE(a.Balance, qint64(12342679));
    }

    void toggleSwitchesTheViewAndTheCommands()
    {
        TTransFixture f;
        f.AddTransfer("2010-01-01", "现金", "银行存款", 10);
        f.OpenTrans();
        f.ShowMain();
        TestEnv::Shot(f.main.get(), "trans-list");
        QVERIFY(f.main->RunAction("actTransBal"));
        QCOMPARE(AppMain->CurrentModule, int(mdTransBal));
        QCOMPARE(f.main->windowTitle(), QStringLiteral("墨蕨账簿-转账账户余额"));
        QCOMPARE(f.trans->actTransBal->text(), QStringLiteral("返回转账记录"));
        QCOMPARE(f.trans->btnTransBal->text(), QStringLiteral("返回转账记录"));
        TestEnv::Shot(f.main.get(), "trans-balances");
        QCOMPARE(Headings(f), (QStringList{"序号", "转账类别", "期初金额", "转出金额", "转入金额", "余额"}));
        for (const char *name : {"actInsertRecord", "actEditRecord", "actDeleteRecord"})
            QVERIFY2(!f.main->Action(name)->isEnabled(), name);
        QCOMPARE(CellColor(f, 0, 1), QColor(0xC0, 0xDC, 0xC0));
        QVERIFY(!CellColor(f, 1, 1).isValid());

        // Ctrl+A, Ctrl+S, Ctrl+D and the double click do nothing here.
        MoneyTrans->EditMode = 0;
        // A guard against hanging: if a shortcut did open the input window, its modal loop would
        // run this timer, which closes the window and lets the checks below report the failure.
        QTimer::singleShot(0, [] {
            if (frmTransInput->isVisible())
                frmTransInput->reject();
        });
        for (Qt::Key key : {Qt::Key_A, Qt::Key_S, Qt::Key_D})
            Key(f, key);
        TDBGrid *grid = f.trans->grdTrans;
        // visualRect gives viewport coordinates, so the clicks must be sent to the viewport and
        // not to the grid itself.
        const QRect cell = grid->visualRect(grid->model()->index(0, 1));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
        // The double-click handler is also called directly, so the check does not rest on the
        // simulated mouse alone.
        f.main->grdShouZhiDblClickCell();
        // Opening the input window to modify a record sets EditMode to emModify, so a value still
        // at 0 shows that no such command got through.
        QCOMPARE(MoneyTrans->EditMode, 0);
        QVERIFY(Msg::shownTexts().isEmpty());
        QCOMPARE(f.StoredTransfers().size(), 1);

        // Pressed again: back on the list.
        QVERIFY(f.main->RunAction("actTransBal"));
        QCOMPARE(AppMain->CurrentModule, int(mdTrans));
        QCOMPARE(f.main->windowTitle(), QStringLiteral("墨蕨账簿-转账"));
        QCOMPARE(f.trans->actTransBal->text(), QStringLiteral("转账账户余额"));
        // The list has one record, so editing and deleting are allowed again along with inserting.
        for (const char *name : {"actInsertRecord", "actEditRecord", "actDeleteRecord"})
            QVERIFY2(f.main->Action(name)->isEnabled(), name);
        QCOMPARE(f.Shown(), QStringList{"1|2010-01-01|现金|银行存款|10.00|"});

        // Leaving the balance view by another page, "转账记录" brings the list back.
        QVERIFY(f.main->RunAction("actTransBal"));
        // Goes to the ledger page while the balance view is still on, without toggling back first.
        f.Open();
        QCOMPARE(AppMain->CurrentModule, int(mdShouZhi));
        f.OpenTrans();
        QCOMPARE(AppMain->CurrentModule, int(mdTrans));
        QCOMPARE(f.trans->actTransBal->text(), QStringLiteral("转账账户余额"));
        // The second heading tells the views apart: 日期 on the list, 转账类别 on the balance view.
        QCOMPARE(Headings(f).at(1), QStringLiteral("日期"));
    }

    void doubleClickOnTheListModifies()
    {
        TTransFixture f;
        f.AddTransfer("2010-01-01", "现金", "银行存款", 10, "x");
        f.OpenTrans();
        f.ShowMain();
        TDBGrid *grid = f.trans->grdTrans;
        const QRect cell = grid->visualRect(grid->model()->index(0, 1));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
        QString note;
        TLedgerFixture::WhileModal([&] { QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell.center()); },
                                   [&] {
                                       // The note "x" shows that the window was loaded with the
                                       // clicked record and did not open blank.
                                       note = frmTransInput->txtNote->text();
                                       frmTransInput->reject();
                                   });
        // Cancelling the window does not reset EditMode, so it can still be read here.
        QCOMPARE(MoneyTrans->EditMode, int(emModify));
        QCOMPARE(note, QStringLiteral("x"));
    }

    // Every window that writes what the transfer page shows leaves the page showing what the
    // files and the database hold the moment it closes, without leaving and entering the view
    // again: the opening-balance window, and the settings window's transfer accounts (renamed
    // with their transfers, or added), on the balance view and on the transfer list.
    void theViewIsCurrentWhenItsWindowCloses_data()
    {
        // The string steers the test body: both values starting with "opening" use the
        // opening-balance window, while "rename" and "add" use the settings window.
        QTest::addColumn<QString>("window");
        QTest::addColumn<bool>("balances"); // the balance view on show, else the transfer list
        QTest::addColumn<QStringList>("expected");
        // The transfer list shows no opening balances, so this row is expected to be the same
        // before and after saving one.
        const QStringList list{"2026-03-01|银行存款|现金|2,800.25"};
        // 银行存款 opens with 50,000.00 and pays out 2,800.25, leaving 47,199.75; 现金 receives the
        // 2,800.25.
        QTest::newRow("opening balance saved, balance view")
            << "opening" << true
            << QStringList{"现金|0.00|0.00|2,800.25|2,800.25", "银行存款|50,000.00|2,800.25|0.00|47,199.75",
                           "信用卡|0.00|0.00|0.00|0.00"};
        // Typing alone must not count: the opening stays 0.00 and the balance is 0 - 2,800.25 =
        // -2,800.25.
        QTest::newRow("opening balance typed, not saved, balance view")
            << "opening unsaved" << true
            << QStringList{"现金|0.00|0.00|2,800.25|2,800.25", "银行存款|0.00|2,800.25|0.00|-2,800.25",
                           "信用卡|0.00|0.00|0.00|0.00"};
        QTest::newRow("opening balance saved, transfer list") << "opening" << false << list;
        // The opening balance must move to the new name with the transfers; otherwise 工商银行 would
        // open at 0.00.
        QTest::newRow("account renamed, balance view")
            << "rename" << true
            << QStringList{"现金|0.00|0.00|2,800.25|2,800.25", "工商银行|50,000.00|2,800.25|0.00|47,199.75",
                           "信用卡|0.00|0.00|0.00|0.00"};
        QTest::newRow("account renamed, transfer list")
            << "rename" << false << QStringList{"2026-03-01|工商银行|现金|2,800.25"};
        // The new account comes last in the list and starts with zeros; the other rows keep their
        // figures.
        QTest::newRow("account added, balance view")
            << "add" << true
            << QStringList{"现金|0.00|0.00|2,800.25|2,800.25", "银行存款|50,000.00|2,800.25|0.00|47,199.75",
                           "信用卡|0.00|0.00|0.00|0.00", "支付宝|0.00|0.00|0.00|0.00"};
    }
    void theViewIsCurrentWhenItsWindowCloses()
    {
        QFETCH(QString, window);
        QFETCH(bool, balances);
        QFETCH(QStringList, expected);
        TTransFixture f;
        f.Open(); // the ledger engine is connected from sign-in on
        f.AddTransfer(QStringLiteral("2026-03-01"), QStringLiteral("银行存款"), QStringLiteral("现金"), 2800.25);
        f.OpenTrans();
        // The settings cases need an opening balance in place before the view is read. The opening
        // cases leave it out, since writing it is the job of the window under test.
        if (!window.startsWith(QLatin1String("opening")))
            WriteIniFloat(CurrentUser->MyIni, kSection, QStringLiteral("银行存款"), 50000);
        if (balances)
            QVERIFY(f.main->RunAction("actTransBal"));
        auto shown = [&] { return balances ? BalanceRows(f) : ListRows(f); };
        // Taken before any window opens, to be compared later with what the window changed.
        const QStringList before = shown();

        // In both branches the runner is set before the action, because it is handed the dialog
        // while RunAction is still in progress.
        if (window.startsWith(QLatin1String("opening"))) {
            // 银行存款, 50000 typed, 保存 (or not), 关闭.
            Modal::SetTestRunner([&](QDialog &d) {
                auto &w = static_cast<TfrmTransInputFirstMoney &>(d);
                // Row 1 is the second account, 银行存款, the one the transfer pays out of.
                w.lstTransKind->setCurrentRow(1);
                EntryInput::Type(w.txtMoney, QStringLiteral("50000"));
                // An exact match, unlike the startsWith above, so "opening unsaved" skips the save
                // and only closes.
                if (window == QLatin1String("opening"))
                    QTest::mouseClick(w.btnSaveQuit, Qt::LeftButton);
                QTest::mouseClick(w.btnClose, Qt::LeftButton);
                return int(QDialog::Rejected);
            });
            QVERIFY(f.main->RunAction("actTransFirstMoney"));
        } else {
            // 设置 → 列表内容 → 转账-转账类别: 银行存款 renamed (its transfers too), or an account added.
            Program::InstallSetup(f.main.get());
            Modal::SetTestRunner([&](QDialog &d) {
                auto &w = static_cast<TfrmSetup &>(d);
                QTest::mouseClick(w.groupListButtons->button(TfrmSetup::TransList), Qt::LeftButton);
                if (window == QLatin1String("rename")) {
                    w.lstEditList->setCurrentRow(1);
                    QTest::mouseClick(w.btnListEdit, Qt::LeftButton);
                    // Queued before the new name is entered, since finishing the edit brings up
                    // the question.
                    Msg::queueAnswer(Msg::Yes); // the transfers renamed too
                } else {
                    QTest::mouseClick(w.btnListAdd, Qt::LeftButton);
                }
                // The name is edited in place, so the line edit is the widget the list has set on
                // its current item.
                auto *editor = qobject_cast<QLineEdit *>(w.lstEditList->indexWidget(w.lstEditList->currentIndex()));
                // QVERIFY returns without a value when it fails, which this int-returning lambda
                // does not allow, hence the inner lambda. The failure is recorded and the code
                // goes on to close the window.
                [&] { QVERIFY(editor); }();
                if (editor) {
                    // With the old text selected, insert() replaces it instead of adding to it.
                    editor->selectAll();
                    editor->insert(window == QLatin1String("rename") ? QStringLiteral("工商银行")
                                                                     : QStringLiteral("支付宝"));
                    QTest::keyClick(editor, Qt::Key_Return);
                }
                QCoreApplication::processEvents(); // the closed editor's handler is queued; it saves the list
                QTest::mouseClick(w.btnClose, Qt::LeftButton);
                return int(QDialog::Rejected);
            });
            QVERIFY(f.main->RunAction("actFuncSetup"));
        }
        // Takes the runner off, so that it does not outlive the locals it captured by reference.
        Modal::SetTestRunner({});

        // At once, what the window wrote...
        const QStringList now = shown();
        QCOMPARE(now, expected);
        // A rename shows in both views, a saved opening or an added account only on the balance
        // view, and an unsaved opening in neither. Comparing with the earlier rows keeps a case
        // from passing because the view already showed the expected text.
        const bool changed =
            window == QLatin1String("rename") || (window != QLatin1String("opening unsaved") && balances);
        QCOMPARE(now != before, changed);
        QCOMPARE(AppMain->CurrentModule, balances ? int(mdTransBal) : int(mdTrans));
        // ... and what a fresh reading of the view shows.
        if (balances) {
            // Run twice, the toggle leaves the balance view and enters it again, which reads it
            // afresh.
            QVERIFY(f.main->RunAction("actTransBal"));
            QVERIFY(f.main->RunAction("actTransBal"));
        } else {
            f.OpenTrans();
        }
        // If the rows shown when the window closed were stale or only patched on screen, the fresh
        // reading would differ from them.
        QCOMPARE(shown(), now);
    }
};

// The class with Q_OBJECT is defined in a .cpp, so the moc output has to be included after it, as
// the last line does.
MOJUE_TEST_MAIN(TestTransPage)
#include "tst_transpage.moc"
