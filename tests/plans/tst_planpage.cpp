// The plan page: opening, showing a chosen plan with its table and opening record, the plan
// commands, the start-up opening and the plan grid's columns and totals.
#include "TPlanFixture.h"
#include "TestMain.h"

#include "mainwin/uProgram.h"
#include "platform/TPickCombo.h"

#include <QLabel>

class TestPlanPage : public QObject {
    Q_OBJECT

    std::unique_ptr<TPlanFixture> fx;

    QString TableOf(int n) const { return ReadIniString(fx->MyIni(), "plan" + QString::number(n), "TableName", ""); }
    QStringList RowsOf(const QString &table, const QString &columns) const
    {
        return TLedgerFixture::RowTexts(MoneyShouZhi, "select " + columns + " from \"" + table + "\" order by id");
    }

private Q_SLOTS:
    void init()
    {
        TLedgerFixture::Today(QDate(2026, 3, 4));
        fx = std::make_unique<TPlanFixture>();
    }
    void cleanup() { fx.reset(); }

    // The first plan is shown with its one opening record; the second plan's table is made when
    // it is picked, and gets no record.
    void openingShowsTheFirstPlanOnce()
    {
        const int p1 = fx->AddPlan("P1", "支出", 1000000); // 100
        const int p2 = fx->AddPlan("P2");
        Msg::clearShown();
        fx->OpenPlanPage();
        QCOMPARE(fx->main->windowTitle(), QStringLiteral("墨蕨账簿-收支方案"));
        QCOMPARE(fx->planPage->cboPlan->count(), 2);
        QCOMPARE(CurrentPlan->PlanName, QStringLiteral("P1"));
        QCOMPARE(MoneyPlan->AltTableName, TableOf(p1));
        QCOMPARE(fx->main->ModuleTable[mdPlan].TableName, TableOf(p1));
        const QStringList opening{"收入|初始金额|100|现金|0"};
        QCOMPARE(RowsOf(TableOf(p1), "kind, note, money, paymode, sz_id"), opening);
        QVERIFY(ReadIniBool(fx->MyIni(), "plan1", "AddFirstMoney", false));
        QVERIFY(!IniValueExists(fx->MyIni(), "plan2", "AddFirstMoney"));
        QVERIFY(!MoneyPlan->TableExists(TableOf(p2)));
        QVERIFY(Msg::shownTexts().isEmpty());

        // Again, and after a new start: still one opening record.
        fx->OpenPlanPage();
        fx->RestartWithPlans();
        fx->OpenPlanPage();
        QCOMPARE(RowsOf(TableOf(p1), "kind, note, money, paymode, sz_id"), opening);

        EntryInput::Pick(fx->planPage->cboPlan, "P2");
        QCOMPARE(CurrentPlan->PlanName, QStringLiteral("P2"));
        QVERIFY(MoneyPlan->TableExists(TableOf(p2)));
        QCOMPARE(RowsOf(TableOf(p2), "id"), QStringList{});
        QVERIFY(!IniValueExists(fx->MyIni(), "plan2", "AddFirstMoney"));
        // The record commands: add enabled, modify and delete only with rows.
        QVERIFY(fx->main->Action("actInsertRecord")->isEnabled());
        QVERIFY(!fx->main->Action("actEditRecord")->isEnabled());
    }

    // The grid hides the link and mark columns; the panes show the plan's totals; the date
    // label stays as the ledger left it.
    void gridColumnsAndTotals()
    {
        fx->AddPlan("P1", "支出", 1000000);
        const QString label = fx->main->findChild<QLabel *>("lblDateRange")->text();
        fx->OpenPlanPage();
        const QStringList headings = fx->planPage->grdPlan->shownHeadings();
        QVERIFY(headings.contains("细类") && headings.contains("金额"));
        for (const char *hidden : {"sz_id", "mark1", "mark2", "mark3"})
            QCOMPARE(fx->planPage->grdPlan->fieldColumn(hidden), -1);
        QCOMPARE(fx->Caption("panShouru"), QStringLiteral("收入: 100.00"));
        QCOMPARE(fx->Caption("panZhichu"), QStringLiteral("支出: 0.00"));
        QCOMPARE(fx->main->findChild<QLabel *>("lblDateRange")->text(), label);
        QCOMPARE(fx->main->PrintedGrid(mdPlan), fx->planPage->grdPlan);
    }

    // The list skips erased plans; filling and selecting run no showing of their own.
    void listSkipsErasedPlans()
    {
        fx->AddPlan("P1", "支出", 1000000);
        fx->AddPlan("P2");
        fx->AddPlan("P3");
        EraseIniSection(fx->MyIni(), "plan2");
        PlanManage->SetPlanCount(2);
        fx->OpenPlanPage();
        QStringList names;
        for (int i = 0; i < fx->planPage->cboPlan->count(); ++i)
            names << fx->planPage->cboPlan->itemText(i);
        QCOMPARE(names, (QStringList{"P1", "P3"}));
        QCOMPARE(fx->PlanRows().size(), 1);
    }

