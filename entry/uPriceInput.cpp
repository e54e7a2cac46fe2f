/*
 * Builds the price entry window and runs it for both adding and modifying a row. The constructor
 * makes the controls, binds them to column numbers and connects their signals; FormShow then
 * refills the same controls at each showing, since one window is reused. While the user types, the
 * goods box brings in a matching unit, new names go to the shared pick lists, and leaving a field
 * may be refused through MoneyPrice->InputValid. Both save buttons end in btnSaveQuitClick, which
 * passes the work to SaveAndNext.
 */
#include "entry/uPriceInput.h"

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

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfrmPriceInput *frmPriceInput = nullptr;

namespace {

const QString kGoods = QStringLiteral("goods");
const QString kGoodsName = QStringLiteral("goodsname");
// Used in two roles, as key of the unit pick list and as name of the column FirstUnitOf reads, so
// a change here touches both.
const QString kUnitName = QStringLiteral("unitname");
const QString kTitle = QStringLiteral("物品单价");

TPickCombo *makeCombo(QWidget *parent, const QString &name)
{
    auto *combo = new TPickCombo(parent);
    combo->setObjectName(name);
    // Typing is allowed so that a goods or unit not yet listed can be entered; such text comes
    // back through notInList.
    combo->SetTyping(true);
    combo->setMinimumWidth(150);
    return combo;
}

} // namespace

TfrmPriceInput::~TfrmPriceInput()
{
    // The test matters when a second instance is destroyed: the global then keeps naming the other
    // window.
    if (frmPriceInput == this)
        frmPriceInput = nullptr;
}

