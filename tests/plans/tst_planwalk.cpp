// A user's way through the plans, on the real windows: a plan from a template with an opening
// amount, three records, one modified, one deleted; the ledger shows exactly the remaining copies;
// the plan deleted with its copies, and a second plan deleted keeping its copies as ordinary,
// editable ledger rows.
//
// With MOJUE_SCREENSHOT_DIR set, each step is saved there; on a real display (xcb) the whole
// screen is saved with `import -window root`, so the window manager's frames show too.
#include "TPlanFixture.h"
#include "TestMain.h"

#include "platform/TNumericEdit.h"
#include "platform/TPickCombo.h"

#include <QLineEdit>

using TestEnv::ScreenShot;

class TestPlanWalk : public QObject {
    Q_OBJECT

    std::unique_ptr<TPlanFixture> fx;

    void NewPlan(const QString &templateName, const QString &name, const QString &money, const char *shot)
    {
        fx->WithModal([&] { QVERIFY(fx->main->RunAction("actPlanNew")); },
                      [&](QDialog &) {
                          EntryInput::Pick(frmPlan->cboName, templateName);
                          EntryInput::Type(frmPlan->txtPlanName, name);
                          EntryInput::Type(frmPlan->txtMoney, money);
                          EntryInput::Type(frmPlan->txtPlanNote, name + "的全部开销");
                          if (shot)
                              ScreenShot(frmPlan, shot);
                          QTest::mouseClick(frmPlan->btnSaveQuit, Qt::LeftButton);
                      });
    }

    void ShowPlan(const QString &name)
    {
        fx->OpenPlanPage();
        if (fx->planPage->cboPlan->currentText() != name)
            EntryInput::Pick(fx->planPage->cboPlan, name);
        QCOMPARE(CurrentPlan->PlanName, name);
    }

    struct Record {
        const char *detail;
        const char *money;
        const char *note;
    };

    void AddRecords(const QList<Record> &records, const char *shot)
    {
        fx->WithModal([&] { QVERIFY(fx->main->RunAction("actInsertRecord")); },
                      [&](QDialog &) {
                          for (int i = 0; i < records.size(); ++i) {
                              const Record &r = records[i];
                              EntryInput::Pick(frmPlanInput->cboDetailKind, QString::fromUtf8(r.detail));
                              EntryInput::Type(frmPlanInput->txtMoney, QString::fromUtf8(r.money));
                              EntryInput::Type(frmPlanInput->txtNote, QString::fromUtf8(r.note));
                              if (shot && i == records.size() - 1)
                                  ScreenShot(frmPlanInput, shot);
                              QTest::mouseClick(i + 1 < records.size() ? frmPlanInput->btnSaveRecord
                                                                       : frmPlanInput->btnSaveQuit,
                                                Qt::LeftButton);
                          }
                      });
    }

    // The ledger rows as "money|note|source", in id order.
    QStringList Ledger() const { return fx->Stored("money, note, source"); }

    // The row of the ledger grid whose note is `note` put under the cursor.
    void PickLedgerRow(const QString &note)
    {
        const QStringList notes = TLedgerFixture::ShownColumn(fx->page->grdShouZhi, "note");
        const int row = notes.indexOf(note);
        QVERIFY2(row >= 0, qPrintable(note));
        fx->page->grdShouZhi->setCurrentShownRow(row);
    }

    void DeletePlan(const QString &name, bool copiesToo, const char *shot)
    {
        fx->main->Services.UpdatePlanActions();
        fx->WithModal([&] { QVERIFY(fx->main->RunAction("actPlanEdit")); },
                      [&](QDialog &) {
                          if (frmPlan->cboName->currentText() != name)
                              EntryInput::Pick(frmPlan->cboName, name);
                          if (shot)
                              ScreenShot(frmPlan, shot);
                          Msg::queueAnswer(Msg::Yes);
                          Msg::queueAnswer(copiesToo ? Msg::Yes : Msg::No); // before the table goes
                          QTest::mouseClick(frmPlan->btnPlanDelete, Qt::LeftButton);
                          QTest::mouseClick(frmPlan->btnClose, Qt::LeftButton);
                      });
    }

private Q_SLOTS:
    void init()
    {
        TLedgerFixture::Today(QDate(2026, 3, 4));
        fx = std::make_unique<TPlanFixture>();
        fx->main->resize(1200, 760);
        fx->ShowMain();
        fx->main->Services.UpdatePlanActions();
    }
    void cleanup() { fx.reset(); }