    // Count above 0 without any plan section: an empty page, nothing created, no record command.
    void countWithoutPlansShowsAnEmptyPage()
    {
        WriteIniInteger(fx->MyIni(), "Plan", "Count", 2);
        WriteIniInteger(fx->MyIni(), "Plan", "LastID", 2);
        fx->OpenPlanPage();
        QCOMPARE(fx->planPage->cboPlan->count(), 0);
        QVERIFY(!fx->main->Action("actInsertRecord")->isEnabled());
        QVERIFY(!fx->main->Action("actDeleteRecord")->isEnabled());
        QCOMPARE(TLedgerFixture::RowTexts(MoneyShouZhi, "select count(*) from sqlite_master where name = ''"),
                 QStringList{"0"});
        QVERIFY(!fx->main->RunAction("actInsertRecord"));
    }

    // A TableName that is not one the plans give is never used: message, nothing shown or made.
    void tamperedTableNameIsNotShown()
    {
        fx->AddRow("2026-03-01", "支出", 8, "早餐");
        fx->AddPlan("坏", "支出", 1000000, {"a"}, "shouzhi");
        Msg::clearShown();
        fx->OpenPlanPage();
        QCOMPARE(Msg::shownTexts(), QStringList{TPlanPage::BadTableMessage("坏", "shouzhi")});
        QVERIFY(!fx->main->Action("actInsertRecord")->isEnabled());
        QCOMPARE(fx->Stored("note, money"), QStringList{"早餐|8"});
        QVERIFY(!IniValueExists(fx->MyIni(), "plan1", "AddFirstMoney"));
    }

    // A plan shown, then a plan refused: the status bar shows no totals, not the first plan's.
    void aRefusedPlanShowsNoTotals()
    {
        fx->AddPlan("好", "支出", 1000000);
        fx->AddPlan("坏", "支出", 500000, {"a"}, "shouzhi");
        fx->OpenPlanPage();
        QCOMPARE(fx->planPage->cboPlan->currentText(), QStringLiteral("好"));
        QCOMPARE(fx->Caption("panShouru"), QStringLiteral("收入: 100.00"));
        Msg::clearShown();
        fx->planPage->cboPlan->setCurrentIndex(1);
        fx->planPage->actPlanShowExecute();
        QCOMPARE(Msg::shownTexts(), QStringList{TPlanPage::BadTableMessage("坏", "shouzhi")});
        for (const char *pane : {"panShouru", "panZhichu", "panYuE"})
            QCOMPARE(fx->Caption(pane), QString());
    }

    // Signing in with plans opens the plan page before the ledger page, although the plan
    // command is enabled only afterwards.
    void signInOpensThePlanPage()
    {
        const int p1 = fx->AddPlan("P1", "支出", 1000000);
        fx->RestartWithPlans();
        WriteIniString(AppMain->UsersIni, "login", "skiplogin", "1");
        WriteIniString(AppMain->UsersIni, "login", "lastlogin", CurrentUser->NickName);
        CurrentUser->Status = usNotLoggedIn;
        fx->main->findChild<TPlanPage *>("tabPlan")->cboPlan->clear();
        fx->main->FormShow();
        QCOMPARE(CurrentUser->Status, int(usLoggedIn));
        QCOMPARE(RowsOf(TableOf(p1), "note"), QStringList{"初始金额"});
        QCOMPARE(fx->main->findChild<TPlanPage *>("tabPlan")->cboPlan->count(), 1);
        QCOMPARE(AppMain->CurrentModule, int(mdShouZhi));
        QVERIFY(fx->main->Action("actFuncPlan")->isEnabled());
        QVERIFY(fx->main->Action("actPlanEdit")->isEnabled());
    }

    // The program block makes the plan windows with the other windows kept for the whole run,
    // after the budget entry window and before the price entry window.
    void programMakesThePlanWindows()
    {
        fx.reset();
        TestEnv::ProgramFolder folder;
        {
            std::unique_ptr<TfrmMain> main(Program::CreateStartupWindows());
            QVERIFY(frmPlan && frmPlanInput);
            QCOMPARE(frmPlan->parent(), main.get());
            QCOMPARE(frmPlanInput->parent(), main.get());
            QStringList order;
            for (QObject *child : main->children())
                if (child->objectName().startsWith("frm"))
                    order << child->objectName();
            QVERIFY(order.indexOf("frmBudgetInput") < order.indexOf("frmPlan"));
            QVERIFY(order.indexOf("frmPlan") < order.indexOf("frmPlanInput"));
            QVERIFY(order.indexOf("frmPlanInput") < order.indexOf("frmPriceInput"));
        }
        QVERIFY(!frmPlan && !frmPlanInput);
    }

    // Without plans the plan command and the edit command are off, the new command on.
    void planCommandsFollowTheCount()
    {
        fx->main->Services.UpdatePlanActions();
        QVERIFY(!fx->main->Action("actFuncPlan")->isEnabled());
        QVERIFY(!fx->main->Action("actPlanEdit")->isEnabled());
        QVERIFY(fx->main->Action("actPlanNew")->isEnabled());
        WriteIniInteger(fx->MyIni(), "Plan", "Count", -1); // damaged: no plans
        fx->main->Services.UpdatePlanActions();
        QVERIFY(!fx->main->Action("actFuncPlan")->isEnabled());
        fx->AddPlan("P1");
        fx->main->Services.UpdatePlanActions();
        QVERIFY(fx->main->Action("actFuncPlan")->isEnabled());
        QVERIFY(fx->main->Action("actPlanEdit")->isEnabled());
    }
};

MOJUE_TEST_MAIN(TestPlanPage)
#include "tst_planpage.moc"
