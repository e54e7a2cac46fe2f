#include "reports/TPrintFaces.h"

#include "platform/SafeSave.h"
#include "store/Tools.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontInfo>
#include <QHash>
#include <QList>
#include <QMap>
#include <QRawFont>
#include <QSet>
#include <QStandardPaths>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>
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

QString StyleName(bool bold)
{
    return bold ? QStringLiteral("Bold") : QStringLiteral("Regular");
}

// The installed faces a printing face may be made from, its own kind first.
QStringList InstalledFor(bool serif)
{
    QStringList installed;
    for (const InstalledFace &face : kInstalled)
        if (face.serif == serif)
            installed << QString::fromUtf8(face.family);
    for (const InstalledFace &face : kInstalled)
        if (face.serif != serif)
            installed << QString::fromUtf8(face.family);
    return installed;
}

// The installed face of that name and weight; not valid when the system has no such face (not
// another that the font system would take for a missing family).
QRawFont InstalledFace(const QString &name, bool bold)
{
    QFont font(name);
    font.setBold(bold);
    font.setPixelSize(12);
    if (QFontInfo(font).family().compare(name, Qt::CaseInsensitive) != 0)
        return QRawFont();
    return QRawFont::fromFont(font);
}

// The file name of a printing face, in whichever folder it is kept.
QString FileName(bool serif, bool bold)
{
    return QString(PrintFamily(serif)).remove(QLatin1Char(' ')) + QLatin1Char('-') + StyleName(bold)
        + QStringLiteral(".otf");
}

// ---- the kept files ----
//
// A kept printing face is the font file as WithoutRadicals makes it, followed by a trailer:
// kMagic, the digest of the installed face it was made from (FaceIdentity), the length of the
// font file and its check value (little-endian).
constexpr char kMagic[8] = {'M', 'J', 'P', 'F', 'A', 'C', 'E', '1'};
constexpr qsizetype kDigestSize = 32;
constexpr qsizetype kTrailerSize = 8 + kDigestSize + 8 + 8;

// What a kept face was made from: the way it is made (raise the version when WithoutRadicals
// changes), the face asked for and the installed face's own tables that tell one font release
// from another (its header holds its revision, its time of change and a check value over the
// whole font; the names, metrics and character map besides).
QByteArray FaceIdentity(const QRawFont &font, const QString &installed, bool serif, bool bold)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    const QByteArray what =
        QStringLiteral("print face 1|%1|%2|%3").arg(PrintFamily(serif), StyleName(bold), installed).toUtf8();
    hash.addData(what);
    for (const char *tag : {"head", "name", "OS/2", "hhea", "maxp", "post", "cmap"}) {
        const QByteArray table = font.fontTable(tag);
        const QByteArray size = QByteArray::number(table.size());
        hash.addData(QByteArrayView(tag, 4));
        hash.addData(size);
        hash.addData(table);
    }
    return hash.result();
}

// A check value of the bytes, fed a block at a time (every block but the last a multiple of 8
// bytes long).
class TCheckValue {
public:
    void add(const char *data, qsizetype size)
    {
        qsizetype i = 0;
        for (; i + 8 <= size; i += 8) {
            quint64 word;
            std::memcpy(&word, data + i, 8);
            mix(word);
        }
        if (i < size) {
            quint64 word = 0;
            std::memcpy(&word, data + i, size_t(size - i));
            mix(word ^ (quint64(size - i) << 56));
        }
        m_length += size;
    }
    quint64 value() const
    {
        quint64 h = m_state ^ quint64(m_length);
        h ^= h >> 33;
        h *= 0xFF51AFD7ED558CCDULL;
        h ^= h >> 33;
        return h;
    }

private:
    void mix(quint64 word)
    {
        m_state = (m_state ^ word) * 0x9E3779B97F4A7C15ULL;
        m_state ^= m_state >> 31;
    }
    quint64 m_state = 0x6A09E667F3BCC908ULL;
    qint64 m_length = 0;
};

void PutLittle64(QByteArray &out, quint64 v)
{
    for (int i = 0; i < 8; ++i)
        out.append(char(v >> (8 * i) & 0xFF));
}

