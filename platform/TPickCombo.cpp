#include "platform/TPickCombo.h"

#include "platform/TFieldExit.h"
#include "platform/TLimitedEdit.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalBlocker>

TPickCombo::TPickCombo(QWidget *parent) : QComboBox(parent)
{
    setInsertPolicy(QComboBox::NoInsert);
    setMaxVisibleItems(16);
    connect(this, &QComboBox::activated, this, [this](int) { Q_EMIT click(); });
    // A value kept for a box without typing (see KeepText) lasts until an item is selected.
    connect(this, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index >= 0)
            KeepText(QString());
    });
}

void TPickCombo::KeepText(const QString &text)
{
    setProperty(KeptTextProperty, text.isEmpty() ? QVariant() : QVariant(text));
    setPlaceholderText(text);
}

QString TPickCombo::KeptText() const
{
    return property(KeptTextProperty).toString();
}

void TPickCombo::SetTyping(bool typing, int maxLength)
{
    if (typing == isEditable()) {
        if (auto *edit = qobject_cast<TLimitedEdit *>(lineEdit()))
            edit->setTypingLimit(maxLength);
        return;
    }
    const QString text = currentText();
    setEditable(typing);
    setInsertPolicy(QComboBox::NoInsert);
    if (!typing)
        return;
    // The limit holds for typing only: a stored value longer than it is shown whole.
    auto *edit = new TLimitedEdit(this);
    edit->setTypingLimit(maxLength);
    setLineEdit(edit);
    setInsertPolicy(QComboBox::NoInsert);
    lineEdit()->setText(text);
    // QComboBox picks the item equal to the text when the edit is finished and reports that as
    // activated(); here only the user picks.
    disconnect(lineEdit(), &QLineEdit::editingFinished, this, nullptr);
    connect(lineEdit(), &QLineEdit::textEdited, this, [this](const QString &) {
        m_edited = true;
        SyncSelectionToText();
    });
}

void TPickCombo::SelectNone()
{
    if (currentIndex() < 0)
        return;
    const QString typed = currentText();
    setCurrentIndex(-1);
    if (isEditable())
        setEditText(typed);
}

int TPickCombo::FindItemNoCase(const QString &text) const
{
    for (int i = 0; i < count(); ++i)
        if (itemText(i).compare(text, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

bool TPickCombo::SelectItemNoCase(const QString &text)
{
    const int index = FindItemNoCase(text);
    if (index < 0) {
        SelectNone();
        return false;
    }
    setCurrentIndex(index);
    return true;
}

// A user edit: the item equal to the text becomes the selected one, or none; the text and the
// cursor stay as typed.
void TPickCombo::SyncSelectionToText()
{
    if (!isEditable())
        return;
    QLineEdit *edit = lineEdit();
    const QString typed = edit->text();
    const int wanted = FindItemNoCase(typed);
    if (wanted == currentIndex())
        return;
    const int cursor = edit->cursorPosition();
    setCurrentIndex(wanted);
    if (edit->text() != typed)
        edit->setText(typed);
    edit->setCursorPosition(cursor);
}

void TPickCombo::focusOutEvent(QFocusEvent *event)
{
    const bool left = TFieldExit::IsExit(this, event);
    if (isEditable() && left && m_edited) {
        // A typed name is kept without blanks at either end: "A " is the item "A".
        m_edited = false;
        const QString typed = lineEdit()->text();
        if (typed != typed.trimmed())
            lineEdit()->setText(typed.trimmed());
    }
    if (isEditable() && left)
        SyncSelectionToText(); // an inline completion may have finished the text
    QComboBox::focusOutEvent(event);
    if (!left || !isEditable())
        return;
    const QString text = currentText();
    if (!text.isEmpty() && FindItemNoCase(text) < 0)
        Q_EMIT notInList(text);
}

void TPickCombo::keyPressEvent(QKeyEvent *event)
{
    // Enter never selects an item here; whoever owns the window decides what it does.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->ignore();
        return;
    }
    QComboBox::keyPressEvent(event);
}
