/*
 * Formats a double by a pattern of up to three sections separated by semicolons: positive,
 * negative and zero. The pattern is split and each section needed is parsed into literals and
 * digit limits; the value is then rounded to a plain digit string, and the section is laid out
 * around it. The section is chosen after rounding, so a value that rounds to zero is treated as
 * zero. Rounding goes through whole ten-thousandths in a qint64, the unit the saturating helpers
 * also suit.
 */
#include "platform/FormatFloat.h"

#include <QStringList>
#include <cmath>
#include <limits>

namespace {

struct Section {
    QString prefix; // literal text before the first digit placeholder
    QString suffix; // literal text after the last digit placeholder
    bool grouping = false;
    int minInt = 0;  // digits of the whole part always shown
    int minFrac = 0; // decimals always shown
    int maxFrac = 0; // decimals shown at most
    bool hasDigits = false;
};

// Quote marks stay in the pieces because parseSection needs them to tell literals from
// placeholders; a semicolon inside quotes does not split. The result has at least one entry, even
// for an empty pattern.
QStringList splitSections(const QString &pattern)
{
    QStringList sections;
    QString current;
    QChar quote;
    for (const QChar c : pattern) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            current += c;
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
            current += c;
        } else if (c == QLatin1Char(';')) {
            sections << current;
            current.clear();
        } else {
            current += c;
        }
    }
    sections << current;
    return sections;
}

Section parseSection(const QString &text)
{
    Section s;
    QString literal;
    bool afterPoint = false;
    bool seenZeroInt = false;
    int fracPos = 0;
    QChar quote;
    for (const QChar c : text) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            else
                literal += c;
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
            continue;
        }
        if (c == QLatin1Char('0') || c == QLatin1Char('#')) {
            if (!s.hasDigits) {
                s.prefix = literal;
                s.hasDigits = true;
            }
            literal.clear(); // literals between placeholders are not kept
            if (afterPoint) {
                ++fracPos;
                s.maxFrac = fracPos;
                if (c == QLatin1Char('0'))
                    s.minFrac = fracPos;
            } else {
                if (c == QLatin1Char('0'))
                    seenZeroInt = true;
                // Once a 0 has been seen, later # places count as required too: "#,##0" gives
                // minInt 1, while "0##" gives 3.
                if (seenZeroInt)
                    ++s.minInt;
            }
        } else if (c == QLatin1Char('.') && !afterPoint) {
            afterPoint = true;
            // A point may open the number: ".00" has no whole-part placeholder, so minInt stays 0
            // and 0.5 shows as ".50".
            if (!s.hasDigits) {
                s.prefix = literal;
                s.hasDigits = true;
                literal.clear();
            }
        } else if (c == QLatin1Char(',')) {
            s.grouping = true;
        } else {
            literal += c;
        }
    }
    // Without a placeholder the whole literal goes into prefix, which formatSection returns alone,
    // without digits or sign.
    if (s.hasDigits)
        s.suffix = literal;
    else
        s.prefix = literal;
    return s;
}

// The rounded magnitude as decimal digits with `decimals` implied decimals.
QString roundedDigits(double value, int decimals, bool *negative)
{
    const double magnitude = std::fabs(value);
    // Below this limit the value times 10000 stays under 9.0e18 and fits a qint64.
    if (magnitude < 9.0e14) {
        qint64 t = ToTenThousandths(value);
        int shownDecimals = 4;
        if (decimals < 4) {
            qint64 div = 1;
            for (int i = decimals; i < 4; ++i)
                div *= 10;
            qint64 q = t / div;
            const qint64 r = t % div;
            // Halves round away from zero. For t = 10050 and two decimals, div is 100, q is 100
            // and r is 50, so q becomes 101, shown as 1.01. Since t / div truncates toward zero,
            // the step follows the sign of t.
            if (2 * (r < 0 ? -r : r) >= div)
                q += (t < 0 ? -1 : 1);
            t = q;
            shownDecimals = decimals;
        }
        *negative = t < 0;
        QString digits = QString::number(t < 0 ? -t : t);
        // Only four decimals are computed; places beyond them are filled with zeros.
        if (decimals > shownDecimals)
            digits += QString(decimals - shownDecimals, QLatin1Char('0'));
        return digits;
    }
    // Beyond the currency range: plain decimal rounding of the double.
    QString text = QString::number(magnitude, 'f', decimals);
    text.remove(QLatin1Char('.'));
    *negative = value < 0;
    return text;
}

