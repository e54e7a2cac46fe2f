// Quick-input slots (my.ini [szfastinput], Ctrl+0 to Ctrl+4) and the note suggestions of the
// income/expense entry window.
#include "TestMain.h"

#include "TLedgerFixture.h"
#include "platform/TListWidgets.h"
#include "platform/TNumericEdit.h"
#include "platform/TPickCombo.h"
#include "store/Tools.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

namespace {

// Reads the slot's raw text back from the user's ini. The default "?" marks a missing key, so a
// slot that was never written can't be mistaken for one stored as empty text.
QString Slot(int i)
{
    return ReadIniString(CurrentUser->MyIni, "szfastinput", QStringLiteral("slot%1").arg(i), "?");
}

// Fills the ini as earlier saves would have left it: the count first, then slot0 up to slot(n-1).
// Call it before ShowEntry, as the tests here do, because the window's slot count is checked right
// after it opens. Slot keys beyond the new count are not removed.
void WriteSlots(const QStringList &values)
{
    WriteIniInteger(CurrentUser->MyIni, "szfastinput", "count", values.size());
    for (int i = 0; i < values.size(); ++i)
        WriteIniString(CurrentUser->MyIni, "szfastinput", QStringLiteral("slot%1").arg(i), values[i]);
}

// The texts come in the order of the group's button list, which the tests compare by position with
// slots 0 to 4.
QStringList RadioTexts(TfrmShouZhiInput *w)
{
    QStringList texts;
    for (QAbstractButton *b : w->SlotChoice->buttons())
        texts << b->text();
    return texts;
}

// A text that is not in the list gives index -1 from findText, which clears the selection instead
// of failing here. A misspelt item therefore shows up only in a later comparison.
void SelectBy(TPickCombo *combo, const QString &text)
{
    combo->setCurrentIndex(combo->findText(text));
}

} // namespace

