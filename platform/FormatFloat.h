#pragma once
// Display formats of number columns and amounts, the program's own number-format engine.
//
// A pattern is made of:
//   "0"  a digit that is always shown;
//   "#"  a digit shown only when significant;
//   "."  the decimal point (the first one; digits after it are the decimals);
//   ","  anywhere in the pattern: group the whole part by thousands with ",";
//   ";"  separates sections: positive;negative;zero (the negative section is written
//        without a minus sign, the zero section is used when the rounded value is 0);
//   '...' or "..." literal text; every other character stands as it is ("%" too: the
//        value is not multiplied by 100).
// Examples: ",#0.00" shows 1234.5 as "1,234.50"; ",#" shows 0 as "" and 1234 as "1,234";
// ",#0.00%" shows 80 as "80.00%"; ",#.###" shows 1234.5 as "1,234.5".
//
// The value is treated as a currency amount: it is turned into ten-thousandths first, and
// the shown decimals are rounded half away from zero (2.675 shows as "2.68" with two
// decimals). The output is the same whatever the system locale: "," groups, "." is the
// decimal point, "-" the sign.
#include <QString>

QString FormatFloatPattern(double value, const QString &pattern);

// Rounding helpers shared by the amounts of the program.
// Half away from zero to a whole number of ten-thousandths (the currency unit).
// Beyond the 64-bit range (and for infinities) the value is clamped to the nearest end; NaN is 0.
qint64 ToTenThousandths(double value);
// Sums and differences of amounts that stop at the ends of the 64-bit range instead of wrapping.
qint64 SaturatingAdd(qint64 a, qint64 b);
qint64 SaturatingSub(qint64 a, qint64 b);
