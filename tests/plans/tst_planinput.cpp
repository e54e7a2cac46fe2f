// The plan-entry window and the mirror of plan records in the ledger: every path that adds,
// modifies or deletes leaves both tables consistent.
#include "TPlanFixture.h"
#include "TestMain.h"

#include "entry/TLedgerFields.h"
#include "platform/TDateEdit.h"
#include "platform/TNumericEdit.h"
#include "platform/TPickCombo.h"
#include "store/TSqlConnection.h"
#include "store/uMainClass.h"
#include "store/uUser.h"

#include <sqlite3.h>

namespace {

// Plays the user's part in the plan-entry window and then compares the plan's table with the
// ledger table. A typical test runs a page command, which opens the window; a callback types into
// it and clicks a button, and the rows are then read back with PlanRows and Copies. The globals
// CurrentPlan and frmPlanInput tie the steps together, so the plan page must show a plan before a
// command is run. Some tests also put a trigger on the plan engine's connection, which makes a
// chosen number of statements fail through the shared counter faultsLeft.
const QString kPlanName = QStringLiteral("房贷");

// Failures injected into the plan engine's connection: a trigger calls fault_hit(), which
// fails as long as faultsLeft is above 0.
int faultsLeft = 0;
// SQLite calls this as the body of fault_hit(). The argument count and values are ignored because
// the function is registered with no arguments.
void FaultHit(sqlite3_context *context, int, sqlite3_value **)
{
    // The counter drops before the error is raised, so it counts failures and not calls: with 1,
    // the first call fails and the second succeeds; with 2, the third is the first to succeed.
    if (faultsLeft > 0) {
        --faultsLeft;
        // The -1 makes SQLite take the text up to its terminating zero. Tests look for the word
        // "injected" in the shown messages, so the wording must keep it.
        sqlite3_result_error(context, "injected failure", -1);
        return;
    }
    // A null result lets the trigger's select finish, and the statement that fired the trigger
    // goes on as usual.
    sqlite3_result_null(context);
}

// Functions registered with SQLite and temp triggers both belong to one connection, so a failure
// hits just the statements that run through MoneyPlan->Conn. The trigger text has to call
// fault_hit(), and `failures` is how many of those calls will fail.
void InstallFault(const QString &triggerSql, int failures)
{
    // Set before the trigger exists, so the first statement to fire it already sees the right
    // count.
    faultsLeft = failures;
    sqlite3 *db = MoneyPlan->Conn->handle();
    // Registered as a scalar function: FaultHit fills the function slot, and the two null pointers
    // after it are the step and final callbacks that an aggregate would need. If this check fails,
    // the method returns before the trigger is created.
    QCOMPARE(sqlite3_create_function(db, "fault_hit", 0, SQLITE_UTF8, nullptr, FaultHit, nullptr, nullptr), SQLITE_OK);
    MoneyPlan->Conn->execute(triggerSql);
}

} // namespace

// The fixture is built anew for each test function and for each data row, so rows, plans and ids
// from one case cannot reach the next. Within a test, checks made inside a window callback leave
// only that callback when they fail.
class TestPlanInput : public QObject {
    Q_OBJECT

    std::unique_ptr<TPlanFixture> fx;

    // Reads the global at each call because every fixture creates a new window; a pointer kept
    // from an earlier test would dangle.
    TfrmPlanInput *w() const { return frmPlanInput; }

    // Fills the add window's fields as the user does.
    void Fill(const QString &note, const QString &detail, const QString &money)
    {
        // Fields not typed here keep what the window opened with, such as the date and the pay
        // mode, and the expected rows rely on that.
        EntryInput::Type(w()->cboDetailKind, detail);
        EntryInput::Type(w()->txtMoney, money);
        EntryInput::Type(w()->txtNote, note);
    }

    // One record added through the page's add command and the window's "增加后确认".
    void AddThroughWindow(const QString &note, const QString &detail, const QString &money)
    {
        // The command does not return until the callback is done with the window. Nothing here
        // checks that the save was accepted, so callers compare the stored rows afterwards.
        fx->WithModal([&] { QVERIFY(fx->main->RunAction("actInsertRecord")); },
                      [&](QDialog &) {
                          Fill(note, detail, money);
                          QTest::mouseClick(w()->btnSaveQuit, Qt::LeftButton);
                      });
    }

