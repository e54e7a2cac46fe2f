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
//
// Making a printing face reads and rewrites tens of megabytes of font data (a quarter of a
// second or more each). The build makes them once (the program mojue-print-faces) into the
// program folder's print-faces/, so that even the first preview of a first run finds them made.
// Where those are missing or were made from another release of the installed face, the faces
// are made on a thread of its own soon after the start (TPreparation), and what it made is kept
// in the user's cache folder for the next runs. A file of a printing face, in either folder, is
// trusted only when its trailer names the installed face it was made from (a digest of that
// face's own header, names, metrics and character map) and its bytes are whole (their length and
// check value); anything else is passed over. The printing faces are then registered from those
// files, whose glyphs the font system reads as it needs them.
#include <QByteArray>
#include <QFont>
#include <QString>
#include <memory>

class QRawFont;

namespace PrintFaces {

// The face for printed lists (`serif` false) or titles (`serif` true), in the given weight. A
// family list: the printing face first, then the installed faces it was made from; without any
// installed CJK face, the families by name only (the font system then picks what it has).
// Registers the printing face at its first call in a run (GUI thread), waiting for its
// preparation when that is under way, or preparing it there when none is.
QFont Face(bool serif, bool bold);

// How long after its start the program begins preparing the printing faces.
constexpr int PrepareAfterStartMs = 1000;

// Prepares every printing face on a thread of its own, unless they are prepared or being
// prepared; the destructor stops the preparation after the face at hand and waits for it.
class TPreparation {
public:
    TPreparation();
    ~TPreparation();
    TPreparation(const TPreparation &) = delete;
    TPreparation &operator=(const TPreparation &) = delete;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// One printing face made ready: the file it is kept in, or its bytes where it could not be kept.
struct TPrepared {
    bool ok = false;
    bool fromCache = false;   // taken from a kept file made by an earlier preparation
    bool fromProgram = false; // taken from the file the build made in the program folder
    QString path;
    QByteArray data;
};
// Prepares one printing face on the calling thread (any thread): from the program folder's file
// or else from its kept file where that is sound and made from the installed face, otherwise made
// anew and kept.
TPrepared Prepare(bool serif, bool bold);
// The folder the printing faces are kept in, and the file of one of them.
QString CacheFolder();
QString CacheFile(bool serif, bool bold);
// The program folder's printing faces (made by the build), and the file of one of them.
QString ProgramFolder();
QString ProgramFile(bool serif, bool bold);
// Makes every printing face into `folder` (the build's program folder), each face as a kept file;
// a face already there, sound and made from the installed face, is left as it is. Returns the
// number of faces made or found sound there (0 without an installed CJK face); a face that
// cannot be written is named in *error.
int MakeInto(const QString &folder, QString *error);

// The font file (sfnt, TrueType or OpenType outlines) of `font` under the family `family`, with
// the radicals left out of its character map; empty when the font has no table data or no
// Unicode character map.
QByteArray WithoutRadicals(const QRawFont &font, const QString &family, const QString &style);

// Whether the character is one that the printing faces leave out.
bool IsRadical(char32_t c);

} // namespace PrintFaces
