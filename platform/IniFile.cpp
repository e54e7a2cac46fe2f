/*
 * Holds an INI file as a list of lines, each with its GBK bytes, its line end and the name parsed
 * from it, so that untouched lines are saved byte for byte. The constructor fills the list through
 * a cache shared by all objects and guarded by a mutex. Lookups scan the list by case-folded name,
 * and setValue and the remove methods change only the list in memory, so save() must follow for
 * the file to change. The static converters turn value text into numbers and dates and back.
 */
#include "platform/IniFile.h"

#include "platform/Errors.h"
#include "platform/GbkCodec.h"
#include "platform/SafeSave.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>

#include <sys/stat.h>
#include <time.h>

namespace {

const QByteArray Crlf("\r\n");

// Names are compared in this form, so " Main " and "main" are the same. Parsed lines carry theirs
// ready made in folded.
QString fold(const QString &name)
{
    return name.trimmed().toCaseFolded();
}

// CR and LF would start a new line in the file: they become blanks.
QString oneLine(QString text)
{
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text;
}

// Blanks outside the quotes go, those inside stay. Just one matching pair is taken off, so a lone
// quote or a mixed pair is part of the value. The length limit comes last and so does not count
// the quotes.
QString valueAsRead(const QString &rawValue)
{
    // Views, not copies: a value of many megabytes costs only the characters returned.
    QStringView v = QStringView(rawValue).trimmed();
    if (v.size() >= 2) {
        const QChar first = v.front();
        if ((first == QLatin1Char('"') || first == QLatin1Char('\'')) && v.back() == first)
            v = v.mid(1, v.size() - 2);
    }
    if (v.size() > IniFile::MaxValueLength)
        v = v.left(IniFile::MaxValueLength);
    return v.toString();
}

// The numbers of the names "prefix<n>" with n in 1..max, ascending, each once.
QList<int> numbersOf(const QStringList &names, const QString &prefix, int max)
{
    QList<int> numbers;
    if (max <= 0)
        return numbers;
    const QString folded = fold(prefix);
    for (const QString &name : names) {
        const QString n = name.toCaseFolded();
        if (!n.startsWith(folded))
            continue;
        const QStringView digits = QStringView(n).mid(folded.size());
        // A leading zero is refused, so "Item07" does not pass for 7. Ten digits fit in 64 bits,
        // so the comparison with max is made on the true value before it is narrowed to int.
        if (digits.isEmpty() || digits.size() > 10 || digits.front() == QLatin1Char('0'))
            continue;
        bool plain = true;
        for (const QChar c : digits)
            plain = plain && c >= QLatin1Char('0') && c <= QLatin1Char('9');
        const qlonglong value = plain ? digits.toLongLong() : 0;
        if (value >= 1 && value <= max)
            numbers.append(int(value));
    }
    std::sort(numbers.begin(), numbers.end());
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    return numbers;
}

} // namespace

// ---- the cache of parsed files ----
//
// A read costs a lookup when the file is the one parsed last time: same device, inode, size,
// modification and change times (nanoseconds). The change time moves with every write, rename
// or permission change and cannot be set by a program. A file whose change time lies within
// two seconds of the moment it was last read (timestamps are coarse) is compared byte for byte
// with the cached text before it is trusted. Our own saves put what they wrote in the cache.
struct IniFile::Cache {
    struct Stamp {
        dev_t dev = 0;
        ino_t ino = 0;
        off_t size = 0;
        timespec mtime{};
        timespec ctime{};
        bool operator==(const Stamp &o) const
        {
            return dev == o.dev && ino == o.ino && size == o.size && mtime.tv_sec == o.mtime.tv_sec
                && mtime.tv_nsec == o.mtime.tv_nsec && ctime.tv_sec == o.ctime.tv_sec
                && ctime.tv_nsec == o.ctime.tv_nsec;
        }
    };
    struct Entry {
        QString path;
        Stamp stamp;
        QList<Line> lines;
        // Size of the file's text, the measure for MaxBytes; the parsed lines take more memory
        // than this.
        qint64 bytes = 0;
        qint64 verifiedAtNs = 0; // when the cached text was last known to be the file's
    };

    static constexpr int MaxEntries = 32;
    static constexpr qint64 MaxBytes = 256LL * 1024 * 1024;
    static constexpr qint64 RacyNs = 2'000'000'000LL;

