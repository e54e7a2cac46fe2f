/*
 * Runs the income/expense entry window, which adds or modifies one ledger row through
 * MoneyShouZhi. FormShow restores the window's size and quick-input slots, then fills the fields
 * for the engine's edit mode. The kind decides the sub-kind list and the payment method the card
 * list, so code that sets these fields sets the deciding one first. Saving checks the amounts,
 * derives the yuan amount when a currency is chosen, and hands over to the engine. Beside the
 * entry work note suggestions, a budget panel, and a price panel that computes the amount and
 * records new prices through MoneyPrice.
 */
#include "entry/uShouZhiInput.h"

#include "entry/TLedgerFields.h"
#include "entry/uPriceInput.h"
#include "platform/Clock.h"
#include "platform/Errors.h"
#include "platform/FormatFloat.h"
#include "platform/Messages.h"
#include "platform/TApplication.h"
#include "platform/TDBGrid.h"
#include "platform/TDateEdit.h"
#include "platform/TListWidgets.h"
#include "platform/TNumericEdit.h"
#include "platform/TPickCombo.h"
#include "platform/ValueText.h"
#include "store/TSuggestSearch.h"
#include "store/Tools.h"
#include "store/kwStr.h"
#include "store/uMainClass.h"
#include "store/uMoney.h"
#include "store/uUser.h"

#include <QButtonGroup>
#include <QFrame>
#include <QGroupBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QStyle>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <cmath>

TfrmShouZhiInput *frmShouZhiInput = nullptr;

namespace {

// Names three things at once: the section of the pick lists, the section of the window's own
// settings, and the table searched for note suggestions.
const QString kShouZhi = QStringLiteral("shouzhi");
// Compared with the text of the payment box, so it has to match the pick list's wording; a quick
// slot with this method carries no card.
const QString kCash = QStringLiteral("现金");
const QString kExpense = QStringLiteral("支出");
// Section of the user's settings that holds "count" and the entries "slot0" to "slot4".
const QString kFastInput = QStringLiteral("szfastinput");

// Window sizes in pixels. The wide form adds the quick-input tabs to the right of the narrow one,
// the tall form adds the currency and allocation groups below the main group.
constexpr int NarrowWidth = 511;
constexpr int WideWidth = 725;
constexpr int ShortHeight = 374;
constexpr int TallHeight = 511;
// FormKeyDown writes the highest slot number out as 4, so a change here has to be made there too.
constexpr int MaxSlots = 5;

// Asks CurrentUser at each call and keeps no copy, so the path follows the user who is current.
QString listIni()
{
    return CurrentUser->ListIni;
}

QString myIni()
{
    return CurrentUser->MyIni;
}

} // namespace

QString TfrmShouZhiInput::PlanEntryMessage()
{
    return QStringLiteral("您选中的收支记录是通过\"收支方案\"功能\r\n自动在收支中增加的，请到\"收支方案\"中\r\n"
                          "进行修改。修改后会在收支中同步修改的\r\n结果。 ");
}

QString TfrmShouZhiInput::AmountRangeMessage()
{
    return LedgerFields::AmountRangeMessage();
}

TfrmShouZhiInput::~TfrmShouZhiInput()
{
    // Another instance may be the one the global names; then it is left alone.
    if (frmShouZhiInput == this)
        frmShouZhiInput = nullptr;
}

TfrmShouZhiInput::TfrmShouZhiInput(QWidget *parent) : TEntryForm(parent)
{
    setObjectName(QStringLiteral("frmShouZhiInput"));
    setWindowTitle(QStringLiteral("墨蕨账簿-收支记录"));
    // The builders come first because SetTabOrder and the column bindings use controls from
    // several of them and need the pointers to be set.
    BuildMainGroup();
    BuildExtraGroups();
    BuildButtons();
    BuildQuickInput();
    SetTabOrder();

    // Column binding, in the order of the columns.
    BindColumn(datDate, 1002);
    BindColumn(cboKind, 1003);
    BindColumn(cboSubKind, 1004);
    BindColumn(txtMoney, 1005);
    BindColumn(cboPaymode, 1006);
    BindColumn(cboCardType, 1007);
    BindColumn(txtNote, 1008);
    BindColumn(cboRepeat, 1009);
    BindColumn(cboCurrencyMark, 1010);
    BindColumn(txtExchangeRate, 1011);
    BindColumn(txtForeignCurrency, 1012);
    BindColumn(cboApplyTo, 1013);
    BindColumn(txtSource, 1014);

    // Registers the fields whose leaving cboSubKindExit checks; they all report through the one
    // fieldExit signal, with the field as argument.
    for (QWidget *f :
         {static_cast<QWidget *>(txtNote), static_cast<QWidget *>(cboSubKind), static_cast<QWidget *>(cboCardType),
          static_cast<QWidget *>(txtForeignCurrency), static_cast<QWidget *>(cboCurrencyMark),
          static_cast<QWidget *>(cboApplyTo), static_cast<QWidget *>(txtSource)})
        WatchExit(f);
    connect(this, &TEntryForm::fieldExit, this, &TfrmShouZhiInput::cboSubKindExit);
    // These four boxes accept new texts. The lambda copies c, because cboSubKindNotInList picks
    // the list by the box it is given.
    for (TPickCombo *c : {cboSubKind, cboCardType, cboCurrencyMark, cboApplyTo})
        connect(c, &TPickCombo::notInList, this, [this, c](const QString &t) { cboSubKindNotInList(c, t); });
    // Kind and payment method each rule a dependent list, which is reloaded as soon as the user
    // makes a choice.
    connect(cboKind, &TPickCombo::click, this, [this] { RunCommand([this] { cboKindClick(); }); });
    connect(cboPaymode, &TPickCombo::click, this, [this] { RunCommand([this] { cboPaymodeClick(); }); });

    FinishSetup();
    // Only a starting size: FormShow sets width and height again from the user's settings.
    setFixedSize(NarrowWidth, TallHeight);
}

