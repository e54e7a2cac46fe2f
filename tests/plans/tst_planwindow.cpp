// The plan window: new plans from templates, modifying and deleting plans with their tables
// and ledger copies.
#include "TPlanFixture.h"
#include "TestMain.h"
#include "platform/TextRules.h"

#include "platform/GbkCodec.h"
#include "platform/TNumericEdit.h"
#include "platform/TPickCombo.h"
#include "store/TIntent.h"
#include "store/uRecovery.h"

#include <QInputMethodEvent>
#include <QLineEdit>

#include <csignal>

class TestPlanWindow : public QObject {
    Q_OBJECT

    std::unique_ptr<TPlanFixture> fx;

    TfrmPlan *w() const { return frmPlan; }

    // The plan window in a mode, with `inside` as the user's part.
    void RunPlanWindow(int mode, const std::function<void()> &inside)
    {
        fx->main->Services.UpdatePlanActions();
        fx->WithModal([&] { QVERIFY(fx->main->RunAction(mode == pmNewFromTemplate ? "actPlanNew" : "actPlanEdit")); },
                      [&](QDialog &) { inside(); });
    }

    // A new plan named `name` from the first template, with an opening amount.
    void CreateThroughWindow(const QString &name, const QString &money = QString())
    {
        RunPlanWindow(pmNewFromTemplate, [&] {
            EntryInput::Type(w()->txtPlanName, name);
            if (!money.isEmpty())
                EntryInput::Type(w()->txtMoney, money);
            QTest::mouseClick(w()->btnSaveQuit, Qt::LeftButton);
        });
    }

    // Mirrored records of a plan as the plan page's entry would write them.
    void AddMirrored(const QString &planName, int count)
    {
        CurrentPlan->LoadPlan(TfrmPlan::FindPlanIdByName(planName));
        TPlanMirror::EnsureConnected(MoneyPlan);
        MoneyPlan->AltTableName = CurrentPlan->TableName;
        if (!MoneyPlan->TableExists(CurrentPlan->TableName))
            MoneyPlan->CreateTable();
        for (int i = 0; i < count; ++i) {
            TPlanMirror::Copy copy;
            copy.Date = "2026-03-04";
            copy.Kind = "支出";
            copy.SubKind = "住房";
            copy.Money = 10 + i;
            copy.Note = "记录" + QString::number(i);
            copy.Source = planName;
            for (int c = 2; c <= MoneyPlan->FieldCount; ++c)
                MoneyPlan->FieldDefs[c].CurrentValue = QVariant();
            MoneyPlan->FieldDefs[2].CurrentValue = copy.Date;
            MoneyPlan->FieldDefs[6].CurrentValue = copy.Money;
            qint64 planId = 0, copyId = 0;
            MoneyPlan->InputForm = nullptr;
            TPlanMirror::AddRecord(MoneyPlan, copy, planId, copyId);
        }
    }

    // What the deletion of a plan whose table holds rows shows, its copies deleted or kept.
    static QStringList DeletionTexts(bool copiesToo)
    {
        QStringList texts{TfrmPlan::DeleteQuestion(), TfrmPlan::CopiesQuestion(), "收支方案数据库删除成功。"};
        if (copiesToo)
            texts << "收支记录中同步的收支方案记录已经删除。";
        return texts << "收支方案删除成功。";
    }

private Q_SLOTS:
    void init()
    {
        TLedgerFixture::Today(QDate(2026, 3, 4));
        fx = std::make_unique<TPlanFixture>();
        Msg::clearShown();
    }
    void cleanup() { fx.reset(); }

    // A new plan from a template: the template's values, the opening amount, a unique table.
    void newPlanFromTemplate()
    {
        RunPlanWindow(pmNewFromTemplate, [&] {
            QCOMPARE(w()->windowTitle(), QStringLiteral("墨蕨账簿-收支计划-根据模板增加"));
            QVERIFY(w()->btnPlanDelete->isHidden() && !w()->cboKind->isEnabled());
            QCOMPARE(w()->cboName->currentText(), QStringLiteral("家庭装修"));
            QCOMPARE(w()->lstDetailKind->count(), 6);
            EntryInput::Pick(w()->cboName, "外出旅游");
            QCOMPARE(w()->cboSubKind->currentText(), QStringLiteral("娱乐"));
            QCOMPARE(w()->lstDetailKind->item(0)->text(), QStringLiteral("交通"));
            EntryInput::Type(w()->txtPlanName, "云南游");
            EntryInput::Type(w()->txtMoney, "3000.12345");
            QTest::mouseClick(w()->btnSaveQuit, Qt::LeftButton);
            QVERIFY(!w()->isVisible());
        });
        QCOMPARE(Msg::shownTexts().last(), TfrmPlan::NewPlanSavedMessage());
        TPlan p;
        p.IniFile = fx->MyIni();
        p.LoadPlan(1);
        QCOMPARE(p.PlanName, QStringLiteral("云南游"));
        QCOMPARE(p.Kind, QStringLiteral("支出"));
        QCOMPARE(p.DetailKindZhichu, (QStringList{"交通", "住宿", "餐饮", "门票", "购物", "保险"}));
        QCOMPARE(p.DetailKindShouru, QStringList{});
        QCOMPARE(p.FirstMoney, qint64(30001234)); // 3000.12345 → half to even
        QCOMPARE(p.TableName, QStringLiteral("plan20260304100000"));
        QCOMPARE(p.CreateDate, DateTimeToDays(QDateTime(QDate(2026, 3, 4), QTime(10, 0))));
        QCOMPARE(ReadIniInteger(fx->MyIni(), "Plan", "Count", 0), 1);
        QVERIFY(!IniValueExists(fx->MyIni(), "plan1", "AddFirstMoney"));
        // The plan commands follow the count.
        QVERIFY(fx->main->Action("actFuncPlan")->isEnabled());
        QVERIFY(fx->main->Action("actPlanEdit")->isEnabled());
    }

