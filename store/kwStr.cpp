#include "store/kwStr.h"

namespace {

bool isCtl(QChar c)
{
    return c.unicode() <= 32;
}

} // namespace

QString TrimCtlLeft(const QString &text)
{
    qsizetype i = 0;
    while (i < text.size() && isCtl(text[i]))
        ++i;
    return text.mid(i);
}

QString TrimCtlRight(const QString &text)
{
    qsizetype n = text.size();
    while (n > 0 && isCtl(text[n - 1]))
        --n;
    return text.left(n);
}

QString TrimCtl(const QString &text)
{
    return TrimCtlLeft(TrimCtlRight(text));
}

int CountWords(const QString &text, const TCharSet &delimiters)
{
    int count = 0;
    bool inWord = false;
    for (QChar c : text) {
        const bool delimiter = delimiters.contains(c);
        if (!delimiter && !inWord)
            ++count;
        inWord = !delimiter;
    }
    return count;
}

QString GetNthWord(int n, const QString &text, const TCharSet &delimiters)
{
    int count = 0;
    qsizetype i = 0;
    while (i < text.size()) {
        while (i < text.size() && delimiters.contains(text[i]))
            ++i;
        if (i >= text.size())
            break;
        const qsizetype start = i;
        while (i < text.size() && !delimiters.contains(text[i]))
            ++i;
        if (++count == n)
            return text.mid(start, i - start);
    }
    return QString();
}

QString KeepDigits(const QString &text)
{
    QString digits;
    for (QChar c : text) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digits.append(c);
    }
    return digits;
}