    // Counts rows in the database table, not in the grid, so the result does not depend on the
    // page having been refreshed.
    int PlanRowCount() const { return fx->PlanRows().size(); }
    // Follows the plan shown at the moment of the call: after another plan is picked, the name is
    // that plan's table.
    QString PlanTable() const { return CurrentPlan->TableName; }

private Q_SLOTS:
    // The order matters: the date is fixed before the fixture is built, and the plan is saved
    // before the page opens so that the page has a plan to show. A failed check here makes Qt Test
    // skip the test function itself.
    void init()
    {
        // The expected rows carry this date as 2026-03-04, both for a copy saved with the date
        // left alone and for the opening record.
        TLedgerFixture::Today(QDate(2026, 3, 4));
        fx = std::make_unique<TPlanFixture>();
        fx->AddPlan(kPlanName);
        fx->OpenPlanPage();
        QCOMPARE(CurrentPlan->PlanName, kPlanName);
    }
    // Qt Test also runs this after a failed test. The counter goes to zero before the fixture is
    // destroyed, so failures left over from a test that stopped early cannot hit statements run
    // during closing or in the next test.
    void cleanup()
    {
        faultsLeft = 0;
        fx.reset();
    }

    // The copy carries the note with the detail kind, the plan's name, the amount as a plain
    // number; the plan row keeps the copy's id.
    void addMirrorsIntoTheLedger_data()
    {
        QTest::addColumn<QString>("note");
        QTest::addColumn<QString>("detail");
        QTest::addColumn<QString>("money");
        QTest::addColumn<QString>("copyNote");
        QTest::addColumn<QString>("stored");
        QTest::newRow("note and detail kind") << "午餐"
                                              << "外卖"
                                              << "25.5"
                                              << "午餐(外卖)"
                                              << "25.5";
        // The brackets stay even with nothing to put in them, so the copy's note ends in "()".
        QTest::newRow("empty detail kind") << "午餐"
                                           << ""
                                           << "25.5"
                                           << "午餐()"
                                           << "25.5";
        QTest::newRow("thousands: no separator stored") << "首付"
                                                        << "建材"
                                                        << "1234.5"
                                                        << "首付(建材)"
                                                        << "1234.5";
        // Three decimals are kept: 10.12345 becomes 10.123. The same expected text is compared
        // with both tables, so a copy made from the unrounded amount would show up.
        QTest::newRow("amount rounded once for both rows") << "尾款"
                                                           << "建材"
                                                           << "10.12345"
                                                           << "尾款(建材)"
                                                           << "10.123";
    }
    void addMirrorsIntoTheLedger()
    {
        QFETCH(QString, note);
        QFETCH(QString, detail);
        QFETCH(QString, money);
        QFETCH(QString, copyNote);
        QFETCH(QString, stored);
        AddThroughWindow(note, detail, money);
        const QStringList plan = fx->PlanRows(QStringLiteral("money, note, detailkind, sz_id"));
        QCOMPARE(plan.size(), 1);
        const QStringList copies = fx->Copies(QStringLiteral("id, date, kind, subkind, money, note, source, "
                                                             "repeat, mark1, mark2, mark3, mark4"));
        QCOMPARE(copies.size(), 1);
        // The id is the first column selected. It is taken from the ledger and then expected in
        // the plan row's sz_id, which proves the link and not just that two rows exist.
        const QString copyId = copies[0].section('|', 0, 0);
        QCOMPARE(plan[0], stored + "|" + note + "|" + detail + "|" + copyId);
        // section('|', 1) drops the id and keeps the rest. The five bars at the end stand for five
        // empty columns after source: repeat and mark1 to mark4.
        QCOMPARE(copies[0].section('|', 1),
                 "2026-03-04|支出|住房|" + stored + "|" + copyNote + "|" + kPlanName + "|||||");
        // The window keeps the id of the copy it has just written; later tests read the same field
        // after a delete.
        QCOMPARE(frmPlanInput->ShouZhiId, copyId.toInt());
        // The plan grid shows the record, without the link and mark columns.
        QCOMPARE(fx->planPage->grdPlan->model()->rowCount(), 1);
        // A result of -1 means the grid has no such column. The table does have them, as the sz_id
        // read above shows.
        for (const char *hidden : {"sz_id", "mark1", "mark2", "mark3"})
            QCOMPARE(fx->planPage->grdPlan->fieldColumn(hidden), -1);
    }