    // Two plans created in the same second get different tables.
    void twoPlansInOneSecond()
    {
        CreateThroughWindow("一");
        CreateThroughWindow("二");
        TPlan a, b;
        a.IniFile = b.IniFile = fx->MyIni();
        a.LoadPlan(1);
        b.LoadPlan(2);
        QCOMPARE(a.TableName, QStringLiteral("plan20260304100000"));
        QCOMPARE(b.TableName, QStringLiteral("plan20260304100001"));
        // A table of that name already in the database is passed over too.
        ExecSql(MoneyShouZhi, "create table \"plan20260304100002\" (id integer)");
        CreateThroughWindow("三");
        TPlan c;
        c.IniFile = fx->MyIni();
        c.LoadPlan(3);
        QCOMPARE(c.TableName, QStringLiteral("plan20260304100003"));
    }

    // Empty and duplicate names, compared as my.ini gives them back; my.ini stays as it was.
    void namesAreCheckedAsStored_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("message");
        QTest::newRow("same name") << "房贷" << TfrmPlan::DuplicateNameMessage();
        QTest::newRow("blanks around") << " 房贷 " << TfrmPlan::DuplicateNameMessage();
        QTest::newRow("in quotes") << "\"房贷\"" << TfrmPlan::DuplicateNameMessage();
        QTest::newRow("empty") << "" << TfrmPlan::EmptyNameMessage();
        QTest::newRow("blanks only") << "   " << TfrmPlan::EmptyNameMessage();
        QTest::newRow("another name") << "房贷A" << QString();
        QTest::newRow("other letter case") << "Fd" << QString();
    }
    void namesAreCheckedAsStored()
    {
        QFETCH(QString, name);
        QFETCH(QString, message);
        fx->AddPlan("房贷");
        fx->AddPlan("fd");
        const QByteArray before = TestEnv::readFile(fx->MyIni());
        RunPlanWindow(pmNewFromTemplate, [&] {
            EntryInput::Type(w()->txtPlanName, name);
            QTest::mouseClick(w()->btnSaveQuit, Qt::LeftButton);
            QCOMPARE(w()->isVisible(), !message.isEmpty());
            if (w()->isVisible())
                QTest::mouseClick(w()->btnClose, Qt::LeftButton);
        });
        if (message.isEmpty()) {
            QCOMPARE(TfrmPlan::PlanNames().last(), name);
        } else {
            QVERIFY(Msg::shownTexts().contains(message));
            QCOMPARE(TestEnv::readFile(fx->MyIni()), before);
        }
    }

    // A name committed by an input method is checked the same way.
    void nameFromAnInputMethod()
    {
        fx->AddPlan("房贷");
        RunPlanWindow(pmNewFromTemplate, [&] {
            w()->txtPlanName->setFocus();
            QInputMethodEvent preedit(QStringLiteral("fang dai"), {});
            QCoreApplication::sendEvent(w()->txtPlanName, &preedit);
            QInputMethodEvent commit;
            commit.setCommitString(QStringLiteral(" 房贷"));
            QCoreApplication::sendEvent(w()->txtPlanName, &commit);
            QCOMPARE(w()->txtPlanName->text(), QStringLiteral(" 房贷"));
            QVERIFY(w()->Modified);
            QTest::mouseClick(w()->btnSaveQuit, Qt::LeftButton);
            QCOMPARE(Msg::shownTexts().last(), TfrmPlan::DuplicateNameMessage());
            QCOMPARE(w()->txtPlanName->selectedText(), QStringLiteral(" 房贷")); // selected for retyping
            QInputMethodEvent more;
            more.setCommitString(QStringLiteral("房贷二"));
            QCoreApplication::sendEvent(w()->txtPlanName, &more);
            QTest::mouseClick(w()->btnSaveQuit, Qt::LeftButton);
            QVERIFY(!w()->isVisible());
        });
        QCOMPARE(TfrmPlan::PlanNames(), (QStringList{"房贷", "房贷二"}));
    }

    // Detail kinds that could not be stored whole are refused; empty ones are dropped.
    void detailKindsThatWouldBreakTheListAreRefused()
    {
        RunPlanWindow(pmNewFromTemplate, [&] {
            EntryInput::Type(w()->txtPlanName, "列表");
            QTest::mouseClick(w()->btnListAdd, Qt::LeftButton);
            w()->lstDetailKind->item(w()->lstDetailKind->count() - 1)->setText("早;晚");
            QTest::mouseClick(w()->btnSaveQuit, Qt::LeftButton);
            QCOMPARE(Msg::shownTexts().last(), TfrmPlan::SemicolonMessage());
            QVERIFY(w()->isVisible());

            w()->lstDetailKind->item(w()->lstDetailKind->count() - 1)->setText("");
            for (int i = 0; i < 600; ++i)
                w()->lstDetailKind->addItem(QString::number(1000 + i));
            QTest::mouseClick(w()->btnSaveQuit, Qt::LeftButton);
            QCOMPARE(Msg::shownTexts().last(), TfrmPlan::ListTooLongMessage());
            QVERIFY(w()->isVisible());

            while (w()->lstDetailKind->count() > 6)
                delete w()->lstDetailKind->takeItem(6);
            w()->lstDetailKind->addItem("");
            QTest::mouseClick(w()->btnSaveQuit, Qt::LeftButton);
            QVERIFY(!w()->isVisible());
        });
        TPlan p;
        p.IniFile = fx->MyIni();
        p.LoadPlan(1);
        QCOMPARE(p.DetailKindZhichu.size(), 6);
        QCOMPARE(int(p.DetailKindZhichuCount), 6);
        QVERIFY(!p.DetailKindZhichu.contains(QString()));
    }

    // Modify: the chosen plan shown, saved into its own section; AddFirstMoney stays.
    void modifyAPlan()
    {
        fx->AddPlan("一");
        fx->AddPlan("二", "支出", 1230000);
        WriteIniBool(fx->MyIni(), "plan2", "AddFirstMoney", true);
        RunPlanWindow(pmModify, [&] {
            QCOMPARE(w()->windowTitle(), QStringLiteral("墨蕨账簿-收支计划-修改"));
            QVERIFY(w()->txtPlanName->isReadOnly() && w()->btnPlanDelete->isVisible());
            EntryInput::Pick(w()->cboName, "二");
            QCOMPARE(w()->txtPlanName->text(), QStringLiteral("二"));
            QCOMPARE(w()->txtMoney->value(), 123.0);
            EntryInput::Type(w()->txtPlanNote, "新说明");
            QTest::mouseClick(w()->btnSaveQuit, Qt::LeftButton);
        });
        QCOMPARE(Msg::shownTexts().last(), QStringLiteral("收支方案修改完成。"));
        QCOMPARE(ReadIniString(fx->MyIni(), "plan2", "Note", ""), QStringLiteral("新说明"));
        QVERIFY(ReadIniBool(fx->MyIni(), "plan2", "AddFirstMoney", false));
        QCOMPARE(ReadIniString(fx->MyIni(), "plan1", "Note", "x"), QString());
        QCOMPARE(ReadIniInteger(fx->MyIni(), "Plan", "Count", 0), 2);
    }

    // Closing with changes asks; "No" keeps the window open.
    void closingWithChangesAsks()
    {
        RunPlanWindow(pmNewFromTemplate, [&] {
            EntryInput::Type(w()->txtPlanName, "改过");
            Msg::queueAnswer(Msg::No);
            QTest::mouseClick(w()->btnClose, Qt::LeftButton);
            QCOMPARE(Msg::shownTexts().last(), TfrmPlan::CloseQuestion());
            QVERIFY(w()->isVisible());
            Msg::queueAnswer(Msg::Yes);
            QTest::keyClick(w(), Qt::Key_Escape);
            QVERIFY(!w()->isVisible());
        });
        QCOMPARE(ReadIniInteger(fx->MyIni(), "Plan", "Count", 0), 0);
    }

    // Delete with Yes, Yes: the table and the plan's copies go, other ledger rows stay.
    // With No at the second question the copies stay as ordinary ledger rows.
    void deleteAPlan_data()
    {
        QTest::addColumn<bool>("copiesToo");
        QTest::newRow("copies deleted") << true;
        QTest::newRow("copies kept") << false;
    }
    void deleteAPlan()
    {
        QFETCH(bool, copiesToo);
        const int own = fx->AddRow("2026-03-01", "支出", 8, "早餐");
        fx->AddPlan("装修", "支出", 5000000);
        fx->AddPlan("旅游");
        AddMirrored("装修", 2);
        TPlanMirror::AddFirstMoneyRecord(MoneyPlan, *CurrentPlan, QDate(2026, 3, 4));
        AddMirrored("旅游", 1);
        const QString table = ReadIniString(fx->MyIni(), "plan1", "TableName", "");
        QCOMPARE(fx->Copies("source").size(), 4);
        Msg::clearShown();
        RunPlanWindow(pmModify, [&] {
            QCOMPARE(w()->cboName->currentText(), QStringLiteral("装修"));
            Msg::queueAnswer(Msg::Yes);
            Msg::queueAnswer(copiesToo ? Msg::Yes : Msg::No);
            QTest::mouseClick(w()->btnPlanDelete, Qt::LeftButton);
            QVERIFY(w()->isVisible());
            QCOMPARE(w()->cboName->count(), 1);
            QCOMPARE(w()->cboName->currentText(), QStringLiteral("旅游"));
            QTest::mouseClick(w()->btnClose, Qt::LeftButton);
        });
        // The copies are settled before the table goes: their question comes first.
        QCOMPARE(Msg::shownTexts(), DeletionTexts(copiesToo));
        QVERIFY(!MoneyPlan->TableExists(table));
        QVERIFY(!IniSectionExists(fx->MyIni(), "plan1"));
        QCOMPARE(ReadIniInteger(fx->MyIni(), "Plan", "Count", -1), 1);
        QCOMPARE(ReadIniInteger(fx->MyIni(), "Plan", "LastID", -1), 2);
        if (copiesToo)
            QCOMPARE(fx->Copies("note, source"), (QStringList{"早餐|", "记录0()|旅游"}));
        else
            QCOMPARE(fx->Copies("note, source"), (QStringList{"早餐|", "记录0()|", "记录1()|", "记录0()|旅游"}));
        QCOMPARE(fx->Copies("id").first(), QString::number(own));
        // The other plan keeps its table and its copy.
        QCOMPARE(fx->main->RunAction("actFuncPlan"), true);
        QCOMPARE(CurrentPlan->PlanName, QStringLiteral("旅游"));
        QCOMPARE(fx->PlanRows().size(), 1);
    }

    // Rows an earlier plan of the same name left in the ledger (a ledger from before, a plan
    // deleted with "No" by an earlier version) are not the plan's copies: the deletion deletes,
    // or on "No" keeps as ordinary rows, only the rows the plan's sz_id values name.
    void deletingAPlanLeavesRowsOfAnEarlierPlanOfItsName_data()
    {
        QTest::addColumn<bool>("copiesToo");
        QTest::newRow("copies deleted") << true;
        QTest::newRow("copies kept") << false;
    }
    void deletingAPlanLeavesRowsOfAnEarlierPlanOfItsName()
    {
        QFETCH(bool, copiesToo);
        fx->AddRow("2026-03-01", "支出", 8, "早餐");
        fx->AddRow("2025-06-01", "支出", 300, "旧的装修()", "住房", "装修");
        fx->AddPlan("装修");
        AddMirrored("装修", 2);
        const QString table = CurrentPlan->TableName;
        Msg::clearShown();
        RunPlanWindow(pmModify, [&] {
            Msg::queueAnswer(Msg::Yes);
            Msg::queueAnswer(copiesToo ? Msg::Yes : Msg::No);
            QTest::mouseClick(w()->btnPlanDelete, Qt::LeftButton);
            QTest::mouseClick(w()->btnClose, Qt::LeftButton);
        });
        QCOMPARE(Msg::shownTexts(), DeletionTexts(copiesToo));
        QVERIFY(!MoneyPlan->TableExists(table));
        QVERIFY(!IniSectionExists(fx->MyIni(), "plan1"));
        if (copiesToo)
            QCOMPARE(fx->Copies("note, source"), (QStringList{"早餐|", "旧的装修()|装修"}));
        else
            QCOMPARE(fx->Copies("note, source"), (QStringList{"早餐|", "旧的装修()|装修", "记录0()|", "记录1()|"}));
    }

    // A plan whose table is empty, or was never made, has no copies: no drop and no question,
    // and a row of an earlier plan of its name stays as it is.
    void aPlanWithoutRowsLeavesTheLedgerAlone_data()
    {
        QTest::addColumn<bool>("emptyTable");
        QTest::newRow("empty table") << true;
        QTest::newRow("no table yet") << false;
    }
    void aPlanWithoutRowsLeavesTheLedgerAlone()
    {
        QFETCH(bool, emptyTable);
        fx->AddRow("2025-06-01", "支出", 300, "旧的装修()", "住房", "装修");
        fx->AddPlan("装修");
        CurrentPlan->LoadPlan(1);
        const QString table = CurrentPlan->TableName;
        if (emptyTable) {
            TPlanMirror::EnsureConnected(MoneyPlan);
            MoneyPlan->AltTableName = table;
            MoneyPlan->CreateTable();
        }
        Msg::clearShown();
        RunPlanWindow(pmModify, [&] {
            Msg::queueAnswer(Msg::Yes);
            QTest::mouseClick(w()->btnPlanDelete, Qt::LeftButton);
            QTest::mouseClick(w()->btnClose, Qt::LeftButton);
        });
        if (emptyTable) {
            QCOMPARE(Msg::shownTexts(), (QStringList{TfrmPlan::DeleteQuestion(), "收支方案删除成功。"}));
            QVERIFY(MoneyPlan->TableExists(table));
            QCOMPARE(fx->Copies("note, source"), QStringList{"旧的装修()|装修"});
        } else {
            // Without a table only the source ties the row to the plan: it is offered, counted.
            QCOMPARE(
                Msg::shownTexts(),
                (QStringList{TfrmPlan::DeleteQuestion(), TfrmPlan::GoneTableCopiesQuestion(1), "收支方案删除成功。"}));
            QCOMPARE(fx->Copies("note, source"), QStringList{"旧的装修()|"});
        }
        QVERIFY(!IniSectionExists(fx->MyIni(), "plan1"));
    }

    // A plan without a table is deleted with no database step; the last one leaves Count at 0,
    // the delete disabled, and another delete changes nothing.
    void deletingTheLastPlan()
    {
        fx->AddPlan("唯一");
        RunPlanWindow(pmModify, [&] {
            Msg::queueAnswer(Msg::Yes);
            QTest::mouseClick(w()->btnPlanDelete, Qt::LeftButton);
            QCOMPARE(Msg::shownTexts(), (QStringList{TfrmPlan::DeleteQuestion(), "收支方案删除成功。"}));
            QCOMPARE(w()->cboName->count(), 0);
            QVERIFY(!w()->btnPlanDelete->isEnabled());
            QVERIFY(!w()->btnSaveQuit->isEnabled());
            w()->btnPlanDeleteClick(); // even called directly it does nothing
            QTest::mouseClick(w()->btnClose, Qt::LeftButton);
        });
        QCOMPARE(ReadIniInteger(fx->MyIni(), "Plan", "Count", -1), 0);
        QCOMPARE(Msg::shownTexts().size(), 2);
        // Back on the ledger page, the plan commands disabled except "新建收支方案".
        QCOMPARE(AppMain->CurrentModule, int(mdShouZhi));
        QCOMPARE(fx->main->windowTitle(), QStringLiteral("墨蕨账簿-收支"));
        QVERIFY(!fx->main->Action("actFuncPlan")->isEnabled());
        QVERIFY(!fx->main->Action("actPlanEdit")->isEnabled());
        QVERIFY(fx->main->Action("actPlanNew")->isEnabled());
    }

    // A tampered TableName never reaches a statement: the ledger stays whole.
    void tamperedTableNameIsNeverDropped()
    {
        fx->AddRow("2026-03-01", "支出", 8, "早餐");
        fx->AddPlan("坏", "支出", 0, {"a"}, "shouzhi");
        RunPlanWindow(pmModify, [&] {
            Msg::queueAnswer(Msg::Yes);
            QTest::mouseClick(w()->btnPlanDelete, Qt::LeftButton);
            QTest::mouseClick(w()->btnClose, Qt::LeftButton);
        });
        QVERIFY(Msg::shownTexts().contains(TfrmPlan::BadTableMessage("shouzhi")));
        QVERIFY(MoneyShouZhi->TableExists("shouzhi"));
        QCOMPARE(fx->Count(), 1);
        QVERIFY(!IniSectionExists(fx->MyIni(), "plan1"));
    }

    // A table another plan still names is not dropped with the deleted plan.
    void sharedTableIsKept()
    {
        fx->AddPlan("甲", "支出", 0, {"a"}, "plan20260101000000");
        fx->AddPlan("乙", "支出", 0, {"a"}, "plan20260101000000");
        AddMirrored("乙", 1);
        RunPlanWindow(pmModify, [&] {
            Msg::queueAnswer(Msg::Yes);
            Msg::queueAnswer(Msg::Yes);
            QTest::mouseClick(w()->btnPlanDelete, Qt::LeftButton);
            QTest::mouseClick(w()->btnClose, Qt::LeftButton);
        });
        QVERIFY(MoneyPlan->TableExists("plan20260101000000"));
        // Only copies whose source is the deleted plan go; 乙's copy stays.
        QCOMPARE(fx->Copies("source"), QStringList{"乙"});
    }

    // Copies whose plan table is gone (dropped by a crash or another program) are found only by
    // their source: the question says how many, and they are deleted with the plan.
    void copiesOfAPlanWhoseTableIsGoneAreFoundByTheirSource()
    {
        fx->AddRow("2026-03-01", "支出", 8, "早餐");
        fx->AddPlan("装修");
        AddMirrored("装修", 2);
        ExecSql(MoneyShouZhi, "drop table \"" + CurrentPlan->TableName + "\"");
        Msg::clearShown();
        RunPlanWindow(pmModify, [&] {
            Msg::queueAnswer(Msg::Yes);
            Msg::queueAnswer(Msg::Yes);
            QTest::mouseClick(w()->btnPlanDelete, Qt::LeftButton);
            QTest::mouseClick(w()->btnClose, Qt::LeftButton);
        });
        QCOMPARE(Msg::shownTexts(),
                 (QStringList{TfrmPlan::DeleteQuestion(), TfrmPlan::GoneTableCopiesQuestion(2),
                              "收支记录中同步的收支方案记录已经删除。", "收支方案删除成功。"}));
        QCOMPARE(fx->Copies("note, source"), QStringList{"早餐|"});
        QVERIFY(!IniSectionExists(fx->MyIni(), "plan1"));
    }

    // A kill at any step of a deletion, then the next start: the plan is wholly there (section,
    // table, copies) or wholly gone, and the copies never outlive it as plan copies.
    void aKillAtAnyStepOfADeletionLeavesItWholeAfterTheNextStart_data()
    {
        QTest::addColumn<bool>("copiesToo");
        QTest::newRow("copies deleted") << true;
        QTest::newRow("copies kept") << false;
    }
    void aKillAtAnyStepOfADeletionLeavesItWholeAfterTheNextStart()
    {
        QFETCH(bool, copiesToo);
        fx->AddRow("2026-03-01", "支出", 8, "早餐");
        fx->AddPlan("装修");
        fx->AddPlan("旅游");
        const QByteArray myBefore = TestEnv::readFile(fx->MyIni());
        const QString table = ReadIniString(fx->MyIni(), "plan1", "TableName", "");
        const auto reset = [&] {
            ExecSql(MoneyShouZhi, "drop table if exists \"" + table + "\"");
            ExecSql(MoneyShouZhi, "delete from shouzhi where source <> '' or note like '记录%'");
            QVERIFY(TestEnv::writeFile(fx->MyIni(), myBefore));
            fx->AddRow("2025-06-01", "支出", 300, "旧的装修()", "住房", "装修"); // an earlier plan's
            AddMirrored("装修", 2);
            AddMirrored("旅游", 1);
        };
        const auto state = [&] {
            return QStringList{QString::number(IniSectionExists(fx->MyIni(), "plan1")),
                               ReadIniString(fx->MyIni(), "Plan", "Count", ""),
                               QString::number(MoneyPlan->TableExists(table)), fx->Copies("note, source").join(",")};
        };
        reset();
        const QStringList before = state();
        QCOMPARE(before, (QStringList{"1", "2", "1", "早餐|,旧的装修()|装修,记录0()|装修,记录1()|装修,记录0()|旅游"}));
        const QStringList after{"0", "1", "0",
                                copiesToo ? "早餐|,旧的装修()|装修,记录0()|旅游"
                                          : "早餐|,旧的装修()|装修,记录0()|,记录1()|,记录0()|旅游"};
        Recovery::RegisterAll();
        int killed = 0;
        int finishedAtStart = 0;
        for (int point = 1;; ++point) {
            QVERIFY(point < 100);
            reset();
            const int end = TestEnv::runInChild([&] {
                // The window is not shown in the child: painting there would wait for Qt's
                // worker threads, which a forked process does not have.
                PlanManage->PlanMode = pmModify;
                w()->ShowPlanList();
                Msg::queueAnswer(Msg::Yes);
                Msg::queueAnswer(copiesToo ? Msg::Yes : Msg::No);
                TestEnv::killAtStepPoint(point);
                w()->btnPlanDeleteClick();
                return 0;
            });
            QVERIFY2(end == 0 || end == 1000 + SIGKILL, qPrintable(QString::number(end)));
            const QStringList told = TIntent::RecoverAll(GetAppDir()); // the next start
            const QStringList now = state();
            QVERIFY2(now == before || now == after,
                     qPrintable(QStringLiteral("killed at %1: %2").arg(point).arg(now.join(" / "))));
            QVERIFY(TIntent::Pending(CurrentUser->UserDir).isEmpty());
            QCOMPARE(TLedgerFixture::RowTexts(MoneyShouZhi, "pragma integrity_check"), QStringList{"ok"});
            if (!told.isEmpty()) {
                QCOMPARE(now, after);
                // Killed after the last step, the start had nothing left to do and says so.
                if (told
                    != QStringList{"上次删除收支方案“装修”时程序意外中断，但删除在中断之前已经完成，"
                                   "本次启动没有改动任何数据。"}) {
                    QCOMPARE(told, QStringList{"上次删除收支方案“装修”时程序意外中断，删除已在本次启动时完成。"});
                    ++finishedAtStart;
                }
            }
            if (end == 0) {
                QCOMPARE(now, after);
                break;
            }
            ++killed;
        }
        QVERIFY(killed >= 8);
        QVERIFY(finishedAtStart >= 3);
    }

    // A deletion in the window whose my.ini step failed leaves its record while the plan is
    // still listed, and the user goes on adding records to the plan (through the plan's own
    // mirror). The next start never deletes them: the record is set aside and the user told.
    // Without such work it finishes the deletion.
    void aDeletionLeftUnfinishedIsNotReplayedOverRecordsAddedSince_data()
    {
        QTest::addColumn<int>("added");
        QTest::newRow("two records added to the plan") << 2;
        QTest::newRow("nothing since") << 0;
    }
    void aDeletionLeftUnfinishedIsNotReplayedOverRecordsAddedSince()
    {
        QFETCH(int, added);
        fx->AddRow("2026-03-01", "支出", 8, "早餐");
        fx->AddPlan("装修");
        AddMirrored("装修", 2);
        const QString my = fx->MyIni();
        // my.ini cannot be written: a link stands in its place.
        QVERIFY(QFile::rename(my, my + ".kept"));
        QVERIFY(QFile::link(my + ".kept", my));
        Msg::clearShown();
        RunPlanWindow(pmModify, [&] {
            Msg::queueAnswer(Msg::Yes);
            Msg::queueAnswer(Msg::Yes);
            QTest::mouseClick(w()->btnPlanDelete, Qt::LeftButton);
            QTest::mouseClick(w()->btnClose, Qt::LeftButton);
        });
        QVERIFY(QFile::remove(my));
        QVERIFY(QFile::rename(my + ".kept", my));
        QVERIFY2(Msg::shownTexts().join("|").contains(my), qPrintable(Msg::shownTexts().join("|")));
        QCOMPARE(TIntent::Pending(CurrentUser->UserDir).size(), 1);
        QVERIFY(IniSectionExists(my, "plan1")); // still listed
        if (added > 0)
            AddMirrored("装修", added);
        const QStringList copies = fx->Copies("note, source");
        const QByteArray myNow = TestEnv::readFile(my);

        Recovery::RegisterAll();
        const QStringList told = TIntent::RecoverAll(GetAppDir()); // the next start

        QCOMPARE(told.size(), 1);
        QVERIFY(TIntent::Pending(CurrentUser->UserDir).isEmpty());
        if (added > 0) {
            QVERIFY2(told.first().startsWith(QStringLiteral("上次的收支方案删除可能没有完成")),
                     qPrintable(told.first()));
            QCOMPARE(fx->Copies("note, source"), copies);
            QCOMPARE(copies, (QStringList{"早餐|", "记录0()|装修", "记录1()|装修"}));
            QCOMPARE(TestEnv::readFile(my), myNow);
            QVERIFY(MoneyPlan->TableExists(CurrentPlan->TableName));
        } else {
            QCOMPARE(told.first(), QStringLiteral("上次删除收支方案“装修”时程序意外中断，删除已在本次启动时完成。"));
            QCOMPARE(fx->Copies("note, source"), QStringList{"早餐|"});
            QVERIFY(!IniSectionExists(my, "plan1"));
        }
    }

    // A section whose ID names another plan acts on its own number only: deleting it never
    // touches the plan its ID names.
    void aSectionWithAnotherPlansIdActsOnItself()
    {
        fx->AddPlan("甲");
        AddMirrored("甲", 1);
        const QString table1 = ReadIniString(fx->MyIni(), "plan1", "TableName", "");
        fx->AddPlan("乙", "支出", 0, {"a"}, "plan20260102000000");
        WriteIniInteger(fx->MyIni(), "plan2", "ID", 1);
        QCOMPARE(TfrmPlan::FindPlanIdByName("乙"), 2);
        RunPlanWindow(pmModify, [&] {
            EntryInput::Pick(w()->cboName, "乙");
            QCOMPARE(CurrentPlan->ID, 2);
            QCOMPARE(CurrentPlan->PlanName, QStringLiteral("乙"));
            Msg::queueAnswer(Msg::Yes);
            QTest::mouseClick(w()->btnPlanDelete, Qt::LeftButton);
            QTest::mouseClick(w()->btnClose, Qt::LeftButton);
        });
        QVERIFY(!IniSectionExists(fx->MyIni(), "plan2"));
        QCOMPARE(ReadIniString(fx->MyIni(), "plan1", "PlanName", ""), QStringLiteral("甲"));
        QVERIFY(MoneyPlan->TableExists(table1));
        QCOMPARE(fx->Copies("source"), QStringList{"甲"});
    }

    // At the last plan number a new plan is refused with a message and nothing is written; the
    // counters never wrap and never make a section the list cannot read.
    void aNewPlanAtTheLastNumberIsRefused_data()
    {
        QTest::addColumn<QString>("lastId");
        QTest::addColumn<QString>("count");
        QTest::addColumn<bool>("refused");
        QTest::newRow("LastID=2147483647") << "2147483647"
                                           << "1" << true;
        QTest::newRow("LastID=999999999") << "999999999"
                                          << "1" << true;
        QTest::newRow("Count=2147483647") << "1"
                                          << "2147483647" << true;
        QTest::newRow("LastID=999999998: the last number is given") << "999999998"
                                                                    << "1" << false;
    }
    void aNewPlanAtTheLastNumberIsRefused()
    {
        QFETCH(QString, lastId);
        QFETCH(QString, count);
        QFETCH(bool, refused);
        fx->AddPlan("甲");
        WriteIniString(fx->MyIni(), "Plan", "LastID", lastId);
        WriteIniString(fx->MyIni(), "Plan", "Count", count);
        const QByteArray before = TestEnv::readFile(fx->MyIni());
        Msg::clearShown();
        CreateThroughWindow("乙");
        if (refused) {
            QCOMPARE(Msg::shownTexts(), QStringList{TfrmPlan::NumbersUsedUpMessage()});
            QCOMPARE(TestEnv::readFile(fx->MyIni()), before);
        } else {
            QCOMPARE(Msg::shownTexts(), QStringList{TfrmPlan::NewPlanSavedMessage()});
            QCOMPARE(ReadIniString(fx->MyIni(), "plan999999999", "PlanName", ""), QStringLiteral("乙"));
            QCOMPARE(TfrmPlan::PlanNames(), (QStringList{"甲", "乙"}));
        }
    }

    // A template sub-kind missing from the user's list is added to that list.
    void templateSubKindJoinsTheList()
    {
        WriteIniString(CurrentUser->PlanIni, "PT1", "SubKind", "新装修");
        RunPlanWindow(pmNewFromTemplate, [&] {
            QCOMPARE(w()->cboSubKind->currentText(), QStringLiteral("新装修"));
            QTest::mouseClick(w()->btnClose, Qt::LeftButton);
        });
        const int count = ReadIniInteger(CurrentUser->ListIni, "shouzhi_zhichu", "count", 0);
        QCOMPARE(ReadIniString(CurrentUser->ListIni, "shouzhi_zhichu", "s" + QString::number(count), ""),
                 QStringLiteral("新装修"));
    }

    // The plan on show stays the page's after a new plan was created meanwhile.
    void newPlanDoesNotTakeOverTheShownPlan()
    {
        fx->AddPlan("甲", "支出", 0, {"a"});
        fx->OpenPlanPage();
        QCOMPARE(CurrentPlan->PlanName, QStringLiteral("甲"));
        CreateThroughWindow("乙");
        QCOMPARE(CurrentPlan->PlanName, QStringLiteral("甲"));
        QCOMPARE(CurrentPlan->ID, 1);
        QCOMPARE(fx->planPage->cboPlan->count(), 1); // listed from the next opening
        fx->WithModal([&] { QVERIFY(fx->main->RunAction("actInsertRecord")); },
                      [&](QDialog &) {
                          EntryInput::Type(frmPlanInput->txtMoney, "5");
                          EntryInput::Type(frmPlanInput->cboDetailKind, "新细类");
                          EntryInput::Leave(frmPlanInput->cboDetailKind);
                          QTest::mouseClick(frmPlanInput->btnSaveQuit, Qt::LeftButton);
                      });
        QCOMPARE(fx->Copies("source"), QStringList{"甲"});
        QCOMPARE(ReadIniString(fx->MyIni(), "plan1", "DetailKindZhichu", ""), QStringLiteral("a;新细类"));
        QCOMPARE(ReadIniString(fx->MyIni(), "plan2", "DetailKindZhichu", "").split(';').size(), 6);
    }
    // my.ini holds GBK text: a name, note, sub-kind or detail kind with a character GBK cannot
    // hold is refused with a message naming it (never stored as "?"), typed by keys or by an
    // input method; a second such name is therefore never taken for the first one.
    void textsGbkCannotHoldAreRefused_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("character");
        QTest::addColumn<bool>("inputMethod");
        for (const bool im : {false, true}) {
            const char *how = im ? "input method" : "keys";
            QTest::addRow("name, Korean, %s", how) << "txtPlanName"
                                                   << "가족여행"
                                                   << "가" << im;
            QTest::addRow("name, beyond the basic plane, %s", how) << "txtPlanName"
                                                                   << "𠮷野家"
                                                                   << "𠮷" << im;
            QTest::addRow("name, no-break space, %s", how) << "txtPlanName"
                                                           << "装修\u00A0计划"
                                                           << "\u00A0" << im;
            QTest::addRow("note, extension A, %s", how) << "txtPlanNote"
                                                        << "龑䶮"
                                                        << "䶮" << im;
            QTest::addRow("sub-kind, %s", how) << "cboSubKind"
                                               << "여행"
                                               << "여" << im;
        }
    }
    void textsGbkCannotHoldAreRefused()
    {
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(QString, character);
        QFETCH(bool, inputMethod);
        RunPlanWindow(pmNewFromTemplate, [&] {
            if (field != QLatin1String("txtPlanName"))
                EntryInput::Type(w()->txtPlanName, QStringLiteral("旅行"));
            QWidget *target = w()->findChild<QWidget *>(field);
            if (inputMethod)
                EntryInput::CommitInto(target, text);
            else
                EntryInput::Type(target, text);
            QTest::mouseClick(w()->btnSaveQuit, Qt::LeftButton);
            QVERIFY(w()->isVisible());
            QCOMPARE(Msg::shownTexts().last(), TextRules::NonGbkMessage(character));
            QVERIFY(Msg::shownMessages().last().onTop); // the plan window's boxes stay on top
            QCOMPARE(QApplication::focusWidget(), target);
            QTest::mouseClick(w()->btnClose, Qt::LeftButton);
            if (w()->isVisible()) { // the question about the changes: No was the default
                Msg::queueAnswer(Msg::Yes);
                QTest::mouseClick(w()->btnClose, Qt::LeftButton);
            }
        });
        QVERIFY(TfrmPlan::PlanNames().isEmpty());
        QVERIFY(!Msg::shownTexts().contains(TfrmPlan::DuplicateNameMessage()));
        // Nothing reached the pick lists either.
        QVERIFY(!TestEnv::readFile(CurrentUser->ListIni).contains("?"));
    }

    void aDetailKindGbkCannotHoldIsRefused()
    {
        RunPlanWindow(pmNewFromTemplate, [&] {
            EntryInput::Type(w()->txtPlanName, QStringLiteral("旅行"));
            QTest::mouseClick(w()->btnListAdd, Qt::LeftButton);
            const int row = w()->lstDetailKind->count() - 1;
            w()->lstDetailKind->item(row)->setText(QStringLiteral("호텔"));
            QTest::mouseClick(w()->btnSaveQuit, Qt::LeftButton);
            QVERIFY(w()->isVisible());
            QCOMPARE(Msg::shownTexts().last(), TextRules::NonGbkMessage(QStringLiteral("호")));
            QCOMPARE(w()->lstDetailKind->currentRow(), row);
            w()->lstDetailKind->item(row)->setText(QStringLiteral("酒店"));
            QTest::mouseClick(w()->btnSaveQuit, Qt::LeftButton);
            QVERIFY(!w()->isVisible());
        });
        TPlan p;
        p.IniFile = fx->MyIni();
        p.LoadPlan(1);
        QVERIFY(p.DetailKindZhichu.contains(QStringLiteral("酒店")));
    }
};

MOJUE_TEST_MAIN(TestPlanWindow)
#include "tst_planwindow.moc"