    // Guards entries(). The helpers find, store and forget do not lock it themselves: their caller
    // must hold it, and since a QMutex is not recursive, locking again inside them would hang.
    static QMutex &mutex()
    {
        static QMutex m;
        return m;
    }
    static QList<Entry> &entries() // most recently used last
    {
        static QList<Entry> e;
        return e;
    }

    // The wall clock and not a monotonic one, because the result is compared with file change
    // times.
    static qint64 nowNs()
    {
        timespec ts{};
        ::clock_gettime(CLOCK_REALTIME, &ts);
        return qint64(ts.tv_sec) * 1'000'000'000LL + ts.tv_nsec;
    }
    static qint64 ns(const timespec &ts) { return qint64(ts.tv_sec) * 1'000'000'000LL + ts.tv_nsec; }

    // Empty for a missing file and for anything but a regular one, so folders, pipes and devices
    // never enter the cache. A link is followed: the stamp is that of its target.
    static std::optional<Stamp> stampOf(const QString &path)
    {
        struct stat st {};
        if (::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
            return std::nullopt;
        Stamp s;
        s.dev = st.st_dev;
        s.ino = st.st_ino;
        s.size = st.st_size;
        s.mtime = st.st_mtim;
        s.ctime = st.st_ctim;
        return s;
    }

    // Compares without joining the lines into a second copy: one position runs through data while
    // each line's bytes and end are matched in turn. The last check refuses data that goes on
    // after the final line.
    static bool sameText(const QList<Line> &lines, const QByteArray &data)
    {
        qsizetype at = 0;
        const auto matches = [&](const QByteArray &part) {
            if (data.size() - at < part.size()
                || std::memcmp(data.constData() + at, part.constData(), size_t(part.size())) != 0)
                return false;
            at += part.size();
            return true;
        };
        for (const Line &line : lines) {
            if (!matches(line.bytes) || !matches(line.end))
                return false;
        }
        return at == data.size();
    }

    // Searches from the back, where the recently used entries are. The index holds only as long as
    // the mutex does.
    static int find(const QString &path)
    {
        const QList<Entry> &e = entries();
        for (int i = int(e.size()) - 1; i >= 0; --i)
            if (e[i].path == path)
                return i;
        return -1;
    }

    // The older entry of the path goes before the size check, so a file that has grown past
    // MaxBytes leaves no outdated entry behind.
    static void store(Entry entry)
    {
        QList<Entry> &e = entries();
        const int old = find(entry.path);
        if (old >= 0)
            e.removeAt(old);
        if (entry.bytes > MaxBytes)
            return;
        e.append(std::move(entry));
        qint64 total = 0;
        for (const Entry &x : std::as_const(e))
            total += x.bytes;
        // Drops from the front, the least recently used, until both limits hold. With entries of
        // 100, 120 and 90 MiB the total of 310 is over 256, so the first goes and 210 remain.
        while (e.size() > MaxEntries || (e.size() > 1 && total > MaxBytes)) {
            total -= e.first().bytes;
            e.removeFirst();
        }
    }

    static void forget(const QString &path)
    {
        const int i = find(path);
        if (i >= 0)
            entries().removeAt(i);
    }

    // Fills the file's lines, from the cache when the file has not changed.
    static void load(IniFile &ini)
    {
        const QString &path = ini.m_path;
        // Time and stamp are both taken before the reading. A write that comes during the read
        // gives the file a newer change time than the stamp kept here, so the next load notices
        // it.
        const qint64 startNs = nowNs();
        const std::optional<Stamp> stamp = stampOf(path);
        QMutexLocker lock(&mutex());
        // Without a stamp the file could not be recognised next time, so it is read directly and
        // nothing is kept. A missing file simply ends up with no lines.
        if (!stamp) {
            forget(path);
            lock.unlock();
            ini.readUncached();
            return;
        }
        const int i = find(path);
        // The change time must lie more than two seconds before the last check. A file changed at
        // second 10 and read at 11 is not trusted yet, as 12 is not below 11; once a read begun at
        // 13 has confirmed the text, the stamp alone is enough.
        if (i >= 0 && entries()[i].stamp == *stamp && ns(stamp->ctime) + RacyNs < entries()[i].verifiedAtNs) {
            // Taken out and appended again to count as the most recently used. QList shares its
            // data until one side changes it, so a hit copies no lines and later edits of m_lines
            // do not reach the cache.
            Entry entry = entries().takeAt(i);
            ini.m_lines = entry.lines;
            entries().append(std::move(entry));
            return;
        }
        // Reading and parsing run without the lock, so a slow or large file does not hold up other
        // threads. They may change the list meanwhile, so i is no longer valid and the entry is
        // looked up again below.
        lock.unlock();
        QByteArray data;
        if (!ini.readBytes(data))
            return;
        lock.relock();
        const int j = find(path);
        // Same stamp and same bytes: the parsed lines are used again and only the time of the
        // check moves on.
        if (j >= 0 && entries()[j].stamp == *stamp && sameText(entries()[j].lines, data)) {
            Entry entry = entries().takeAt(j);
            entry.verifiedAtNs = startNs;
            ini.m_lines = entry.lines;
            entries().append(std::move(entry));
            return;
        }
        lock.unlock();
        ini.m_lines = parseAll(data);
        lock.relock();
        store(Entry{path, *stamp, ini.m_lines, data.size(), startNs});
    }

    // After a save: the file holds exactly these lines.
    static void saved(const QString &path, const QList<Line> &lines, qint64 bytes, qint64 beforeNs)
    {
        // Only after the write does the stamp describe the new content, while the time of the
        // check is from before it. With a fresh change time the entry is therefore not trusted at
        // once: the next load compares the bytes, but need not parse them if they match.
        const std::optional<Stamp> stamp = stampOf(path);
        QMutexLocker lock(&mutex());
        if (!stamp) {
            forget(path);
            return;
        }
        store(Entry{path, *stamp, lines, bytes, beforeNs});
    }
};

IniFile::IniFile(const QString &path) : m_path(path)
{
    // An object without a path starts empty and can be filled, but save() refuses it.
    if (path.isEmpty())
        return;
    Cache::load(*this);
}

// On false, m_unreadable tells two cases apart. When it is clear, no file was found, and save()
// may create one. When it is set, the file is there but its content is unknown, so save() refuses
// to replace it with the lines held here.
bool IniFile::readBytes(QByteArray &data)
{
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly)) {
        m_unreadable = file.exists();
        return false;
    }
    data = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        m_unreadable = true;
        return false;
    }
    return true;
}

