#pragma once
// What a text must be to be kept in the program's own files (list.ini, my.ini: GBK text, one
// value per line) and come back exactly as typed. The database holds any text; names and pick-list
// items that live in those files are checked with these rules before they are stored, and a text
// that breaks one is refused with the message given here, never stored altered.
#include <QString>

namespace TextRules {

// The first character of the text that GBK cannot hold (a whole surrogate pair for a character
// beyond the basic plane, such as "𠮷"); empty when GBK holds every character.
QString FirstNonGbk(const QString &text);
// The refusal of such a character, naming it and its code point.
QString NonGbkMessage(const QString &character);

// The message that refuses a pick-list item, or empty when the item is stored and read back as
// it is: a character GBK cannot hold, a quote (' or ", which the reading would strip or which
// the windows refuse) or a line break (which would end the value).
QString PickListItemProblem(const QString &item);
QString QuoteMessage(const QString &quote);
QString LineBreakMessage();

} // namespace TextRules
