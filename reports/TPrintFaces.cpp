#include "reports/TPrintFaces.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QHash>
#include <QList>
#include <QMap>
#include <QRawFont>
#include <algorithm>
#include <utility>

namespace {

// Tables copied as they stand from the installed face (every other one is left out, "cmap" and
// "name" are written anew).
constexpr const char *kCopiedTables[] = {"BASE", "CFF ", "CFF2", "GDEF", "GPOS", "GSUB", "OS/2",
                                         "VORG", "cvt ", "fpgm", "gasp", "glyf", "head", "hhea",
                                         "hmtx", "loca", "maxp", "post", "prep", "vhea", "vmtx"};

quint32 Tag(const char *name)
{
    return quint32(quint8(name[0])) << 24 | quint32(quint8(name[1])) << 16 | quint32(quint8(name[2])) << 8
        | quint32(quint8(name[3]));
}

quint16 U16(const QByteArray &data, qsizetype at)
{
    if (at < 0 || at + 2 > data.size())
        return 0;
    return quint16(quint8(data[at]) << 8 | quint8(data[at + 1]));
}

quint32 U32(const QByteArray &data, qsizetype at)
{
    if (at < 0 || at + 4 > data.size())
        return 0;
    return quint32(U16(data, at)) << 16 | U16(data, at + 2);
}

void Put16(QByteArray &out, quint32 v)
{
    out.append(char(v >> 8 & 0xFF));
    out.append(char(v & 0xFF));
}

void Put32(QByteArray &out, quint32 v)
{
    Put16(out, v >> 16);
    Put16(out, v & 0xFFFF);
}

using CharMap = QMap<char32_t, quint32>; // character -> glyph

// The pairs of a format 12 subtable (groups of characters in a row on glyphs in a row).
bool ReadFormat12(const QByteArray &cmap, qsizetype at, CharMap &map)
{
    const quint32 length = U32(cmap, at + 4);
    const quint32 groups = U32(cmap, at + 12);
    if (length > quint32(cmap.size() - at) || groups > (length - 16) / 12)
        return false;
    for (quint32 g = 0; g < groups; ++g) {
        const qsizetype p = at + 16 + qsizetype(g) * 12;
        const quint32 first = U32(cmap, p);
        const quint32 last = U32(cmap, p + 4);
        const quint32 glyph = U32(cmap, p + 8);
        if (last < first || last > 0x10FFFF)
            return false;
        for (quint32 c = first; c <= last; ++c)
            map.insert(char32_t(c), glyph + (c - first));
    }
    return true;
}

// The pairs of a format 4 subtable (segments of the Basic Multilingual Plane).
bool ReadFormat4(const QByteArray &cmap, qsizetype at, CharMap &map)
{
    const quint16 length = U16(cmap, at + 2);
    const int segments = U16(cmap, at + 6) / 2;
    if (length > cmap.size() - at || 16 + qsizetype(segments) * 8 > length)
        return false;
    const qsizetype ends = at + 14;
    const qsizetype starts = ends + 2 * segments + 2;
    const qsizetype deltas = starts + 2 * segments;
    const qsizetype offsets = deltas + 2 * segments;
    for (int s = 0; s < segments; ++s) {
        const quint16 first = U16(cmap, starts + 2 * s);
        const quint16 last = U16(cmap, ends + 2 * s);
        const quint16 delta = U16(cmap, deltas + 2 * s);
        const quint16 offset = U16(cmap, offsets + 2 * s);
        for (quint32 c = first; c <= last && c != 0xFFFF; ++c) {
            quint32 glyph = 0;
            if (offset == 0) {
                glyph = (c + delta) & 0xFFFF;
            } else {
                const qsizetype p = offsets + 2 * s + offset + 2 * qsizetype(c - first);
                if (p + 2 > at + length)
                    return false;
                glyph = U16(cmap, p);
                if (glyph != 0)
                    glyph = (glyph + delta) & 0xFFFF;
            }
            if (glyph != 0)
                map.insert(char32_t(c), glyph);
        }
    }
    return true;
}

// The Unicode character map of a cmap table: the full one (format 12) where there is one,
// else the one of the Basic Multilingual Plane (format 4).
bool ReadCharMap(const QByteArray &cmap, CharMap &map)
{
    const int count = U16(cmap, 2);
    qsizetype full = -1, basic = -1;
    for (int i = 0; i < count; ++i) {
        const qsizetype record = 4 + qsizetype(i) * 8;
        const quint16 platform = U16(cmap, record);
        const quint16 encoding = U16(cmap, record + 2);
        const quint32 offset = U32(cmap, record + 4);
        if (offset + 8 > quint32(cmap.size()))
            continue;
        const quint16 format = U16(cmap, offset);
        const bool unicode = platform == 0 || (platform == 3 && (encoding == 1 || encoding == 10));
        if (unicode && format == 12)
            full = offset;
        else if (unicode && format == 4)
            basic = offset;
    }
    if (full >= 0)
        return ReadFormat12(cmap, full, map);
    if (basic >= 0)
        return ReadFormat4(cmap, basic, map);
    return false;
}

// A cmap table with one format 12 subtable for the map, named as full Unicode for both the
// Unicode and the Windows platform.
QByteArray WriteCharMap(const CharMap &map)
{
    QList<std::pair<char32_t, quint32>> runs; // start character and glyph of each group
    QList<char32_t> ends;
    for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
        if (!runs.isEmpty() && it.key() == ends.last() + 1
            && it.value() == runs.last().second + (it.key() - runs.last().first)) {
            ends.last() = it.key();
            continue;
        }
        runs.append({it.key(), it.value()});
        ends.append(it.key());
    }
    QByteArray out;
    Put16(out, 0); // version
    Put16(out, 2);
    Put16(out, 0); // Unicode, full repertoire
    Put16(out, 4);
    Put32(out, 20);
    Put16(out, 3); // Windows, UCS-4
    Put16(out, 10);
    Put32(out, 20);
    Put16(out, 12);
    Put16(out, 0);
    Put32(out, quint32(16 + 12 * runs.size()));
    Put32(out, 0); // language
    Put32(out, quint32(runs.size()));
    for (qsizetype i = 0; i < runs.size(); ++i) {
        Put32(out, runs[i].first);
        Put32(out, ends[i]);
        Put32(out, runs[i].second);
    }
    return out;
}

