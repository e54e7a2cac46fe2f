#pragma once
// The application context: program folders and shared INI paths, the module page on show, the
// flags windows pass to each other, the plugin descriptor table, the registered-user count and
// the pick-list operations over a user's list.ini.
//
// A pick list is a list.ini section named prefix + "_" + key with "count" = N and the items in
// "s1".."sN"; keys numbered above N are ignored.
#include <QString>
#include <QStringList>
#include <array>
#include <utility>

class QObject;

// One plugin descriptor: the values of lines 1 to 12 (word 2 over ":"), line 8 also as a number.
struct TPluginInfo {
    std::array<QString, 12> Values; // Values[0] is line 1
    int Number = 0;                 // line 8 as an integer, 0 when it is not one
    QString FileName;               // full path of the descriptor
};

class TMain {
public:
    static constexpr int MaxPlugins = 100;
    // A pick list's count is read as at most this many items (a negative count as none).
    static constexpr int MaxListItems = 10000;

    TMain() = default;
    virtual ~TMain() = default;

    // Folders end in "/"; set by the main window's creation steps.
    QString UsersIni;
    QString AppDir;
    QString UsersDir;
    QString ConfigDir;
    QString PluginDir;
    std::array<TPluginInfo, MaxPlugins> Plugins; // entry i (from 1) is Plugins[i - 1]
    int PluginCount = 0;
    QObject *Script = nullptr; // script engine holder: kept for its name, never run
    int CurrentModule = 0;     // TModuleId of the page on show
    QString CopyFileIni;
    QString BakFileIni;
    QString CsvFileName;
    bool NeedReload = false;
    QString PicDir;
    bool Online = false;
    QString BackupDir;
    QString BakLogIni;
    QString MainIni;

    // users.ini [User] UserCount, 0 when missing or negative.
    int GetUserCount() const;
    // Writes users.ini [User] UserCount; users.ini is kept owner-only.
    void SetUserCount(int count) const;

    // Reads plugin/*.txt (at most MaxPlugins, in name order) into Plugins. Never throws: a
    // missing line gives "", a line 8 that is not an integer gives 0. Nothing in them is run.
    void LoadPlugins();

    // The items of a pick list in order (none for a missing list). List boxes and combo boxes
    // are filled from it by the window layers: FillCombo(combo, TMain::ListItems(...), selectFirst)
    // and FillListBox (platform/TListWidgets.h).
    static QStringList ListItems(const QString &prefix, const QString &key, const QString &listFile);
    void LoadListToStrings(QStringList &list, const QString &prefix, const QString &key, const QString &listFile) const;
    // Writes "count" first, then s1..sN in the list's order.
    void SaveListFromStrings(const QStringList &items, const QString &prefix, const QString &key,
                             const QString &listFile) const;
    // Writes s(N+1) = value, then count = N + 1.
    void AppendListItem(const QString &value, const QString &prefix, const QString &key, const QString &listFile) const;

    // Whether list.ini gives the item back as it was written. Not so for a character GBK cannot
    // hold (written as "?"), a line break, blanks around it (a read trims them), an item in
    // quotes (a read takes them off) or an item longer than a value is read.
    static bool ListKeepsItem(const QString &item);
    // Appends to each pick list prefix_key of `lists` (key, items) the items it does not hold
    // yet, compared without regard to letter case, in their order; all lists in one save of the
    // file, and none made longer than MaxListItems. Returns how many items were appended; with
    // the same items a second time it appends none and leaves the file alone.
    static int MergeListItems(const QString &prefix, const QList<std::pair<QString, QStringList>> &lists,
                              const QString &listFile);

private:
    static QStringList readList(const QString &prefix, const QString &key, const QString &listFile);
};

// The one application context, created and freed by the main window.
extern TMain *AppMain;
