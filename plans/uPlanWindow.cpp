/*
 * Creates plans from templates and modifies or deletes existing ones. PlanManage->PlanMode, set
 * before the window is shown, decides in FormShow between the two uses: ShowTemplate fills the
 * controls from CurrentTemplate, ShowPlan from CurrentPlan, and cboName selects the entry in both.
 * A save checks the controls, copies them into CurrentPlan and writes its section of my.ini. A
 * deletion collects the user's answers in a TPlanDeletion and runs it as a recorded change,
 * database first and my.ini second. While code fills the lists, m_filling keeps the change
 * handlers quiet; Modified decides whether closing asks first.
 */
#include "plans/uPlanWindow.h"

#include "entry/TLedgerFields.h"
#include "plans/TPlanMirror.h"
#include "plans/uPlan.h"
#include "platform/Clock.h"
#include "platform/Messages.h"
#include "platform/TApplication.h"
#include "platform/TFieldExit.h"
#include "platform/TListWidgets.h"
#include "platform/TNumericEdit.h"
#include "platform/TPickCombo.h"
#include "platform/TextRules.h"
#include "store/TIntent.h"
#include "store/TPlanDeletion.h"
#include "store/TRecordedChange.h"
#include "store/TSqlConnection.h"
#include "store/Tools.h"
#include "store/uMainClass.h"
#include "store/uMoney.h"
#include "store/uUser.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <algorithm>

TfrmPlan *frmPlan = nullptr;

namespace {

// The two kind texts are compared with the kind stored in plans and templates, so they must stay
// equal to what the INI files hold.
const QString kShouZhi = QStringLiteral("shouzhi");
const QString kIncome = QStringLiteral("收入");
const QString kExpense = QStringLiteral("支出");
// The template list is read up to this many templates, whatever plan.ini's count says.
constexpr int MaxTemplates = 1000;

QString listIni()
{
    return CurrentUser->ListIni;
}
// Taken from PlanManage at each call, because the path changes with the signed-in user.
QString myIni()
{
    return PlanManage->PlanListIni;
}

// Number 7 gives "plan7". ExistingPlanNumbers parses the same form back, so the two must change
// together.
QString PlanSection(int n)
{
    return QStringLiteral("plan") + QString::number(n);
}
QString TemplateSection(int n)
{
    return QStringLiteral("PT") + QString::number(n);
}

using LedgerFields::ShowValue;
using LedgerFields::SubKindListOf;

} // namespace

QString TfrmPlan::EmptyNameMessage()
{
    return QStringLiteral("收支方案名称不能为空，请重新输入。");
}
QString TfrmPlan::NumbersUsedUpMessage()
{
    return QStringLiteral("收支方案的编号已经用完，无法再新增收支方案。");
}
QString TfrmPlan::DuplicateNameMessage()
{
    return QStringLiteral("您输入的收支方案名称之前已经使用过，\r\n请重新输入。");
}
QString TfrmPlan::NewPlanSavedMessage()
{
    return QStringLiteral(
        "收支方案新增保存完毕。\r\n要使用该收支方案进行收支记录，\r\n您可以在\"收支方案\"功能中选择该\r\n"
        "方案的名称。");
}
QString TfrmPlan::DeleteQuestion()
{
    return QStringLiteral("删除当前的收支方案，\r\n将删除您建立的收支方案和其中的记录，\r\n请确认。");
}
QString TfrmPlan::CopiesQuestion()
{
    return QStringLiteral("收支方案的记录是同步到收支功能中的，\r\n请确认是否要同步删除收支功能中的相应的记录？");
}
QString TfrmPlan::GoneTableCopiesQuestion(qint64 count)
{
    return QStringLiteral("收支方案的数据表已经不存在，\r\n收支功能中有%1条记录的来源是这个收支方案，\r\n"
                          "请确认是否要同步删除这些记录？")
        .arg(count);
}
QString TfrmPlan::CloseQuestion()
{
    return QStringLiteral(
        "软件检测到您输入和修改过一些内容，\r\n现在关闭的话，修改将不会存盘。\r\n您确认要关闭窗口吗?");
}
QString TfrmPlan::SemicolonMessage()
{
    return QStringLiteral("细类中不能含有分号\";\"，请修改后再保存。");
}
QString TfrmPlan::ListTooLongMessage()
{
    return QStringLiteral("细类的内容太多（合计超过2047个字符），\r\n无法完整保存，请删除一些细类后再保存。");
}
QString TfrmPlan::BadTableMessage(const QString &table)
{
    return QStringLiteral("收支方案的数据表名\"%1\"不正确，\r\n该数据表没有删除。").arg(table);
}

TfrmPlan::~TfrmPlan()
{
    // Only the window the global pointer names may clear it.
    if (frmPlan == this)
        frmPlan = nullptr;
}

