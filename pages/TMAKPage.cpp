#include "pages/TMAKPage.h"

#include "pages/TPageHost.h"
#include "pages/TRowColors.h"
#include "pages/TStatusTotals.h"
#include "platform/Clock.h"
#include "platform/FormatFloat.h"
#include "platform/HintText.h"
#include "platform/TApplication.h"
#include "platform/TDBGrid.h"
#include "platform/TRowSet.h"
#include "store/TTransaction.h"
#include "store/uMainClass.h"
#include "store/uMoney.h"
#include "store/uUser.h"

#include <QAction>
#include <QHBoxLayout>
#include <QSpinBox>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidget>

namespace {

const QString kSubtotal = QStringLiteral("小计");
const QString kMonthCondition = QStringLiteral("\"date\" >= ? and \"date\" <= ?");

QString DayText(const QDate &date)
{
    return date.toString(QStringLiteral("yyyy-MM-dd"));
}

// The first and the last day of a month as YYYY-MM-DD, for the month condition.
QVariantList MonthValues(int year, int month)
{
    const QDate first(year, month, 1);
    return {DayText(first), DayText(QDate(year, month, first.daysInMonth()))};
}

// Whether some row of the sub-kind is of another kind than `kind`, or of none. Three seeks in
// the (subkind, kind) index; the answer "no" lets the month sums leave the kind out, so they are
// read from the (subkind, date, money) index alone, without a look at each row.
bool HasOtherKinds(TMoney *m, const QString &subkind, const QString &kind)
{
    const auto rows = m->RunHelper(
        QStringLiteral("select exists (select 1 from \"shouzhi\" where \"subkind\" = ?1 and \"kind\" < ?2) "
                       "or exists (select 1 from \"shouzhi\" where \"subkind\" = ?1 and \"kind\" > ?2) "
                       "or exists (select 1 from \"shouzhi\" where \"subkind\" = ?1 and \"kind\" is null)"),
        {subkind, kind});
    return rows->rowCount() == 0 || rows->value(0, 0).toLongLong() != 0;
}

// One row of the analysis: the twelve month totals of the rows of `kind` whose keyField is
// keyValue, then their sum (all in ten-thousandths, as texts).
QStringList MonthTotals(TMoney *m, int year, const QString &kind, const QString &keyField, const QString &keyValue)
{
    // The kind goes without saying for the subtotal's row, and for a sub-kind whose rows are all
    // of that kind.
    const bool kindImplied = keyField == QLatin1String("kind") || !HasOtherKinds(m, keyValue, kind);
    const QString condition = kindImplied ? kMonthCondition : QStringLiteral("\"kind\" = ? and ") + kMonthCondition;
    QStringList amounts;
    qint64 total = 0;
    for (int month = 1; month <= 12; ++month) {
        const QVariantList values =
            kindImplied ? MonthValues(year, month) : QVariantList{kind} + MonthValues(year, month);
        const qint64 amount =
            m->SumWhere(QStringLiteral("shouzhi"), QStringLiteral("money"), keyField, keyValue, condition, values);
        total = SaturatingAdd(total, amount);
        amounts << TMAKPage::AmountText(amount);
    }
    amounts << TMAKPage::AmountText(total);
    return amounts;
}

} // namespace