void IniFile::readUncached()
{
    QByteArray data;
    if (readBytes(data))
        m_lines = parseAll(data);
}

namespace {
// Atomic because parseAll runs outside the cache lock and may do so in several threads.
std::atomic<qint64> g_parsedFiles{0};
}

qint64 IniFile::parsedFiles()
{
    return g_parsedFiles.load();
}

// Splits at LF and keeps content and end apart, so that joining them gives the same bytes:
// "a=1\r\nb=2" becomes "a=1" with CRLF and "b=2" with an empty end. A CR without LF stays in the
// content. Splitting before decoding works because no GBK sequence contains the LF byte.
QList<IniFile::Line> IniFile::parseAll(const QByteArray &data)
{
    ++g_parsedFiles;
    QList<Line> lines;
    qsizetype start = 0;
    while (start < data.size()) {
        const qsizetype lf = data.indexOf('\n', start);
        if (lf < 0) {
            lines.append(parseLine(data.mid(start), QByteArray()));
            break;
        }
        qsizetype contentEnd = lf;
        // The first test keeps an empty line from looking at the byte before its start.
        if (contentEnd > start && data[contentEnd - 1] == '\r')
            --contentEnd;
        lines.append(parseLine(data.mid(start, contentEnd - start), data.mid(contentEnd, lf + 1 - contentEnd)));
        start = lf + 1;
    }
    return lines;
}

void IniFile::clearCache()
{
    QMutexLocker lock(&Cache::mutex());
    Cache::entries().clear();
}

// The first character that is not blank decides: "[" makes a section, ";" a comment, and anything
// else is a key if a name stands before "=". Other lines keep the default kind and an empty name,
// and live on only through their bytes.
IniFile::Line IniFile::parseLine(const QByteArray &bytes, const QByteArray &end)
{
    Line line;
    line.bytes = bytes;
    line.end = end;
    const QString text = GbkCodec::decode(bytes);
    const QString trimmed = text.trimmed();
    if (trimmed.startsWith(QLatin1Char('['))) {
        qsizetype close = trimmed.indexOf(QLatin1Char(']'));
        // Without "]" the rest of the line is the name: for "[Main" close becomes 5, and four
        // characters from position 1 give "Main".
        if (close < 0)
            close = trimmed.size();
        line.kind = Kind::Section;
        line.name = trimmed.mid(1, close - 1).trimmed();
    } else if (!trimmed.startsWith(QLatin1Char(';'))) {
        // The first "=" divides, so "a=b=c" is key "a" with the value "b=c". The raw value keeps
        // its blanks and quotes until valueAsRead removes them.
        const qsizetype eq = text.indexOf(QLatin1Char('='));
        if (eq >= 0) {
            const QString key = text.left(eq).trimmed();
            if (!key.isEmpty()) {
                line.kind = Kind::Key;
                line.name = key;
                line.rawValue = text.mid(eq + 1);
            }
        }
    }
    line.folded = line.name.toCaseFolded();
    return line;
}

