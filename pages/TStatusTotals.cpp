/*
 * Fills the status bar's sums for the page on show. Refresh notes the module, asks that page's
 * engine for its sums through ShowStatSum, sets the date label and then works out the balance. The
 * income and expense panes hold their sum as text for the reader and as whole cents in a property,
 * and the balance is computed from the cents. When an engine counts on a thread, the pane shows a
 * waiting text and the engine's callback runs Refresh again, provided the stored module and
 * waiting flag still call for it.
 */
#include "pages/TStatusTotals.h"

#include "platform/FormatFloat.h"
#include "store/uConst.h"
#include "store/uMoney.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace {

const QString kShouruPrefix = QStringLiteral("收入: ");
const QString kZhichuPrefix = QStringLiteral("支出: ");
const QString kYuEPrefix = QStringLiteral("余额: ");
const QString kCounting = QStringLiteral("统计中…");
// Dynamic property of the income and expense panes: the signed sum in cents. An invalid value
// means the pane has no sum, which is not the same as a sum of 0.
const char *kCentsProperty = "cents";

QLabel *makePane(QWidget *parent, const char *name, const QColor &color, const QString &hint)
{
    auto *pane = new QLabel(parent);
    pane->setObjectName(QString::fromLatin1(name));
    pane->setToolTip(hint);
    pane->setMinimumWidth(150);
    pane->setFrameShape(QFrame::Panel);
    pane->setFrameShadow(QFrame::Sunken);
    // The window colour is painted only with autofill on. Black text goes with it, so that the
    // pane stays legible on these pale colours under a dark theme.
    if (color.isValid()) {
        pane->setAutoFillBackground(true);
        QPalette pal = pane->palette();
        pal.setColor(QPalette::Window, color);
        pal.setColor(QPalette::WindowText, Qt::black);
        pane->setPalette(pal);
    }
    return pane;
}

// Report code of the statistics page -> which pane shows which sum.
struct ReportSum {
    int report;
    bool income;
    int stat;
};
// Refresh takes the first row whose report matches the query code, and a report without a row
// leaves both panes empty. Reports may share a sum: qcApplytoZhichu and qcApplytoOneZhichu both
// use scApplytoZhichu.
const ReportSum kReportSums[] = {
    {qcDayZhichu, false, scDayZhichu},           {qcDayShouru, true, scDayShouru},
    {qcKindShouru, true, scSZKShouru},           {qcKindZhichu, false, scSZKZhichu},
    {qcPaymodeZhichu, false, scPaymodeZhichu},   {qcPaymodeShouru, true, scPaymodeShouru},
    {qcApplytoZhichu, false, scApplytoZhichu},   {qcApplytoOneZhichu, false, scApplytoZhichu},
    {qcApplytoShouru, true, scApplytoShouru},    {qcApplytoOneShouru, true, scApplytoShouru},
    {qcCurrencyZhichu, false, scCurrencyZhichu}, {qcApplyto0Zhichu, false, scApplyto0Zhichu},
    {qcApplyto0Shouru, true, scApplyto0Shouru},
};

} // namespace