    // Three records with "继续增加": the caption counts them; the plan's kind and sub-kind are fixed.
    void captionsCountTheRecords()
    {
        QStringList captions;
        fx->WithModal([&] { QVERIFY(fx->main->RunAction("actInsertRecord")); },
                      [&](QDialog &) {
                          // Both boxes are locked because the values come from the plan: AddPlan
                          // gives an expense plan the sub-kind 住房, and the first of its detail
                          // kinds, 建材, is offered as the start value.
                          QVERIFY(!w()->cboKind->isEnabled() && !w()->cboSubKind->isEnabled());
                          QCOMPARE(w()->cboKind->currentText(), QStringLiteral("支出"));
                          QCOMPARE(w()->cboSubKind->currentText(), QStringLiteral("住房"));
                          QCOMPARE(w()->cboDetailKind->currentText(), QStringLiteral("建材"));
                          for (int i = 1; i <= 3; ++i) {
                              // Read before the save, so the list holds the caption under which
                              // each record was typed: none has a number for the first, then 2 and
                              // 3.
                              captions << w()->windowTitle();
                              Fill("第" + QString::number(i), "人工费", QString::number(i * 10));
                              // The first two records use the button that saves and leaves the
                              // window open, the third the one that saves and closes it. All three
                              // are therefore entered in one run of the window.
                              QTest::mouseClick(i < 3 ? w()->btnSaveRecord : w()->btnSaveQuit, Qt::LeftButton);
                          }
                      });
        QCOMPARE(captions,
                 (QStringList{"墨蕨账簿-收支方案-房贷-增加记录", "墨蕨账簿-收支方案-房贷-增加记录-输入第2记录",
                              "墨蕨账簿-收支方案-房贷-增加记录-输入第3记录"}));
        QCOMPARE(PlanRowCount(), 3);
        QCOMPARE(fx->Copies().size(), 3);
    }

    // Modify keeps the link: the same copy changes, and deleting the record afterwards deletes it.
    void modifyKeepsTheLinkAndDeleteTakesTheCopy()
    {
        // An ordinary ledger row with no plan name as its source. It is there to show that the
        // edits and the delete below touch the copy alone, and being added first it has the lower
        // id.
        const int other = fx->AddRow("2026-03-01", "支出", 8, "早餐");
        AddThroughWindow("午餐", "外卖", "25.5");
        const QString copyBefore = fx->PlanRows("sz_id").value(0);
        // The edit and delete commands act on the grid's current row, so one has to be chosen
        // first.
        fx->planPage->grdPlan->setCurrentShownRow(0);
        fx->WithModal([&] { QVERIFY(fx->main->RunAction("actEditRecord")); },
                      [&](QDialog &) {
                          QCOMPARE(w()->windowTitle(), QStringLiteral("墨蕨账簿-收支方案-房贷-修改记录"));
                          QVERIFY(w()->btnSaveRecord->isHidden());
                          QCOMPARE(w()->cboDetailKind->currentText(), QStringLiteral("外卖"));
                          EntryInput::Type(w()->txtMoney, "30");
                          QTest::mouseClick(w()->btnSaveQuit, Qt::LeftButton);
                      });
        QCOMPARE(fx->PlanRows("money, sz_id"), QStringList{"30|" + copyBefore});
        QCOMPARE(fx->Copies("id, money, note, source"),
                 (QStringList{QString::number(other) + "|8|早餐|", copyBefore + "|30|午餐(外卖)|" + kPlanName}));

        // A second modify still reaches the copy.
        fx->WithModal([&] { QVERIFY(fx->main->RunAction("actEditRecord")); },
                      [&](QDialog &) {
                          // The row is not highlighted again before this second edit, so the test
                          // also needs it to stay current after the first save.
                          EntryInput::Type(w()->txtNote, "晚餐");
                          QTest::mouseClick(w()->btnSaveQuit, Qt::LeftButton);
                      });
        QCOMPARE(fx->Copies("id, note").last(), copyBefore + "|晚餐(外卖)");

        // Queued before the command runs, because the question is asked and answered inside it.
        Msg::queueAnswer(Msg::Yes);
        QVERIFY(fx->main->RunAction("actDeleteRecord"));
        QCOMPARE(PlanRowCount(), 0);
        QCOMPARE(fx->Copies("id"), QStringList{QString::number(other)});
        // After the delete, the field still holds the id of the copy that went with the record;
        // without a copy it is 0, as the next test checks.
        QCOMPARE(frmPlanInput->ShouZhiId, copyBefore.toInt());
    }

