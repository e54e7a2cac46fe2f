// INI layer: any file text, then one key written and read back.
// Input: the file's bytes, then (after a 0 byte) section, key and value separated by 1 bytes.
// Checks: a value that the layer can hold is read back as written; the write changes only the
// key's own line (or adds the key, and its section, as new lines); every other byte stays.
#include "FuzzCommon.h"

#include "platform/Errors.h"
#include "platform/GbkCodec.h"
#include "platform/IniFile.h"
#include "store/Tools.h"

#include <cstdint>

namespace {

QList<QByteArray> linesOf(const QByteArray &bytes)
{
    QList<QByteArray> lines;
    qsizetype start = 0;
    while (start < bytes.size()) {
        const qsizetype lf = bytes.indexOf('\n', start);
        const qsizetype end = lf < 0 ? bytes.size() : lf + 1;
        lines.append(bytes.mid(start, end - start));
        start = end;
    }
    return lines;
}

bool roundTrips(const QString &text)
{
    return GbkCodec::decode(GbkCodec::encode(text)) == text;
}

// A value that a read returns unchanged: one line, no blanks around it, no enclosing quotes,
// not too long, and text GBK holds.
bool plainValue(const QString &v)
{
    if (v.contains(QLatin1Char('\r')) || v.contains(QLatin1Char('\n')) || v != v.trimmed()
        || v.size() > IniFile::MaxValueLength || !roundTrips(v))
        return false;
    if (v.size() >= 2 && (v.front() == QLatin1Char('"') || v.front() == QLatin1Char('\'')) && v.back() == v.front())
        return false;
    return true;
}

bool plainName(const QString &n)
{
    return !n.contains(QLatin1Char('\r')) && !n.contains(QLatin1Char('\n')) && roundTrips(n);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    const qsizetype nul = input.indexOf('\0');
    const QByteArray before = nul < 0 ? input : input.left(nul);
    const QList<QByteArray> parts = nul < 0 ? QList<QByteArray>() : input.mid(nul + 1).split('\x01');
    const QString section = parts.size() > 0 && !parts[0].isEmpty() ? GbkCodec::decode(parts[0]) : QStringLiteral("s");
    const QString key = parts.size() > 1 && !parts[1].isEmpty() ? GbkCodec::decode(parts[1]) : QStringLiteral("k");
    const QString value = parts.size() > 2 ? GbkCodec::decode(parts[2]) : QStringLiteral("v");

    const QString path = Fuzz::scratch() + QStringLiteral("fuzz.ini");
    Fuzz::writeFile(path, before);
    IniFile::clearCache();

    // Every read of the parsed file.
    const IniFile parsed(path);
    for (const QString &s : parsed.sectionNames()) {
        for (const QString &k : parsed.sectionKeys(s))
            FUZZ_CHECK(parsed.value(s, k).has_value());
        parsed.sectionHasKeys(s);
    }
    parsed.numberedSections(QStringLiteral("user"), 1000);

    try {
        WriteIniString(path, section, key, value);
    } catch (const EIniWriteError &) {
        FUZZ_CHECK(Fuzz::readFile(path) == before);
        return 0;
    }
    const QByteArray after = Fuzz::readFile(path);

    if (plainValue(value) && plainName(section) && plainName(key))
        FUZZ_CHECK(ReadIniString(path, section, key, QStringLiteral("\x01missing")) == value);

    // Only the key's line changed, or one or two lines were added.
    const QList<QByteArray> a = linesOf(before);
    const QList<QByteArray> b = linesOf(after);
    const auto same = [&](qsizetype i, qsizetype j) {
        if (a[i] == b[j])
            return true;
        // The old last line without a line end gets one when lines are added after it.
        return i == a.size() - 1 && !a[i].endsWith('\n') && b[j] == a[i] + "\r\n";
    };
    qsizetype prefix = 0;
    while (prefix < a.size() && prefix < b.size() && same(prefix, prefix))
        ++prefix;
    qsizetype suffix = 0;
    while (suffix < a.size() - prefix && suffix < b.size() - prefix
           && same(a.size() - 1 - suffix, b.size() - 1 - suffix))
        ++suffix;
    const qsizetype changedOld = a.size() - prefix - suffix;
    const qsizetype changedNew = b.size() - prefix - suffix;
    FUZZ_CHECK(changedOld <= 1);
    FUZZ_CHECK(changedNew >= changedOld && changedNew <= 2);
    return 0;
}
