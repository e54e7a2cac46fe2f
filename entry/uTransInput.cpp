/*
 * Builds the transfer entry window in code and prepares it for one of two jobs whenever it is
 * shown: adding a transfer or modifying an existing one. MoneyTrans->EditMode must be set before
 * the window is shown, because FormShow picks the job from it. The window and the engine share
 * state through MoneyTrans: the row under the cursor comes in through it, the exit check of the
 * from-account field leaves its verdict in InputValid, and both save buttons hand it to
 * SaveAndNext. A new account name takes a side path, being appended to the pick list and then
 * reloaded into both account fields.
 */
#include "entry/uTransInput.h"

#include "platform/Clock.h"
#include "platform/TApplication.h"
#include "platform/TDBGrid.h"
#include "platform/TDateEdit.h"
#include "platform/TFieldExit.h"
#include "platform/TListWidgets.h"
#include "platform/TNumericEdit.h"
#include "platform/TPickCombo.h"
#include "platform/ValueText.h"
#include "store/uMainClass.h"
#include "store/uMoney.h"
#include "store/uUser.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

TfrmTransInput *frmTransInput = nullptr;

namespace {

// kTrans and kFromKind together name the pick list. Loading and appending both use this pair, so a
// change here moves both to another list.
const QString kTrans = QStringLiteral("trans");
const QString kFromKind = QStringLiteral("fromkind");
const QString kTitle = QStringLiteral("转账");

// An account field: the pick list trans_fromkind, typing allowed, at most maxLength typed
// characters (0: no limit).
TPickCombo *makeAccountCombo(QWidget *parent, const QString &name, int maxLength)
{
    TPickCombo *combo = TEntryForm::MakeCombo(parent, name, true, maxLength);
    combo->setToolTip(QStringLiteral("直接输入新项目，软件会自动记录。"));
    return combo;
}

} // namespace

TfrmTransInput::~TfrmTransInput()
{
    // The test matters if a second window exists: destroying that one must not clear the pointer
    // to the one still in use.
    if (frmTransInput == this)
        frmTransInput = nullptr;
}