// Encodes and parses again instead of filling the fields directly, so memory shows what a later
// read of the file would: a character GBK lacks is already "?" here.
IniFile::Line IniFile::makeLine(const QString &text)
{
    return parseLine(GbkCodec::encode(text), Crlf);
}

// Visits the header too, and the lines of every section with this name if it is repeated, so
// visitors must check the kind. Lines above the first header belong to no section and are never
// visited. A visitor must not insert or remove lines, as it is given positions and references into
// the list.
template <typename Visit>
void IniFile::forEachLineOf(const QString &folded, Visit visit) const
{
    bool inside = false;
    for (int i = 0; i < m_lines.size(); ++i) {
        const Line &line = m_lines[i];
        if (line.kind == Kind::Section)
            inside = line.folded == folded;
        if (inside)
            visit(i, line);
    }
}

std::optional<QString> IniFile::value(const QString &section, const QString &key) const
{
    const QString k = fold(key);
    std::optional<QString> found;
    forEachLineOf(fold(section), [&](int, const Line &line) {
        // Of repeated keys the first counts. "a=" gives an empty string, while a missing key gives
        // no value at all.
        if (!found && line.kind == Kind::Key && line.folded == k)
            found = valueAsRead(line.rawValue);
    });
    return found;
}

// A repeated section is listed once, at the place and in the spelling of its first header.
QStringList IniFile::sectionNames() const
{
    QStringList names;
    QSet<QString> folded;
    for (const Line &line : m_lines) {
        if (line.kind == Kind::Section && !folded.contains(line.folded)) {
            folded.insert(line.folded);
            names.append(line.name);
        }
    }
    return names;
}

QStringList IniFile::sectionKeys(const QString &section) const
{
    QStringList keys;
    QSet<QString> folded;
    forEachLineOf(fold(section), [&](int, const Line &line) {
        if (line.kind == Kind::Key && !folded.contains(line.folded)) {
            folded.insert(line.folded);
            keys.append(line.name);
        }
    });
    return keys;
}

bool IniFile::sectionHasKeys(const QString &section) const
{
    bool any = false;
    forEachLineOf(fold(section), [&](int, const Line &line) { any = any || line.kind == Kind::Key; });
    return any;
}

bool IniFile::hasKey(const QString &section, const QString &key) const
{
    const QString k = fold(key);
    bool any = false;
    forEachLineOf(fold(section),
                  [&](int, const Line &line) { any = any || (line.kind == Kind::Key && line.folded == k); });
    return any;
}

QList<int> IniFile::numberedSections(const QString &prefix, int max) const
{
    return numbersOf(sectionNames(), prefix, max);
}

QList<int> IniFile::numberedKeys(const QString &section, const QString &prefix, int max) const
{
    return numbersOf(sectionKeys(section), prefix, max);
}

// Needed before lines are appended: after a file that stops at "b=2" without a line end, a new
// header would otherwise be saved as "b=2[New]".
void IniFile::endLastLine()
{
    if (!m_lines.isEmpty() && m_lines.last().end.isEmpty())
        m_lines.last().end = Crlf;
}

