/*
 * Takes one plan record at a time from the user and hands it to TPlanMirror, which stores the plan
 * row and its ledger copy. FormShow picks ShowAdd or ShowModify from MoneyPlan's edit mode, and
 * both fill the pick lists before they put values into the boxes. A save runs its checks first,
 * derives the amount when a currency is chosen, gathers the controls into one Copy, stores it and
 * then rereads the grid. CurrentPlan, PlanManage and MoneyPlan are shared with the rest of the
 * program, so the plan and the edit mode must be set before the window is shown.
 */
#include "plans/uPlanInput.h"

#include "entry/TLedgerFields.h"
#include "plans/TPlanMirror.h"
#include "plans/uPlan.h"
#include "platform/Clock.h"
#include "platform/Messages.h"
#include "platform/TApplication.h"
#include "platform/TDateEdit.h"
#include "platform/TListWidgets.h"
#include "platform/TNumericEdit.h"
#include "platform/TPickCombo.h"
#include "platform/TextRules.h"
#include "platform/ValueText.h"
#include "store/Tools.h"
#include "store/uMainClass.h"
#include "store/uMoney.h"
#include "store/uUser.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

TfrmPlanInput *frmPlanInput = nullptr;

namespace {

// kIncome and kExpense are compared with the kind text stored in the plan, so they must stay equal
// to what the files hold. kShouZhi is the group name under which the pick lists are read and
// extended.
const QString kShouZhi = QStringLiteral("shouzhi");
const QString kIncome = QStringLiteral("收入");
const QString kExpense = QStringLiteral("支出");

// Asks CurrentUser at each call instead of keeping the path, so the lists follow a new sign-in.
// CurrentUser must be set by then.
QString listIni()
{
    return CurrentUser->ListIni;
}

using LedgerFields::ShowValue;

// Columns count from 1 here. With a FieldCount of 13, column 13 is still read, while 0 and 14 give
// an empty string instead of an access outside FieldDefs.
QString ValueOfColumn(const TMoney *m, int column)
{
    if (column < 1 || column > m->FieldCount)
        return QString();
    return ValueToText(m->FieldDefs[column].CurrentValue);
}

} // namespace

QString TfrmPlanInput::StaticNote()
{
    return QStringLiteral(
        "这里的输入方式和收支输入基本一致，\r\n\"细类\"中如果输入的是新的类别内容，\r\n也会自动保存。\r\n"
        "增加或者修改的记录会在收支记录中\r\n同步保存和修改。\r\n");
}

TfrmPlanInput::~TfrmPlanInput()
{
    // Only the window the global pointer names may clear it; destroying another instance leaves
    // the pointer alone.
    if (frmPlanInput == this)
        frmPlanInput = nullptr;
}

TfrmPlanInput::TfrmPlanInput(QWidget *parent) : TEntryForm(parent)
{
    setObjectName(QStringLiteral("frmPlanInput"));
    setWindowTitle(QStringLiteral("收支方案"));
    // The control pointers have no initial value, so the controls must be created before the tab
    // order, the bindings and the connections below use them.
    BuildControls();
    SetTabOrder();

    // Column 1, the row's id, has no control; ShowModify reads it straight from FieldDefs[1].
    BindColumn(datDate, 1002);
    BindColumn(cboKind, 1003);
    BindColumn(cboSubKind, 1004);
    BindColumn(cboDetailKind, 1005);
    BindColumn(txtMoney, 1006);
    BindColumn(cboPaymode, 1007);
    BindColumn(cboCardType, 1008);
    BindColumn(txtNote, 1009);
    BindColumn(cboCurrencyMark, 1010);
    BindColumn(txtExchangeRate, 1011);
    BindColumn(txtForeignCurrency, 1012);
    BindColumn(cboApplyTo, 1013);

    // The casts give the braced list a single element type; pointers of different widget classes
    // would leave the loop variable's type undeducible.
    for (QWidget *f :
         {static_cast<QWidget *>(txtNote), static_cast<QWidget *>(cboCardType), static_cast<QWidget *>(txtMoney),
          static_cast<QWidget *>(txtForeignCurrency), static_cast<QWidget *>(cboCurrencyMark),
          static_cast<QWidget *>(cboApplyTo), static_cast<QWidget *>(cboDetailKind)})
        WatchExit(f);
    connect(this, &TEntryForm::fieldExit, this, &TfrmPlanInput::FieldExit);
    // The combo is captured by value because the loop variable is gone when the signal arrives.
    // NotInList then tells the four boxes apart by that pointer.
    for (TPickCombo *c : {cboCurrencyMark, cboCardType, cboApplyTo, cboDetailKind})
        connect(c, &TPickCombo::notInList, this, [this, c](const QString &t) { RunCommand([&] { NotInList(c, t); }); });
    connect(cboPaymode, &TPickCombo::click, this, [this] { RunCommand([this] { cboPaymodeClick(); }); });

    FinishSetup();
    // The controls stand at fixed coordinates, so a window of another size would cut them off or
    // leave gaps.
    setFixedSize(511, 470);
}

