#include "store/uMainClass.h"

#include "platform/GbkCodec.h"
#include "platform/IniFile.h"
#include "store/Tools.h"
#include "store/kwStr.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>

TMain *AppMain = nullptr;

namespace {

const QString CountKey = QStringLiteral("count");

QString listSection(const QString &prefix, const QString &key)
{
    return prefix + QLatin1Char('_') + key;
}

QString itemKey(int n)
{
    return QStringLiteral("s") + QString::number(n);
}

} // namespace

int TMain::GetUserCount() const
{
    // A damaged negative count means no user: the first registration is offered.
    return qMax(0, ReadIniInteger(UsersIni, QStringLiteral("User"), QStringLiteral("UserCount"), 0));
}

void TMain::SetUserCount(int count) const
{
    IniFile::makeOwnerOnly(UsersIni);
    WriteIniInteger(UsersIni, QStringLiteral("User"), QStringLiteral("UserCount"), count);
}

void TMain::LoadPlugins()
{
    QStringList files = ListFilesByExt(PluginDir, QStringLiteral("txt"));
    files.sort(); // which descriptors are taken beyond the table's size must not depend on the disk
    PluginCount = 0;
    Plugins = {};
    for (const QString &path : std::as_const(files)) {
        if (PluginCount >= MaxPlugins)
            break;
        QFile file(path);
        if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
            continue;
        const QStringList lines = GbkCodec::decode(file.readAll()).split(QLatin1Char('\n'));
        TPluginInfo &info = Plugins[PluginCount++];
        for (int i = 0; i < int(info.Values.size()) && i < lines.size(); ++i) {
            QString line = lines[i];
            if (line.endsWith(QLatin1Char('\r')))
                line.chop(1);
            info.Values[i] = GetNthWord(2, line, TCharSet{':'});
        }
        bool ok = false;
        const int number = info.Values[7].trimmed().toInt(&ok);
        info.Number = ok ? number : 0;
        info.FileName = path;
    }
}

QStringList TMain::readList(const QString &prefix, const QString &key, const QString &listFile)
{
    // The file is read once for the whole list; a damaged count cannot make the window hang.
    const QString section = listSection(prefix, key);
    const IniFile ini(listFile);
    const int count =
        qBound(0, IniFile::toInteger(ini.value(section, CountKey).value_or(QString())).value_or(0), MaxListItems);
    QStringList items;
    for (int i = 1; i <= count; ++i)
        items.append(ini.value(section, itemKey(i)).value_or(QString()));
    return items;
}

QStringList TMain::ListItems(const QString &prefix, const QString &key, const QString &listFile)
{
    return readList(prefix, key, listFile);
}

void TMain::SaveListFromStrings(const QStringList &items, const QString &prefix, const QString &key,
                                const QString &listFile) const
{
    const QString section = listSection(prefix, key);
    // The count and every item in one save: a crash leaves the old list or the new one.
    TIniBatch ini(listFile);
    ini.WriteInteger(section, CountKey, int(items.size()));
    for (int i = 0; i < items.size(); ++i)
        ini.WriteString(section, itemKey(i + 1), items.at(i));
    ini.Save();
}

void TMain::LoadListToStrings(QStringList &list, const QString &prefix, const QString &key,
                              const QString &listFile) const
{
    list = readList(prefix, key, listFile);
}

void TMain::AppendListItem(const QString &value, const QString &prefix, const QString &key,
                           const QString &listFile) const
{
    const QString section = listSection(prefix, key);
    const int count = qBound(0, ReadIniInteger(listFile, section, CountKey, 0), MaxListItems);
    TIniBatch ini(listFile);
    ini.WriteString(section, itemKey(count + 1), value);
    ini.WriteInteger(section, CountKey, count + 1);
    ini.Save();
}

bool TMain::ListKeepsItem(const QString &item)
{
    if (item.isEmpty() || item.size() > IniFile::MaxValueLength || item != item.trimmed()
        || item.contains(QLatin1Char('\r')) || item.contains(QLatin1Char('\n')))
        return false;
    const QChar first = item.front();
    if (item.size() >= 2 && (first == QLatin1Char('"') || first == QLatin1Char('\'')) && item.back() == first)
        return false;
    return GbkCodec::decode(GbkCodec::encode(item)) == item;
}

int TMain::MergeListItems(const QString &prefix, const QList<std::pair<QString, QStringList>> &lists,
                          const QString &listFile)
{
    std::unique_ptr<TIniBatch> ini;
    int added = 0;
    for (const auto &[key, items] : lists) {
        QStringList list = readList(prefix, key, listFile);
        QSet<QString> known;
        for (const QString &item : std::as_const(list))
            known.insert(item.toCaseFolded());
        const qsizetype before = list.size();
        for (const QString &item : items) {
            if (list.size() >= MaxListItems)
                break;
            const QString folded = item.toCaseFolded();
            if (item.isEmpty() || known.contains(folded))
                continue;
            known.insert(folded);
            list.append(item);
        }
        if (list.size() == before)
            continue;
        if (!ini)
            ini = std::make_unique<TIniBatch>(listFile);
        const QString section = listSection(prefix, key);
        ini->WriteInteger(section, CountKey, int(list.size()));
        for (qsizetype i = before; i < list.size(); ++i)
            ini->WriteString(section, itemKey(int(i + 1)), list.at(i));
        added += int(list.size() - before);
    }
    if (ini)
        ini->Save();
    return added;
}
