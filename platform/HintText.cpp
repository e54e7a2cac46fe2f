/*
 * Makes rich help text from a hint in a fixed order: the part after the bar is cut out, escaped
 * and given its breaks first, and the colour marks become spans last, so the markup added here is
 * not escaped itself.
 */
#include "platform/HintText.h"

namespace HintText {

QString LongPart(const QString &hint)
{
    const qsizetype bar = hint.indexOf(QLatin1Char('|'));
    // Only the first bar divides: "a|b|c" gives "b|c", and "a|" gives an empty text.
    return bar < 0 ? hint : hint.mid(bar + 1);
}

QString WhatsThis(const QString &hint)
{
    QString text = LongPart(hint).toHtmlEscaped();
    // The pair goes first, or one CRLF would become two breaks.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("<br>"));
    text.replace(QLatin1Char('\r'), QStringLiteral("<br>"));
    text.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
    // A mark holds until the next one; the text starts in the default colour.
    QString out = QStringLiteral("<p style=\"white-space:pre\">");
    bool coloured = false;
    qsizetype from = 0;
    while (from < text.size()) {
        const qsizetype open = text.indexOf(QLatin1Char('['), from);
        const qsizetype close = open < 0 ? -1 : text.indexOf(QLatin1Char(']'), open);
        if (close < 0) {
            out += text.mid(from);
            break;
        }
        const QString mark = text.mid(open + 1, close - open - 1);
        const bool colourMark = mark == QLatin1String("MAROON") || mark == QLatin1String("DEF")
            || mark == QLatin1String("BLACK") || mark == QLatin1String("RED") || mark == QLatin1String("BLUE");
        // Other bracketed text is copied with its brackets, and the scan goes on behind it.
        if (!colourMark) {
            out += text.mid(from, close + 1 - from);
            from = close + 1;
            continue;
        }
        out += text.mid(from, open - from);
        // Spans never nest: "[RED]a[BLUE]b" gives two side by side.
        if (coloured)
            out += QStringLiteral("</span>");
        coloured = mark != QLatin1String("DEF") && mark != QLatin1String("BLACK");
        if (coloured)
            out += QStringLiteral("<span style=\"color:") + mark.toLower() + QStringLiteral("\">");
        from = close + 1;
    }
    if (coloured)
        out += QStringLiteral("</span>");
    return out + QStringLiteral("</p>");
}

} // namespace HintText