    // "No" at the delete question keeps both rows; a record without a copy is deleted alone.
    void deleteDeclinedOrWithoutCopy()
    {
        AddThroughWindow("午餐", "外卖", "25.5");
        Msg::queueAnswer(Msg::No);
        QVERIFY(fx->main->RunAction("actDeleteRecord"));
        QCOMPARE(PlanRowCount(), 1);
        QCOMPARE(fx->Copies().size(), 1);

        // Cuts the link directly in the table, without reloading the page. The delete that follows
        // must then find no copy, so the ledger row stays.
        ExecSql(MoneyPlan, "update \"" + PlanTable() + "\" set sz_id = ''");
        Msg::queueAnswer(Msg::Yes);
        QVERIFY(fx->main->RunAction("actDeleteRecord"));
        QCOMPARE(PlanRowCount(), 0);
        QCOMPARE(fx->Copies().size(), 1);
        // An empty sz_id counts as no link and reads as 0.
        QCOMPARE(frmPlanInput->ShouZhiId, 0);
    }

    // A failing link is tried once more, alone: one copy, linked.
    void linkFailingOnceLeavesOneLinkedCopy()
    {
        // "update of sz_id" fires only for updates that set that column, so inserting the plan row
        // and its copy goes through and just the linking step fails. The main. prefix is needed to
        // attach a temp trigger to the plan's table in the main database.
        InstallFault("create temp trigger fail_link before update of sz_id on main.\"" + PlanTable()
                         + "\" begin select fault_hit(); end",
                     1);
        AddThroughWindow("午餐", "外卖", "25.5");
        // Zero shows that the trigger really fired. Without this check the test would also pass if
        // no failure had happened.
        QCOMPARE(faultsLeft, 0);
        const QStringList copies = fx->Copies("id");
        QCOMPARE(copies.size(), 1);
        // Comparing the lists checks the row count and the link together: one plan row, holding
        // the id of the one copy.
        QCOMPARE(fx->PlanRows("sz_id"), copies);
        // A retry that succeeds is silent; the user sees no error text.
        QVERIFY(Msg::shownTexts().filter("injected").isEmpty());
    }

    // A record whose copy cannot be linked is not stored at all: neither row stays.
    void linkFailingTwiceLeavesNeitherRow()
    {
        // Two failures use up both the first attempt and the retry, so the save has to give up.
        InstallFault("create temp trigger fail_link before update of sz_id on main.\"" + PlanTable()
                         + "\" begin select fault_hit(); end",
                     2);
        fx->WithModal([&] { QVERIFY(fx->main->RunAction("actInsertRecord")); },
                      [&](QDialog &d) {
                          Fill("午餐", "外卖", "25.5");
                          QTest::mouseClick(w()->btnSaveQuit, Qt::LeftButton);
                          QVERIFY(d.isVisible()); // the window stays open with what was typed
                          QCOMPARE(w()->txtNote->text(), QStringLiteral("午餐"));
                          // The refused save left the window open, so the test closes it itself.
                          QTest::mouseClick(w()->btnClose, Qt::LeftButton);
                      });
        QVERIFY(!Msg::shownTexts().filter("injected").isEmpty());
        QCOMPARE(faultsLeft, 0);
        QCOMPARE(fx->Copies().size(), 0);
        QCOMPARE(PlanRowCount(), 0);
        // Saved again once the fault is gone: one record, one linked copy.
        MoneyPlan->Conn->execute("drop trigger temp.fail_link");
        // Runs on the same fixture, so it also shows that the refused save left nothing behind
        // that blocks or doubles a later one.
        AddThroughWindow("午餐", "外卖", "25.5");
        QCOMPARE(fx->PlanRows("sz_id"), fx->Copies("id"));
    }

    // A ledger insert failing twice: the error is shown, neither row exists, nothing typed is lost.
    void copyInsertFailingTwice()
    {
        // The trigger sits on the ledger table, yet it is installed on the plan engine's
        // connection. Copies are written through that connection, which is why the counter reaches
        // zero below.
        InstallFault("create temp trigger fail_copy before insert on main.\"shouzhi\" begin select fault_hit(); end",
                     2);
        fx->WithModal([&] { QVERIFY(fx->main->RunAction("actInsertRecord")); },
                      [&](QDialog &d) {
                          Fill("午餐", "外卖", "25.5");
                          QTest::mouseClick(w()->btnSaveQuit, Qt::LeftButton);
                          QVERIFY(d.isVisible());
                          // The amount is read back as a number to show that the failed save did
                          // not reset the field.
                          QCOMPARE(w()->txtMoney->value(), 25.5);
                          QTest::mouseClick(w()->btnClose, Qt::LeftButton);
                      });
        QVERIFY(!Msg::shownTexts().filter("injected").isEmpty());
        QCOMPARE(faultsLeft, 0);
        QCOMPARE(fx->Copies().size(), 0);
        QCOMPARE(PlanRowCount(), 0);
    }

