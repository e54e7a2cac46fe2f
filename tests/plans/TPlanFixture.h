#pragma once
// The ledger fixture with the plan windows as the program makes them, the plan objects pointed
// at the signed-in user's files, and helpers that create plans the way the plan window does.
#include "TLedgerFixture.h"

#include "pages/TPlanPage.h"
#include "plans/TPlanMirror.h"
#include "plans/uPlan.h"
#include "plans/uPlanInput.h"
#include "plans/uPlanWindow.h"
#include "platform/Modal.h"
#include "store/Tools.h"

#include <QPushButton>

#include <QListWidget>

class TPlanFixture : public TLedgerFixture {
public:
    explicit TPlanFixture(bool openLedger = true) : TLedgerFixture(openLedger)
    {
        frmPlan = new TfrmPlan(main.get());
        frmPlanInput = new TfrmPlanInput(main.get());
        main->Services.PointPlanObjects();
        planPage = main->findChild<TPlanPage *>(QStringLiteral("tabPlan"));
    }
    ~TPlanFixture()
    {
        Modal::SetTestRunner(nullptr);
        main.reset();
        frmPlan = nullptr;
        frmPlanInput = nullptr;
    }

    // The program closed and started again, the same user signed in, the plan windows made anew.
    void RestartWithPlans()
    {
        frmPlan = nullptr;
        frmPlanInput = nullptr;
        Restart();
        frmPlan = new TfrmPlan(main.get());
        frmPlanInput = new TfrmPlanInput(main.get());
        main->Services.PointPlanObjects();
        planPage = main->findChild<TPlanPage *>(QStringLiteral("tabPlan"));
    }

    QString MyIni() const { return CurrentUser->MyIni; }

    // A plan saved as the plan window saves a new one; returns its number.
    int AddPlan(const QString &name, const QString &kind = QStringLiteral("支出"), qint64 firstMoney = 0,
                const QStringList &details = {QStringLiteral("建材"), QStringLiteral("人工费")},
                const QString &table = QString())
    {
        TPlan p;
        p.IniFile = MyIni();
        p.PlanName = name;
        p.Kind = kind;
        p.SubKind = kind == QStringLiteral("收入") ? QStringLiteral("工资") : QStringLiteral("住房");
        if (kind == QStringLiteral("收入")) {
            p.DetailKindShouru = details;
            p.DetailKindShouruCount = quint16(details.size());
        } else {
            p.DetailKindZhichu = details;
            p.DetailKindZhichuCount = quint16(details.size());
        }
        p.Paymode = QStringLiteral("现金");
        p.FirstMoney = firstMoney;
        const QDateTime now = Clock::now();
        p.CreateDate = DateTimeToDays(now);
        p.TableName = table.isEmpty() ? NewPlanTableName(now, MyIni(), {}) : table;
        const int n = PlanManage->GetPlanLastID() + 1;
        p.SavePlan(PlanManage->GetPlanCount() + 1, n, pmNewFromTemplate);
        return n;
    }

    // The plan page opened through its command (the plan commands enabled first).
    void OpenPlanPage()
    {
        main->Services.UpdatePlanActions();
        QVERIFY(main->RunAction(QStringLiteral("actFuncPlan")));
        QCOMPARE(AppMain->CurrentModule, int(mdPlan));
    }

    // Rows of the shown plan's table and of the ledger, as "col|col|...".
    QStringList PlanRows(const QString &columns = QStringLiteral("id, kind, detailkind, money, note, sz_id")) const
    {
        return RowTexts(MoneyShouZhi,
                        QStringLiteral("select ") + columns + QStringLiteral(" from \"") + CurrentPlan->TableName
                            + QStringLiteral("\" order by id"));
    }
    QStringList Copies(const QString &columns = QStringLiteral("id, money, note, source")) const
    {
        return Stored(columns);
    }

    // Runs the modal window that `open` shows with `inside` as the user's part; `inside` closes it.
    void WithModal(const std::function<void()> &open, const std::function<void(QDialog &)> &inside)
    {
        bool ran = false;
        Modal::SetTestRunner([&](QDialog &d) {
            ran = true;
            d.activateWindow();
            [&] { QVERIFY(QTest::qWaitForWindowActive(&d)); }();
            inside(d);
            return int(QDialog::Rejected);
        });
        open();
        Modal::SetTestRunner(nullptr);
        QVERIFY(ran);
    }

    TPlanPage *planPage = nullptr;
};