QString groupThousands(const QString &digits)
{
    QString out;
    const int n = digits.size();
    for (int i = 0; i < n; ++i) {
        // Commas fall where a multiple of three digits remains: "1234567" gets them before i = 1
        // and i = 4. The test i > 0 prevents a leading comma for "123456".
        if (i > 0 && (n - i) % 3 == 0)
            out += QLatin1Char(',');
        out += digits.at(i);
    }
    return out;
}

QString formatSection(const Section &s, const QString &digitsIn, bool negative)
{
    if (!s.hasDigits)
        return s.prefix;
    QString digits = digitsIn;
    // Padding guarantees at least one whole digit before the split. With maxFrac 2, "5" becomes
    // "005", split into "0" and "05". The whole part is then stripped of zeros and refilled to
    // minInt, giving "0.05" for "0.00" but ".05" for "#.00".
    if (digits.size() < s.maxFrac + 1)
        digits = QString(s.maxFrac + 1 - digits.size(), QLatin1Char('0')) + digits;
    QString whole = digits.left(digits.size() - s.maxFrac);
    QString frac = digits.right(s.maxFrac);
    int lead = 0;
    while (lead < whole.size() && whole.at(lead) == QLatin1Char('0'))
        ++lead;
    whole = whole.mid(lead);
    if (whole.size() < s.minInt)
        whole = QString(s.minInt - whole.size(), QLatin1Char('0')) + whole;
    int end = frac.size();
    while (end > s.minFrac && frac.at(end - 1) == QLatin1Char('0'))
        --end;
    frac.truncate(end);
    QString out = s.prefix;
    if (negative)
        out += QLatin1Char('-');
    out += s.grouping ? groupThousands(whole) : whole;
    if (!frac.isEmpty())
        out += QLatin1Char('.') + frac;
    out += s.suffix;
    return out;
}

bool allZero(const QString &digits)
{
    for (const QChar c : digits)
        if (c != QLatin1Char('0'))
            return false;
    return true;
}

} // namespace

qint64 ToTenThousandths(double value)
{
    if (std::isnan(value))
        return 0;
    const double scaled = value * 10000.0;
    // The bound lies just under the qint64 limit, so llround cannot overflow; larger values and
    // infinities clamp to the limit on their side.
    if (!std::isfinite(scaled) || std::fabs(scaled) >= 9.2e18)
        return value < 0 ? std::numeric_limits<qint64>::min() : std::numeric_limits<qint64>::max();
    return std::llround(scaled);
}

qint64 SaturatingAdd(qint64 a, qint64 b)
{
    qint64 sum = 0;
    // A sum overflows only when both operands have the same sign, so the sign of b tells which
    // limit was passed.
    if (__builtin_add_overflow(a, b, &sum))
        return b < 0 ? std::numeric_limits<qint64>::min() : std::numeric_limits<qint64>::max();
    return sum;
}

qint64 SaturatingSub(qint64 a, qint64 b)
{
    qint64 difference = 0;
    // A difference overflows only when the signs differ: a positive b then means the result fell
    // below the minimum.
    if (__builtin_sub_overflow(a, b, &difference))
        return b > 0 ? std::numeric_limits<qint64>::min() : std::numeric_limits<qint64>::max();
    return difference;
}

QString FormatFloatPattern(double value, const QString &pattern)
{
    if (std::isnan(value))
        return QString();
    const QStringList texts = splitSections(pattern);
    const Section positive = parseSection(texts.at(0));
    bool negative = false;
    QString digits = roundedDigits(value, positive.maxFrac, &negative);
    // An empty third section is ignored, and zero falls back to the first.
    if (texts.size() >= 3 && !texts.at(2).isEmpty() && allZero(digits))
        return formatSection(parseSection(texts.at(2)), QStringLiteral("0"), false);
    if (negative && texts.size() >= 2 && !texts.at(1).isEmpty()) {
        const Section neg = parseSection(texts.at(1));
        // Rounded again because this section may show a different number of decimals. The sign is
        // passed as false, so the section's own literals must mark it: -1.5 with "0.00;(0.00)"
        // gives "(1.50)".
        digits = roundedDigits(value, neg.maxFrac, &negative);
        return formatSection(neg, digits, false);
    }
    if (allZero(digits))
        negative = false;
    return formatSection(positive, digits, negative);
}
