#pragma once
// The faces of printed text: the installed Simplified Chinese faces (Noto Sans CJK SC for the
// lists, Noto Serif CJK SC for the titles, the Song face "宋体" first where a system has it).
//
// A printed file names each glyph it draws by a character (so that its text can be searched and
// copied), and it takes the lowest character the face maps to that glyph. The CJK faces give many
// common ideographs the glyph of a radical of the same shape (支 and ⽀, 页 and ⻚, 一 and ⼀),
// and the radicals come first: a list printed with them would read "⽀出". So the faces are
// registered once more for printing, under a family of their own, with a character map that
// leaves out the radicals (the CJK Radicals Supplement, the Kangxi Radicals and the Kanbun
// marks); such a character, where a text has one, is drawn from the installed face.
#include <QByteArray>
#include <QFont>
#include <QString>

class QRawFont;

namespace PrintFaces {

// The face for printed lists (`serif` false) or titles (`serif` true), in the given weight. A
// family list: the printing face first, then the installed faces it was made from; without any
// installed CJK face, the families by name only (the font system then picks what it has).
QFont Face(bool serif, bool bold);

// The font file (sfnt, TrueType or OpenType outlines) of `font` under the family `family`, with
// the radicals left out of its character map; empty when the font has no table data or no
// Unicode character map.
QByteArray WithoutRadicals(const QRawFont &font, const QString &family, const QString &style);

// Whether the character is one that the printing faces leave out.
bool IsRadical(char32_t c);

} // namespace PrintFaces
