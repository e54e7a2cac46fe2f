#include "pages/TBudgetPage.h"

#include "platform/FormatFloat.h"

#include "entry/uBudgetInput.h"
#include "pages/TPageHost.h"
#include "pages/TStatusTotals.h"
#include "platform/Clock.h"
#include "platform/Messages.h"
#include "platform/TApplication.h"
#include "platform/TDBGrid.h"
#include "platform/TGridModel.h"
#include "platform/TRowSet.h"
#include "store/uMainClass.h"
#include "store/uMoney.h"
#include "store/uUser.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>
#include <exception>

namespace {

const QString kBudget = QStringLiteral("budget");

// Copies one cell of `from` into the row being filled in `to`.
void CopyCell(const TRowSet &from, int row, int column, TRowSet &to)
{
    switch (from.type(row, column)) {
    case TRowSet::Null:
        to.appendNull();
        break;
    case TRowSet::Integer:
        to.appendInteger(from.value(row, column).toLongLong());
        break;
    case TRowSet::Real:
        to.appendReal(from.value(row, column).toDouble());
        break;
    case TRowSet::Text: {
        const QByteArrayView b = from.bytes(row, column);
        to.appendText(b.data(), int(b.size()));
        break;
    }
    case TRowSet::Blob: {
        const QByteArrayView b = from.bytes(row, column);
        to.appendBlob(b.data(), int(b.size()));
        break;
    }
    }
}

// An amount as the fixed-point amounts of the list hold it: to the nearest ten-thousandth.
double ToFixedPoint(double amount)
{
    return std::round(amount * 10000.0) / 10000.0;
}

} // namespace

TBudgetPage::TBudgetPage(TPageHost *main) : TRecordPage(main, QStringLiteral("tabBudget"), mdBudget)
{
    actBudgetCal = new QAction(QStringLiteral("预算"), this);
    actBudgetCal->setObjectName(QStringLiteral("actBudgetCal"));
    connect(actBudgetCal, &QAction::triggered, this, [this] { RunCommand([this] { actBudgetCalExecute(); }); });
    actBudgetDateRange = new QAction(QStringLiteral("设定显示月份"), this);
    actBudgetDateRange->setObjectName(QStringLiteral("actBudgetDateRange"));
    connect(actBudgetDateRange, &QAction::triggered, this,
            [this] { RunCommand([this] { actBudgetDateRangeExecute(); }); });

    RzToolbar5 = new QToolBar(this);
    RzToolbar5->setObjectName(QStringLiteral("RzToolbar5"));
    RzToolbar5->setToolButtonStyle(Qt::ToolButtonTextOnly);
    RzToolbar5->setMovable(false);
    RzToolbar5->toggleViewAction()->setVisible(false);

    grdBudget = new TDBGrid(this);
    grdBudget->setObjectName(QStringLiteral("grdBudget"));
    grdBudget->setCellColorCallback([](const TGridModel &model, int sourceRow, int column, int) {
        return grdBudgetGetDrawInfo(model, sourceRow, column);
    });
    connect(grdBudget, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &index) {
        if (index.isValid())
            RunCommand([this] { Main()->grdShouZhiDblClickCell(); });
    });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(RzToolbar5);
    layout->addWidget(grdBudget, 1);

    BuildPanel();
}

QList<int> TBudgetPage::ModuleIds() const
{
    return {mdBudget};
}

QString TBudgetPage::HiddenColumns()
{
    return QStringLiteral("kind,applyto,source,mark1,mark2,mark3");
}

void TBudgetPage::BuildPanel()
{
    panBudgetDateRange = new QFrame(this);
    panBudgetDateRange->setObjectName(QStringLiteral("panBudgetDateRange"));
    panBudgetDateRange->setFrameShape(QFrame::StyledPanel);
    panBudgetDateRange->setAutoFillBackground(true);
    auto *row = new QHBoxLayout(panBudgetDateRange);
    row->setContentsMargins(8, 6, 8, 6);
    spinBudgetYear = new QSpinBox(panBudgetDateRange);
    spinBudgetYear->setObjectName(QStringLiteral("spinBudgetYear"));
    spinBudgetYear->setRange(1900, 3000);
    spinBudgetMonth = new QSpinBox(panBudgetDateRange);
    spinBudgetMonth->setObjectName(QStringLiteral("spinBudgetMonth"));
    spinBudgetMonth->setRange(1, 12);
    btnBudgetDateRangeOK = new QPushButton(QStringLiteral("确认"), panBudgetDateRange);
    btnBudgetDateRangeOK->setObjectName(QStringLiteral("btnBudgetDateRangeOK"));
    btnBudgetDateRangeClose = new QPushButton(QStringLiteral("关闭"), panBudgetDateRange);
    btnBudgetDateRangeClose->setObjectName(QStringLiteral("btnBudgetDateRangeClose"));
    for (QPushButton *b : {btnBudgetDateRangeOK, btnBudgetDateRangeClose})
        b->setAutoDefault(false);
    connect(btnBudgetDateRangeOK, &QPushButton::clicked, this,
            [this] { RunCommand([this] { btnBudgetDateRangeOKClick(); }); });
    connect(btnBudgetDateRangeClose, &QPushButton::clicked, this, [this] { btnBudgetDateRangeCloseClick(); });
    row->addWidget(new QLabel(QStringLiteral("指定年份："), panBudgetDateRange));
    row->addWidget(spinBudgetYear);
    row->addWidget(new QLabel(QStringLiteral("指定月份："), panBudgetDateRange));
    row->addWidget(spinBudgetMonth);
    row->addWidget(btnBudgetDateRangeOK);
    row->addWidget(btnBudgetDateRangeClose);
    panBudgetDateRange->hide();
    // Enter in the year moves on to the month; Enter in the month applies it, as "确认" does.
    spinBudgetYear->installEventFilter(this);
    spinBudgetMonth->installEventFilter(this);
}