QByteArray WriteNames(const QString &family, const QString &style)
{
    const QString plainFamily = QString(family).remove(QLatin1Char(' '));
    const QList<std::pair<int, QString>> names = {
        {1, family},
        {2, style},
        {3, plainFamily + QLatin1Char('-') + style},
        {4, family + QLatin1Char(' ') + style},
        {6, plainFamily + QLatin1Char('-') + QString(style).remove(QLatin1Char(' '))},
    };
    QByteArray strings;
    QByteArray out;
    Put16(out, 0);
    Put16(out, quint32(names.size()));
    Put16(out, quint32(6 + 12 * names.size()));
    for (const auto &[id, text] : names) {
        QByteArray utf16;
        for (const QChar c : text)
            Put16(utf16, c.unicode());
        Put16(out, 3); // Windows, Unicode BMP, US English
        Put16(out, 1);
        Put16(out, 0x409);
        Put16(out, quint32(id));
        Put16(out, quint32(utf16.size()));
        Put16(out, quint32(strings.size()));
        strings += utf16;
    }
    return out + strings;
}

quint32 CheckSum(const QByteArray &table)
{
    quint32 sum = 0;
    for (qsizetype i = 0; i < table.size(); i += 4) {
        quint32 word = 0;
        for (qsizetype k = 0; k < 4; ++k)
            word = word << 8 | (i + k < table.size() ? quint8(table[i + k]) : 0);
        sum += word;
    }
    return sum;
}

struct InstalledFace {
    const char *family;
    bool serif;
};

// The installed faces a printing face is made from, in the order they are tried.
constexpr InstalledFace kInstalled[] = {
    {"Noto Sans CJK SC", false},
    {"Noto Serif CJK SC", true},
};

QString PrintFamily(bool serif)
{
    return serif ? QStringLiteral("Mojue Print Serif SC") : QStringLiteral("Mojue Print Sans SC");
}