// Places the main group's controls at coordinates relative to the group. The two panels and the
// suggestion list are children of the window instead, so their positions add the group's own
// offset of 8 and 6.
void TfrmShouZhiInput::BuildMainGroup()
{
    groupShouZhiInput = new QGroupBox(QStringLiteral("人民币收支记录"), this);
    groupShouZhiInput->setObjectName(QStringLiteral("groupShouZhiInput"));
    groupShouZhiInput->setGeometry(8, 6, 494, 186);
    QWidget *g = groupShouZhiInput;

    MakeLabel(QStringLiteral("日期："), g, 6, 24);
    datDate = new TDateEdit(g);
    datDate->setObjectName(QStringLiteral("datDate"));
    datDate->setGeometry(72, 24, 150, 24);

    MakeLabel(QStringLiteral("类别："), g, 250, 24);
    cboKind = MakeCombo(g, QStringLiteral("cboKind"), false);
    cboKind->setGeometry(316, 24, 160, 24);

    MakeLabel(QStringLiteral("子类："), g, 6, 56);
    cboSubKind = MakeCombo(g, QStringLiteral("cboSubKind"), true, 40);
    cboSubKind->setGeometry(72, 56, 150, 24);
    cboSubKind->setToolTip(QStringLiteral("直接输入新项目，软件会自动记录。"));

    MakeLabel(QStringLiteral("金额："), g, 228, 56);
    btnPrincMode = new QToolButton(g);
    btnPrincMode->setObjectName(QStringLiteral("btnPrincMode"));
    btnPrincMode->setToolTip(QStringLiteral("物品单价输入模式"));
    // Clicking the toggle leaves the focus where it is, so no field is left, and no exit check
    // runs, merely by pressing it.
    btnPrincMode->setFocusPolicy(Qt::NoFocus);
    btnPrincMode->setText(QStringLiteral("¥"));
    btnPrincMode->setGeometry(294, 56, 22, 24);
    txtMoney = MakeAmount(g, QStringLiteral("txtMoney"));
    txtMoney->setDisplayFormat(QStringLiteral(",#.###"));
    txtMoney->setGeometry(316, 56, 160, 24);

    MakeLabel(QStringLiteral("支付方式："), g, 6, 88);
    cboPaymode = MakeCombo(g, QStringLiteral("cboPaymode"), false);
    cboPaymode->setGeometry(72, 88, 150, 24);

    lblCardType = MakeLabel(QStringLiteral("卡种："), g, 250, 88);
    lblCardType->setObjectName(QStringLiteral("lblCardType"));
    cboCardType = MakeCombo(g, QStringLiteral("cboCardType"), true, 40);
    cboCardType->setGeometry(316, 88, 160, 24);

    MakeLabel(QStringLiteral("说明："), g, 6, 120);
    txtNote = MakeEdit(g, QStringLiteral("txtNote"), 80);
    // The suggestion list is placed from these numbers: 8 + 72 = 80 across and 6 + 120 + 24 = 150
    // down in the window. Moving the field means changing the list's rectangle as well.
    txtNote->setGeometry(72, 120, 404, 24);

    MakeLabel(QStringLiteral("重复："), g, 6, 152);
    cboRepeat = MakeCombo(g, QStringLiteral("cboRepeat"), true);
    cboRepeat->setGeometry(72, 152, 150, 24);
    // Shows the row's value but takes no input; SetTabOrder leaves the box out for the same
    // reason.
    cboRepeat->setEnabled(false);

    btnBudget = new QPushButton(QStringLiteral("查看预算情况"), g);
    btnBudget->setObjectName(QStringLiteral("btnBudget"));
    btnBudget->setGeometry(316, 152, 160, 26);
    MoveOnEnter(btnBudget);

    // Both panels connect buttons created above, btnBudget and btnPrincMode, so they cannot be
    // built earlier.
    BuildBudgetPanel();
    BuildPricePanel();

    // The note suggestions, under the note field and over everything else.
    lstNoteMatch =
        LedgerFields::MakeNoteMatchList(this, QRect(8 + 72, 6 + 120 + 24, 404, 0), [this] { lstNoteMatchPick(); });
    // The suggestions search the whole ledger: they wait until typing pauses, so that no key
    // waits for them.
    tmrNoteMatch = new QTimer(this);
    tmrNoteMatch->setObjectName(QStringLiteral("tmrNoteMatch"));
    // Single shot, and started again at each change of the text, so it fires once, NotePauseMs
    // after the last key.
    tmrNoteMatch->setSingleShot(true);
    tmrNoteMatch->setInterval(NotePauseMs);
    connect(tmrNoteMatch, &QTimer::timeout, this, [this] {
        // The user may have moved on during the pause; a list popping up under a field that was
        // left would be in the way.
        if (txtNote->hasFocus())
            txtNoteKeyUp();
    });
    connect(txtNote, &QLineEdit::textChanged, this, [this] { txtNoteChange(); });
    NoteSearch = new TSuggestSearch(this);
    NoteSearch->setObjectName(QStringLiteral("NoteSearch"));
    connect(NoteSearch, &TSuggestSearch::found, this,
            [this](const QString &text, const QStringList &values, const QString &error) {
                // The property tells whether a search is under way. ShowNoteMatches sets it; an
                // answer, a change of the text and closing the window clear it.
                setProperty("noteSearchRunning", false);
                if (!error.isEmpty()) {
                    // Thrown inside RunCommand so that a failed search takes the same path as an
                    // error in any other command of this window.
                    RunCommand([&] { throw EDatabaseError(error); });
                    return;
                }
                // The answer arrives later than the question. If 牛 was searched and the field now
                // reads 牛奶, or the window has been closed, the values no longer fit and are
                // dropped.
                if (isVisible() && text == txtNote->text())
                    LedgerFields::ShowNoteMatches(this, txtNote, lstNoteMatch, [&] { return values; });
            });
}

void TfrmShouZhiInput::BuildExtraGroups()
{
    // The shared builder creates the three controls as well and hands them back through the
    // members passed in; the bindings in the constructor rely on that.
    groupForeignCurrency =
        LedgerFields::MakeForeignCurrencyGroup(this, cboCurrencyMark, txtExchangeRate, txtForeignCurrency);
    groupAdvance = LedgerFields::MakeAdvanceGroup(this, cboApplyTo);
    QWidget *a = groupAdvance;
    MakeLabel(QStringLiteral("来源："), a, 250, 24);
    txtSource = MakeEdit(a, QStringLiteral("txtSource"), 80);
    txtSource->setGeometry(316, 24, 160, 24);
    // Filled from the row, not by the user. ShowModify takes a text in this field as the sign of a
    // row created by a plan.
    txtSource->setEnabled(false);

    Label4 = MakeNote(QStringLiteral("子类、卡种、分配到和货币单位的列表可以在设置窗口中定义和排序，"
                                     "在这些项目中直接输入的新内容会自动保存。"
                                     "选择了外币时，人民币收支记录中的金额由汇率和外币金额计算得出。"),
                      this);
    Label4->setObjectName(QStringLiteral("Label4"));
}