bool TBudgetPage::eventFilter(QObject *watched, QEvent *event)
{
    // The month panel floats over the page as a window of its own: its fields take every Ctrl key
    // themselves (Ctrl+A selects), and none of the main window's shortcuts acts from there.
    if (event->type() == QEvent::ShortcutOverride && (watched == spinBudgetYear || watched == spinBudgetMonth)
        && (static_cast<QKeyEvent *>(event)->modifiers() & Qt::ControlModifier)) {
        event->accept();
        return true;
    }
    if (event->type() == QEvent::KeyPress && (watched == spinBudgetYear || watched == spinBudgetMonth)) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            auto *spin = static_cast<QSpinBox *>(watched);
            spin->interpretText();
            if (spin == spinBudgetYear) {
                spinBudgetMonth->setFocus(Qt::TabFocusReason);
                spinBudgetMonth->selectAll();
            } else {
                btnBudgetDateRangeOK->click();
            }
            return true;
        }
    }
    return TRecordPage::eventFilter(watched, event);
}

void TBudgetPage::Attach()
{
    TPageHost *main = Main();
    auto button = [this](const QString &name, QAction *action, int width) {
        auto *b = new QToolButton(RzToolbar5);
        b->setObjectName(name);
        b->setDefaultAction(action);
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        b->setFixedWidth(width);
        b->setAutoRaise(true);
        RzToolbar5->addWidget(b)->setObjectName(name);
        return b;
    };
    button(QStringLiteral("RzToolButton12"), main->Action(QStringLiteral("actInsertRecord")), 60);
    button(QStringLiteral("RzToolButton13"), main->Action(QStringLiteral("actEditRecord")), 60);
    button(QStringLiteral("RzToolButton14"), main->Action(QStringLiteral("actDeleteRecord")), 60);
    btnBudgetDateRange = button(QStringLiteral("btnBudgetDateRange"), actBudgetDateRange, 100);
    button(QStringLiteral("RzToolButton10"), main->Action(QStringLiteral("actFuncPrintPreview")), 60);
    button(QStringLiteral("RzToolButton11"), main->Action(QStringLiteral("actFuncPrint")), 60);

    AttachPageCommand(QStringLiteral("actFuncBudget"), [this] { actFuncBudgetExecute(); });
}

// ---------------------------------------------------------------------------------------------
// Page opening and the month view

void TBudgetPage::actFuncBudgetExecute()
{
    TPageHost *main = Main();
    AppMain->CurrentModule = mdBudget;
    main->Window()->setWindowTitle(QStringLiteral("墨蕨账簿-预算"));
    OpenEngine(MoneyBudget, kBudget, frmBudgetInput, grdBudget);
    main->ShowPage(this);
    main->SetRecordActionsEnabled(true);
    const QDate today = Clock::today();
    spinBudgetYear->setValue(today.year());
    spinBudgetMonth->setValue(today.month());
    actBudgetCalExecute();
}

void TBudgetPage::actBudgetCalExecute()
{
    TMoney *m = MoneyBudget;
    m->QueryCode = qcDateRange;
    m_viewYear = spinBudgetYear->value();
    m_viewMonth = spinBudgetMonth->value();
    m->SetYearMonthFilter(quint16(m_viewYear), quint16(m_viewMonth));
    m->HideColumns(HiddenColumns());
    m->OpenQuery();
    // The grid's columns are set up and the totals shown even when a row cannot be filled.
    try {
        FillBudgetActuals();
    } catch (...) {
        m->SetupGridColumns();
        FinishView();
        throw;
    }
    m->SetupGridColumns();
    FinishView();
}

