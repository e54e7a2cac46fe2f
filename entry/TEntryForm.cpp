#include "entry/TEntryForm.h"

#include "platform/Messages.h"
#include "platform/TApplication.h"
#include "platform/TDBGrid.h"
#include "platform/TDateEdit.h"
#include "platform/TFieldExit.h"
#include "platform/TListWidgets.h"
#include "platform/TNumericEdit.h"
#include "platform/TPickCombo.h"
#include "platform/TextRules.h"
#include "platform/ValueText.h"
#include "store/uMainClass.h"
#include "store/uMoney.h"
#include "store/uUser.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>

TEntryForm::TEntryForm(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      TTaggedBinding(this)
{
    setModal(true);
    m_exit = new TFieldExit(this);
    connect(m_exit, &TFieldExit::exited, this, &TEntryForm::fieldExit);
}

TEntryForm::~TEntryForm()
{
    if (m_filtering)
        qApp->removeEventFilter(this);
}

void TEntryForm::BindColumn(QWidget *control, int tag)
{
    control->setProperty("tag", tag);
    m_bound.append(control);
}

QWidget *TEntryForm::FindControlByTag(int tag) const
{
    for (const QPointer<QWidget> &w : m_bound)
        if (w && w->property("tag").toInt() == tag)
            return w;
    return nullptr;
}

QList<QWidget *> TEntryForm::BoundControls() const
{
    QList<QWidget *> list;
    for (const QPointer<QWidget> &w : m_bound)
        if (w)
            list.append(w);
    return list;
}

QString TEntryForm::EntryCaption(const QString &moduleTitle, int editMode, int counter)
{
    const QString head = QStringLiteral("墨蕨账簿-") + moduleTitle;
    if (editMode == 1001)
        return head + QStringLiteral("-修改记录");
    QString caption = head + QStringLiteral("-增加记录");
    if (counter > 1)
        caption += QStringLiteral("-输入第") + QString::number(counter) + QStringLiteral("记录");
    return caption;
}

bool TEntryForm::ConfirmZeroAmount(double amount, QWidget *amountField)
{
    if (amount != 0.0)
        return true;
    if (Msg::question(QStringLiteral("请确认是否要输入一条金额为零的记录？"), Msg::No) == Msg::Yes)
        return true;
    if (amountField)
        amountField->setFocus(Qt::OtherFocusReason);
    return false;
}

QString TEntryForm::NotANumberMessage()
{
    return QStringLiteral("输入的金额不是有效的数字，请重新输入。");
}

bool TEntryForm::RefuseNotANumber(TNumericEdit *field)
{
    if (field->hasValidNumber())
        return false;
    Msg::information(NotANumberMessage(), field->window());
    field->setFocus(Qt::OtherFocusReason);
    field->selectAll();
    return true;
}

namespace {

// An end of a range as the user reads it: grouped by thousands, up to four decimals, written from
// the decimal text of the number ("999,999,999,999.0001", "-99,999,999").
QString RangeEndText(double value)
{
    QString text = QString::number(value, 'f', 4);
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    const qsizetype point = text.indexOf(QLatin1Char('.'));
    const qsizetype digitsFrom = text.startsWith(QLatin1Char('-')) ? 1 : 0;
    for (qsizetype at = (point < 0 ? text.size() : point) - 3; at > digitsFrom; at -= 3)
        text.insert(at, QLatin1Char(','));
    return text;
}

} // namespace

QString TEntryForm::BeyondRangeMessage(double minimum, double maximum)
{
    return QStringLiteral("输入的金额超出了金额的范围，\r\n金额最大为%1，最小为%2，\r\n请重新输入。")
        .arg(RangeEndText(maximum), RangeEndText(minimum));
}

bool TEntryForm::RefuseBeyondRange(TNumericEdit *field, double minimum, double maximum)
{
    if (!field->isBeyond(minimum, maximum))
        return false;
    Msg::information(BeyondRangeMessage(minimum, maximum), field->window());
    field->setFocus(Qt::OtherFocusReason);
    field->selectAll();
    return true;
}

bool TEntryForm::RefuseBadAmount(TNumericEdit *field, double minimum, double maximum)
{
    // A number too long to be read at all is beyond the range, not "no number".
    return RefuseBeyondRange(field, minimum, maximum) || RefuseNotANumber(field);
}

bool TEntryForm::ShowApostropheRefusal(const QWidget *field)
{
    if (!TFieldExit::FieldText(field).contains(QLatin1Char('\'')))
        return false;
    // Over the field's window, which gets the focus back when the box closes.
    Msg::information(QStringLiteral("输入的内容中有不合法字符，请重新输入。"), const_cast<QWidget *>(field)->window());
    return true;
}

bool TEntryForm::AppendToPickList(QComboBox *combo, const QString &text, const QString &prefix, const QString &key,
                                  bool reload)
{
    const QString name = text.trimmed(); // "A " is the name "A"
    // A name list.ini would not give back as typed stays in its record but joins no list.
    if (name.isEmpty() || !TextRules::PickListItemProblem(name).isEmpty() || key.isEmpty())
        return false;
    AppMain->AppendListItem(name, prefix, key, CurrentUser->ListIni);
    if (reload)
        FillCombo(combo, TMain::ListItems(prefix, key, CurrentUser->ListIni), false);
    return true;
}

bool TEntryForm::SaveThroughEngine(TMoney *engine, bool setupColumns)
{
    return RunCommand([engine, setupColumns] {
        engine->SaveFormAndReopen();
        if (setupColumns)
            engine->SetupGridColumns();
    });
}

void TEntryForm::LoadRowUnderCursor(TMoney *engine)
{
    if (!engine->Grid || engine->Grid->currentSourceRow() < 0)
        engine->FieldDefs[1].CurrentValue = NullValue();
    engine->LoadRowFromGrid();
}

void TEntryForm::SaveAndNext(TMoney *engine, bool quit, QWidget *date, TNumericEdit *amount, QLineEdit *note,
                             const QString &moduleTitle)
{
    if (auto *typedDate = qobject_cast<TDateEdit *>(date); typedDate && typedDate->RefuseImpossibleDate())
        return;
    if (RefuseBadAmount(amount) || !ConfirmZeroAmount(amount->value(), amount))
        return;
    if (!SaveThroughEngine(engine, true))
        return; // the window stays open with its contents
    if (quit) {
        accept();
        return;
    }
    date->setFocus();
    TFieldExit::SelectWholeText(date); // typing replaces the date
    amount->setValue(0);
    note->clear();
    ++RecordCounter;
    setWindowTitle(EntryCaption(moduleTitle, emAdd, RecordCounter));
}

void TEntryForm::WatchExit(QWidget *field)
{
    m_exit->Watch(field);
}

void TEntryForm::KeepEnter(QWidget *field)
{
    m_keepEnter.append(field);
}

void TEntryForm::MoveOnEnter(QWidget *button)
{
    m_moveOnEnter.append(button);
}

void TEntryForm::NoAutoDefault(QPushButton *button)
{
    button->setAutoDefault(false);
    button->setDefault(false);
}

void TEntryForm::FinishSetup()
{
    const auto buttons = findChildren<QPushButton *>();
    for (QPushButton *b : buttons)
        NoAutoDefault(b);
}

void TEntryForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!m_filtering) {
        qApp->installEventFilter(this);
        m_filtering = true;
    }
    if (!event->spontaneous())
        FormShow();
}

