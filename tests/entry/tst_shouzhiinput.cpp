// The income/expense entry window, driven through its real controls against a registered user.
#include "TestMain.h"

#include "EntryInput.h"
#include "TLedgerFixture.h"
#include "entry/TLedgerFields.h"
#include "platform/TDBGrid.h"
#include "platform/TDateEdit.h"
#include "platform/TNumericEdit.h"
#include "platform/TPickCombo.h"
#include "store/Tools.h"

#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>

namespace {

using EntryInput::CommitInto;
using EntryInput::Leave;
using EntryInput::Pick;
using EntryInput::Type;

// Entries are numbered from 1: key "zhichu" with i = 2 reads entry s2 of section shouzhi_zhichu in
// the user's list file. A missing entry comes back as an empty string, so a check against real
// text then fails instead of matching by accident.
QString ListItem(const QString &key, int i)
{
    return ReadIniString(CurrentUser->ListIni, QStringLiteral("shouzhi_") + key, QStringLiteral("s%1").arg(i),
                         QString());
}
// A missing count reads as 0. The tests take the count before an action and compare with that
// number plus one, so they do not depend on how many entries the list starts with. The same number
// plus one is also the index at which ListItem finds an appended entry.
int ListCount(const QString &key)
{
    return ReadIniInteger(CurrentUser->ListIni, QStringLiteral("shouzhi_") + key, QStringLiteral("count"), 0);
}

} // namespace

