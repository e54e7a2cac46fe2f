#pragma once
// The statistics page over a signed-in user's ledger (TLedgerFixture), with helpers to fill the
// ledger and the apply-to list, read the report on show and open the chart window.
#include "TLedgerFixture.h"
#include "pages/TSZKindPage.h"
#include "platform/Modal.h"
#include "reports/uChart.h"
#include "store/Tools.h"

#include <QMenu>
#include <functional>

// The statistics page over a signed-in user's ledger with a few rows of every kind.
class TReportsFixture : public TLedgerFixture {
public:
    TReportsFixture()
    {
        szk = main->findChild<TSZKindPage *>(QStringLiteral("tabSZKind"));
        Today(QDate(2010, 3, 15));
    }
    ~TReportsFixture() { Modal::SetTestRunner({}); }

    void Add(const QString &date, const QString &kind, const QString &subkind, double money,
             const QString &paymode = QStringLiteral("现金"), const QString &applyto = QStringLiteral("本人"),
             const QString &currency = QString(), const QString &cartype = QString())
    {
        ExecSql(MoneyShouZhi,
                QStringLiteral("insert into shouzhi (date, kind, subkind, money, paymode, cartype, note, repeat, "
                               "currencymark, exchangerate, foreigncurrency, applyto, source, mark1, mark2, mark3, "
                               "mark4) values (?, ?, ?, ?, ?, ?, '', '', ?, 0, 0, ?, '', '', '', '', '')"),
                {date, kind, subkind, money, paymode, cartype, currency, applyto});
    }

    // The usual ledger: expenses and incomes on three days, two persons, one foreign currency.
    void AddSample()
    {
        Add("2010-03-01", "支出", "餐饮", 10, "现金", "爸爸");
        Add("2010-03-01", "支出", "交通", 5, "信用卡", "妈妈", "USD");
        Add("2010-03-02", "支出", "餐饮", 30, "现金", "妈妈");
        Add("2010-03-02", "收入", "工资", 1000, "现金", "爸爸");
        Add("2010-03-03", "收入", "奖金", 200, "储蓄卡", "妈妈");
        Add("2010-03-03", "收入", "工资", 800, "现金", "妈妈");
    }

    void SetApplyto(const QStringList &values)
    {
        const QString list = CurrentUser->ListIni;
        WriteIniInteger(list, "shouzhi_applyto", "count", int(values.size()));
        for (int i = 0; i < values.size(); ++i)
            WriteIniString(list, "shouzhi_applyto", QStringLiteral("s%1").arg(i + 1), values[i]);
    }

    void OpenSZK() { QVERIFY(main->RunAction(QStringLiteral("actFuncSZKind"))); }

    // The rows of the report on show, cells joined by "|", in the grid's order.
    QStringList Rows() const
    {
        const auto rows = MoneySZK->Query ? MoneySZK->Query->rows() : nullptr;
        return rows ? TestEnv::rowLines(*rows) : QStringList();
    }
    QList<QAction *> Items(const char *menu) const
    {
        return szk->findChild<QMenu *>(QString::fromLatin1(menu))->actions();
    }

    // Opens the chart window of the report on show; `inside` sees it shown, then it closes. A
    // dialog the chart window opens meanwhile goes to `nested` (none: it is cancelled).
    void OpenChart(const std::function<void(TfrmChart &)> &inside, const std::function<int(QDialog &)> &nested = {})
    {
        bool ran = false;
        TfrmChart *open = nullptr;
        Modal::SetTestRunner([&](QDialog &dialog) {
            if (open)
                return nested ? nested(dialog) : int(QDialog::Rejected);
            ran = true;
            auto *chart = qobject_cast<TfrmChart *>(&dialog);
            [&] { QVERIFY(chart); }();
            open = chart;
            if (chart)
                inside(*chart);
            return int(QDialog::Rejected);
        });
        QVERIFY(main->RunAction(QStringLiteral("actSZKChart")));
        QVERIFY(ran);
        Modal::SetTestRunner({});
    }

    TSZKindPage *szk = nullptr;
};
