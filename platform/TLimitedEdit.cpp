#include "platform/TLimitedEdit.h"

#include <QValidator>

// The form of the text and the typing limit.
class TLimitValidator : public QValidator {
public:
    explicit TLimitValidator(TLimitedEdit *edit) : QValidator(edit), m_edit(edit) {}

    State validate(QString &input, int &) const override
    {
        if (!m_edit->acceptsText(input))
            return Invalid;
        // Over the limit only by what was there already: a text put in by the program may be
        // longer, and deleting from it is always allowed.
        const int limit = m_edit->m_typingLimit;
        if (m_edit->m_userEditing && limit > 0 && input.size() > limit && input.size() > m_edit->m_shownLength)
            return Invalid;
        return Acceptable;
    }

private:
    TLimitedEdit *m_edit;
};

// Marks the time a user's edit is being handled.
struct TLimitedEdit::UserEdit {
    explicit UserEdit(TLimitedEdit *e) : edit(e), outer(e->m_userEditing) { edit->m_userEditing = true; }
    ~UserEdit() { edit->m_userEditing = outer; }
    TLimitedEdit *edit;
    bool outer;
};

TLimitedEdit::TLimitedEdit(QWidget *parent) : QLineEdit(parent)
{
    setValidator(new TLimitValidator(this));
    connect(this, &QLineEdit::textChanged, this, [this](const QString &text) { m_shownLength = int(text.size()); });
}

bool TLimitedEdit::acceptsText(const QString &) const
{
    return true;
}

void TLimitedEdit::keyPressEvent(QKeyEvent *event)
{
    UserEdit mark(this);
    QLineEdit::keyPressEvent(event);
}

void TLimitedEdit::inputMethodEvent(QInputMethodEvent *event)
{
    UserEdit mark(this);
    QLineEdit::inputMethodEvent(event);
}

void TLimitedEdit::contextMenuEvent(QContextMenuEvent *event)
{
    UserEdit mark(this);
    QLineEdit::contextMenuEvent(event);
}

void TLimitedEdit::dropEvent(QDropEvent *event)
{
    UserEdit mark(this);
    QLineEdit::dropEvent(event);
}

void TLimitedEdit::mouseReleaseEvent(QMouseEvent *event)
{
    UserEdit mark(this);
    QLineEdit::mouseReleaseEvent(event);
}
