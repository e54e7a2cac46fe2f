/*
 * Builds the ledger record page and turns its date, day and search commands into settings of the
 * shared engine MoneyShouZhi, which then reads the rows again. The constructor makes the actions,
 * bars, grid and floating date panel; Attach() adds the parts that need the frame's shared
 * actions. The range views meet in actShouZhiQueryThisMonthExecute(), which tells its callers
 * apart by the sender pointer and takes the range from the panel's date fields or, for the slider,
 * from DayDate. A view sets QueryCode first, then calls SetDateRangeFilter(), ReloadGrid() and
 * FinishView(). A search sits apart in the engine's ExtraWhere fields, so the month and range
 * commands leave it set.
 */
#include "pages/TShouZhiPage.h"

#include "entry/uShouZhiInput.h"
#include "pages/TPageHost.h"
#include "pages/TStatusTotals.h"
#include "platform/Clock.h"
#include "platform/HintText.h"
#include "platform/Messages.h"
#include "platform/Modal.h"
#include "platform/TApplication.h"
#include "platform/TDBGrid.h"
#include "platform/TGridModel.h"
#include "platform/TNumericEdit.h"
#include "platform/TRowSet.h"
#include "store/Tools.h"
#include "store/uMainClass.h"
#include "store/uMoney.h"
#include "store/uUser.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Section of the user's settings file that holds the default range. A key of the same name inside
// it is the flag that says whether the saved range is used.
const QString kDateRange = QStringLiteral("daterange");
// Day 0 of the numbers in which dates are saved: 1900-01-01 is stored as 2. Another base would
// shift the ranges users have already saved.
const QDate kSerialBase(1899, 12, 30);

// Leap years come out right because the length is taken from the month itself: 2024 and 2 give
// 2024-02-29. Year and month must form a valid date, otherwise the result is an invalid QDate.
QDate lastDayOf(int year, int month)
{
    const QDate first(year, month, 1);
    return QDate(year, month, first.daysInMonth());
}

QPushButton *makeButton(const QString &name, const QString &caption, const QString &hint, QWidget *parent)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(name);
    b->setToolTip(hint);
    // Qt makes push buttons inside a dialog auto-default, so Enter could press one of them. With
    // this off, Enter stays with the fields, whose returnPressed starts the search.
    b->setAutoDefault(false);
    return b;
}

QSpinBox *makeSpin(const QString &name, int low, int high, QWidget *parent)
{
    auto *s = new QSpinBox(parent);
    s->setObjectName(name);
    // The spin box clamps later values to this range, so the callers' years stay within 1900 to
    // 3000 and their months within 1 to 12.
    s->setRange(low, high);
    return s;
}

} // namespace

TShouZhiPage::TShouZhiPage(TPageHost *main) : TRecordPage(main, QStringLiteral("tabShouZhi"), mdShouZhi)
{
    // The order counts: BuildToolbar() hangs the menu made by BuildActions() on a button and puts
    // icons on its actions, and the page layout below needs the toolbar and both bars to exist.
    BuildActions();
    BuildToolbar();
    BuildDayBar();
    BuildSearchBar();

    grdShouZhi = new TDBGrid(this);
    grdShouZhi->setObjectName(QStringLiteral("grdShouZhi"));
    grdShouZhi->setWhatsThis(HintText::WhatsThis(
        QStringLiteral("|这是收支记录电子表格。\r\n可以单击列的名称进行排序。\r\n双击行可以编辑收支记录。")));
    grdShouZhi->setCellColorCallback(Colors.Callback(true));
    // A sort worked out on a thread (a ledger too large to hold) says so until it is shown.
    connect(grdShouZhi->sortProxy(), &TSortProxy::sortingChanged, this, [this](bool sorting) {
        if (TStatusTotals *totals = Main()->StatusTotals())
            totals->ShowWorking(mdShouZhi, sorting ? QStringLiteral("排序中…") : QString());
    });
    // Only a double click on a real row asks for the modify command.
    connect(grdShouZhi, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &index) {
        if (index.isValid())
            RunCommand([this] { Main()->grdShouZhiDblClickCell(); });
    });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(toolbarShouZhi);
    layout->addWidget(panShouZhiDay);
    layout->addWidget(panShouZhiSearch);
    layout->addWidget(grdShouZhi, 1);

    // The panel is left out of the layout because it floats; TogglePanelBelow() puts it under its
    // button. It has to exist before the loop below, so that its fields get the event filter as
    // well.
    BuildDateRangePanel();

    // Ctrl+A is "增加" everywhere on the page: the fields and the grid leave it to the command
    // instead of selecting their text or rows. The date-range panel is the exception: it floats
    // over the page as a window of its own, and its fields keep their keys (see eventFilter).
    for (QWidget *w : findChildren<QWidget *>())
        if (qobject_cast<QLineEdit *>(w) || qobject_cast<QAbstractSpinBox *>(w) || qobject_cast<QComboBox *>(w)
            || qobject_cast<QAbstractItemView *>(w))
            w->installEventFilter(this);
}

// Qt sends ShortcutOverride to the focused widget before it tries a shortcut. An accepted event
// reaches the widget as an ordinary key press; an ignored one goes on to the shortcuts. The filter
// makes that choice in the field's place, and all other events take the base class's way.
bool TShouZhiPage::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::ShortcutOverride) {
        const auto *key = static_cast<QKeyEvent *>(event);
        auto *widget = qobject_cast<QWidget *>(watched);
        if (widget && panShouZhiDateRange->isAncestorOf(widget)) {
            // A field of the date-range panel takes every Ctrl key itself (Ctrl+A selects its
            // text): none of the main window's shortcuts acts from there, so the panel stays open
            // with what is typed in it.
            if (key->modifiers() & Qt::ControlModifier) {
                // Accepting hands the key to the field, and returning true keeps its own handler
                // from changing that answer.
                event->accept();
                return true;
            }
        } else if (key->keyCombination() == QKeyCombination(Qt::ControlModifier, Qt::Key_A)) {
            // Returning true matters as much as ignoring: passed on, the event would reach the
            // field, which accepts Ctrl+A for "select all", and the command would not run. The
            // comparison is exact, so Ctrl+Shift+A is not caught.
            event->ignore();
            return true;
        }
    }
    return TRecordPage::eventFilter(watched, event);
}

QList<int> TShouZhiPage::ModuleIds() const
{
    return {mdShouZhi};
}

// ---------------------------------------------------------------------------------------------
// Building

