// The main window's frame: model objects and paths, module table, group bar, page routing.
#include "TestMain.h"

#include "mainwin/TGroupBar.h"
#include "mainwin/uMain.h"
#include "pages/TModulePage.h"
#include "platform/HintText.h"
#include "platform/Messages.h"
#include "store/uMainClass.h"
#include "store/uMoney.h"
#include "store/uUser.h"

#include <QAction>
#include <QToolButton>
#include <QWhatsThis>

namespace {

// A page that records what the frame routes to it.
class TRecordingPage : public TModulePage {
public:
    // The ids are the modules the page claims; the frame reads them through ModuleIds to find the
    // page for a command.
    TRecordingPage(TfrmMain *main, const QString &name, QList<int> ids) : TModulePage(main, name), m_ids(std::move(ids))
    {}
    QList<int> ModuleIds() const override { return m_ids; }
    void InsertRecord(int module, bool modify) override
    {
        // One entry per call, such as "add:7" or "modify:7", so a test can compare target, kind
        // and order in a single list.
        Calls << QStringLiteral("%1:%2").arg(modify ? "modify" : "add").arg(module);
    }
    void DeleteRecord(int module) override { Calls << QStringLiteral("delete:%1").arg(module); }
    void Print(int module, bool preview) override
    {
        Calls << QStringLiteral("%1:%2").arg(preview ? "preview" : "print").arg(module);
    }
    void RefreshStatusBar(int module) override { Calls << QStringLiteral("totals:%1").arg(module); }
    void DoubleClick(int module) override { Calls << QStringLiteral("dblclick:%1").arg(module); }
    // Only module 90 reports rows, which lets a test see the edit command switched on for 90 and
    // off elsewhere.
    bool HasRows(int module) const override { return module == 90; }
    void Alert(int id) override { Calls << QStringLiteral("alert:%1").arg(id); }
    QStringList Calls;

private:
    QList<int> m_ids;
};

} // namespace