    // A ledger insert failing once: tried again, one copy.
    void copyInsertFailingOnce()
    {
        InstallFault("create temp trigger fail_copy before insert on main.\"shouzhi\" begin select fault_hit(); end",
                     1);
        AddThroughWindow("午餐", "外卖", "25.5");
        QCOMPARE(faultsLeft, 0);
        QCOMPARE(fx->Copies("id").size(), 1);
        QCOMPARE(fx->PlanRows("sz_id"), fx->Copies("id"));
    }

    // The opening record: of kind 收入 even for an expense plan, not mirrored, added once.
    void openingRecordIsAddedOnceAndNotMirrored()
    {
        // Amounts in FirstMoney are in ten-thousandths: 10000000 / 10000 = 1000, the figure
        // expected in the money column.
        const int n = fx->AddPlan("装修", "支出", 10000000); // 1000
        fx->OpenPlanPage();
        EntryInput::Pick(fx->planPage->cboPlan, "装修");
        // Checked before the rows are read, because PlanRows reads whichever table CurrentPlan
        // names.
        QCOMPARE(CurrentPlan->ID, n);
        // The empty place between 住房 and 1000 is the detail kind, and the one after 现金 is the card
        // type. The 0 in sz_id means the record has no ledger copy.
        QCOMPARE(fx->PlanRows("date, kind, subkind, detailkind, money, paymode, cartype, note, sz_id, mark1"),
                 QStringList{"2026-03-04|收入|住房||1000|现金||初始金额|0|0"});
        QCOMPARE(fx->Copies().size(), 0);
        // This flag in the plan's own section records that the opening amount has been entered.
        // The default of false makes a missing key fail the check. Showing the plan a second time
        // must then leave a single row.
        QVERIFY(ReadIniBool(fx->MyIni(), "plan" + QString::number(n), "AddFirstMoney", false));
        fx->OpenPlanPage();
        EntryInput::Pick(fx->planPage->cboPlan, "装修");
        QCOMPARE(fx->PlanRows().size(), 1);
    }

    // A new detail kind goes into the shown plan's own section only.
    void newDetailKindIsStoredInItsPlan()
    {
        const int income = fx->AddPlan("副业", "收入", 0, {"稿费"});
        const QByteArray otherBefore = TestEnv::readFile(fx->MyIni());
        fx->OpenPlanPage();
        EntryInput::Pick(fx->planPage->cboPlan, "副业");
        const QString section = "plan" + QString::number(income);
        fx->WithModal([&] { QVERIFY(fx->main->RunAction("actInsertRecord")); },
                      [&](QDialog &) {
                          EntryInput::Type(w()->cboDetailKind, "停车");
                          // Leaving the box is what adds the typed text to the list. It lands at
                          // index 1, after 稿费 at index 0.
                          EntryInput::Leave(w()->cboDetailKind);
                          QCOMPARE(w()->cboDetailKind->FindItemNoCase("停车"), 1);
                          QCOMPARE(w()->cboDetailKind->currentText(), QStringLiteral("停车"));
                          // Texts that would break the list are not taken.
                          EntryInput::Type(w()->cboDetailKind, "早;晚");
                          // The list is stored as one text joined with semicolons, so 早;晚 would be
                          // read back as two kinds.
                          EntryInput::Leave(w()->cboDetailKind);
                          QTest::mouseClick(w()->btnClose, Qt::LeftButton);
                      });
        // The window was closed without saving a record, and the new kind is stored all the same.
        // The count is kept beside the list, so both must change together: 稿费 and 停车 make 2.
        QCOMPARE(ReadIniInteger(fx->MyIni(), section, "DetailKindShouruCount", 0), 2);
        QCOMPARE(ReadIniString(fx->MyIni(), section, "DetailKindShouru", ""), QStringLiteral("稿费;停车"));
        QCOMPARE(CurrentPlan->DetailKindShouru, (QStringList{"稿费", "停车"}));
        // The first plan's section is untouched.
        TPlan first;
        // Loaded into a separate object from the file, so the check sees what is stored and not
        // what CurrentPlan holds in memory.
        first.IniFile = fx->MyIni();
        first.LoadPlan(1);
        QCOMPARE(first.DetailKindZhichu, (QStringList{"建材", "人工费"}));
        QVERIFY(!otherBefore.isEmpty());
    }