QAction *TShouZhiPage::MakeAction(const QString &name, const QString &caption, const QString &hint)
{
    auto *action = new QAction(caption, this);
    action->setObjectName(name);
    action->setProperty("category", QStringLiteral("shouzhi"));
    // Without a hint the tooltip is left unset, and Qt then derives one from the caption.
    if (!hint.isEmpty())
        action->setToolTip(hint);
    return action;
}

void TShouZhiPage::BuildActions()
{
    // Ties a handler to an action and hands it that action as its argument, because the range view
    // decides by this pointer which command was chosen. Everything goes through RunCommand().
    auto run = [this](QAction *action, auto handler) {
        connect(action, &QAction::triggered, this,
                [this, action, handler] { RunCommand([this, action, handler] { handler(action); }); });
    };
    auto view = [this](QObject *sender) { actShouZhiQueryThisMonthExecute(sender); };

    actShouZhiDay = MakeAction(QStringLiteral("actShouZhiDay"), QStringLiteral("每日收支"));
    actShouZhiDay->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
    run(actShouZhiDay, [this](QAction *) { actShouZhiDayExecute(); });
    actShouZhiQueryThisMonth = MakeAction(QStringLiteral("actShouZhiQueryThisMonth"), QStringLiteral("本月收支记录"));
    actShouZhiQueryThisMonth->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_T));
    run(actShouZhiQueryThisMonth, view);
    actShouZhiQueryLastMonth = MakeAction(QStringLiteral("actShouZhiQueryLastMonth"), QStringLiteral("上月收支记录"));
    actShouZhiQueryLastMonth->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_L));
    run(actShouZhiQueryLastMonth, view);
    mnuSZDateThisyear = MakeAction(QStringLiteral("mnuSZDateThisyear"), QStringLiteral("今年收支记录"));
    run(mnuSZDateThisyear, view);
    mnuSZDateLastyear = MakeAction(QStringLiteral("mnuSZDateLastyear"), QStringLiteral("去年收支记录"));
    run(mnuSZDateLastyear, view);
    // No shortcut: Ctrl+A belongs to "增加" alone (one key on two actions would fire neither).
    actShouZhiQueryAll = MakeAction(QStringLiteral("actShouZhiQueryAll"), QStringLiteral("全部显示"));
    run(actShouZhiQueryAll, [this](QAction *) { actShouZhiQueryAllExecute(); });
    // The access keys run along the number row: 1 to 9, then 0, - and = for October to December,
    // which have no single digit. The list must stay in calendar order, since the position gives
    // the month.
    static const char *months[12] = {"一月(&1)", "二月(&2)", "三月(&3)", "四月(&4)", "五月(&5)",   "六月(&6)",
                                     "七月(&7)", "八月(&8)", "九月(&9)", "十月(&0)", "十一月(&-)", "十二月(&=)"};
    for (int i = 0; i < 12; ++i) {
        QAction *item = MakeAction(QStringLiteral("mnuSZMonth") + QString::number(i + 1), QString::fromUtf8(months[i]));
        // The month travels in the tag as 1000 plus its number: March has i = 2 and gets 1003, and
        // the range view takes 1000 off again. Both places have to change together.
        item->setProperty("tag", 1001 + i);
        run(item, view);
        MonthItems.append(item);
    }
    actShouZhiDateRange = MakeAction(QStringLiteral("actShouZhiDateRange"), QStringLiteral("设定日期范围"),
                                     QStringLiteral("设定默认显示的收支记录范围"));
    run(actShouZhiDateRange, [this](QAction *) { actShouZhiDateRangeExecute(); });
    actSearch = MakeAction(QStringLiteral("actSearch"), QStringLiteral("搜索"),
                           QStringLiteral("按照金额或说明内容搜索符合条件的收支记录"));
    run(actSearch, [this](QAction *) { actSearchExecute(); });
    actShouZhiSort =
        MakeAction(QStringLiteral("actShouZhiSort"), QStringLiteral("默认排序"), QStringLiteral("按照日期和序号排序"));
    run(actShouZhiSort, [this](QAction *) { actShouZhiSortExecute(); });

    mnuShouZhiQueryMonth = new QMenu(this);
    mnuShouZhiQueryMonth->setObjectName(QStringLiteral("mnuShouZhiQueryMonth"));
    mnuShouZhiQueryMonth->addAction(actShouZhiDay);
    mnuShouZhiQueryMonth->addSeparator();
    mnuShouZhiQueryMonth->addActions(
        {actShouZhiQueryThisMonth, actShouZhiQueryLastMonth, mnuSZDateThisyear, mnuSZDateLastyear});
    mnuShouZhiQueryMonth->addSeparator();
    mnuShouZhiQueryMonth->addAction(actShouZhiQueryAll);
    mnuShouZhiQueryMonth->addSeparator();
    mnuShouZhiQueryMonth->addActions(MonthItems);
    // The date-range panel floats over the page, so it is closed before the menu opens; Alert()
    // holds this page's answer to the message.
    connect(mnuShouZhiQueryMonth, &QMenu::aboutToShow, this, [this] { Main()->alertMainAlert(alHidePanels); });
}

void TShouZhiPage::BuildToolbar()
{
    toolbarShouZhi = new QToolBar(this);
    toolbarShouZhi->setObjectName(QStringLiteral("toolbarShouZhi"));
    toolbarShouZhi->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    toolbarShouZhi->setMovable(false);
    toolbarShouZhi->toggleViewAction()->setVisible(false);

    btnSZQueryMonth = new QToolButton(toolbarShouZhi);
    btnSZQueryMonth->setText(QStringLiteral("快速浏览"));
    btnSZQueryMonth->setToolTip(QStringLiteral("按照日、月、年各种方式显示收支记录"));
    btnSZQueryMonth->setIcon(StandardIcon(QStyle::SP_FileDialogContentsView));
    btnSZQueryMonth->setMenu(mnuShouZhiQueryMonth);
    btnSZQueryMonth->setPopupMode(QToolButton::MenuButtonPopup);
    // In MenuButtonPopup mode only the arrow opens the menu by itself. This makes a click on the
    // face of the button open the same menu.
    connect(btnSZQueryMonth, &QToolButton::clicked, this, [this] {
        Main()->alertMainAlert(alHidePanels);
        btnSZQueryMonth->showMenu();
    });

    btnExportCSV = new QToolButton(toolbarShouZhi); // on the frame's actFuncExportCSV, in Attach()

    actShouZhiDateRange->setIcon(StandardIcon(QStyle::SP_FileDialogInfoView));
    actSearch->setIcon(StandardIcon(QStyle::SP_FileDialogContentsView));
    actShouZhiSort->setIcon(StandardIcon(QStyle::SP_ArrowUp));
    // The buttons are placed in Attach(), where the frame's shared actions are at hand.
}