TfrmTransInput::TfrmTransInput(QWidget *parent) : TEntryForm(parent)
{
    setObjectName(QStringLiteral("frmTransInput"));
    setWindowTitle(QStringLiteral("墨蕨账簿-转账记录"));

    groupShouZhiInput = new QGroupBox(QStringLiteral("转账记录"), this);
    groupShouZhiInput->setObjectName(QStringLiteral("groupShouZhiInput"));
    groupShouZhiInput->setGeometry(8, 6, 424, 156);
    QWidget *g = groupShouZhiInput;

    MakeLabel(QStringLiteral("日期："), g, 6, 24, 56);
    datDate = new TDateEdit(g);
    datDate->setObjectName(QStringLiteral("datDate"));
    datDate->setGeometry(66, 24, 140, 24);

    MakeLabel(QStringLiteral("转出："), g, 6, 56, 56);
    cboFromKind = makeAccountCombo(g, QStringLiteral("cboFromKind"), 0);
    cboFromKind->setGeometry(66, 56, 140, 24);

    MakeLabel(QStringLiteral("转入："), g, 212, 56, 56);
    cboToKind = makeAccountCombo(g, QStringLiteral("cboToKind"), 40);
    cboToKind->setGeometry(272, 56, 140, 24);

    MakeLabel(QStringLiteral("金额："), g, 6, 88, 56);
    txtMoney = MakeAmount(g, QStringLiteral("txtMoney"));
    txtMoney->setDisplayFormat(QStringLiteral(",#.##"));
    txtMoney->setGeometry(66, 88, 140, 24);

    MakeLabel(QStringLiteral("说明："), g, 6, 120, 56);
    txtNote = MakeEdit(g, QStringLiteral("txtNote"), 80);
    txtNote->setGeometry(66, 120, 346, 24);

    Label4 = MakeNote(QStringLiteral("在\"转出\"或\"转入\"中输入的新的类别会自动保存，\n"
                                     "可以在\"设置\"-\"列表内容\"功能中，编辑\"转出\"和\"转入\"类别。"),
                      this);
    Label4->setObjectName(QStringLiteral("Label4"));
    Label4->setGeometry(12, 168, 420, 40);

    btnSaveQuit = new QPushButton(QStringLiteral("增加后确认"), this);
    btnSaveQuit->setObjectName(QStringLiteral("btnSaveQuit"));
    btnSaveQuit->setGeometry(86, 216, 110, 30);
    btnSaveRecord = new QPushButton(QStringLiteral("继续增加"), this);
    btnSaveRecord->setObjectName(QStringLiteral("btnSaveRecord"));
    btnSaveRecord->setGeometry(204, 216, 110, 30);
    btnClose = new QPushButton(QStringLiteral("关闭"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnClose->setGeometry(322, 216, 110, 30);
    // Both save buttons share one handler and pass themselves along, since the handler tells them
    // apart by pointer.
    connect(btnSaveQuit, &QPushButton::clicked, this, [this] { btnSaveQuitClick(btnSaveQuit); });
    connect(btnSaveRecord, &QPushButton::clicked, this, [this] { btnSaveQuitClick(btnSaveRecord); });
    connect(btnClose, &QPushButton::clicked, this, &TfrmTransInput::btnCloseClick);

    const QList<QWidget *> order{datDate, cboFromKind, cboToKind,     txtMoney,
                                 txtNote, btnSaveQuit, btnSaveRecord, btnClose};
    // Links neighbours pairwise: i = 1 joins datDate to cboFromKind, and i = 7 joins btnSaveRecord
    // to btnClose.
    for (int i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);

    BindColumn(datDate, 1002);
    BindColumn(cboFromKind, 1003);
    BindColumn(cboToKind, 1004);
    BindColumn(txtMoney, 1005);
    BindColumn(txtNote, 1006);

    // Only the from-account field has an exit check; both account fields take new accounts.
    WatchExit(cboFromKind);
    connect(this, &TEntryForm::fieldExit, this, &TfrmTransInput::cboFromKindExit);
    // The combo is captured by value because the loop variable is gone by the time the signal
    // fires.
    for (TPickCombo *c : {cboFromKind, cboToKind})
        connect(c, &TPickCombo::notInList, this, [this, c](const QString &t) { cboFromKindNotInList(c, t); });

    FinishSetup();
    setFixedSize(440, 256);
}

// ---------------------------------------------------------------------------------------------
// Show

void TfrmTransInput::FormShow()
{
    // With any other EditMode neither branch runs, and the fields keep what the last showing left
    // in them.
    RunCommand([this] {
        if (MoneyTrans->EditMode == emAdd)
            ShowAdd();
        else if (MoneyTrans->EditMode == emModify)
            ShowModify();
    });
}

// Refills both account fields from the current user's list. The two showings pass true to start on
// the first item; the reload after an append passes false.
void TfrmTransInput::LoadAccounts(bool selectFirst)
{
    for (TPickCombo *c : {cboFromKind, cboToKind})
        FillCombo(c, TMain::ListItems(kTrans, kFromKind, CurrentUser->ListIni), selectFirst);
}

// The window is reused, so this also restores the button texts and the button that ShowModify
// changes or hides.
void TfrmTransInput::ShowAdd()
{
    datDate->setDate(Clock::today());
    datDate->setFocus();
    LoadAccounts(true);
    txtMoney->setValue(0);
    txtNote->clear();
    setWindowTitle(EntryCaption(kTitle, emAdd));
    btnSaveQuit->setText(QStringLiteral("增加后确认"));
    btnSaveRecord->setText(QStringLiteral("继续增加"));
    btnSaveRecord->setVisible(true);
    RecordCounter = 1;
}

// The order matters: LoadAccounts(true) selects first items, so it has to run before ShowRowInForm
// puts the row's own values into the fields.
void TfrmTransInput::ShowModify()
{
    datDate->setFocus();
    LoadAccounts(true);
    LoadRowUnderCursor(MoneyTrans);
    MoneyTrans->ShowRowInForm();
    setWindowTitle(EntryCaption(kTitle, emModify));
    btnSaveQuit->setText(QStringLiteral("修改后确认"));
    btnSaveRecord->setVisible(false);
}

// ---------------------------------------------------------------------------------------------
// Account fields

void TfrmTransInput::cboFromKindNotInList(TPickCombo *combo, const QString &text)
{
    RunCommand([&] {
        // Both fields offer the same list: both are reloaded, each keeping the text it shows.
        if (AppendToPickList(combo, text, kTrans, kFromKind, false))
            LoadAccounts(false);
    });
}

void TfrmTransInput::cboFromKindExit(QWidget *field)
{
    // fieldExit is connected for the whole form, so other fields are filtered out here.
    if (field != cboFromKind)
        return;
    // Starts from true so that an earlier refusal does not outlast its correction: a name with an
    // apostrophe sets false and returns the focus, and leaving again with the apostrophe removed
    // leaves true.
    MoneyTrans->InputValid = true;
    if (ShowApostropheRefusal(field))
        MoneyTrans->InputValid = false;
    if (!MoneyTrans->InputValid)
        TFieldExit::ReturnFocus(field);
}

// ---------------------------------------------------------------------------------------------
// Save and close

void TfrmTransInput::btnSaveQuitClick(QPushButton *sender)
{
    // The comparison gives true for btnSaveQuit and false for btnSaveRecord; everything else
    // passed is the same for both.
    SaveAndNext(MoneyTrans, sender == btnSaveQuit, datDate, txtMoney, txtNote, kTitle);
}

void TfrmTransInput::btnCloseClick()
{
    // Closes without calling SaveAndNext, so values still in the fields are not written; entries
    // already saved during this showing are not undone here.
    reject();
}
