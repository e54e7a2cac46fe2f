// The settings window: its frame and opening, and the pick-list editor with usage counts and
// the renaming of transfer accounts.
#include "TestMain.h"

#include "TSetupFixture.h"
#include "platform/IniFile.h"
#include "store/TIntent.h"
#include "store/uRecovery.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>

#include <csignal>

namespace {

// Shown when a list has been written to list.ini. The tests compare the whole text, and use its
// presence or absence to tell whether a save ran.
const QString kSaved = QStringLiteral("修改保存成功。");
// Asked on renaming a transfer account when stored transfers use the old name. An account without
// transfers is renamed without it, see transferAccountRenameEdgeCases.
const QString kRenameQuestion = QStringLiteral("是否将原先的转账项目名称修改为新的名称？");
// Follows the rename question even when the answer was "否", so it does not show that the transfers
// were changed. The tests read the trans table for that.
const QString kRenameDone = QStringLiteral("转账数据库更新完毕。");

// Builds the expected text of the delete question. The first arg() fills both %1 places with the
// item and the second fills %2, so "项目乙" and 3 give a text naming the item twice and the count
// once. The \r\n breaks are part of the comparison.
QString DeleteQuestion(const QString &item, int count)
{
    return QStringLiteral("发现有包含\"%1\"的记录%2条。\r\n删除\"%1\"项目的话，\r\n"
                          "可能在以后修改这些记录的时候需要重新设定。\r\n您确认一定要删除吗？")
        .arg(item)
        .arg(count);
}

// Removes the modal runner when a test function ends, also when a failed QVERIFY or QCOMPARE
// returns early. Without it a runner holding references to that test's locals could be called
// after they are gone.
struct RunnerReset {
    ~RunnerReset() { Modal::SetTestRunner(nullptr); }
};

} // namespace