void TfrmPlanInput::BuildControls()
{
    groupPlanInput = new QGroupBox(QStringLiteral("收支方案记录"), this);
    groupPlanInput->setObjectName(QStringLiteral("groupPlanInput"));
    groupPlanInput->setGeometry(8, 6, 494, 186);
    QWidget *g = groupPlanInput;

    MakeLabel(QStringLiteral("日期："), g, 6, 24);
    datDate = new TDateEdit(g);
    datDate->setObjectName(QStringLiteral("datDate"));
    datDate->setGeometry(72, 24, 150, 24);
    MakeLabel(QStringLiteral("类别："), g, 250, 24);
    cboKind = MakeCombo(g, QStringLiteral("cboKind"), false);
    cboKind->setGeometry(316, 24, 160, 24);
    cboKind->setEnabled(false); // the plan's kind

    MakeLabel(QStringLiteral("子类："), g, 6, 56);
    cboSubKind = MakeCombo(g, QStringLiteral("cboSubKind"), false);
    cboSubKind->setGeometry(72, 56, 150, 24);
    cboSubKind->setEnabled(false); // the plan's sub-kind
    MakeLabel(QStringLiteral("细类："), g, 250, 56);
    cboDetailKind = MakeCombo(g, QStringLiteral("cboDetailKind"), true, 40);
    cboDetailKind->setToolTip(QStringLiteral("直接输入新项目，软件会自动记录。"));
    cboDetailKind->setGeometry(316, 56, 160, 24);

    MakeLabel(QStringLiteral("金额："), g, 6, 88);
    txtMoney = MakeAmount(g, QStringLiteral("txtMoney"));
    txtMoney->setDisplayFormat(QStringLiteral(",#.###"));
    txtMoney->setGeometry(72, 88, 150, 24);
    MakeLabel(QStringLiteral("支付方式："), g, 240, 88, 74);
    cboPaymode = MakeCombo(g, QStringLiteral("cboPaymode"), false);
    cboPaymode->setGeometry(316, 88, 160, 24);

    lblCardType = MakeLabel(QStringLiteral("卡种："), g, 6, 120);
    lblCardType->setObjectName(QStringLiteral("lblCardType"));
    cboCardType = MakeCombo(g, QStringLiteral("cboCardType"), true, 40);
    cboCardType->setGeometry(72, 120, 150, 24);

    MakeLabel(QStringLiteral("说明："), g, 6, 152);
    txtNote = MakeEdit(g, QStringLiteral("txtNote"), 80);
    txtNote->setGeometry(72, 152, 404, 24);

    groupForeignCurrency =
        LedgerFields::MakeForeignCurrencyGroup(this, cboCurrencyMark, txtExchangeRate, txtForeignCurrency);
    groupAdvance = LedgerFields::MakeAdvanceGroup(this, cboApplyTo);

    // The text carries CR LF line ends; the label gets plain line feeds, and trimming drops the
    // break at the end, which would show as an empty line.
    lblNote = MakeNote(QString(StaticNote()).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).trimmed(), this);
    lblNote->setObjectName(QStringLiteral("lblNote"));
    lblNote->setGeometry(16, 326, 480, 84);

    btnSaveQuit = new QPushButton(QStringLiteral("增加后关闭"), this);
    btnSaveQuit->setObjectName(QStringLiteral("btnSaveQuit"));
    btnSaveQuit->setGeometry(150, 426, 110, 30);
    btnSaveRecord = new QPushButton(QStringLiteral("继续增加"), this);
    btnSaveRecord->setObjectName(QStringLiteral("btnSaveRecord"));
    btnSaveRecord->setGeometry(270, 426, 110, 30);
    btnClose = new QPushButton(QStringLiteral("关闭"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnClose->setGeometry(390, 426, 110, 30);
    // Both save buttons share one handler, which decides by the sender whether the window closes
    // after an added record.
    connect(btnSaveQuit, &QPushButton::clicked, this, [this] { btnSaveRecordClick(btnSaveQuit); });
    connect(btnSaveRecord, &QPushButton::clicked, this, [this] { btnSaveRecordClick(btnSaveRecord); });
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);

    // The note suggestions, under the note field and over everything else.
    lstNoteMatch =
        LedgerFields::MakeNoteMatchList(this, QRect(8 + 72, 6 + 152 + 24, 404, 0), [this] { lstNoteMatchPick(); });
}