void TShouZhiPage::BuildDayBar()
{
    panShouZhiDay = new QFrame(this);
    panShouZhiDay->setObjectName(QStringLiteral("panShouZhiDay"));
    panShouZhiDay->setFrameShape(QFrame::StyledPanel);
    auto *row = new QHBoxLayout(panShouZhiDay);
    row->setContentsMargins(6, 2, 6, 2);
    trackSZDay = new QSlider(Qt::Horizontal, panShouZhiDay);
    trackSZDay->setObjectName(QStringLiteral("trackSZDay"));
    // 31 is only the starting maximum. SetDayBarSlider() fits it to the length of the month on
    // show.
    trackSZDay->setRange(1, 31);
    trackSZDay->setToolTip(QStringLiteral("日期轴"));
    trackSZDay->setTickPosition(QSlider::TicksBelow);
    trackSZDay->setTickInterval(1);
    trackSZDay->setPageStep(1);
    // valueChanged also fires when code moves the slider or when a smaller maximum pushes it back.
    // SetDayBarSlider() raises m_sliderQuiet around its changes, so the ledger is not read again
    // for them.
    connect(trackSZDay, &QSlider::valueChanged, this, [this] {
        if (!m_sliderQuiet)
            RunCommand([this] { trackSZDayChange(); });
    });
    spinSZDayYear = makeSpin(QStringLiteral("spinSZDayYear"), 1900, 3000, panShouZhiDay);
    spinSZDayYear->setToolTip(QStringLiteral("每日收支的年份"));
    spinSZDayMonth = makeSpin(QStringLiteral("spinSZDayMonth"), 1, 12, panShouZhiDay);
    spinSZDayMonth->setToolTip(QStringLiteral("每日收支的月份"));
    btnSZDayOk = makeButton(QStringLiteral("btnSZDayOk"), QStringLiteral("确认"), QStringLiteral("设定每日收支的年月"),
                            panShouZhiDay);
    btnSZCDayClose = makeButton(QStringLiteral("btnSZCDayClose"), QStringLiteral("关闭"),
                                QStringLiteral("关闭每日收支工具栏"), panShouZhiDay);
    // The year and month boxes of this bar are not connected to anything: a new month counts only
    // when it is confirmed here, so stepping through the years causes no reloads.
    connect(btnSZDayOk, &QPushButton::clicked, this, [this] { RunCommand([this] { btnSZDayOkClick(); }); });
    connect(btnSZCDayClose, &QPushButton::clicked, this, [this] { RunCommand([this] { btnSZCDayCloseClick(); }); });
    row->addWidget(trackSZDay, 1);
    row->addWidget(spinSZDayYear);
    row->addWidget(new QLabel(QStringLiteral("年"), panShouZhiDay));
    row->addWidget(spinSZDayMonth);
    row->addWidget(new QLabel(QStringLiteral("月"), panShouZhiDay));
    row->addWidget(btnSZDayOk);
    row->addWidget(btnSZCDayClose);
    panShouZhiDay->hide();
}

void TShouZhiPage::BuildSearchBar()
{
    panShouZhiSearch = new QFrame(this);
    panShouZhiSearch->setObjectName(QStringLiteral("panShouZhiSearch"));
    panShouZhiSearch->setFrameShape(QFrame::StyledPanel);
    auto *row = new QHBoxLayout(panShouZhiSearch);
    row->setContentsMargins(6, 2, 6, 2);

    auto *noteGroup = new QGroupBox(QStringLiteral("说明内容搜索"), panShouZhiSearch);
    auto *noteRow = new QHBoxLayout(noteGroup);
    txtSZSearchNoteKeyword = new QLineEdit(noteGroup);
    txtSZSearchNoteKeyword->setObjectName(QStringLiteral("txtSZSearchNoteKeyword"));
    txtSZSearchNoteKeyword->setMaxLength(30);
    txtSZSearchNoteKeyword->setToolTip(QStringLiteral("需要搜索的说明内容关键字"));
    btnSZSearchNote = makeButton(QStringLiteral("btnSZSearchNote"), QStringLiteral("搜索"), QString(), noteGroup);
    noteRow->addWidget(new QLabel(QStringLiteral("关键字："), noteGroup));
    noteRow->addWidget(txtSZSearchNoteKeyword, 1);
    noteRow->addWidget(btnSZSearchNote);

    auto *moneyGroup = new QGroupBox(QStringLiteral("金额搜索"), panShouZhiSearch);
    auto *moneyRow = new QHBoxLayout(moneyGroup);
    cboSZSearchMoney = new QComboBox(moneyGroup);
    cboSZSearchMoney->setObjectName(QStringLiteral("cboSZSearchMoney"));
    // These captions are part of the logic: the Enter handler below, cboSZSearchMoneyChange() and
    // btnSZSearchMoneyClick() compare the current text with them. A caption changed only here
    // would make the search fall into its "介于" branch.
    cboSZSearchMoney->addItems(
        {QStringLiteral("大于等于"), QStringLiteral("小于等于"), QStringLiteral("等于"), QStringLiteral("介于")});
    cboSZSearchMoney->setCurrentIndex(0);
    txtSZSearchMoney1 = new TNumericEdit(moneyGroup);
    txtSZSearchMoney1->setObjectName(QStringLiteral("txtSZSearchMoney1"));
    lblSZSearchMoney2 = new QLabel(QStringLiteral("和 金额："), moneyGroup);
    lblSZSearchMoney2->setObjectName(QStringLiteral("lblSZSearchMoney2"));
    txtSZSearchMoney2 = new TNumericEdit(moneyGroup);
    txtSZSearchMoney2->setObjectName(QStringLiteral("txtSZSearchMoney2"));
    for (TNumericEdit *e : {txtSZSearchMoney1, txtSZSearchMoney2}) {
        e->setToolTip(QStringLiteral("输入需要设定的金额"));
        e->setDisplayFormat(QStringLiteral(",#.##"));
        e->setMaxLength(12);
        e->setMinimumWidth(90);
    }
    // The second amount belongs to "介于" alone. It is hidden by hand because the combo box's change
    // handler is connected only further down and has not run for the first entry.
    lblSZSearchMoney2->hide();
    txtSZSearchMoney2->hide();
    btnSZSearchMoney = makeButton(QStringLiteral("btnSZSearchMoney"), QStringLiteral("搜索"), QString(), moneyGroup);
    moneyRow->addWidget(cboSZSearchMoney);
    moneyRow->addWidget(new QLabel(QStringLiteral("金额："), moneyGroup));
    moneyRow->addWidget(txtSZSearchMoney1);
    moneyRow->addWidget(lblSZSearchMoney2);
    moneyRow->addWidget(txtSZSearchMoney2);
    moneyRow->addWidget(btnSZSearchMoney);

    btnSZSearchClose = makeButton(QStringLiteral("btnSZSearchClose"), QStringLiteral("关闭"),
                                  QStringLiteral("关闭搜索工具栏"), panShouZhiSearch);
    row->addWidget(noteGroup, 1);
    row->addWidget(moneyGroup, 1);
    row->addWidget(btnSZSearchClose);
    panShouZhiSearch->hide();

    connect(btnSZSearchNote, &QPushButton::clicked, this, [this] { RunCommand([this] { btnSZSearchNoteClick(); }); });
    connect(txtSZSearchNoteKeyword, &QLineEdit::returnPressed, this,
            [this] { RunCommand([this] { btnSZSearchNoteClick(); }); });
    connect(cboSZSearchMoney, &QComboBox::currentIndexChanged, this, [this] { cboSZSearchMoneyChange(); });
    connect(btnSZSearchMoney, &QPushButton::clicked, this, [this] { RunCommand([this] { btnSZSearchMoneyClick(); }); });
    // "介于" needs both amounts, so Enter in the first field moves on to the second, where Enter
    // starts the search. The other comparisons search at once.
    connect(txtSZSearchMoney1, &QLineEdit::returnPressed, this, [this] {
        if (cboSZSearchMoney->currentText() == QStringLiteral("介于"))
            txtSZSearchMoney2->setFocus();
        else
            RunCommand([this] { btnSZSearchMoneyClick(); });
    });
    connect(txtSZSearchMoney2, &QLineEdit::returnPressed, this,
            [this] { RunCommand([this] { btnSZSearchMoneyClick(); }); });
    connect(btnSZSearchClose, &QPushButton::clicked, this, [this] { RunCommand([this] { btnSZSearchCloseClick(); }); });
}