void IniFile::setValue(const QString &section, const QString &key, const QString &value)
{
    const QString s = oneLine(section).trimmed();
    const QString k = oneLine(key).trimmed();
    const QString v = oneLine(value);
    // Such names would be read back differently: key "a=b" as "a", ";k" as a comment, and a
    // section name would end at its "]". The check comes before any change, so the lines are
    // intact when it throws.
    if (s.isEmpty() || s.contains(QLatin1Char(']')) || k.isEmpty() || k.contains(QLatin1Char('='))
        || k.startsWith(QLatin1Char('[')) || k.startsWith(QLatin1Char(';')))
        throw EIniWriteError(writeErrorText(m_path, QStringLiteral("小节名或键名不能这样写入设置文件")));

    const QString fs = s.toCaseFolded();
    const QString fk = k.toCaseFolded();
    int existing = -1;
    int firstHeader = -1;
    int insertAfter = -1; // last key line of the first header, or the header itself
    bool inFirst = false;
    forEachLineOf(fs, [&](int i, const Line &line) {
        if (line.kind == Kind::Section) {
            // An existing key is looked for under all headers of this name, but a new one goes
            // only under the first.
            inFirst = firstHeader < 0;
            if (inFirst) {
                firstHeader = i;
                insertAfter = i;
            }
        } else if (line.kind == Kind::Key) {
            if (existing < 0 && line.folded == fk)
                existing = i;
            // Follows the keys alone, so blank lines and comments after the last key stay below
            // the new one. With "[A]", "x=1", an empty line and "[B]", the new key goes in at
            // index 2, before the empty line.
            if (inFirst)
                insertAfter = i;
        }
    });

    if (existing >= 0) {
        // The name keeps the spelling it has in the file, and the line its own end, so a file with
        // plain LF does not become mixed. Blanks around "=" are not kept.
        Line replaced = makeLine(m_lines[existing].name + QLatin1Char('=') + v);
        replaced.end = m_lines[existing].end;
        m_lines[existing] = replaced;
        return;
    }
    if (firstHeader >= 0) {
        if (m_lines[insertAfter].end.isEmpty())
            m_lines[insertAfter].end = Crlf;
        m_lines.insert(insertAfter + 1, makeLine(k + QLatin1Char('=') + v));
        return;
    }
    endLastLine();
    m_lines.append(makeLine(QLatin1Char('[') + s + QLatin1Char(']')));
    m_lines.append(makeLine(k + QLatin1Char('=') + v));
}

// Takes out the header and all below it up to a header of another name, comments and blank lines
// included, for each section of this name.
bool IniFile::removeSection(const QString &section)
{
    const QString fs = fold(section);
    QList<Line> kept;
    bool inside = false;
    bool removed = false;
    for (const Line &line : std::as_const(m_lines)) {
        if (line.kind == Kind::Section)
            inside = line.folded == fs;
        if (inside)
            removed = true;
        else
            kept.append(line);
    }
    m_lines = kept;
    return removed;
}

bool IniFile::removeKey(const QString &section, const QString &key)
{
    const QString k = fold(key);
    QList<int> lines;
    forEachLineOf(fold(section), [&](int i, const Line &line) {
        if (line.kind == Kind::Key && line.folded == k)
            lines.append(i);
    });
    // Goes from the back so that the positions still to come stay right: with 2 and 5, removing 5
    // first does not move 2.
    for (qsizetype i = lines.size() - 1; i >= 0; --i)
        m_lines.removeAt(lines.at(i));
    return !lines.isEmpty();
}

void IniFile::save() const
{
    if (m_path.isEmpty())
        throw EIniWriteError(writeErrorText(m_path, QStringLiteral("文件名为空")));
    if (m_unreadable)
        throw EIniWriteError(writeErrorText(m_path, QStringLiteral("文件无法读取，为免丢失其中的内容没有写入")));
    if (!QFileInfo(QFileInfo(m_path).absolutePath()).isDir())
        throw EIniWriteError(writeErrorText(m_path, QStringLiteral("文件所在的文件夹不存在")));
    QByteArray data;
    for (const Line &line : m_lines)
        data += line.bytes + line.end;
    const qint64 beforeNs = Cache::nowNs();
    QString reason;
    if (!SafeSave::replace(m_path, data, &reason)) {
        // After a failed write the cached entry is given up, so that the next load reads the file
        // again.
        QMutexLocker lock(&Cache::mutex());
        Cache::forget(m_path);
        throw EIniWriteError(writeErrorText(m_path, reason));
    }
    Cache::saved(m_path, m_lines, data.size(), beforeNs);
    SafeSave::removeOrphanedTemporaries(m_path);
}

QString IniFile::writeErrorText(const QString &path, const QString &reason)
{
    // The first line as every such box has always begun; then, in Chinese, what happened and
    // why, and that the file keeps what it held.
    return QStringLiteral("Unable to write to %1").arg(path) + QStringLiteral("\r\n")
        + (reason.isEmpty() ? QStringLiteral("无法写入这个文件。")
                            : QStringLiteral("无法写入这个文件：%1。").arg(reason))
        + QStringLiteral("\r\n文件中原有的内容没有改变。");
}