    // Foreign currency: the amount follows rate times foreign amount; no rate writes nothing.
    void foreignCurrency()
    {
        fx->WithModal([&] { QVERIFY(fx->main->RunAction("actInsertRecord")); },
                      [&](QDialog &d) {
                          EntryInput::Pick(w()->cboCurrencyMark, w()->cboCurrencyMark->itemText(0));
                          EntryInput::Type(w()->txtExchangeRate, "0");
                          EntryInput::Type(w()->txtNote, "机票");
                          QTest::mouseClick(w()->btnSaveQuit, Qt::LeftButton);
                          QVERIFY(d.isVisible());
                          QVERIFY(Msg::shownTexts().last().startsWith("您选择了外币种类，但是没有输入汇率"));
                          EntryInput::Type(w()->txtExchangeRate, "6.8");
                          EntryInput::Type(w()->txtForeignCurrency, "12.5");
                          EntryInput::Leave(w()->txtForeignCurrency);
                          // 6.8 times 12.5 is 85. The amount was never typed; leaving the foreign
                          // amount field fills it in.
                          QCOMPARE(w()->txtMoney->value(), 85.0);
                          QTest::mouseClick(w()->btnSaveQuit, Qt::LeftButton);
                      });
        QCOMPARE(fx->PlanRows("money, exchangerate, foreigncurrency"), QStringList{"85|6.8|12.5"});
        QCOMPARE(fx->Copies("money, exchangerate, foreigncurrency"), QStringList{"85|6.8|12.5"});
    }

    // The note suggestions come from the plan's own table: Down moves into the list, Enter takes
    // the suggestion (the focus goes on to the currency), Backspace goes back to the note.
    void noteSuggestionsOfThePlan()
    {
        AddThroughWindow("rent March", "", "100");
        AddThroughWindow("rent April", "", "100");
        AddThroughWindow("water", "", "20");
        fx->WithModal([&] { QVERIFY(fx->main->RunAction("actInsertRecord")); },
                      [&](QDialog &) {
                          QVERIFY(w()->lstNoteMatch->isHidden());
                          w()->txtNote->setFocus();
                          QTest::keyClicks(w()->txtNote, "rent");
                          QVERIFY(!w()->lstNoteMatch->isHidden());
                          QStringList items;
                          for (int i = 0; i < w()->lstNoteMatch->count(); ++i)
                              items << w()->lstNoteMatch->item(i)->text();
                          // "water" is filtered out, and April comes before March although it was
                          // saved later, so the list is not in the order of entry.
                          QCOMPARE(items, (QStringList{"rent April", "rent March"}));
                          QCOMPARE(w()->lstNoteMatch->width(), w()->txtNote->width());

                          QTest::keyClick(w()->txtNote, Qt::Key_Down);
                          QCOMPARE(QApplication::focusWidget(), w()->lstNoteMatch);
                          QCOMPARE(w()->lstNoteMatch->currentRow(), 0);
                          // Down had put the list on row 0, so Enter takes "rent April".
                          QTest::keyClick(w()->lstNoteMatch, Qt::Key_Return);
                          QCOMPARE(w()->txtNote->text(), QStringLiteral("rent April"));
                          QVERIFY(w()->lstNoteMatch->isHidden());
                          QCOMPARE(QApplication::focusWidget(), w()->cboCurrencyMark);

                          w()->txtNote->setFocus();
                          // The note becomes "rent Apri", which still matches a stored note, so
                          // the list opens again.
                          QTest::keyClick(w()->txtNote, Qt::Key_Backspace);
                          QVERIFY(!w()->lstNoteMatch->isHidden());
                          QTest::keyClick(w()->txtNote, Qt::Key_Down);
                          QTest::keyClick(w()->lstNoteMatch, Qt::Key_Backspace);
                          QVERIFY(w()->lstNoteMatch->isHidden());
                          QCOMPARE(QApplication::focusWidget(), w()->txtNote);
                          w()->reject();
                      });
    }

