#include "platform/GbkCodec.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <cerrno>
#include <iconv.h>
#include <vector>

namespace {

// Fallback when Qt was built without ICU: glibc's iconv knows GBK.
QByteArray iconvConvert(const char *to, const char *from, const QByteArray &in, const QByteArray &replacement)
{
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return in;
    QByteArray out;
    out.resize(in.size() * 4 + 16);
    char *src = const_cast<char *>(in.constData());
    size_t srcLeft = size_t(in.size());
    char *dst = out.data();
    size_t dstLeft = size_t(out.size());
    while (srcLeft > 0) {
        if (iconv(cd, &src, &srcLeft, &dst, &dstLeft) == size_t(-1)) {
            if (dstLeft < size_t(replacement.size()))
                break;
            // Skip one unconvertible input unit (or one byte of a cut-off sequence) and write
            // a replacement.
            for (const char c : replacement)
                *dst++ = c;
            dstLeft -= size_t(replacement.size());
            ++src;
            --srcLeft;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
    out.resize(int(dst - out.data()));
    iconv_close(cd);
    return out;
}

// GB18030 to UTF-16 through iconv, one U+FFFD per byte that starts no valid sequence.
QString iconvGb18030(const QByteArray &in)
{
    // One converter per thread, kept: an import decodes hundreds of thousands of fields.
    struct Converter {
        iconv_t cd = iconv_open("UTF-16LE", "GB18030");
        ~Converter()
        {
            if (cd != reinterpret_cast<iconv_t>(-1))
                iconv_close(cd);
        }
    };
    thread_local Converter converter;
    iconv_t cd = converter.cd;
    if (cd == reinterpret_cast<iconv_t>(-1))
        return QString::fromLatin1(in);
    iconv(cd, nullptr, nullptr, nullptr, nullptr); // the initial state
    QString out;
    out.reserve(in.size());
    char *src = const_cast<char *>(in.constData());
    size_t srcLeft = size_t(in.size());
    char buffer[256];
    while (srcLeft > 0) {
        char *dst = buffer;
        size_t dstLeft = sizeof buffer;
        const size_t rc = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
        out += QString::fromUtf16(reinterpret_cast<const char16_t *>(buffer), qsizetype((dst - buffer) / 2));
        if (rc == size_t(-1) && errno != E2BIG) {
            // An invalid or cut-off sequence: one replacement for its first byte, then go on.
            out += QChar(QChar::ReplacementCharacter);
            ++src;
            --srcLeft;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
    return out;
}

// The characters of the basic plane that the GBK encoder drops without a trace (soft hyphen,
// zero-width and direction marks, variation selectors and the other ignorable characters),
// found once by asking the encoder itself.
const std::vector<bool> &droppedByEncoder()
{
    static const std::vector<bool> dropped = [] {
        std::vector<bool> d(0x10000, false);
        QStringEncoder encoder("GBK");
        if (!encoder.isValid())
            return d;
        for (char32_t c = 1; c < 0x10000; ++c) {
            if (c >= 0xD800 && c <= 0xDFFF)
                continue;
            const char16_t unit = char16_t(c);
            const QByteArray out = encoder.encode(QStringView(&unit, 1));
            d[c] = out.isEmpty();
        }
        return d;
    }();
    return dropped;
}

// The text with every character GBK cannot hold and the encoder would drop made "?": lone
// surrogates, characters beyond the basic plane (GBK has none) and the ignorable characters.
QString withoutDroppedCharacters(const QString &text)
{
    const std::vector<bool> &dropped = droppedByEncoder();
    QString out;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        bool replace = dropped[c.unicode()];
        if (c.isHighSurrogate() && i + 1 < n && text.at(i + 1).isLowSurrogate()) {
            replace = true;
            if (out.isNull())
                out = text.left(i);
            out += QLatin1Char('?');
            ++i;
            continue;
        }
        if (c.isSurrogate())
            replace = true;
        if (replace && out.isNull())
            out = text.left(i);
        if (!out.isNull())
            out += replace ? QChar(QLatin1Char('?')) : c;
    }
    return out.isNull() ? text : out;
}

} // namespace

namespace GbkCodec {

QByteArray encode(const QString &text)
{
    QStringEncoder encoder("GBK");
    if (encoder.isValid())
        return encoder.encode(withoutDroppedCharacters(text)); // what GBK lacks becomes "?"
    return iconvConvert("GBK", "UTF-8", text.toUtf8(), QByteArray("?"));
}

Encoder::Encoder() : m_encoder("GBK") {}

QByteArray Encoder::encode(const QString &text)
{
    if (!m_encoder.isValid())
        return GbkCodec::encode(text);
    m_encoder.resetState();
    return m_encoder.encode(withoutDroppedCharacters(text));
}

const quint32 *characterTable()
{
    static const std::vector<quint32> table = [] {
        std::vector<quint32> t(0x10000, (1u << 16) | quint32('?'));
        Encoder encoder;
        for (char32_t c = 0; c < 0x10000; ++c) {
            if (c >= 0xD800 && c <= 0xDFFF)
                continue;
            const QChar ch{char16_t(c)};
            const QByteArray out = encoder.encode(QString(ch));
            if (out.size() == 1)
                t[c] = (1u << 16) | quint32(quint8(out[0]));
            else if (out.size() == 2)
                t[c] = (2u << 16) | quint32(quint8(out[0])) << 8 | quint32(quint8(out[1]));
        }
        return t;
    }();
    return table.data();
}

QString decode(const QByteArray &bytes)
{
    QStringDecoder decoder("GBK");
    if (decoder.isValid()) {
        QString text = decoder.decode(bytes);
        // A sequence cut off at the end waits in the decoder for more bytes: a line end, which
        // no sequence can take, makes it come out as U+FFFD.
        text += decoder.decode(QByteArrayView("\n", 1));
        text.chop(1);
        return text;
    }
    return QString::fromUtf8(iconvConvert("UTF-8", "GBK", bytes, QStringLiteral("\ufffd").toUtf8()));
}

} // namespace GbkCodec

namespace GbkCodec {

namespace {

// The character of each two-byte GB18030 sequence (lead byte 0x81 to 0xFE) as the converter
// gives it; 0 where that is not one character of the basic plane.
const char16_t *pairTable()
{
    static const std::vector<char16_t> pairs = [] {
        std::vector<char16_t> t(0x8000, 0);
        for (int lead = 0x81; lead <= 0xFE; ++lead) {
            for (int trail = 0x40; trail <= 0xFE; ++trail) {
                const char two[2] = {char(lead), char(trail)};
                const QString c = iconvGb18030(QByteArray(two, 2));
                if (c.size() == 1 && c.at(0) != QChar(QChar::ReplacementCharacter) && !c.at(0).isSurrogate())
                    t[size_t((lead - 0x80) << 8 | trail)] = c.at(0).unicode();
            }
        }
        return t;
    }();
    return pairs.data();
}

} // namespace

QString decodeGb18030(const QByteArray &bytes)
{
    // Most imported text is ASCII and two-byte characters: those are looked up in a table the
    // converter itself filled once. Anything else (a four-byte sequence, a byte that starts no
    // sequence, a cut-off character) goes through glibc's converter, which, unlike the ICU
    // one, reports a sequence cut off at the end, so that it becomes U+FFFD instead of vanishing.
    const char16_t *pairs = pairTable();
    const qsizetype n = bytes.size();
    const auto *b = reinterpret_cast<const unsigned char *>(bytes.constData());
    QString out(n, Qt::Uninitialized);
    char16_t *o = reinterpret_cast<char16_t *>(out.data());
    qsizetype k = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const unsigned char c = b[i];
        if (c < 0x80) {
            o[k++] = c;
            continue;
        }
        if (c == 0x80 || c == 0xFF || i + 1 >= n)
            return iconvGb18030(bytes);
        const char16_t u = pairs[size_t((c - 0x80) << 8 | b[i + 1])];
        if (!u)
            return iconvGb18030(bytes);
        o[k++] = u;
        ++i;
    }
    out.truncate(k);
    return out;
}

void appendGb18030AsUtf8(const char *bytes, qsizetype size, QByteArray &out)
{
    // The same table as decodeGb18030, each character written as UTF-8 at once; anything the
    // table does not hold goes the whole way through decodeGb18030.
    const char16_t *pairs = pairTable();
    const qsizetype had = out.size();
    out.resize(had + size + size / 2); // a two-byte character takes at most three
    const auto *b = reinterpret_cast<const unsigned char *>(bytes);
    auto *o = reinterpret_cast<unsigned char *>(out.data() + had);
    for (qsizetype i = 0; i < size; ++i) {
        const unsigned char c = b[i];
        if (c < 0x80) {
            *o++ = c;
            continue;
        }
        const char16_t u = c == 0x80 || c == 0xFF || i + 1 >= size ? 0 : pairs[size_t((c - 0x80) << 8 | b[i + 1])];
        if (!u) {
            out.resize(had);
            out += decodeGb18030(QByteArray(bytes, size)).toUtf8();
            return;
        }
        if (u < 0x800) {
            *o++ = (unsigned char)(0xC0 | (u >> 6));
        } else {
            *o++ = (unsigned char)(0xE0 | (u >> 12));
            *o++ = (unsigned char)(0x80 | ((u >> 6) & 0x3F));
        }
        *o++ = (unsigned char)(0x80 | (u & 0x3F));
        ++i;
    }
    out.resize(reinterpret_cast<char *>(o) - out.data());
}

} // namespace GbkCodec