void TShouZhiPage::BuildDateRangePanel()
{
    panShouZhiDateRange = new QFrame(this);
    panShouZhiDateRange->setObjectName(QStringLiteral("panShouZhiDateRange"));
    panShouZhiDateRange->setFrameShape(QFrame::Panel);
    panShouZhiDateRange->setFrameShadow(QFrame::Raised);
    panShouZhiDateRange->setAutoFillBackground(true);
    auto *grid = new QVBoxLayout(panShouZhiDateRange);
    auto field = [this, grid](const QString &label, QWidget *w) {
        auto *row = new QHBoxLayout;
        auto *l = new QLabel(label, panShouZhiDateRange);
        // Each row is a layout of its own, so this common minimum width is what lines the fields
        // up under each other.
        l->setMinimumWidth(70);
        row->addWidget(l);
        row->addWidget(w, 1);
        grid->addLayout(row);
    };
    // Both boxes start at their lowest value, 1900 and 1. Their change handler is connected
    // further down, so building them does not touch the date fields; SetMonthFields() brings in
    // real values later.
    spinShouzhiYear = makeSpin(QStringLiteral("spinShouzhiYear"), 1900, 3000, panShouZhiDateRange);
    spinShouzhiMonth = makeSpin(QStringLiteral("spinShouzhiMonth"), 1, 12, panShouZhiDateRange);
    dateShouZhiBegin = new QDateEdit(panShouZhiDateRange);
    dateShouZhiBegin->setObjectName(QStringLiteral("dateShouZhiBegin"));
    dateShouZhiEnd = new QDateEdit(panShouZhiDateRange);
    dateShouZhiEnd->setObjectName(QStringLiteral("dateShouZhiEnd"));
    for (QDateEdit *d : {dateShouZhiBegin, dateShouZhiEnd}) {
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        d->setCalendarPopup(true);
        // With the base as the lowest date, no negative number can be saved, and a missing saved
        // date, read as 0, still lies within the field's range.
        d->setMinimumDate(kSerialBase);
        d->setDate(kSerialBase);
    }
    field(QStringLiteral("指定年份："), spinShouzhiYear);
    field(QStringLiteral("指定月份："), spinShouzhiMonth);
    field(QStringLiteral("开始日期："), dateShouZhiBegin);
    field(QStringLiteral("结束日期："), dateShouZhiEnd);
    // The fields' change handler re-derives the two dates whenever a shown value changes.
    connect(spinShouzhiYear, &QSpinBox::valueChanged, this, [this] { spinShouzhiYearChange(); });
    connect(spinShouzhiMonth, &QSpinBox::valueChanged, this, [this] { spinShouzhiYearChange(); });

    btnSZDR_OK = makeButton(QStringLiteral("btnSZDR_OK"), QStringLiteral("确认"),
                            QStringLiteral("按照当前设定日期范围查看"), panShouZhiDateRange);
    btnSZDR_Cancel = makeButton(QStringLiteral("btnSZDR_Cancel"), QStringLiteral("取消"),
                                QStringLiteral("取消当前的日期设定"), panShouZhiDateRange);
    btnSZDR_Close = makeButton(QStringLiteral("btnSZDR_Close"), QStringLiteral("关闭"),
                               QStringLiteral("关闭日期范围面板"), panShouZhiDateRange);
    btnSZDR_SetDefault = makeButton(QStringLiteral("btnSZDR_SetDefault"), QStringLiteral("设为默认"),
                                    QStringLiteral("将当前设定保存为默认"), panShouZhiDateRange);
    btnSZDR_CancelDefault = makeButton(QStringLiteral("btnSZDR_CancelDefault"), QStringLiteral("取消默认"),
                                       QStringLiteral("取消默认的时间范围设置"), panShouZhiDateRange);
    auto *first = new QHBoxLayout;
    first->addWidget(btnSZDR_OK);
    first->addWidget(btnSZDR_Cancel);
    first->addWidget(btnSZDR_Close);
    auto *second = new QHBoxLayout;
    second->addWidget(btnSZDR_SetDefault);
    second->addWidget(btnSZDR_CancelDefault);
    grid->addLayout(first);
    grid->addLayout(second);
    connect(btnSZDR_OK, &QPushButton::clicked, this, [this] { RunCommand([this] { btnSZDR_OKClick(); }); });
    connect(btnSZDR_Cancel, &QPushButton::clicked, this, [this] { RunCommand([this] { btnSZDR_CancelClick(); }); });
    connect(btnSZDR_Close, &QPushButton::clicked, this, [this] { btnSZDR_CloseClick(); });
    connect(btnSZDR_SetDefault, &QPushButton::clicked, this,
            [this] { RunCommand([this] { btnSZDR_SetDefaultClick(); }); });
    connect(btnSZDR_CancelDefault, &QPushButton::clicked, this,
            [this] { RunCommand([this] { btnSZDR_CancelDefaultClick(); }); });
    // No layout of the page sizes this panel, so it takes its size from its own contents, and that
    // only works once all the rows are in it.
    panShouZhiDateRange->adjustSize();
    panShouZhiDateRange->hide();
}