    void planFromTemplateToLedgerAndBack()
    {
        const int own = fx->AddRow("2026-03-02", "支出", 35, "午饭");
        fx->Open();
        ScreenShot(fx->main.get(), "01-ledger-before");

        NewPlan("家庭装修", "新房装修", "5000", "02-new-plan-from-template");
        QVERIFY(fx->main->Action("actFuncPlan")->isEnabled());
        ShowPlan("新房装修");
        QCOMPARE(fx->PlanRows("kind, note, money"), QStringList{"收入|初始金额|5000"});

        AddRecords({{"设计费", "1500", "设计方案"}, {"建材", "2300.5", "瓷砖"}, {"人工费", "800", "水电改造"}},
                   "03-plan-entry-third-record");
        QCOMPARE(fx->PlanRows("detailkind, money, note"),
                 (QStringList{"|5000|初始金额", "设计费|1500|设计方案", "建材|2300.5|瓷砖", "人工费|800|水电改造"}));
        ScreenShot(fx->main.get(), "04-plan-page-three-records");

        // Modify the tiles, delete the plumbing.
        const QStringList notes = TLedgerFixture::ShownColumn(fx->planPage->grdPlan, "note");
        fx->planPage->grdPlan->setCurrentShownRow(notes.indexOf("瓷砖"));
        fx->WithModal([&] { QVERIFY(fx->main->RunAction("actEditRecord")); },
                      [&](QDialog &) {
                          EntryInput::Type(frmPlanInput->txtMoney, "2400");
                          ScreenShot(frmPlanInput, "05-plan-entry-modify");
                          QTest::mouseClick(frmPlanInput->btnSaveQuit, Qt::LeftButton);
                      });
        const QStringList notesAfter = TLedgerFixture::ShownColumn(fx->planPage->grdPlan, "note");
        fx->planPage->grdPlan->setCurrentShownRow(notesAfter.indexOf("水电改造"));
        Msg::queueAnswer(Msg::Yes);
        QVERIFY(fx->main->RunAction("actDeleteRecord"));
        ScreenShot(fx->main.get(), "06-plan-page-after-modify-and-delete");
        QCOMPARE(fx->main->findChild<QLabel *>("panShouru")->text(), QStringLiteral("收入: 5,000.00"));
        QCOMPARE(fx->main->findChild<QLabel *>("panZhichu")->text(), QStringLiteral("支出: 3,900.00"));

        // The ledger shows exactly the remaining copies, with the plan's name as their source.
        QVERIFY(fx->main->RunAction("actFuncShouZhi"));
        QCOMPARE(Ledger(), (QStringList{"35|午饭|", "1500|设计方案(设计费)|新房装修", "2400|瓷砖(建材)|新房装修"}));
        const QStringList sources = TLedgerFixture::ShownColumn(fx->page->grdShouZhi, "source");
        QCOMPARE(sources.count("新房装修"), 2);
        ScreenShot(fx->main.get(), "07-ledger-with-plan-copies");

        // A second plan with one record.
        NewPlan("外出旅游", "云南旅游", "0", nullptr);
        ShowPlan("云南旅游");
        AddRecords({{"交通", "1200", "机票"}}, nullptr);

        // The first plan deleted with its copies.
        DeletePlan("新房装修", true, "08-delete-plan-window");
        QVERIFY(fx->main->RunAction("actFuncShouZhi"));
        QCOMPARE(Ledger(), (QStringList{"35|午饭|", "1200|机票(交通)|云南旅游"}));

        // The second plan deleted keeping its copy: an ordinary ledger row, editable.
        DeletePlan("云南旅游", false, nullptr);
        QCOMPARE(AppMain->CurrentModule, int(mdShouZhi));
        QVERIFY(!fx->main->Action("actFuncPlan")->isEnabled());
        QCOMPARE(Ledger(), (QStringList{"35|午饭|", "1200|机票(交通)|"}));
        PickLedgerRow("机票(交通)");
        Msg::clearShown();
        fx->WithModal([&] { QVERIFY(fx->main->RunAction("actEditRecord")); },
                      [&](QDialog &) {
                          EntryInput::Type(frmShouZhiInput->txtMoney, "1180");
                          ScreenShot(frmShouZhiInput, "09-kept-copy-is-editable");
                          QTest::mouseClick(frmShouZhiInput->btnSaveQuit, Qt::LeftButton);
                      });
        QVERIFY(!Msg::shownTexts().contains(TfrmShouZhiInput::PlanEntryMessage()));
        QCOMPARE(Ledger(), (QStringList{"35|午饭|", "1180|机票(交通)|"}));
        QCOMPARE(fx->Stored("id").first(), QString::number(own));
        ScreenShot(fx->main.get(), "10-ledger-at-the-end");
    }
};

MOJUE_TEST_MAIN(TestPlanWalk)
#include "tst_planwalk.moc"
