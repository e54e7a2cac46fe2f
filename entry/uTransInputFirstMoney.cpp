#include "entry/uTransInputFirstMoney.h"

#include "platform/Messages.h"
#include "platform/TApplication.h"
#include "platform/TNumericEdit.h"
#include "store/uTransBal.h"
#include "store/uUser.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>

TfrmTransInputFirstMoney::TfrmTransInputFirstMoney(QWidget *parent) : TEntryForm(parent)
{
    setObjectName(QStringLiteral("frmTransInputFirstMoney"));
    setWindowTitle(QStringLiteral("墨蕨账簿-转账-输入期初金额"));

    auto *lblKind = new QLabel(QStringLiteral("转账类别："), this);
    lblKind->setGeometry(12, 8, 160, 22);
    lstTransKind = new QListWidget(this);
    lstTransKind->setObjectName(QStringLiteral("lstTransKind"));
    lstTransKind->setGeometry(12, 32, 180, 200);

    auto *lblMoney = new QLabel(QStringLiteral("期初金额："), this);
    lblMoney->setGeometry(206, 32, 120, 22);
    txtMoney = MakeAmount(this, QStringLiteral("txtMoney"));
    txtMoney->setDisplayFormat(QStringLiteral(",#.##"));
    txtMoney->setGeometry(206, 56, 150, 24);

    btnSaveQuit = new QPushButton(QStringLiteral("保存"), this);
    btnSaveQuit->setObjectName(QStringLiteral("btnSaveQuit"));
    btnSaveQuit->setGeometry(206, 160, 150, 30);
    btnClose = new QPushButton(QStringLiteral("关闭"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnClose->setGeometry(206, 200, 150, 30);

    setTabOrder(lstTransKind, txtMoney);
    setTabOrder(txtMoney, btnSaveQuit);
    setTabOrder(btnSaveQuit, btnClose);

    // A click, the arrow keys or any other change of the selected account shows its balance.
    connect(lstTransKind, &QListWidget::itemSelectionChanged, this,
            [this] { RunCommand([this] { lstTransKindClick(); }); });
    connect(btnSaveQuit, &QPushButton::clicked, this, [this] { RunCommand([this] { btnSaveQuitClick(); }); });
    connect(btnClose, &QPushButton::clicked, this, &TfrmTransInputFirstMoney::btnCloseClick);

    FinishSetup();
    setFixedSize(370, 244);
}

void TfrmTransInputFirstMoney::FormShow()
{
    RunCommand([this] {
        const QSignalBlocker quiet(lstTransKind);
        lstTransKind->clear();
        lstTransKind->addItems(TransBal::Accounts(CurrentUser->ListIni));
        if (lstTransKind->count() > 0) {
            lstTransKind->setCurrentRow(0);
            lstTransKindClick();
        }
        lstTransKind->setFocus();
    });
}

void TfrmTransInputFirstMoney::lstTransKindClick()
{
    QListWidgetItem *item = lstTransKind->currentItem();
    if (!item || !item->isSelected())
        return;
    txtMoney->setValue(TransBal::ReadFirstMoney(CurrentUser->MyIni, item->text()));
}

void TfrmTransInputFirstMoney::btnSaveQuitClick()
{
    // A text that holds no number, or a balance outside the field's range, is refused: nothing
    // written, and no success either.
    if (RefuseBadAmount(txtMoney, TransBal::MinFirstMoney, TransBal::MaxFirstMoney))
        return;
    QListWidgetItem *item = lstTransKind->currentItem();
    if (!txtMoney->isBlank() && item && item->isSelected())
        TransBal::WriteFirstMoney(CurrentUser->MyIni, item->text(), txtMoney->value());
    Msg::information(QStringLiteral("转账期初金额输入完成。"), this, Msg::KeepOnTop);
}

void TfrmTransInputFirstMoney::btnCloseClick()
{
    reject();
}
