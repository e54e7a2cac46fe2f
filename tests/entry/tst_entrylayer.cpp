// The layer every entry window stands on: the pick combo box, the field-exit rule, Enter moving
// on, the date field, and the shared captions, questions and close steps.
#include "TestMain.h"

#include "entry/TEntryForm.h"
#include "platform/Clock.h"
#include "platform/Messages.h"
#include "platform/TDateEdit.h"
#include "platform/TFieldExit.h"
#include "platform/TListWidgets.h"
#include "platform/TPickCombo.h"
#include "store/Tools.h"
#include "store/uMainClass.h"

#include <QCalendarWidget>
#include <QFrame>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The pick-list load of every window (FillCombo of TMain::ListItems) from a list.ini of its own.
void Load(QComboBox *combo, const QStringList &items, bool selectFirst)
{
    // The directory is static, so every call writes to the same list.ini and the folder is removed
    // when the process ends.
    static QTemporaryDir dir;
    const QString ini = dir.path() + QStringLiteral("/list.ini");
    // Items are numbered from 1: two items give count=2, s1 and s2. An empty list writes only
    // count=0, and s1 and s2 from an earlier call stay in the file, so the count is what marks the
    // list as empty.
    WriteIniInteger(ini, "t_list", "count", int(items.size()));
    for (int i = 0; i < items.size(); ++i)
        WriteIniString(ini, "t_list", QStringLiteral("s%1").arg(i + 1), items[i]);
    FillCombo(combo, TMain::ListItems("t", "list", ini), selectFirst);
}

// A small entry window: an edit, an editable pick combo, a plain edit and a button.
class TestForm : public TEntryForm {
public:
    // The controls are created in the order in which the tests expect Tab and Enter to visit them:
    // edit, combo box, note, button. FinishSetup comes last, once they all exist and are bound and
    // watched.
    TestForm()
    {
        auto *layout = new QVBoxLayout(this);
        first = new QLineEdit(this);
        first->setObjectName(QStringLiteral("txtFirst"));
        combo = new TPickCombo(this);
        combo->setObjectName(QStringLiteral("cboPick"));
        combo->SetTyping(true, 40);
        Load(combo, {QStringLiteral("USD"), QStringLiteral("EUR")}, false);
        note = new QLineEdit(this);
        note->setObjectName(QStringLiteral("txtNote"));
        button = new QPushButton(QStringLiteral("确认"), this);
        // The casts give the braced list one element type; without them the loop could not deduce
        // it from three different widget classes.
        for (QWidget *w : {static_cast<QWidget *>(first), static_cast<QWidget *>(combo), static_cast<QWidget *>(note),
                           static_cast<QWidget *>(button)})
            layout->addWidget(w);
        // Only the three fields are bound and watched. The button is neither, so it has no Tag and
        // leaving it is not logged.
        BindColumn(first, 1002);
        BindColumn(combo, 1003);
        BindColumn(note, 1003); // a second control with the same Tag, bound later
        WatchExit(first);
        WatchExit(combo);
        WatchExit(note);
        // The exit is logged before the text is checked, so a refused exit still leaves its entry.
        // The focus goes back only when the refusal was really shown.
        connect(this, &TEntryForm::fieldExit, this, [this](QWidget *f) {
            events << QStringLiteral("exit:") + f->objectName();
            if (ShowApostropheRefusal(f))
                TFieldExit::ReturnFocus(f);
        });
        // All the signals append to the same list as the exits, which lets a test compare their
        // order as well as their number.
        connect(combo, &TPickCombo::notInList, this,
                [this](const QString &t) { events << QStringLiteral("notinlist:") + t; });
        connect(combo, &TPickCombo::click, this, [this] { events << QStringLiteral("click"); });
        connect(button, &QPushButton::clicked, this, [this] { events << QStringLiteral("button"); });
        FinishSetup();
    }
    QLineEdit *first;
    TPickCombo *combo;
    QLineEdit *note;
    QPushButton *button;
    // This log also fills while a test sets up its focus and text, so tests that compare it whole
    // clear it just before the step they measure.
    QStringList events;
    // The two counters are raised by the FormShow and FormClose overrides, so a test can tell that
    // each step ran exactly once per opening or closing.
    int shows = 0;
    int closes = 0;

protected:
    void FormShow() override { ++shows; }
    void FormClose() override { ++closes; }
};