void TfrmPlanInput::SetTabOrder()
{
    // "分配到" before the buttons: Enter walks through every field before it reaches a save.
    const QList<QWidget *> order{datDate,     cboDetailKind,   txtMoney,        cboPaymode,         cboCardType,
                                 txtNote,     cboCurrencyMark, txtExchangeRate, txtForeignCurrency, cboApplyTo,
                                 btnSaveQuit, btnSaveRecord,   btnClose,        lstNoteMatch};
    // Each call links one widget to its predecessor, so the loop starts at 1 and the 14 entries
    // give 13 links. The kind and sub-kind boxes are left out, as they are disabled.
    for (int i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);
}

QString TfrmPlanInput::Caption(int mode) const
{
    // The title holds RecordCounter, so it has to be set again whenever the counter changes, as
    // ResetForNextEntry does.
    return EntryCaption(QStringLiteral("收支方案-") + CurrentPlan->PlanName, mode, RecordCounter);
}

// ---------------------------------------------------------------------------------------------
// Show

void TfrmPlanInput::FormShow()
{
    // The window is reused, so a suggestion list left open by the last use must not appear again.
    lstNoteMatch->hide();
    RunCommand([this] {
        // An edit mode other than these two fills nothing and leaves the controls as they were.
        if (MoneyPlan->EditMode == emAdd)
            ShowAdd();
        else if (MoneyPlan->EditMode == emModify)
            ShowModify();
    });
}

// Refills the list from CurrentPlan without losing the text in the box. Adding items to an empty
// combo box selects the first one and shows its text, so the selection is taken off and the saved
// text is put back last. A kind other than income gets the expense list.
void TfrmPlanInput::FillDetailKinds()
{
    const TPlan &p = *CurrentPlan;
    const QString typed = cboDetailKind->currentText();
    cboDetailKind->clear();
    cboDetailKind->addItems(p.Kind == kIncome ? p.DetailKindShouru : p.DetailKindZhichu);
    cboDetailKind->setCurrentIndex(-1);
    cboDetailKind->setEditText(typed);
}

void TfrmPlanInput::ShowAdd()
{
    const TPlan &p = *CurrentPlan;
    datDate->setDate(Clock::today());
    datDate->setFocus();
    FillCombo(cboKind, TMain::ListItems(kShouZhi, QStringLiteral("kind"), listIni()), false);
    FillCombo(cboPaymode, TMain::ListItems(kShouZhi, QStringLiteral("paymode"), listIni()), false);
    FillCombo(cboCurrencyMark, TMain::ListItems(kShouZhi, QStringLiteral("currencymark"), listIni()), false);
    // The box must start with nothing selected, because CurrencyChosen takes a selected item to
    // mean that the amount is derived from the rate and the foreign amount.
    cboCurrencyMark->setCurrentIndex(-1);
    cboCurrencyMark->setEditText(QString());
    FillCombo(cboApplyTo, TMain::ListItems(kShouZhi, QStringLiteral("applyto"), listIni()), true);
    ShowValue(cboKind, p.Kind);
    cboSubKind->clear();
    LedgerFields::FillSubKinds(cboSubKind, p.Kind, false);
    ShowValue(cboSubKind, p.SubKind);
    // FillDetailKinds keeps the text it finds, so what the previous use left in the box is cleared
    // first.
    cboDetailKind->setEditText(QString());
    FillDetailKinds();
    // The plan's first detail kind is proposed; a plan without detail kinds leaves the box empty.
    if (cboDetailKind->count() > 0)
        cboDetailKind->setCurrentIndex(0);
    ShowValue(cboPaymode, p.Paymode);
    // Has to follow the payment mode, since the card label and box are set from its text.
    cboPaymodeClick();
    // isHidden asks about the box itself. isVisible would also be false while the window around it
    // is not on screen.
    if (!cboCardType->isHidden())
        ShowValue(cboCardType, p.CardType);
    txtMoney->setValue(0);
    txtExchangeRate->setValue(0);
    txtForeignCurrency->setValue(0);
    txtNote->clear();
    RecordCounter = 1;
    // No row exists yet. Both variables are handed to AddRecord at the save, and an id left from
    // an earlier modification must not be taken for this record's.
    PlanRecordId = 0;
    ShouZhiId = 0;
    setWindowTitle(Caption(emAdd));
    // ShowModify changes this text and hides the other save button, so both are put back here for
    // the reused window.
    btnSaveQuit->setText(QStringLiteral("增加后确认"));
    btnSaveRecord->setText(QStringLiteral("继续增加"));
    btnSaveRecord->setVisible(true);
}