// Drives the settings window through its own buttons, radio items and keys, then compares the list
// box, the recorded messages, list.ini, my.ini and the database with what is expected. A test
// stores its starting lists and records through the fixture, chooses a list by index, and queues
// the answer to a question before the action that asks it, as the question is answered inside that
// call. Edits stay in the list box until Save; the transfer accounts differ, as adding or renaming
// one saves at once and may also change transfers and opening balances. Messages, the modal runner
// and the database connection are shared between tests, so they are cleared or restored around
// each use.
class TestSetupLists : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs this before each test function and before each of its data rows, so message
    // counts start at zero.
    void init() { Msg::clearShown(); }

    // The window is first left on another tab and another list, then opened through the main
    // window's command. The checks inside the runner see it while open; those after it read the
    // fixture's window.
    void settingsCommandOpensTheWindowOnTheFirstList()
    {
        TSetupFixture f;
        TSetupFixture::SetList(0, {QStringLiteral("餐饮"), QStringLiteral("交通")});
        QVERIFY(f.main->Action(QStringLiteral("actFuncSetup"))->isEnabled());
        // Tab 2 and list 3 are chosen so that finding tab 0 and list 0 after opening proves a
        // reset. Starting from the defaults would prove nothing.
        f.w->pageSetup->setCurrentIndex(2);
        f.Choose(3);
        int runs = 0;
        Modal::ClearRunDialogs();
        Modal::SetTestRunner([&](QDialog &d) {
            ++runs;
            auto *w = qobject_cast<TfrmSetup *>(&d);
            // QVERIFY and QCOMPARE leave with a plain return on failure, which does not compile in
            // a lambda that returns int. The inner lambda returns nothing, and after a failed
            // check the runner still goes on to close the window.
            [&] {
                QVERIFY(w);
                QCOMPARE(w->windowTitle(), QStringLiteral("墨蕨账簿-设置"));
                QCOMPARE(w->size(), QSize(613, 476));
                QCOMPARE(w->pageSetup->currentIndex(), 0);
                QCOMPARE(w->ShownList(), 0);
            }();
            // The cast gives null when another dialog was opened. The failure is already recorded
            // by then, and the guard keeps the click from crashing the run.
            if (w)
                w->btnClose->click();
            return int(QDialog::Rejected);
        });
        QVERIFY(f.main->RunAction(QStringLiteral("actFuncSetup")));
        Modal::SetTestRunner({});
        // If the command opened no dialog, the checks in the runner would never run and the test
        // would pass without them. The counter rules that out.
        QCOMPARE(runs, 1);
        QCOMPARE(Modal::RunDialogs(), QStringList{QStringLiteral("frmSetup")});
        QCOMPARE(f.Items(), (QStringList{QStringLiteral("餐饮"), QStringLiteral("交通")}));
        QCOMPARE(f.w->lstEditList->currentRow(), 0);
        // Opening and closing the window without changing anything must not ask the main window
        // for a reload.
        QVERIFY(!AppMain->NeedReload);

        // The frame: five tabs in order; the controls of the list tab.
        const QStringList tabs{QStringLiteral("列表内容"), QStringLiteral("收支设置"), QStringLiteral("数据备份和恢复"),
                               QStringLiteral("用户"), QStringLiteral("数据导入")};
        const QStringList names{"tabList", "tabShouZhi", "tabBackup", "tabUser", "tabImport"};
        for (int i = 0; i < tabs.size(); ++i) {
            QCOMPARE(f.w->pageSetup->tabText(i), tabs[i]);
            QCOMPARE(f.w->pageSetup->widget(i)->objectName(), names[i]);
            QVERIFY(f.w->pageSetup->isTabEnabled(i));
        }
        QCOMPARE(f.w->groupListRadio->title(), QStringLiteral("请选择需要修改的列表"));
        const QStringList radios{QStringLiteral("收支-支出列表"),     QStringLiteral("收支-收入列表"),
                                 QStringLiteral("收支-信用卡列表"),   QStringLiteral("收支-借记卡列表"),
                                 QStringLiteral("收支-消费卡列表"),   QStringLiteral("收支-分配到列表"),
                                 QStringLiteral("收支-外币种类列表"), QStringLiteral("转账-转账类别")};
        // The button ids are the list indexes used throughout these tests, so the order here is
        // also the meaning of Choose(n) and Saved(n): 0 is the expense list, 7 the transfer
        // accounts.
        for (int i = 0; i < radios.size(); ++i)
            QCOMPARE(f.w->groupListButtons->button(i)->text(), radios[i]);
        const QList<QPair<const char *, QString>> buttons{{"btnListAdd", QStringLiteral("增加条目")},
                                                          {"btnListEdit", QStringLiteral("修改条目")},
                                                          {"btnListDelete", QStringLiteral("删除条目")},
                                                          {"btnListMoveUp", QStringLiteral("向上移动")},
                                                          {"btnListMoveDown", QStringLiteral("向下移动")},
                                                          {"btnListSave", QStringLiteral("保  存")},
                                                          {"btnClose", QStringLiteral("关闭")}};
        for (const auto &[name, caption] : buttons)
            QCOMPARE(f.w->findChild<QPushButton *>(QString::fromLatin1(name))->text(), caption);
        QCOMPARE(f.w->lblListNote->text(), QStringLiteral("点击\"保存\"按钮后，\n所有的修改才会真正生效。"));
    }

    // Makes one row per entry of TfrmSetup::Lists, named by its key, so a list added to that table
    // is tested without a change here.
    void eachListLoadsAndSavesItsSection_data()
    {
        QTest::addColumn<int>("list");
        for (int i = 0; i < TfrmSetup::ListCount; ++i)
            QTest::addRow("%s", TfrmSetup::Lists[i].Key) << i;
    }
    // Takes a list from having no entries to two saved ones, through the buttons alone, then reads
    // them back through the fixture and straight from the ini section.
    void eachListLoadsAndSavesItsSection()
    {
        QFETCH(int, list);
        TSetupFixture f;
        TSetupFixture::SetList(list, {}); // never saved: no count key
        f.Choose(list);
        QVERIFY(f.Items().isEmpty());
        f.Click(f.w->btnListEdit); // nothing to edit
        QVERIFY(!f.Editor());
        f.Click(f.w->btnListAdd);
        // An added item has no old name. This is what keeps a new transfer account from being
        // treated as a rename.
        QCOMPARE(f.w->OldItemName, QString());
        f.FinishEdit(QStringLiteral("甲"));
        f.Click(f.w->btnListAdd);
        f.FinishEdit(QStringLiteral("乙"));
        QCOMPARE(f.Items(), (QStringList{QStringLiteral("甲"), QStringLiteral("乙")}));
        // A new transfer account saves the list at once; the others wait for Save.
        QCOMPARE(TSetupFixture::Saved(list).size(), list == TfrmSetup::TransList ? 2 : 0);
        // Adding to the transfer accounts has already shown save messages. They are dropped here
        // so that the single message expected next comes from the Save button for all lists.
        Msg::clearShown();
        f.Click(f.w->btnListSave);
        QCOMPARE(Msg::shownTexts(), QStringList{kSaved});
        QCOMPARE(TSetupFixture::Saved(list), (QStringList{QStringLiteral("甲"), QStringLiteral("乙")}));
        // A list's ini section is its prefix and key joined by an underscore. It is built here
        // from the same table the window uses.
        const QString section = QString::fromUtf8(TfrmSetup::Lists[list].Prefix) + QLatin1Char('_')
            + QString::fromUtf8(TfrmSetup::Lists[list].Key);
        // The default of -1 tells a missing count key from a stored 0. After saving 甲 and 乙 the
        // key must hold 2.
        QCOMPARE(ReadIniInteger(CurrentUser->ListIni, section, QStringLiteral("count"), -1), 2);
    }

    // Follows one list through edits that are kept, emptied and cancelled, then leaves it without
    // saving. Each step starts from the list the step before it left, so their order matters.
    void editorClosingAndUnsavedChanges()
    {
        TSetupFixture f;
        TSetupFixture::SetList(1, {QStringLiteral("工资"), QStringLiteral("奖金"), QStringLiteral("利息")});
        f.Choose(1);
        // Edit the first item: the old name is taken for it too; nothing is saved.
        f.EditRow(0, QStringLiteral("薪水"));
        // OldItemName is taken when the editor opens, for row 0 as for other rows. An empty value
        // here would make the edit look like an added item.
        QCOMPARE(f.w->OldItemName, QStringLiteral("工资"));
        QCOMPARE(f.Items(), (QStringList{QStringLiteral("薪水"), QStringLiteral("奖金"), QStringLiteral("利息")}));
        QVERIFY(Msg::shownTexts().isEmpty());
        // An item emptied in the editor goes; an added item cancelled with Escape goes.
        f.EditRow(1, QString());
        QCOMPARE(f.Items(), (QStringList{QStringLiteral("薪水"), QStringLiteral("利息")}));
        // Row 1 is now 利息, as 奖金 was removed just before. A text of blanks alone counts as empty,
        // so this item goes too and one is left.
        f.EditRow(1, QStringLiteral("  "));
        QCOMPARE(f.Items(), QStringList{QStringLiteral("薪水")});
        f.Click(f.w->btnListAdd);
        // The new item is in the list box while its editor is still open, which is why the count
        // is 2 before a name exists. Cancelling has to take it out again.
        QCOMPARE(f.w->lstEditList->count(), 2);
        f.FinishEdit(QString(), true);
        QCOMPARE(f.Items(), QStringList{QStringLiteral("薪水")});
        // An existing item cancelled keeps its text.
        f.SelectRow(0);
        f.Click(f.w->btnListEdit);
        // Text is typed before the Escape, so the unchanged item shows that the typed text was
        // dropped and not merely that nothing was entered.
        f.Editor()->setText(QStringLiteral("别的"));
        f.FinishEdit(QString(), true);
        QCOMPARE(f.Items(), QStringList{QStringLiteral("薪水")});
        // Choosing another list asks about the edits first; "否" drops them.
        Msg::queueAnswer(Msg::No);
        f.Choose(0);
        QCOMPARE(Msg::shownTexts(), QStringList{TfrmSetup::SwitchListQuestion(1, 0)});
        // Returning to list 1 loads it from list.ini again. The three names stored at the start
        // come back because none of the edits was saved, and list 0 had no changes, so no second
        // question is asked.
        f.Choose(1);
        QCOMPARE(f.Items(), (QStringList{QStringLiteral("工资"), QStringLiteral("奖金"), QStringLiteral("利息")}));
        QCOMPARE(Msg::shownTexts().size(), 1);
    }

    // Another list chosen while the list shown has changes not saved asks first, however it is
    // chosen (a click, the arrow keys, Shift+Tab to the list items then Up and Space, Space),
    // also with the last name still in its editor: "是" saves the changes and shows the chosen
    // list, "否" drops them and shows it, "取消" stays on the list with its changes, and closing
    // the window then asks about them. Another tab keeps them without a question.
    void leavingAListWithChangesAsks_data()
    {
        QTest::addColumn<QString>("way");
        QTest::addColumn<bool>("editorOpen");
        QTest::addColumn<int>("chosen");
        QTest::addColumn<int>("answer"); // Msg::None: no question expected
        // Holds the way of choosing, whether the editor is open, and the index of the list chosen.
        // From item 0, Down reaches 1; from the last item, 7, Up reaches 6; Space chooses the item
        // given the focus, here 2.
        const QList<std::tuple<const char *, bool, int>> ways{{"click", false, 1},
                                                              {"click", true, 1},
                                                              {"arrow down", false, 1},
                                                              {"arrow down", true, 1},
                                                              {"tab, arrow and space", false, 6},
                                                              {"space", false, 2}};
        const QList<QPair<const char *, int>> answers{{"save", Msg::Yes}, {"discard", Msg::No}, {"stay", Msg::Cancel}};
        // Six ways times three answers give 18 rows. With the tab change below, which expects no
        // question, there are 19.
        for (const auto &[way, editorOpen, chosen] : ways) {
            for (const auto &[name, answer] : answers)
                QTest::addRow("%s%s, %s", way, editorOpen ? " (editor open)" : "", name)
                    << QString::fromLatin1(way) << editorOpen << chosen << answer;
        }
        QTest::newRow("another tab and back") << "tab page" << false << 0 << int(Msg::None);
    }
    // Adds 宠物 to list 0, leaves the list in the way the row names, and checks the question, the
    // list then shown and list.ini. At the end it closes the window to find out whether changes
    // were still pending.
    void leavingAListWithChangesAsks()
    {
        QFETCH(QString, way);
        QFETCH(bool, editorOpen);
        QFETCH(int, chosen);
        QFETCH(int, answer);
        TSetupFixture f;
        const QStringList before{QStringLiteral("餐饮"), QStringLiteral("交通")};
        const QStringList edited = before + QStringList{QStringLiteral("宠物")};
        TSetupFixture::SetList(0, before);
        TSetupFixture::SetList(1, {QStringLiteral("工资")});
        TSetupFixture::SetList(2, {QStringLiteral("招行卡")});
        // The lists are stored before this call, so that the window loads them. It is shown
        // directly and not through the modal runner, which lets the test send clicks and keys from
        // its own code.
        f.w->PrepareShow();
        f.w->show();
        f.w->activateWindow();
        // Keyboard focus belongs to the active window. Without this wait the focusWidget() checks
        // and the arrow keys below would depend on how fast the window system is.
        QVERIFY(QTest::qWaitForWindowActive(f.w));
        QCOMPARE(f.w->ShownList(), 0);

        // 增加条目, 宠物 typed, and Enter (or the editor left open).
        f.Click(f.w->btnListAdd);
        QVERIFY(f.Editor());
        // insert() puts the text into the editor without ending the edit, so at this point 宠物 is
        // not yet the item's text. The window has to count it as a change anyway.
        if (editorOpen) {
            f.Editor()->insert(QStringLiteral("宠物"));
        } else {
            f.FinishEdit(QStringLiteral("宠物"));
            QCOMPARE(f.Items(), edited);
        }
        Msg::clearShown();
        if (answer != Msg::None)
            Msg::queueAnswer(Msg::Button(answer));

        QAbstractButton *target = f.w->groupListButtons->button(chosen);
        QAbstractButton *first = f.w->groupListButtons->button(0);
        if (way == QLatin1String("click")) {
            QTest::mouseClick(target, Qt::LeftButton);
        } else if (way == QLatin1String("arrow down")) {
            // Clicking the item that is already checked takes the focus from the editor and closes
            // it without choosing another list. The Down key that follows is then the step that
            // changes the list.
            if (editorOpen)
                QTest::mouseClick(first, Qt::LeftButton); // the editor left for the list items
            first->setFocus();
            QTest::keyClick(first, Qt::Key_Down);
        } else if (way == QLatin1String("tab, arrow and space")) {
            // Shift+Tab from the list box reaches the last item, Up the one above it (an unchecked
            // item only moves the focus), Space chooses it.
            f.w->lstEditList->setFocus();
            QTest::keyClick(f.w->lstEditList, Qt::Key_Backtab, Qt::ShiftModifier);
            QAbstractButton *last = f.w->groupListButtons->button(TfrmSetup::ListCount - 1);
            QCOMPARE(QApplication::focusWidget(), last);
            QTest::keyClick(last, Qt::Key_Up);
            QCOMPARE(QApplication::focusWidget(), target);
            // The focus is on item 6 but list 0 is still shown, so moving the focus alone neither
            // asks nor switches. The Space below does both.
            QCOMPARE(f.w->ShownList(), 0);
            QTest::keyClick(target, Qt::Key_Space);
        } else if (way == QLatin1String("space")) {
            target->setFocus();
            QTest::keyClick(target, Qt::Key_Space);
        } else {
            // Going to another tab and back must leave the unsaved item in the list box and ask
            // nothing, because the list shown does not change.
            f.w->pageSetup->setCurrentWidget(f.w->tabUser);
            f.w->pageSetup->setCurrentWidget(f.w->tabList);
        }
        QCoreApplication::processEvents(); // the closed editor's handler is queued
        // Kept as copies, because the checks below choose lists and clear the messages. The number
        // of messages is compared again after returning to list 0, and the file bytes after the
        // window is closed.
        const QList<Msg::Shown> asked = Msg::shownMessages();
        const QByteArray listIni = TestEnv::readFile(CurrentUser->ListIni);

        if (answer == Msg::None) {
            QVERIFY(asked.isEmpty());
            QCOMPARE(f.w->ShownList(), 0);
            QCOMPARE(f.Items(), edited);
            QCOMPARE(TSetupFixture::Saved(0), before);
        } else {
            QVERIFY(!asked.isEmpty());
            QCOMPARE(asked[0].text, TfrmSetup::SwitchListQuestion(0, chosen));
            // The question names the list with the changes and the list chosen.
            QVERIFY(asked[0].text.startsWith(QStringLiteral("软件检测到您修改过\"收支-支出列表\"的内容")));
            QVERIFY(asked[0].text.contains(QStringLiteral("然后显示\"%1\"").arg(target->text())));
            QCOMPARE(asked[0].icon, Msg::Question);
            QCOMPARE(asked[0].buttons, int(Msg::Yes | Msg::No | Msg::Cancel));
            QCOMPARE(asked[0].defaultButton, Msg::Yes);
            if (answer == Msg::Yes) {
                // The question comes first and the save message second. A save before the question
                // would make "否" and "取消" meaningless.
                QCOMPARE(Msg::shownTexts(), (QStringList{TfrmSetup::SwitchListQuestion(0, chosen), kSaved}));
                QCOMPARE(TSetupFixture::Saved(0), edited);
            } else {
                QCOMPARE(asked.size(), 1);
                QCOMPARE(TSetupFixture::Saved(0), before);
            }
            if (answer == Msg::Cancel) {
                // The list stays, with its radio item checked and its changes.
                QCOMPARE(f.w->ShownList(), 0);
                // The click or key had already moved the check mark to the chosen item. After "取消"
                // it has to go back, or the radio items would name a list other than the one
                // shown.
                QVERIFY(first->isChecked());
                QCOMPARE(f.Items(), edited);
                QCOMPARE(QApplication::focusWidget(), f.w->lstEditList);
            } else {
                QCOMPARE(f.w->ShownList(), chosen);
                QVERIFY(target->isChecked());
                // The chosen list must show what list.ini holds for it. Nothing of the list just
                // left, such as 宠物, may be carried into it.
                QCOMPARE(f.Items(), TSetupFixture::Saved(chosen));
                // Back on the first list: what list.ini holds, and nothing more to ask.
                f.Choose(0);
                QCOMPARE(f.Items(), TSetupFixture::Saved(0));
                // Once the changes are saved or dropped, list 0 and the chosen list both count as
                // unchanged, so going back adds no message.
                QCOMPARE(Msg::shownMessages().size(), asked.size());
            }
        }
        // Closing asks only about changes still not saved.
        Msg::clearShown();
        Msg::queueAnswer(Msg::No);
        f.Click(f.w->btnClose);
        // Changes are still unsaved after the tab change and after "取消". After "是" they are in
        // list.ini and after "否" they are gone, so closing asks nothing and the queued answer is
        // not used.
        const bool pending = answer == Msg::None || answer == Msg::Cancel;
        QCOMPARE(Msg::shownTexts(), pending ? QStringList{TfrmSetup::UnsavedListQuestion()} : QStringList());
        QVERIFY(!f.w->isVisible());
        // Closing with "否" writes nothing. The file is compared byte by byte with the copy taken
        // after the first answer, which for "是" already includes 宠物.
        QCOMPARE(TestEnv::readFile(CurrentUser->ListIni), listIni);
    }

    // Closing the window (关闭 or Esc, from any tab) with list changes not saved asks first: "是"
    // saves them and closes, "否" drops them and closes, "取消" goes back to the list with them.
    // Without changes the window closes at once. Text typed in an editor still open counts.
    void closingWithUnsavedChangesAsks_data()
    {
        QTest::addColumn<bool>("escape");
        QTest::addColumn<bool>("editorOpen"); // the last name typed and the editor not left
        QTest::addColumn<int>("answer");      // Msg::None: nothing changed
        // Two ways of closing times four outcomes give eight rows. The two rows with the editor
        // open are added separately, for the close button alone.
        for (const bool escape : {false, true}) {
            const char *way = escape ? "Esc" : "关闭";
            QTest::addRow("%s, save", way) << escape << false << int(Msg::Yes);
            QTest::addRow("%s, discard", way) << escape << false << int(Msg::No);
            QTest::addRow("%s, go back", way) << escape << false << int(Msg::Cancel);
            QTest::addRow("%s, nothing changed", way) << escape << false << int(Msg::None);
        }
        QTest::newRow("关闭 with the editor open, save") << false << true << int(Msg::Yes);
        QTest::newRow("关闭 with the editor open, go back") << false << true << int(Msg::Cancel);
    }
    // Opens the window through the main window's command, so closing acts on a dialog run the
    // usual way. The runner performs the steps and stores what it sees in locals; the comparisons
    // come after the window is gone.
    void closingWithUnsavedChangesAsks()
    {
        QFETCH(bool, escape);
        QFETCH(bool, editorOpen);
        QFETCH(int, answer);
        TSetupFixture f;
        TSetupFixture::SetList(5, {QStringLiteral("本人")});
        // Read after SetList, so it holds the stored list with 本人 alone. "否", "取消" and closing
        // without changes must leave exactly these bytes.
        const QByteArray before = TestEnv::readFile(CurrentUser->ListIni);
        const QStringList added{QStringLiteral("张三"), QStringLiteral("李四"), QStringLiteral("王五")};
        const QStringList withAdded = QStringList{QStringLiteral("本人")} + added;
        QList<Msg::Shown> asked;
        bool open = false;
        QStringList items;
        QWidget *tab = nullptr;
        // Declared after the variables the runner refers to, so it is destroyed before them.
        RunnerReset reset;
        Modal::SetTestRunner([&](QDialog &d) {
            d.activateWindow();
            [&] { QVERIFY(QTest::qWaitForWindowActive(&d)); }();
            // Chosen inside the runner, because opening the window puts it back on list 0 and a
            // choice made earlier would be lost.
            f.Choose(5);
            if (answer != Msg::None) {
                for (const QString &name : added) {
                    f.Click(f.w->btnListAdd);
                    // The first two names are finished as usual. The last, 王五, stays as text in
                    // the open editor, and saving must still store all four items.
                    if (editorOpen && name == added.last())
                        f.Editor()->insert(name);
                    else
                        f.FinishEdit(name);
                }
            }
            // Starting from the user tab shows that "取消" brings the list tab back. With the editor
            // open the list tab stays in front, so that the close click is what ends the edit.
            if (!editorOpen)
                f.w->pageSetup->setCurrentWidget(f.w->tabUser); // closed from another tab
            Msg::clearShown();
            if (answer != Msg::None)
                Msg::queueAnswer(Msg::Button(answer));
            // Escape goes to the widget that has the focus, as a real key press would, and must
            // reach the window from there.
            if (escape)
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            else
                f.Click(f.w->btnClose);
            asked = Msg::shownMessages();
            // Read before the clean-up below closes the window, as this is the value that tells
            // "取消" from the other answers.
            open = d.isVisible();
            items = f.Items();
            tab = f.w->pageSetup->currentWidget();
            // Still open after "取消": a second close answered with "否" ends the dialog without
            // saving. The list.ini comparison for "取消" therefore covers this close too.
            if (open) {
                Msg::queueAnswer(Msg::No);
                f.Click(f.w->btnClose);
            }
            return int(QDialog::Rejected);
        });
        QVERIFY(f.main->RunAction(QStringLiteral("actFuncSetup")));
        if (answer == Msg::None) {
            QVERIFY(asked.isEmpty());
            QVERIFY(!open);
            QCOMPARE(TestEnv::readFile(CurrentUser->ListIni), before);
            return;
        }
        QVERIFY(!asked.isEmpty());
        QCOMPARE(asked[0].text, TfrmSetup::UnsavedListQuestion());
        QCOMPARE(asked[0].icon, Msg::Question);
        QCOMPARE(asked[0].buttons, int(Msg::Yes | Msg::No | Msg::Cancel));
        if (answer == Msg::Yes) {
            // The question and the save message, and no second question: once saved, the window
            // closes without asking again.
            QCOMPARE(asked.size(), 2);
            QCOMPARE(asked[1].text, kSaved);
            QVERIFY(!open);
            QCOMPARE(TSetupFixture::Saved(5), withAdded);
        } else if (answer == Msg::No) {
            QCOMPARE(asked.size(), 1);
            QVERIFY(!open);
            QCOMPARE(TestEnv::readFile(CurrentUser->ListIni), before);
        } else {
            QCOMPARE(asked.size(), 1);
            QVERIFY(open);
            QCOMPARE(items, withAdded);
            QCOMPARE(tab, f.w->tabList);
            QCOMPARE(TestEnv::readFile(CurrentUser->ListIni), before);
        }
    }

    // Moves 本人 through a list of three and tries both ends. The expected order at each check
    // depends on the moves before it.
    void moveUpAndDown()
    {
        TSetupFixture f;
        TSetupFixture::SetList(5, {QStringLiteral("本人"), QStringLiteral("家庭"), QStringLiteral("孩子")});
        f.Choose(5);
        f.SelectRow(0);
        f.Click(f.w->btnListMoveUp); // already first
        QCOMPARE(f.Items(), (QStringList{QStringLiteral("本人"), QStringLiteral("家庭"), QStringLiteral("孩子")}));
        f.Click(f.w->btnListMoveDown);
        f.Click(f.w->btnListMoveDown);
        QCOMPARE(f.Items(), (QStringList{QStringLiteral("家庭"), QStringLiteral("孩子"), QStringLiteral("本人")}));
        // 本人 went from row 0 to 1 to 2, and the current row went with it. If the selection stayed
        // at row 0, the second click would have moved 家庭 instead.
        QCOMPARE(f.w->lstEditList->currentRow(), 2);
        // At row 2 this changes nothing. The following move up takes 本人 to row 1, giving 家庭, 本人,
        // 孩子; a list that wrapped round would give another order.
        f.Click(f.w->btnListMoveDown); // already last
        f.Click(f.w->btnListMoveUp);
        QCOMPARE(f.Items(), (QStringList{QStringLiteral("家庭"), QStringLiteral("本人"), QStringLiteral("孩子")}));
        // Four effective or refused moves later list.ini still has the first order, because moving
        // waits for Save.
        QCOMPARE(TSetupFixture::Saved(5),
                 (QStringList{QStringLiteral("本人"), QStringLiteral("家庭"), QStringLiteral("孩子")}));
        // Nothing selected: the commands change nothing.
        f.w->lstEditList->clearSelection();
        // A list box keeps a current row when its selection is cleared. Row -1 removes that too,
        // so that the commands have no item to act on.
        f.w->lstEditList->setCurrentRow(-1);
        f.Click(f.w->btnListMoveUp);
        f.Click(f.w->btnListDelete);
        QCOMPARE(f.Items(), (QStringList{QStringLiteral("家庭"), QStringLiteral("本人"), QStringLiteral("孩子")}));
        QVERIFY(Msg::shownTexts().isEmpty());
    }

    // The rows cover the eight lists, with a used and an unused item and both answers. The count
    // is the number that must appear in the question.
    void deleteAsksWithTheUsageCount_data()
    {
        QTest::addColumn<int>("list");
        QTest::addColumn<int>("count"); // records using the second item
        QTest::addColumn<int>("answer");
        QTest::newRow("expense used, no") << 0 << 3 << int(Msg::No);
        QTest::newRow("expense used, yes") << 0 << 3 << int(Msg::Yes);
        QTest::newRow("income unused") << 1 << 0 << int(Msg::Yes);
        QTest::newRow("credit card, any pay mode") << 2 << 2 << int(Msg::Yes);
        QTest::newRow("debit card") << 3 << 1 << int(Msg::No);
        QTest::newRow("prepaid card") << 4 << 1 << int(Msg::Yes);
        QTest::newRow("apply to") << 5 << 2 << int(Msg::Yes);
        QTest::newRow("currency") << 6 << 1 << int(Msg::Yes);
        QTest::newRow("transfer account, from only") << 7 << 2 << int(Msg::Yes);
    }
    // Stores count records that use the middle item in the column belonging to the list, plus
    // records that must not be counted, and deletes the item. The question has to show exactly
    // count, and the stored records stay as they are.
    void deleteAsksWithTheUsageCount()
    {
        QFETCH(int, list);
        QFETCH(int, count);
        QFETCH(int, answer);
        TSetupFixture f;
        const QString item = QStringLiteral("项目乙");
        const QString other = QStringLiteral("项目甲");
        TSetupFixture::SetList(list, {other, item, QStringLiteral("项目丙")});
        // Records using the item in the list's usage column, and some that use it elsewhere.
        for (int i = 0; i < count; ++i) {
            // The lists count in different columns: 0 and 1 in subkind, 2 to 4 in cartype, 5 in
            // applyto, 6 in currencymark, and 7 on the paying side of the transfers. The item is
            // put into that column and harmless values into the others.
            switch (list) {
            case 0:
            case 1:
                f.AddLedgerRow(item);
                break;
            case 2:
                // One record is paid by credit card and the other in cash, both with the same card
                // name. The expected count of 2 shows that the pay mode does not filter the credit
                // card count.
                f.AddLedgerRow(QStringLiteral("餐饮"), item,
                               i == 0 ? QStringLiteral("信用卡") : QStringLiteral("现金"));
                break;
            case 3:
            case 4:
                f.AddLedgerRow(QStringLiteral("餐饮"), item);
                break;
            case 5:
                f.AddLedgerRow(QStringLiteral("餐饮"), QString(), QStringLiteral("现金"), item);
                break;
            case 6:
                f.AddLedgerRow(QStringLiteral("餐饮"), QString(), QStringLiteral("现金"), QStringLiteral("本人"), item);
                break;
            case 7:
                f.AddTransfer(QStringLiteral("2026-03-01"), item, other, 5);
                break;
            }
        }
        // A record that uses the first item in four columns. It would raise the count if the query
        // matched records without comparing the name.
        f.AddLedgerRow(other, other, QStringLiteral("现金"), other, other);
        f.AddTransfer(QStringLiteral("2026-03-02"), other, item, 7); // to-account: not counted
        // Taken before the click and compared after it, so a delete that also cleared the name in
        // old records would be noticed.
        const QStringList ledgerBefore = f.Stored(QStringLiteral("subkind, cartype, applyto, currencymark"));
        const QStringList transBefore = f.StoredTransfers();

        f.Choose(list);
        f.SelectRow(1);
        Msg::queueAnswer(Msg::Button(answer));
        f.Click(f.w->btnListDelete);
        // An unused item is removed without a question, so the answer matters only when count is
        // above 0. In the unused row the queued answer is simply not taken.
        const bool removed = count == 0 || answer == Msg::Yes;
        if (count == 0) {
            QVERIFY(Msg::shownTexts().isEmpty());
        } else {
            const auto shown = Msg::shownMessages();
            QCOMPARE(shown.size(), 1);
            QCOMPARE(shown[0].text, DeleteQuestion(item, count));
            QCOMPARE(shown[0].icon, Msg::Question);
            // "否" is the default, so pressing Enter by habit keeps the item. The rename question
            // has "是" as its default instead.
            QCOMPARE(shown[0].defaultButton, Msg::No);
            QCOMPARE(shown[0].buttons, int(Msg::Yes | Msg::No));
            QCOMPARE(shown[0].caption, QStringLiteral("墨蕨账簿"));
        }
        if (removed) {
            QCOMPARE(f.Items(), (QStringList{other, QStringLiteral("项目丙")}));
            // The item at row 1 is gone and the one above it becomes current, so the next command
            // still has an item to act on.
            QCOMPARE(f.w->lstEditList->currentRow(), 0);
        } else {
            QCOMPARE(f.Items(), (QStringList{other, item, QStringLiteral("项目丙")}));
        }
        // The stored records never change, nor list.ini before Save.
        QCOMPARE(f.Stored(QStringLiteral("subkind, cartype, applyto, currencymark")), ledgerBefore);
        QCOMPARE(f.StoredTransfers(), transBefore);
        QCOMPARE(TSetupFixture::Saved(list), (QStringList{other, item, QStringLiteral("项目丙")}));
    }

    void renamedTransferAccountIsCarriedOver_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<bool>("withOpening");
        QTest::addColumn<int>("answer");
        QTest::newRow("first account, yes") << 0 << true << int(Msg::Yes);
        QTest::newRow("second account, no") << 1 << true << int(Msg::No);
        QTest::newRow("no opening balance, yes") << 1 << false << int(Msg::Yes);
    }
    // Renames an account that occurs as payer, as payee and not at all in three transfers. The
    // list and the opening balance take the new name whatever the answer; the answer decides only
    // about the transfers.
    void renamedTransferAccountIsCarriedOver()
    {
        QFETCH(int, row);
        QFETCH(bool, withOpening);
        QFETCH(int, answer);
        TSetupFixture f;
        const QStringList accounts = TTransFixture::DefaultAccounts();
        const QString old = accounts[row];
        const QString renamed = QStringLiteral("新账户");
        // The third account is not renamed in any row, since row is 0 or 1. It is the other side
        // of the transfers and must come through unchanged.
        const QString other = accounts[2];
        const QString section = QString::fromLatin1(TransBal::FirstMoneySection);
        if (withOpening)
            WriteIniFloat(CurrentUser->MyIni, section, old, 12.34567);
        f.AddTransfer(QStringLiteral("2026-03-01"), old, other, 10);
        f.AddTransfer(QStringLiteral("2026-03-02"), other, old, 20);
        f.AddTransfer(QStringLiteral("2026-03-03"), other, other, 30);

        f.Choose(TfrmSetup::TransList);
        Msg::queueAnswer(Msg::Button(answer));
        f.EditRow(row, renamed);
        QCOMPARE(f.w->OldItemName, old);
        QCOMPARE(f.w->NewItemName, renamed);

        const auto shown = Msg::shownMessages();
        // Question, completion and save message, in this order. The count is 3 for "否" as well,
        // where the second message still appears although the transfers keep the old name.
        QCOMPARE(shown.size(), 3);
        QCOMPARE(shown[0].text, kRenameQuestion);
        QCOMPARE(shown[0].icon, Msg::Question);
        QCOMPARE(shown[0].defaultButton, Msg::Yes);
        QVERIFY(shown[0].onTop);
        QCOMPARE(shown[1].text, kRenameDone);
        QCOMPARE(shown[1].icon, Msg::Information);
        QVERIFY(shown[1].onTop);
        QVERIFY(!shown[2].onTop);
        QCOMPARE(shown[2].text, kSaved);

        QStringList expected = accounts;
        expected[row] = renamed;
        QCOMPARE(TSetupFixture::Saved(TfrmSetup::TransList), expected);
        if (withOpening) {
            // 12.34567 was written and 12.3457 is expected under the new name. The value is
            // compared as text, so a different rounding or a trailing zero would fail.
            QCOMPARE(ReadIniString(CurrentUser->MyIni, section, renamed, QString()), QStringLiteral("12.3457"));
            QVERIFY(!IniValueExists(CurrentUser->MyIni, section, old)); // the balance moved
        } else {
            // Without an opening balance no key may appear under the new name, not even one
            // holding 0.
            QVERIFY(!IniValueExists(CurrentUser->MyIni, section, renamed));
        }
        // After "否" the transfers keep the old name although the list no longer holds it. The
        // third transfer is expected unchanged in both cases.
        const QString now = answer == Msg::Yes ? renamed : old;
        QCOMPARE(f.StoredTransfers(QStringLiteral("fromkind, tokind, money")),
                 (QStringList{now + "|" + other + "|10", other + "|" + now + "|20", other + "|" + other + "|30"}));
    }

    // Makes the second of two updates fail and checks that the first is undone. An account renamed
    // on the paying side alone would split its transfers between two names.
    void renameFailingHalfWayLeavesTheDatabaseUnchanged()
    {
        TSetupFixture f;
        const QStringList accounts = TTransFixture::DefaultAccounts();
        const QString old = accounts[0];
        const QString other = accounts[1];
        f.AddTransfer(QStringLiteral("2026-03-01"), old, other, 10);
        f.AddTransfer(QStringLiteral("2026-03-02"), other, old, 20);
        const QStringList before = f.StoredTransfers(QStringLiteral("fromkind, tokind, money"));
        // The first statement renames the payer column; the second, on the payee column, fails.
        ExecSql(MoneyShouZhi,
                QStringLiteral("create trigger stop_tokind before update of tokind on trans "
                               "begin select raise(abort, 'stopped'); end"));

        f.Choose(TfrmSetup::TransList);
        Msg::queueAnswer(Msg::Yes);
        f.EditRow(0, QStringLiteral("新账户"));

        const auto shown = Msg::shownMessages();
        // The question and the error, with neither the completion nor the save message. The error
        // has to carry the trigger's own text, so the user sees the cause.
        QCOMPARE(shown.size(), 2);
        QCOMPARE(shown[0].text, kRenameQuestion);
        QCOMPARE(shown[1].icon, Msg::Critical);
        QVERIFY2(shown[1].text.contains(QStringLiteral("stopped")), qPrintable(shown[1].text));
        QCOMPARE(f.StoredTransfers(QStringLiteral("fromkind, tokind, money")), before);
        QCOMPARE(TSetupFixture::Saved(TfrmSetup::TransList), accounts);
        // A transaction left open would take in later writes, which would then be lost or
        // committed together with this one.
        QVERIFY(!MoneyShouZhi->Conn->inTransaction());
        // Nor is the opening balance carried over: all or nothing.
        QVERIFY(!IniValueExists(CurrentUser->MyIni, QString::fromLatin1(TransBal::FirstMoneySection),
                                QStringLiteral("新账户")));
    }

    // Renamed onto an account with an opening balance of its own: that balance is not
    // overwritten; the two are added, as the transfers of both accounts now count together.
    void renameOntoAnAccountWithABalanceKeepsBoth_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("onto");
        QTest::addColumn<QString>("ontoBefore"); // "" when the account has no key
        QTest::addColumn<QString>("ontoAfter");
        // The renamed account has 5 and the target 100, so the target must end with 105.
        QTest::newRow("onto an existing balance") << "现金"
                                                  << "银行存款"
                                                  << "100"
                                                  << "105";
        QTest::newRow("onto an account without") << "现金"
                                                 << "信用卡"
                                                 << ""
                                                 << "5";
        // Bank and BANK are the same key in the ini file. Adding old and new here would count the
        // same 5 twice and give 10.
        QTest::newRow("letter case only: the same key") << "Bank"
                                                        << "BANK"
                                                        << ""
                                                        << "5";
    }
    // Gives the first account a balance of 5 and the target its own, if the row has one, then
    // renames the first onto the target and reads the sum.
    void renameOntoAnAccountWithABalanceKeepsBoth()
    {
        QFETCH(QString, from);
        QFETCH(QString, onto);
        QFETCH(QString, ontoBefore);
        QFETCH(QString, ontoAfter);
        TSetupFixture f;
        TTransFixture::SetAccounts({from, QStringLiteral("银行存款"), QStringLiteral("信用卡")});
        const QString section = QString::fromLatin1(TransBal::FirstMoneySection);
        WriteIniFloat(CurrentUser->MyIni, section, from, 5);
        if (!ontoBefore.isEmpty())
            WriteIniString(CurrentUser->MyIni, section, onto, ontoBefore);
        // One transfer from the account is enough to make the rename question appear and to use up
        // the queued answer.
        f.AddTransfer(QStringLiteral("2026-03-01"), from, QStringLiteral("信用卡"), 1);

        f.Choose(TfrmSetup::TransList);
        Msg::queueAnswer(Msg::Yes);
        f.EditRow(0, onto);
        QCOMPARE(ReadIniString(CurrentUser->MyIni, section, onto, QString()), ontoAfter);
        // For a rename of letter case alone, looking up the old name finds the new key, so its
        // absence can be checked only when the two keys really differ.
        if (TransBal::FirstMoneyKey(from).compare(TransBal::FirstMoneyKey(onto), Qt::CaseInsensitive) != 0)
            QVERIFY(!IniValueExists(CurrentUser->MyIni, section, from)); // the balance moved
        QCOMPARE(f.StoredTransfers(QStringLiteral("fromkind")), QStringList{onto});
    }

    // Renamed onto an account the list holds already: one item stays.
    void renameOntoAListedAccountLeavesOneItem()
    {
        TSetupFixture f;
        f.AddTransfer(QStringLiteral("2026-03-01"), QStringLiteral("现金"), QStringLiteral("信用卡"), 1);
        f.Choose(TfrmSetup::TransList);
        Msg::queueAnswer(Msg::Yes);
        f.EditRow(0, QStringLiteral("信用卡"));
        // Row 0 becomes 信用卡 and the 信用卡 that stood at row 2 is dropped. The item stays at the
        // renamed row, ahead of 银行存款.
        const QStringList expected{QStringLiteral("信用卡"), QStringLiteral("银行存款")};
        QCOMPARE(TSetupFixture::Saved(TfrmSetup::TransList), expected);
        QCOMPARE(f.Items(), expected);
        // The transfer ran from 现金 to 信用卡. With the payer renamed both sides now name the same
        // account, and the record is kept.
        QCOMPARE(f.StoredTransfers(QStringLiteral("fromkind, tokind")), QStringList{"信用卡|信用卡"});
    }

    // A renamed account takes its opening balance along: my.ini keeps it under the new name
    // only, so that an account later given the old name again starts from nothing. Nothing is
    // lost: a balance the new name had already is added to, and an item that still bears the
    // old name keeps its own.
    void aRenamedAccountMovesItsOpeningBalance_data()
    {
        QTest::addColumn<QStringList>("accounts");
        QTest::addColumn<QString>("newName");
        QTest::addColumn<QString>("oldBefore"); // "" for no key
        QTest::addColumn<QString>("newBefore");
        QTest::addColumn<int>("answer"); // to the question whether the transfers follow
        QTest::addColumn<QString>("oldAfter");
        QTest::addColumn<QString>("newAfter");
        const QStringList accounts{"银行存款", "现金", "信用卡"};
        QTest::newRow("old key present, transfers follow") << accounts << "工商银行"
                                                           << "50000"
                                                           << "" << int(Msg::Yes) << ""
                                                           << "50000";
        QTest::newRow("old key present, transfers kept") << accounts << "工商银行"
                                                         << "50000"
                                                         << "" << int(Msg::No) << ""
                                                         << "50000";
        QTest::newRow("old key absent") << accounts << "工商银行"
                                        << ""
                                        << "" << int(Msg::Yes) << ""
                                        << "";
        // The two balances are added: 50000 and 200 give 50200, and the old key goes.
        QTest::newRow("new name listed with a balance") << accounts << "现金"
                                                        << "50000"
                                                        << "200" << int(Msg::Yes) << ""
                                                        << "50200";
        // 工商银行 is not in the list, yet my.ini has 1.5 under its name. That amount is added as
        // well: 50000 and 1.5 give 50001.5.
        QTest::newRow("new name with a key of a removed account") << accounts << "工商银行"
                                                                  << "50000"
                                                                  << "1.5" << int(Msg::Yes) << ""
                                                                  << "50001.5";
        // Old and new name share one key, so looking up either finds the same 50000. It must be
        // neither doubled nor erased.
        QTest::newRow("letter case only: one key") << QStringList{"Bank", "现金"} << "BANK"
                                                   << "50000"
                                                   << "" << int(Msg::Yes) << "50000"
                                                   << "50000";
        // One of two equal items is renamed. The other still bears the old name, so the old key
        // stays at 50000 and the new name gets the same amount.
        QTest::newRow("the old name listed twice") << QStringList{"银行存款", "银行存款", "现金"} << "工商银行"
                                                   << "50000"
                                                   << "" << int(Msg::Yes) << "50000"
                                                   << "50000";
    }
    // Sets up exactly the balance keys the row describes, renames row 0 and reads the keys back
    // from the file. The list and the record of unfinished work are checked at the end.
    void aRenamedAccountMovesItsOpeningBalance()
    {
        QFETCH(QStringList, accounts);
        QFETCH(QString, newName);
        QFETCH(QString, oldBefore);
        QFETCH(QString, newBefore);
        QFETCH(int, answer);
        QFETCH(QString, oldAfter);
        QFETCH(QString, newAfter);
        TSetupFixture f;
        TTransFixture::SetAccounts(accounts);
        const QString old = accounts.first();
        const QString myIni = CurrentUser->MyIni;
        const QString section = QString::fromLatin1(TransBal::FirstMoneySection);
        // Clears balances the fixture may have stored, so that the keys below are the only ones.
        // It has to come before the writes.
        EraseIniSection(myIni, section);
        WriteIniFloat(myIni, section, QStringLiteral("现金"), 7); // another account's, untouched
        if (!oldBefore.isEmpty())
            WriteIniString(myIni, section, old, oldBefore);
        // When the new name is 现金 this replaces the 7 written above with 200. The check of 现金
        // further down allows for that by expecting newAfter.
        if (!newBefore.isEmpty())
            WriteIniString(myIni, section, newName, newBefore);
        f.AddTransfer(QStringLiteral("2026-03-01"), old, QStringLiteral("现金"), 10);
        const QByteArray myBefore = TestEnv::readFile(myIni);

        f.Choose(TfrmSetup::TransList);
        Msg::queueAnswer(Msg::Button(answer));
        f.EditRow(0, newName);

        // Joins the values of all keys that match the account, ignoring letter case. No key gives
        // an empty text and one key its value, while two keys differing in case would give
        // something like "50000,50000" and fail, which a normal single read would hide.
        const auto value = [&](const QString &account) {
            IniFile ini(myIni);
            // The key as the file holds it: letter case aside, one line per account.
            QStringList lines;
            for (const QString &key : ini.sectionKeys(section))
                if (key.compare(TransBal::FirstMoneyKey(account), Qt::CaseInsensitive) == 0)
                    lines << ini.value(section, key).value_or(QString());
            return lines.join(QLatin1Char(','));
        };
        QCOMPARE(value(old), oldAfter);
        QCOMPARE(value(newName), newAfter);
        QCOMPARE(value(QStringLiteral("现金")), newName == QStringLiteral("现金") ? newAfter : QStringLiteral("7"));
        if (oldBefore.isEmpty())
            QCOMPARE(TestEnv::readFile(myIni), myBefore); // nothing to carry: my.ini as it was
        // A finished rename leaves no pending entry in the user's directory. One left behind would
        // be taken up by RecoverAll.
        QVERIFY(TIntent::Pending(CurrentUser->UserDir).isEmpty());
        QCOMPARE(TSetupFixture::Saved(TfrmSetup::TransList).first(), newName);
    }

    // A kill at any step of a rename, then the next start: the transfers, the opening balance
    // and the list are wholly as before or wholly renamed, and the user is told when the start
    // finished the rename.
    void aKillAtAnyStepOfARenameLeavesItWholeAfterTheNextStart()
    {
        TSetupFixture f;
        const QString section = QString::fromLatin1(TransBal::FirstMoneySection);
        const QString myIni = CurrentUser->MyIni;
        const QString listIni = CurrentUser->ListIni;
        const QByteArray listBefore = TestEnv::readFile(listIni);
        WriteIniFloat(myIni, section, QStringLiteral("现金"), 5);
        WriteIniFloat(myIni, section, QStringLiteral("银行存款"), 100);
        const QByteArray myBefore = TestEnv::readFile(myIni);
        // Puts both ini files and the transfers back to the starting state. It is needed in every
        // round, because a round may end with the rename completed by the recovery.
        const auto reset = [&] {
            QVERIFY(TestEnv::writeFile(listIni, listBefore));
            QVERIFY(TestEnv::writeFile(myIni, myBefore));
            ExecSql(MoneyShouZhi, QStringLiteral("delete from trans"));
            f.AddTransfer(QStringLiteral("2026-03-01"), QStringLiteral("现金"), QStringLiteral("信用卡"), 10);
            f.AddTransfer(QStringLiteral("2026-03-02"), QStringLiteral("信用卡"), QStringLiteral("现金"), 20);
        };
        // Gathers the list, the two balances and the transfers into one value, so that a mix of
        // old and new parts equals neither allowed state. "(none)" tells a missing key from an
        // empty one.
        const auto state = [&] {
            return QStringList{TSetupFixture::Saved(TfrmSetup::TransList).join(QLatin1Char(',')),
                               ReadIniString(myIni, section, QStringLiteral("银行存款"), QString()),
                               ReadIniString(myIni, section, QStringLiteral("现金"), QStringLiteral("(none)")),
                               f.StoredTransfers(QStringLiteral("fromkind, tokind")).join(QLatin1Char(','))};
        };
        reset();
        const QStringList before = state();
        QCOMPARE(before[2], QStringLiteral("5"));
        // The old name's key goes in the same step as the balance under the new name.
        const QStringList after{"银行存款,信用卡", "105", "(none)", "银行存款|信用卡,信用卡|银行存款"};
        // Done before the first RecoverAll, which needs to know how to finish the kinds of work it
        // finds pending.
        Recovery::RegisterAll();
        int killed = 0;
        int finishedAtStart = 0;
        for (int point = 1;; ++point) {
            // The loop has no end condition of its own. This limit stops it if the runs keep being
            // killed.
            QVERIFY(point < 100);
            reset();
            f.Choose(TfrmSetup::TransList);
            // The rename runs in a child process, so the kill ends that process and not the test.
            // What the child had written to the files and the database stays for the recovery to
            // deal with.
            const int end = TestEnv::runInChild([&] {
                TestEnv::killAtStepPoint(point);
                // Queued inside the child, so that no unused answer is left in the test's own
                // process for the next round.
                Msg::queueAnswer(Msg::Yes);
                f.EditRow(0, QStringLiteral("银行存款"));
                return 0;
            });
            // 0 means that the child finished the rename, 1000 plus the signal number that it was
            // killed. Another value, such as that of a crash, must not pass as a kill.
            QVERIFY2(end == 0 || end == 1000 + SIGKILL, qPrintable(QString::number(end)));
            // The next start.
            const QStringList told = TIntent::RecoverAll(GetAppDir());
            const QStringList now = state();
            // Both outcomes are allowed here, since a kill may come before or after the point from
            // which the rename can be completed.
            QVERIFY2(now == before || now == after,
                     qPrintable(QStringLiteral("killed at %1: %2").arg(point).arg(now.join(" / "))));
            QVERIFY(TIntent::Pending(CurrentUser->UserDir).isEmpty());
            QCOMPARE(f.RowTexts(MoneyShouZhi, QStringLiteral("pragma integrity_check")), QStringList{"ok"});
            // A message is given only with the completed state. Without one, the check above still
            // accepts either state.
            if (!told.isEmpty()) {
                QCOMPARE(now, after);
                // Killed after the last step, the start had nothing left to do and says so.
                if (told.first().contains(QStringLiteral("改名在中断之前已经全部完成"))) {
                    QCOMPARE(
                        told,
                        QStringList{QStringLiteral("上次将转账项目“现金”改名为“银行存款”时程序意外中断，但改名在中断"
                                                   "之前已经全部完成，本次启动没有改动任何数据。")});
                } else {
                    QCOMPARE(told,
                             QStringList{QStringLiteral("上次将转账项目“现金”改名为“银行存款”时程序意外中断，"
                                                        "改名已在本次启动时完成。")});
                    // Counts the rounds in which the recovery itself completed the work, apart
                    // from those where the kill came after the last step.
                    ++finishedAtStart;
                }
            }
            // The kill point lies beyond the last step, so the rename ran undisturbed and must be
            // complete. This is the way out of the loop, and the round is not counted as a kill.
            if (end == 0) {
                QCOMPARE(now, after);
                break;
            }
            ++killed;
        }
        // If the step points were no longer reached, the first round would finish and the loop
        // would end having tested nothing. These two minimums make that fail.
        QVERIFY(killed >= 10);
        QVERIFY(finishedAtStart >= 5);
    }

    // A typed name is trimmed before it is compared, stored or carried anywhere.
    void aRenamedAccountIsTrimmed()
    {
        TSetupFixture f;
        const QString section = QString::fromLatin1(TransBal::FirstMoneySection);
        WriteIniFloat(CurrentUser->MyIni, section, QStringLiteral("现金"), 5);
        f.AddTransfer(QStringLiteral("2026-03-01"), QStringLiteral("现金"), QStringLiteral("信用卡"), 1);
        f.Choose(TfrmSetup::TransList);
        Msg::queueAnswer(Msg::Yes);
        f.EditRow(0, QStringLiteral(" 零钱 "));
        QCOMPARE(f.w->NewItemName, QStringLiteral("零钱"));
        QCOMPARE(f.Items().first(), QStringLiteral("零钱"));
        QCOMPARE(TSetupFixture::Saved(TfrmSetup::TransList).first(), QStringLiteral("零钱"));
        QCOMPARE(f.StoredTransfers(QStringLiteral("fromkind")), QStringList{QStringLiteral("零钱")});
        QCOMPARE(TransBal::ReadFirstMoney(CurrentUser->MyIni, QStringLiteral("零钱")), 5.0);
        // Blanks added around the same name are no rename at all.
        Msg::clearShown();
        // Trimmed, the text equals the old name, so nothing is asked or saved. The item must also
        // show the name without the blanks afterwards.
        f.EditRow(0, QStringLiteral("零钱  "));
        QVERIFY(Msg::shownTexts().isEmpty());
        QCOMPARE(f.Items().first(), QStringLiteral("零钱"));
    }

    // The delete click that closes the editor of a just-added, still empty item removes that
    // item only.
    void deleteWhileAnAddedItemIsEmptyDeletesNothingElse_data()
    {
        QTest::addColumn<bool>("closedFirst"); // the editor's close is handled before the click
        QTest::newRow("click first") << false;
        QTest::newRow("close handled first") << true;
    }
    // Splits the click on the delete button into press and release, because the press closes the
    // editor while the click itself comes with the release. The two rows cover both orders of the
    // queued close and the click.
    void deleteWhileAnAddedItemIsEmptyDeletesNothingElse()
    {
        QFETCH(bool, closedFirst);
        TSetupFixture f;
        const QStringList items{QStringLiteral("餐饮"), QStringLiteral("交通")};
        TSetupFixture::SetList(0, items);
        f.Choose(0);
        // The window has to be shown and active, or the press would not move the focus and the
        // editor would stay open.
        f.w->show();
        f.w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(f.w));
        f.Click(f.w->btnListAdd);
        QVERIFY(f.Editor());
        // Pressing the button takes the focus from the editor, which closes it.
        QTest::mousePress(f.w->btnListDelete, Qt::LeftButton);
        // Lets the queued close handler run between press and release. The empty item is then
        // already gone when the click arrives, and the item selected in its place must not be
        // deleted.
        if (closedFirst)
            QCoreApplication::processEvents();
        QTest::mouseRelease(f.w->btnListDelete, Qt::LeftButton);
        QCoreApplication::processEvents();
        // Both original items remain. Losing 交通 would mean that the click acted on the neighbour
        // of the empty item.
        QCOMPARE(f.Items(), items);
        QVERIFY(Msg::shownTexts().isEmpty());
        f.w->hide();
    }

    // With no connection the usage count cannot be read. The delete then ends with one error
    // message and keeps the item, since it is not known whether records use it.
    void databaseErrorEndsTheDelete()
    {
        TSetupFixture f;
        TSetupFixture::SetList(0, {QStringLiteral("餐饮"), QStringLiteral("交通")});
        f.Choose(0);
        QPointer<TSqlConnection> conn = MoneyShouZhi->Conn;
        MoneyShouZhi->Conn = nullptr;
        f.SelectRow(1);
        f.Click(f.w->btnListDelete);
        // Put back before the checks, because a failed check returns at once and would leave later
        // tests without a connection.
        MoneyShouZhi->Conn = conn;
        const auto shown = Msg::shownMessages();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].icon, Msg::Critical);
        QCOMPARE(shown[0].caption, QStringLiteral("墨蕨账簿"));
        QCOMPARE(f.Items(), (QStringList{QStringLiteral("餐饮"), QStringLiteral("交通")}));
        // The user must be able to go on working in the window after the error.
        QVERIFY(f.w->isEnabled());
        TestEnv::Shot(f.w, "setup-lists");
    }

    // Goes through the accounts in one fixture: unchanged text, an account without transfers, a
    // new account, and an ordinary list for comparison. The later steps build on the names left by
    // the earlier ones.
    void transferAccountRenameEdgeCases()
    {
        TSetupFixture f;
        const QString section = QString::fromLatin1(TransBal::FirstMoneySection);
        WriteIniFloat(CurrentUser->MyIni, section, QStringLiteral("现金"), 5);
        f.Choose(TfrmSetup::TransList);
        // Unchanged text: nothing happens.
        f.EditRow(0, QStringLiteral("现金"));
        QVERIFY(Msg::shownTexts().isEmpty());
        // An account without transfers: the balance follows and the list is saved, no question.
        f.EditRow(0, QStringLiteral("零钱"));
        // The save message alone: with no transfers under 现金 there is nothing to ask about, yet
        // the list is written at once and the 5 moves to 零钱.
        QCOMPARE(Msg::shownTexts(), QStringList{kSaved});
        QCOMPARE(TransBal::ReadFirstMoney(CurrentUser->MyIni, QStringLiteral("零钱")), 5.0);
        // A new account has no old name: nothing is renamed from an empty name.
        f.AddTransfer(QStringLiteral("2026-03-01"), QString(), QStringLiteral("信用卡"), 1);
        Msg::clearShown();
        f.Click(f.w->btnListAdd);
        f.FinishEdit(QStringLiteral("支付宝"));
        QCOMPARE(Msg::shownTexts(), QStringList{kSaved});
        QCOMPARE(TSetupFixture::Saved(TfrmSetup::TransList),
                 (QStringList{QStringLiteral("零钱"), QStringLiteral("银行存款"), QStringLiteral("信用卡"),
                              QStringLiteral("支付宝")}));
        // The stored transfer has an empty payer. If adding 支付宝 were handled as a rename from an
        // empty name, this record would now carry 支付宝.
        QCOMPARE(f.StoredTransfers(QStringLiteral("fromkind")), QStringList{QString()});
        // A list other than the accounts saves nothing on its own and never asks.
        f.Choose(0);
        Msg::clearShown();
        // The name is also that of a transfer account, but in list 0 it is plain text: no
        // question, and no save message before Save is clicked.
        f.EditRow(0, QStringLiteral("现金"));
        QVERIFY(Msg::shownTexts().isEmpty());
    }
};

// The class with Q_OBJECT is declared in this source file, so the generated moc code has to be
// included below it; without that the test's slots would not link.
MOJUE_TEST_MAIN(TestSetupLists)
#include "tst_setuplists.moc"
