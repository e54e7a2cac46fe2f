#include "entry/TLedgerFields.h"

#include "entry/TEntryForm.h"
#include "platform/Messages.h"
#include "platform/TApplication.h"
#include "platform/TFieldExit.h"
#include "platform/TListWidgets.h"
#include "platform/TNumericEdit.h"
#include "platform/TPickCombo.h"
#include "store/uMainClass.h"
#include "store/uMoney.h"
#include "store/uUser.h"

#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <cmath>

namespace LedgerFields {

namespace {

const QString kShouZhi = QStringLiteral("shouzhi");

QString listIni()
{
    return CurrentUser->ListIni;
}

} // namespace

QString CardListOf(const QString &paymode)
{
    if (paymode == QStringLiteral("信用卡"))
        return QStringLiteral("crcard");
    if (paymode == QStringLiteral("借记卡"))
        return QStringLiteral("decard");
    if (paymode == QStringLiteral("消费卡"))
        return QStringLiteral("prepaycard");
    return QString();
}

QString SubKindListOf(const QString &kind)
{
    if (kind == QStringLiteral("支出"))
        return QStringLiteral("zhichu");
    if (kind == QStringLiteral("收入"))
        return QStringLiteral("shouru");
    return QString();
}

bool FillSubKinds(TPickCombo *subKind, const QString &kind, bool selectFirst)
{
    const QString list = SubKindListOf(kind);
    if (list.isEmpty())
        return false;
    FillCombo(subKind, TMain::ListItems(kShouZhi, list, listIni()), selectFirst);
    return true;
}

void FillForModify(TPickCombo *kind, TPickCombo *paymode, TPickCombo *currencyMark, TPickCombo *applyTo)
{
    FillCombo(kind, TMain::ListItems(kShouZhi, QStringLiteral("kind"), listIni()), false);
    FillCombo(paymode, TMain::ListItems(kShouZhi, QStringLiteral("paymode"), listIni()), false);
    FillCombo(currencyMark, TMain::ListItems(kShouZhi, QStringLiteral("currencymark"), listIni()), false);
    FillCombo(applyTo, TMain::ListItems(kShouZhi, QStringLiteral("applyto"), listIni()), false);
}

void FollowPaymode(const QString &paymode, QLabel *cardLabel, TPickCombo *cardType)
{
    if (paymode == QStringLiteral("现金")) {
        cardLabel->hide();
        cardType->hide();
        cardType->setCurrentIndex(-1);
        cardType->setEditText(QString());
        return;
    }
    const QString list = CardListOf(paymode);
    if (list.isEmpty())
        return;
    cardLabel->show();
    cardType->show();
    FillCombo(cardType, TMain::ListItems(kShouZhi, list, listIni()), true);
}

void ShowValue(TPickCombo *combo, const QString &text)
{
    if (combo->SelectItemNoCase(text) || text.isEmpty())
        return;
    if (combo->isEditable()) {
        combo->setEditText(text);
        return;
    }
    combo->addItem(text);
    combo->setCurrentIndex(combo->count() - 1);
}

QGroupBox *MakeForeignCurrencyGroup(QWidget *window, TPickCombo *&currencyMark, TNumericEdit *&exchangeRate,
                                    TNumericEdit *&foreignCurrency)
{
    auto *group = new QGroupBox(QStringLiteral("外币输入"), window);
    group->setObjectName(QStringLiteral("groupForeignCurrency"));
    group->setGeometry(8, 196, 494, 60);
    TEntryForm::MakeLabel(QStringLiteral("货币单位："), group, 0, 24, 70);
    currencyMark = TEntryForm::MakeCombo(group, QStringLiteral("cboCurrencyMark"), true);
    currencyMark->setGeometry(72, 24, 80, 24);
    TEntryForm::MakeLabel(QStringLiteral("汇率："), group, 152, 24, 50);
    exchangeRate = TEntryForm::MakeAmount(group, QStringLiteral("txtExchangeRate"));
    exchangeRate->setDisplayFormat(QStringLiteral(",#.####"));
    exchangeRate->setGeometry(204, 24, 90, 24);
    TEntryForm::MakeLabel(QStringLiteral("外币金额："), group, 296, 24, 70);
    foreignCurrency = TEntryForm::MakeAmount(group, QStringLiteral("txtForeignCurrency"));
    foreignCurrency->setDisplayFormat(QStringLiteral(",#.###"));
    foreignCurrency->setGeometry(368, 24, 108, 24);
    return group;
}

QGroupBox *MakeAdvanceGroup(QWidget *window, TPickCombo *&applyTo)
{
    auto *group = new QGroupBox(QStringLiteral("高级"), window);
    group->setObjectName(QStringLiteral("groupAdvance"));
    group->setGeometry(8, 260, 494, 60);
    TEntryForm::MakeLabel(QStringLiteral("分配到："), group, 6, 24);
    applyTo = TEntryForm::MakeCombo(group, QStringLiteral("cboApplyTo"), true, 40);
    applyTo->setGeometry(72, 24, 150, 24);
    return group;
}

QListWidget *MakeNoteMatchList(QWidget *window, const QRect &geometry, const std::function<void()> &pick)
{
    auto *list = new QListWidget(window);
    list->setObjectName(QStringLiteral("lstNoteMatch"));
    list->setGeometry(geometry);
    list->hide();
    QObject::connect(list, &QListWidget::itemDoubleClicked, window, [pick] { pick(); });
    return list;
}

void ShowNoteMatches(QWidget *window, QLineEdit *note, QListWidget *list, const std::function<QStringList()> &values)
{
    list->move(note->mapTo(window, QPoint(0, note->height())));
    list->setFixedWidth(note->width());
    list->show();
    list->raise();
    RunCommand([&] { ShowSuggestions(list, values()); });
}

bool TakeNoteMatch(QListWidget *list, QLineEdit *note)
{
    QListWidgetItem *item = list->currentItem();
    if (!item || !item->isSelected())
        return false;
    note->setText(item->text());
    list->hide();
    return true;
}

bool NoteMatchKey(QObject *watched, QEvent *event, QLineEdit *note, QListWidget *list,
                  const std::function<void()> &pick)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const int key = static_cast<QKeyEvent *>(event)->key();
    if (watched == note && note->hasFocus()) {
        if (key != Qt::Key_Down || list->isHidden())
            return false;
        list->setFocus();
        if (list->count() > 0)
            list->setCurrentRow(0);
        return true;
    }
    if (watched != list)
        return false;
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        pick();
        return true;
    }
    if (key == Qt::Key_Backspace) {
        list->hide();
        note->setFocus();
        note->deselect();
        return true;
    }
    return false;
}