// Every test builds its own TLedgerFixture, so the rows it expects are the ones it put in itself.
// The entry window is one object that is shown again and again: a pointer taken at the first
// ShowEntry is still used after a second one. State left over from an earlier showing can
// therefore reach the next, and several tests here exist to pin down what is reset and what is
// kept.
class TestShouZhiInput : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void addShowsTheDefaults()
    {
        TLedgerFixture f;
        // The day has to be fixed before the window is shown, because the showing fills the date
        // field from it.
        f.Today(QDate(2011, 1, 15));
        TfrmShouZhiInput *w = TLedgerFixture::ShowEntry(emAdd);
        QCOMPARE(w->windowTitle(), QStringLiteral("墨蕨账簿-收支-增加记录"));
        QCOMPARE(w->datDate->text(), QStringLiteral("2011-01-15"));
        QCOMPARE(QApplication::focusWidget(), w->datDate);
        QCOMPARE(w->cboKind->currentText(), QStringLiteral("支出"));
        QCOMPARE(w->cboSubKind->currentText(), QStringLiteral("餐饮"));
        QCOMPARE(w->cboPaymode->currentText(), QStringLiteral("现金"));
        QVERIFY(w->cboCardType->isHidden() && w->lblCardType->isHidden());
        QCOMPARE(w->cboCurrencyMark->currentText(), QString());
        // An empty currency counts as not chosen, which leaves the amount to be typed directly
        // instead of being derived from a rate.
        QVERIFY(!w->CurrencyChosen());
        QCOMPARE(w->cboApplyTo->currentText(), QStringLiteral("本人"));
        QCOMPARE(w->btnSaveQuit->text(), QStringLiteral("增加后确认"));
        QVERIFY(!w->btnSaveRecord->isHidden());
        QCOMPARE(w->btnSaveRecord->text(), QStringLiteral("继续增加"));
        QVERIFY(w->btnBudget->isHidden()); // no budget table yet
        QVERIFY(!w->cboRepeat->isEnabled() && w->cboRepeat->count() == 0);
        QVERIFY(!w->txtSource->isEnabled());
        QVERIFY(w->panBudget->isHidden() && w->panelPrice->isHidden());
        QVERIFY(!w->btnSaveQuit->autoDefault() && !w->btnClose->autoDefault());
        // This is the size with the side pages closed and the advanced groups open. Closing the
        // groups brings the height to 374, opening the side pages brings the width to 725;
        // windowSizeIsKeptInMyIni covers both.
        QCOMPARE(w->size(), QSize(511, 511)); // narrow, tall
        w->reject();
    }

    void addWritesEveryBoundColumn()
    {
        TLedgerFixture f;
        TfrmShouZhiInput *w = TLedgerFixture::ShowEntry(emAdd);
        w->datDate->setDate(QDate(2009, 3, 5));
        Type(w->txtMoney, QStringLiteral("12.5"));
        Type(w->txtNote, QStringLiteral("午饭"));
        QTest::mouseClick(w->btnSaveQuit, Qt::LeftButton);
        QVERIFY(!w->isVisible());
        // Stored joins the columns of a row with a bar, so an empty column shows as two bars side
        // by side. Seventeen columns give sixteen bars: the pair after 现金 is the empty cartype,
        // and the five bars at the end stand before the empty source and the four empty marks. A
        // rate and a foreign amount that were never typed are written as 0, not as empty.
        QCOMPARE(f.Stored(QStringLiteral("date, kind, subkind, money, paymode, cartype, note, repeat, currencymark, "
                                         "exchangerate, foreigncurrency, applyto, source, mark1, mark2, mark3, mark4")),
                 QStringList{"2009-03-05|支出|餐饮|12.5|现金||午饭|||0|0|本人|||||"});
        // The engine's query was reopened: the grid shows the new row.
        QCOMPARE(f.ShownDates(), QStringList{"2009-03-05"});
    }

    void aClearedDateIsWrittenEmpty()
    {
        TLedgerFixture f;
        TfrmShouZhiInput *w = TLedgerFixture::ShowEntry(emAdd);
        w->datDate->showCalendar();
        w->datDate->calendarPopup()->findChild<QPushButton *>(QStringLiteral("btnClear"))->click();
        Type(w->txtMoney, QStringLiteral("3"));
        QTest::mouseClick(w->btnSaveQuit, Qt::LeftButton);
        // quote() renders an empty string as '' and a null as the word NULL, so this tells the two
        // apart, which the bare column value might not.
        QCOMPARE(f.Stored(QStringLiteral("quote(date), money")), QStringList{"''|3"});
    }

    void aDatabaseErrorKeepsTheWindowAndItsContents()
    {
        TLedgerFixture f;
        TfrmShouZhiInput *w = TLedgerFixture::ShowEntry(emAdd);
        Type(w->txtMoney, QStringLiteral("12"));
        Type(w->txtNote, QStringLiteral("还在"));
        // Removing the table while the window is open makes the coming insert fail inside the
        // database, after the window's own checks of the input have passed. Nothing can be read
        // back from the table afterwards, so the rest of the test looks at the window and the
        // message.
        ExecSql(MoneyShouZhi, QStringLiteral("drop table shouzhi"));
        QTest::mouseClick(w->btnSaveQuit, Qt::LeftButton);
        QCOMPARE(Msg::shownMessages().size(), 1);
        QCOMPARE(Msg::shownMessages().first().icon, Msg::Critical);
        // The window must stay open with its contents, or the user would have to type the record
        // again after a failed write.
        QVERIFY(w->isVisible());
        QCOMPARE(w->txtNote->text(), QStringLiteral("还在"));
        QCOMPARE(w->txtMoney->value(), 12.0);
        w->reject();
    }

    void enterWalksTheFields()
    {
        TLedgerFixture f;
        TfrmShouZhiInput *w = TLedgerFixture::ShowEntry(emAdd);
        const QList<QWidget *> order{w->datDate, w->cboKind, w->cboSubKind, w->txtMoney, w->cboPaymode, w->txtNote};
        // Six fields need five presses: i runs from 0 to 4, and each pass first checks which field
        // has the focus and then presses Return in it. A field that is skipped or visited twice
        // fails at the pass where the order breaks.
        for (int i = 0; i + 1 < order.size(); ++i) {
            QCOMPARE(QApplication::focusWidget(), order[i]);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        }
        QCOMPARE(QApplication::focusWidget(), w->txtNote); // the hidden card field is skipped
        QVERIFY(w->isVisible());
        // Return only moves the focus. Reaching the note must not have written a record or closed
        // the window on the way.
        QCOMPARE(f.Count(), 0);
        w->reject();
    }

    // An empty message marks a row that is expected to save; its stored column then holds the
    // expected record. The rows with a message expect a refusal, so their stored column stays
    // empty and is not looked at.
    void foreignCurrency_data()
    {
        QTest::addColumn<QString>("rate");
        QTest::addColumn<QString>("foreign");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("stored");
        // With a chosen currency the amount is rate times foreign amount: 2 × 10.5 = 21.
        QTest::newRow("derived amount") << "2"
                                        << "10.5" << QString() << "21|USD|2|10.5";
        QTest::newRow("no rate") << "0"
                                 << "10.5" << LedgerFields::NoRateMessage() << QString();
        QTest::newRow("no foreign amount") << "2"
                                           << "" << LedgerFields::NoForeignAmountMessage() << QString();
    }
    void foreignCurrency()
    {
        QFETCH(QString, rate);
        QFETCH(QString, foreign);
        QFETCH(QString, message);
        QFETCH(QString, stored);
        TLedgerFixture f;
        TfrmShouZhiInput *w = TLedgerFixture::ShowEntry(emAdd);
        // 99 is typed first so that the stored 21 proves the derived amount replaced it. The
        // amount is also not zero, so the question about zero amounts has no reason to appear
        // here.
        Type(w->txtMoney, QStringLiteral("99"));
        Pick(w->cboCurrencyMark, QStringLiteral("USD"));
        QVERIFY(w->CurrencyChosen());
        Type(w->txtExchangeRate, rate);
        Type(w->txtForeignCurrency, foreign);
        QTest::mouseClick(w->btnSaveQuit, Qt::LeftButton);
        if (message.isEmpty()) {
            QCOMPARE(f.Stored(QStringLiteral("money, currencymark, exchangerate, foreigncurrency")),
                     QStringList{stored});
            QVERIFY(Msg::shownTexts().isEmpty());
            return;
        }
        QCOMPARE(Msg::shownTexts(), QStringList{message});
        QCOMPARE(f.Count(), 0);
        // The focus goes to the field that has to be filled in: the rate when it was "0", the
        // foreign amount when that was left empty.
        QCOMPARE(QApplication::focusWidget(),
                 rate == "0" ? static_cast<QWidget *>(w->txtExchangeRate)
                             : static_cast<QWidget *>(w->txtForeignCurrency));
        QVERIFY(w->isVisible());
        w->reject();
    }

    void leavingTheForeignAmountDerivesTheAmount()
    {
        TLedgerFixture f;
        TfrmShouZhiInput *w = TLedgerFixture::ShowEntry(emAdd);
        Pick(w->cboCurrencyMark, QStringLiteral("EUR"));
        Type(w->txtExchangeRate, QStringLiteral("7.5"));
        Type(w->txtForeignCurrency, QStringLiteral("3"));
        // Leaving the field is enough for the derivation, 7.5 × 3 = 22.5. No save is involved, so
        // the user sees the amount before confirming.
        Leave(w->txtForeignCurrency);
        QCOMPARE(w->txtMoney->value(), 22.5);
        w->reject();
    }

    void aNewCurrencyIsAppendedButNotChosen()
    {
        TLedgerFixture f;
        TfrmShouZhiInput *w = TLedgerFixture::ShowEntry(emAdd);
        const int before = ListCount(QStringLiteral("currencymark"));
        Type(w->txtMoney, QStringLiteral("99"));
        Type(w->cboCurrencyMark, QStringLiteral("CHF"));
        // The typed value joins the list when the field is left, not while it is being typed.
        Leave(w->cboCurrencyMark);
        QCOMPARE(ListCount(QStringLiteral("currencymark")), before + 1);
        QCOMPARE(ListItem(QStringLiteral("currencymark"), before + 1), QStringLiteral("CHF"));
        QCOMPARE(w->cboCurrencyMark->currentText(), QStringLiteral("CHF"));
        // The text alone does not make a currency chosen; it has to be picked from the list. This
        // decides whether the save below derives the amount.
        QVERIFY(!w->CurrencyChosen());
        Type(w->txtExchangeRate, QStringLiteral("3"));
        Type(w->txtForeignCurrency, QStringLiteral("5"));
        QTest::mouseClick(w->btnSaveQuit, Qt::LeftButton);
        // Had CHF counted as chosen, the amount would have become 3 × 5 = 15. The typed 99 stays,
        // while the rate and the foreign amount are stored beside it as they are.
        QCOMPARE(f.Stored(QStringLiteral("money, currencymark, exchangerate, foreigncurrency")),
                 QStringList{"99|CHF|3|5"});
    }

    void zeroAmountAsksFirst()
    {
        TLedgerFixture f;
        TfrmShouZhiInput *w = TLedgerFixture::ShowEntry(emAdd);
        // The focus is put on the note so that finding it on the amount later proves that the
        // refused question moved it there.
        w->txtNote->setFocus();
        // The answer has to be queued before the click, because the question is put and answered
        // while the click is being handled.
        Msg::queueAnswer(Msg::No);
        QTest::mouseClick(w->btnSaveQuit, Qt::LeftButton);
        QCOMPARE(Msg::shownTexts(), QStringList{"请确认是否要输入一条金额为零的记录？"});
        // No is the default button, so a hasty Return does not add an empty record.
        QCOMPARE(Msg::shownMessages().first().defaultButton, Msg::No);
        QCOMPARE(f.Count(), 0);
        QCOMPARE(QApplication::focusWidget(), w->txtMoney);
        // The same question comes up for the other save button. Answered with Yes, it stores the
        // zero record, and the window stays open for the next one.
        Msg::queueAnswer(Msg::Yes);
        QTest::mouseClick(w->btnSaveRecord, Qt::LeftButton);
        QCOMPARE(f.Stored(QStringLiteral("money")), QStringList{"0"});
        // The earlier questions are cleared away so that the check below sees only what the
        // negative amount brings up.
        Msg::clearShown();
        // Only an amount of zero is asked about. A negative one is stored without a question and
        // follows the 0 as the second row.
        Type(w->txtMoney, QStringLiteral("-5"));
        QTest::mouseClick(w->btnSaveQuit, Qt::LeftButton);
        QVERIFY(Msg::shownTexts().isEmpty());
        QCOMPARE(f.Stored(QStringLiteral("money")), (QStringList{"0", "-5"}));
    }

    void continuedEntryCountsAndKeepsTheChoices()
    {
        TLedgerFixture f;
        TfrmShouZhiInput *w = TLedgerFixture::ShowEntry(emAdd);
        w->datDate->setDate(QDate(2010, 3, 5));
        // The pay mode comes before the card type, because picking a pay mode with cards shows the
        // card field and fills it with the first entry of its list. In the other order the chosen
        // card would be overwritten.
        Pick(w->cboPaymode, QStringLiteral("借记卡"));
        Pick(w->cboCardType, QStringLiteral("储蓄卡"));
        Pick(w->cboApplyTo, QStringLiteral("子女"));
        Pick(w->cboSubKind, QStringLiteral("交通"));
        for (int i = 1; i <= 3; ++i) {
            Type(w->txtMoney, QString::number(i * 10));
            Type(w->txtNote, QStringLiteral("第%1笔").arg(i));
            // The currency, rate and foreign amount are entered anew in each pass since a save
            // empties them. With a rate of 1 the derived amount equals the typed one, for example
            // 1 × 20 = 20 in the second pass, so the stored amounts hold either way.
            Pick(w->cboCurrencyMark, QStringLiteral("USD"));
            Type(w->txtExchangeRate, QStringLiteral("1"));
            Type(w->txtForeignCurrency, QString::number(i * 10));
            QTest::mouseClick(w->btnSaveRecord, Qt::LeftButton);
        }
        // The title names the record about to be entered, not the number already saved: after
        // three saves it says 4.
        QCOMPARE(w->windowTitle(), QStringLiteral("墨蕨账簿-收支-增加记录-输入第4记录"));
        // What belongs to a single record is emptied after a save: amount, note, currency and
        // rate. What tends to repeat is kept, as the checks from the date down to the applied-to
        // field show.
        QCOMPARE(w->txtMoney->value(), 0.0);
        QCOMPARE(w->txtNote->text(), QString());
        QCOMPARE(w->cboCurrencyMark->currentText(), QString());
        QVERIFY(!w->CurrencyChosen());
        QCOMPARE(w->txtExchangeRate->value(), 0.0);
        QCOMPARE(w->datDate->text(), QStringLiteral("2010-03-05"));
        QCOMPARE(w->cboSubKind->currentText(), QStringLiteral("交通"));
        QCOMPARE(w->cboPaymode->currentText(), QStringLiteral("借记卡"));
        QCOMPARE(w->cboCardType->currentText(), QStringLiteral("储蓄卡"));
        QCOMPARE(w->cboApplyTo->currentText(), QStringLiteral("子女"));
        QCOMPARE(QApplication::focusWidget(), w->datDate);
        QCOMPARE(f.Stored(QStringLiteral("date, subkind, money, cartype, applyto, note")),
                 (QStringList{"2010-03-05|交通|10|储蓄卡|子女|第1笔", "2010-03-05|交通|20|储蓄卡|子女|第2笔",
                              "2010-03-05|交通|30|储蓄卡|子女|第3笔"}));
        // The next add showing starts counting again.
        w->reject();
        TLedgerFixture::ShowEntry(emAdd);
        QCOMPARE(w->windowTitle(), QStringLiteral("墨蕨账簿-收支-增加记录"));
        // The counter starts at 1, and the first record has no number in the title. Without this
        // reset a new showing would go on from 4.
        QCOMPARE(w->RecordCounter, 1);
        w->reject();
    }

    void anApostropheIsRefusedWhereChecked()
    {
        TLedgerFixture f;
        TfrmShouZhiInput *w = TLedgerFixture::ShowEntry(emAdd);
        Type(w->txtNote, QStringLiteral("a'b"));
        Leave(w->txtNote);
        QCOMPARE(Msg::shownTexts(), QStringList{"输入的内容中有不合法字符，请重新输入。"});
        // The refused field takes the focus back, so the user cannot go on to another field with
        // the bad text in place.
        QCOMPARE(QApplication::focusWidget(), w->txtNote);
        // The comparison is retried while events run, because the text need not be selected by the
        // time the focus is back. With everything selected, the next key replaces the refused
        // text.
        QTRY_COMPARE(w->txtNote->selectedText(), QStringLiteral("a'b"));
        QVERIFY(!MoneyShouZhi->InputValid);
        // A sub-kind with an apostrophe is refused and never reaches the pick list.
        const int before = ListCount(QStringLiteral("zhichu"));
        // The note is put right first, so that the second message can come only from the sub-kind.
        Type(w->txtNote, QStringLiteral("ab"));
        Type(w->cboSubKind, QStringLiteral("x'y"));
        Leave(w->cboSubKind);
        QCOMPARE(Msg::shownTexts().size(), 2);
        QCOMPARE(QApplication::focusWidget(), w->cboSubKind);
        // The check has to come before the append. Otherwise the list would keep a value that the
        // field itself refuses.
        QCOMPARE(ListCount(QStringLiteral("zhichu")), before);
        w->reject();
    }

    void newValuesGoToTheirLists()
    {
        TLedgerFixture f;
        TfrmShouZhiInput *w = TLedgerFixture::ShowEntry(emAdd);
        // Income and expense have separate sub-kind lists. Both are counted so that the test can
        // show the new value went to one and left the other alone.
        const int shouru = ListCount(QStringLiteral("shouru"));
        const int zhichu = ListCount(QStringLiteral("zhichu"));
        Pick(w->cboKind, QStringLiteral("收入"));
        // Picking a kind swaps the sub-kind list and selects its first entry, so no expense
        // sub-kind is left standing under an income record.
        QCOMPARE(w->cboSubKind->currentText(), ListItem(QStringLiteral("shouru"), 1));
        QVERIFY(!w->btnBudget->isEnabled());
        Type(w->cboSubKind, QStringLiteral("稿费"));
        Leave(w->cboSubKind);
        QCOMPARE(ListCount(QStringLiteral("shouru")), shouru + 1);
        QCOMPARE(ListItem(QStringLiteral("shouru"), shouru + 1), QStringLiteral("稿费"));
        QCOMPARE(ListCount(QStringLiteral("zhichu")), zhichu);
        QCOMPARE(w->cboSubKind->currentText(), QStringLiteral("稿费"));
        // After the append the text is on show without being a selected item, the same state a
        // newly typed currency is left in.
        QVERIFY(!w->cboSubKind->HasSelectedItem());

        const int decard = ListCount(QStringLiteral("decard"));
        Pick(w->cboPaymode, QStringLiteral("借记卡"));
        QVERIFY(!w->cboCardType->isHidden());
        QCOMPARE(w->cboCardType->currentText(), ListItem(QStringLiteral("decard"), 1));
        Type(w->cboCardType, QStringLiteral("新工资卡"));
        Leave(w->cboCardType);
        QCOMPARE(ListItem(QStringLiteral("decard"), decard + 1), QStringLiteral("新工资卡"));
        // Going back to cash hides the card field and empties it as well, so that no card is
        // stored with a cash record.
        Pick(w->cboPaymode, QStringLiteral("现金"));
        QVERIFY(w->cboCardType->isHidden());
        QCOMPARE(w->cboCardType->currentText(), QString());

        // The program setting a selection runs no click handler.
        w->cboKind->setCurrentIndex(w->cboKind->findText(QStringLiteral("支出")));
        // The kind now reads 支出, but the sub-kind is still the one typed for income. Had the click
        // handler run, the first entry of the expense list would stand here. Code that sets the
        // kind must therefore set the sub-kind itself.
        QCOMPARE(w->cboSubKind->currentText(), QStringLiteral("稿费"));
        w->cboPaymode->setCurrentIndex(w->cboPaymode->findText(QStringLiteral("信用卡")));
        // It is the same for the pay mode: a card mode set by the program does not bring up the
        // card field.
        QVERIFY(w->cboCardType->isHidden());
        w->reject();
    }

    // A new value that list.ini would not give back as typed (a character GBK cannot hold, a
    // double quote) is stored in its record as typed but joins no pick list. Typed by keys and by
    // an input method.
    void aNewValueTheListCannotKeepStaysInItsRecordOnly_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("inputMethod");
        QTest::newRow("Korean, keys") << QStringLiteral("여행") << false;
        QTest::newRow("Korean, input method") << QStringLiteral("여행") << true;
        // The first character lies outside the basic plane and takes two QChars, so this
        // three-character text has a length of four. Code that handles one QChar at a time would
        // split it.
        QTest::newRow("beyond the basic plane") << QStringLiteral("𠮷野家") << true;
        QTest::newRow("double quotes") << QStringLiteral("\"聚餐\"") << false;
    }
    void aNewValueTheListCannotKeepStaysInItsRecordOnly()
    {
        QFETCH(QString, text);
        QFETCH(bool, inputMethod);
        TLedgerFixture f;
        TfrmShouZhiInput *w = TLedgerFixture::ShowEntry(emAdd);
        const int zhichu = ListCount(QStringLiteral("zhichu"));
        // The whole file is compared later, not just the count, so a half-written entry or a
        // rewritten section would show up too.
        const QByteArray listIni = TestEnv::readFile(CurrentUser->ListIni);
        // Keys and input-method commits reach a control as different events, so the field has to
        // recognise a new value whichever way it came in.
        if (inputMethod)
            CommitInto(w->cboSubKind, text);
        else
            Type(w->cboSubKind, text);
        Leave(w->cboSubKind);
        QCOMPARE(ListCount(QStringLiteral("zhichu")), zhichu);
        QCOMPARE(TestEnv::readFile(CurrentUser->ListIni), listIni);
        QCOMPARE(w->cboSubKind->currentText(), text);
        // An amount other than zero keeps the save clear of the zero question.
        Type(w->txtMoney, QStringLiteral("8"));
        QTest::mouseClick(w->btnSaveQuit, Qt::LeftButton);
        QCOMPARE(f.Stored(QStringLiteral("subkind, money")), QStringList{text + QStringLiteral("|8")});
    }

    void modifyShowsAndUpdatesTheRow()
    {
        TLedgerFixture f;
        f.AddRow("2010-03-01", "支出", 10, "早饭");
        const int id = f.AddRow("2010-03-02", "收入", 5000, "三月工资", "工资");
        f.Open();
        // Rows count from 0, so this is the second one, 2010-03-02. It has to be set before the
        // window is shown, because a modify showing loads the row under the grid's cursor.
        f.page->grdShouZhi->setCurrentShownRow(1);
        TfrmShouZhiInput *w = TLedgerFixture::ShowEntry(emModify);
        QCOMPARE(w->windowTitle(), QStringLiteral("墨蕨账簿-收支-修改记录"));
        QCOMPARE(w->btnSaveQuit->text(), QStringLiteral("修改后确认"));
        QVERIFY(w->btnSaveRecord->isHidden());
        QCOMPARE(w->datDate->text(), QStringLiteral("2010-03-02"));
        QCOMPARE(w->cboKind->currentText(), QStringLiteral("收入"));
        QCOMPARE(w->cboSubKind->currentText(), QStringLiteral("工资"));
        QCOMPARE(w->txtMoney->value(), 5000.0);
        QCOMPARE(w->txtNote->text(), QStringLiteral("三月工资"));
        QVERIFY(!w->btnBudget->isEnabled());
        Type(w->txtMoney, QStringLiteral("5100"));
        QTest::mouseClick(w->btnSaveQuit, Qt::LeftButton);
        QVERIFY(!w->isVisible());
        // Both rows are read back to prove that the update touched the chosen one alone. The
        // expression id - 1 relies on the fixture giving the two rows consecutive ids.
        QCOMPARE(f.Stored(QStringLiteral("id, date, kind, subkind, money, note")),
                 (QStringList{QStringLiteral("%1|2010-03-01|支出|餐饮|10|早饭").arg(id - 1),
                              QStringLiteral("%1|2010-03-02|收入|工资|5100|三月工资").arg(id)}));
    }

    void modifyWithoutARowChangesNothing()
    {
        TLedgerFixture f;
        f.AddRow("2010-03-01", "支出", 10, "早饭");
        f.AddRow("2010-03-02", "支出", 20, "午饭");
        f.Open();
        f.page->grdShouZhi->setCurrentShownRow(1);
        TfrmShouZhiInput *w = TLedgerFixture::ShowEntry(emModify); // loads the id of 午饭
        w->reject();
        // A search that finds nothing: the grid has no row under its cursor.
        f.page->txtSZSearchNoteKeyword->setText(QStringLiteral("没有这样的"));
        f.page->btnSZSearchNote->click();
        // The command is disabled without a row, so the test shows the window directly to reach
        // the check that lies behind it.
        QVERIFY(!f.main->Action("actEditRecord")->isEnabled());
        const QStringList before = f.Stored(QStringLiteral("*"));
        // The window still exists from the first showing, when it loaded the id of 午饭. If that id
        // survived, the 99 typed next would be written into that row.
        TLedgerFixture::ShowEntry(emModify);
        Type(w->txtMoney, QStringLiteral("99"));
        QTest::mouseClick(w->btnSaveQuit, Qt::LeftButton);
        QCOMPARE(f.Stored(QStringLiteral("*")), before);
        QCOMPARE(Msg::shownTexts().size(), 1); // the engine's "no record to modify"
        w->reject();
    }

    void aPlanCopyIsNotModifiedHere()
    {
        TLedgerFixture f;
        // The last argument fills the source column, and a row with a source is what the window
        // refuses to modify.
        f.AddRow("2010-03-01", "支出", 10, "早饭", "餐饮", "方案A");
        f.Open();
        const QStringList before = f.Stored(QStringLiteral("*"));
        // ShowEntry is not used here because the window does not stay open. The mode has to be set
        // before show(), since the showing acts on it.
        MoneyShouZhi->EditMode = emModify;
        TfrmShouZhiInput *w = frmShouZhiInput;
        w->show(); // it closes itself right after it has appeared
        QCOMPARE(Msg::shownTexts(), QStringList{TfrmShouZhiInput::PlanEntryMessage()});
        // The close happens after show() has returned, so the check waits while events are
        // handled.
        QTRY_VERIFY(!w->isVisible());
        QCOMPARE(f.Stored(QStringLiteral("*")), before);
        QCOMPARE(w->txtSource->text(), QString()); // emptied by the close
    }

    void windowSizeIsKeptInMyIni()
    {
        TLedgerFixture f;
        TfrmShouZhiInput *w = TLedgerFixture::ShowEntry(emAdd);
        QVERIFY(w->pageShouzhi->isHidden());
        QTest::mouseClick(w->btnExtendWin, Qt::LeftButton);
        QCOMPARE(w->width(), 725);
        QVERIFY(!w->pageShouzhi->isHidden());
        QCOMPARE(w->pageShouzhi->currentWidget(), w->tabSZFastInputSetup);
        // The second click takes the width back, so that the close below stores both switches as
        // off.
        QTest::mouseClick(w->btnExtendWin, Qt::LeftButton);
        QTest::mouseClick(w->btnShowAdvancedInput, Qt::LeftButton);
        QCOMPARE(QApplication::focusWidget(), w->datDate); // the size buttons never take the focus
        w->close();
        // The default "?" tells a stored 0 from a key that was never written.
        QCOMPARE(ReadIniString(CurrentUser->MyIni, "shouzhi", "showextendwin", "?"), QStringLiteral("0"));
        QCOMPARE(ReadIniString(CurrentUser->MyIni, "shouzhi", "showadvancedinput", "?"), QStringLiteral("0"));
        TLedgerFixture::ShowEntry(emAdd);
        QCOMPARE(w->size(), QSize(511, 374));
        QVERIFY(w->groupForeignCurrency->isHidden() && w->groupAdvance->isHidden());
        QTest::mouseClick(w->btnExtendWin, Qt::LeftButton);
        w->reject();
        TLedgerFixture::ShowEntry(emAdd);
        // Width and height are remembered apart: the side pages are open again at 725 while the
        // advanced groups stay closed at 374. This showing followed a reject(), so that way out
        // stores the sizes just as close() does.
        QCOMPARE(w->size(), QSize(725, 374));
        w->reject();
    }

    void bothPanelsStartHiddenAtEveryShowing()
    {
        TLedgerFixture f;
        TfrmShouZhiInput *w = TLedgerFixture::ShowEntry(emAdd);
        w->panelPrice->show();
        w->panBudget->show();
        // The flag is set together with the panel, as if the price panel were in use. Both must be
        // reset at the next showing, or the flag would claim a panel that is not on show.
        w->PricePanelShown = true;
        w->hide(); // a close that bypasses the window's close steps
        TLedgerFixture::ShowEntry(emAdd);
        QVERIFY(w->panelPrice->isHidden());
        QVERIFY(w->panBudget->isHidden());
        QVERIFY(!w->PricePanelShown);
        w->reject();
    }
};

// The moc output is included below because the Q_OBJECT class is defined in this source file;
// without it the class has no meta-object code to link with.
MOJUE_TEST_MAIN(TestShouZhiInput)
#include "tst_shouzhiinput.moc"