// Each test that needs a window makes its ProgramFolder first, since the window takes its paths
// from it. Locals are destroyed in reverse order, so the folder also outlasts the window.
class TestMainFrame : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void creationSetsPathsAndModuleTable()
    {
        TestEnv::ProgramFolder folder;
        TfrmMain main;
        const QString t = folder.path();
        QCOMPARE(AppMain->AppDir, t);
        QCOMPARE(AppMain->UsersIni, t + "config/users.ini");
        QCOMPARE(AppMain->CopyFileIni, t + "config/copyfile.ini");
        QCOMPARE(AppMain->BakFileIni, t + "config/bakfile.ini");
        QCOMPARE(AppMain->UsersDir, t + "users/");
        QCOMPARE(AppMain->ConfigDir, t + "config/");
        QCOMPARE(AppMain->PluginDir, t + "plugin/");
        QCOMPARE(AppMain->PicDir, t + "pic/");
        QCOMPARE(AppMain->BackupDir, t + "backup/");
        QCOMPARE(AppMain->MainIni, t + "main.ini");
        QCOMPARE(AppMain->BakLogIni, t + "backup/baklog.ini");
        // Nobody has signed in at this point; this is the state that construction alone leaves.
        QCOMPARE(CurrentUser->Status, int(usDirCreated));
        // Entry 0 is a filler so that the index equals the module number. Modules 2 and 5 have an
        // engine but no table name.
        const QStringList names{"", "shouzhi", "", "trans", "budget", "", "price"};
        for (int i = 1; i <= 6; ++i)
            QCOMPARE(main.ModuleTable[i].TableName, names[i]);
        TMoney *const engines[] = {nullptr, MoneyShouZhi, MoneySZK, MoneyTrans, MoneyBudget, MoneyPlan, MoneyPrice};
        for (int i = 1; i <= 6; ++i)
            QVERIFY(engines[i] && main.ModuleTable[i].Money == engines[i]);
        // These two engines exist without a slot in the module table.
        QVERIFY(MoneyTransBal && MoneyMAK);
        for (int i = 7; i <= 20; ++i)
            QVERIFY(main.ModuleTable[i].TableName.isEmpty() && !main.ModuleTable[i].Money);
        // users/ is made when missing, owner-only.
        QVERIFY(QFileInfo(t + "users").isDir());
        // In Qt's permission flags the two low hex digits are group and others, so the mask must
        // give nothing. Owner and current-user bits sit higher: a folder of mode 0700 reads as
        // 0x7700 and passes.
        QCOMPARE(QFileInfo(t + "users").permissions() & 0x0077, QFileDevice::Permissions());
        QVERIFY(main.tmrCheckInternet->isActive());
        QCOMPARE(main.tmrCheckInternet->interval(), 3000);
        // Closing clears the global pointers and the table's engines while the window object
        // itself still exists, so nothing after this may go through AppMain or CurrentUser.
        main.close();
        QVERIFY(!AppMain && !CurrentUser && !MoneyShouZhi && !MoneyMAK && !main.ModuleTable[1].Money);
    }

    void groupBarHoldsTheCommands()
    {
        TestEnv::ProgramFolder folder;
        TfrmMain main;
        const struct {
            const char *group;
            QStringList items;
            bool open;
        } groups[] = {
            {"group1",
             {"actFuncShouZhi", "actFuncSZKind", "actFuncMAK", "actFuncTrans", "actFuncBudget", "actFuncPrice"},
             true},
            {"groupPlan", {"actFuncPlan", "actPlanNew", "actPlanEdit"}, false},
            {"groupUser", {"actFuncSetup", "actFuncNewUser"}, true},
            {"group2", {"actFuncCalc", "actFuncRss", "actFuncCheckUpdate", "actFuncThanks", "actFuncExit"}, true},
            {"group3", {"actFuncAbout"}, true},
        };
        // The comparison is by order as well as by content: findChildren lists the buttons in the
        // order they were added, so moving a command within its group fails here.
        for (const auto &g : groups) {
            QWidget *group = main.barMain->Group(QString::fromLatin1(g.group));
            QVERIFY2(group, g.group);
            QCOMPARE(main.barMain->IsGroupOpen(QString::fromLatin1(g.group)), g.open);
            const QList<QToolButton *> buttons = group->findChildren<QToolButton *>();
            QStringList shown;
            for (QToolButton *b : buttons) {
                // Tool buttons without a default action are not commands and are left out of the
                // list.
                if (b->defaultAction())
                    shown << b->defaultAction()->objectName();
            }
            QCOMPARE(shown, g.items);
        }
        QCOMPARE(main.Action("actFuncNewUser")->text(), QStringLiteral("新建用户"));
        QCOMPARE(main.Action("actFuncExit")->text(), QStringLiteral("退出"));
        // Commands whose windows are not built here are disabled.
        for (const char *name :
             {"actFuncSetup", "actFuncAbout", "actFuncThanks", "actInsertRecord", "actEditRecord", "actDeleteRecord"})
            QVERIFY2(!main.Action(name)->isEnabled(), name);
        QVERIFY(main.Action("actFuncCheckUpdate")->isEnabled());
        QVERIFY(main.Action("actFuncRss")->isEnabled());
        QVERIFY(main.Action("actFuncExit")->isEnabled());
        QVERIFY(main.Action("actFuncNewUser")->isEnabled());
        QVERIFY(main.Action("actFuncShouZhi")->isEnabled()); // the ledger page is built
        QCOMPARE(main.windowTitle(), QStringLiteral("墨蕨账簿"));
    }

    void helpEntersWhatsThisMode()
    {
        TestEnv::ProgramFolder folder;
        TfrmMain main;
        QVERIFY(main.Action("actFuncHelp")->shortcut().isEmpty());
        main.Action("actFuncHelp")->trigger();
        QVERIFY(QWhatsThis::inWhatsThisMode());
        // What's This mode belongs to the whole application, not to this window. Left on, it would
        // carry over into the next test, which checks that it is off.
        QWhatsThis::leaveWhatsThisMode();
    }

    // The long part of a hint as the help shows it: after "|", line breaks kept, the colour
    // marks drawn in maroon up to the next mark.
    void longHintsAsTheHelpShowsThem()
    {
        QCOMPARE(HintText::LongPart(QStringLiteral("短|长")), QStringLiteral("长"));
        // Without a "|" the whole text counts as the long part.
        QCOMPARE(HintText::LongPart(QStringLiteral("只有长")), QStringLiteral("只有长"));
        // Traced through: "年份" before the bar is dropped, [MAROON] opens the span and [BLACK]
        // closes it, \r\n becomes a single <br>, and the quotes and angle brackets are escaped so
        // that "<重算>" is shown as text rather than read as a tag.
        QCOMPARE(HintText::WhatsThis(QStringLiteral("年份|点击\"[MAROON]支出年度分析[BLACK]\"\r\n按钮<重算>")),
                 QStringLiteral("<p style=\"white-space:pre\">点击&quot;<span style=\"color:maroon\">支出年度分析"
                                "</span>&quot;<br>按钮&lt;重算&gt;</p>"));
        QVERIFY(QWhatsThis::inWhatsThisMode() == false);
    }

    void hidingACommandHidesItsButton()
    {
        TestEnv::ProgramFolder folder;
        TfrmMain main;
        QToolButton *button = main.barMain->ItemButton(main.Action("actFuncNewUser"));
        QVERIFY(button);
        // isHidden is used rather than isVisible because the window is never shown here, and
        // isVisible would be false for every button in it.
        QVERIFY(!button->isHidden());
        main.Action("actFuncNewUser")->setVisible(false);
        QVERIFY(button->isHidden());
    }

    void genericCommandsFollowTheModuleOnShow()
    {
        TestEnv::ProgramFolder folder;
        TfrmMain main;
        // The real pages own modules 1, 3, 4, 6 and 201; recording pages stand for modules
        // without one.
        auto *ledger = new TRecordingPage(&main, "tabRecording", {7});
        // Two modules on one page show that the module number is passed along and not just the
        // page chosen.
        auto *trans = new TRecordingPage(&main, "tabTest", {90, 91});
        main.AddPage(ledger);
        main.AddPage(trans);
        // The record commands start out disabled, as groupBarHoldsTheCommands checks, so they are
        // switched on before being triggered.
        main.SetRecordActionsEnabled(true);
        main.Action("actFuncPrint")->setEnabled(true);
        main.Action("actFuncPrintPreview")->setEnabled(true);

        // The commands carry no module of their own: the page is looked up from CurrentModule at
        // the moment of the trigger. With 7 set, insert and edit reach the first page as "add:7"
        // and "modify:7".
        AppMain->CurrentModule = 7;
        main.Action("actInsertRecord")->trigger();
        main.Action("actEditRecord")->trigger();
        AppMain->CurrentModule = 91;
        main.Action("actDeleteRecord")->trigger();
        main.Action("actFuncPrintPreview")->trigger();
        // Despite its name this slot is not tied to one grid; with module 91 current it arrives at
        // the second page as "dblclick:91".
        main.grdShouZhiDblClickCell();
        AppMain->CurrentModule = 90;
        main.Action("actFuncPrint")->trigger();
        main.RefreshStatusBar();
        // Changing CurrentModule does not by itself touch the commands in this test; this call
        // asks the page's HasRows, which is true for 90, so edit is enabled.
        main.UpdateRecordActions();
        QVERIFY(main.Action("actEditRecord")->isEnabled());
        AppMain->CurrentModule = 300; // no page: nothing happens
        main.Action("actInsertRecord")->trigger();
        // With no page there are no rows to edit, so edit goes off, while insert stays on because
        // it needs no existing record.
        main.UpdateRecordActions();
        QVERIFY(!main.Action("actEditRecord")->isEnabled());
        QVERIFY(main.Action("actInsertRecord")->isEnabled());
        // An alert goes to both recording pages even though the current module, 300, belongs to
        // neither; it is logged with its number, 35000.
        main.alertMainAlert(alHidePanels);

        // Exact lists also prove what did not happen: nothing was logged for module 300, and no
        // call strayed to the other page.
        QCOMPARE(ledger->Calls, (QStringList{"add:7", "modify:7", "alert:35000"}));
        QCOMPARE(trans->Calls,
                 (QStringList{"delete:91", "preview:91", "dblclick:91", "print:90", "totals:90", "alert:35000"}));
        QCOMPARE(main.PageOf(91), trans);
        QCOMPARE(main.Action("actInsertRecord")->shortcut(), QKeySequence("Ctrl+A"));
        QCOMPARE(main.Action("actEditRecord")->shortcut(), QKeySequence("Ctrl+S"));
        QCOMPARE(main.Action("actDeleteRecord")->shortcut(), QKeySequence("Ctrl+D"));
    }
};

// The moc output is included after this because a Q_OBJECT class defined in a .cpp file needs its
// generated code in the same translation unit, below the class.
MOJUE_TEST_MAIN(TestMainFrame)
#include "tst_mainframe.moc"