void TfrmShouZhiInput::BuildButtons()
{
    btnSaveQuit = new QPushButton(QStringLiteral("增加后确认"), this);
    btnSaveQuit->setObjectName(QStringLiteral("btnSaveQuit"));
    btnSaveRecord = new QPushButton(QStringLiteral("继续增加"), this);
    btnSaveRecord->setObjectName(QStringLiteral("btnSaveRecord"));
    btnClose = new QPushButton(QStringLiteral("关闭"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    // Both buttons share one handler, which closes the window or prepares the next entry depending
    // on the button given.
    connect(btnSaveQuit, &QPushButton::clicked, this, [this] { btnSaveRecordClick(btnSaveQuit); });
    connect(btnSaveRecord, &QPushButton::clicked, this, [this] { btnSaveRecordClick(btnSaveRecord); });
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);

    // The two toggles get no position here, nor do the buttons above: ApplyAdvancedInput places
    // them, since they move with the window's height.
    btnExtendWin = new QToolButton(this);
    btnExtendWin->setObjectName(QStringLiteral("btnExtendWin"));
    btnShowAdvancedInput = new QToolButton(this);
    btnShowAdvancedInput->setObjectName(QStringLiteral("btnShowAdvancedInput"));
    for (QToolButton *b : {btnExtendWin, btnShowAdvancedInput}) {
        b->setToolTip(QStringLiteral("展开或者收缩窗口"));
        b->setFocusPolicy(Qt::NoFocus);
        b->setAutoRaise(true);
    }
    connect(btnExtendWin, &QToolButton::clicked, this, &TfrmShouZhiInput::btnExtendWinClick);
    connect(btnShowAdvancedInput, &QToolButton::clicked, this, &TfrmShouZhiInput::btnShowAdvancedInputClick);
}

void TfrmShouZhiInput::BuildQuickInput()
{
    pageShouzhi = new QTabWidget(this);
    pageShouzhi->setObjectName(QStringLiteral("pageShouzhi"));
    // Starts exactly where the narrow window ends, so widening the window is what brings it into
    // view. Its width is 725 - 511 - 8 = 206.
    pageShouzhi->setGeometry(NarrowWidth, 6, WideWidth - NarrowWidth - 8, 400);

    // Made without a parent; addTab at the end of this method hands both pages to the tab widget.
    tabSZFastInput = new QWidget;
    tabSZFastInput->setObjectName(QStringLiteral("tabSZFastInput"));
    groupSZFastInput = new QGroupBox(QStringLiteral("选择快速输入编号"), tabSZFastInput);
    groupSZFastInput->setObjectName(QStringLiteral("groupSZFastInput"));
    // The height of 20 is provisional: LoadQuickSlots stretches the group to the number of slots
    // in use.
    groupSZFastInput->setGeometry(6, 6, 188, 20);
    lblSZFastInputHotkey = MakeNote(QStringLiteral("可以通过组合键\r\nctrl+快速输入编号\r\n直接输入。")
                                        .replace(QStringLiteral("\r\n"), QStringLiteral("\n")),
                                    tabSZFastInput);
    lblSZFastInputHotkey->setObjectName(QStringLiteral("lblSZFastInputHotkey"));
    lblSZFastInputHotkey->setGeometry(8, 36, 186, 54);

    tabSZFastInputSetup = new QWidget;
    tabSZFastInputSetup->setObjectName(QStringLiteral("tabSZFastInputSetup"));
    QWidget *s = tabSZFastInputSetup;
    QLabel *label5 = MakeNote(QStringLiteral("将当前类别、子类、支付\r\n方式、卡种和分配到内容\r\n设为快速输入方式")
                                  .replace(QStringLiteral("\r\n"), QStringLiteral("\n")),
                              s);
    label5->setObjectName(QStringLiteral("Label5"));
    label5->setGeometry(8, 6, 186, 54);
    auto *label6 = new QLabel(QStringLiteral("说明："), s);
    label6->setObjectName(QStringLiteral("Label6"));
    label6->setGeometry(8, 66, 40, 24);
    txtSZFastInputNote = MakeEdit(s, QStringLiteral("txtSZFastInputNote"), 20);
    txtSZFastInputNote->setToolTip(QStringLiteral("输入该编号的说明内容"));
    // A "," would split the stored slot into other fields.
    txtSZFastInputNote->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[^,]*")), txtSZFastInputNote));
    txtSZFastInputNote->setGeometry(50, 66, 144, 24);
    groupSZFastInputSetup = new QGroupBox(QStringLiteral("设置到哪一个编号？"), s);
    groupSZFastInputSetup->setObjectName(QStringLiteral("groupSZFastInputSetup"));
    groupSZFastInputSetup->setGeometry(6, 98, 188, 20 + 24 * MaxSlots);
    // Button ids equal slot numbers, 0 to 4, so checkedId() can be used as the slot directly; it
    // gives -1 when none is checked.
    SlotChoice = new QButtonGroup(this);
    for (int i = 0; i < MaxSlots; ++i) {
        auto *radio = new QRadioButton(groupSZFastInputSetup);
        radio->setObjectName(QStringLiteral("rbSlot") + QString::number(i));
        radio->setGeometry(10, 20 + 24 * i, 170, 22);
        SlotChoice->addButton(radio, i);
        // The radio buttons are made once and kept, one for each possible slot, unlike the slot
        // buttons, which are rebuilt for the slots in use.
        m_slotRadios.append(radio);
    }
    btnSZFastInputSave = new QPushButton(QStringLiteral("保存到指定编号"), s);
    btnSZFastInputSave->setObjectName(QStringLiteral("btnSZFastInputSave"));
    // Follows the group above it: top 98 and height 20 + 24 * 5 = 140 give a bottom of 237, so the
    // button sits at 247.
    btnSZFastInputSave->setGeometry(30, groupSZFastInputSetup->geometry().bottom() + 10, 130, 26);
    connect(btnSZFastInputSave, &QPushButton::clicked, this,
            [this] { RunCommand([this] { btnSZFastInputSaveClick(); }); });

    pageShouzhi->addTab(tabSZFastInput, QStringLiteral("快速输入"));
    pageShouzhi->addTab(tabSZFastInputSetup, QStringLiteral("快速输入设定"));
    pageShouzhi->setCurrentWidget(tabSZFastInputSetup);
}

void TfrmShouZhiInput::SetTabOrder()
{
    // Follows the order in which a row is filled in, top to bottom. The price panel has a chain of
    // its own, set in BuildPricePanel.
    const QList<QWidget *> order{
        datDate,   cboKind,     cboSubKind,      txtMoney,        cboPaymode,         cboCardType,
        txtNote,   btnBudget,   cboCurrencyMark, txtExchangeRate, txtForeignCurrency, cboApplyTo,
        txtSource, btnSaveQuit, btnSaveRecord,   btnClose};
    for (int i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);
}

// ---------------------------------------------------------------------------------------------
// Size of the window

void TfrmShouZhiInput::ApplyExtendWin()
{
    // Makes the window agree with ExtendWin and leaves the height alone. The arrow points the way
    // the next click will move the edge: left when wide, right when narrow.
    setFixedWidth(ExtendWin ? WideWidth : NarrowWidth);
    pageShouzhi->setVisible(ExtendWin);
    btnExtendWin->setIcon(StandardIcon(ExtendWin ? QStyle::SP_ArrowLeft : QStyle::SP_ArrowRight));
}

// Lays out everything below the main group from AdvancedInput. The buttons and the note have no
// layout manager, so each change of height has to reposition them here.
void TfrmShouZhiInput::ApplyAdvancedInput()
{
    const int height = AdvancedInput ? TallHeight : ShortHeight;
    setFixedHeight(height);
    groupForeignCurrency->setVisible(AdvancedInput);
    groupAdvance->setVisible(AdvancedInput);
    btnShowAdvancedInput->setIcon(StandardIcon(AdvancedInput ? QStyle::SP_ArrowUp : QStyle::SP_ArrowDown));
    // The main group ends at 6 + 186 = 192. Without the two extra groups the note moves up to 196,
    // right below it; with them it starts at 326.
    const int top = AdvancedInput ? 326 : 196;
    Label4->setGeometry(12, top, 486, 64);
    // Buttons keep 44 pixels from the lower edge: at 330 in the short window of 374, at 467 in the
    // tall one of 511.
    const int buttons = height - 44;
    btnShowAdvancedInput->setGeometry(10, buttons + 4, 24, 24);
    btnExtendWin->setGeometry(38, buttons + 4, 24, 24);
    btnSaveQuit->setGeometry(150, buttons, 110, 30);
    btnSaveRecord->setGeometry(270, buttons, 110, 30);
    btnClose->setGeometry(390, buttons, 110, 30);
    pageShouzhi->setFixedHeight(height - 14);
}

void TfrmShouZhiInput::btnExtendWinClick()
{
    // Changes the state for this showing; FormClose is what writes it to the settings.
    ExtendWin = !ExtendWin;
    ApplyExtendWin();
}

void TfrmShouZhiInput::btnShowAdvancedInputClick()
{
    AdvancedInput = !AdvancedInput;
    ApplyAdvancedInput();
}

// ---------------------------------------------------------------------------------------------
// Show

void TfrmShouZhiInput::FormShow()
{
    RunCommand([this] {
        // Without a stored value the window opens narrow, and with the advanced groups visible.
        ExtendWin = ReadIniBool(myIni(), kShouZhi, QStringLiteral("showextendwin"), false);
        ApplyExtendWin();
        LoadQuickSlots();
        AdvancedInput = ReadIniBool(myIni(), kShouZhi, QStringLiteral("showadvancedinput"), true);
        ApplyAdvancedInput();
        // btnBudgetClick queries the budget table, so the button is offered only where the
        // database has one.
        btnBudget->setVisible(MoneyShouZhi->TableExists(QStringLiteral("budget")));
        // Has to be reset together with hiding the panel: btnPrincModeClick goes by this flag, not
        // by the panel's visibility.
        PricePanelShown = false;
        panelPrice->hide(); // both panels start hidden at every showing
        panBudget->hide();
        lstNoteMatch->hide();
        // Comes last, after the lists of slots and the layout are in place. Any other edit mode
        // leaves the entry fields as they were.
        if (MoneyShouZhi->EditMode == emAdd)
            ShowAdd();
        else if (MoneyShouZhi->EditMode == emModify)
            ShowModify();
    });
}

void TfrmShouZhiInput::ShowAdd()
{
    datDate->setDate(Clock::today());
    datDate->setFocus();
    FillCombo(cboKind, TMain::ListItems(kShouZhi, QStringLiteral("kind"), listIni()), true);
    FillCombo(cboPaymode, TMain::ListItems(kShouZhi, QStringLiteral("paymode"), listIni()), true);
    FillCombo(cboCurrencyMark, TMain::ListItems(kShouZhi, QStringLiteral("currencymark"), listIni()), false);
    FillCombo(cboApplyTo, TMain::ListItems(kShouZhi, QStringLiteral("applyto"), listIni()), true);
    // A selected currency would make saving derive the amount from rate and foreign amount, so a
    // new entry starts with none, selected or typed.
    cboCurrencyMark->setCurrentIndex(-1);
    cboCurrencyMark->setEditText(QString());
    // New entries start as expenses, and the next lines load the expense sub-kinds and enable the
    // budget button to match.
    cboKind->SelectItemNoCase(kExpense);
    FillCombo(cboSubKind, TMain::ListItems(kShouZhi, QStringLiteral("zhichu"), listIni()), true);
    btnBudget->setEnabled(true);
    // Called directly so that the card box suits the payment method the refilled list now shows.
    cboPaymodeClick();
    txtMoney->setValue(0);
    txtNote->clear();
    txtExchangeRate->setValue(0);
    txtForeignCurrency->setValue(0);
    // Number of the entry in progress; ResetForNextEntry raises it after each save that keeps the
    // window open.
    RecordCounter = 1;
    setWindowTitle(EntryCaption(QStringLiteral("收支"), emAdd, RecordCounter));
    // The same window may last have been shown for modifying, which changes these captions and
    // hides the second button.
    btnSaveQuit->setText(QStringLiteral("增加后确认"));
    btnSaveRecord->setText(QStringLiteral("继续增加"));
    btnSaveRecord->setVisible(true);
}

void TfrmShouZhiInput::ShowModify()
{
    datDate->setFocus();
    LedgerFields::FillForModify(cboKind, cboPaymode, cboCurrencyMark, cboApplyTo);
    LoadRowUnderCursor(MoneyShouZhi);
    // The row is shown twice on purpose. This first pass brings in kind and payment method, which
    // the two calls below need to load the sub-kind and card lists; reloading those lists disturbs
    // their boxes, and the second pass puts the row's own sub-kind and card back.
    MoneyShouZhi->ShowRowInForm();
    LoadSubKindsByKind();
    cboPaymodeClick();
    MoneyShouZhi->ShowRowInForm();
    setWindowTitle(EntryCaption(QStringLiteral("收支"), emModify));
    btnSaveQuit->setText(QStringLiteral("修改后确认"));
    btnSaveRecord->setVisible(false);
    // Rows made by a plan are not modified here: the user is told where to change them, and the
    // window closes itself.
    if (!txtSource->text().isEmpty()) {
        Msg::information(PlanEntryMessage(), this, Msg::KeepOnTop);
        // The window is still being shown at this point, so closing is put off until control is
        // back in the event loop. The user may have closed it by then, hence the test.
        QTimer::singleShot(0, this, [this] {
            if (isVisible())
                reject();
        });
    }
}

// ---------------------------------------------------------------------------------------------
// Dependent lists

void TfrmShouZhiInput::LoadSubKindsByKind()
{
    // The budget panel is for expenses only.
    const QString kind = cboKind->currentText();
    // The budget button is touched only when FillSubKinds returns true; otherwise it keeps its
    // state.
    if (LedgerFields::FillSubKinds(cboSubKind, kind, true))
        btnBudget->setEnabled(kind == kExpense);
}

void TfrmShouZhiInput::cboKindClick()
{
    LoadSubKindsByKind();
}

void TfrmShouZhiInput::cboPaymodeClick()
{
    // Besides answering the user's choice, this is called by ShowAdd, ShowModify and
    // ApplyQuickSlot after they set the payment method, so that the card box does not stay on the
    // previous method's list.
    LedgerFields::FollowPaymode(cboPaymode->currentText(), lblCardType, cboCardType);
}

void TfrmShouZhiInput::cboSubKindNotInList(TPickCombo *combo, const QString &text)
{
    // Sub-kind and card have several lists, and the right one depends on the kind or payment
    // method showing at this moment. Currency and allocation have one list each.
    QString list;
    if (combo == cboCurrencyMark)
        list = QStringLiteral("currencymark");
    else if (combo == cboApplyTo)
        list = QStringLiteral("applyto");
    else if (combo == cboSubKind)
        list = LedgerFields::SubKindListOf(cboKind->currentText());
    else if (combo == cboCardType)
        list = LedgerFields::CardListOf(cboPaymode->currentText());
    RunCommand([&] { AppendToPickList(combo, text, kShouZhi, list); });
}

bool TfrmShouZhiInput::CurrencyChosen() const
{
    // Decides in saving and in the exit check whether the foreign currency counts. It asks for a
    // selected item, not for text in the box.
    return cboCurrencyMark->HasSelectedItem();
}

void TfrmShouZhiInput::cboSubKindExit(QWidget *field)
{
    LedgerFields::FieldExit(MoneyShouZhi, field, CurrencyChosen(), txtForeignCurrency, txtExchangeRate, txtMoney);
}

// ---------------------------------------------------------------------------------------------
// Save and close

void TfrmShouZhiInput::btnSaveRecordClick(QPushButton *sender)
{
    // Each check below ends the save at once when it fails, and nothing is stored until
    // SaveThroughEngine, so the user can correct the field and press the button again.
    if (datDate->RefuseImpossibleDate())
        return;
    // A text that holds no number is refused, never stored as 0, and so is a number beyond the
    // fields' range; a derived amount leaves the amount field's own text out of it.
    for (TNumericEdit *field : {txtMoney, txtExchangeRate, txtForeignCurrency})
        if ((field != txtMoney || !CurrencyChosen()) && RefuseBadAmount(field))
            return;
    // Deriving comes after the number checks, since it works on rate and foreign amount, and
    // before the question about a zero amount, which then concerns the amount that will be stored.
    if (CurrencyChosen()) {
        if (!LedgerFields::ForeignAmountGiven(this, txtExchangeRate, txtForeignCurrency, Msg::KeepOnTop))
            return;
        if (!LedgerFields::DeriveAmount(this, txtExchangeRate, txtForeignCurrency, txtMoney))
            return;
    }
    if (!ConfirmZeroAmount(txtMoney->value(), txtMoney))
        return;
    // The page sets up its grid once the window closes; while it stays open for the next entry
    // the grid behind shows the new row with its headings and formats.
    if (!SaveThroughEngine(MoneyShouZhi, sender != btnSaveQuit))
        return; // the window stays open with its contents
    // Modifying ends here too, because ShowModify hides the other button.
    if (sender == btnSaveQuit) {
        accept();
        return;
    }
    ResetForNextEntry();
}

void TfrmShouZhiInput::ResetForNextEntry()
{
    // Kind, sub-kind, payment method, card and allocation are not handed over, so they carry over
    // to the next entry, which often shares them.
    LedgerFields::ClearForNextEntry(datDate, txtMoney, txtNote, cboCurrencyMark, txtExchangeRate, txtForeignCurrency);
    ++RecordCounter;
    setWindowTitle(EntryCaption(QStringLiteral("收支"), emAdd, RecordCounter));
}

void TfrmShouZhiInput::FormClose()
{
    // ShowAdd does not touch the source field. Left filled, the source of a plan's row would still
    // be there when the next new entry is typed.
    txtSource->clear();
    // Timer and search both have to end here, or a suggestion could still be asked for or answered
    // after closing.
    tmrNoteMatch->stop();
    NoteSearch->cancel();
    setProperty("noteSearchRunning", false);
    lstNoteMatch->hide();
    RunCommand([this] {
        // The two switches are collected and written with one Save().
        TIniBatch ini(myIni());
        ini.WriteBool(kShouZhi, QStringLiteral("showextendwin"), ExtendWin);
        ini.WriteBool(kShouZhi, QStringLiteral("showadvancedinput"), AdvancedInput);
        ini.Save();
    });
    // The slot buttons and labels go away with each closing; LoadQuickSlots makes new ones at the
    // next showing.
    RemoveSlotControls();
    panBudget->hide();
    panelPrice->hide();
    PricePanelShown = false;
}

// ---------------------------------------------------------------------------------------------
// Quick-input slots

void TfrmShouZhiInput::RemoveSlotControls()
{
    // Deleted at once, so that a rebuild in the same event never meets the old ones.
    qDeleteAll(m_slotButtons);
    qDeleteAll(m_slotLabels);
    // qDeleteAll leaves the pointers in the lists. Without clearing, the next call would delete
    // the same objects again.
    m_slotButtons.clear();
    m_slotLabels.clear();
}

void TfrmShouZhiInput::LoadQuickSlots()
{
    // The count comes from a file the user can edit, so it is held to the range of the radio
    // buttons: 9 becomes 5 and -2 becomes 0.
    SlotCount = qBound(0, ReadIniInteger(myIni(), kFastInput, QStringLiteral("count"), 0), MaxSlots);
    // Used slots are the numbers below SlotCount: with a count of 2, #0 and #1 are marked as used
    // and #2 to #4 as free.
    for (int i = 0; i < MaxSlots; ++i)
        m_slotRadios[i]->setText(QStringLiteral("#") + QString::number(i)
                                 + (i < SlotCount ? QStringLiteral(" 已使用") : QStringLiteral(" 可以使用")));
    // An exclusive group does not let its checked button be unchecked, so the rule is lifted while
    // all are cleared.
    SlotChoice->setExclusive(false);
    for (QRadioButton *r : std::as_const(m_slotRadios))
        r->setChecked(false);
    SlotChoice->setExclusive(true);
    // Preselects the last used slot: #2 when three are in use. Saving without another choice
    // therefore asks about overwriting that one.
    if (SlotCount > 0)
        m_slotRadios[SlotCount - 1]->setChecked(true);
    txtSZFastInputNote->clear();

    // Needed although FormClose removes them too: saving a slot calls this method while the window
    // is open.
    RemoveSlotControls();
    for (int i = 0; i < SlotCount; ++i) {
        auto *button = new QPushButton(QStringLiteral("#") + QString::number(i), groupSZFastInput);
        button->setObjectName(QStringLiteral("btnSlot") + QString::number(i));
        button->setProperty("tag", 100 + i);
        button->setGeometry(10, 20 + 30 * i, 30, 26);
        NoAutoDefault(button);
        // The lambda copies i, so each button keeps its own slot number after the loop has gone
        // on.
        connect(button, &QPushButton::clicked, this, [this, i] { RunCommand([this, i] { ApplyQuickSlot(i); }); });
        // A child added to a parent that is already visible stays hidden until it is shown, which
        // is the case when a slot was just saved.
        button->show();
        m_slotButtons.append(button);

        const QString value =
            ReadIniString(myIni(), kFastInput, QStringLiteral("slot") + QString::number(i), QString());
        // The sixth field of the stored line is the description, the only part shown beside the
        // button.
        auto *label = new QLabel(GetNthWord(6, value, TCharSet{','}), groupSZFastInput);
        label->setObjectName(QStringLiteral("lblSlot") + QString::number(i));
        label->setProperty("tag", 200 + i);
        label->setGeometry(50, 25 + 30 * i, 130, 18);
        label->show();
        m_slotLabels.append(label);
    }
    // Three slots give 30 * 3 + 20 = 110. The hotkey hint then moves with the group's bottom edge,
    // from 6 + 110 - 1 = 115 to 125.
    groupSZFastInput->setFixedHeight(30 * SlotCount + 20);
    lblSZFastInputHotkey->move(lblSZFastInputHotkey->x(), groupSZFastInput->geometry().bottom() + 10);
}

void TfrmShouZhiInput::btnSZFastInputSaveClick()
{
    const QString description = txtSZFastInputNote->text();
    // The description is required because it is the only thing that tells the slots apart on the
    // first tab.
    if (description.isEmpty()) {
        Msg::information(QStringLiteral("请输入\"说明\"内容，\r\n作为快速输入编号的说明内容，\r\n帮助记忆。"), this,
                         Msg::KeepOnTop);
        txtSZFastInputNote->setFocus();
        return;
    }
    // Slots stay numbered from 0 without gaps: a free slot chosen, or none, means the next free one.
    int slot = SlotChoice->checkedId();
    // With two slots in use, choosing #4 saves to #2, and so does choosing none.
    if (slot < 0 || slot > SlotCount)
        slot = SlotCount;
    // Reached when all five are used and none is checked: the next free number would be 5, so
    // nothing is saved.
    if (slot >= MaxSlots)
        return;
    // Kept apart from SlotCount until the settings are saved, so that cancelling the overwrite
    // question or an error leaves the member unchanged.
    int count = SlotCount;
    if (slot >= SlotCount)
        ++count;
    else if (Msg::question(QStringLiteral("您选定的快速输入的编号已经被使用，\r\n是否要覆盖？"), Msg::No, this,
                           Msg::KeepOnTop)
             != Msg::Yes)
        return;
    const QString paymode = cboPaymode->currentText();
    // Cash has no card; a single blank holds its place, and ApplyQuickSlot skips the field for
    // cash.
    const QString card = paymode == kCash ? QStringLiteral(" ") : cboCardType->currentText();
    // Six fields in fixed order. ApplyQuickSlot reads 1 to 5 and LoadQuickSlots reads 6, so a new
    // field must not shift these numbers.
    const QString value =
        QStringList{
            cboKind->currentText(), cboSubKind->currentText(), paymode, card, cboApplyTo->currentText(), description}
            .join(QLatin1Char(','));
    TIniBatch ini(myIni());
    ini.WriteInteger(kFastInput, QStringLiteral("count"), count);
    ini.WriteString(kFastInput, QStringLiteral("slot") + QString::number(slot), value);
    ini.Save();
    SlotCount = count;
    Msg::information(QStringLiteral("收支快速输入已经保存。"), this, Msg::KeepOnTop);
    txtMoney->setFocus();
    // Rebuilds the slot buttons and clears the description. This runs from the save button, which
    // is not among those deleted; called from a slot button's own click it would delete that
    // button while its signal is being handled.
    LoadQuickSlots();
}

void TfrmShouZhiInput::ApplyQuickSlot(int slot)
{
    const QString value = ReadIniString(myIni(), kFastInput, QStringLiteral("slot") + QString::number(slot), QString());
    const TCharSet comma{','};
    // Order matters: selecting the kind and running cboKindClick loads the sub-kinds among which
    // the next line searches. Payment method and card below depend on each other in the same way.
    cboKind->SelectItemNoCase(GetNthWord(1, value, comma));
    cboKindClick();
    cboSubKind->SelectItemNoCase(GetNthWord(2, value, comma));
    cboPaymode->SelectItemNoCase(GetNthWord(3, value, comma));
    cboPaymodeClick();
    if (cboPaymode->currentText() != kCash)
        cboCardType->SelectItemNoCase(GetNthWord(4, value, comma));
    cboApplyTo->SelectItemNoCase(GetNthWord(5, value, comma));
    // The amount comes next: its text selected, so typing replaces it. (Leaving the field before
    // may have been refused and kept the focus there.)
    txtMoney->setFocus();
    if (focusWidget() == txtMoney)
        txtMoney->selectAll();
}

// Returns 0 to 9 for a digit key of the main keyboard, else -1. The keypad is ruled out first,
// because its digits report the same key values.
int TfrmShouZhiInput::MainKeyboardDigit(const QKeyEvent *event)
{
    if (event->modifiers() & Qt::KeypadModifier)
        return -1;
    const int key = event->key();
    // Digit key values are consecutive, so Key_3 - Key_0 is 3.
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return key - Qt::Key_0;
    // Without Shift a key that is not a digit is settled; the tests below are for the symbols that
    // Shift produces.
    if (!(event->modifiers() & Qt::ShiftModifier))
        return -1;
    // With Shift held the keyboard reports the shifted symbol of the digit key: by the key's
    // position where the window system tells it (X11 and Wayland key codes: 10 is "1" .. 19 is
    // "0"), else by the symbols of the US layout.
    static const bool xkbCodes = QGuiApplication::platformName() == QLatin1String("xcb")
        || QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
    const quint32 code = event->nativeScanCode();
    // Code 10 gives 1, code 18 gives 9, and code 19 gives 10 % 10 = 0. This works on any layout,
    // as it goes by the key and not by its symbol.
    if (xkbCodes && code >= 10 && code <= 19)
        return int(code - 9) % 10;
    // The index is the digit: Shift+2 reports "@", found at index 2, and Shift+0 reports ")", at
    // index 0.
    static const int shifted[10] = {Qt::Key_ParenRight, Qt::Key_Exclam,   Qt::Key_At,          Qt::Key_NumberSign,
                                    Qt::Key_Dollar,     Qt::Key_Percent,  Qt::Key_AsciiCircum, Qt::Key_Ampersand,
                                    Qt::Key_Asterisk,   Qt::Key_ParenLeft};
    for (int d = 0; d < 10; ++d)
        if (key == shifted[d])
            return d;
    return -1;
}

void TfrmShouZhiInput::FormKeyDown(QKeyEvent *event)
{
    // Ctrl with a digit key; other modifiers held as well do not matter.
    if (!(event->modifiers() & Qt::ControlModifier))
        return;
    const int digit = MainKeyboardDigit(event);
    // Digits without a stored slot do nothing: with three slots in use, Ctrl+2 applies #2 and
    // Ctrl+3 is ignored.
    if (digit >= 0 && digit <= 4 && digit < SlotCount)
        RunCommand([this, digit] { ApplyQuickSlot(digit); });
}

// ---------------------------------------------------------------------------------------------
// Note suggestions

void TfrmShouZhiInput::txtNoteChange()
{
    // Only what the user types: texts the window sets itself come while the field has no focus.
    if (!txtNote->hasFocus())
        return;
    // An answer for the text before this change would come too late.
    NoteSearch->cancel();
    setProperty("noteSearchRunning", false);
    // An emptied field has nothing to search for, so a search still waiting is called off and the
    // old list disappears.
    if (txtNote->text().isEmpty()) {
        tmrNoteMatch->stop();
        lstNoteMatch->hide();
        return;
    }
    // Starting a timer that is already running begins its wait again, which is what makes it
    // measure the pause.
    tmrNoteMatch->start();
}

// Called by tmrNoteMatch when typing has paused, with the text as it stands then.
void TfrmShouZhiInput::txtNoteKeyUp()
{
    if (txtNote->text().isEmpty()) {
        lstNoteMatch->hide();
        return;
    }
    ShowNoteMatches();
}

void TfrmShouZhiInput::ShowNoteMatches()
{
    RunCommand([this] {
        QString sql;
        QVariantList values;
        // The engine only writes the statement and its values; the search itself is run by
        // NoteSearch, which is given the database path instead of the engine.
        MoneyShouZhi->SuggestStatement(kShouZhi, QStringLiteral("note"), txtNote->text(), &sql, &values);
        // The text goes along with the search and comes back with the answer, where it is compared
        // with the field.
        NoteSearch->start(MoneyShouZhi->DatabasePath(), sql, values, txtNote->text());
        setProperty("noteSearchRunning", true);
    });
}

void TfrmShouZhiInput::lstNoteMatchPick()
{
    if (!LedgerFields::TakeNoteMatch(lstNoteMatch, txtNote))
        return;
    // The currency box is visible only with the advanced groups open; otherwise the focus goes
    // back to the note.
    if (AdvancedInput)
        cboCurrencyMark->setFocus();
    else
        txtNote->setFocus();
}

bool TfrmShouZhiInput::eventFilter(QObject *watched, QEvent *event)
{
    // Waits for the release because the field's text already includes the key by then. The event
    // is not consumed and goes on to the checks below.
    if (watched == txtGoodsCount && event->type() == QEvent::KeyRelease)
        RunCommand([this] { txtGoodsCountKeyUp(); });
    // Keys reach the field that has the focus.
    if (LedgerFields::NoteMatchKey(watched, event, txtNote, lstNoteMatch, [this] { lstNoteMatchPick(); }))
        return true;
    // What is not handled here has to reach the base class, which filters events of the same
    // fields.
    return TEntryForm::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------------------------
// Budget panel

void TfrmShouZhiInput::BuildBudgetPanel()
{
    // Opens below its button; sized to its values when it opens.
    panBudget = new QFrame(this);
    panBudget->setObjectName(QStringLiteral("panBudget"));
    panBudget->setFrameShape(QFrame::StyledPanel);
    panBudget->setAutoFillBackground(true);
    const char *captions[3] = {"预算金额：", "实际金额：", "完成百分比："};
    // The tables hold addresses of members, so one loop can create the labels and store them.
    // Entry i of each table belongs to the same row of the panel.
    QLabel **rowLabels[3] = {&Label1, &Label2, &Label3};
    QLabel **values[3] = {&lblMoneyBudget, &lblMoneyReal, &lblBudgetPercent};
    const char *valueNames[3] = {"lblMoneyBudget", "lblMoneyReal", "lblBudgetPercent"};
    for (int i = 0; i < 3; ++i) {
        *rowLabels[i] = new QLabel(QString::fromUtf8(captions[i]), panBudget);
        (*rowLabels[i])->setObjectName(QStringLiteral("Label") + QString::number(i + 1));
        (*rowLabels[i])->setGeometry(6, 6 + 22 * i, 80, 20);
        *values[i] = new QLabel(panBudget);
        (*values[i])->setObjectName(QString::fromLatin1(valueNames[i]));
        (*values[i])->move(88, 6 + 22 * i);
        (*values[i])->setFixedHeight(20);
    }
    // Provisional place and width: btnBudgetClick moves the panel to the button and fits its
    // width. The height of 6 + 66 + 6 = 78 stays.
    panBudget->setGeometry(8 + 316, 6 + 178, 170, 6 + 22 * 3 + 6);
    panBudget->hide();
    connect(btnBudget, &QPushButton::clicked, this, [this] { RunCommand([this] { btnBudgetClick(); }); });
}

void TfrmShouZhiInput::btnBudgetClick()
{
    // The button works as a switch; the figures are computed anew at each opening and do not
    // follow later changes of date or sub-kind.
    if (panBudget->isVisible()) {
        panBudget->hide();
        return;
    }
    // The button's coordinates are relative to the group and the panel's to the window, so the
    // button's lower left corner is converted first.
    panBudget->move(btnBudget->mapTo(this, QPoint(0, btnBudget->height())));
    panBudget->raise();
    panBudget->show();
    const QDate date = datDate->date();
    const QString year = date.toString(QStringLiteral("yyyy"));
    const QString month = date.toString(QStringLiteral("MM"));
    const QString subKind = cboSubKind->currentText();
    // The budget window stores the month without a leading zero ("3"); both forms are looked up.
    QString stored;
    // The first row in storage order counts if there are several. From October on both month forms
    // are the same text.
    QueryFirstValue(MoneyShouZhi,
                    QStringLiteral("select money_budget from budget where year = ? and (month = ? or month = ?) "
                                   "and subkind = ? order by rowid"),
                    {year, month, QString::number(date.month()), subKind}, QStringLiteral("money_budget"), stored);
    double budget = 0;
    // No budget row leaves the text empty, and the budget then counts as 0, as does a text that is
    // no number.
    if (!ParseNumberText(stored, &budget))
        budget = 0;
    double real = 0;
    double percent = 0;
    // Real amount and percentage come back through the last two arguments; the budget goes in.
    MoneyShouZhi->BudgetProgress(year, month, subKind, budget, real, percent);
    const QString format = QStringLiteral("#,#0.00");
    lblMoneyBudget->setText(FormatFloatPattern(budget, format));
    lblMoneyReal->setText(FormatFloatPattern(real, format));
    lblBudgetPercent->setText(FormatFloatPattern(percent, format) + QStringLiteral("%"));
    // The panel becomes as wide as its longest figure needs: a widest value of 60 gives 60 + 88 +
    // 10 = 158.
    int widest = 0;
    for (QLabel *value : {lblMoneyBudget, lblMoneyReal, lblBudgetPercent}) {
        value->adjustSize();
        widest = qMax(widest, value->width());
    }
    panBudget->resize(widest + lblMoneyBudget->x() + 10, panBudget->height());
}

// ---------------------------------------------------------------------------------------------
// Goods-price panel

void TfrmShouZhiInput::BuildPricePanel()
{
    // Over the lower rows of the main group: the amount field and the toggle stay in sight.
    panelPrice = new QFrame(this);
    panelPrice->setObjectName(QStringLiteral("panelPrice"));
    panelPrice->setFrameShape(QFrame::StyledPanel);
    // Starts at 90 in the window, below the amount row, which ends at 6 + 56 + 24 = 86, and covers
    // the rows from the payment method down.
    panelPrice->setGeometry(8, 6 + 84, 494, 104);
    panelPrice->setAutoFillBackground(true);
    QWidget *p = panelPrice;

    MakeLabel(QStringLiteral("物品名称："), p, 4, 6, 66);
    cboGoodsName = MakeCombo(p, QStringLiteral("cboGoodsName"), true);
    cboGoodsName->setGeometry(72, 6, 130, 24);
    MakeLabel(QStringLiteral("每："), p, 204, 6, 30);
    cboUnitName = MakeCombo(p, QStringLiteral("cboUnitName"), true);
    cboUnitName->setGeometry(236, 6, 70, 24);
    MakeLabel(QStringLiteral("单价："), p, 4, 38, 66);
    txtGoodsPrice = MakeAmount(p, QStringLiteral("txtGoodsPrice"));
    txtGoodsPrice->setGeometry(72, 38, 100, 24);
    auto *yuan = new QLabel(QStringLiteral("元"), p);
    yuan->setGeometry(176, 38, 20, 24);
    MakeLabel(QStringLiteral("数量："), p, 194, 38, 40);
    txtGoodsCount = MakeAmount(p, QStringLiteral("txtGoodsCount"));
    txtGoodsCount->setGeometry(236, 38, 70, 24);
    for (TNumericEdit *e : {txtGoodsPrice, txtGoodsCount})
        e->setDisplayFormat(QStringLiteral(",#.##"));
    btnPriceClosePanel = new QPushButton(QStringLiteral("关闭"), p);
    btnPriceClosePanel->setObjectName(QStringLiteral("btnPriceClosePanel"));
    btnPriceClosePanel->setGeometry(236, 72, 70, 26);
    Label12 = MakeNote(QStringLiteral("输入单价\n或者从列\n表框选择"), p);
    Label12->setObjectName(QStringLiteral("Label12"));
    Label12->setGeometry(312, 6, 70, 54);
    lstGoodsPrice = new QListWidget(p);
    lstGoodsPrice->setObjectName(QStringLiteral("lstGoodsPrice"));
    lstGoodsPrice->setGeometry(384, 6, 104, 92);
    panelPrice->hide();

    // A separate chain keeps Tab moving among the panel's fields in the order in which a price is
    // entered.
    const QList<QWidget *> order{cboGoodsName,  cboUnitName,        txtGoodsPrice,
                                 txtGoodsCount, btnPriceClosePanel, lstGoodsPrice};
    for (int i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);

    connect(btnPrincMode, &QToolButton::clicked, this, [this] { RunCommand([this] { btnPrincModeClick(); }); });
    connect(cboGoodsName, &TPickCombo::click, this, [this] { RunCommand([this] { cboGoodsNameClick(); }); });
    for (TPickCombo *c : {cboGoodsName, cboUnitName})
        connect(c, &TPickCombo::notInList, this,
                [this, c](const QString &t) { RunCommand([&] { cboGoodsNameNotInList(c, t); }); });
    connect(lstGoodsPrice, &QListWidget::itemDoubleClicked, this, [this] { lstGoodsPriceDblClick(); });
    connect(btnPriceClosePanel, &QPushButton::clicked, this,
            [this] { RunCommand([this] { btnPriceClosePanelClick(); }); });
}

void TfrmShouZhiInput::btnPrincModeClick()
{
    // Goes by the flag, which every place that hides the panel has to reset as well.
    if (PricePanelShown) {
        panelPrice->hide();
    } else {
        panelPrice->raise();
        // The panel is shown before the price field is given the focus, since a hidden field
        // cannot take it.
        panelPrice->show();
        FillCombo(cboGoodsName, TMain::ListItems(QStringLiteral("goods"), QStringLiteral("goodsname"), listIni()),
                  true);
        FillCombo(cboUnitName, TMain::ListItems(QStringLiteral("goods"), QStringLiteral("unitname"), listIni()), true);
        txtGoodsPrice->clear();
        txtGoodsPrice->setFocus();
        txtGoodsCount->clear();
        // Comes after the boxes are filled, because it searches for the goods name now showing.
        LoadPriceHistory();
    }
    PricePanelShown = !PricePanelShown;
}

void TfrmShouZhiInput::LoadPriceHistory()
{
    QStringList items;
    // Newest price first. Each item is a text of the form date,price, and lstGoodsPriceDblClick
    // depends on that order to cut out the price.
    QueryRows(MoneyShouZhi, QStringLiteral("select date, price from price where goodsname = ? order by date desc"),
              {cboGoodsName->currentText()}, QStringLiteral("date,price"), items);
    lstGoodsPrice->clear();
    lstGoodsPrice->addItems(items);
}

void TfrmShouZhiInput::cboGoodsNameClick()
{
    // Runs before the test for an empty name, so that the list is emptied of another goods' prices
    // in that case too.
    LoadPriceHistory();
    const QString goods = cboGoodsName->currentText();
    if (goods.isEmpty())
        return;
    // Asks through this window's own engine. A unit that is not in the list is not typed into the
    // box here, unlike in the price window.
    const QString unit = TfrmPriceInput::FirstUnitOf(MoneyShouZhi, goods);
    if (!unit.isEmpty())
        cboUnitName->SelectItemNoCase(unit);
}

void TfrmShouZhiInput::cboGoodsNameNotInList(TPickCombo *combo, const QString &text)
{
    // Names with an apostrophe are not taken into the pick lists.
    if (text.contains(QLatin1Char('\'')))
        return;
    AppendToPickList(combo, text, QStringLiteral("goods"),
                     combo == cboGoodsName ? QStringLiteral("goodsname") : QStringLiteral("unitname"));
    cboUnitName->SelectNone();
    lstGoodsPrice->clear();
}

void TfrmShouZhiInput::lstGoodsPriceDblClick()
{
    QListWidgetItem *item = lstGoodsPrice->currentItem();
    // A double click counts only on an item that is both current and selected.
    if (lstGoodsPrice->count() == 0 || !item || !item->isSelected())
        return;
    double price = 0;
    // Field 1, counted from 0, is the part after the first comma: an item ending in ",5.6" sets
    // the price to 5.6. A part that is no number leaves the price as it was.
    if (ParseNumberText(item->text().section(QLatin1Char(','), 1, 1), &price))
        txtGoodsPrice->setValue(price);
}

void TfrmShouZhiInput::txtGoodsCountKeyUp()
{
    const double count = txtGoodsCount->value();
    // Price times quantity overwrites the amount while the quantity is above 0, and emptying the
    // field sets the amount back to 0. A typed 0 leaves the amount as it is.
    if (count > 0)
        // Kept to ten-thousandths, as amounts are stored: 3.3 × 3 is 9.9, not 9.899999999999999.
        txtMoney->setValue(std::round(txtGoodsPrice->value() * count * 10000.0) / 10000.0);
    else if (txtGoodsCount->text().isEmpty())
        txtMoney->setValue(0);
}

void TfrmShouZhiInput::btnPriceClosePanelClick()
{
    const QString goods = cboGoodsName->currentText();
    const QString unit = cboUnitName->currentText();
    // A price or quantity that holds no number counts as not filled in.
    const bool filled = !goods.isEmpty() && !unit.isEmpty() && txtGoodsPrice->isNumber() && txtGoodsCount->isNumber();
    // A unit price beyond the range of the price list is not recorded: the panel stays open on it.
    if (!goods.isEmpty() && !unit.isEmpty() && RefuseBeyondRange(txtGoodsPrice))
        return;
    // The panel closes in every case, also when recording the price fails.
    struct Close {
        // The destructor runs at each way out from here on, early return or exception alike. The
        // range check above returns before the object exists, which is what keeps the panel open.
        TfrmShouZhiInput *w;
        ~Close()
        {
            w->panelPrice->hide();
            w->PricePanelShown = false;
            // With an amount computed the user goes on to the payment method, otherwise to the
            // amount, which still has to be typed.
            if (w->txtMoney->value() > 0)
                w->cboPaymode->setFocus();
            else
                w->txtMoney->setFocus();
        }
    } close{this};
    if (!filled)
        return;
    const double count = txtGoodsCount->value();
    // Replaces the note with what was bought: 鸡蛋, 3 and 斤 give "(鸡蛋 3斤)". A quantity of 0 leaves
    // the note alone, but the price is still recorded.
    if (count != 0)
        txtNote->setText(QStringLiteral("(") + goods + QStringLiteral(" ") + FloatToText(count) + unit
                         + QStringLiteral(")"));
    // The price as a number text: the shown text may carry thousands separators.
    const QString price = FloatToText(txtGoodsPrice->value());
    // Looks for the same goods, price and unit without regard to the date, so buying again at a
    // known price adds no second row.
    const qint64 known = MoneyShouZhi->QueryCount(
        QStringLiteral("select count(*) as count from price where goodsname = ? and price = ? and unitname = ?"),
        {goods, price, unit});
    // The values follow the column order of the price table: date, goods, unit, price, note.
    // MoneyPrice is used because the row belongs to its table and not to the ledger.
    if (known == 0)
        MoneyPrice->InsertFromList(
            {datDate->date().toString(QStringLiteral("yyyy-MM-dd")), goods, unit, price, QString()});
}
