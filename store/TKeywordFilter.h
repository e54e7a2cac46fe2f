#pragma once
// The rows of a row set whose text in one column holds a keyword, as the statement
// `<column> like '%<keyword>%'` picks them: letters A–Z match in either case, every other
// character only itself, a null never. A note search over a table whose rows are all in memory
// and unchanged is answered from them instead of reading the table again.
//
// Only what can be matched on the bytes exactly as SQLite matches characters is done here:
// a keyword without the wildcards "%" and "_" (and without the replacement character, which
// SQLite also reads for broken text), in cells that are nulls or UTF-8 texts without a zero
// byte. Anything else is told by a nullptr, and the statement is run instead.
#include <QString>

#include <memory>

class TRowSet;

class TKeywordFilter {
public:
    // False for a keyword the filter cannot match as the statement would (nothing is matched).
    static bool Supported(const QString &keyword);

    explicit TKeywordFilter(const QString &keyword);

    // The rows whose cell in `column` holds the keyword, in their order, with every column;
    // nullptr where a cell of that column is neither null nor a plain UTF-8 text.
    std::shared_ptr<const TRowSet> Filter(const TRowSet &rows, int column) const;

private:
    QByteArray m_needle;  // UTF-8, letters A–Z lowered
    bool m_folds = false; // the keyword has letters A–Z or a–z
};