void FieldExit(TMoney *engine, QWidget *field, bool currencyChosen, TNumericEdit *foreignCurrency,
               TNumericEdit *exchangeRate, TNumericEdit *money)
{
    engine->InputValid = true;
    if (TEntryForm::ShowApostropheRefusal(field))
        engine->InputValid = false;
    if (field == foreignCurrency && currencyChosen)
        money->setValue(foreignCurrency->value() * exchangeRate->value());
    if (!engine->InputValid)
        TFieldExit::ReturnFocus(field);
}

QString NoRateMessage()
{
    return QStringLiteral("您选择了外币种类，但是没有输入汇率，\r\n请输入汇率或者删除选择的外币种类。");
}

QString NoForeignAmountMessage()
{
    return QStringLiteral("您选择了外币种类，但是没有输入外币金额，\r\n请输入外币金额，\r\n"
                          "或者设置外币种类为空，取消外币输入。");
}

bool ForeignAmountGiven(QWidget *window, TNumericEdit *exchangeRate, TNumericEdit *foreignCurrency, int messageFlags)
{
    if (exchangeRate->value() == 0.0) {
        Msg::information(NoRateMessage(), window, messageFlags);
        exchangeRate->setFocus();
        return false;
    }
    if (foreignCurrency->value() == 0.0) {
        Msg::information(NoForeignAmountMessage(), window, messageFlags);
        foreignCurrency->setFocus();
        return false;
    }
    return true;
}

QString AmountRangeMessage()
{
    return QStringLiteral("外币金额乘以汇率得出的金额超出了金额的范围，\r\n"
                          "金额最大为999,999,999,999.0001，最小为-999,999,999,999.0001，\r\n"
                          "请修改汇率或者外币金额。");
}

bool DeriveAmount(QWidget *window, TNumericEdit *exchangeRate, TNumericEdit *foreignCurrency, TNumericEdit *money)
{
    const double amount = foreignCurrency->value() * exchangeRate->value();
    if (!(std::fabs(amount) <= TEntryForm::MaxAmount)) {
        Msg::information(AmountRangeMessage(), window);
        foreignCurrency->setFocus();
        foreignCurrency->selectAll();
        return false;
    }
    money->setValue(amount);
    return true;
}

void ClearForNextEntry(QWidget *date, TNumericEdit *money, QLineEdit *note, TPickCombo *currencyMark,
                       TNumericEdit *exchangeRate, TNumericEdit *foreignCurrency)
{
    date->setFocus();
    TFieldExit::SelectWholeText(date); // typing replaces the date
    money->setValue(0);
    note->clear();
    currencyMark->setCurrentIndex(-1);
    currencyMark->setEditText(QString());
    exchangeRate->setValue(0);
    foreignCurrency->setValue(0);
}

} // namespace LedgerFields
