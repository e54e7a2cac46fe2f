// The road of one request, as a new user walks it: register and sign in, add entries with the
// keyboard (a new sub-kind typed, "继续增加", "增加后确认"), see them under the month view with
// the totals, modify one, delete one, switch the views and search.
// With MOJUE_SCREENSHOT_DIR set, the entry window and the ledger page are saved there as PNGs.
#include "TestMain.h"

#include "../mainwin/MainwinFixture.h"
#include "TLedgerFixture.h"
#include "entry/uShouZhiInput.h"
#include "mainwin/uMain.h"
#include "pages/TShouZhiPage.h"
#include "platform/Clock.h"
#include "platform/Messages.h"
#include "platform/TDBGrid.h"
#include "platform/TDateEdit.h"
#include "platform/TNumericEdit.h"
#include "platform/TPickCombo.h"
#include "store/Tools.h"
#include "store/uDbMain.h"
#include "store/uMainClass.h"
#include "store/uMoney.h"
#include "store/uUser.h"

#include <QAction>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>

using namespace Fixture;

namespace {

// The focused field, after the window became active.
QWidget *Focused()
{
    // Null when no widget of the application has the focus, so a window is activated before this
    // is used.
    return QApplication::focusWidget();
}

// The focus is looked up at each call, so repeated calls walk from field to field as the focus
// moves on.
void Enter()
{
    QTest::keyClick(Focused(), Qt::Key_Return);
}

// Key presses sent to the focused widget need an active window. A failing check here is recorded
// but returns only from this helper, not from its caller.
void Activate(QWidget *w)
{
    w->raise();
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
    QTRY_COMPARE(QApplication::activeWindow(), w);
}

// The label is looked up by object name among all descendants and used without a null check, so
// the name must exist.
QString Pane(TfrmMain &main, const char *name)
{
    return main.findChild<QLabel *>(QString::fromLatin1(name))->text();
}

} // namespace

