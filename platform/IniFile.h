#pragma once
// The program's own INI file layer (never QSettings).
//
// Rules every caller relies on:
// - Section and key names match without regard to case (Unicode case folding).
// - Files are GBK on disk; lines end in CRLF or LF. "[name]" is a section line; a key line is the
//   text before the first "=" (key and value trimmed). Lines starting with ";" and lines without
//   "=" are kept in the file but are not keys. An inline ";" is part of the value.
// - Duplicate section headers form one logical section, searched in file order.
// - Reading: a missing file, section or key has no value. A present key with an empty value is "".
//   One matching pair of enclosing quotes (' or ") is removed; at most 2047 characters are returned.
// - Writing: an existing key keeps its line (and its stored spelling); a new key goes after the last
//   key line of the first matching section; a new section is appended. Every other line is kept
//   byte for byte. New lines end in CRLF. CR and LF in keys and values become blanks. The file is
//   replaced whole (platform/SafeSave.h): a full disk or a crash leaves the old file as it was;
//   temporary files an earlier crash left beside it are removed. The folder must exist; a
//   symbolic link in place of the file is never written through. Any failure throws
//   EIniWriteError("Unable to write to <path>"), then in Chinese what happened and why
//   ("无法写入这个文件：磁盘空间不足。") and that the file is unchanged.
// - Parsed files are kept in a small cache keyed by path, device, inode, size and the
//   modification and change times, and refreshed by our own saves: repeated one-shot reads of
//   an unchanged file cost a lookup. Every read still sees what is on disk.
#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

class IniFile {
public:
    // Longest value a read returns.
    static constexpr int MaxValueLength = 2047;

    // Loads the file; a missing or empty path gives an empty file. An existing file that cannot
    // be read also reads as empty, but save() then refuses to replace it (its keys would be lost).
    explicit IniFile(const QString &path);

    const QString &path() const { return m_path; }

    // The value of a key as a read returns it (trimmed, unquoted, capped), or nothing.
    std::optional<QString> value(const QString &section, const QString &key) const;
    // Section names in file order, each once (first spelling); header-only sections included.
    QStringList sectionNames() const;
    // Key names of a section in file order, each once (first spelling).
    QStringList sectionKeys(const QString &section) const;
    // True when the section holds at least one key.
    bool sectionHasKeys(const QString &section) const;
    bool hasKey(const QString &section, const QString &key) const;
    // The numbers n in 1..max, ascending, for which the section prefix<n> (or the key prefix<n>
    // of a section) stands in the file as a read of prefix<n> finds it (decimal, no leading
    // zero). A loop over a count read from a file visits these, so a damaged count costs nothing.
    QList<int> numberedSections(const QString &prefix, int max) const;
    QList<int> numberedKeys(const QString &section, const QString &prefix, int max) const;

    // Changes the loaded text; save() puts it on disk. Throws EIniWriteError for a name that
    // cannot be stored (a key containing "=" or starting with "[" or ";", an empty name).
    void setValue(const QString &section, const QString &key, const QString &value);
    // Removes every header of the section with its lines; false when there was none.
    bool removeSection(const QString &section);
    // Removes every line of the key in the section (under each of its headers); false when
    // there was none.
    bool removeKey(const QString &section, const QString &key);
    // Writes the file atomically; throws EIniWriteError.
    void save() const;

    // Forgets every parsed file (tests; a later read parses again).
    static void clearCache();
    // How many times a file's text has been parsed in this process (tests and benchmarks).
    static qint64 parsedFiles();

    // The write error of a file: "Unable to write to <path>"; on the next line "无法写入这个文件：",
    // the reason and "。" (or "无法写入这个文件。" without one); then "文件中原有的内容没有改变。".
    static QString writeErrorText(const QString &path, const QString &reason = QString());
    // Creates the file empty and owner-only (0600) when missing, or narrows an existing one to
    // 0600. Later saves keep the permissions. Nothing happens when the folder is missing or a
    // symbolic link stands in place of the file.
    static void makeOwnerOnly(const QString &path);

    // ---- value conversions shared by every caller ----
    // "0x1F"/"0X1F"/"$1F" hexadecimal (32 bits), otherwise a signed decimal that fits 32 bits.
    static std::optional<int> toInteger(const QString &text);
    // Optional sign, digits, ".", optional exponent; "." always; no inf, nan or hex floats.
    static std::optional<double> toFloat(const QString &text);
    // Up to 15 significant digits, exponent form only for very large or small values.
    static QString fromFloat(double value);
    // "yyyy-MM-dd HH:mm:ss", the time left out at exactly midnight.
    static QString fromDateTime(const QDateTime &value);
    // "-" or "/" between the date parts, the date alone or with "HH:mm[:ss]".
    static std::optional<QDateTime> toDateTime(const QString &text);

private:
    enum class Kind { Other, Section, Key };
    struct Line {
        QByteArray bytes; // the line's bytes without its end
        QByteArray end;   // "\r\n", "\n" or "" (last line without an end)
        Kind kind = Kind::Other;
        QString name;     // section or key name, trimmed
        QString folded;   // name case-folded
        QString rawValue; // key lines: the text after the first "=", untrimmed
    };

    struct Cache;
    static Line parseLine(const QByteArray &bytes, const QByteArray &end);
    static QList<Line> parseAll(const QByteArray &data);
    bool readBytes(QByteArray &data);
    void readUncached();
    static Line makeLine(const QString &text);
    // Calls visit(index, line) for every line inside the headers of the section, headers included.
    template <typename Visit>
    void forEachLineOf(const QString &folded, Visit visit) const;
    void endLastLine();

    QString m_path;
    QList<Line> m_lines;
    bool m_unreadable = false; // the file exists but could not be read
};

// One-shot access: open, one read or write, close.
namespace Ini {
std::optional<QString> read(const QString &path, const QString &section, const QString &key);
void write(const QString &path, const QString &section, const QString &key, const QString &value);
} // namespace Ini
