/*
 * Gives the rest of the program free functions for INI values, file copying and removal, shell
 * calls and short lists. The one-shot INI readers turn absent or unconvertible text into the
 * caller's default, while the writers turn a value into text and hand it to Ini::write. TIniBatch
 * instead gathers changes in one IniFile, and they reach the disk only when Save is called.
 * CopyFileBlocks streams through a SafeSave::Writer, so the destination changes at commit.
 * ListFilesByExt and ListedFiles share one file-level list, which the next listing overwrites.
 */
#include "store/Tools.h"

#include "platform/Errors.h"
#include "platform/IniFile.h"
#include "platform/SafeSave.h"
#include "platform/Shell.h"
#include "store/kwStr.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace {

// Callers get references to this one list, so a reference kept across another ListFilesByExt call
// shows the new folder's entries; copy the list to keep it. No lock guards it.
QStringList g_listedFiles;

} // namespace

// ---- INI ----

QString ReadIniString(const QString &file, const QString &section, const QString &key, const QString &def)
{
    return Ini::read(file, section, key).value_or(def);
}

int ReadIniInteger(const QString &file, const QString &section, const QString &key, int def)
{
    const std::optional<QString> text = Ini::read(file, section, key);
    // Two cases end at def: no text was read, or toInteger rejects the text.
    return text ? IniFile::toInteger(*text).value_or(def) : def;
}

bool ReadIniBool(const QString &file, const QString &section, const QString &key, bool def)
{
    // The default travels as 1 or 0, and any nonzero number counts as true, so a stored 2 or -1
    // reads as true.
    return ReadIniInteger(file, section, key, def ? 1 : 0) != 0;
}

double ReadIniFloat(const QString &file, const QString &section, const QString &key, double def)
{
    const std::optional<QString> text = Ini::read(file, section, key);
    return text ? IniFile::toFloat(*text).value_or(def) : def;
}

QDateTime ReadIniDateTime(const QString &file, const QString &section, const QString &key, const QDateTime &def)
{
    const std::optional<QString> text = Ini::read(file, section, key);
    return text ? IniFile::toDateTime(*text).value_or(def) : def;
}

void WriteIniString(const QString &file, const QString &section, const QString &key, const QString &value)
{
    Ini::write(file, section, key, value);
}

void WriteIniInteger(const QString &file, const QString &section, const QString &key, int value)
{
    Ini::write(file, section, key, QString::number(value));
}