void TBudgetPage::FillBudgetActuals()
{
    TMoney *m = MoneyBudget;
    TGridModel *source = m->QuerySource;
    const auto rows = source ? source->rows() : nullptr;
    if (!rows)
        return;
    const int subkind = rows->columnIndex(QStringLiteral("subkind"));
    const int budget = rows->columnIndex(QStringLiteral("money_budget"));
    const int month = rows->columnIndex(QStringLiteral("month"));
    const int year = rows->columnIndex(QStringLiteral("year"));
    const int real = rows->columnIndex(QStringLiteral("money_real"));
    const int percent = rows->columnIndex(QStringLiteral("percent"));
    if (subkind < 0 || budget < 0 || month < 0 || year < 0)
        return;

    auto filled = std::make_shared<TRowSet>(rows->columnNames());
    filled->reserve(rows->rowCount());
    std::exception_ptr failure;
    for (int r = 0; r < rows->rowCount(); ++r) {
        double realValue = 0, percentValue = 0;
        bool computed = false;
        if (!failure) {
            try {
                double amount = 0;
                if (!rows->toNumber(r, budget, &amount))
                    amount = 0;
                m->BudgetProgress(rows->text(r, year), rows->text(r, month), rows->text(r, subkind),
                                  ToFixedPoint(amount), realValue, percentValue);
                computed = true;
            } catch (...) {
                // The rows before keep their values; this one and the rest stay as they were.
                failure = std::current_exception();
            }
        }
        for (int c = 0; c < rows->columnCount(); ++c) {
            if (computed && c == real)
                filled->appendReal(ToFixedPoint(realValue));
            else if (computed && c == percent)
                filled->appendReal(percentValue);
            else
                CopyCell(*rows, r, c, *filled);
        }
        filled->endRow();
    }
    source->replaceRows(filled);
    if (failure)
        std::rethrow_exception(failure);
}

void TBudgetPage::RefreshStatusBar(int module)
{
    if (TStatusTotals *totals = Main()->StatusTotals())
        totals->Refresh(module, TStatusTotals::BudgetDateLabel(m_viewYear, m_viewMonth));
}

TMoney *TBudgetPage::RecordEngine() const
{
    return MoneyBudget;
}

QDialog *TBudgetPage::RecordWindow() const
{
    return frmBudgetInput;
}

void TBudgetPage::Alert(int id)
{
    if (id == alHidePanels)
        panBudgetDateRange->hide();
}

// ---------------------------------------------------------------------------------------------
// Colours

QColor TBudgetPage::BandColor(double percent)
{
    return WholeBandColor(qint64(std::nearbyint(percent))); // halves to even
}

QColor TBudgetPage::WholeBandColor(qint64 whole)
{
    if (whole >= 0 && whole <= 79)
        return QColor(0xC0, 0xDC, 0xC0);
    if (whole >= 80 && whole <= 100)
        return QColor(0xFF, 0xE4, 0xD0);
    return QColor(0xFF, 0x98, 0xD0);
}

QColor TBudgetPage::grdBudgetGetDrawInfo(const TGridModel &model, int sourceRow, int)
{
    const TRowSet *rows = model.rowSet();
    if (!rows || sourceRow < 0 || sourceRow >= rows->rowCount())
        return QColor();
    const int column = rows->columnIndex(QStringLiteral("percent"));
    if (column < 0)
        return QColor();
    // The band from the row's amounts, worked out exactly on their ten-thousandths counts (the
    // percentage itself is a rounded quotient); from the percentage where they are missing.
    const int real = rows->columnIndex(QStringLiteral("money_real"));
    const int budget = rows->columnIndex(QStringLiteral("money_budget"));
    double realValue = 0, budgetValue = 0;
    if (real >= 0 && budget >= 0 && rows->toNumber(sourceRow, real, &realValue)
        && rows->toNumber(sourceRow, budget, &budgetValue))
        return WholeBandColor(TMoney::WholePercent(ToTenThousandths(realValue), ToTenThousandths(budgetValue)));
    double percent = 0;
    if (!rows->toNumber(sourceRow, column, &percent))
        percent = 0;
    return BandColor(percent);
}

// ---------------------------------------------------------------------------------------------
// Month panel

void TBudgetPage::actBudgetDateRangeExecute()
{
    TogglePanelBelow(panBudgetDateRange, btnBudgetDateRange);
}

void TBudgetPage::btnBudgetDateRangeOKClick()
{
    actBudgetCalExecute();
    panBudgetDateRange->hide();
}

void TBudgetPage::btnBudgetDateRangeCloseClick()
{
    panBudgetDateRange->hide();
}

// ---------------------------------------------------------------------------------------------
// Record commands

void TBudgetPage::ReloadRecords()
{
    TMoney *m = MoneyBudget;
    m->BuildSelect();
    m->OpenQuery();
    m->SetupGridColumns();
    FillBudgetActuals();
}