// One long scenario in which each step builds on the records left by the steps before it. Changing
// an amount or a date early on shifts the totals and row positions expected later.
class TestWalkthrough : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void aNewUsersFirstEntries()
    {
        // Declared before the window, so it is destroyed after it.
        TestEnv::ProgramFolder folder;
        Msg::clearShown();
        // The fixed day decides what the views below mean: "this month" is March 2010, "last
        // month" is February and "today" is the 15th.
        Clock::setFixed(QDateTime(QDate(2010, 3, 15), QTime(20, 0)));
        TModalScript script;
        // The dialogs are modal, so their answers have to be queued before the window is shown.
        // Registration comes first, because the sign-in uses the same name and password.
        script.Then(Register(QStringLiteral("xiaoming"), QStringLiteral("abcd"), QStringLiteral("xm@example.com")))
            .Then(SignIn(QStringLiteral("abcd"), QStringLiteral("xiaoming")));
        TfrmMain main;
        frmDbMain = new TfrmDbMain(&main);
        frmShouZhiInput = new TfrmShouZhiInput(&main);
        main.resize(1180, 700);
        main.show();
        // The sign-in runs from the event loop after show, so the status is polled instead of read
        // once.
        QTRY_COMPARE(CurrentUser->Status, int(usLoggedIn));
        Activate(&main);
        auto *page = main.findChild<TShouZhiPage *>(QStringLiteral("tabShouZhi"));
        QCOMPARE(Pane(main, "lblDateRange"), QStringLiteral("日期：全部"));
        TfrmShouZhiInput *w = frmShouZhiInput;

        // 增加 (Ctrl+A): an expense with a new sub-kind, then a second one, then an income.
        script.Then([&](QDialog &) {
            // This step is only queued here. It runs while the Ctrl+A press further down is held
            // inside the dialog's modal loop.
            Activate(w);
            // QCOMPARE leaves with a plain return, which does not fit a lambda that returns the
            // dialog's result; hence STEP_COMPARE.
            STEP_COMPARE(w->windowTitle(), QStringLiteral("墨蕨账簿-收支-增加记录"));
            STEP_COMPARE(Focused(), static_cast<QWidget *>(w->datDate));
            Enter(); // date stays today
            Enter(); // kind stays 支出
            // Selected so that the typed name replaces whatever the box already holds.
            w->cboSubKind->lineEdit()->selectAll();
            TLedgerFixture::TypeText(Focused(), QStringLiteral("宠物"));
            Enter(); // leaves the sub-kind: appended to the expense list
            TLedgerFixture::TypeText(Focused(), QStringLiteral("1234.5"));
            Enter();
            Enter(); // pay mode 现金
            TLedgerFixture::TypeText(Focused(), QStringLiteral("猫粮和猫砂"));
            TestEnv::Shot(w, "entry-window");
            QTest::mouseClick(w->btnSaveRecord, Qt::LeftButton);
            // The window stays open after this kind of save, and its title now counts the second
            // record.
            STEP_COMPARE(w->windowTitle(), QStringLiteral("墨蕨账簿-收支-增加记录-输入第2记录"));
            // Date, kind and pay mode are not touched for the second record; it must still come
            // out as 2010-03-15, 支出 and 现金 in the month view.
            w->cboSubKind->setCurrentIndex(w->cboSubKind->findText(QStringLiteral("餐饮")));
            w->txtMoney->setFocus();
            w->txtMoney->selectAll();
            TLedgerFixture::TypeText(Focused(), QStringLiteral("35.5"));
            w->txtNote->setFocus();
            TLedgerFixture::TypeText(Focused(), QStringLiteral("午饭"));
            QTest::mouseClick(w->btnSaveQuit, Qt::LeftButton);
            return w->result();
        });
        Activate(&main);
        QTest::keyClick(&main, Qt::Key_A, Qt::ControlModifier);
        // The key press has returned, so the dialog is closed, and the new name must have reached
        // the user's stored expense list.
        QCOMPARE(ReadIniString(CurrentUser->ListIni, "shouzhi_zhichu", "s13", ""), QStringLiteral("宠物"));
        script.Then([&](QDialog &) {
            Activate(w);
            w->cboKind->setFocus();
            w->cboKind->setCurrentIndex(0);
            // Down and Up end on the index they started from. They are needed because a combo box
            // reports a choice as the user's only for real input, not for setCurrentIndex.
            QTest::keyClick(w->cboKind, Qt::Key_Down);
            QTest::keyClick(w->cboKind, Qt::Key_Up); // the user picks 收入
            STEP_COMPARE(w->cboSubKind->currentText(), QStringLiteral("工资"));
            // Earlier than the two expenses, so the record entered last is listed first in the
            // month view.
            w->datDate->setDate(QDate(2010, 3, 10));
            // Kept as quick-input slot #0 on the wide window's page.
            QTest::mouseClick(w->btnExtendWin, Qt::LeftButton);
            w->txtSZFastInputNote->setText(QStringLiteral("发工资"));
            // The slot is saved before the amount is typed, and the stored text holds neither
            // amount nor date.
            QTest::mouseClick(w->btnSZFastInputSave, Qt::LeftButton);
            STEP_COMPARE(ReadIniString(CurrentUser->MyIni, "szfastinput", "slot0", ""),
                         QStringLiteral("收入,工资,现金, ,本人,发工资"));
            w->pageShouzhi->setCurrentWidget(w->tabSZFastInput);
            w->txtMoney->setFocus();
            w->txtMoney->selectAll();
            TLedgerFixture::TypeText(Focused(), QStringLiteral("5000"));
            TestEnv::Shot(w, "entry-window-wide");
            QTest::mouseClick(w->btnExtendWin, Qt::LeftButton);
            QTest::mouseClick(w->btnSaveQuit, Qt::LeftButton);
            return w->result();
        });
        Activate(&main);
        QTest::keyClick(&main, Qt::Key_A, Qt::ControlModifier);

        // The month view: both expenses and the income, amounts formatted, the totals.
        main.RunAction(QStringLiteral("actShouZhiQueryThisMonth"));
        QStringList rows = page->grdShouZhi->shownRows();
        QCOMPARE(rows.size(), 3);
        // Rows are ordered by date and not by number: record 3 of the 10th precedes 1 and 2 of the
        // 15th. Only the start of each row is compared.
        QVERIFY(rows[0].startsWith(QStringLiteral("3|2010-03-10|收入|工资|5,000.00|现金||")));
        QVERIFY(rows[1].startsWith(QStringLiteral("1|2010-03-15|支出|宠物|1,234.50|现金||猫粮和猫砂")));
        QVERIFY(rows[2].startsWith(QStringLiteral("2|2010-03-15|支出|餐饮|35.50|现金||午饭")));
        QCOMPARE(Pane(main, "panShouru"), QStringLiteral("收入: 5,000.00"));
        // 1,234.50 + 35.50 = 1,270.00, which leaves 3,730.00 of the 5,000.00 income.
        QCOMPARE(Pane(main, "panZhichu"), QStringLiteral("支出: 1,270.00"));
        QCOMPARE(Pane(main, "panYuE"), QStringLiteral("余额: 3,730.00"));
        QCOMPARE(Pane(main, "lblDateRange"), QStringLiteral("从2010-03-01到2010-03-31"));
        TestEnv::Shot(&main, "ledger-month");

        // 修改 (Ctrl+S) on the lunch row.
        page->grdShouZhi->setCurrentShownRow(2);
        script.Then([&](QDialog &) {
            Activate(w);
            STEP_COMPARE(w->windowTitle(), QStringLiteral("墨蕨账簿-收支-修改记录"));
            STEP_COMPARE(w->txtNote->text(), QStringLiteral("午饭"));
            w->txtMoney->setFocus();
            w->txtMoney->selectAll();
            TLedgerFixture::TypeText(Focused(), QStringLiteral("38"));
            QTest::mouseClick(w->btnSaveQuit, Qt::LeftButton);
            return w->result();
        });
        Activate(&main);
        QTest::keyClick(&main, Qt::Key_S, Qt::ControlModifier);
        // 1,234.50 + 38.00 = 1,272.50, with no query run by hand in between.
        QCOMPARE(Pane(main, "panZhichu"), QStringLiteral("支出: 1,272.50"));

        // 删除 (Ctrl+D) of the big expense, with its questions.
        page->grdShouZhi->setCurrentShownRow(1);
        Msg::clearShown();
        // The answer is queued before the key press, because the question is asked during it.
        // Clearing the list first lets the exact texts be compared.
        Msg::queueAnswer(Msg::Yes);
        Activate(&main);
        QTest::keyClick(&main, Qt::Key_D, Qt::ControlModifier);
        QCOMPARE(Msg::shownTexts(), (QStringList{"请确认是否要删除该记录？", "记录已经删除"}));
        QCOMPARE(page->grdShouZhi->shownRows().size(), 2);
        // 5,000.00 - 38.00 = 4,962.00.
        QCOMPARE(Pane(main, "panYuE"), QStringLiteral("余额: 4,962.00"));

        // The other views.
        main.RunAction(QStringLiteral("actShouZhiQueryLastMonth"));
        QCOMPARE(page->grdShouZhi->shownRows().size(), 0);
        // February 2010 has 28 days, and no record falls in it.
        QCOMPARE(Pane(main, "lblDateRange"), QStringLiteral("从2010-02-01到2010-02-28"));
        main.RunAction(QStringLiteral("mnuSZDateThisyear"));
        QCOMPARE(page->grdShouZhi->shownRows().size(), 2);
        main.RunAction(QStringLiteral("actShouZhiDay"));
        QCOMPARE(Pane(main, "lblDateRange"), QStringLiteral("2010-03-15"));
        // The day view opens on the clock's day, which holds the lunch entry but not the income of
        // the 10th.
        QCOMPARE(page->grdShouZhi->shownRows().size(), 1);
        TestEnv::Shot(&main, "ledger-day");
        page->actShouZhiDateRange->trigger();
        // A spin box signals only a real change, so it goes to 2 and back to 3 to make sure of one
        // even if it already stood at 3.
        page->spinShouzhiMonth->setValue(2);
        page->spinShouzhiMonth->setValue(3);
        TestEnv::Shot(&main, "ledger-range-panel");
        page->btnSZDR_OK->click();
        QCOMPARE(Pane(main, "lblDateRange"), QStringLiteral("从2010-03-01到2010-03-31"));

        // Search by note and by amount.
        main.RunAction(QStringLiteral("actSearch"));
        page->txtSZSearchNoteKeyword->setFocus();
        TLedgerFixture::TypeText(page->txtSZSearchNoteKeyword, QStringLiteral("午"));
        QTest::keyClick(page->txtSZSearchNoteKeyword, Qt::Key_Return);
        // One character of the note "午饭" is enough to find the entry.
        QCOMPARE(page->grdShouZhi->shownRows().size(), 1);
        QCOMPARE(Pane(main, "panZhichu"), QStringLiteral("支出: 38.00"));
        // The keyword is emptied and submitted, so the amount search that follows does not depend
        // on it.
        page->txtSZSearchNoteKeyword->clear();
        QTest::keyClick(page->txtSZSearchNoteKeyword, Qt::Key_Return);
        page->txtSZSearchMoney1->setFocus();
        TLedgerFixture::TypeText(page->txtSZSearchMoney1, QStringLiteral("1000"));
        QTest::keyClick(page->txtSZSearchMoney1, Qt::Key_Return);
        // The first amount box acts as a lower bound: 5000 passes 1000 and 38 does not. The
        // expense pane then shows 0.00, not a blank.
        QCOMPARE(page->grdShouZhi->shownRows().size(), 1);
        QCOMPARE(Pane(main, "panShouru"), QStringLiteral("收入: 5,000.00"));
        QCOMPARE(Pane(main, "panZhichu"), QStringLiteral("支出: 0.00"));
        TestEnv::Shot(&main, "ledger-search");
        // Nothing may be left in the queue: a dialog that never opened would leave its step, and
        // the checks in it, unrun.
        QCOMPARE(script.Remaining(), 0);

        main.close();
        // The clock is shared state, so the fixed time is replaced by a null one, after the window
        // has closed under the fixed date.
        Clock::setFixed(QDateTime());
    }
};

MOJUE_TEST_MAIN(TestWalkthrough)
#include "tst_walkthrough.moc"
