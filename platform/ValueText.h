#pragma once
// The one rule by which a stored or computed value becomes text, wherever that happens
// (grid cells without a display format, helper query results, statement values):
//   - empty (invalid) and null values give "";
//   - integers are written in decimal;
//   - floating numbers in the shortest decimal form of at most 15 significant digits,
//     with "." as the decimal point and no exponent for ordinary amounts ("4", "12.5");
//   - dates as YYYY-MM-DD, date-times as YYYY-MM-DD hh:mm:ss;
//   - texts as they stand.
// Nothing here depends on the system locale.
#include <QString>
#include <QVariant>

// Shortest decimal text of a floating number, up to 15 significant digits.
QString FloatToText(double value);

QString ValueToText(const QVariant &value);

// A value that was never set (an invalid QVariant).
inline bool IsEmptyValue(const QVariant &v)
{
    return !v.isValid();
}
// The database NULL (a QVariant holding std::nullptr_t).
bool IsNullValue(const QVariant &v);
QVariant NullValue();
// A number held by the variant (integer or floating kinds; not texts).
bool IsNumberValue(const QVariant &v);

// A number text in the program's fixed form: optional sign, digits, optional "." and
// digits, optional exponent; blanks around it are allowed. No thousands separators.
bool ParseNumberText(const QString &text, double *value);