void TEntryForm::done(int result)
{
    FormClose();
    QDialog::done(result);
}

void TEntryForm::hideEvent(QHideEvent *event)
{
    if (m_filtering) {
        qApp->removeEventFilter(this);
        m_filtering = false;
    }
    QDialog::hideEvent(event);
}

bool TEntryForm::IsEnterField(const QWidget *w) const
{
    for (const QPointer<QWidget> &toggle : m_moveOnEnter)
        if (toggle == w)
            return true;
    for (const QPointer<QWidget> &kept : m_keepEnter)
        if (kept && (kept == w || kept->isAncestorOf(w)))
            return false;
    for (const QWidget *p = w; p && p != this; p = p->parentWidget())
        if (qobject_cast<const QLineEdit *>(p) || qobject_cast<const QComboBox *>(p)
            || qobject_cast<const QAbstractSpinBox *>(p))
            return true;
    return false;
}

bool TEntryForm::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
        return QDialog::eventFilter(watched, event);
    auto *w = static_cast<QWidget *>(watched);
    // Each key press once, at the widget that has the focus in this window.
    if (w != QApplication::focusWidget() || w->window() != this)
        return QDialog::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    FormKeyDown(key);
    const bool enter = (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
        && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
    if (enter && IsEnterField(w)) {
        QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
        QCoreApplication::sendEvent(this, &tab);
        return true;
    }
    // Enter on a focused button presses it, as the space bar does.
    if (enter && !key->isAutoRepeat()) {
        if (auto *button = qobject_cast<QPushButton *>(w); button && button->isEnabled()) {
            button->click();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

QLabel *TEntryForm::MakeLabel(const QString &text, QWidget *parent, int x, int y, int w)
{
    auto *label = new QLabel(text, parent);
    label->setGeometry(x, y, w, 22);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

QLabel *TEntryForm::MakeNote(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, QColor(0x80, 0x00, 0x00)); // maroon
    label->setPalette(pal);
    label->setWordWrap(true);
    return label;
}

QLineEdit *TEntryForm::MakeEdit(QWidget *parent, const QString &name, int maxLength)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setMaxLength(maxLength);
    return edit;
}

TNumericEdit *TEntryForm::MakeAmount(QWidget *parent, const QString &name)
{
    auto *edit = new TNumericEdit(parent);
    edit->setObjectName(name);
    return edit;
}

TPickCombo *TEntryForm::MakeCombo(QWidget *parent, const QString &name, bool typing, int maxLength)
{
    auto *combo = new TPickCombo(parent);
    combo->setObjectName(name);
    combo->SetTyping(typing, maxLength);
    return combo;
}