TfrmPriceInput::TfrmPriceInput(QWidget *parent) : TEntryForm(parent)
{
    setObjectName(QStringLiteral("frmPriceInput"));
    // A normal window that can be resized; the buttons keep to its bottom edge.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMaximizeButtonHint);
    setSizeGripEnabled(true);
    setWindowTitle(QStringLiteral("物品单价输入"));

    groupPriceInput = new QGroupBox(kTitle, this);
    groupPriceInput->setObjectName(QStringLiteral("groupPriceInput"));
    QWidget *g = groupPriceInput;
    auto *grid = new QGridLayout(g);
    // Labels get the group as parent, so the group deletes them and no member has to hold them.
    auto label = [g](const QString &text) {
        auto *l = new QLabel(text, g);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        return l;
    };

    datDate = new TDateEdit(g);
    datDate->setObjectName(QStringLiteral("datDate"));
    cboGoodsName = makeCombo(g, QStringLiteral("cboGoodsName"));
    cboUnitName = makeCombo(g, QStringLiteral("cboUnitName"));
    txtMoney = MakeAmount(g, QStringLiteral("txtMoney"));
    txtMoney->setDisplayFormat(QStringLiteral(",#.##"));
    txtNote = new QLineEdit(g);
    txtNote->setObjectName(QStringLiteral("txtNote"));
    txtNote->setMaxLength(80);

    grid->addWidget(label(QStringLiteral("日期：")), 0, 0);
    grid->addWidget(datDate, 0, 1);
    grid->addWidget(label(QStringLiteral("物品名称：")), 1, 0);
    grid->addWidget(cboGoodsName, 1, 1);
    grid->addWidget(label(QStringLiteral("每")), 1, 2);
    grid->addWidget(cboUnitName, 1, 3);
    grid->addWidget(label(QStringLiteral("单价：")), 2, 0);
    // Created without a parent; grid->addLayout below takes ownership of it.
    auto *priceRow = new QHBoxLayout;
    priceRow->addWidget(txtMoney, 1);
    priceRow->addWidget(new QLabel(QStringLiteral("元"), g));
    grid->addLayout(priceRow, 2, 1);
    grid->addWidget(label(QStringLiteral("说明：")), 3, 0);
    grid->addWidget(txtNote, 3, 1, 1, 3);
    // The two field columns share the extra width when the window is widened, and the caption
    // columns keep their size.
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);

    Label4 = new QLabel(
        QStringLiteral("在\"物品名称\"这里输入物品，比如鸡蛋、苹果、93#汽油，\n在\"每\"这里输入单位，比如斤、升等。"),
        this);
    Label4->setObjectName(QStringLiteral("Label4"));
    QPalette pal = Label4->palette();
    pal.setColor(QPalette::WindowText, QColor(0x80, 0x00, 0x00)); // maroon
    Label4->setPalette(pal);

    btnSaveQuit = new QPushButton(QStringLiteral("增加后确认"), this);
    btnSaveQuit->setObjectName(QStringLiteral("btnSaveQuit"));
    btnSaveRecord = new QPushButton(QStringLiteral("继续增加"), this);
    btnSaveRecord->setObjectName(QStringLiteral("btnSaveRecord"));
    btnClose = new QPushButton(QStringLiteral("关闭"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    // One handler serves both buttons; the button passed in tells it which kind of save was asked
    // for.
    connect(btnSaveQuit, &QPushButton::clicked, this, [this] { btnSaveQuitClick(btnSaveQuit); });
    connect(btnSaveRecord, &QPushButton::clicked, this, [this] { btnSaveQuitClick(btnSaveRecord); });
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnSaveQuit);
    buttons->addWidget(btnSaveRecord);
    buttons->addWidget(btnClose);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(groupPriceInput);
    layout->addWidget(Label4);
    layout->addStretch(1);
    layout->addLayout(buttons);

    // Tab order is set pair by pair, so a new control has to be placed in this list to get its
    // turn.
    const QList<QWidget *> order{datDate, cboGoodsName, cboUnitName,   txtMoney,
                                 txtNote, btnSaveQuit,  btnSaveRecord, btnClose};
    for (int i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);

    BindColumn(datDate, 1002);
    BindColumn(cboGoodsName, 1003);
    BindColumn(cboUnitName, 1004);
    BindColumn(txtMoney, 1005);
    BindColumn(txtNote, 1006);

    for (QWidget *f : {static_cast<QWidget *>(cboGoodsName), static_cast<QWidget *>(cboUnitName),
                       static_cast<QWidget *>(txtMoney), static_cast<QWidget *>(txtNote)})
        WatchExit(f);
    connect(this, &TEntryForm::fieldExit, this, &TfrmPriceInput::cboGoodsNameExit);
    // Each lambda copies its own c, which lets the handler tell which box the new text came from.
    for (TPickCombo *c : {cboGoodsName, cboUnitName})
        connect(c, &TPickCombo::notInList, this, [this, c](const QString &t) { cboGoodsNameNotInList(c, t); });
    connect(cboGoodsName, &TPickCombo::click, this, [this] { RunCommand([this] { cboGoodsNameClick(); }); });

    FinishSetup();
    resize(460, 250);
}

// ---------------------------------------------------------------------------------------------
// Show

void TfrmPriceInput::FormShow()
{
    RunCommand([this] {
        datDate->setFocus();
        const QString list = CurrentUser->ListIni;
        // The lists are read anew at each showing, which is how names added since the last one get
        // into the boxes. They are filled before the branches below, so that filling cannot
        // disturb the values ShowAdd or ShowModify sets.
        FillCombo(cboGoodsName, TMain::ListItems(kGoods, kGoodsName, list), true);
        FillCombo(cboUnitName, TMain::ListItems(kGoods, kUnitName, list), true);
        // With any other edit mode neither branch runs, and date, price and note keep what they
        // held.
        if (MoneyPrice->EditMode == emAdd)
            ShowAdd();
        else if (MoneyPrice->EditMode == emModify)
            ShowModify();
    });
}