// Runs after the constructor, once the frame can hand out its shared actions by name. It is meant
// for a single call: a second one would add the buttons and the connection to the open command
// again.
void TShouZhiPage::Attach()
{
    TPageHost *main = Main();
    // The record commands and print commands are the frame's; the page's buttons show them.
    auto button = [this](const QString &name, QAction *action) {
        // Makes a new button that follows a shared action: caption, icon, tooltip and enabled
        // state come from the action and change with it.
        auto *b = new QToolButton(toolbarShouZhi);
        b->setObjectName(name);
        b->setDefaultAction(action);
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        b->setMinimumWidth(60);
        b->setAutoRaise(true);
        // addWidget() returns the action under which the toolbar keeps the button, and Qt shows or
        // hides the button through that action. It gets the same name, so it can be found by name
        // too.
        toolbarShouZhi->addWidget(b)->setObjectName(name);
    };
    // For buttons that already exist as members, because they carry a menu or because other code
    // needs to reach them. It gives them the same look as the lambda above.
    auto widget = [this](const QString &name, QToolButton *b) {
        b->setObjectName(name);
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        b->setMinimumWidth(60);
        b->setAutoRaise(true);
        toolbarShouZhi->addWidget(b)->setObjectName(name);
    };
    QAction *insert = main->Action(QStringLiteral("actInsertRecord"));
    QAction *edit = main->Action(QStringLiteral("actEditRecord"));
    QAction *del = main->Action(QStringLiteral("actDeleteRecord"));
    // The texts are set on the frame's own actions, not on the buttons, so they also appear
    // wherever else these actions are shown.
    insert->setToolTip(QStringLiteral("增加一条收支记录"));
    insert->setStatusTip(QStringLiteral("增加一条收支记录。快捷键：CTRL+A"));
    edit->setToolTip(QStringLiteral("修改当前选中的收支记录"));
    edit->setStatusTip(QStringLiteral("修改当前选中的收支记录。快捷键：CTRL+S"));
    del->setToolTip(QStringLiteral("删除选中的收支记录"));
    del->setStatusTip(QStringLiteral("删除选中的收支记录。快捷键：CTRL+D"));
    insert->setIcon(StandardIcon(QStyle::SP_FileIcon));
    edit->setIcon(StandardIcon(QStyle::SP_FileDialogDetailedView));
    del->setIcon(StandardIcon(QStyle::SP_TrashIcon));
    button(QStringLiteral("btnInsertRecord"), insert);
    button(QStringLiteral("btnEditRecord"), edit);
    button(QStringLiteral("btnDeleteRecord"), del);
    widget(QStringLiteral("btnSZQueryMonth"), btnSZQueryMonth);
    // Kept in a member because actShouZhiDateRangeExecute() opens the date-range panel below this
    // button.
    btnSZDateRange = new QToolButton(toolbarShouZhi);
    btnSZDateRange->setDefaultAction(actShouZhiDateRange);
    widget(QStringLiteral("btnSZDateRange"), btnSZDateRange);
    button(QStringLiteral("btnSearch"), actSearch);
    button(QStringLiteral("btnShouZhiSort"), actShouZhiSort);
    button(QStringLiteral("btnPrintPreview"), main->Action(QStringLiteral("actFuncPrintPreview")));
    button(QStringLiteral("btnPrint"), main->Action(QStringLiteral("actFuncPrint")));
    toolbarShouZhi->addSeparator()->setObjectName(QStringLiteral("RzSpacer3"));
    btnExportCSV->setDefaultAction(main->Action(QStringLiteral("actFuncExportCSV")));
    widget(QStringLiteral("btnExportCSV"), btnExportCSV);
    button(QStringLiteral("btnCustomToolbar"), main->Action(QStringLiteral("actFuncCustomToolbar")));

    // The view commands and their keys work on the whole main window, as the frame's do.
    main->Window()->addActions({actShouZhiDay, actShouZhiQueryThisMonth, actShouZhiQueryLastMonth});

    QAction *open = main->Action(QStringLiteral("actFuncShouZhi"));
    connect(open, &QAction::triggered, this, [this] { RunCommand([this] { actFuncShouZhiExecute(); }); });
    open->setEnabled(true);
    // The service does more than fill in fields: when a default range is saved, it also runs the
    // range view and loads the grid.
    main->Services.ApplyDefaultDateRange = [this] { ApplyDefaultDateRange(); };
    main->UpdateServiceActions();
}

// ---------------------------------------------------------------------------------------------
// Page opening and the shared refresh

void TShouZhiPage::actFuncShouZhiExecute()
{
    // Besides opening the page, this is the way back when the day bar or the search bar is closed.
    // QueryCode picks the view: qcDateRange shows the range held in the panel's date fields, any
    // other code shows all records. The engine is opened first because both views reload through
    // it.
    TPageHost *main = Main();
    AppMain->CurrentModule = mdShouZhi;
    main->Window()->setWindowTitle(QStringLiteral("墨蕨账簿-收支"));
    TMoney *m = MoneyShouZhi;
    OpenEngine(m, QStringLiteral("shouzhi"), frmShouZhiInput, grdShouZhi);
    Colors.ReadSettings(CurrentUser->MyIni);
    main->ShowPage(this);
    main->SetRecordActionsEnabled(true);
    // The view below reads the rows once (no load of its own here).
    if (m->QueryCode == qcDateRange)
        actShouZhiQueryThisMonthExecute(btnSZDR_OK);
    else
        actShouZhiQueryAllExecute();
}

// Reads the rows for whatever the engine is set to, so the caller sets the date filter and the
// search condition first. The statement is built before it is opened, and columns and order are
// applied once the new result is there. The last step means that a sort picked by clicking a
// column does not outlast a reload.
void TShouZhiPage::ReloadGrid()
{
    Colors.ReadSettings(CurrentUser->MyIni);
    MoneyShouZhi->BuildSelect();
    MoneyShouZhi->OpenQuery();
    // Every new result set brings the grid's default columns back.
    MoneyShouZhi->SetupGridColumns();
    MoneyShouZhi->DefaultSort();
}