TMAKPage::TMAKPage(TPageHost *main) : TModulePage(main, QStringLiteral("tabMAK"))
{
    actMakZhichu = new QAction(QStringLiteral("支出年度分析"), this);
    actMakZhichu->setObjectName(QStringLiteral("actMakZhichu"));
    actMakShouru = new QAction(QStringLiteral("收入年度分析"), this);
    actMakShouru->setObjectName(QStringLiteral("actMakShouru"));
    actMakZhichu->setIcon(StandardIcon(QStyle::SP_ArrowDown));
    actMakShouru->setIcon(StandardIcon(QStyle::SP_ArrowUp));
    for (QAction *action : {actMakZhichu, actMakShouru}) {
        connect(action, &QAction::triggered, this,
                [this, action] { RunCommand([this, action] { actMakZhichuExecute(action); }); });
    }

    RzToolbar3 = new QToolBar(this);
    RzToolbar3->setObjectName(QStringLiteral("RzToolbar3"));
    RzToolbar3->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    RzToolbar3->setMovable(false);
    RzToolbar3->toggleViewAction()->setVisible(false);

    // The year field with its arrows left and right.
    spinMAKYear = new QSpinBox(this);
    spinMAKYear->setObjectName(QStringLiteral("spinMAKYear"));
    spinMAKYear->setRange(1900, 3000);
    spinMAKYear->setButtonSymbols(QAbstractSpinBox::NoButtons);
    spinMAKYear->setAlignment(Qt::AlignCenter);
    spinMAKYear->setMinimumWidth(60);
    spinMAKYear->setToolTip(QStringLiteral("选择需要进行收支年度分析的年份"));
    spinMAKYear->setStatusTip(QStringLiteral("选择需要进行收支年度分析的年份，\r\n选择后请点击\"支出年度分析\"或者\r\n"
                                             "\"收入年度分析\"按钮重新进行计算。"));
    spinMAKYear->setWhatsThis(
        HintText::WhatsThis(QStringLiteral("选择需要进行收支年度分析的年份|选择需要进行收支年度分析的年份，\r\n"
                                           "选择后请点击\"[MAROON]支出年度分析[BLACK]\"或者\r\n"
                                           "\"[MAROON]收入年度分析[BLACK]\"按钮重新进行计算。")));
    yearField = new QWidget(this);
    yearField->setObjectName(QStringLiteral("panMAKYear"));
    auto *yearRow = new QHBoxLayout(yearField);
    yearRow->setContentsMargins(0, 0, 0, 0);
    yearRow->setSpacing(0);
    for (const auto &[arrow, up] : {std::pair{Qt::LeftArrow, false}, std::pair{Qt::RightArrow, true}}) {
        auto *button = new QToolButton(yearField);
        button->setObjectName(up ? QStringLiteral("spinMAKYearUp") : QStringLiteral("spinMAKYearDown"));
        button->setArrowType(arrow);
        button->setAutoRepeat(true);
        connect(button, &QToolButton::clicked, spinMAKYear, up ? &QSpinBox::stepUp : &QSpinBox::stepDown);
        yearRow->addWidget(button);
        if (!up)
            yearRow->addWidget(spinMAKYear);
    }

    grdMak = new TDBGrid(this);
    grdMak->setObjectName(QStringLiteral("grdMak"));
    grdMak->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    grdMak->setCellColorCallback(TRowColors::AlternatingCallback());
    grdMak->setFixedColumns(2);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(RzToolbar3);
    layout->addWidget(grdMak, 1);
}

QList<int> TMAKPage::ModuleIds() const
{
    return {mdMAK};
}

void TMAKPage::Attach()
{
    TPageHost *main = Main();
    btnMakZhichu = AddToolButton(RzToolbar3, QStringLiteral("btnMakZhichu"), actMakZhichu);
    btnMakShouru = AddToolButton(RzToolbar3, QStringLiteral("btnMakShouru"), actMakShouru);
    AddToolButton(RzToolbar3, QStringLiteral("RzToolButton7"), main->Action(QStringLiteral("actFuncPrintPreview")));
    AddToolButton(RzToolbar3, QStringLiteral("RzToolButton8"), main->Action(QStringLiteral("actFuncPrint")));
    RzToolbar3->addSeparator()->setObjectName(QStringLiteral("RzSpacer1"));
    RzToolbar3->addWidget(yearField);

    AttachPageCommand(QStringLiteral("actFuncMAK"), [this] { actFuncMAKExecute(); });
}

