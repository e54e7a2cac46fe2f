#pragma once
// The ledger fixture with the budget page opened: a signed-in user, the main window, the budget
// entry window, and budget and ledger rows put straight into the user's database.
#include "TLedgerFixture.h"

#include "pages/TBudgetPage.h"

class TBudgetFixture : public TLedgerFixture {
public:
    // today: the day the program takes for today while the fixture lives.
    explicit TBudgetFixture(const QDate &today = QDate(2010, 3, 15))
    {
        Today(today);
        budgetPage = main->findChild<TBudgetPage *>(QStringLiteral("tabBudget"));
        OpenBudget();
    }

    void OpenBudget() { QVERIFY(main->RunAction(QStringLiteral("actFuncBudget"))); }

    // Adds a budget row; returns its id.
    int AddBudget(const QString &year, const QString &month, const QString &subkind, double money,
                  const QString &note = QString())
    {
        ExecSql(MoneyBudget,
                QStringLiteral(
                    "insert into budget (year, month, subkind, money_budget, money_real, percent, note, kind, "
                    "applyto, source, mark1, mark2, mark3) values (?, ?, ?, ?, 0, 0, ?, '', '', '', '', '', '')"),
                {year, month, subkind, money, note});
        return GetLastId(MoneyBudget, QStringLiteral("budget"));
    }
    // A ledger expense (or income) of a sub-kind.
    void Spend(const QString &date, const QString &subkind, double money, const QString &kind = QStringLiteral("支出"))
    {
        AddRow(date, kind, money, QString(), subkind);
    }

    // The stored budgets as "year|month|subkind|money_budget|money_real|percent|note|kind", in id order.
    QStringList StoredBudgets() const
    {
        return RowTexts(MoneyBudget,
                        QStringLiteral("select year, month, subkind, money_budget, money_real, percent, "
                                       "note, kind from budget order by id"));
    }

    // The text the grid shows in a column, row by row in its order.
    QStringList Shown(const QString &field) const { return ShownColumn(budgetPage->grdBudget, field); }

    // The budget entry window shown in edit mode 1000 or 1001 and active.
    static TfrmBudgetInput *ShowBudgetEntry(int mode) { return ShowEntryOf(MoneyBudget, frmBudgetInput, mode); }

    TBudgetPage *budgetPage = nullptr;
};