void TShouZhiPage::RefreshStatusBar(int module)
{
    if (TStatusTotals *totals = Main()->StatusTotals())
        totals->Refresh(module);
}

// Gives at most one entry, column number to text. The result is empty when the money column or the
// status bar is missing, when the three figures are all blank, or when no column is shown.
TReportTotals TShouZhiPage::PrintedTotals() const
{
    // The amount column holds income and expense alike, both as positive amounts: its sum would
    // be neither, so no total stands under it. The totals are the status bar's figures, each
    // named: income, expense and the balance of the rows on show.
    TReportTotals texts;
    const int money = grdShouZhi->fieldColumn(QStringLiteral("money"));
    const TStatusTotals *status = Main()->StatusTotals();
    if (money < 0 || !status)
        return texts;
    QStringList figures;
    // The texts are copied from the status bar as they stand, so the printout carries the same
    // figures as the screen. Blank ones are left out.
    for (const QLabel *pane : {status->panShouru, status->panZhichu, status->panYuE})
        if (!pane->text().isEmpty())
            figures << pane->text();
    if (figures.isEmpty())
        return texts;
    // Under the first shown column after the amounts; when none follows, after "合计" itself
    // (the first shown column), running on over the empty cells to its right.
    const QList<int> order = grdShouZhi->displayOrder();
    // Columns are taken in their order on screen. With the order 0, 1, 2, 3, 4, money at 2 and
    // column 3 hidden, the first loop picks 4; with 3 and 4 both hidden, the second loop picks 0.
    // If money is not in the order at all, indexOf() gives -1, i starts at 0, and the test i > 0
    // skips the first loop.
    int at = -1;
    for (qsizetype i = order.indexOf(money) + 1; i > 0 && i < order.size() && at < 0; ++i)
        if (!grdShouZhi->isColumnHidden(order.at(i)))
            at = order.at(i);
    for (qsizetype i = 0; i < order.size() && at < 0; ++i)
        if (!grdShouZhi->isColumnHidden(order.at(i)))
            at = order.at(i);
    // Still -1 when all columns are hidden; then there is no place for the text.
    if (at >= 0)
        texts.insert(at, figures.join(QStringLiteral("    ")));
    return texts;
}

TMoney *TShouZhiPage::RecordEngine() const
{
    return MoneyShouZhi;
}

QDialog *TShouZhiPage::RecordWindow() const
{
    return frmShouZhiInput;
}

void TShouZhiPage::Alert(int id)
{
    // Only the floating panel is closed. The day bar and the search bar are part of the layout and
    // cover nothing.
    if (id == alHidePanels)
        panShouZhiDateRange->hide();
}

// ---------------------------------------------------------------------------------------------
// Record commands

bool TShouZhiPage::MayDelete(int sourceRow)
{
    // The row number counts in the engine's own model, not in the sorted grid. The tests below
    // stop at the first that holds: without a source column, or with an empty source, the row may
    // go without a question. Only a row with a source asks, and only "Yes" lets it be deleted.
    const TGridModel *rows = MoneyShouZhi->QuerySource;
    const int sourceColumn = rows->fieldColumn(QStringLiteral("source"));
    return sourceColumn < 0 || rows->displayText(sourceRow, sourceColumn).isEmpty()
        || Msg::question(
               QStringLiteral("您选中的记录是通过\"收支方案\"功能增加后自动\r\n同步到收支中。删除的话有可能造成"
                              "数据不同步，\r\n建议您在收支方案功能中进行删除。\r\n\r\n如果您确认要收支中删除的话，"
                              "请选择\"是\"按钮。"),
               Msg::No, Main()->Window(), Msg::KeepOnTop)
        == Msg::Yes;
}

// ---------------------------------------------------------------------------------------------
// Date views

void TShouZhiPage::SetMonthFields(int year, int month)
{
    // A box whose value really changes runs spinShouzhiYearChange() at once, so the dates follow
    // in steps: from 2024-05 to 2023-12 they pass through May 2023. A box that already holds the
    // value sends no signal.
    spinShouzhiYear->setValue(year);
    spinShouzhiMonth->setValue(month);
}

void TShouZhiPage::SetDateFields(const QDate &begin, const QDate &end)
{
    // When the year or month box changes too, call this afterwards, because their handler
    // overwrites both dates.
    dateShouZhiBegin->setDate(begin);
    dateShouZhiEnd->setDate(end);
}

void TShouZhiPage::spinShouzhiYearChange()
{
    const int year = spinShouzhiYear->text().toInt();
    const int month = spinShouzhiMonth->text().toInt();
    // Text that is not a number reads as 0, which makes no valid date. The two date fields then
    // keep what they hold.
    if (!QDate(year, month, 1).isValid())
        return;
    // Replaces both dates, including ones picked by hand: 2024 and 2 give 2024-02-01 to
    // 2024-02-29.
    SetDateFields(QDate(year, month, 1), lastDayOf(year, month));
}

void TShouZhiPage::SetRangeInForce(bool on)
{
    // The flag and the button's icon change together here, so the toolbar shows whether a range
    // applies.
    m_rangeInForce = on;
    actShouZhiDateRange->setIcon(StandardIcon(on ? QStyle::SP_DialogApplyButton : QStyle::SP_FileDialogInfoView));
}

