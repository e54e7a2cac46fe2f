#include "platform/TNumericEdit.h"

#include "platform/FormatFloat.h"
#include "platform/ValueText.h"

#include <QRegularExpression>

TNumericEdit::TNumericEdit(QWidget *parent) : TLimitedEdit(parent)
{
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    connect(this, &QLineEdit::textChanged, this, [this] {
        if (!m_setting)
            m_hasValue = false; // edited: the text is the value now
    });
}

bool TNumericEdit::acceptsText(const QString &text) const
{
    static const QRegularExpression pattern(QStringLiteral("^\\s*-?[0-9,]*(\\.[0-9]*)?\\s*$"));
    return pattern.match(text).hasMatch();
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

bool TNumericEdit::isBlank() const
{
    return !m_hasValue && text().trimmed().isEmpty();
}

void TNumericEdit::setBlank()
{
    clear();
}

bool TNumericEdit::isNumber() const
{
    double v = 0;
    return m_hasValue || parse(&v);
}

bool TNumericEdit::hasValidNumber() const
{
    return isBlank() || isNumber();
}

bool TNumericEdit::isBeyond(double minimum, double maximum) const
{
    double v = 0;
    if (m_hasValue || parse(&v)) {
        v = value();
        return !(v >= minimum && v <= maximum);
    }
    // Digits that no double holds: a whole part of hundreds of digits (a fraction of hundreds of
    // zeros is no number at all).
    QString t = text().trimmed();
    t.remove(QLatin1Char(','));
    static const QRegularExpression huge(QStringLiteral("^-?0*[1-9][0-9]*(\\.[0-9]*)?$"));
    return huge.match(t).hasMatch();
}