// The tests drive the real entry window from both sides: they seed or read the ini around it, and
// send clicks, keys and input-method events to its fields. Each test ends by rejecting the window,
// so no ledger record is saved; rows needed for the suggestions are added straight through the
// fixture. The window pointer is still used after reject, so closing must not delete the window.
class TestQuickInput : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void noSlotsYet()
    {
        TLedgerFixture f;
        TfrmShouZhiInput *w = TLedgerFixture::ShowEntry(emAdd);
        QCOMPARE(w->SlotCount, 0);
        QCOMPARE(RadioTexts(w),
                 (QStringList{"#0 可以使用", "#1 可以使用", "#2 可以使用", "#3 可以使用", "#4 可以使用"}));
        // QButtonGroup gives -1 when no button is checked: with no slot stored, none is
        // preselected. Once slot 0 exists, the tests expect id 0.
        QCOMPARE(w->SlotChoice->checkedId(), -1);
        QVERIFY(w->SlotButtons().isEmpty());
        // 20 is the height without a row of slot buttons; after the first save the same group must
        // be 50 high.
        QCOMPARE(w->groupSZFastInput->height(), 20);
        w->txtNote->setFocus();
        // With no slot stored, Ctrl+0 must do nothing. An applied slot would move the focus to the
        // amount, so the focus staying in the note shows that nothing ran.
        QTest::keyClick(w->txtNote, Qt::Key_0, Qt::ControlModifier);
        QCOMPARE(QApplication::focusWidget(), w->txtNote);
        w->reject();
    }

    // Saves into an empty set of slots without choosing a radio button, so the window itself has
    // to fall back on slot 0. The ini, the run-time button and label, the radio texts and the
    // focus are then checked, since one save has to update them all.
    void savingSlotZero()
    {
        TLedgerFixture f;
        TfrmShouZhiInput *w = TLedgerFixture::ShowEntry(emAdd);
        SelectBy(w->cboSubKind, QStringLiteral("餐饮"));
        SelectBy(w->cboApplyTo, QStringLiteral("本人"));
        w->txtSZFastInputNote->setText(QStringLiteral("午餐"));
        QTest::mouseClick(w->btnSZFastInputSave, Qt::LeftButton);
        QCOMPARE(Msg::shownTexts(), QStringList{"收支快速输入已经保存。"});
        QVERIFY(Msg::shownMessages().first().onTop);
        QCOMPARE(ReadIniString(CurrentUser->MyIni, "szfastinput", "count", "?"), QStringLiteral("1"));
        // The order is kind, sub-kind, pay mode, card, apply-to, description. Cash has no card, so
        // a single space holds the fourth place; the fields are found by position when the slot is
        // applied.
        QCOMPARE(Slot(0), QStringLiteral("支出,餐饮,现金, ,本人,午餐"));
        QCOMPARE(w->SlotButtons().size(), 1);
        QPushButton *button = w->findChild<QPushButton *>(QStringLiteral("btnSlot0"));
        QVERIFY(button);
        QCOMPARE(button->text(), QStringLiteral("#0"));
        QCOMPARE(button->property("tag").toInt(), 100);
        QCOMPARE(button->parentWidget(), w->groupSZFastInput);
        QLabel *label = w->findChild<QLabel *>(QStringLiteral("lblSlot0"));
        QCOMPARE(label->text(), QStringLiteral("午餐"));
        QCOMPARE(label->property("tag").toInt(), 200);
        QCOMPARE(RadioTexts(w).mid(0, 2), (QStringList{"#0 已使用", "#1 可以使用"}));
        QCOMPARE(w->SlotChoice->checkedId(), 0);
        QCOMPARE(w->groupSZFastInput->height(), 50);
        // After a save the description is emptied and the focus goes to the amount, so a second
        // click on save would ask for a description instead of storing the same one again.
        QCOMPARE(w->txtSZFastInputNote->text(), QString());
        QCOMPARE(QApplication::focusWidget(), w->txtMoney);

        // A card slot stores the card in place of the blank.
        SelectBy(w->cboPaymode, QStringLiteral("信用卡"));
        // Setting the index from code is not a pick by the user, so the pay-mode handler is called
        // by hand. The card 常用信用卡 expected in the slot below is not chosen anywhere in the test.
        w->cboPaymodeClick();
        w->txtSZFastInputNote->setText(QStringLiteral("刷卡"));
        w->SlotChoice->button(1)->setChecked(true);
        QTest::mouseClick(w->btnSZFastInputSave, Qt::LeftButton);
        QCOMPARE(Slot(1), QStringLiteral("支出,餐饮,信用卡,常用信用卡,本人,刷卡"));
        QCOMPARE(w->SlotButtons().size(), 2);
        // Closing the window removes the run-time buttons.
        w->reject();
        QVERIFY(w->SlotButtons().isEmpty());
        // Looking the button up by name shows that it is no longer a child of the window, not
        // merely hidden. A leftover btnSlot0 could be found in place of the new one at the next
        // opening.
        QVERIFY(!w->findChild<QPushButton *>(QStringLiteral("btnSlot0")));
    }

    void slotsStayContiguous()
    {
        TLedgerFixture f;
        WriteSlots({"支出,餐饮,现金, ,本人,午餐"});
        TfrmShouZhiInput *w = TLedgerFixture::ShowEntry(emAdd);
        // Only slot 0 is in use, but number 3 is chosen. The save must go to the first free slot,
        // 1, making the count 2 and leaving slot3 unwritten; slots 0 to count-1 then have no gap.
        w->SlotChoice->button(3)->setChecked(true);
        w->txtSZFastInputNote->setText(QStringLiteral("晚餐"));
        QTest::mouseClick(w->btnSZFastInputSave, Qt::LeftButton);
        QCOMPARE(ReadIniString(CurrentUser->MyIni, "szfastinput", "count", "?"), QStringLiteral("2"));
        QVERIFY(Slot(1).endsWith(QStringLiteral(",晚餐")));
        QCOMPARE(Slot(3), QStringLiteral("?"));
        // A "," cannot be typed into the description.
        w->txtSZFastInputNote->clear();
        w->txtSZFastInputNote->setFocus();
        // The comma separates the fields of a stored slot, so one inside the description would add
        // a field. The key is dropped and the rest is kept: "a,b" becomes "ab".
        QTest::keyClicks(w->txtSZFastInputNote, "a,b");
        QCOMPARE(w->txtSZFastInputNote->text(), QStringLiteral("ab"));
        w->reject();
    }

    void overwriteAndEmptyDescription()
    {
        TLedgerFixture f;
        WriteSlots({"支出,餐饮,现金, ,本人,午餐"});
        // The whole file is kept as bytes, so the later comparison catches any write at all,
        // including one made by opening the window or by the refused save.
        const QByteArray before = TestEnv::readFile(CurrentUser->MyIni);
        TfrmShouZhiInput *w = TLedgerFixture::ShowEntry(emAdd);
        QCOMPARE(w->SlotChoice->checkedId(), 0);
        QTest::mouseClick(w->btnSZFastInputSave, Qt::LeftButton);
        QCOMPARE(Msg::shownTexts(), QStringList{"请输入\"说明\"内容，\r\n作为快速输入编号的说明内容，\r\n帮助记忆。"});
        QCOMPARE(QApplication::focusWidget(), w->txtSZFastInputNote);
        w->txtSZFastInputNote->setText(QStringLiteral("早餐"));
        // The answer has to be queued before the click, because the question is asked and answered
        // while the click is being handled.
        Msg::queueAnswer(Msg::No);
        QTest::mouseClick(w->btnSZFastInputSave, Qt::LeftButton);
        QCOMPARE(Msg::shownTexts().last(), QStringLiteral("您选定的快速输入的编号已经被使用，\r\n是否要覆盖？"));
        QCOMPARE(Msg::shownMessages().last().defaultButton, Msg::No);
        QCOMPARE(TestEnv::readFile(CurrentUser->MyIni), before);
        Msg::queueAnswer(Msg::Yes);
        // The description is not typed again: 早餐 must have survived the No for this save to store
        // it. Overwriting slot 0 leaves the count at 1.
        QTest::mouseClick(w->btnSZFastInputSave, Qt::LeftButton);
        QCOMPARE(Slot(0), QStringLiteral("支出,餐饮,现金, ,本人,早餐"));
        QCOMPARE(ReadIniString(CurrentUser->MyIni, "szfastinput", "count", "?"), QStringLiteral("1"));
        w->reject();
    }

    // Key and modifiers are passed as int and cast back in the test. The rows fix the exact match:
    // a shifted symbol counts only together with Shift, the keypad modifier rules a digit out, and
    // a key for an unused slot does nothing.
    void applyingBySlotKeys_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("applied");
        QTest::newRow("ctrl+0") << int(Qt::Key_0) << int(Qt::ControlModifier) << true;
        // What a keyboard sends for Shift+0: the shifted symbol.
        QTest::newRow("ctrl+shift+0") << int(Qt::Key_ParenRight) << int(Qt::ControlModifier | Qt::ShiftModifier)
                                      << true;
        QTest::newRow("ctrl+shift+1, slot unused")
            << int(Qt::Key_Exclam) << int(Qt::ControlModifier | Qt::ShiftModifier) << false;
        QTest::newRow("ctrl+) without shift") << int(Qt::Key_ParenRight) << int(Qt::ControlModifier) << false;
        QTest::newRow("ctrl+1, slot unused") << int(Qt::Key_1) << int(Qt::ControlModifier) << false;
        QTest::newRow("ctrl+numpad 0") << int(Qt::Key_0) << int(Qt::ControlModifier | Qt::KeypadModifier) << false;
        QTest::newRow("0 alone") << int(Qt::Key_0) << int(Qt::NoModifier) << false;
    }
    void applyingBySlotKeys()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, applied);
        TLedgerFixture f;
        // Kind and pay mode differ from the window's defaults 支出 and 现金, so the rows where nothing
        // may happen can tell an untouched window from an applied slot.
        WriteSlots({"收入,奖金,借记卡,储蓄卡,配偶,年终奖"});
        TfrmShouZhiInput *w = TLedgerFixture::ShowEntry(emAdd);
        QCOMPARE(w->SlotCount, 1);
        w->txtNote->setFocus();
        QTest::keyClick(w->txtNote, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        if (!applied) {
            QCOMPARE(w->cboKind->currentText(), QStringLiteral("支出"));
            QCOMPARE(w->cboPaymode->currentText(), QStringLiteral("现金"));
            QCOMPARE(QApplication::focusWidget(), w->txtNote);
            w->reject();
            return;
        }
        QCOMPARE(w->cboKind->currentText(), QStringLiteral("收入"));
        QCOMPARE(w->cboSubKind->currentText(), QStringLiteral("奖金"));
        QCOMPARE(w->cboPaymode->currentText(), QStringLiteral("借记卡"));
        QVERIFY(!w->cboCardType->isHidden());
        QCOMPARE(w->cboCardType->currentText(), QStringLiteral("储蓄卡")); // after the card list was loaded
        QCOMPARE(w->cboApplyTo->currentText(), QStringLiteral("配偶"));
        // The slot has switched the kind to 收入, and the budget button must follow as it would
        // after a change by hand.
        QVERIFY(!w->btnBudget->isEnabled());
        QCOMPARE(QApplication::focusWidget(), w->txtMoney);
        QCOMPARE(w->txtNote->text(), QString()); // the description goes nowhere
        // The amount's text is selected: what is typed next replaces it.
        QCOMPARE(w->txtMoney->selectedText(), w->txtMoney->text());
        w->reject();
    }

    // After a slot, typing the amount replaces the 0 (by keys or an input method), from any field
    // and by the slot's button as well.
    void theAmountIsReadyForTyping_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<bool>("button");
        QTest::addColumn<bool>("inputMethod");
        QTest::newRow("Ctrl+0 in the note, keys") << "txtNote" << false << false;
        QTest::newRow("Ctrl+0 in the amount, keys") << "txtMoney" << false << false;
        QTest::newRow("Ctrl+0 in the amount, input method") << "txtMoney" << false << true;
        QTest::newRow("slot button") << "txtNote" << true << false;
    }
    void theAmountIsReadyForTyping()
    {
        QFETCH(QString, from);
        QFETCH(bool, button);
        QFETCH(bool, inputMethod);
        TLedgerFixture f;
        WriteSlots({"支出,餐饮,现金, ,本人,午饭"});
        TfrmShouZhiInput *w = TLedgerFixture::ShowEntry(emAdd);
        // The row names the field by its object name, so one test body covers the shortcut pressed
        // in the note and in the amount itself.
        QWidget *field = w->findChild<QWidget *>(from);
        field->setFocus();
        QCOMPARE(w->txtMoney->text(), QStringLiteral("0"));
        if (button)
            QTest::mouseClick(w->SlotButtons().first(), Qt::LeftButton);
        else
            QTest::keyClick(field, Qt::Key_0, Qt::ControlModifier);
        QCOMPARE(QApplication::focusWidget(), w->txtMoney);
        if (inputMethod)
            EntryInput::Commit(w->txtMoney, QStringLiteral("15"));
        else
            EntryInput::TypeText(w->txtMoney, QStringLiteral("15"));
        // The 0 has to be selected when the slot is applied. If the cursor were merely placed in
        // the field, typing 15 would give 150 or 015.
        QCOMPARE(w->txtMoney->text(), QStringLiteral("15"));
        QCOMPARE(w->txtMoney->value(), 15.0);
        w->reject();
    }

    // The second slot has an empty apply-to, written as two commas in a row. The test expects that
    // empty field to be dropped on reading, so 打车 moves up from the sixth place to the apply-to
    // and no description is left for the label. The space stored for a missing card keeps its
    // place for this reason.
    void slotButtonAndFieldShift()
    {
        TLedgerFixture f;
        WriteSlots({"支出,餐饮,现金, ,本人,午餐", "支出,交通,现金, ,,打车"});
        TfrmShouZhiInput *w = TLedgerFixture::ShowEntry(emAdd);
        QCOMPARE(w->findChild<QLabel *>(QStringLiteral("lblSlot1"))->text(), QString());
        // An item is selected beforehand, so the check after the click proves that the slot
        // cleared the box and not that it was empty all along.
        SelectBy(w->cboApplyTo, QStringLiteral("子女"));
        QTest::mouseClick(w->findChild<QPushButton *>(QStringLiteral("btnSlot1")), Qt::LeftButton);
        QCOMPARE(w->cboSubKind->currentText(), QStringLiteral("交通"));
        QVERIFY(!w->cboApplyTo->HasSelectedItem()); // "打车" is no apply-to item
        QCOMPARE(QApplication::focusWidget(), w->txtMoney);
        w->reject();
    }

    void noteSuggestions()
    {
        TLedgerFixture f(false);
        f.Open();
        // Notes 饭1 to 饭14 get the dates 2010-03-01 to 2010-03-14, with the day padded to two
        // digits, so a higher number means a newer row.
        for (int i = 1; i <= 14; ++i)
            f.AddRow(QStringLiteral("2010-03-%1").arg(i, 2, 10, QLatin1Char('0')), "支出", i,
                     QStringLiteral("饭%1").arg(i));
        f.AddRow("2009-01-01", "支出", 1, QStringLiteral("饭14")); // an older duplicate
        f.AddRow("2010-04-01", "支出", 1, QStringLiteral("饭3"));  // a newer duplicate
        f.AddRow("2010-04-02", "支出", 1, QStringLiteral("车费"));
        TfrmShouZhiInput *w = TLedgerFixture::ShowEntry(emAdd);
        w->txtNote->setFocus();
        TLedgerFixture::TypeText(w->txtNote, QStringLiteral("饭"));
        // The list comes once typing pauses.
        QVERIFY(w->lstNoteMatch->isHidden());
        QTRY_VERIFY(!w->lstNoteMatch->isHidden());
        // There are 14 different notes with 饭, and the list stops at 12. Each appears once, placed
        // by its newest row: 饭3 leads because of 2010-04-01, 饭14 keeps its place despite the row
        // from 2009, and 饭2 and 饭1, the oldest, drop out.
        QCOMPARE(w->lstNoteMatch->count(), 12);
        QStringList items;
        for (int i = 0; i < w->lstNoteMatch->count(); ++i)
            items << w->lstNoteMatch->item(i)->text();
        QCOMPARE(
            items,
            (QStringList{"饭3", "饭14", "饭13", "饭12", "饭11", "饭10", "饭9", "饭8", "饭7", "饭6", "饭5", "饭4"}));
        QCOMPARE(w->lstNoteMatch->height(), SuggestionListHeight(w->lstNoteMatch, 12));
        QTest::keyClick(w->txtNote, Qt::Key_1);
        QTRY_COMPARE(w->lstNoteMatch->count(), 6); // 饭1, 饭10 .. 饭14
        QCOMPARE(w->lstNoteMatch->height(), SuggestionListHeight(w->lstNoteMatch, 6));

        // Down hands the focus to the list with its first row current, so Return can take it at
        // once.
        QTest::keyClick(w->txtNote, Qt::Key_Down);
        QCOMPARE(QApplication::focusWidget(), w->lstNoteMatch);
        QCOMPARE(w->lstNoteMatch->currentRow(), 0);
        const QString first = w->lstNoteMatch->item(0)->text();
        QTest::keyClick(w->lstNoteMatch, Qt::Key_Return);
        QCOMPARE(w->txtNote->text(), first);
        QVERIFY(w->lstNoteMatch->isHidden());
        QCOMPARE(QApplication::focusWidget(), w->cboCurrencyMark); // the advanced groups are shown

        // Backspace in the list hides it and gives the note field the focus back.
        w->txtNote->setFocus();
        // The note taken above loses its last character, which counts as typing, so the list comes
        // back after the pause.
        QTest::keyClick(w->txtNote, Qt::Key_Backspace);
        QTRY_VERIFY(!w->lstNoteMatch->isHidden());
        QTest::keyClick(w->txtNote, Qt::Key_Down);
        QTest::keyClick(w->lstNoteMatch, Qt::Key_Backspace);
        QVERIFY(w->lstNoteMatch->isHidden());
        QCOMPARE(QApplication::focusWidget(), w->txtNote);
        // Nothing may be selected when the focus returns; otherwise the next key would replace the
        // whole note.
        QCOMPARE(w->txtNote->selectedText(), QString());

        // An empty note hides the list.
        w->txtNote->selectAll();
        QTest::keyClick(w->txtNote, Qt::Key_Delete);
        // Checked at once and without waiting: unlike showing the list, hiding it for an empty
        // note does not depend on the pause.
        QVERIFY(w->lstNoteMatch->isHidden());
        // A double click takes a note too.
        TLedgerFixture::TypeText(w->txtNote, QStringLiteral("车"));
        QTRY_COMPARE(w->lstNoteMatch->count(), 1);
        w->lstNoteMatch->setCurrentRow(0);
        // The signal is emitted directly, so this covers what the window does with a double click,
        // not the mouse handling of the list.
        Q_EMIT w->lstNoteMatch->itemDoubleClicked(w->lstNoteMatch->item(0));
        QCOMPARE(w->txtNote->text(), QStringLiteral("车费"));
        w->reject();
    }

    // An input method sends no key for the Chinese text it commits: the commit alone brings the
    // suggestions.
    void noteSuggestionsFollowAnInputMethodCommit()
    {
        TLedgerFixture f(false);
        f.Open();
        f.AddRow("2010-03-01", "支出", 1, QStringLiteral("中文课本"));
        f.AddRow("2010-03-02", "支出", 1, QStringLiteral("英文课本"));
        TfrmShouZhiInput *w = TLedgerFixture::ShowEntry(emAdd);
        w->txtNote->setFocus();
        // Text still being composed is shown in the field but is not part of text(). The commit
        // replaces it, so the note holds 中文 without the typed letters.
        QInputMethodEvent preedit(QStringLiteral("zhongwen"), {});
        QCoreApplication::sendEvent(w->txtNote, &preedit);
        QInputMethodEvent commit;
        commit.setCommitString(QStringLiteral("中文"));
        QCoreApplication::sendEvent(w->txtNote, &commit);
        QCOMPARE(w->txtNote->text(), QStringLiteral("中文"));
        QTRY_VERIFY(!w->lstNoteMatch->isHidden());
        QCOMPARE(w->lstNoteMatch->count(), 1);
        QCOMPARE(w->lstNoteMatch->item(0)->text(), QStringLiteral("中文课本"));
        w->reject();
    }

    // Suggestions follow every change the user makes, keys and input-method commits alike, and
    // wait for a pause: a burst of typing searches once, for the text as it ends up.
    void noteSuggestionsWaitForAPause()
    {
        TLedgerFixture f(false);
        f.Open();
        f.AddRow("2010-03-01", "支出", 1, QStringLiteral("超市购物"));
        f.AddRow("2010-03-02", "支出", 1, QStringLiteral("超市2"));
        TfrmShouZhiInput *w = TLedgerFixture::ShowEntry(emAdd);
        w->txtNote->setFocus();
        for (const QString &text : {QStringLiteral("超"), QStringLiteral("市")}) {
            QInputMethodEvent commit;
            commit.setCommitString(text);
            QCoreApplication::sendEvent(w->txtNote, &commit);
        }
        QTest::keyClick(w->txtNote, Qt::Key_2);
        QCOMPARE(w->txtNote->text(), QStringLiteral("超市2"));
        // The timer is running and the list still hidden: the search is pending but has not run.
        QVERIFY(w->tmrNoteMatch->isActive());
        QVERIFY(w->lstNoteMatch->isHidden());
        QTRY_VERIFY(!w->lstNoteMatch->isHidden());
        // A search for 超市 would find both rows. Finding one shows that the list was made for the
        // final text 超市2.
        QCOMPARE(w->lstNoteMatch->count(), 1);
        QCOMPARE(w->lstNoteMatch->item(0)->text(), QStringLiteral("超市2"));
        // A text the window sets itself brings no list.
        w->lstNoteMatch->hide();
        w->cboKind->setFocus();
        w->txtNote->setText(QStringLiteral("超市"));
        // The timer is checked rather than the list, because the list would be hidden at this
        // moment even if a search were on its way.
        QVERIFY(!w->tmrNoteMatch->isActive());
        w->reject();
    }
};

// The test class is declared in this source file, so its moc output has to be included here, after
// the class; without it the Q_OBJECT members would have no definition.
MOJUE_TEST_MAIN(TestQuickInput)
#include "tst_quickinput.moc"