void TfrmPlanInput::ShowModify()
{
    datDate->setFocus();
    LedgerFields::FillForModify(cboKind, cboPaymode, cboCurrencyMark, cboApplyTo);
    cboDetailKind->setEditText(QString());
    FillDetailKinds();
    // The row under the cursor must be loaded before its values are read, both by ShowRowInForm
    // and through FieldDefs below.
    LoadRowUnderCursor(MoneyPlan);
    MoneyPlan->ShowRowInForm();
    const QVariant id = MoneyPlan->FieldDefs[1].CurrentValue;
    // All 64 bits of the id: another program may have written any id.
    const bool hasId = !IsEmptyValue(id) && !IsNullValue(id);
    PlanRecordId = hasId ? id.toLongLong() : 0;
    // The ledger copy is looked up by the plan row's id; a row without an id leaves both ids at 0.
    ShouZhiId = hasId ? TPlanMirror::CopyIdOf(MoneyPlan, PlanRecordId) : 0;
    // Shown through the boxes' own rules: a stored value missing from a list is kept.
    ShowValue(cboKind, ValueOfColumn(MoneyPlan, 3));
    // The sub-kind list depends on the kind, so the kind is shown first and the list is filled
    // from the box's text.
    cboSubKind->clear();
    LedgerFields::FillSubKinds(cboSubKind, cboKind->currentText(), true);
    ShowValue(cboSubKind, ValueOfColumn(MoneyPlan, 4));
    ShowValue(cboPaymode, ValueOfColumn(MoneyPlan, 7));
    cboPaymodeClick();
    // The sub-kind and card lists were refilled after the first call, which can disturb the texts
    // in the boxes, so the row is shown once more before the loop sets the combo boxes for good.
    MoneyPlan->ShowRowInForm();
    // The numbers are the bound tags less 1000: cboCardType is bound as 1008 and read from column
    // 8.
    const struct {
        TPickCombo *box;
        int column;
    } combos[] = {
        {cboKind, 3},     {cboSubKind, 4},       {cboDetailKind, 5}, {cboPaymode, 7},
        {cboCardType, 8}, {cboCurrencyMark, 10}, {cboApplyTo, 13},
    };
    for (const auto &c : combos)
        ShowValue(c.box, ValueOfColumn(MoneyPlan, c.column));
    setWindowTitle(Caption(emModify));
    btnSaveQuit->setText(QStringLiteral("修改后确认"));
    // A modification ends with its one save, so there is nothing to continue with.
    btnSaveRecord->setVisible(false);
}

// ---------------------------------------------------------------------------------------------
// Fields

void TfrmPlanInput::cboPaymodeClick()
{
    LedgerFields::FollowPaymode(cboPaymode->currentText(), lblCardType, cboCardType);
}

bool TfrmPlanInput::CurrencyChosen() const
{
    // Goes by a selected list item, not by the text in the box. The save relies on it: true lets
    // DeriveAmount overwrite the amount field.
    return cboCurrencyMark->HasSelectedItem();
}

