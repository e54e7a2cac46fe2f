/*
 * Looks characters up in the GBK table and words the refusals. PickListItemProblem runs its checks
 * in a fixed order, GBK first, then quotes, then line breaks, and returns the first message that
 * applies. The functions here only read the text they are given.
 */
#include "platform/TextRules.h"

#include "platform/GbkCodec.h"

namespace TextRules {

QString FirstNonGbk(const QString &text)
{
    const quint32 *table = GbkCodec::characterTable();
    // A table entry holds the byte count in its high half and the GBK bytes in its low half. This
    // one, a single '?', marks a character without a GBK form.
    const quint32 question = (1u << 16) | quint32('?');
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            return text.mid(i, 2);
        if (c.isSurrogate())
            return QString(c);
        // A typed '?' has that same entry, so it is excepted here.
        if (c != QLatin1Char('?') && table[c.unicode()] == question)
            return QString(c);
    }
    return QString();
}

QString NonGbkMessage(const QString &character)
{
    const char32_t code = character.size() == 2 && character.at(0).isHighSurrogate()
        ? QChar::surrogateToUcs4(character.at(0), character.at(1))
        : (character.isEmpty() ? 0 : character.at(0).unicode());
    // Padded to at least four digits: 0xE9 gives U+00E9, 0x20BB7 gives U+20BB7.
    const QString codePoint = QStringLiteral("U+%1").arg(uint(code), 4, 16, QLatin1Char('0')).toUpper();
    return QStringLiteral("输入的内容中的字符\"") + character + QStringLiteral("\"（") + codePoint
        + QStringLiteral("）无法保存，\r\n请删除或者换用其他字符后重新输入。");
}

QString QuoteMessage(const QString &quote)
{
    return QStringLiteral("列表内容中不能有引号（") + quote + QStringLiteral("），请重新输入。");
}

QString LineBreakMessage()
{
    return QStringLiteral("列表内容中不能有换行，请重新输入。");
}

QString PickListItemProblem(const QString &item)
{
    const QString bad = FirstNonGbk(item);
    if (!bad.isEmpty())
        return NonGbkMessage(bad);
    for (const QChar quote : {QLatin1Char('"'), QLatin1Char('\'')})
        if (item.contains(quote))
            return QuoteMessage(QString(quote));
    if (item.contains(QLatin1Char('\n')) || item.contains(QLatin1Char('\r')))
        return LineBreakMessage();
    return QString();
}

} // namespace TextRules
