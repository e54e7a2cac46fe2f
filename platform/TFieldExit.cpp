#include "platform/TFieldExit.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QLineEdit>
#include <QTimer>

namespace {
// Set while a refused field takes the focus back.
int g_returningFocus = 0;
} // namespace

TFieldExit::TFieldExit(QObject *parent) : QObject(parent) {}

void TFieldExit::Watch(QWidget *field)
{
    field->installEventFilter(this);
}

bool TFieldExit::IsExit(const QWidget *field, const QFocusEvent *event)
{
    if (g_returningFocus > 0)
        return false;
    switch (event->reason()) {
    case Qt::TabFocusReason:
    case Qt::BacktabFocusReason:
    case Qt::MouseFocusReason:
    case Qt::OtherFocusReason:
    case Qt::ShortcutFocusReason:
        break;
    default:
        return false; // another window, a popup, a menu bar
    }
    const QWidget *next = QApplication::focusWidget();
    if (!next || next == field || field->isAncestorOf(next))
        return false;
    return next->window() == field->window();
}

void TFieldExit::SelectWholeText(QWidget *field)
{
    if (auto *edit = qobject_cast<QLineEdit *>(field))
        edit->selectAll();
    else if (auto *combo = qobject_cast<QComboBox *>(field)) {
        if (combo->lineEdit())
            combo->lineEdit()->selectAll();
    } else if (auto *spin = qobject_cast<QAbstractSpinBox *>(field))
        spin->selectAll();
}

void TFieldExit::ReturnFocus(QWidget *field)
{
    ++g_returningFocus;
    field->setFocus(Qt::OtherFocusReason);
    --g_returningFocus;
    SelectWholeText(field);
    // The field's own focus-out handling, which may still be running, drops the selection; and
    // after a message box the window system gives the window its focus back only later, so the
    // field may not have the focus yet: it is its window's focus field, which gets it then.
    QTimer::singleShot(0, field, [field] {
        if (field->window()->focusWidget() == field)
            SelectWholeText(field);
    });
}

QString TFieldExit::FieldText(const QWidget *field)
{
    if (auto *edit = qobject_cast<const QLineEdit *>(field))
        return edit->text();
    if (auto *combo = qobject_cast<const QComboBox *>(field))
        return combo->currentText();
    if (auto *spin = qobject_cast<const QAbstractSpinBox *>(field))
        return spin->text();
    return QString();
}

bool TFieldExit::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusOut) {
        auto *field = qobject_cast<QWidget *>(watched);
        if (field && IsExit(field, static_cast<QFocusEvent *>(event)))
            Q_EMIT exited(field);
    }
    return QObject::eventFilter(watched, event);
}