// Extends the list behind the box the text was typed into. Currency, card type and apply-to go to
// the user's pick lists; a detail kind goes into the current plan's own section of my.ini.
void TfrmPlanInput::NotInList(TPickCombo *combo, const QString &text)
{
    if (text.contains(QLatin1Char('\'')))
        return;
    if (combo == cboCurrencyMark) {
        AppendToPickList(combo, text, kShouZhi, QStringLiteral("currencymark"));
    } else if (combo == cboCardType) {
        AppendToPickList(combo, text, kShouZhi, LedgerFields::CardListOf(cboPaymode->currentText()));
    } else if (combo == cboApplyTo) {
        AppendToPickList(combo, text, kShouZhi, QStringLiteral("applyto"));
    } else if (combo == cboDetailKind) {
        // A ";" would split the stored list, and my.ini holds GBK text only; such a text is
        // ignored like one holding "'" (the record keeps it).
        if (text.contains(QLatin1Char(';')) || !TextRules::FirstNonGbk(text).isEmpty())
            return;
        TPlan &p = *CurrentPlan;
        const QString file = PlanManage->PlanListIni;
        const QString section = QStringLiteral("plan") + QString::number(p.ID);
        // Writing to a section that is gone would create a plan holding nothing but a detail list,
        // so the section must still exist.
        if (p.ID <= 0 || !IniSectionExists(file, section))
            return;
        // The whole list is written anew from the box: items A and B with the typed C become
        // A;B;C.
        QStringList items;
        for (int i = 0; i < cboDetailKind->count(); ++i)
            items << cboDetailKind->itemText(i);
        items << text;
        // A list that would come back cut is not written; the typed text stays in the box.
        if (!ListFitsIniValue(items))
            return;
        const QString list = JoinWithSemicolons(items);
        const QString kind = cboKind->currentText();
        // The count and the list in one save, so that they always agree.
        TIniBatch ini(file);
        if (kind == kExpense) {
            ini.WriteInteger(section, QStringLiteral("DetailKindZhichuCount"), p.DetailKindZhichuCount + 1);
            ini.WriteString(section, QStringLiteral("DetailKindZhichu"), list);
        } else if (kind == kIncome) {
            ini.WriteInteger(section, QStringLiteral("DetailKindShouruCount"), p.DetailKindShouruCount + 1);
            ini.WriteString(section, QStringLiteral("DetailKindShouru"), list);
        } else {
            // Leaves before Save, so for another kind the file is not written.
            return;
        }
        ini.Save();
        // FillDetailKinds reads CurrentPlan, so the plan is reloaded from the file first. The
        // typed text is set last, after the refill.
        p.LoadPlan(p.ID);
        FillDetailKinds();
        cboDetailKind->setEditText(text);
    }
}

void TfrmPlanInput::FieldExit(QWidget *field)
{
    LedgerFields::FieldExit(MoneyPlan, field, CurrencyChosen(), txtForeignCurrency, txtExchangeRate, txtMoney);
}

// ---------------------------------------------------------------------------------------------
// Note suggestions

void TfrmPlanInput::txtNoteKeyUp()
{
    if (txtNote->text().isEmpty()) {
        lstNoteMatch->hide();
        return;
    }
    // The lookup is passed as a function, which reads the note text when it is called.
    LedgerFields::ShowNoteMatches(this, txtNote, lstNoteMatch, [this] {
        return MoneyPlan->SuggestValues(TPlanMirror::CheckedTable(MoneyPlan), QStringLiteral("note"), txtNote->text());
    });
}

void TfrmPlanInput::lstNoteMatchPick()
{
    // When a note was taken, the focus goes to the field that follows the note in the tab order.
    if (LedgerFields::TakeNoteMatch(lstNoteMatch, txtNote))
        cboCurrencyMark->setFocus();
}