    // The card field follows the pay mode: hidden and empty for cash, the card list of a card
    // pay mode otherwise.
    void cardTypeFollowsThePaymode()
    {
        fx->WithModal([&] { QVERIFY(fx->main->RunAction("actInsertRecord")); },
                      [&](QDialog &) {
                          QCOMPARE(w()->cboPaymode->currentText(), QStringLiteral("现金"));
                          QVERIFY(w()->cboCardType->isHidden() && w()->lblCardType->isHidden());
                          EntryInput::Pick(w()->cboPaymode, QStringLiteral("信用卡"));
                          QVERIFY(!w()->cboCardType->isHidden() && !w()->lblCardType->isHidden());
                          const QStringList cards = TMain::ListItems(QStringLiteral("shouzhi"),
                                                                     QStringLiteral("crcard"), CurrentUser->ListIni);
                          // Guards the call to first() below, which must not be made on an empty
                          // list.
                          QVERIFY(!cards.isEmpty());
                          QCOMPARE(w()->cboCardType->count(), cards.size());
                          QCOMPARE(w()->cboCardType->currentText(), cards.first());
                          EntryInput::Pick(w()->cboPaymode, QStringLiteral("现金"));
                          QVERIFY(w()->cboCardType->isHidden() && w()->lblCardType->isHidden());
                          // Hiding the box is not enough: its text must go too, or a cash record
                          // could carry the card chosen before.
                          QCOMPARE(w()->cboCardType->currentText(), QString());
                          w()->reject();
                      });
    }

    // A stored pay mode missing from the pick list stays through a modify.
    void storedValuesMissingFromTheListsAreKept()
    {
        AddThroughWindow("午餐", "外卖", "25.5");
        // Changes the plan row alone; the ledger copy keeps its old values until the window saves.
        // That is why the copy is compared at the end as well.
        ExecSql(MoneyPlan, "update \"" + PlanTable() + "\" set paymode = '支票', subkind = '旧子类'");
        // Shows the plan again so that the page picks up the values just written behind its back.
        fx->planPage->actPlanShowExecute();
        fx->WithModal([&] { QVERIFY(fx->main->RunAction("actEditRecord")); },
                      [&](QDialog &) {
                          QCOMPARE(w()->cboPaymode->currentText(), QStringLiteral("支票"));
                          QCOMPARE(w()->cboSubKind->currentText(), QStringLiteral("旧子类"));
                          QTest::mouseClick(w()->btnSaveQuit, Qt::LeftButton);
                      });
        QCOMPARE(fx->PlanRows("paymode, subkind"), QStringList{"支票|旧子类"});
        QCOMPARE(fx->Copies("paymode, subkind"), QStringList{"支票|旧子类"});
    }
    // An amount beyond the amount field's range is refused as in the income/expense window: no
    // plan row, no copy; the foreign amount focused for correction.
    void aDerivedAmountBeyondTheMaximumIsRefused()
    {
        fx->WithModal([&] { QVERIFY(fx->main->RunAction("actInsertRecord")); },
                      [&](QDialog &d) {
                          EntryInput::Pick(w()->cboCurrencyMark, w()->cboCurrencyMark->itemText(0));
                          EntryInput::Type(w()->txtExchangeRate, "999999999999");
                          EntryInput::Type(w()->txtForeignCurrency, "999999999999");
                          // The product is about 10 to the power of 24, far beyond the field's
                          // range. The refusal has to come from the save, since no field is left
                          // explicitly before the click.
                          QTest::mouseClick(w()->btnSaveQuit, Qt::LeftButton);
                          QVERIFY(d.isVisible());
                          QCOMPARE(Msg::shownTexts().last(), LedgerFields::AmountRangeMessage());
                          QCOMPARE(QApplication::focusWidget(), w()->txtForeignCurrency);
                          EntryInput::Type(w()->txtForeignCurrency, "0.5");
                          QTest::mouseClick(w()->btnSaveQuit, Qt::LeftButton);
                          QVERIFY(!d.isVisible());
                      });
        // 999999999999 times 0.5 is 499999999999.5, which fits, so the corrected record is saved
        // with the same rate.
        QCOMPARE(fx->PlanRows("money, exchangerate, foreigncurrency"), QStringList{"499999999999.5|999999999999|0.5"});
        QCOMPARE(fx->Copies("money"), QStringList{"499999999999.5"});
    }

