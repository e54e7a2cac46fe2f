#pragma once
// INI, file, shell and list helpers used throughout the program.
//
// INI operations take the file, then the section, then the key; each opens the file, does one
// read or write and closes it again (rules in platform/IniFile.h). Reads never fail: a missing
// file, section or key, or a malformed value, gives the default. Writes throw
// EIniWriteError("Unable to write to <path>").
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <memory>

class IniFile;
class QObject;

// ---- INI ----
QString ReadIniString(const QString &file, const QString &section, const QString &key, const QString &def);
int ReadIniInteger(const QString &file, const QString &section, const QString &key, int def);
bool ReadIniBool(const QString &file, const QString &section, const QString &key, bool def);
double ReadIniFloat(const QString &file, const QString &section, const QString &key, double def);
QDateTime ReadIniDateTime(const QString &file, const QString &section, const QString &key, const QDateTime &def);

void WriteIniString(const QString &file, const QString &section, const QString &key, const QString &value);
void WriteIniInteger(const QString &file, const QString &section, const QString &key, int value);
void WriteIniBool(const QString &file, const QString &section, const QString &key, bool value);
void WriteIniFloat(const QString &file, const QString &section, const QString &key, double value);
void WriteIniDateTime(const QString &file, const QString &section, const QString &key, const QDateTime &value);

bool IniValueExists(const QString &file, const QString &section, const QString &key);
// True only when the section holds at least one key.
bool IniSectionExists(const QString &file, const QString &section);
// Removes every header of the section with its lines.
void EraseIniSection(const QString &file, const QString &section);
// Section names in file order (duplicate headers once), and a section's key names in file order.
QStringList ReadIniSectionNames(const QString &file);
QStringList ReadIniSectionKeys(const QString &file, const QString &section);

// Several keys of one file written as one record: the file is read once, every change is made
// in memory, and Save() replaces the file once (platform/SafeSave.h). A crash or a full disk
// leaves either all the old values or all the new ones. Values are stored as the one-shot
// writes above store them.
class TIniBatch {
public:
    explicit TIniBatch(const QString &file);
    ~TIniBatch();
    TIniBatch(const TIniBatch &) = delete;
    TIniBatch &operator=(const TIniBatch &) = delete;

    void WriteString(const QString &section, const QString &key, const QString &value);
    void WriteInteger(const QString &section, const QString &key, int value);
    void WriteBool(const QString &section, const QString &key, bool value);
    void WriteFloat(const QString &section, const QString &key, double value);
    void WriteDateTime(const QString &section, const QString &key, const QDateTime &value);
    void EraseSection(const QString &section);
    void DeleteKey(const QString &section, const QString &key);
    // Throws EIniWriteError("Unable to write to <path>"); the file is then as it was.
    void Save();

private:
    std::unique_ptr<IniFile> m_ini;
};

// Numbered keys prefix1..prefix<count> of a section, read with the file read once and the
// loop bounded by the keys the file holds (a damaged count costs nothing): the numbers n in
// 1..count for which the key prefix<n> exists, ascending, with their values as a read returns
// them. A missing key would read as "", so callers that skip empty values see the same list.
QList<std::pair<int, QString>> ReadIniNumberedKeys(const QString &file, const QString &section, const QString &prefix,
                                                   int count);

// ---- files and folders ----
// Copies a file in blocks of 2048 bytes, creating or replacing the destination whole
// (platform/SafeSave.h): a failure leaves the destination as it was. Throws EInOutError. A
// destination that is the source file itself (another spelling, a link) is left as it is; a
// symbolic link in place of the destination is never written through (EInOutError).
void CopyFileBlocks(const QString &source, const QString &destination);
// The program folder, ending in "/": MOJUE_APP_DIR when set, else the executable's folder.
QString GetAppDir();
// The object owned by the window (any descendant, in creation order) whose integer property
// "tag" equals tag; the first one found, or nullptr.
QObject *FindComponentByTag(const QObject *window, int tag);
// Fills the shared file list with folder + name of every entry (any kind) named *.ext,
// without regard to case, in the order the file system gives. A missing folder gives an empty
// list. Returns the shared list.
const QStringList &ListFilesByExt(const QString &folder, const QString &ext);
// The shared file list of the last ListFilesByExt.
const QStringList &ListedFiles();
// Moves a file or folder to the trash; true on success.
bool ShellDeleteToRecycleBin(QObject *parent, const QString &path);
// Copies a file or a folder (recursively) into the folder destination, replacing, silently.
// Throws EInOutError on failure.
void ShellCopyFiles(QObject *parent, const QString &source, const QString &destination);
// Deletes a folder with everything in it in one call, never changing the current folder.
// An empty path or a missing folder: nothing happens. Throws EInOutError when it cannot.
void DeleteDirectory(const QString &path);

// Removes for good a folder the program made, with all it holds, or a file or a link in its
// place (a link is removed itself, never followed), and syncs the folder it was in. True when
// nothing is left under the name.
bool RemoveTree(const QString &path);
// The folder's path ending in "/".
QString WithSlash(const QString &folder);

// A name read from a file (copyfile.ini, bakfile.ini) that will become a path must be a plain
// file name: not empty, no "/" and no "..".
bool IsPlainFileName(const QString &name);

// ---- texts and lists ----

// Whether a name is one the plans give their tables ("plan" and 14 digits). A TableName read
// from my.ini is used in a statement only when it is.
bool IsPlanTableName(const QString &name);

QString DropLastChar(const QString &text);
// "" for no items, the item for one, otherwise the items joined by ";".
QString JoinWithSemicolons(const QStringList &items);
// Clears list and fills it with exactly count items: words 1..count over {";"}, "" for missing
// words (so empty items do not survive a join and split).
void SplitSemicolons(const QString &text, int count, QStringList &list);

// Opening a document or link with a message box for a refusal: ShellOpen (platform/ShellOpen.h).
// Editable list boxes: platform/TListWidgets.h.
