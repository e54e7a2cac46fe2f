#include "store/TKeywordFilter.h"

#include "platform/TRowSet.h"

#include <QByteArrayView>

#include <cstring>
#include <string_view>

namespace {

char LowerAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

// Whether `text` holds `needle` (letters A–Z of the text lowered when `folds`). In valid UTF-8 a
// byte match starts and ends on character boundaries: the needle begins with no continuation
// byte and is whole.
bool Holds(QByteArrayView text, const QByteArray &needle, bool folds)
{
    const qsizetype n = needle.size();
    if (n > text.size())
        return false;
    if (!folds)
        return std::string_view(text.data(), size_t(text.size())).find(std::string_view(needle.data(), size_t(n)))
            != std::string_view::npos;
    const char *t = text.data();
    const char *k = needle.constData();
    for (qsizetype at = 0, last = text.size() - n; at <= last; ++at) {
        qsizetype i = 0;
        while (i < n && LowerAscii(t[at + i]) == k[i])
            ++i;
        if (i == n)
            return true;
    }
    return false;
}

} // namespace

bool TKeywordFilter::Supported(const QString &keyword)
{
    if (keyword.isEmpty() || !keyword.isValidUtf16())
        return false;
    for (const QChar c : keyword) {
        const char16_t u = c.unicode();
        // Wildcards; the zero SQLite ends the text at; what SQLite reads broken text as.
        if (u == u'%' || u == u'_' || u == 0 || u == 0xFFFD || u == 0xFFFE || u == 0xFFFF)
            return false;
    }
    return true;
}

TKeywordFilter::TKeywordFilter(const QString &keyword) : m_needle(keyword.toUtf8())
{
    for (char &c : m_needle) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))
            m_folds = true;
        c = LowerAscii(c);
    }
}

std::shared_ptr<const TRowSet> TKeywordFilter::Filter(const TRowSet &rows, int column) const
{
    if (column < 0 || column >= rows.columnCount())
        return nullptr;
    auto found = std::make_shared<TRowSet>(rows.columnNames());
    for (int r = 0, n = rows.rowCount(); r < n; ++r) {
        switch (rows.type(r, column)) {
        case TRowSet::Null:
            continue; // null like anything is null: never picked
        case TRowSet::Text:
            break;
        default:
            return nullptr; // a number or bytes: the statement turns it into a text of its own
        }
        const QByteArrayView text = rows.bytes(r, column);
        if (text.isEmpty())
            continue;
        // SQLite reads a text up to its first zero byte, and broken UTF-8 as other characters
        // than its bytes say.
        if (std::memchr(text.data(), 0, size_t(text.size())) || !text.isValidUtf8())
            return nullptr;
        if (Holds(text, m_needle, m_folds))
            found->appendRowOf(rows, r);
    }
    return found;
}
