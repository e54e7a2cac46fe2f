#pragma once
// The one text codec of the program's files: Simplified Chinese GBK (code page 936).
// Encoding: characters GBK cannot hold (a lone surrogate among them) become "?". Decoding: an
// invalid sequence and a sequence cut off at the end become U+FFFD; nothing is dropped.
#include <QByteArray>
#include <QString>
#include <QStringEncoder>

namespace GbkCodec {
QByteArray encode(const QString &text);
// Encodes many texts one after the other with one encoder (the bytes encode() gives each).
class Encoder {
public:
    Encoder();
    QByteArray encode(const QString &text);

private:
    QStringEncoder m_encoder;
};
// The GBK bytes of each character of the basic plane as encode() writes it ("?" for what GBK
// cannot hold, surrogates too), one to two bytes, packed as length << 16 | bytes (first byte high);
// made once, on first use.
const quint32 *characterTable();
QString decode(const QByteArray &bytes);
// Decodes text read from outside (an imported file) as GB18030, the superset of GBK that also
// has four-byte sequences for every Unicode character. Invalid bytes become U+FFFD.
QString decodeGb18030(const QByteArray &bytes);
// Appends decodeGb18030(bytes) in UTF-8 to out.
void appendGb18030AsUtf8(const char *bytes, qsizetype size, QByteArray &out);
} // namespace GbkCodec
