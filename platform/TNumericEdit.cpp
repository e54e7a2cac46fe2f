#include "platform/TNumericEdit.h"

#include "platform/FormatFloat.h"
#include "platform/ValueText.h"

#include <QRegularExpression>
#include <QValidator>

// The characters a number may be typed with, and the typing limit.
class TNumericValidator : public QValidator {
public:
    explicit TNumericValidator(TNumericEdit *edit) : QValidator(edit), m_edit(edit) {}

    State validate(QString &input, int &) const override
    {
        static const QRegularExpression pattern(QStringLiteral("^\\s*-?[0-9,]*(\\.[0-9]*)?\\s*$"));
        if (!pattern.match(input).hasMatch())
            return Invalid;
        // Over the limit only by what was there already: a shown value may be longer, and
        // deleting from it is always allowed.
        const int limit = m_edit->m_typingLimit;
        if (m_edit->m_userEditing && limit > 0 && input.size() > limit && input.size() > m_edit->m_shownLength)
            return Invalid;
        return Acceptable;
    }

private:
    TNumericEdit *m_edit;
};

TNumericEdit::TNumericEdit(QWidget *parent) : QLineEdit(parent)
{
    setValidator(new TNumericValidator(this));
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    connect(this, &QLineEdit::textChanged, this, [this](const QString &text) {
        m_shownLength = int(text.size());
        if (!m_setting)
            m_hasValue = false; // edited: the text is the value now
    });
}

bool TNumericEdit::parse(double *value) const
{
    QString t = text().trimmed();
    t.remove(QLatin1Char(','));
    return ParseNumberText(t, value);
}

double TNumericEdit::value() const
{
    if (m_hasValue)
        return m_value;
    double v = 0;
    return parse(&v) ? v : 0.0;
}

void TNumericEdit::setValue(double value)
{
    // A value is never shown as blank, even where its format drops a zero (",#.###").
    QString shown = m_displayFormat.isEmpty() ? QString() : FormatFloatPattern(value, m_displayFormat);
    if (!shown.contains(QRegularExpression(QStringLiteral("[0-9]"))))
        shown = FloatToText(value);
    m_setting = true;
    setText(shown);
    m_setting = false;
    m_value = value;
    m_hasValue = true;
}

bool TNumericEdit::isBlank() const { return !m_hasValue && text().trimmed().isEmpty(); }

void TNumericEdit::setBlank() { clear(); }

// Marks the time a user's edit is being handled.
struct TNumericEdit::UserEdit {
    explicit UserEdit(TNumericEdit *e) : edit(e), outer(e->m_userEditing) { edit->m_userEditing = true; }
    ~UserEdit() { edit->m_userEditing = outer; }
    TNumericEdit *edit;
    bool outer;
};

void TNumericEdit::keyPressEvent(QKeyEvent *event)
{
    UserEdit mark(this);
    QLineEdit::keyPressEvent(event);
}

void TNumericEdit::inputMethodEvent(QInputMethodEvent *event)
{
    UserEdit mark(this);
    QLineEdit::inputMethodEvent(event);
}

void TNumericEdit::contextMenuEvent(QContextMenuEvent *event)
{
    UserEdit mark(this);
    QLineEdit::contextMenuEvent(event);
}

void TNumericEdit::dropEvent(QDropEvent *event)
{
    UserEdit mark(this);
    QLineEdit::dropEvent(event);
}

void TNumericEdit::mouseReleaseEvent(QMouseEvent *event)
{
    UserEdit mark(this);
    QLineEdit::mouseReleaseEvent(event);
}

bool TNumericEdit::isNumber() const
{
    double v = 0;
    return m_hasValue || parse(&v);
}

bool TNumericEdit::hasValidNumber() const { return isBlank() || isNumber(); }