quint64 Little64(const char *p)
{
    quint64 v = 0;
    for (int i = 7; i >= 0; --i)
        v = v << 8 | quint8(p[i]);
    return v;
}

// Whether the kept file is whole and was made from the face with this identity; read in blocks,
// never held whole.
bool KeptFileSound(const QString &path, const QByteArray &identity)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const qint64 size = file.size();
    if (size <= kTrailerSize || !file.seek(size - kTrailerSize))
        return false;
    const QByteArray trailer = file.read(kTrailerSize);
    if (trailer.size() != kTrailerSize || std::memcmp(trailer.constData(), kMagic, 8) != 0
        || trailer.mid(8, kDigestSize) != identity)
        return false;
    const quint64 length = Little64(trailer.constData() + 8 + kDigestSize);
    const quint64 expected = Little64(trailer.constData() + 8 + kDigestSize + 8);
    if (length != quint64(size - kTrailerSize) || !file.seek(0))
        return false;
    TCheckValue check;
    QByteArray block(1 << 20, Qt::Uninitialized);
    qint64 left = qint64(length);
    while (left > 0) {
        const qint64 got = file.read(block.data(), std::min<qint64>(left, block.size()));
        if (got <= 0 || (got % 8 != 0 && got != left))
            return false;
        check.add(block.constData(), got);
        left -= got;
    }
    return check.value() == expected;
}

bool KeepFile(const QString &path, const QByteArray &data, const QByteArray &identity,
              QFileDevice::Permissions permissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner)
{
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    SafeSave::removeOrphanedTemporaries(path);
    TCheckValue check;
    check.add(data.constData(), data.size());
    QByteArray trailer(kMagic, 8);
    trailer += identity;
    PutLittle64(trailer, quint64(data.size()));
    PutLittle64(trailer, check.value());
    SafeSave::Writer writer(path);
    writer.setNewFilePermissions(permissions);
    return writer.open() && writer.write(data) && writer.write(trailer) && writer.commit();
}

// ---- the preparation on its thread ----

int FaceNumber(bool serif, bool bold)
{
    return (serif ? 2 : 0) + (bold ? 1 : 0);
}

struct Preparations {
    std::mutex mutex;
    std::condition_variable changed;
    bool running = false;
    std::map<int, PrintFaces::TPrepared> ready; // by FaceNumber, until registered
};

Preparations &Shared()
{
    static Preparations shared;
    return shared;
}

// The printing faces registered in this run (GUI thread only), by FaceNumber: whether it could be.
QHash<int, bool> &Registered()
{
    static QHash<int, bool> registered;
    return registered;
}

// The printing face of the given kind and weight, registered once; false when none could be made.
bool Register(bool serif, bool bold)
{
    const int number = FaceNumber(serif, bold);
    const auto found = Registered().constFind(number);
    if (found != Registered().constEnd())
        return found.value();
    PrintFaces::TPrepared prepared;
    bool have = false;
    {
        Preparations &shared = Shared();
        std::unique_lock lock(shared.mutex);
        shared.changed.wait(lock, [&] { return !shared.running || shared.ready.count(number) != 0; });
        const auto it = shared.ready.find(number);
        if (it != shared.ready.end()) {
            prepared = std::move(it->second);
            shared.ready.erase(it);
            have = true;
        }
    }
    if (!have)
        prepared = PrintFaces::Prepare(serif, bold);
    bool ok = false;
    if (prepared.ok) {
        // A kept file is read by the font system as it needs its glyphs; bytes that could not be
        // kept are handed over whole.
        ok = prepared.path.isEmpty() ? QFontDatabase::addApplicationFontFromData(prepared.data) >= 0
                                     : QFontDatabase::addApplicationFont(prepared.path) >= 0;
    }
    Registered().insert(number, ok);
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
    const QStringList installed = InstalledFor(serif);
    if (Register(serif, bold))
        families << PrintFamily(serif);
    families << installed;
    QFont font(families.first());
    font.setFamilies(families);
    font.setBold(bold);
    return font;
}

QString CacheFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation)
        + QStringLiteral("/Quillstone/print-faces");
}