// No control is bound to a table column here: a plan lives in an INI section, and btnSaveQuitClick
// copies the fields over by hand.
TfrmPlan::TfrmPlan(QWidget *parent) : TEntryForm(parent)
{
    setObjectName(QStringLiteral("frmPlan"));
    setWindowTitle(QStringLiteral("墨蕨账簿-收支计划"));
    BuildControls();
    SetTabOrder();
    FinishSetup();
    setFixedSize(480, 444);
}

void TfrmPlan::BuildControls()
{
    groupPlan = new QGroupBox(QStringLiteral("收支方案"), this);
    groupPlan->setObjectName(QStringLiteral("groupPlan"));
    groupPlan->setGeometry(8, 6, 464, 384);
    QWidget *g = groupPlan;

    lblCbolist = MakeLabel(QStringLiteral("选择模板："), g, 6, 24, 80);
    lblCbolist->setObjectName(QStringLiteral("lblCbolist"));
    cboName = MakeCombo(g, QStringLiteral("cboName"), false);
    cboName->setGeometry(90, 24, 360, 24);

    lblPTNote = MakeLabel(QStringLiteral("模板说明："), g, 6, 56, 80);
    lblPTNote->setObjectName(QStringLiteral("lblPTNote"));
    txtPTNote = MakeEdit(g, QStringLiteral("txtPTNote"), 80);
    txtPTNote->setReadOnly(true);
    txtPTNote->setGeometry(90, 56, 360, 24);

    MakeLabel(QStringLiteral("方案名称："), g, 6, 88, 80);
    txtPlanName = MakeEdit(g, QStringLiteral("txtPlanName"), 40);
    txtPlanName->setGeometry(90, 88, 360, 24);
    MakeLabel(QStringLiteral("方案说明："), g, 6, 120, 80);
    txtPlanNote = MakeEdit(g, QStringLiteral("txtPlanNote"), 40);
    txtPlanNote->setGeometry(90, 120, 360, 24);

    MakeLabel(QStringLiteral("类别："), g, 6, 152, 80);
    cboKind = MakeCombo(g, QStringLiteral("cboKind"), false);
    cboKind->setGeometry(90, 152, 130, 24);
    MakeLabel(QStringLiteral("子类："), g, 226, 152, 70);
    cboSubKind = MakeCombo(g, QStringLiteral("cboSubKind"), true, 40);
    cboSubKind->setToolTip(QStringLiteral("直接输入新项目，软件会自动记录。"));
    cboSubKind->setGeometry(300, 152, 150, 24);

    MakeLabel(QStringLiteral("细类："), g, 6, 184, 80);
    lstDetailKind = new QListWidget(g);
    lstDetailKind->setObjectName(QStringLiteral("lstDetailKind"));
    lstDetailKind->setGeometry(90, 184, 280, 122);
    // Each entry holds the address of a member pointer, so that the loop can store the new button
    // in it; a copy of the pointer would leave the member unset. Captions are decoded as UTF-8
    // because they hold Chinese text.
    const struct {
        QPushButton **button;
        const char *name;
        const char *caption;
    } buttons[] = {
        {&btnListAdd, "btnListAdd", "增加"},           {&btnListEdit, "btnListEdit", "修改"},
        {&btnListDelete, "btnListDelete", "删除"},     {&btnListMoveUp, "btnListMoveUp", "向上"},
        {&btnListMoveDown, "btnListMoveDown", "向下"},
    };
    int y = 184;
    for (const auto &b : buttons) {
        *b.button = new QPushButton(QString::fromUtf8(b.caption), g);
        (*b.button)->setObjectName(QString::fromLatin1(b.name));
        (*b.button)->setGeometry(376, y, 74, 24);
        // Buttons 24 high at steps of 25 stand at 184, 209, 234, 259 and 284, beside the list that
        // starts at 184 too.
        y += 25;
    }

    MakeLabel(QStringLiteral("支付方式："), g, 6, 316, 80);
    cboPaymode = MakeCombo(g, QStringLiteral("cboPaymode"), false);
    cboPaymode->setGeometry(90, 316, 130, 24);
    lblCardType = MakeLabel(QStringLiteral("卡种："), g, 226, 316, 70);
    lblCardType->setObjectName(QStringLiteral("lblCardType"));
    cboCardType = MakeCombo(g, QStringLiteral("cboCardType"), true, 40);
    cboCardType->setGeometry(300, 316, 150, 24);

    MakeLabel(QStringLiteral("初始金额："), g, 6, 348, 80);
    txtMoney = MakeAmount(g, QStringLiteral("txtMoney"));
    txtMoney->setDisplayFormat(QStringLiteral(",#.##"));
    txtMoney->setGeometry(90, 348, 130, 24);

    btnSaveQuit = new QPushButton(QStringLiteral("保存后关闭"), this);
    btnSaveQuit->setObjectName(QStringLiteral("btnSaveQuit"));
    btnSaveQuit->setGeometry(126, 402, 100, 30);
    btnPlanDelete = new QPushButton(QStringLiteral("删除"), this);
    btnPlanDelete->setObjectName(QStringLiteral("btnPlanDelete"));
    btnPlanDelete->setGeometry(236, 402, 100, 30);
    btnClose = new QPushButton(QStringLiteral("关闭"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnClose->setGeometry(346, 402, 100, 30);

    // This signal also comes when code clears or fills the box. Without the flag, building the
    // list would load entries while it is still incomplete.
    connect(cboName, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_filling)
            RunCommand([this] { cboNameChange(); });
    });
    connect(cboKind, &TPickCombo::click, this, [this] { RunCommand([this] { cboKindClick(); }); });
    connect(cboPaymode, &TPickCombo::click, this, [this] { RunCommand([this] { cboPaymodeClick(); }); });
    for (TPickCombo *c : {cboSubKind, cboCardType})
        connect(c, &TPickCombo::notInList, this, [this, c](const QString &t) { RunCommand([&] { NotInList(c, t); }); });
    connect(btnListAdd, &QPushButton::clicked, this, [this] { btnListAddClick(); });
    connect(btnListEdit, &QPushButton::clicked, this, [this] { btnListEditClick(); });
    // Removing a row emits no itemChanged, so this handler marks the window as modified itself,
    // and the two move buttons do the same.
    connect(btnListDelete, &QPushButton::clicked, this, [this] {
        ListBoxDeleteSelected(lstDetailKind);
        Modified = true;
    });
    connect(btnListMoveUp, &QPushButton::clicked, this, [this] {
        ListBoxMoveUp(lstDetailKind);
        Modified = true;
    });
    connect(btnListMoveDown, &QPushButton::clicked, this, [this] {
        ListBoxMoveDown(lstDetailKind);
        Modified = true;
    });
    connect(btnSaveQuit, &QPushButton::clicked, this, [this] { RunCommand([this] { btnSaveQuitClick(); }); });
    connect(btnPlanDelete, &QPushButton::clicked, this, [this] { RunCommand([this] { btnPlanDeleteClick(); }); });
    connect(btnClose, &QPushButton::clicked, this, [this] { btnCloseClick(); });

    // What the user changes by hand marks the window as modified.
    for (QLineEdit *e : {txtPlanName, txtPlanNote, static_cast<QLineEdit *>(txtMoney)})
        connect(e, &QLineEdit::textEdited, this, [this] { Modified = true; });
    // Changing an item's flags emits itemChanged too, which ShowTemplate and ShowPlan do for each
    // row they add. The text fields above need no such guard, because textEdited is not emitted
    // for setText.
    connect(lstDetailKind, &QListWidget::itemChanged, this, [this] {
        if (!m_filling)
            Modified = true;
    });
    connect(cboCardType, &TPickCombo::click, this, [this] { Modified = true; });
}