TStatusTotals::TStatusTotals(QWidget *parent) : QFrame(parent)
{
    // Of finds the panel by this object name, so the two strings must stay the same.
    setObjectName(QStringLiteral("panStat"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, pal.color(QPalette::ToolTipBase));
    setPalette(pal);
    const QString incomeHint = QStringLiteral("这里显示的是当前电子表格的收入金额小计");
    panShouru = makePane(this, "panShouru", QColor(0xC0, 0xDC, 0xC0), incomeHint);
    panZhichu =
        makePane(this, "panZhichu", QColor(0xFF, 0xE4, 0xD0), QStringLiteral("这里显示的是当前电子表格的支出金额小计"));
    // The balance pane's hint is the income pane's, word for word.
    panYuE = makePane(this, "panYuE", QColor(0xFF, 0xFB, 0xF0), incomeHint);
    lblDateRange = new QLabel(this);
    lblDateRange->setObjectName(QStringLiteral("lblDateRange"));
    lblDateRange->setToolTip(QStringLiteral("这是收支电子表格显示的日期范围"));
    lblDateRange->setMinimumWidth(200);

    // An empty label is lower than one with a line of text. The panes and the label are as high
    // empty as with a figure in them: filling them (after the first paint) or emptying them
    // (another page) lays out and paints nothing above the status bar again.
    for (QLabel *label : {panShouru, panZhichu, panYuE, lblDateRange}) {
        label->setText(kShouruPrefix + QStringLiteral("0.00"));
        label->setMinimumHeight(label->sizeHint().height());
        label->clear();
    }

    lblWorking = new QLabel(this);
    lblWorking->setObjectName(QStringLiteral("lblWorking"));
    lblWorking->hide();

    auto *grid = new QVBoxLayout(this);
    grid->setContentsMargins(2, 1, 2, 1);
    grid->setSpacing(1);
    auto *top = new QHBoxLayout;
    top->addWidget(panShouru);
    top->addWidget(lblDateRange, 1);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(panZhichu);
    bottom->addWidget(panYuE);
    bottom->addWidget(lblWorking);
    bottom->addStretch(1);
    grid->addLayout(top);
    grid->addLayout(bottom);
}

// Keeps the text even when another page is on show: a text set for module 3 while module 1 is
// shown stays hidden until Refresh(3). An empty text drops the entry.
void TStatusTotals::ShowWorking(int module, const QString &text)
{
    if (text.isEmpty())
        m_working.remove(module);
    else
        m_working.insert(module, text);
    ShowWorkingOfModule();
}

void TStatusTotals::ShowWorkingOfModule()
{
    const QString text = m_working.value(m_module);
    if (lblWorking->text() != text)
        lblWorking->setText(text);
    lblWorking->setVisible(!text.isEmpty());
}

TStatusTotals *TStatusTotals::Of(const QWidget *mainWindow)
{
    return mainWindow ? mainWindow->findChild<TStatusTotals *>(QStringLiteral("panStat")) : nullptr;
}

qint64 TStatusTotals::ToCents(double amount)
{
    // Half away from zero; the ends of the range (amounts clamped when read) stay in range.
    const qint64 t = ToTenThousandths(amount);
    // Division truncates toward zero and the remainder keeps the sign, so each sign needs its own
    // test. 12.345 is 123450 ten-thousandths: whole 1234, rest 50, result 1235. For -12.345 it is
    // -1234, rest -50, result -1235.
    const qint64 whole = t / 100;
    const qint64 rest = t % 100;
    if (rest >= 50)
        return whole + 1;
    if (rest <= -50)
        return whole - 1;
    return whole;
}

QString TStatusTotals::BalanceCaption(qint64 incomeCents, qint64 expenseCents)
{
    // The subtraction is done in whole cents, so no binary fractions add up: 10000 − 12550 gives
    // -2550, shown as -25.50.
    const qint64 cents = SaturatingSub(incomeCents, expenseCents);
    return kYuEPrefix + FormatFloatPattern(double(cents) / 100.0, QStringLiteral(",#0.00;-,#0.00;0.00"));
}

// Text and cents are written together, so that the balance does not use the cents of an older
// text. With hasValue false the cents argument is ignored and the property is removed.
void TStatusTotals::SetPane(QLabel *pane, const QString &caption, qint64 cents, bool hasValue)
{
    pane->setText(caption);
    pane->setProperty(kCentsProperty, hasValue ? QVariant(cents) : QVariant());
}

void TStatusTotals::EmptyPane(QLabel *pane)
{
    SetPane(pane, QString(), 0, false);
}

// StatCode selects what ComputeStat adds up, so it is set first. A page's two sums use the same
// engine and the same StatValue, so each is shown before the next is asked for.
void TStatusTotals::ShowStatSum(TMoney *engine, int statCode, QLabel *pane, const QString &prefix)
{
    engine->StatCode = statCode;
    engine->ComputeStat();
    if (engine->StatPending) {
        // Counted on a thread: the pane says so until the sum is there, and the balance waits.
        SetPane(pane, prefix + kCounting, 0, false);
        m_counting = true;
        // The sum may arrive after the panel is gone; the guarded pointer is null then, where a
        // bare this would dangle. The callback runs a whole Refresh, so that the balance is worked
        // out again too.
        QPointer<TStatusTotals> self = this;
        engine->StatSumsReady = [self] {
            // Only while a pane still waits: a view shown since has its own sums.
            if (self && self->m_counting && self->m_module != 0)
                self->Refresh(self->m_module, self->m_pageDateLabel);
        };
        return;
    }
    SetPane(pane, prefix + FormatFloatPattern(engine->StatValue, QStringLiteral(",#0.00")), ToCents(engine->StatValue),
            true);
}

QString TStatusTotals::LedgerDateLabel(const TMoney *ledger)
{
    // With all records on show the dates are not read. Otherwise equal ends give one date, such as
    // 2010-03-05, and different ends give 从2010-03-01到2010-03-31.
    if (ledger->QueryCode == qcAll)
        return QStringLiteral("日期：全部");
    const QString from = ledger->DateFrom.toString(QStringLiteral("yyyy-MM-dd"));
    const QString to = ledger->DateTo.toString(QStringLiteral("yyyy-MM-dd"));
    if (from == to)
        return from;
    return QStringLiteral("从") + from + QStringLiteral("到") + to;
}

QString TStatusTotals::BudgetDateLabel(int year, int month)
{
    return QString::number(year) + QStringLiteral("年") + QString::number(month) + QStringLiteral("月");
}

QString TStatusTotals::YearLabel(int year)
{
    return QString::number(year) + QStringLiteral("年");
}

void TStatusTotals::Refresh(int module, const QString &pageDateLabel)
{
    // Stored before any sum is asked for, because ShowWorkingOfModule and the callback in
    // ShowStatSum read them. The waiting flag is cleared here and set again by a sum that is still
    // pending.
    m_module = module;
    m_pageDateLabel = pageDateLabel;
    m_counting = false;
    ShowWorkingOfModule();
    switch (module) {
    case mdShouZhi:
        ShowStatSum(MoneyShouZhi, scLedgerShouru, panShouru, kShouruPrefix);
        ShowStatSum(MoneyShouZhi, scLedgerZhichu, panZhichu, kZhichuPrefix);
        lblDateRange->setText(LedgerDateLabel(MoneyShouZhi));
        break;
    case mdSZKind:
        // Both are emptied first, since a report fills at most one of them. The other stays
        // without cents, and so the balance stays blank.
        EmptyPane(panShouru);
        EmptyPane(panZhichu);
        for (const ReportSum &r : kReportSums) {
            if (r.report != MoneySZK->QueryCode)
                continue;
            QLabel *pane = r.income ? panShouru : panZhichu;
            const QString &prefix = r.income ? kShouruPrefix : kZhichuPrefix;
            // A report still being counted on a thread has no sum yet.
            if (MoneySZK->StatCounting())
                SetPane(pane, prefix + kCounting, 0, false);
            else
                ShowStatSum(MoneySZK, r.stat, pane, prefix);
            break;
        }
        lblDateRange->setText(LedgerDateLabel(MoneyShouZhi));
        break;
    case mdTrans:
        EmptyPane(panShouru);
        EmptyPane(panZhichu);
        lblDateRange->setText(LedgerDateLabel(MoneyShouZhi));
        break;
    case mdBudget:
        EmptyPane(panShouru);
        ShowStatSum(MoneyBudget, scBudget, panZhichu, kZhichuPrefix);
        lblDateRange->setText(pageDateLabel);
        break;
    case mdPlan:
        ShowStatSum(MoneyPlan, scPlanShouru, panShouru, kShouruPrefix);
        ShowStatSum(MoneyPlan, scPlanZhichu, panZhichu, kZhichuPrefix);
        break;
    case mdMAK:
        ShowStatSum(MoneyMAK, scMakShouru, panShouru, kShouruPrefix);
        ShowStatSum(MoneyMAK, scMakZhichu, panZhichu, kZhichuPrefix);
        lblDateRange->setText(pageDateLabel);
        break;
    case mdPrice:
        // Clear empties the balance as well and sets the stored module back to 0, so
        // RefreshBalance is skipped.
        Clear(); // the goods prices have no totals: none rather than another page's
        return;
    default:
        return;
    }
    RefreshBalance();
}

void TStatusTotals::Clear()
{
    // With module 0 a sum that is still being counted no longer fills the panes when it arrives.
    m_module = 0;
    m_counting = false;
    ShowWorkingOfModule();
    EmptyPane(panShouru);
    EmptyPane(panZhichu);
    panYuE->clear();
    lblDateRange->clear();
}

void TStatusTotals::RefreshBalance()
{
    const QVariant income = panShouru->property(kCentsProperty);
    const QVariant expense = panZhichu->property(kCentsProperty);
    // A sum of 0 has valid cents, so 0 and 0 give a balance of 0.00. One pane that is empty or
    // still counting is enough to blank the balance.
    if (panShouru->text().isEmpty() || panZhichu->text().isEmpty() || !income.isValid() || !expense.isValid()) {
        panYuE->clear();
        return;
    }
    panYuE->setText(BalanceCaption(income.toLongLong(), expense.toLongLong()));
}
