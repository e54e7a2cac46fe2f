// Enter on a focused push button presses it; Enter in a field still moves to the next field.
#include "TestMain.h"

#include "EntryInput.h"
#include "TTransFixture.h"
#include "platform/TDateEdit.h"
#include "platform/TNumericEdit.h"
#include "platform/TPickCombo.h"
#include "tests/budget/TBudgetFixture.h"

#include <QFrame>
#include <QPushButton>

using namespace EntryInput;

// The tests drive real entry windows with synthetic keys and judge the result by where the focus
// lands, whether the window is still visible, and which rows reached the store.
class TestEnterKeys : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void enterPressesTheFocusedButton_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("key");
        // Return and keypad Enter have different Qt key codes, so the same button gets both;
        // handling only one of them fails one of these two rows.
        QTest::newRow("增加后确认, Return") << "btnSaveQuit" << int(Qt::Key_Return);
        QTest::newRow("增加后确认, keypad Enter") << "btnSaveQuit" << int(Qt::Key_Enter);
        QTest::newRow("继续增加") << "btnSaveRecord" << int(Qt::Key_Return);
        QTest::newRow("关闭") << "btnClose" << int(Qt::Key_Return);
    }
    void enterPressesTheFocusedButton()
    {
        QFETCH(QString, button);
        QFETCH(int, key);
        TLedgerFixture f;
        TfrmShouZhiInput *w = TLedgerFixture::ShowEntry(emAdd);
        Type(w->txtMoney, QStringLiteral("12.5"));
        QTest::keyClick(w->txtMoney, Qt::Key_Return); // a field: moves on, presses nothing
        QCOMPARE(QApplication::focusWidget(), w->cboPaymode);
        // An empty store here proves that Enter in the amount field saved nothing, so the row
        // found later must come from the key press on the button.
        QVERIFY(f.Stored().isEmpty());
        auto *b = w->findChild<QPushButton *>(button);
        b->setFocus();
        QTest::keyClick(b, Qt::Key(key));
        // The close button is the one case that must lose the entry: 12.5 was typed, yet the
        // window hides and the store stays empty.
        if (button == QLatin1String("btnClose")) {
            QVERIFY(!w->isVisible());
            QVERIFY(f.Stored().isEmpty());
            return;
        }
        QCOMPARE(f.Stored(QStringLiteral("money")), QStringList{"12.5"});
        // Both save buttons store the row, but only btnSaveRecord keeps the window open for
        // another entry; for btnSaveQuit this compares false with false.
        QCOMPARE(w->isVisible(), button == QLatin1String("btnSaveRecord"));
        if (w->isVisible())
            w->reject();
    }

    void enterOnTheOtherWindowsButtons()
    {
        {
            // The inner scope destroys this fixture before the budget fixture below is built, so
            // the two never exist together.
            TTransFixture f;
            TfrmTransInput *w = TTransFixture::ShowTransEntry(emAdd);
            Type(w->txtMoney, QStringLiteral("100"));
            w->btnSaveQuit->setFocus();
            QTest::keyClick(w->btnSaveQuit, Qt::Key_Return);
            QVERIFY(!w->isVisible());
            QCOMPARE(f.StoredTransfers(QStringLiteral("money")), QStringList{"100"});
        }
        {
            // "查看预算情况" is a panel toggle: Enter moves on; the space bar and the mouse open it.
            TBudgetFixture f(QDate(2010, 3, 15));
            TfrmShouZhiInput *w = TLedgerFixture::ShowEntry(emAdd);
            QVERIFY(w->btnBudget->isVisible());
            w->btnBudget->setFocus();
            QTest::keyClick(w->btnBudget, Qt::Key_Return);
            // A hidden panel alone would also fit a key that was swallowed, so the focus has to
            // arrive at the currency box as well.
            QVERIFY(!w->panBudget->isVisible());
            QCOMPARE(QApplication::focusWidget(), w->cboCurrencyMark);
            // Enter has just moved the focus away, so it is put back before the space bar is
            // tried.
            w->btnBudget->setFocus();
            QTest::keyClick(w->btnBudget, Qt::Key_Space);
            QVERIFY(w->panBudget->isVisible());
            w->reject();
        }
    }

    // With a budget stored (so "查看预算情况" is shown), Enter walks every field to
    // "增加后确认" and never opens the budget panel; one more Enter saves. The amount typed by
    // keys, the note committed by an input method.
    void enterWalksToTheSaveButtonWithABudget()
    {
        TBudgetFixture f(QDate(2010, 3, 15));
        // The budget is for March 2010, the month of the fixture's date. That date also turns up
        // in the saved row although the test never types it.
        f.AddBudget("2010", "3", "餐饮", 500);
        TfrmShouZhiInput *w = TLedgerFixture::ShowEntry(emAdd);
        QVERIFY(w->btnBudget->isVisible() && w->btnBudget->isEnabled());
        QCOMPARE(QApplication::focusWidget(), w->datDate);
        QList<QWidget *> visited;
        // The limit of 20 ends the loop if Enter sticks on a field or goes round in circles; the
        // focus check after the loop then fails instead of the test hanging.
        for (int i = 0; i < 20 && QApplication::focusWidget() != w->btnSaveQuit; ++i) {
            QWidget *at = QApplication::focusWidget();
            visited << at;
            if (at == w->txtMoney)
                TypeText(at, QStringLiteral("25.5"));
            else if (at == w->txtNote)
                Commit(at, QStringLiteral("午饭"));
            QTest::keyClick(at, Qt::Key_Return);
            // Checking after every single Enter catches a panel that opens at one step and is
            // closed again at a later one.
            QVERIFY(!w->panBudget->isVisible());
        }
        QCOMPARE(QApplication::focusWidget(), w->btnSaveQuit);
        QVERIFY(visited.contains(w->btnBudget));
        QCOMPARE(visited.last(), w->cboApplyTo);
        // The walk itself must store nothing, so the single row compared below can only come from
        // the last Enter.
        QVERIFY(f.Stored().isEmpty());
        QTest::keyClick(w->btnSaveQuit, Qt::Key_Return);
        QVERIFY(!w->isVisible());
        QCOMPARE(f.Stored(QStringLiteral("date, money, note")), QStringList{"2010-03-15|25.5|午饭"});
    }
};

MOJUE_TEST_MAIN(TestEnterKeys)
#include "tst_enterkeys.moc"
