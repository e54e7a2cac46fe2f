// The transfer entry window, driven through its real controls against a registered user.
#include "TestMain.h"

#include "EntryInput.h"
#include "TTransFixture.h"
#include "platform/TDateEdit.h"
#include "platform/TLimitedEdit.h"
#include "platform/TNumericEdit.h"
#include "platform/TPickCombo.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using EntryInput::Leave;
using EntryInput::Pick;
using EntryInput::Type;

namespace {

// Item texts in list order, so that a whole list is compared at once and a duplicate or misplaced
// account shows up.
QStringList Items(const QComboBox *combo)
{
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items << combo->itemText(i);
    return items;
}

} // namespace

// Shows the entry window for adding or modifying, types into its fields, presses its buttons and
// then reads the stored transfers back from the database. A TTransFixture has to be alive first,
// because the static ShowTransEntry works on the user and page it sets up. ShowTransEntry returns
// while the window is still open, so each test ends it by a successful save or by reject().
// Questions are answered from a queue, which has to be filled before the click that asks.
class TestTransInput : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void addShowsTheDefaults()
    {
        TTransFixture f;
        // Set before the window is shown, as the date field takes its default at that moment.
        f.Today(QDate(2011, 4, 9));
        TfrmTransInput *w = TTransFixture::ShowTransEntry(emAdd);
        QCOMPARE(w->windowTitle(), QStringLiteral("墨蕨账簿-转账-增加记录"));
        QCOMPARE(w->datDate->text(), QStringLiteral("2011-04-09"));
        QCOMPARE(QApplication::focusWidget(), w->datDate);
        QCOMPARE(Items(w->cboFromKind), TTransFixture::DefaultAccounts());
        QCOMPARE(Items(w->cboToKind), TTransFixture::DefaultAccounts());
        // Both accounts start on the first item of the list, so a new entry begins with the same
        // account on either side.
        QCOMPARE(w->cboFromKind->currentText(), QStringLiteral("现金"));
        QCOMPARE(w->cboToKind->currentText(), QStringLiteral("现金"));
        QCOMPARE(w->txtMoney->value(), 0.0);
        QVERIFY(w->txtNote->text().isEmpty());
        QCOMPARE(w->btnSaveQuit->text(), QStringLiteral("增加后确认"));
        QVERIFY(!w->btnSaveRecord->isHidden());
        QCOMPARE(w->btnSaveRecord->text(), QStringLiteral("继续增加"));
        QCOMPARE(w->btnClose->text(), QStringLiteral("关闭"));
        QCOMPARE(w->groupShouZhiInput->title(), QStringLiteral("转账记录"));
        QCOMPARE(w->cboToKind->toolTip(), QStringLiteral("直接输入新项目，软件会自动记录。"));
        // The to-account takes 40 typed characters; the from-account has no limit.
        QCOMPARE(qobject_cast<TLimitedEdit *>(w->cboToKind->lineEdit())->typingLimit(), 40);
        QCOMPARE(qobject_cast<TLimitedEdit *>(w->cboFromKind->lineEdit())->typingLimit(), 0);
        QCOMPARE(w->txtMoney->maxLength(), 0); // no length limit: the save checks the range
        QCOMPARE(w->txtNote->maxLength(), 80);
        // In a QDialog, Enter presses an autoDefault button. With that left on, the walk below
        // could save or close the window instead of moving on.
        QVERIFY(!w->btnSaveQuit->autoDefault() && !w->btnClose->autoDefault());
        TestEnv::Shot(w, "trans-entry");
        // Enter walks the fields in order and presses no button.
        QTest::keyClick(w->datDate, Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), w->cboFromKind);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), w->cboToKind);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), w->txtMoney);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), w->txtNote);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), w->btnSaveQuit);
        QVERIFY(w->isVisible());
        w->reject();
        // The walk ended on the save button without pressing it, and rejecting writes nothing.
        QVERIFY(f.StoredTransfers().isEmpty());
    }

    // Three records from one showing: two by the continue button, which keeps the window open, and
    // the last by the confirm button, which closes it. Date and accounts are set once and must
    // carry over, while amount and note are cleared each time.
    void continuedEntryKeepsDateAndAccounts()
    {
        TTransFixture f;
        TfrmTransInput *w = TTransFixture::ShowTransEntry(emAdd);
        w->datDate->setDate(QDate(2010, 5, 1));
        Pick(w->cboToKind, QStringLiteral("银行存款"));
        Type(w->txtMoney, QStringLiteral("1200"));
        Type(w->txtNote, QStringLiteral("存工资"));
        w->btnSaveRecord->click();
        // Only the amount is typed for the second record. Its stored row therefore ends in an
        // empty note, which shows that the first note was not carried along.
        Type(w->txtMoney, QStringLiteral("300.5"));
        w->btnSaveRecord->click();
        // The title names the record about to be entered, not the number saved: after two saves it
        // says 3.
        QCOMPARE(w->windowTitle(), QStringLiteral("墨蕨账簿-转账-增加记录-输入第3记录"));
        QCOMPARE(w->datDate->date(), QDate(2010, 5, 1));
        QCOMPARE(w->cboFromKind->currentText(), QStringLiteral("现金"));
        QCOMPARE(w->cboToKind->currentText(), QStringLiteral("银行存款"));
        QCOMPARE(w->txtMoney->value(), 0.0);
        QVERIFY(w->txtNote->text().isEmpty());
        QCOMPARE(QApplication::focusWidget(), w->datDate);
        QVERIFY(w->isVisible());
        Type(w->txtMoney, QStringLiteral("7"));
        w->btnSaveQuit->click();
        QVERIFY(!w->isVisible());
        QCOMPARE(f.StoredTransfers(),
                 (QStringList{"2010-05-01|现金|银行存款|1200|存工资", "2010-05-01|现金|银行存款|300.5|",
                              "2010-05-01|现金|银行存款|7|"}));
        // The engine's query was reopened with the page's hidden columns left out.
        QCOMPARE(f.Shown().size(), 3);
        // -1 means the grid has no such column. Reopening the query after a save must not bring it
        // back.
        QCOMPARE(f.trans->grdTrans->fieldColumn(QStringLiteral("applyto")), -1);

        // The next add showing starts the counter again.
        w = TTransFixture::ShowTransEntry(emAdd);
        QCOMPARE(w->windowTitle(), QStringLiteral("墨蕨账簿-转账-增加记录"));
        // The counter begins at 1, and at 1 the title carries no record number.
        QCOMPARE(w->RecordCounter, 1);
        w->reject();
    }

    // An untouched amount is 0, so saving asks before storing it. "No" keeps the window, stores
    // nothing and puts the focus on the amount; "Yes" stores the zero and closes.
    void zeroAmountAsksFirst()
    {
        TTransFixture f;
        TfrmTransInput *w = TTransFixture::ShowTransEntry(emAdd);
        // Queued before the click, because the question is asked and answered while the click is
        // being handled.
        Msg::queueAnswer(Msg::No);
        w->btnSaveQuit->click();
        QCOMPARE(Msg::shownTexts(), QStringList{"请确认是否要输入一条金额为零的记录？"});
        // "No" is the default button, so a stray Enter does not store a zero record.
        QCOMPARE(Msg::shownMessages().first().defaultButton, Msg::No);
        QVERIFY(w->isVisible());
        QCOMPARE(QApplication::focusWidget(), w->txtMoney);
        QVERIFY(f.StoredTransfers().isEmpty());
        Msg::queueAnswer(Msg::Yes);
        w->btnSaveQuit->click();
        QVERIFY(!w->isVisible());
        QCOMPARE(f.StoredTransfers(QStringLiteral("money")), QStringList{"0"});
    }

    void aDatabaseErrorKeepsTheWindow()
    {
        TTransFixture f;
        TfrmTransInput *w = TTransFixture::ShowTransEntry(emAdd);
        Type(w->txtMoney, QStringLiteral("8"));
        Type(w->txtNote, QStringLiteral("还在"));
        // Removes the table while the window is open, so that the insert itself fails after the
        // input has passed its checks.
        ExecSql(MoneyTrans, QStringLiteral("drop table trans"));
        w->btnSaveQuit->click();
        QCOMPARE(Msg::shownMessages().size(), 1);
        QCOMPARE(Msg::shownMessages().first().icon, Msg::Critical);
        QVERIFY(w->isVisible());
        // The typed text survives the error, so the user can try again without entering it anew.
        QCOMPARE(w->txtNote->text(), QStringLiteral("还在"));
        w->reject();
    }

    // The new account is typed into either field, and also into a list that has no accounts at
    // all, where the first one must be accepted too.
    void newAccountsJoinTheList_data()
    {
        QTest::addColumn<QStringList>("accounts");
        QTest::addColumn<bool>("intoTo");
        QTest::newRow("to-account") << TTransFixture::DefaultAccounts() << true;
        QTest::newRow("from-account") << TTransFixture::DefaultAccounts() << false;
        QTest::newRow("empty list") << QStringList{} << true;
    }
    void newAccountsJoinTheList()
    {
        QFETCH(QStringList, accounts);
        QFETCH(bool, intoTo);
        TTransFixture f(accounts);
        TfrmTransInput *w = TTransFixture::ShowTransEntry(emAdd);
        if (accounts.isEmpty()) {
            QCOMPARE(w->cboFromKind->currentText(), QString());
            QCOMPARE(w->cboToKind->count(), 0);
        }
        TPickCombo *typed = intoTo ? w->cboToKind : w->cboFromKind;
        TPickCombo *other = intoTo ? w->cboFromKind : w->cboToKind;
        // Taken before typing, to show that refilling the other field's list does not change its
        // text. The empty list is the hard case: QComboBox selects the first item added to an
        // empty combo by itself, yet the field must stay empty.
        const QString otherText = other->currentText();
        Type(typed, QStringLiteral("支付宝"));
        // Both fields are checked after the typed one has been left, with no save in between:
        // joining the list does not depend on storing a transfer.
        Leave(typed);
        QCOMPARE(TTransFixture::Accounts(), accounts + QStringList{"支付宝"});
        // Both fields offer the new account, each keeping the text it shows.
        QCOMPARE(Items(w->cboFromKind), accounts + QStringList{"支付宝"});
        QCOMPARE(Items(w->cboToKind), accounts + QStringList{"支付宝"});
        QCOMPARE(typed->currentText(), QStringLiteral("支付宝"));
        QCOMPARE(other->currentText(), otherText);
        QVERIFY(Msg::shownTexts().isEmpty());

        // A second new account follows the first.
        if (accounts.isEmpty()) {
            Type(other, QStringLiteral("银行"));
            Leave(other);
            QCOMPARE(TTransFixture::Accounts(), (QStringList{"支付宝", "银行"}));
        }
    }

    // The two account fields treat an apostrophe differently. In the from-account it is refused
    // when the field is left: a message appears, the focus returns and the account list stays as
    // it was. In the to-account it passes and is stored.
    void anApostropheInTheFromAccountIsRefused()
    {
        TTransFixture f;
        TfrmTransInput *w = TTransFixture::ShowTransEntry(emAdd);
        Type(w->cboFromKind, QStringLiteral("Tom's"));
        Leave(w->cboFromKind);
        QCOMPARE(Msg::shownTexts(), QStringList{"输入的内容中有不合法字符，请重新输入。"});
        // The refusal is also recorded in MoneyTrans, outside the window.
        QVERIFY(!MoneyTrans->InputValid);
        QCOMPARE(QApplication::focusWidget(), w->cboFromKind);
        // Waits for the selection, which may arrive only once the event loop has run. Selected
        // text is replaced by the next key typed.
        QTRY_COMPARE(w->cboFromKind->lineEdit()->selectedText(), QStringLiteral("Tom's"));
        QCOMPARE(TTransFixture::Accounts(), TTransFixture::DefaultAccounts());

        // The to-account has no check: the text is not added to the list, the value is kept
        // as typed (bound, never pasted into a statement).
        Msg::clearShown();
        // A listed account replaces the refused text, so that what follows depends on the
        // to-account alone.
        Type(w->cboFromKind, QStringLiteral("现金"));
        Type(w->cboToKind, QStringLiteral("Ann's"));
        Leave(w->cboToKind);
        QVERIFY(Msg::shownTexts().isEmpty());
        QCOMPARE(TTransFixture::Accounts(), TTransFixture::DefaultAccounts());
        Type(w->txtMoney, QStringLiteral("5"));
        w->btnSaveQuit->click();
        QCOMPARE(f.StoredTransfers(QStringLiteral("fromkind, tokind")), QStringList{"现金|Ann's"});
    }

    // The second of two rows is changed, so that writing to the first row, or to both, would be
    // noticed.
    void modifyLoadsAndWritesTheRowUnderTheCursor()
    {
        TTransFixture f;
        f.AddTransfer("2010-01-02", "现金", "银行存款", 100, "一", "本人");
        f.AddTransfer("2010-01-03", "旧账户", "信用卡", 50, "二", "本人");
        f.OpenTrans();
        // The cursor has to be placed before the window is shown, since modifying loads the row
        // under it.
        f.trans->grdTrans->setCurrentShownRow(1);
        TfrmTransInput *w = TTransFixture::ShowTransEntry(emModify);
        QCOMPARE(w->windowTitle(), QStringLiteral("墨蕨账簿-转账-修改记录"));
        QCOMPARE(w->btnSaveQuit->text(), QStringLiteral("修改后确认"));
        QVERIFY(w->btnSaveRecord->isHidden());
        QCOMPARE(QApplication::focusWidget(), w->datDate);
        QCOMPARE(w->datDate->date(), QDate(2010, 1, 3));
        // An account that is no item of the list any more is shown as typed text.
        QCOMPARE(w->cboFromKind->currentText(), QStringLiteral("旧账户"));
        // No item is selected, so the text is all that holds this account. The save has to write
        // the text and not the item at the index.
        QCOMPARE(w->cboFromKind->currentIndex(), -1);
        QCOMPARE(w->cboToKind->currentText(), QStringLiteral("信用卡"));
        QCOMPARE(w->txtMoney->value(), 50.0);
        QCOMPARE(w->txtNote->text(), QStringLiteral("二"));
        Type(w->txtMoney, QStringLiteral("60"));
        w->btnSaveQuit->click();
        QVERIFY(!w->isVisible());
        // What the fields show is written; the columns without a control keep their values.
        QCOMPARE(f.StoredTransfers(QStringLiteral("date, fromkind, tokind, money, note, applyto")),
                 (QStringList{"2010-01-02|现金|银行存款|100|一|本人", "2010-01-03|旧账户|信用卡|60|二|本人"}));
    }
};

MOJUE_TEST_MAIN(TestTransInput)
#include "tst_transinput.moc"
