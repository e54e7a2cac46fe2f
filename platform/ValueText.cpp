/*
 * Turns variants into text by the type they hold, and reads number text back. ValueToText settles
 * empty and null values first, then sends floating kinds through FloatToText and converts the
 * others directly. ParseNumberText goes the other way, for numbers only. The functions share no
 * state.
 */
#include "platform/ValueText.h"

#include <QDate>
#include <QDateTime>
#include <cmath>

QString FloatToText(double value)
{
    if (value == 0.0)
        return QStringLiteral("0"); // also -0
    if (!std::isfinite(value))
        return QString::number(value);
    const double magnitude = std::fabs(value);
    if (magnitude >= 1e-5 && magnitude < 1e15) {
        // Fixed notation: round to 15 significant digits, then drop trailing zeros.
        const int intDigits = int(std::floor(std::log10(magnitude))) + 1;
        // Digits before the point and decimals add up to 15: 1234.5 has 4, so 11 decimals. Just
        // below 1e15 the logarithm may round up to 15, which gives -1 decimals; the bound lifts
        // that to 0.
        const int decimals = qBound(0, 15 - intDigits, 20);
        QString text = QString::number(value, 'f', decimals);
        // Without a point the zeros belong to the number: 123456789012340 must keep its last one.
        if (text.contains(QLatin1Char('.'))) {
            int end = text.size();
            while (end > 0 && text.at(end - 1) == QLatin1Char('0'))
                --end;
            if (end > 0 && text.at(end - 1) == QLatin1Char('.'))
                --end;
            text.truncate(end);
        }
        if (text == QLatin1String("-0"))
            return QStringLiteral("0");
        return text;
    }
    return QString::number(value, 'g', 15);
}

bool IsNullValue(const QVariant &v)
{
    // Goes by the held type alone: a variant holding a null QString is not a database NULL.
    return v.isValid() && v.metaType() == QMetaType::fromType<std::nullptr_t>();
}

QVariant NullValue()
{
    return QVariant::fromValue(nullptr);
}

bool IsNumberValue(const QVariant &v)
{
    switch (v.metaType().id()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return true;
    default:
        return false;
    }
}

QString ValueToText(const QVariant &value)
{
    if (!value.isValid() || IsNullValue(value))
        return QString();
    switch (value.metaType().id()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return FloatToText(value.toDouble());
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
        return QString::number(value.toLongLong());
    case QMetaType::UInt:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
    case QMetaType::UShort:
        return QString::number(value.toULongLong());
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case QMetaType::QDate:
        return value.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::QDateTime:
        return value.toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    case QMetaType::QByteArray:
        return QString::fromUtf8(value.toByteArray());
    default:
        return value.toString();
    }
}

bool ParseNumberText(const QString &text, double *value)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return false;
    // Only the fixed form: no locale separators, no hexadecimal, no "inf"/"nan".
    for (const QChar c : t) {
        if (!(c.isDigit() && c.unicode() < 128) && c != QLatin1Char('.') && c != QLatin1Char('-')
            && c != QLatin1Char('+') && c != QLatin1Char('e') && c != QLatin1Char('E'))
            return false;
    }
    bool ok = false;
    const double v = t.toDouble(&ok); // QString::toDouble is locale-independent ("C")
    if (!ok || !std::isfinite(v))
        return false;
    // With a null pointer the call only tests the text; on failure the target keeps its old value.
    if (value)
        *value = v;
    return true;
}