bool TfrmPlanInput::eventFilter(QObject *watched, QEvent *event)
{
    // Waits for the key's release because the field holds the new text by then; at the press it
    // would be one character behind.
    if (watched == txtNote && txtNote->hasFocus() && event->type() == QEvent::KeyRelease)
        txtNoteKeyUp();
    if (LedgerFields::NoteMatchKey(watched, event, txtNote, lstNoteMatch, [this] { lstNoteMatchPick(); }))
        return true;
    // What is not consumed here must still reach the base class, which has its own handling of
    // events.
    return TEntryForm::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------------------------
// Save

void TfrmPlanInput::btnSaveRecordClick(QPushButton *sender)
{
    // Every check up to the zero question returns before anything is stored and leaves the window
    // open for a correction.
    if (datDate->RefuseImpossibleDate())
        return;
    // A text that holds no number is refused, never stored as 0, and so is a number beyond the
    // fields' range; a derived amount leaves the amount field's own text out of it.
    for (TNumericEdit *field : {txtMoney, txtExchangeRate, txtForeignCurrency})
        if ((field != txtMoney || !CurrencyChosen()) && RefuseBadAmount(field))
            return;
    // The rate and the foreign amount must have passed their check before the amount is derived
    // from them into txtMoney.
    if (CurrencyChosen()) {
        if (!LedgerFields::ForeignAmountGiven(this, txtExchangeRate, txtForeignCurrency, Msg::KeepOnTop))
            return;
        if (!LedgerFields::DeriveAmount(this, txtExchangeRate, txtForeignCurrency, txtMoney))
            return;
    }
    // Rounded once, here, so that the plan row and its copy hold the same amount; the zero
    // question is about that amount.
    const double stored = TPlanMirror::CopyAmount(txtMoney->value());
    if (!ConfirmZeroAmount(stored, txtMoney))
        return;
    // A cleared date would be stored as no date at all: the record is of today then.
    if (datDate->isCleared())
        datDate->setDate(Clock::today());
    // The field takes the rounded amount before copy.Money is read from it, so that both hold the
    // same number.
    txtMoney->setValue(stored);
    TPlanMirror::Copy copy;
    copy.Date = datDate->text();
    copy.Kind = cboKind->currentText();
    copy.SubKind = cboSubKind->currentText();
    copy.DetailKind = cboDetailKind->currentText();
    copy.Money = txtMoney->value();
    copy.Paymode = cboPaymode->currentText();
    copy.CardType = cboCardType->currentText();
    copy.Note = txtNote->text();
    copy.CurrencyMark = cboCurrencyMark->currentText();
    copy.ExchangeRate = txtExchangeRate->value();
    copy.ForeignCurrency = txtForeignCurrency->value();
    copy.ApplyTo = cboApplyTo->currentText();
    // The name ties the ledger row to the plan. When the plan's table is gone, a deletion finds
    // the copies by this source alone.
    copy.Source = CurrentPlan->PlanName;
    // Read once, before the grid is queried again, so that the steps after the save follow the
    // mode it ran in.
    const bool adding = MoneyPlan->EditMode == emAdd;
    const bool saved = RunCommand([&] {
        if (adding)
            TPlanMirror::AddRecord(MoneyPlan, copy, PlanRecordId, ShouZhiId);
        else
            TPlanMirror::ModifyRecord(MoneyPlan, copy, ShouZhiId);
    });
    // The grid shows what is stored, also after a failed save.
    RunCommand([] {
        // The order matters: the statement is built, then run, and the columns are set up on its
        // result.
        MoneyPlan->BuildSelect();
        MoneyPlan->OpenQuery();
        MoneyPlan->SetupGridColumns();
    });
    if (!saved)
        return; // the window stays open with its contents
    // After a modification the window closes whichever button was used, as there is one row to
    // change.
    if (sender == btnSaveQuit || !adding) {
        accept();
        return;
    }
    ResetForNextEntry();
}

// Detail kind, payment mode, card type and apply-to are not handed to ClearForNextEntry, so this
// method leaves them for the next record. The counter goes up before the title is made: after the
// first record it is 2.
void TfrmPlanInput::ResetForNextEntry()
{
    LedgerFields::ClearForNextEntry(datDate, txtMoney, txtNote, cboCurrencyMark, txtExchangeRate, txtForeignCurrency);
    ++RecordCounter;
    setWindowTitle(Caption(emAdd));
}

void TfrmPlanInput::FormClose()
{
    lstNoteMatch->hide();
}

// ---------------------------------------------------------------------------------------------
// Services of the main window

void TfrmPlanInput::AddFirstMoneyRecord()
{
    // Reads nothing from the controls, so the window need not be shown; CurrentPlan and MoneyPlan
    // must already stand for the same plan.
    TPlanMirror::AddFirstMoneyRecord(MoneyPlan, *CurrentPlan, Clock::today());
}