void TfrmPlan::SetTabOrder()
{
    // The delete button stands last, behind the close button, so tabbing through the window passes
    // save and close first.
    const QList<QWidget *> order{cboName,       txtPTNote,     txtPlanName,     txtPlanNote, cboKind,    cboSubKind,
                                 lstDetailKind, cboPaymode,    cboCardType,     txtMoney,    btnListAdd, btnListEdit,
                                 btnListDelete, btnListMoveUp, btnListMoveDown, btnSaveQuit, btnClose,   btnPlanDelete};
    for (int i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);
}

// ---------------------------------------------------------------------------------------------
// Look-ups

QList<int> TfrmPlan::ExistingPlanNumbers()
{
    // The whole name must match, without regard to case: "Plan12" gives 12, while "plan" and
    // "myplan3" are passed over. Nine digits at most keep the number within MaxPlanNumber and
    // within an int.
    static const QRegularExpression pattern(QStringLiteral("^plan(\\d{1,9})$"),
                                            QRegularExpression::CaseInsensitiveOption);
    const QString file = myIni();
    const int last = PlanManage->GetPlanLastID();
    QList<int> numbers;
    // The sections the file has, never a count read from it, decide how far this goes.
    for (const QString &section : ReadIniSectionNames(file)) {
        const QRegularExpressionMatch m = pattern.match(section.trimmed());
        if (!m.hasMatch())
            continue;
        const int n = m.captured(1).toInt();
        // Rules out "plan0" and numbers above the last one given. "plan7" and "plan007" both read
        // as 7, so a number is taken once, and only if [plan7] itself exists, since that is the
        // section the other methods read.
        if (n >= 1 && n <= last && !numbers.contains(n) && IniSectionExists(file, PlanSection(n)))
            numbers << n;
    }
    // The file may hold its sections in another order; sorting by number puts plan 2 before plan
    // 10.
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

// Gives the names in the order of the plan numbers. A section without a name adds an empty string,
// and equal names are kept.
QStringList TfrmPlan::PlanNames()
{
    QStringList names;
    for (int n : ExistingPlanNumbers())
        names << ReadIniString(myIni(), PlanSection(n), QStringLiteral("PlanName"), QString());
    return names;
}

// Gives the plan's number, or 0 when no plan has the name. The comparison is exact, and of two
// plans with the same name the lower number wins: 3 before 8.
int TfrmPlan::FindPlanIdByName(const QString &name)
{
    if (PlanManage->GetPlanCount() <= 0)
        return 0;
    for (int n : ExistingPlanNumbers())
        if (ReadIniString(myIni(), PlanSection(n), QStringLiteral("PlanName"), QString()) == name)
            return n; // the section's own number: an ID key naming another plan is not followed
    return 0;
}

// Gives the value of the template's ID key, not the number of the section it was found in; 0
// stands for no match or for a missing key.
int TfrmPlan::FindTemplateIdByName(const QString &name)
{
    if (PlanManage->GetTemplateCount() <= 0)
        return 0;
    const QString file = PlanManage->TemplateIni;
    // Template numbers may have gaps, so the search runs to the last number and skips missing
    // sections. The cap bounds it: a last number of 5000 still ends at 1000.
    const int last = qMin(PlanManage->GetTemplateLastID(), MaxTemplates);
    for (int n = 1; n <= last; ++n) {
        const QString section = TemplateSection(n);
        if (IniSectionExists(file, section) && ReadIniString(file, section, QStringLiteral("Name"), QString()) == name)
            return ReadIniInteger(file, section, QStringLiteral("ID"), 0);
    }
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Opening

void TfrmPlan::FormShow()
{
    RunCommand([this] {
        Modified = false;
        if (PlanManage->PlanMode == pmNewFromTemplate) {
            setWindowTitle(QStringLiteral("墨蕨账簿-收支计划-根据模板增加"));
            lblCbolist->setText(QStringLiteral("选择模板："));
            lblPTNote->show();
            txtPTNote->show();
            // A new plan takes its kind from the template, so the box is shown but cannot be
            // changed. ShowPlanList enables it again.
            cboKind->setEnabled(false);
            txtPlanName->setReadOnly(false);
            btnPlanDelete->hide();
            txtPTNote->clear();
            txtPlanName->clear();
            txtPlanNote->clear();
            txtMoney->clear();
            lstDetailKind->clear();
            // The cap also keeps the cast to quint16 below in range.
            const int count = qMin(PlanManage->GetTemplateCount(), MaxTemplates);
            if (count > 0) {
                // Holds back cboNameChange while the box is filled; the first template is then
                // shown once by the call after the loop.
                m_filling = true;
                cboName->clear();
                for (int i = 1; i <= count; ++i) {
                    // A missing section adds no item, so an item's position is not its template
                    // number: with a count of 3 and no [PT2], the second item is template 3. Later
                    // look-ups therefore go by name.
                    if (!IniSectionExists(PlanManage->TemplateIni, TemplateSection(i)))
                        continue;
                    // CurrentTemplate serves as a work object here; ShowTemplate loads the chosen
                    // template into it again.
                    CurrentTemplate->LoadTemplate(quint16(i));
                    cboName->addItem(CurrentTemplate->Name);
                }
                cboName->setCurrentIndex(cboName->count() > 0 ? 0 : -1);
                m_filling = false;
                // A name without a usable ID gives 0, which qMax turns into template 1.
                if (cboName->count() > 0)
                    ShowTemplate(qMax(1, FindTemplateIdByName(cboName->currentText())));
            }
            txtPlanName->setFocus();
        } else {
            ShowPlanList();
        }
        UpdateButtons();
    });
}

// Must run again when the plan list has changed, as after a deletion. An empty box disables the
// buttons in modify mode alone; an empty template list does not.
void TfrmPlan::UpdateButtons()
{
    // Nothing to save or delete while the plan list is empty.
    const bool none = PlanManage->PlanMode == pmModify && cboName->count() == 0;
    btnPlanDelete->setEnabled(!none);
    btnSaveQuit->setEnabled(!none);
}

void TfrmPlan::LoadSubKinds()
{
    // Reads the kind from its box, so callers have to show the kind before they call this.
    LedgerFields::FillSubKinds(cboSubKind, cboKind->currentText(), true);
}

// Fills the window from one template. The order is fixed by what depends on what: the kind before
// its sub-kinds, and the payment mode before the card box that follows it.
void TfrmPlan::ShowTemplate(int n)
{
    // Bounded before the narrowing cast, which would otherwise wrap: 65537 would become template
    // 1, while now it becomes 65535.
    CurrentTemplate->LoadTemplate(quint16(qBound(0, n, 65535)));
    const TPlanTemplate &t = *CurrentTemplate;
    txtPTNote->setText(t.Note);
    FillCombo(cboKind, TMain::ListItems(kShouZhi, QStringLiteral("kind"), listIni()), true);
    FillCombo(cboPaymode, TMain::ListItems(kShouZhi, QStringLiteral("paymode"), listIni()), true);
    cboKind->SelectItemNoCase(t.Kind);
    LoadSubKinds();
    // A sub-kind the user's list does not know is shown as text and added to the list of its kind,
    // if there is one. The text is set again afterwards, so that it stands whatever the append did
    // to the box.
    if (cboSubKind->FindItemNoCase(t.SubKind) < 0 && !t.SubKind.isEmpty()) {
        cboSubKind->setCurrentIndex(-1);
        cboSubKind->setEditText(t.SubKind);
        const QString list = SubKindListOf(cboKind->currentText());
        if (!list.isEmpty())
            AppendToPickList(cboSubKind, t.SubKind, kShouZhi, list);
        cboSubKind->setEditText(t.SubKind);
    } else {
        cboSubKind->SelectItemNoCase(t.SubKind);
    }
    // Setting the flags below emits itemChanged; without this the window would count as modified
    // before the user touched it.
    m_filling = true;
    lstDetailKind->clear();
    lstDetailKind->addItems(cboKind->currentText() == kIncome ? t.DetailKindShouru : t.DetailKindZhichu);
    for (int i = 0; i < lstDetailKind->count(); ++i)
        lstDetailKind->item(i)->setFlags(lstDetailKind->item(i)->flags() | Qt::ItemIsEditable);
    m_filling = false;
    FillCombo(cboPaymode, TMain::ListItems(kShouZhi, QStringLiteral("paymode"), listIni()), false);
    ShowValue(cboPaymode, t.Paymode);
    cboPaymodeClick();
    // The opening amount does not come from the template; a new plan starts at 0.
    txtMoney->setValue(0);
}

// Sets up the modify mode from nothing and shows the first plan. It also runs after a deletion, so
// it must not rely on what was shown before.
void TfrmPlan::ShowPlanList()
{
    setWindowTitle(QStringLiteral("墨蕨账簿-收支计划-修改"));
    lblCbolist->setText(QStringLiteral("选择方案："));
    lblPTNote->hide();
    txtPTNote->hide();
    cboKind->setEnabled(true);
    // Ledger copies carry the plan's name as their source, so a name changed here would no longer
    // match the copies already stored.
    txtPlanName->setReadOnly(true);
    btnPlanDelete->show();
    cboName->setFocus();
    m_filling = true;
    cboName->clear();
    cboName->addItems(PlanNames());
    // The first plan is selected, or nothing when the list is empty; UpdateButtons then blocks
    // save and delete.
    cboName->setCurrentIndex(cboName->count() > 0 ? 0 : -1);
    m_filling = false;
    if (cboName->count() > 0) {
        ShowPlan(FindPlanIdByName(cboName->currentText()));
    } else {
        // No plan left: nothing stays on show that a save or a delete could act on.
        CurrentPlan->LoadPlan(0);
        txtPlanName->clear();
        txtPlanNote->clear();
        lstDetailKind->clear();
        txtMoney->clear();
    }
    UpdateButtons();
}

// Loads plan n into CurrentPlan and shows it. Save and delete work on CurrentPlan, so the object
// and the controls must change together here.
void TfrmPlan::ShowPlan(int n)
{
    CurrentPlan->LoadPlan(n);
    const TPlan &p = *CurrentPlan;
    txtPlanName->setText(p.PlanName);
    txtPlanNote->setText(p.Note);
    FillCombo(cboKind, TMain::ListItems(kShouZhi, QStringLiteral("kind"), listIni()), true);
    FillCombo(cboPaymode, TMain::ListItems(kShouZhi, QStringLiteral("paymode"), listIni()), true);
    ShowValue(cboKind, p.Kind);
    // The kind must be in its box by now, since the sub-kind list is chosen by that text.
    LoadSubKinds();
    ShowValue(cboSubKind, p.SubKind);
    m_filling = true;
    lstDetailKind->clear();
    lstDetailKind->addItems(p.Kind == kIncome ? p.DetailKindShouru : p.DetailKindZhichu);
    for (int i = 0; i < lstDetailKind->count(); ++i)
        lstDetailKind->item(i)->setFlags(lstDetailKind->item(i)->flags() | Qt::ItemIsEditable);
    m_filling = false;
    FillCombo(cboPaymode, TMain::ListItems(kShouZhi, QStringLiteral("paymode"), listIni()), false);
    ShowValue(cboPaymode, p.Paymode);
    // Sets up the card box for the payment mode, so it has to come before the card type is shown
    // in it.
    cboPaymodeClick();
    ShowValue(cboCardType, p.CardType);
    // The plan counts in ten-thousandths: 125000 is shown as 12.5. The save converts back with
    // MoneyToUnits.
    txtMoney->setValue(double(p.FirstMoney) / 10000.0);
}

// ---------------------------------------------------------------------------------------------
// Handlers

void TfrmPlan::cboNameChange()
{
    // An emptied box reports index -1, for which there is no entry to show.
    if (cboName->currentIndex() < 0)
        return;
    if (PlanManage->PlanMode == pmNewFromTemplate)
        ShowTemplate(FindTemplateIdByName(cboName->currentText()));
    else
        ShowPlan(FindPlanIdByName(cboName->currentText()));
}

void TfrmPlan::cboKindClick()
{
    // Refills the sub-kinds only. The detail kinds stay on show, and a save stores them under the
    // kind chosen at that time.
    LoadSubKinds();
}

void TfrmPlan::cboPaymodeClick()
{
    LedgerFields::FollowPaymode(cboPaymode->currentText(), lblCardType, cboCardType);
}

// Two boxes report here, so what is not the sub-kind box is the card box. Which list grows depends
// on a neighbouring box: the kind for sub-kinds, the payment mode for cards.
void TfrmPlan::NotInList(TPickCombo *combo, const QString &text)
{
    const QString list = combo == cboSubKind ? SubKindListOf(cboKind->currentText())
                                             : LedgerFields::CardListOf(cboPaymode->currentText());
    AppendToPickList(combo, text, kShouZhi, list);
}

void TfrmPlan::btnListAddClick()
{
    auto *item = new QListWidgetItem(QString());
    // New list items are not editable by default, and editItem below needs the flag. An item the
    // user leaves empty is dropped by TakeDetailKinds at the save.
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    lstDetailKind->addItem(item);
    lstDetailKind->setCurrentItem(item);
    lstDetailKind->setFocus();
    lstDetailKind->editItem(item);
    Modified = true;
}

void TfrmPlan::btnListEditClick()
{
    // Without a current item nothing happens. Modified is not set here, since a changed text
    // reports itself through itemChanged.
    if (QListWidgetItem *item = lstDetailKind->currentItem()) {
        lstDetailKind->setFocus();
        lstDetailKind->editItem(item);
    }
}

// Collects the detail kinds, trimmed, for a save. False means that the user has been told why and
// the focus is on the list; items may then be half filled and must not be used.
bool TfrmPlan::TakeDetailKinds(QStringList &items)
{
    items.clear();
    for (int i = 0; i < lstDetailKind->count(); ++i) {
        const QString text = lstDetailKind->item(i)->text().trimmed();
        if (text.isEmpty())
            continue; // an empty item would not survive the file
        const QString notKept = TextRules::FirstNonGbk(text);
        if (text.contains(QLatin1Char(';')) || !notKept.isEmpty()) {
            // When a text has both faults, the message names the character that cannot be stored,
            // not the semicolon.
            Msg::information(notKept.isEmpty() ? SemicolonMessage() : TextRules::NonGbkMessage(notKept), this,
                             Msg::KeepOnTop);
            lstDetailKind->setCurrentRow(i);
            lstDetailKind->setFocus();
            return false;
        }
        items << text;
    }
    // The limit is on the joined text, so it can be tested only once the whole list has been
    // collected.
    if (!ListFitsIniValue(items)) {
        Msg::information(ListTooLongMessage(), this, Msg::KeepOnTop);
        lstDetailKind->setFocus();
        return false;
    }
    return true;
}

// True means refused: the first such field gets the message and the focus, and the rest wait for
// the next attempt. The detail kinds are tested apart, in TakeDetailKinds.
bool TfrmPlan::RefuseTextNotKept()
{
    for (QWidget *field : {static_cast<QWidget *>(txtPlanName), static_cast<QWidget *>(txtPlanNote),
                           static_cast<QWidget *>(cboSubKind), static_cast<QWidget *>(cboCardType)}) {
        const QString bad = TextRules::FirstNonGbk(TFieldExit::FieldText(field));
        if (bad.isEmpty())
            continue;
        Msg::information(TextRules::NonGbkMessage(bad), this, Msg::KeepOnTop);
        TFieldExit::ReturnFocus(field);
        return true;
    }
    return false;
}

// All checks come before the first change to CurrentPlan, so a refused save leaves the shared
// object and my.ini as they were. After that, the controls are copied into the plan and its
// section is written.
void TfrmPlan::btnSaveQuitClick()
{
    // my.ini keeps the plan's texts: one it cannot hold as typed is refused, never stored as "?".
    if (RefuseTextNotKept())
        return;
    // An opening amount that is no number or beyond the field's range is refused, never stored as
    // 0 or cut.
    if (RefuseBadAmount(txtMoney))
        return;
    const bool creating = PlanManage->PlanMode == pmNewFromTemplate;
    // The name as my.ini will give it back, so that the comparison is the one that counts later.
    const QString name = PlanNameAsStored(txtPlanName->text());
    // Tested after the conversion, because a name of nothing but blanks is empty once stored.
    if (name.isEmpty()) {
        Msg::information(EmptyNameMessage(), this, Msg::KeepOnTop);
        txtPlanName->setFocus();
        return;
    }
    // Plans are looked up by name, and the first match wins, so a second plan of the same name
    // could not be reached. A modified plan is not tested: its name is read-only and would match
    // itself.
    if (creating && PlanNames().contains(name)) {
        Msg::information(DuplicateNameMessage(), this, Msg::KeepOnTop);
        txtPlanName->selectAll();
        txtPlanName->setFocus();
        return;
    }
    // Without a loaded plan there is no section of its own to write to.
    if (!creating && CurrentPlan->ID <= 0)
        return;
    if (creating && (PlanManage->GetPlanLastID() >= MaxPlanNumber || PlanManage->GetPlanCount() >= MaxPlanNumber)) {
        // A number beyond the last would not be listed (or would wrap): nothing is saved.
        Msg::warning(NumbersUsedUpMessage(), this, Msg::KeepOnTop);
        return;
    }
    QStringList details;
    // Has to stay above the assignments below, so that a refused list leaves CurrentPlan
    // unchanged.
    if (!TakeDetailKinds(details))
        return;

    TPlan &p = *CurrentPlan;
    p.PlanName = name;
    p.Note = txtPlanNote->text();
    p.Kind = cboKind->currentText();
    p.SubKind = cboSubKind->currentText();
    if (creating) {
        // A new plan keeps the list of its own kind only.
        p.DetailKindZhichu.clear();
        p.DetailKindZhichuCount = 0;
        p.DetailKindShouru.clear();
        p.DetailKindShouruCount = 0;
    }
    // Replaces the list of the chosen kind; a modified plan keeps its other list. The casts cannot
    // cut the count: items of at least one character, joined by semicolons within 2047 characters,
    // number at most 1024.
    if (p.Kind == kExpense) {
        p.DetailKindZhichu = details;
        p.DetailKindZhichuCount = quint16(details.size());
    } else if (p.Kind == kIncome) {
        p.DetailKindShouru = details;
        p.DetailKindShouruCount = quint16(details.size());
    }
    p.Paymode = cboPaymode->currentText();
    p.CardType = cboCardType->currentText();
    // Turns the amount into ten-thousandths: 88.8 becomes 888000.
    p.FirstMoney = MoneyToUnits(txtMoney->value());

    if (creating) {
        // One moment for the creation time and the table name.
        const QDateTime now = Clock::now();
        // The search for a free table name below asks the database, so the connection must be up
        // first.
        TPlanMirror::EnsureConnected(MoneyPlan);
        p.CreateDate = DateTimeToDays(now);
        p.TableName = NewPlanTableName(now, myIni(), [](const QString &t) { return MoneyPlan->TableExists(t); });
        // Counts on from the last number given, not from the number of plans: with 6 plans left
        // and a last number of 9, the new plan is number 10 and the count becomes 7.
        const int n = PlanManage->GetPlanLastID() + 1;
        p.SavePlan(PlanManage->GetPlanCount() + 1, n, pmNewFromTemplate);
        // From here on CurrentPlan stands for the new section, which is found through this number.
        p.ID = n;
        p.AddFirstMoney = false;
        Msg::information(NewPlanSavedMessage(), this, Msg::KeepOnTop);
    } else {
        // The count of 0 is not written, since this mode leaves the [Plan] section alone.
        p.SavePlan(0, p.ID, pmModify);
        Msg::information(QStringLiteral("收支方案修改完成。"), this, Msg::KeepOnTop);
    }
    // Not reached when SavePlan throws, so after a failed write the window stays open and still
    // counts as modified.
    Modified = false;
    accept();
}

void TfrmPlan::btnCloseClick()
{
    if (Modified && Msg::question(CloseQuestion(), Msg::No, this, Msg::KeepOnTop) != Msg::Yes)
        return;
    Modified = false;
    // The base class must be named: a plain reject() would lead back into this method without end.
    TEntryForm::reject();
}

void TfrmPlan::reject()
{
    // Esc and the title bar close the window as "关闭" does.
    btnCloseClick();
}

// Deletes the selected plan in three stages: it looks at the plan's table, asks what becomes of
// the ledger copies, and then carries everything out in one recorded change. No data is altered
// before the last question is answered.
void TfrmPlan::btnPlanDeleteClick()
{
    const QString name = cboName->currentText();
    if (cboName->count() == 0 || cboName->currentIndex() < 0)
        return;
    if (Msg::question(DeleteQuestion(), Msg::No, this, Msg::KeepOnTop) != Msg::Yes)
        return;
    const int n = FindPlanIdByName(name);
    TPlanDeletion deletion;
    // The number is looked up by name; if none is found, the section stays empty.
    deletion.Section = n > 0 ? PlanSection(n) : QString();
    deletion.PlanName = CurrentPlan->PlanName;
    const QString table = CurrentPlan->TableName;
    bool tableHadRows = false;
    // A wrong table name stops neither the deletion nor the removal of the section; the table and
    // the copies are just left out of it.
    if (!table.isEmpty() && !IsPlanTableName(table)) {
        // Never a statement on a name the plans did not give (a hand-edited my.ini).
        Msg::warning(BadTableMessage(table), this, Msg::KeepOnTop);
    } else {
        TPlanMirror::EnsureConnected(MoneyPlan);
        TSqlConnection *conn = MoneyPlan->Conn;
        // A plan without a table name is treated like one whose table is gone, so its copies are
        // searched by source.
        const bool tableExists = !table.isEmpty() && MoneyPlan->TableExists(table);
        if (tableExists) {
            tableHadRows = MoneyPlan->CountRows(table) > 0;
            // Finds the other plans sharing the table. If [plan4] and [plan6] both name it,
            // deleting plan 4 leaves plan6 in the list, and the table is not dropped. Case is
            // ignored because a section may be spelled [Plan4].
            QStringList others = PlanTableUsers(myIni(), table);
            others.removeIf([&](const QString &s) { return s.compare(deletion.Section, Qt::CaseInsensitive) == 0; });
            deletion.Table = table;
            // A table another plan still names keeps its rows; an empty one stays as it is.
            deletion.Drop = tableHadRows && others.isEmpty();
        }
        // Kept copies lose their source: a row that still named the plan would be taken for a
        // copy of the next plan of that name, and deleted with it.
        const auto answer = [this](const QString &question) {
            // Any answer but Yes keeps the copies and detaches them.
            return Msg::question(question, Msg::No, this, Msg::KeepOnTop) == Msg::Yes ? TPlanDeletion::Copies::Delete
                                                                                      : TPlanDeletion::Copies::Detach;
        };
        // A table that exists but is empty fits neither branch: no question is asked, and
        // CopiesAction keeps its initial value.
        if (tableHadRows) {
            // The copies are those the table's sz_id values name; they are settled before the
            // table goes, so their question comes first.
            deletion.CopiesAction = answer(CopiesQuestion());
        } else if (!tableExists) {
            // The table is gone (dropped by a crash or another program): only their source still
            // ties rows to the plan, so the question says how many it would take.
            if (const qint64 bySource = TPlanDeletion::CountBySource(conn, deletion.PlanName); bySource > 0) {
                // Tells the deletion to find the copies by the plan's name, as there are no sz_id
                // values left to go by.
                deletion.BySource = true;
                deletion.CopiesAction = answer(GoneTableCopiesQuestion(bySource));
            }
        }
    }
    // A failure of my.ini leaves the record: the next start erases the section.
    RecordedChange::Run(
        deletion.Begin(CurrentUser->UserDir, MoneyPlan ? MoneyPlan->Conn : nullptr, myIni()),
        [&] {
            // With neither a table nor copies to settle there is nothing to do in the database,
            // and the change consists of the INI step alone.
            if (!deletion.Table.isEmpty() || deletion.CopiesAction != TPlanDeletion::Copies::None)
                deletion.ApplyToDatabase(MoneyPlan->Conn);
        },
        [&] { deletion.ApplyToIni(myIni()); });
    // Called for its side effect: the getter reads the file again and stores the new count in
    // PlanManage.
    PlanManage->GetPlanCount();
    if (tableHadRows)
        Msg::information(QStringLiteral("收支方案数据库删除成功。"), this, Msg::KeepOnTop);
    if (deletion.CopiesAction == TPlanDeletion::Copies::Delete)
        Msg::information(QStringLiteral("收支记录中同步的收支方案记录已经删除。"), this, Msg::KeepOnTop);
    Msg::information(QStringLiteral("收支方案删除成功。"), this, Msg::KeepOnTop);
    // Rebuilds the list without the deleted plan and loads the first one left, so that CurrentPlan
    // no longer holds the deleted plan.
    ShowPlanList();
}