// Despite its name, this is the common handler of the range views. The menu commands first write
// their range into the panel's fields. The slider uses the engine's DayDate instead. Any other
// sender, such as the panel's buttons or the main window, matches no branch and takes the dates
// already in the fields.
void TShouZhiPage::actShouZhiQueryThisMonthExecute(QObject *sender)
{
    Main()->alertMainAlert(alHidePanels);
    TMoney *m = MoneyShouZhi;
    m->QueryCode = qcDateRange;
    const QDate today = Clock::today();
    const int y = today.year();
    const int mo = today.month();
    if (sender == actShouZhiQueryThisMonth) {
        SetMonthFields(y, mo);
        // Set here too: after "今年收支记录" the fields may already show this month.
        SetDateFields(QDate(y, mo, 1), lastDayOf(y, mo));
    } else if (sender == actShouZhiQueryLastMonth) {
        // Going back from the first of the month crosses the year by itself: in January 2025 this
        // is 2024-12-01, and the range becomes 2024-12-01 to 2024-12-31. The two boxes are set to
        // match, and as each change rewrites the dates, the final range is written after them.
        const QDate last = QDate(y, mo, 1).addMonths(-1);
        spinShouzhiYear->setValue(y);
        if (mo == 1) {
            spinShouzhiMonth->setValue(12);
            spinShouzhiYear->setValue(y - 1);
        } else {
            spinShouzhiMonth->setValue(mo - 1);
        }
        SetDateFields(last, lastDayOf(last.year(), last.month()));
    } else if (sender == mnuSZDateThisyear) {
        // A change of the year box makes its handler derive a single month, so the full year is
        // written afterwards. The month box keeps its value and does not limit the range.
        spinShouzhiYear->setValue(y);
        SetDateFields(QDate(y, 1, 1), QDate(y, 12, 31));
    } else if (sender == mnuSZDateLastyear) {
        spinShouzhiYear->setValue(y - 1);
        SetDateFields(QDate(y - 1, 1, 1), QDate(y - 1, 12, 31));
    } else if (auto *item = qobject_cast<QAction *>(sender); item && MonthItems.contains(item)) {
        // Undoes the offset given in BuildActions(): tag 1012 is month 12, giving 1 to 31 December
        // of the current year.
        const int month = item->property("tag").toInt() - 1000;
        spinShouzhiMonth->setValue(month);
        SetDateFields(QDate(y, month, 1), lastDayOf(y, month));
    }
    SetRangeInForce(true);
    panShouZhiDateRange->hide();
    // A day view is a range that begins and ends on the same day. The panel's date fields are left
    // alone, so their range can come back when the day bar is closed.
    if (sender == trackSZDay) {
        m->DateFrom = m->DayDate;
        m->DateTo = m->DayDate;
    } else {
        m->DateFrom = dateShouZhiBegin->date();
        m->DateTo = dateShouZhiEnd->date();
    }
    // The filter is worked out from QueryCode and the two dates, so it comes after them and before
    // the reload.
    m->SetDateRangeFilter();
    ReloadGrid();
    FinishView();
}

void TShouZhiPage::actShouZhiQueryAllExecute()
{
    // "All" refers to the dates only: a search condition that is active is not cleared here, nor
    // are the dates in the panel.
    TMoney *m = MoneyShouZhi;
    m->QueryCode = qcAll;
    m->SetDateRangeFilter();
    ReloadGrid();
    FinishView();
}

void TShouZhiPage::actShouZhiDateRangeExecute()
{
    TogglePanelBelow(panShouZhiDateRange, btnSZDateRange);
}

void TShouZhiPage::btnSZDR_OKClick()
{
    actShouZhiQueryThisMonthExecute(btnSZDR_OK);
}

void TShouZhiPage::btnSZDR_CancelClick()
{
    const QDate today = Clock::today();
    SetMonthFields(today.year(), today.month());
    // This sender matches no branch, so the view runs with the dates in the panel's fields before
    // all records are shown.
    actShouZhiQueryThisMonthExecute(btnSZDR_Cancel);
    // Has to follow the call above, which marks the range as being in force.
    SetRangeInForce(false);
    panShouZhiDateRange->hide();
    MoneyShouZhi->QueryCode = qcAll;
    actShouZhiQueryAllExecute();
}

void TShouZhiPage::btnSZDR_SetDefaultClick()
{
    // The range is put into effect before it is saved, so the user sees the rows that the default
    // will bring.
    actShouZhiQueryThisMonthExecute(btnSZDR_SetDefault);
    const QString my = CurrentUser->MyIni;
    TIniBatch ini(my);
    ini.WriteBool(kDateRange, QStringLiteral("daterange"), true);
    // Year and month are saved beside the dates because they cannot be worked out from them: the
    // two dates may have been picked by hand or span a whole year.
    ini.WriteFloat(kDateRange, QStringLiteral("year"), spinShouzhiYear->value());
    ini.WriteFloat(kDateRange, QStringLiteral("month"), spinShouzhiMonth->value());
    ini.WriteFloat(kDateRange, QStringLiteral("begindate"), DateToSerial(dateShouZhiBegin->date()));
    ini.WriteFloat(kDateRange, QStringLiteral("enddate"), DateToSerial(dateShouZhiEnd->date()));
    ini.Save();
    Msg::information(QStringLiteral("日期范围已经保存。"), Main()->Window());
}

void TShouZhiPage::btnSZDR_CancelDefaultClick()
{
    // Only the flag is cleared. The saved year, month and dates stay in the file, but
    // ApplyDefaultDateRange() does not read them while the flag is off.
    WriteIniBool(CurrentUser->MyIni, kDateRange, QStringLiteral("daterange"), false);
    btnSZDR_CancelClick();
}

void TShouZhiPage::btnSZDR_CloseClick()
{
    panShouZhiDateRange->hide();
}

double TShouZhiPage::DateToSerial(const QDate &date)
{
    // Whole days since the base: 2024-01-01 becomes 45292. The value is a double because the
    // settings are written with WriteFloat().
    return double(kSerialBase.daysTo(date));
}

QDate TShouZhiPage::SerialToDate(double serial)
{
    // A fraction would be a time of day and is dropped: 45292.75 gives 2024-01-01, as 45292 does.
    return kSerialBase.addDays(qint64(std::floor(serial)));
}

void TShouZhiPage::ApplyDefaultDateRange()
{
    const QString my = CurrentUser->MyIni;
    const QDate today = Clock::today();
    // Without a saved default only the year and month boxes are set to today's month. No view is
    // run and the grid is not loaded.
    if (!ReadIniBool(my, kDateRange, QStringLiteral("daterange"), false)) {
        SetMonthFields(today.year(), today.month());
        return;
    }
    // The year and month fields first (their change re-derives the dates), then the two dates as
    // saved: the range comes back exactly as "设为默认" stored it.
    SetMonthFields(int(ReadIniFloat(my, kDateRange, QStringLiteral("year"), today.year())),
                   int(ReadIniFloat(my, kDateRange, QStringLiteral("month"), today.month())));
    // A date missing from the file reads as 0, which is the base date 1899-12-30.
    SetDateFields(SerialToDate(ReadIniFloat(my, kDateRange, QStringLiteral("begindate"), 0)),
                  SerialToDate(ReadIniFloat(my, kDateRange, QStringLiteral("enddate"), 0)));
    // The main window matches no branch of the range view, so the dates just restored are used as
    // they are.
    actShouZhiQueryThisMonthExecute(Main()->Window());
}