void TfrmPriceInput::ShowAdd()
{
    datDate->setDate(Clock::today());
    txtMoney->setValue(0);
    txtNote->clear();
    for (TPickCombo *c : {cboGoodsName, cboUnitName}) {
        // Both the selected item and the typed text are reset, so nothing from the previous
        // showing remains in the boxes.
        c->setCurrentIndex(-1);
        c->setEditText(QString());
    }
    // Counts the entry being typed, not the rows saved: the title starts at 1 before anything is
    // stored.
    RecordCounter = 1;
    setWindowTitle(EntryCaption(kTitle, emAdd, RecordCounter));
    // Captions and visibility are set back here because ShowModify changes them on the same
    // window.
    btnSaveQuit->setText(QStringLiteral("增加后确认"));
    btnSaveRecord->setText(QStringLiteral("继续增加"));
    btnSaveRecord->setVisible(true);
}

void TfrmPriceInput::ShowModify()
{
    // The row has to be loaded first; ShowRowInForm then puts it into the bound controls, over the
    // freshly filled lists.
    LoadRowUnderCursor(MoneyPrice);
    MoneyPrice->ShowRowInForm();
    setWindowTitle(EntryCaption(kTitle, emModify));
    btnSaveQuit->setText(QStringLiteral("修改后确认"));
    btnSaveRecord->setVisible(false);
}

// ---------------------------------------------------------------------------------------------
// Fields

QString TfrmPriceInput::FirstUnitOf(TMoney *engine, const QString &goods)
{
    // Stays empty when the goods has no price row, which the callers test for. The engine is a
    // parameter because the income/expense window calls this with MoneyShouZhi.
    QString unit;
    // The name is bound to the placeholder, so a quote in it cannot alter the statement. Ordering
    // by rowid keeps the answer stable: with 斤 in row 3 and 个 in row 9 the result is 斤, whatever
    // the dates.
    QueryFirstValue(engine, QStringLiteral("select unitname from price where goodsname = ? order by rowid"), {goods},
                    kUnitName, unit);
    return unit;
}

void TfrmPriceInput::cboGoodsNameClick()
{
    const QString goods = cboGoodsName->currentText();
    if (goods.isEmpty())
        return;
    const QString unit = FirstUnitOf(MoneyPrice, goods);
    // Goods without a price row leave the unit box as it is, including a unit the user has already
    // typed.
    if (unit.isEmpty())
        return;
    // A match that ignores case may show another spelling than the stored one. If the price row
    // has KG and the list has kg, the selection shows kg, the second test holds, and the box is
    // given KG as typed text instead.
    if (!cboUnitName->SelectItemNoCase(unit) || cboUnitName->currentText() != unit) {
        cboUnitName->SelectNone();
        cboUnitName->setEditText(unit);
    }
}

void TfrmPriceInput::cboGoodsNameNotInList(TPickCombo *combo, const QString &text)
{
    // The boxes' items stay as they are: the new name is offered from the next showing on.
    const QString key = combo == cboGoodsName ? kGoodsName : kUnitName;
    RunCommand([&] {
        // Leaving the box again with the same new name appends nothing more: the list holds it.
        QStringList items;
        // Read from the file and not from the box: the box's items are not extended here and would
        // miss a name added a moment ago.
        AppMain->LoadListToStrings(items, kGoods, key, CurrentUser->ListIni);
        for (const QString &item : std::as_const(items))
            if (item.compare(text, Qt::CaseInsensitive) == 0)
                return;
        AppendToPickList(combo, text, kGoods, key, false);
    });
}

void TfrmPriceInput::cboGoodsNameExit(QWidget *field)
{
    // Raised afresh at each exit, so that a refusal does not linger once the text has been
    // corrected.
    MoneyPrice->InputValid = true;
    if (ShowApostropheRefusal(field))
        MoneyPrice->InputValid = false;
    if (!MoneyPrice->InputValid)
        TFieldExit::ReturnFocus(field);
}

// ---------------------------------------------------------------------------------------------
// Save

void TfrmPriceInput::btnSaveQuitClick(QPushButton *sender)
{
    // The comparison turns the button into a flag: true for save and close, false for carrying on
    // with another entry.
    SaveAndNext(MoneyPrice, sender == btnSaveQuit, datDate, txtMoney, txtNote, kTitle);
}