void IniFile::makeOwnerOnly(const QString &path)
{
    const QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    // A link in place of the file is not followed: what it points to is not the program's.
    if (path.isEmpty() || !QFileInfo(QFileInfo(path).absolutePath()).isDir() || SafeSave::isSymLink(path))
        return;
    QFile file(path);
    if (file.exists()) {
        file.setPermissions(ownerOnly);
        return;
    }
    // NewOnly makes the open fail if the file has appeared since the check above, so it is not
    // emptied. A new file has the narrow permissions from its creation.
    if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly, ownerOnly))
        file.close();
}

std::optional<int> IniFile::toInteger(const QString &text)
{
    QString hex;
    // "0x" with nothing behind it falls through to the decimal pattern and is refused there. Hex
    // takes no sign, so "-$1" is refused as well.
    if (text.size() > 2 && (text.startsWith(QLatin1String("0x")) || text.startsWith(QLatin1String("0X"))))
        hex = text.mid(2);
    else if (text.startsWith(QLatin1Char('$')))
        hex = text.mid(1);
    else {
        static const QRegularExpression decimal(QStringLiteral("^[+-]?[0-9]+$"));
        if (!decimal.match(text).hasMatch())
            return std::nullopt;
        bool ok = false;
        const qlonglong n = text.toLongLong(&ok);
        // Parsed in 64 bits so the range can be tested before narrowing: 3000000000 parses but is
        // above the int range, and a number too long for 64 bits clears ok.
        if (!ok || n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max())
            return std::nullopt;
        return int(n);
    }
    static const QRegularExpression hexDigits(QStringLiteral("^[0-9A-Fa-f]+$"));
    if (!hexDigits.match(hex).hasMatch())
        return std::nullopt;
    bool ok = false;
    const qulonglong n = hex.toULongLong(&ok, 16);
    if (!ok || n > 0xFFFFFFFFull)
        return std::nullopt;
    return int(quint32(n)); // 32 bits, as the value was written: $FFFFFFFF is -1
}

std::optional<double> IniFile::toFloat(const QString &text)
{
    static const QRegularExpression number(QStringLiteral("^[+-]?([0-9]+\\.?[0-9]*|\\.[0-9]+)([eE][+-]?[0-9]+)?$"));
    if (!number.match(text).hasMatch())
        return std::nullopt;
    bool ok = false;
    const double d = text.toDouble(&ok);
    // The pattern does not limit the size: "1e999" matches it but is too large for a double and
    // gives no value.
    if (!ok || !std::isfinite(d))
        return std::nullopt;
    return d;
}

QString IniFile::fromFloat(double value)
{
    // With 15 digits 0.1 is written as "0.1", where 17 would give "0.10000000000000001". The price
    // is that a result such as 1.0/3 may come back with its last bits changed.
    return QString::number(value, 'g', 15);
}

QString IniFile::fromDateTime(const QDateTime &value)
{
    // Midnight is written as the date alone, which toDateTime reads back as 0:00. Milliseconds are
    // not written in either form.
    if (value.time() == QTime(0, 0))
        return value.date().toString(QStringLiteral("yyyy-MM-dd"));
    return value.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

std::optional<QDateTime> IniFile::toDateTime(const QString &text)
{
    // Seconds are optional and single digits are accepted: "2024/3/5 7:08" gives 5 March 2024,
    // 07:08:00.
    static const QRegularExpression pattern(QStringLiteral(
        "^([0-9]{4})[-/]([0-9]{1,2})[-/]([0-9]{1,2})(?:\\s+([0-9]{1,2}):([0-9]{1,2})(?::([0-9]{1,2}))?)?$"));
    const QRegularExpressionMatch m = pattern.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    QTime time(0, 0);
    if (m.hasCaptured(4))
        time = QTime(m.captured(4).toInt(), m.captured(5).toInt(), m.hasCaptured(6) ? m.captured(6).toInt() : 0);
    // The pattern only counts digits, so "2023-02-30" or hour 25 gets this far and is refused
    // here.
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    return QDateTime(date, time);
}

namespace Ini {

std::optional<QString> read(const QString &path, const QString &section, const QString &key)
{
    return IniFile(path).value(section, key);
}

// Each call replaces the whole file. For several values, one IniFile with several setValue calls
// and a single save() writes it once.
void write(const QString &path, const QString &section, const QString &key, const QString &value)
{
    IniFile file(path);
    file.setValue(section, key, value);
    file.save();
}

} // namespace Ini