QString CacheFile(bool serif, bool bold)
{
    return CacheFolder() + QLatin1Char('/') + FileName(serif, bold);
}

QString ProgramFolder()
{
    return GetAppDir() + QStringLiteral("print-faces");
}

QString ProgramFile(bool serif, bool bold)
{
    return ProgramFolder() + QLatin1Char('/') + FileName(serif, bold);
}

TPrepared Prepare(bool serif, bool bold)
{
    TPrepared prepared;
    const QString path = CacheFile(serif, bold);
    const QString shipped = ProgramFile(serif, bold);
    for (const QString &name : InstalledFor(serif)) {
        const QRawFont raw = InstalledFace(name, bold);
        if (!raw.isValid())
            continue;
        const QByteArray identity = FaceIdentity(raw, name, serif, bold);
        if (KeptFileSound(shipped, identity)) {
            prepared.ok = true;
            prepared.fromProgram = true;
            prepared.path = shipped;
            return prepared;
        }
        if (KeptFileSound(path, identity)) {
            prepared.ok = true;
            prepared.fromCache = true;
            prepared.path = path;
            return prepared;
        }
        const QByteArray data = WithoutRadicals(raw, PrintFamily(serif), StyleName(bold));
        if (data.isEmpty())
            continue;
        prepared.ok = true;
        if (KeepFile(path, data, identity))
            prepared.path = path;
        else
            prepared.data = data;
        return prepared;
    }
    return prepared;
}

int MakeInto(const QString &folder, QString *error)
{
    int made = 0;
    for (const bool serif : {false, true}) {
        for (const bool bold : {false, true}) {
            const QString path = folder + QLatin1Char('/') + FileName(serif, bold);
            for (const QString &name : InstalledFor(serif)) {
                const QRawFont raw = InstalledFace(name, bold);
                if (!raw.isValid())
                    continue;
                const QByteArray identity = FaceIdentity(raw, name, serif, bold);
                if (KeptFileSound(path, identity)) {
                    ++made;
                    break;
                }
                const QByteArray data = WithoutRadicals(raw, PrintFamily(serif), StyleName(bold));
                if (data.isEmpty())
                    continue;
                // Read by every user of an installed program folder.
                if (KeepFile(path, data, identity,
                             QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                                 | QFileDevice::ReadOther))
                    ++made;
                else if (error)
                    *error += path + QLatin1Char('\n');
                break;
            }
        }
    }
    return made;
}

struct TPreparation::Impl {
    std::atomic<bool> stop{false};
    std::thread thread;
};

TPreparation::TPreparation() : d(std::make_unique<Impl>())
{
    Preparations &shared = Shared();
    {
        std::lock_guard lock(shared.mutex);
        if (shared.running)
            return;
        bool left = false;
        for (const bool serif : {false, true})
            for (const bool bold : {false, true})
                left = left || !Registered().contains(FaceNumber(serif, bold));
        if (!left)
            return;
        shared.running = true;
    }
    QSet<int> wanted;
    for (const bool serif : {false, true})
        for (const bool bold : {false, true})
            if (!Registered().contains(FaceNumber(serif, bold)))
                wanted.insert(FaceNumber(serif, bold));
    d->thread = std::thread([impl = d.get(), wanted] {
        Preparations &shared = Shared();
        // The faces of a printed list first: its rows, its headings, its title.
        const std::initializer_list<std::pair<bool, bool>> order = {
            {false, false}, {false, true}, {true, true}, {true, false}};
        for (const auto &[serif, bold] : order) {
            if (impl->stop)
                break;
            const int number = FaceNumber(serif, bold);
            if (!wanted.contains(number))
                continue;
            TPrepared prepared;
            try {
                prepared = Prepare(serif, bold);
            } catch (...) {
                break; // what is left is prepared where it is needed
            }
            std::lock_guard lock(shared.mutex);
            shared.ready[number] = std::move(prepared);
            shared.changed.notify_all();
        }
        std::lock_guard lock(shared.mutex);
        shared.running = false;
        shared.changed.notify_all();
    });
}

TPreparation::~TPreparation()
{
    d->stop = true;
    if (d->thread.joinable())
        d->thread.join();
}

} // namespace PrintFaces