// QApplication::focusWidget() is null while no window of the program is active, so tests that
// check the focus must wait for activation, not just call show().
void showActive(QWidget *w)
{
    w->show();
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
}

} // namespace

// Most tests here work on a TestForm, or on a combo box or date field placed inside one, and read
// the outcome from its event log, the focus and the recorded messages.
class TestEntryLayer : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls init before every test function and every data row, so message counts start
    // from zero each time.
    void init() { Msg::clearShown(); }

    void pickComboClickOnlyOnUserPick()
    {
        TestForm f;
        showActive(&f);
        TPickCombo list(&f);
        Load(&list, {QStringLiteral("现金"), QStringLiteral("信用卡")}, true);
        int clicks = 0;
        connect(&list, &TPickCombo::click, &f, [&clicks] { ++clicks; });
        // The load selected index 0; code now moves to 1 and back to 0. Both are real changes of
        // selection, yet neither may count as a click.
        list.setCurrentIndex(1);
        list.SelectItemNoCase(QStringLiteral("现金"));
        QCOMPARE(clicks, 0);
        // A child created after its parent was shown stays hidden, and a hidden widget cannot take
        // the focus, so it is shown before the key is sent.
        list.show();
        list.setFocus();
        QTest::keyClick(&list, Qt::Key_Down);
        QCOMPARE(list.currentText(), QStringLiteral("信用卡"));
        QCOMPARE(clicks, 1);
    }

    void pickComboSelectionKeepsTypedText()
    {
        TPickCombo c;
        c.SetTyping(true);
        // JPY is in neither list. A load without selectFirst leaves it standing with no item
        // selected, while the next load, with selectFirst, replaces it with USD.
        c.setEditText(QStringLiteral("JPY"));
        Load(&c, {QStringLiteral("USD"), QStringLiteral("EUR")}, false);
        QCOMPARE(c.currentText(), QStringLiteral("JPY"));
        QVERIFY(!c.HasSelectedItem());
        Load(&c, {QStringLiteral("USD"), QStringLiteral("EUR")}, true);
        QCOMPARE(c.currentText(), QStringLiteral("USD"));
        QVERIFY(c.HasSelectedItem());
        c.setEditText(QStringLiteral("自己打的"));
        c.SelectNone();
        QCOMPARE(c.currentText(), QStringLiteral("自己打的"));
        QVERIFY(!c.HasSelectedItem());
        // An empty pick list changes nothing at all.
        c.setCurrentIndex(1);
        // Even with selectFirst set, the old two items stay and EUR remains selected at index 1.
        Load(&c, {}, true);
        QCOMPARE(c.count(), 2);
        QCOMPARE(c.currentIndex(), 1);
        QCOMPARE(c.currentText(), QStringLiteral("EUR"));
        // A drop-down list shows no text with no item selected.
        TPickCombo d;
        Load(&d, {QStringLiteral("收入"), QStringLiteral("支出")}, false);
        QCOMPARE(d.currentText(), QString());
        QVERIFY(d.SelectItemNoCase(QStringLiteral("支出")));
        // A failed search does more than return false: it also drops the selection made one line
        // earlier, taking the index from 1 to -1.
        QVERIFY(!d.SelectItemNoCase(QStringLiteral("别的")));
        QCOMPARE(d.currentIndex(), -1);
    }

    void userEditSelectsTheEqualItem()
    {
        TestForm f;
        showActive(&f);
        f.combo->setFocus();
        // Lower-case usd selects USD at index 0, because the comparison ignores case. The
        // Backspace then leaves text that equals no item, and the selection goes with it.
        QTest::keyClicks(f.combo, QStringLiteral("usd"));
        QVERIFY(f.combo->HasSelectedItem());
        QCOMPARE(f.combo->currentIndex(), 0);
        QTest::keyClick(f.combo, Qt::Key_Backspace);
        QVERIFY(!f.combo->HasSelectedItem());
        // A reload with no selection forgets it until the next edit.
        Load(f.combo, {QStringLiteral("USD"), QStringLiteral("EUR")}, true);
        // The text still reads USD, which is an item, but no item counts as selected: a load does
        // not compare text with the list, only a user edit does.
        Load(f.combo, {QStringLiteral("USD"), QStringLiteral("EUR")}, false);
        QVERIFY(!f.combo->HasSelectedItem());
        QCOMPARE(f.combo->currentText(), QStringLiteral("USD"));
    }

    void notInListComesAfterTheExit_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("events");
        QTest::newRow("new value") << QStringLiteral("JPY") << QStringList{"exit:cboPick", "notinlist:JPY"};
        // Typing eur equals EUR apart from case, so it counts as listed and only the exit is
        // reported. Empty text is not reported as a new value either.
        QTest::newRow("item, other case") << QStringLiteral("eur") << QStringList{"exit:cboPick"};
        QTest::newRow("empty") << QString() << QStringList{"exit:cboPick"};
    }
    void notInListComesAfterTheExit()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, events);
        TestForm f;
        showActive(&f);
        f.combo->setFocus();
        // The text is cleared before the log, so whatever clearing or focusing raised is not part
        // of the comparison.
        f.combo->lineEdit()->clear();
        f.events.clear();
        QTest::keyClicks(f.combo, typed);
        QTest::keyClick(f.combo, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), f.note);
        QCOMPARE(f.events, events);
    }

    void focusLostToAnotherWindowIsNoExit()
    {
        TestForm f;
        showActive(&f);
        f.combo->setFocus();
        // The same text followed by Tab gives both an exit and a notInList; here the focus goes to
        // another window instead, and neither may appear.
        QTest::keyClicks(f.combo, QStringLiteral("JPY"));
        f.events.clear();
        QWidget other;
        showActive(&other);
        QVERIFY(f.events.isEmpty());
    }

    void enterMovesOnAndPicksNothing()
    {
        TestForm f;
        showActive(&f);
        f.first->setFocus();
        QTest::keyClick(f.first, Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), f.combo);
        f.combo->lineEdit()->clear();
        QTest::keyClicks(f.combo, QStringLiteral("EUR"));
        // EUR is in the list, so typing it has selected an item; Enter must leave the field
        // without that being reported as a click.
        QTest::keyClick(f.combo, Qt::Key_Enter);
        QCOMPARE(QApplication::focusWidget(), f.note);
        QTest::keyClick(f.note, Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), f.button);
        QVERIFY(!f.events.contains(QStringLiteral("click")));
        QVERIFY(!f.events.contains(QStringLiteral("button")));
        // Enter on the focused button presses it.
        QTest::keyClick(f.button, Qt::Key_Return);
        QVERIFY(!f.events.contains(QStringLiteral("click")));
        // Exactly one press is expected, and the window must stay open, so the key may not also
        // close the form.
        QCOMPARE(f.events.count(QStringLiteral("button")), 1);
        QVERIFY(f.isVisible());
    }

    // The refusal opens a real message box. As under a window manager, the window gets its
    // focus back only some time after the box closed; the field's whole text is selected then.
    void apostropheIsRefusedOnceAndKeepsTheFocus()
    {
        TestForm f;
        showActive(&f);
        // This text is not in the list, so if the combo box were treated as left later on, a
        // notinlist entry would show up in the final log comparison.
        f.combo->lineEdit()->setText(QStringLiteral("新的"));
        f.note->setFocus();
        f.events.clear();
        QTest::keyClicks(f.note, QStringLiteral("a'b"));
        QWidget elsewhere; // where the window system puts the focus while the box closes
        elsewhere.setWindowTitle(QStringLiteral("elsewhere"));
        elsewhere.show();
        QString boxText;
        QWidget *boxParent = nullptr;
        // The timer is queued before the key is sent because the message box runs its own event
        // loop and keyClick returns only after it closes. If no box is open, boxText stays empty
        // and the comparison below fails.
        QTimer::singleShot(0, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return;
            boxText = box->text();
            boxParent = box->parentWidget();
            box->buttons().first()->click();
            // Activating the other window at once keeps the form inactive after the box closes, so
            // the focus has to be returned later, when the form becomes active again.
            elsewhere.activateWindow();
        });
        // The responder is switched off only around this key, so that a real box opens; afterwards
        // messages are recorded again without one.
        Msg::installTestResponder(false);
        QTest::keyClick(f.note, Qt::Key_Backtab);
        Msg::installTestResponder(true);
        QCOMPARE(boxText, QStringLiteral("输入的内容中有不合法字符，请重新输入。"));
        QCOMPARE(boxParent, static_cast<QWidget *>(&f));
        // Pending events run while the form is still inactive, so a focus return that did not wait
        // for activation would already have been spent here.
        QCoreApplication::processEvents();
        f.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&f));
        QCOMPARE(QApplication::focusWidget(), f.note);
        // The selection may arrive after the activation, so it is polled for rather than compared
        // once.
        QTRY_COMPARE(f.note->selectedText(), QStringLiteral("a'b"));
        // Typing replaces the refused text.
        QTest::keyClicks(f.note, QStringLiteral("x"));
        QCOMPARE(f.note->text(), QStringLiteral("x"));
        f.note->setText(QStringLiteral("a'b"));
        f.note->selectAll();
        // With the test responder: the same refusal, recorded.
        QTest::keyClick(f.note, Qt::Key_Backtab);
        // One text is expected although the refusal came twice: the real box, shown with the
        // responder off, is not in the record.
        QCOMPARE(Msg::shownTexts(), QStringList{QStringLiteral("输入的内容中有不合法字符，请重新输入。")});
        QCOMPARE(Msg::shownMessages().first().icon, Msg::Information);
        QCOMPARE(QApplication::focusWidget(), f.note);
        QTRY_COMPARE(f.note->selectedText(), QStringLiteral("a'b"));
        // The combo box that briefly had the focus was not left: no exit, no new list value.
        QCOMPARE(f.events, (QStringList{QStringLiteral("exit:txtNote"), QStringLiteral("exit:txtNote")}));
        // The whole text is selected, so one Backspace empties the field. The new text has no
        // apostrophe, so Tab goes through and the message count stays at 1.
        QTest::keyClick(f.note, Qt::Key_Backspace);
        QTest::keyClicks(f.note, QStringLiteral("ab"));
        QTest::keyClick(f.note, Qt::Key_Tab);
        QCOMPARE(Msg::shownTexts().size(), 1);
        QCOMPARE(QApplication::focusWidget(), f.button);
    }

    void firstBoundControlWins()
    {
        TestForm f;
        // Tag 1003 belongs to both the combo box and the note, and the search returns the one
        // bound first. The note keeps its Tag and still counts among the three bound controls; an
        // unknown Tag gives null.
        QCOMPARE(f.FindControlByTag(1003), static_cast<QWidget *>(f.combo));
        QCOMPARE(f.note->property("tag").toInt(), 1003);
        QCOMPARE(f.FindControlByTag(1009), nullptr);
        QCOMPARE(f.BoundControls().size(), 3);
    }

    void captions_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("counter");
        QTest::addColumn<QString>("caption");
        // In mode 1000 the record number appears only past the first record: 1 adds nothing, 4
        // adds a suffix. In mode 1001 the counter is ignored, so 3 leaves no trace.
        QTest::newRow("add") << "收支" << 1000 << 1 << "墨蕨账簿-收支-增加记录";
        QTest::newRow("add, fourth") << "收支" << 1000 << 4 << "墨蕨账簿-收支-增加记录-输入第4记录";
        QTest::newRow("modify") << "转账" << 1001 << 3 << "墨蕨账簿-转账-修改记录";
    }
    void captions()
    {
        QFETCH(QString, title);
        QFETCH(int, mode);
        QFETCH(int, counter);
        QFETCH(QString, caption);
        QCOMPARE(TEntryForm::EntryCaption(title, mode, counter), caption);
    }

    void zeroAmountQuestion()
    {
        TestForm f;
        showActive(&f);
        f.note->setFocus();
        // The answer has to be queued before the call that asks. No makes the function return
        // false and moves the focus from the note to the field passed in.
        Msg::queueAnswer(Msg::No);
        QVERIFY(!TEntryForm::ConfirmZeroAmount(0.0, f.first));
        QCOMPARE(QApplication::focusWidget(), f.first);
        QCOMPARE(Msg::shownMessages().last().defaultButton, Msg::No);
        QCOMPARE(Msg::shownTexts().last(), QStringLiteral("请确认是否要输入一条金额为零的记录？"));
        Msg::queueAnswer(Msg::Yes);
        QVERIFY(TEntryForm::ConfirmZeroAmount(0.0, f.first));
        // A negative amount is not zero, so it passes without a question, which is why no answer
        // is queued and the count stays at 2.
        QVERIFY(TEntryForm::ConfirmZeroAmount(-5.0, f.first));
        QCOMPARE(Msg::shownTexts().size(), 2);
    }

    void everyCloseRunsTheCloseSteps()
    {
        TestForm f;
        f.show();
        QCOMPARE(f.shows, 1);
        // Three ways of closing are tried in turn: close(), Escape and accept(). Each must run
        // FormClose once, so the counter goes 1, 2, 3, and reopening the same form runs FormShow
        // again.
        f.close();
        QCOMPARE(f.closes, 1);
        showActive(&f);
        QTest::keyClick(&f, Qt::Key_Escape);
        QCOMPARE(f.closes, 2);
        QVERIFY(!f.isVisible());
        f.show();
        f.accept();
        QCOMPARE(f.closes, 3);
        QCOMPARE(f.shows, 3);
        // Push buttons in a QDialog are autoDefault unless told otherwise, and Enter in a field
        // could then press one instead of moving on.
        QVERIFY(!f.button->autoDefault());
    }

    void dateFieldGivesTextOrEmpty()
    {
        // The clock is fixed so that the calendar's today button gives a known date, 2011-01-15.
        Clock::setFixed(QDateTime(QDate(2011, 1, 15), QTime(9, 0)));
        TestForm f;
        showActive(&f);
        TDateEdit d(&f);
        d.show();
        d.setDate(QDate(2009, 3, 5));
        QCOMPARE(d.text(), QStringLiteral("2009-03-05"));
        d.showCalendar();
        // Clearing must show in all three views of the field: empty text, isCleared() true and an
        // invalid date.
        d.calendarPopup()->findChild<QPushButton *>(QStringLiteral("btnClear"))->click();
        QCOMPARE(d.text(), QString());
        QVERIFY(d.isCleared());
        QVERIFY(!d.date().isValid());
        d.showCalendar();
        d.calendarPopup()->findChild<QPushButton *>(QStringLiteral("btnToday"))->click();
        QCOMPARE(d.text(), QStringLiteral("2011-01-15"));
        QVERIFY(!d.calendarPopup()->isVisible());
        // A typed date is completed when the field is left; one that does not exist is refused:
        // the message, the focus back and the text as typed.
        d.setFocus();
        d.selectAll();
        QTest::keyClicks(&d, QStringLiteral("2009-3-5"));
        f.note->setFocus();
        QCOMPARE(d.text(), QStringLiteral("2009-03-05"));
        d.setFocus();
        d.selectAll();
        QTest::keyClicks(&d, QStringLiteral("2009-02-30"));
        // The record is emptied just before the focus moves, so the comparison sees only the
        // message raised by leaving the field.
        Msg::clearShown();
        f.note->setFocus();
        QCOMPARE(d.text(), QStringLiteral("2009-02-30"));
        QCOMPARE(Msg::shownTexts(), QStringList{TDateEdit::ImpossibleDateMessage(QStringLiteral("2009-02-30"))});
        QCOMPARE(QApplication::focusWidget(), &d);
        // While the refused text stands, the field reports itself as not settled; typing an
        // existing date lets the focus leave again.
        QVERIFY(!d.isSettled());
        d.selectAll();
        QTest::keyClicks(&d, QStringLiteral("2009-03-05"));
        f.note->setFocus();
        QCOMPARE(d.text(), QStringLiteral("2009-03-05"));
        d.setFocus();
        QTest::keyClick(&d, Qt::Key_Up);
        QCOMPARE(d.text(), QStringLiteral("2009-03-06"));
        // The fixed time is not tied to any object in this function, so it is replaced with an
        // invalid QDateTime before the test ends.
        Clock::setFixed(QDateTime());
    }
};

MOJUE_TEST_MAIN(TestEntryLayer)
#include "tst_entrylayer.moc"