// ---------------------------------------------------------------------------------------------
// Page opening and analysis

void TMAKPage::actFuncMAKExecute()
{
    TPageHost *main = Main();
    AppMain->CurrentModule = mdMAK; // the analysis sets the caption
    TMAK *m = MoneyMAK;
    PointEngine(m, QStringLiteral("mak"));
    // No table is made here: every analysis drops and creates it.
    m->InputForm = nullptr;
    m->Grid = grdMak;
    main->ShowPage(this);
    grdMak->setDataSource(m->QuerySource);
    main->SetRecordActionsEnabled(false);
    spinMAKYear->setValue(Clock::today().year());
    actMakZhichuExecute(actMakZhichu);
}

void TMAKPage::actMakZhichuExecute(QObject *sender)
{
    const bool shouru = sender == actMakShouru;
    const QString listKey = shouru ? QStringLiteral("shouru") : QStringLiteral("zhichu");
    const QString kind = shouru ? QStringLiteral("收入") : QStringLiteral("支出");
    Main()->Window()->setWindowTitle(shouru ? QStringLiteral("墨蕨账簿-收入年度分析")
                                            : QStringLiteral("墨蕨账簿-支出年度分析"));

    TMAK *m = MoneyMAK;
    m->EnsureMonthSumIndex(); // outside the rebuild: a failure there must not end it
    // The analysis table is rebuilt whole or not at all.
    TTransaction rebuild(m->Conn);
    if (m->TableExists(QStringLiteral("mak")))
        m->DropTable();
    m->CreateTable();

    QStringList subkinds;
    AppMain->LoadListToStrings(subkinds, QStringLiteral("shouzhi"), listKey, CurrentUser->ListIni);
    subkinds.removeDuplicates(); // a sub-kind listed twice is one row, not two rows that count twice
    QStringList zeros;
    for (int i = 0; i < 13; ++i)
        zeros << QStringLiteral("0");
    for (const QString &subkind : std::as_const(subkinds))
        m->InsertFromList(QStringList{subkind} + zeros);

    const int year = spinMAKYear->value();
    // A sub-kind row counts the rows of its own kind only: the two pick lists may share a name
    // (其他), and an expense is no income of that name.
    for (const QString &subkind : std::as_const(subkinds))
        m->UpdateFromList(QStringList{QString(), subkind}
                              + MonthTotals(m, year, kind, QStringLiteral("subkind"), subkind),
                          QStringLiteral("subkind"), subkind);
    // The subtotal counts every row of the kind, also sub-kinds missing from the pick list.
    m->InsertFromList(QStringList{kSubtotal} + MonthTotals(m, year, kind, QStringLiteral("kind"), kind));
    rebuild.commit();

    m->DateFrom = QDate(year, 1, 1);
    m->DateTo = QDate(year, 12, 31);
    m->SetDateRangeFilter();
    m->QueryCode = qcMAK;
    m_year = year;
    m->BuildSelect();
    m->OpenQuery();
    m->SetupGridColumns();
    Main()->RefreshStatusBar();
    grdMak->setFixedColumns(2);
}

void TMAKPage::RefreshStatusBar(int module)
{
    if (TStatusTotals *totals = Main()->StatusTotals())
        totals->Refresh(module, TStatusTotals::YearLabel(m_year));
}

QString TMAKPage::AmountText(qint64 tenThousandths)
{
    const bool negative = tenThousandths < 0;
    const quint64 units = negative ? 0 - quint64(tenThousandths) : quint64(tenThousandths);
    QString text = QString::number(units / 10000);
    QString decimals = QStringLiteral("%1").arg(units % 10000, 4, 10, QLatin1Char('0'));
    while (decimals.endsWith(QLatin1Char('0')))
        decimals.chop(1);
    if (!decimals.isEmpty())
        text += QLatin1Char('.') + decimals;
    return negative ? QLatin1Char('-') + text : text;
}
