// The budget entry window, driven through its real controls against a registered user.
#include "TestMain.h"

#include "EntryInput.h"
#include "TBudgetFixture.h"
#include "platform/TNumericEdit.h"
#include "platform/TPickCombo.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace EntryInput;

// Drives the entry window through its own fields and buttons, then checks its texts, the recorded
// messages and the rows left in the budget table. Each test builds a fixture with a fixed today,
// adds the budget or ledger rows it needs, and only then shows the window in add or modify mode.
// ShowBudgetEntry is static and works on the globals MoneyBudget and frmBudgetInput, so a fixture
// has to be alive around it. A window still open at the end of a test is closed with reject()
// before the fixture goes.
class TestBudgetInput : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void addShowsTheCurrentMonth()
    {
        TBudgetFixture f(QDate(2010, 3, 15));
        TfrmBudgetInput *w = TBudgetFixture::ShowBudgetEntry(emAdd);
        QCOMPARE(w->windowTitle(), QStringLiteral("墨蕨账簿-预算-增加记录"));
        QCOMPARE(w->cboYear->currentText(), QStringLiteral("2010"));
        QCOMPARE(w->cboMonth->currentText(), QStringLiteral("3"));
        QCOMPARE(w->cboSubKind->currentText(), QStringLiteral("餐饮"));
        QCOMPARE(QApplication::focusWidget(), w->cboYear);
        QVERIFY(w->cboYear->isEnabled() && w->cboMonth->isEnabled() && w->cboSubKind->isEnabled());
        // Blank and zero are different states here: the amount and percent start with no text,
        // while the actual amount starts as "0".
        QVERIFY(w->txtMoneyBudget->isBlank() && w->txtPercent->isBlank());
        QCOMPARE(w->txtMoneyReal->text(), QStringLiteral("0"));
        QVERIFY(w->txtNote->text().isEmpty());
        QCOMPARE(w->btnSaveQuit->text(), QStringLiteral("增加后确认"));
        QVERIFY(w->btnSaveRecord->isVisible());
        QCOMPARE(w->btnClose->text(), QStringLiteral("取消"));
        QCOMPARE(w->cboMonth->itemText(0), QStringLiteral("1"));
        QCOMPARE(w->cboMonth->count(), 12);
        // The actual amount is worked out from the ledger, so it can't be typed into, and neither
        // Tab nor a click reaches it.
        QVERIFY(w->txtMoneyReal->isReadOnly() && w->txtMoneyReal->focusPolicy() == Qt::NoFocus);
        // Enter moves on in field order.
        QTest::keyClick(w->cboYear, Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), w->cboMonth);
        w->reject();
    }

    void theYearListReachesNextYear()
    {
        // Today falls after the old fixed list (2004 to 2011): the current year is still offered.
        TBudgetFixture f(QDate(2026, 12, 16));
        TfrmBudgetInput *w = TBudgetFixture::ShowBudgetEntry(emAdd);
        QCOMPARE(w->cboYear->currentText(), QStringLiteral("2026"));
        QCOMPARE(w->cboYear->itemText(0), QStringLiteral("2004"));
        QCOMPARE(w->cboYear->itemText(w->cboYear->count() - 1), QStringLiteral("2027"));
        // 2004 to 2027 inclusive is 2027 - 2004 + 1 = 24 items. YearItems() takes no date and
        // follows the program's today, so it has to be called while the fixture lives.
        QCOMPARE(TfrmBudgetInput::YearItems().size(), 24);
        w->reject();
    }

    void leavingTheAmountShowsTheProgress_data()
    {
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("real");
        QTest::addColumn<QString>("percent");
        // The ledger rows set up in the test add up to 150 + 50 = 200, and 200 of 800 is 25
        // percent.
        QTest::newRow("800 with 200 spent") << "800"
                                            << "200"
                                            << "25";
        // The same 200 is in the ledger for this row too, so a "0" here shows that the calculation
        // was skipped, not that nothing was spent.
        QTest::newRow("negative: nothing computed") << "-50"
                                                    << "0"
                                                    << "";
        QTest::newRow("blank: nothing computed") << ""
                                                 << "0"
                                                 << "";
    }
    void leavingTheAmountShowsTheProgress()
    {
        QFETCH(QString, amount);
        QFETCH(QString, real);
        QFETCH(QString, percent);
        TBudgetFixture f(QDate(2010, 3, 15));
        f.Spend("2010-03-02", "餐饮", 150);
        // The last day of the month still counts; the row dated 1 April below is the first one
        // outside it.
        f.Spend("2010-03-31", "餐饮", 50);
        f.Spend("2010-04-01", "餐饮", 999); // another month
        f.Spend("2010-03-05", "交通", 999); // another sub-kind
        TfrmBudgetInput *w = TBudgetFixture::ShowBudgetEntry(emAdd);
        Type(w->txtMoneyBudget, amount);
        // The figures are filled in on leaving the field, so this has to come after the typing and
        // before the comparisons.
        Leave(w->txtMoneyBudget);
        QCOMPARE(w->txtMoneyReal->text(), real);
        QCOMPARE(w->txtPercent->text(), percent);
        w->reject();
    }

    void savingRefusesZeroAndDuplicates()
    {
        TBudgetFixture f(QDate(2010, 3, 15));
        f.AddBudget("2010", "3", "餐饮", 100);
        TfrmBudgetInput *w = TBudgetFixture::ShowBudgetEntry(emAdd);

        // Shown messages pile up, so the list is emptied before each step to leave only what that
        // step brought up.
        Msg::clearShown();
        w->btnSaveQuit->click(); // blank amount counts as 0
        QCOMPARE(Msg::shownTexts(), QStringList{TfrmBudgetInput::ZeroBudgetMessage()});
        QVERIFY(Msg::shownMessages().first().onTop);
        QCOMPARE(Msg::shownMessages().at(0).icon, Msg::Warning);
        QCOMPARE(QApplication::focusWidget(), w->txtMoneyBudget);

        Msg::clearShown();
        w->txtMoneyBudget->setText(QStringLiteral("300"));
        w->btnSaveQuit->click();
        // The stored row has 100 and this one 300: year, month and sub-kind alone decide what a
        // duplicate is.
        QCOMPARE(Msg::shownTexts(), QStringList{TfrmBudgetInput::DuplicateMessage()});
        // The focus goes to the first of the key fields, whereas the refused zero above sent it to
        // the amount.
        QCOMPARE(QApplication::focusWidget(), w->cboYear);
        QVERIFY(w->isVisible());
        QCOMPARE(f.StoredBudgets().size(), 1);

        // The same sub-kind in another month, with a negative amount, is accepted.
        Msg::clearShown();
        Pick(w->cboMonth, QStringLiteral("4"));
        w->txtMoneyBudget->setText(QStringLiteral("-300"));
        w->txtNote->setText(QStringLiteral("退款"));
        w->btnSaveQuit->click();
        QVERIFY(Msg::shownTexts().isEmpty());
        QVERIFY(!w->isVisible());
        // Only zero is refused, so -300 is stored as typed. A new row gets 0 for the actual amount
        // and the percent, and an empty kind.
        QCOMPARE(f.StoredBudgets(), (QStringList{"2010|3|餐饮|100|0|0||", "2010|4|餐饮|-300|0|0|退款|"}));
    }

    void continuedEntryKeepsTheKeyAndCountsTheEntries()
    {
        TBudgetFixture f(QDate(2010, 3, 15));
        TfrmBudgetInput *w = TBudgetFixture::ShowBudgetEntry(emAdd);
        Pick(w->cboSubKind, QStringLiteral("交通"));
        w->txtMoneyBudget->setText(QStringLiteral("100"));
        w->txtNote->setText(QStringLiteral("月票"));
        // This button stores the row and keeps the window open for another entry; btnSaveQuit
        // stores and closes.
        w->btnSaveRecord->click();
        // The number is that of the entry about to be typed: 2 after one save, 3 after two.
        QCOMPARE(w->windowTitle(), QStringLiteral("墨蕨账簿-预算-增加记录-输入第2记录"));
        QCOMPARE(w->cboYear->currentText(), QStringLiteral("2010"));
        QCOMPARE(w->cboMonth->currentText(), QStringLiteral("3"));
        QCOMPARE(w->cboSubKind->currentText(), QStringLiteral("交通"));
        QVERIFY(w->txtMoneyBudget->isBlank() && w->txtPercent->isBlank() && w->txtNote->text().isEmpty());
        QCOMPARE(QApplication::focusWidget(), w->cboYear);
        Pick(w->cboMonth, QStringLiteral("5"));
        // The thousands separator is accepted in the field and dropped on saving: "1,200.5" is
        // stored as 1200.5.
        w->txtMoneyBudget->setText(QStringLiteral("1,200.5"));
        w->btnSaveRecord->click();
        QCOMPARE(w->windowTitle(), QStringLiteral("墨蕨账簿-预算-增加记录-输入第3记录"));
        // Cancelling gives up only what has not been saved; the two rows stored before it stay.
        w->reject();
        QCOMPARE(f.StoredBudgets(), (QStringList{"2010|3|交通|100|0|0|月票|", "2010|5|交通|1200.5|0|0||"}));
        // The next showing starts the count again.
        w = TBudgetFixture::ShowBudgetEntry(emAdd);
        QCOMPARE(w->windowTitle(), QStringLiteral("墨蕨账簿-预算-增加记录"));
        w->reject();
    }

    void modifyingChangesOnlyTheAmountAndTheNote()
    {
        TBudgetFixture f(QDate(2003, 6, 10));
        // A year before the list and a sub-kind no longer in the pick list.
        f.AddBudget("2003", "6", "旅游基金", 400, QStringLiteral("夏天"));
        f.Spend("2003-06-20", "旅游基金", 100);
        // The fixture opened the page before these rows existed, so the page is opened again to
        // list the row that is to be modified.
        f.OpenBudget();
        QCOMPARE(f.Shown("percent").size(), 1);
        TfrmBudgetInput *w = TBudgetFixture::ShowBudgetEntry(emModify);
        QCOMPARE(w->windowTitle(), QStringLiteral("墨蕨账簿-预算-修改记录"));
        QCOMPARE(w->btnSaveQuit->text(), QStringLiteral("修改后确认"));
        QVERIFY(w->btnSaveRecord->isHidden());
        QVERIFY(!w->cboYear->isEnabled() && !w->cboMonth->isEnabled() && !w->cboSubKind->isEnabled());
        // The disabled boxes must still show the stored key, though 2003 lies before the first
        // year offered, 2004.
        QCOMPARE(w->cboYear->currentText(), QStringLiteral("2003"));
        QCOMPARE(w->cboMonth->currentText(), QStringLiteral("6"));
        QCOMPARE(w->cboSubKind->currentText(), QStringLiteral("旅游基金"));
        QCOMPARE(w->txtMoneyBudget->text(), QStringLiteral("400"));
        QCOMPARE(w->txtMoneyReal->text(), QStringLiteral("100"));
        // 100 spent of 400 is 25 percent; lowering the amount to 200 below makes it 50.
        QCOMPARE(w->txtPercent->text(), QStringLiteral("25"));
        Type(w->txtMoneyBudget, QStringLiteral("200"));
        Leave(w->txtMoneyBudget);
        QCOMPARE(w->txtPercent->text(), QStringLiteral("50"));
        w->txtNote->setText(QStringLiteral("改"));
        w->btnSaveQuit->click();
        QVERIFY(!w->isVisible());
        // The actuals shown in the list are not written back, nor is the key.
        QCOMPARE(f.StoredBudgets(), QStringList{"2003|6|旅游基金|200|0|0|改|"});

        // An addition after it takes nothing over from the modified row.
        w = TBudgetFixture::ShowBudgetEntry(emAdd);
        // Index 0 is 2004. In the row expected below, month 6 is today's month and 餐饮 is the
        // default sub-kind; a leftover from the modified row would show as 旅游基金.
        w->cboYear->setCurrentIndex(0);
        w->txtMoneyBudget->setText(QStringLiteral("10"));
        w->btnSaveQuit->click();
        QCOMPARE(f.StoredBudgets().at(1), QStringLiteral("2004|6|餐饮|10|0|0||"));
    }

    void theLedgerWindowsBudgetPanelReadsASavedBudget()
    {
        TBudgetFixture f(QDate(2010, 3, 15));
        f.Spend("2010-03-02", "餐饮", 150);
        TfrmBudgetInput *w = TBudgetFixture::ShowBudgetEntry(emAdd);
        w->txtMoneyBudget->setText(QStringLiteral("600"));
        w->btnSaveQuit->click();
        // The stored actual amount is 0, so the 150.00 expected in the ledger window has to come
        // from the ledger rows and not from this budget row.
        QCOMPARE(f.StoredBudgets(), QStringList{"2010|3|餐饮|600|0|0||"});
        TfrmShouZhiInput *ledger = TLedgerFixture::ShowEntry(emAdd);
        ledger->btnBudget->click();
        QCOMPARE(ledger->lblMoneyBudget->text(), QStringLiteral("600.00"));
        QCOMPARE(ledger->lblMoneyReal->text(), QStringLiteral("150.00"));
        ledger->reject();
    }

    void anApostropheInTheNoteIsRefused()
    {
        TBudgetFixture f;
        TfrmBudgetInput *w = TBudgetFixture::ShowBudgetEntry(emAdd);
        Type(w->txtNote, QStringLiteral("it's"));
        Msg::clearShown();
        Leave(w->txtNote);
        QCOMPARE(Msg::shownTexts(), QStringList{QStringLiteral("输入的内容中有不合法字符，请重新输入。")});
        // The QTRY macros keep handling events until the condition holds or time runs out, so the
        // focus and the selection may come back after the message instead of at once.
        QTRY_COMPARE(QApplication::focusWidget(), w->txtNote);
        QTRY_COMPARE(w->txtNote->selectedText(), QStringLiteral("it's"));
        // The refusal is also kept in a flag on the shared MoneyBudget object; leaving the field
        // with acceptable text sets it to true again.
        QVERIFY(!MoneyBudget->InputValid);
        w->txtNote->setText(QStringLiteral("ok"));
        Leave(w->txtNote);
        QVERIFY(MoneyBudget->InputValid);
        w->reject();
    }

    void aDatabaseErrorKeepsTheWindowAndItsContents()
    {
        TBudgetFixture f;
        TfrmBudgetInput *w = TBudgetFixture::ShowBudgetEntry(emAdd);
        // A non-zero amount gets past the zero check, so that the save really reaches the
        // database.
        w->txtMoneyBudget->setText(QStringLiteral("55"));
        w->txtNote->setText(QStringLiteral("留着"));
        // With the table gone the save must fail. The window then has to stay open with its
        // contents, so that the user loses nothing typed.
        ExecSql(MoneyShouZhi, QStringLiteral("drop table budget"));
        Msg::clearShown();
        w->btnSaveQuit->click();
        QCOMPARE(Msg::shownMessages().size(), 1);
        QCOMPARE(Msg::shownMessages().at(0).icon, Msg::Critical);
        QVERIFY(w->isVisible());
        QCOMPARE(w->txtMoneyBudget->text(), QStringLiteral("55"));
        QCOMPARE(w->txtNote->text(), QStringLiteral("留着"));
        w->reject();
    }
};

// The test class is declared in a .cpp file, so the .moc include that follows is needed to bring
// in its meta-object code.
MOJUE_TEST_MAIN(TestBudgetInput)
#include "tst_budgetinput.moc"