void TShouZhiPage::actShouZhiSortExecute()
{
    Main()->alertMainAlert(alHidePanels);
    MoneyShouZhi->DefaultSort();
}

// ---------------------------------------------------------------------------------------------
// Day bar

void TShouZhiPage::SetDayBarSlider(int maximum, int position)
{
    // Moves the slider without starting a view, so the caller sets DayDate and calls
    // ApplyDayView() itself. The maximum goes first: coming from a month of 28 days, position 31
    // would otherwise be cut to 28.
    m_sliderQuiet = true;
    trackSZDay->setMaximum(maximum);
    trackSZDay->setValue(position);
    m_sliderQuiet = false;
}

void TShouZhiPage::ApplyDayView()
{
    // The slider as sender makes the range view use DayDate instead of the panel's date fields.
    actShouZhiQueryThisMonthExecute(trackSZDay);
}

void TShouZhiPage::actShouZhiDayExecute()
{
    panShouZhiDay->show();
    if (!panShouZhiSearch->isHidden()) {
        panShouZhiSearch->hide();
        // The condition goes together with its bar; otherwise the day's rows would stay narrowed
        // by a search that is no longer on screen.
        MoneyShouZhi->ExtraWhereActive = false;
    }
    const QDate today = Clock::today();
    // Set directly, because the slider is moved quietly below and trackSZDayChange() does not run.
    MoneyShouZhi->DayDate = today;
    SetDayBarSlider(today.daysInMonth(), today.day());
    spinSZDayYear->setValue(today.year());
    spinSZDayMonth->setValue(today.month());
    // The day is shown even when the slider already stood on it.
    ApplyDayView();
}

void TShouZhiPage::trackSZDayChange()
{
    const QDate base = MoneyShouZhi->DayDate.isValid() ? MoneyShouZhi->DayDate : Clock::today();
    // Only the day is replaced; year and month come from the day shown before. The date is valid
    // because the slider's maximum was fitted to that same month, for instance 29 in February
    // 2024.
    MoneyShouZhi->DayDate = QDate(base.year(), base.month(), trackSZDay->value());
    ApplyDayView();
}

void TShouZhiPage::btnSZDayOkClick()
{
    const QDate first(spinSZDayYear->value(), spinSZDayMonth->value(), 1);
    MoneyShouZhi->DayDate = first;
    // A newly chosen month opens on its last day: February 2024 gives maximum 29 and position 29,
    // so the day shown is 2024-02-29.
    SetDayBarSlider(first.daysInMonth(), first.daysInMonth());
    MoneyShouZhi->DayDate = QDate(first.year(), first.month(), trackSZDay->value());
    ApplyDayView();
}

void TShouZhiPage::btnSZCDayCloseClick()
{
    panShouZhiDay->hide();
    // Reopening does not pass the slider as sender, so the single day gives way to the range in
    // the panel's date fields.
    actFuncShouZhiExecute();
}

// ---------------------------------------------------------------------------------------------
// Search

void TShouZhiPage::actSearchExecute()
{
    Main()->alertMainAlert(alHidePanels);
    // The command is a switch: with the bar open it closes it, drops the condition and loads the
    // page again without it.
    if (!panShouZhiSearch->isHidden()) {
        panShouZhiSearch->hide();
        MoneyShouZhi->ExtraWhereActive = false;
        actFuncShouZhiExecute();
        return;
    }
    panShouZhiSearch->show();
    // The two bars are not shown together; actShouZhiDayExecute() hides the search bar in the same
    // way. The rows stay as they are until a search is started.
    panShouZhiDay->hide();
    txtSZSearchNoteKeyword->setFocus();
}

void TShouZhiPage::btnSZSearchNoteClick()
{
    TMoney *m = MoneyShouZhi;
    const QString keyword = txtSZSearchNoteKeyword->text();
    // An empty keyword ends the search instead of looking for an empty text; the date view stays.
    if (keyword.isEmpty()) {
        m->ExtraWhereActive = false;
    } else {
        // Bound as one value; "%" and "_" typed by the user act as wildcards.
        m->ExtraWhereActive = true;
        m->ExtraWhereText = TMoney::NoteSearchCondition;
        // The added wildcards find the keyword anywhere in the note: 午餐 is bound as %午餐%.
        m->ExtraWhereValues = QVariantList{QVariant(QStringLiteral("%") + keyword + QStringLiteral("%"))};
    }
    ReloadGrid();
    FinishView();
}

void TShouZhiPage::cboSZSearchMoneyChange()
{
    const bool between = cboSZSearchMoney->currentText() == QStringLiteral("介于");
    lblSZSearchMoney2->setVisible(between);
    txtSZSearchMoney2->setVisible(between);
}

void TShouZhiPage::btnSZSearchMoneyClick()
{
    TMoney *m = MoneyShouZhi;
    const QString how = cboSZSearchMoney->currentText();
    const double a1 = txtSZSearchMoney1->value();
    const double a2 = txtSZSearchMoney2->value();
    QString condition;
    // The list must hold one value for each "?" of the condition, in the same order. Only "介于" has
    // two, and it adds the second itself.
    QVariantList values{a1};
    if (how == QStringLiteral("大于等于")) {
        condition = QStringLiteral("money >= ?");
    } else if (how == QStringLiteral("小于等于")) {
        condition = QStringLiteral("money <= ?");
    } else if (how == QStringLiteral("等于")) {
        condition = QStringLiteral("money = ?");
    } else {
        // Equal amounts are refused too: 100 and 100 bring the warning, and "等于" serves that case.
        // Leaving here, before the engine is touched, keeps the rows and any earlier search as
        // they were.
        if (!(a1 < a2)) {
            Msg::warning(QStringLiteral("选择\"介于\"搜索方式，前面的金额必须小于后面的金额。"), Main()->Window());
            txtSZSearchMoney1->setFocus();
            return;
        }
        condition = QStringLiteral("(money >= ? and money <= ?)");
        values.append(a2);
    }
    // The amounts are bound as numbers and compared as numbers.
    m->ExtraWhereActive = true;
    // Note search and amount search share these fields, so the newer one replaces the older and
    // the two do not add up.
    m->ExtraWhereText = condition;
    m->ExtraWhereValues = values;
    ReloadGrid();
    FinishView();
}

void TShouZhiPage::btnSZSearchCloseClick()
{
    panShouZhiSearch->hide();
    // Cleared before the page is reopened, since reopening reads the rows again and would
    // otherwise still apply the condition.
    MoneyShouZhi->ExtraWhereActive = false;
    actFuncShouZhiExecute();
}