    // The zero question is asked on the amount as it is stored (three decimals): 0.0001 is
    // stored as 0, so it asks; No stores nothing, Yes stores 0. Typed by keys and by an input method.
    void zeroQuestionOnTheStoredAmount_data()
    {
        QTest::addColumn<QString>("money");
        QTest::addColumn<bool>("inputMethod");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<QString>("stored");
        QTest::newRow("0.0001 keys") << "0.0001" << false << true << "0";
        QTest::newRow("0.0001 input method") << "0.0001" << true << true << "0";
        QTest::newRow("0.004") << "0.004" << false << false << "0.004";
        QTest::newRow("0") << "0" << false << true << "0";
    }
    void zeroQuestionOnTheStoredAmount()
    {
        QFETCH(QString, money);
        QFETCH(bool, inputMethod);
        QFETCH(bool, asked);
        QFETCH(QString, stored);
        const QString question = QStringLiteral("请确认是否要输入一条金额为零的记录？");
        fx->WithModal([&] { QVERIFY(fx->main->RunAction("actInsertRecord")); },
                      [&](QDialog &d) {
                          if (inputMethod)
                              EntryInput::CommitInto(w()->txtMoney, money);
                          else
                              EntryInput::Type(w()->txtMoney, money);
                          // With no answer queued the question gets No, so a zero amount leaves
                          // the window open. For 0.004 no question comes and this click already
                          // saves and closes.
                          QTest::mouseClick(w()->btnSaveQuit, Qt::LeftButton); // No, the default
                          QCOMPARE(Msg::shownTexts().contains(question), asked);
                          if (asked) {
                              QVERIFY(d.isVisible());
                              QCOMPARE(PlanRowCount(), 0);
                              // The amount is not typed again: the declined save kept it, and the
                              // second click only needs a different answer.
                              Msg::queueAnswer(Msg::Yes);
                              QTest::mouseClick(w()->btnSaveQuit, Qt::LeftButton);
                          }
                          QVERIFY(!d.isVisible());
                      });
        QCOMPARE(fx->PlanRows("money"), QStringList{stored});
        QCOMPARE(fx->Copies("money"), QStringList{stored});
    }

    // Enter walks every field, "分配到" included, before it reaches the save buttons.
    void enterVisitsApplyToBeforeTheSaveButtons()
    {
        fx->WithModal([&] { QVERIFY(fx->main->RunAction("actInsertRecord")); },
                      [&](QDialog &d) {
                          QCOMPARE(QApplication::focusWidget(), w()->datDate);
                          QList<QWidget *> visited;
                          // The limit of 20 steps ends the loop if the focus goes round in circles
                          // without reaching the button; the check after it then fails instead of
                          // the test hanging.
                          for (int i = 0; i < 20 && QApplication::focusWidget() != w()->btnSaveQuit; ++i) {
                              visited << QApplication::focusWidget();
                              QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
                          }
                          QCOMPARE(QApplication::focusWidget(), w()->btnSaveQuit);
                          QCOMPARE(visited.last(), w()->cboApplyTo);
                          QVERIFY(visited.indexOf(w()->txtForeignCurrency) < visited.indexOf(w()->cboApplyTo));
                          // Moving the focus to the button must not press it, so nothing is stored
                          // yet.
                          QCOMPARE(PlanRowCount(), 0);
                          d.reject();
                      });
    }

    // The two currency messages stay on top of other windows.
    void currencyMessagesStayOnTop()
    {
        fx->WithModal([&] { QVERIFY(fx->main->RunAction("actInsertRecord")); },
                      [&](QDialog &d) {
                          EntryInput::Pick(w()->cboCurrencyMark, w()->cboCurrencyMark->itemText(0));
                          EntryInput::Type(w()->txtExchangeRate, "0");
                          QTest::mouseClick(w()->btnSaveQuit, Qt::LeftButton);
                          // A valid rate gets past the first check, so the second save is refused
                          // for the missing foreign amount. This gives the two messages in a known
                          // order.
                          EntryInput::Type(w()->txtExchangeRate, "2");
                          EntryInput::Type(w()->txtForeignCurrency, "0");
                          QTest::mouseClick(w()->btnSaveQuit, Qt::LeftButton);
                          const QList<Msg::Shown> shown = Msg::shownMessages();
                          QCOMPARE(shown.size(), 2);
                          QCOMPARE(shown[0].text, LedgerFields::NoRateMessage());
                          QCOMPARE(shown[1].text, LedgerFields::NoForeignAmountMessage());
                          QVERIFY(shown[0].onTop && shown[1].onTop);
                          d.reject();
                      });
    }
};

MOJUE_TEST_MAIN(TestPlanInput)
#include "tst_planinput.moc"