void WriteIniBool(const QString &file, const QString &section, const QString &key, bool value)
{
    Ini::write(file, section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void WriteIniFloat(const QString &file, const QString &section, const QString &key, double value)
{
    Ini::write(file, section, key, IniFile::fromFloat(value));
}

void WriteIniDateTime(const QString &file, const QString &section, const QString &key, const QDateTime &value)
{
    Ini::write(file, section, key, IniFile::fromDateTime(value));
}

bool IniValueExists(const QString &file, const QString &section, const QString &key)
{
    return IniFile(file).hasKey(section, key);
}

bool IniSectionExists(const QString &file, const QString &section)
{
    return IniFile(file).sectionHasKeys(section);
}

void EraseIniSection(const QString &file, const QString &section)
{
    IniFile ini(file);
    // Saving only after a real removal leaves the file untouched when the section is absent.
    if (ini.removeSection(section))
        ini.save();
}

QStringList ReadIniSectionNames(const QString &file)
{
    return IniFile(file).sectionNames();
}

QStringList ReadIniSectionKeys(const QString &file, const QString &section)
{
    return IniFile(file).sectionKeys(section);
}

TIniBatch::TIniBatch(const QString &file) : m_ini(std::make_unique<IniFile>(file)) {}

// Defined here, where IniFile is a complete type: the header only declares it, and unique_ptr
// needs the full type to delete it. Save is not called here, so a caller must do so before the
// batch goes away.
TIniBatch::~TIniBatch() = default;

void TIniBatch::WriteString(const QString &section, const QString &key, const QString &value)
{
    m_ini->setValue(section, key, value);
}

void TIniBatch::WriteInteger(const QString &section, const QString &key, int value)
{
    m_ini->setValue(section, key, QString::number(value));
}

void TIniBatch::WriteBool(const QString &section, const QString &key, bool value)
{
    m_ini->setValue(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void TIniBatch::WriteFloat(const QString &section, const QString &key, double value)
{
    m_ini->setValue(section, key, IniFile::fromFloat(value));
}

void TIniBatch::WriteDateTime(const QString &section, const QString &key, const QDateTime &value)
{
    m_ini->setValue(section, key, IniFile::fromDateTime(value));
}

void TIniBatch::EraseSection(const QString &section)
{
    m_ini->removeSection(section);
}

void TIniBatch::DeleteKey(const QString &section, const QString &key)
{
    m_ini->removeKey(section, key);
}

void TIniBatch::Save()
{
    m_ini->save();
}

QList<std::pair<int, QString>> ReadIniNumberedKeys(const QString &file, const QString &section, const QString &prefix,
                                                   int count)
{
    QList<std::pair<int, QString>> found;
    const IniFile ini(file);
    // The number is joined to the prefix again for the lookup: with prefix "Item", n = 3 reads
    // "Item3".
    for (const int n : ini.numberedKeys(section, prefix, count))
        found.append({n, ini.value(section, prefix + QString::number(n)).value_or(QString())});
    return found;
}

// ---- files and folders ----

void CopyFileBlocks(const QString &source, const QString &destination)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        throw EInOutError(QStringLiteral("无法读取文件：%1").arg(source));
    // A copy onto the source itself (another spelling, a link) already holds what it would write.
    std::error_code ec;
    // The error code form does not throw. A destination that does not exist yet compares as false,
    // and the copy goes on.
    if (std::filesystem::equivalent(std::filesystem::path(QFile::encodeName(source).toStdString()),
                                    std::filesystem::path(QFile::encodeName(destination).toStdString()), ec))
        return;
    // The copy replaces the destination whole (a crash or a full disk leaves the old file), and
    // a link in place of the destination is never written through. A new copy gets the
    // source's permissions, so an owner-only file stays owner-only; a replaced file keeps its own.
    SafeSave::Writer out(destination);
    out.setNewFilePermissions(in.permissions());
    // Captures by reference, so errorString() is read at the moment of failure and tells of the
    // step that just failed.
    const auto failed = [&destination, &out] {
        return EInOutError(QStringLiteral("无法写入文件：%1（%2）").arg(destination, out.errorString()));
    };
    if (!out.open())
        throw failed();
    char block[2048];
    for (;;) {
        // A file of 5000 bytes arrives as 2048, 2048 and 904 bytes, then 0 marks the end; a
        // negative count is a read error, which leaves before commit.
        const qint64 got = in.read(block, sizeof block);
        if (got < 0)
            throw EInOutError(QStringLiteral("无法读取文件：%1").arg(source));
        if (got == 0)
            break;
        if (!out.write(block, got))
            throw failed();
    }
    if (!out.commit())
        throw failed();
    SafeSave::removeOrphanedTemporaries(destination);
}

QString GetAppDir()
{
    QString dir = qEnvironmentVariable("MOJUE_APP_DIR");
    if (dir.isEmpty())
        dir = QCoreApplication::applicationDirPath();
    if (!dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    return dir;
}

QObject *FindComponentByTag(const QObject *window, int tag)
{
    if (!window)
        return nullptr;
    try {
        // Pre-order walk: each object before the objects created inside it, siblings in the
        // order they were added.
        QList<QObject *> pending(window->children().crbegin(), window->children().crend());
        // Children are pushed in reverse so that takeLast yields the first one. For children A and
        // B, with A1 inside A, the order is A, A1, B. The window itself is not tested.
        while (!pending.isEmpty()) {
            QObject *object = pending.takeLast();
            bool ok = false;
            const QVariant value = object->property("tag");
            // toInt gives 0 for text that is no number, so without ok such a tag would match a
            // search for 0.
            if (value.isValid() && value.toInt(&ok) == tag && ok)
                return object;
            const QObjectList &children = object->children();
            for (auto it = children.crbegin(); it != children.crend(); ++it)
                pending.append(*it);
        }
    } catch (...) {
        // What was found so far stands: nothing.
    }
    return nullptr;
}

const QStringList &ListFilesByExt(const QString &folder, const QString &ext)
{
    // Cleared before the checks, so a missing folder does not leave the previous listing behind.
    g_listedFiles.clear();
    const QDir dir(folder);
    if (folder.isEmpty() || !dir.exists())
        return g_listedFiles;
    const QString prefix = WithSlash(folder);
    const QStringList names =
        dir.entryList(QStringList{QStringLiteral("*.") + ext},
                      QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
    for (const QString &name : names)
        g_listedFiles.append(prefix + name);
    return g_listedFiles;
}

const QStringList &ListedFiles()
{
    return g_listedFiles;
}

bool ShellDeleteToRecycleBin(QObject *, const QString &path)
{
    return Shell::moveToTrash(path);
}

void ShellCopyFiles(QObject *, const QString &source, const QString &destination)
{
    QString error;
    if (!Shell::copyInto(source, destination, &error))
        throw EInOutError(error);
}

void DeleteDirectory(const QString &path)
{
    // QDir takes an empty path as the current folder, which removeRecursively would then delete.
    if (path.isEmpty())
        return;
    QDir dir(path);
    if (!dir.exists())
        return;
    // removeRecursively keeps going past entries it cannot remove, so part of the contents may be
    // gone when this throws.
    if (!dir.removeRecursively())
        throw EInOutError(QStringLiteral("无法删除文件夹：%1").arg(path));
}

bool RemoveTree(const QString &path)
{
    // Drops a final "/": "users/user3/" becomes "users/user3". With the slash, a link would be
    // resolved to its target, and absolutePath() below would name the folder itself instead of its
    // parent.
    const QString tree = QDir::cleanPath(path);
    const QFileInfo info(tree);
    // Links are tested first because isDir() follows them and would send a linked folder's
    // contents to removeRecursively.
    if (info.isSymLink() || info.isFile())
        QFile::remove(tree);
    else if (info.isDir())
        QDir(tree).removeRecursively();
    SafeSave::syncFolder(info.absolutePath());
    // The state on disk decides, not the results of the removal calls, so a path that was already
    // missing gives true. exists() follows links and misses a dangling one, hence the second test.
    return !QFileInfo::exists(tree) && !QFileInfo(tree).isSymLink();
}

QString WithSlash(const QString &folder)
{
    // An empty folder becomes "/", the root; ListFilesByExt rules that out before calling.
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

bool IsPlainFileName(const QString &name)
{
    // Two dots are refused anywhere, so "a..b" fails too. A NUL would end the name early in system
    // calls, which would then open another file than the one checked.
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1String(".."))
        && !name.contains(QChar(0));
}

// ---- texts and lists ----

bool IsPlanTableName(const QString &name)
{
    // Case matters: "plan20240131093000" matches, "Plan20240131093000" does not. Being static, the
    // pattern is built once.
    static const QRegularExpression pattern(QStringLiteral("^plan[0-9]{14}$"));
    return pattern.match(name).hasMatch();
}

QString DropLastChar(const QString &text)
{
    // For empty text this is left(-1), which returns the whole string, still empty.
    return text.left(text.size() - 1);
}

QString JoinWithSemicolons(const QStringList &items)
{
    return items.join(QLatin1Char(';'));
}

void SplitSemicolons(const QString &text, int count, QStringList &list)
{
    // Words 1..count over {";"} in one pass over the text (a run of ";" separates like one),
    // then "" for each word the text does not have.
    list.clear();
    if (count <= 0)
        return;
    // "a;;b" gives the words a and b: count 3 fills the list with "a", "b", "", and count 1 keeps
    // only "a".
    const QStringList words = text.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (int i = 0; i < count; ++i)
        list.append(i < words.size() ? words.at(i) : QString());
}