// The printing face of the given kind and weight, made from the first of the installed faces
// that can be read, and registered once; false when none could.
bool Register(const QStringList &installed, bool serif, bool bold)
{
    static QHash<QString, bool> done;
    const QString key = PrintFamily(serif) + (bold ? QStringLiteral("/bold") : QStringLiteral("/regular"));
    const auto found = done.constFind(key);
    if (found != done.constEnd())
        return found.value();
    bool ok = false;
    for (const QString &name : installed) {
        QFont font(name);
        font.setBold(bold);
        font.setPixelSize(12);
        // Only the face itself: not another that the font system would take for a missing family.
        if (QFontInfo(font).family().compare(name, Qt::CaseInsensitive) != 0)
            continue;
        const QString style = bold ? QStringLiteral("Bold") : QStringLiteral("Regular");
        const QByteArray data = PrintFaces::WithoutRadicals(QRawFont::fromFont(font), PrintFamily(serif), style);
        ok = !data.isEmpty() && QFontDatabase::addApplicationFontFromData(data) >= 0;
        if (ok)
            break;
    }
    done.insert(key, ok);
    return ok;
}

} // namespace

namespace PrintFaces {

bool IsRadical(char32_t c)
{
    return (c >= 0x2E80 && c <= 0x2FDF)  // CJK Radicals Supplement, Kangxi Radicals
        || (c >= 0x3190 && c <= 0x319F); // Kanbun (一 二 三 上 中 下 ... as marks)
}

QByteArray WithoutRadicals(const QRawFont &font, const QString &family, const QString &style)
{
    if (!font.isValid())
        return {};
    CharMap map;
    if (!ReadCharMap(font.fontTable("cmap"), map) || map.isEmpty())
        return {};
    for (auto it = map.begin(); it != map.end();)
        it = IsRadical(it.key()) ? map.erase(it) : std::next(it);

    QList<std::pair<quint32, QByteArray>> tables;
    for (const char *tag : kCopiedTables) {
        const QByteArray table = font.fontTable(tag);
        if (!table.isEmpty())
            tables.append({Tag(tag), table});
    }
    const bool outlines = std::any_of(tables.cbegin(), tables.cend(), [](const auto &t) {
        return t.first == Tag("CFF ") || t.first == Tag("CFF2") || t.first == Tag("glyf");
    });
    if (!outlines)
        return {};
    tables.append({Tag("cmap"), WriteCharMap(map)});
    tables.append({Tag("name"), WriteNames(family, style)});
    std::sort(tables.begin(), tables.end(), [](const auto &a, const auto &b) { return a.first < b.first; });

    const bool cff = std::any_of(tables.cbegin(), tables.cend(),
                                 [](const auto &t) { return t.first == Tag("CFF ") || t.first == Tag("CFF2"); });
    const quint32 count = quint32(tables.size());
    quint32 power = 1, log2 = 0;
    while (power * 2 <= count) {
        power *= 2;
        ++log2;
    }
    QByteArray out;
    Put32(out, cff ? Tag("OTTO") : 0x00010000);
    Put16(out, count);
    Put16(out, power * 16);
    Put16(out, log2);
    Put16(out, count * 16 - power * 16);
    qint64 offset = 12 + 16 * qint64(count);
    for (const auto &[tag, table] : std::as_const(tables)) {
        Put32(out, tag);
        Put32(out, CheckSum(table));
        Put32(out, quint32(offset));
        Put32(out, quint32(table.size()));
        offset += (table.size() + 3) / 4 * 4;
    }
    if (offset > 0xFFFFFFFFLL)
        return {};
    for (const auto &[tag, table] : std::as_const(tables)) {
        out += table;
        out.append((4 - table.size() % 4) % 4, '\0');
    }
    return out;
}

QFont Face(bool serif, bool bold)
{
    QStringList families;
    // The Song face by its names where a system has it: it holds no radicals' glyphs in place of
    // ideographs.
    if (serif)
        families << QStringLiteral("宋体") << QStringLiteral("SimSun");
    QStringList installed;
    for (const InstalledFace &face : kInstalled)
        if (face.serif == serif)
            installed << QString::fromUtf8(face.family);
    for (const InstalledFace &face : kInstalled)
        if (face.serif != serif)
            installed << QString::fromUtf8(face.family);
    if (Register(installed, serif, bold))
        families << PrintFamily(serif);
    families << installed;
    QFont font(families.first());
    font.setFamilies(families);
    font.setBold(bold);
    return font;
}

} // namespace PrintFaces
