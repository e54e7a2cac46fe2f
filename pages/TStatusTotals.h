#pragma once
// The totals of the list on show, at the bottom of the main window (panStat): the income pane,
// the expense pane, the balance pane and the label with the ledger's date range.
//
// Refresh(module) sets them by the page on show:
//   1 ledger        income 5000, expense 5001 on MoneyShouZhi; label from the ledger's view
//   2 statistics    both panes emptied, then the report's pane (by MoneySZK->QueryCode); label
//                   from the ledger's view
//   3 transfers     both panes empty; label from the ledger's view
//   4 budgets       income empty, expense 6014 on MoneyBudget; label "2010年3月" (the page's)
//   5 plan          income 6017, expense 6016 on MoneyPlan; label unchanged
//   6 goods prices  panes, balance and label emptied (the page has no totals)
//   200 yearly      income 6013, expense 6012 on MoneyMAK; label "2010年" (the page's)
// then the balance: income − expense when both panes show a value, else empty. A sum counted on
// a thread (a ledger too large to add up on the window's thread) shows "统计中…" after its prefix
// until it is there; the panes are then shown again for the page on show. The balance is
// worked out from the two signed totals in whole cents, so a negative total keeps its sign.
// The account-balance view and the news page never call it.
#include <QFrame>
#include <QHash>
#include <QString>

class QLabel;
class TMoney;

class TStatusTotals : public QFrame {
    Q_OBJECT
public:
    explicit TStatusTotals(QWidget *parent = nullptr);

    QLabel *panShouru;
    QLabel *panZhichu;
    QLabel *panYuE;
    QLabel *lblDateRange;
    // What a page is working at on a thread ("排序中…", "统计中…"; empty: nothing), shown while the
    // page of that module is the one the panes are for (Refresh).
    QLabel *lblWorking;
    void ShowWorking(int module, const QString &text);

    // The totals panel of a main window (the frame makes it with its status bar; nullptr for any
    // other window).
    static TStatusTotals *Of(const QWidget *mainWindow);

    // Sets the engine's StatCode, runs ComputeStat and shows prefix + StatValue (",#0.00").
    void ShowStatSum(TMoney *engine, int statCode, QLabel *pane, const QString &prefix);
    // pageDateLabel: the label of the budget and yearly pages (BudgetDateLabel, YearLabel).
    void Refresh(int module, const QString &pageDateLabel = QString());
    // Every pane, the balance and the label emptied: a page without totals of its own.
    void Clear();

    static QString LedgerDateLabel(const TMoney *ledger);
    static QString BudgetDateLabel(int year, int month);
    static QString YearLabel(int year);
    // "余额: " + income − expense in cents, formatted ",#0.00;-,#0.00;0.00".
    static QString BalanceCaption(qint64 incomeCents, qint64 expenseCents);
    static qint64 ToCents(double amount);

private:
    // The page last shown (0: none) and its date label: a sum counted on a thread shows them
    // again once it is there.
    int m_module = 0;
    QString m_pageDateLabel;
    // A pane of the page last shown waits for a sum counted on a thread.
    bool m_counting = false;
    // What each page is working at on a thread, by module.
    QHash<int, QString> m_working;
    void ShowWorkingOfModule();
    void SetPane(QLabel *pane, const QString &caption, qint64 cents, bool hasValue);
    void EmptyPane(QLabel *pane);
    void RefreshBalance();
};
