#pragma once
// The long part of a control's hint, as the what's-this help shows it: the text after "|" (the
// whole text when it has none), its line breaks kept, and its colour marks ("[MAROON]" up to the
// next "[DEF]" or "[BLACK]") drawn in that colour.
#include <QString>

namespace HintText {

// The long part of a hint "short|long" (the whole hint without "|").
QString LongPart(const QString &hint);
// The long part as rich text for QWidget::setWhatsThis: escaped, "\r\n" and "\r" as line breaks,
// the colour marks as coloured text.
QString WhatsThis(const QString &hint);

} // namespace HintText
