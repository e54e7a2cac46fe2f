#include "store/TUserRegistry.h"

#include "platform/Errors.h"
#include "platform/IniFile.h"
#include "platform/SafeSave.h"
#include "store/TIntent.h"
#include "store/Tools.h"
#include "store/uUser.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <limits>
#include <optional>

namespace {

const QString kNumber = QStringLiteral("number");

// A user as users.ini or a user folder's my.ini names them whole.
struct TUserEntry {
    QString NickName;
    QString PwdMD5;
    QString Email;
};

// The section's user when it names one whole: a NickName (which may be empty) and a password
// digest as the program writes it. A file cut short or hand-edited misses one of them.
std::optional<TUserEntry> WholeEntry(const IniFile &ini, const QString &section)
{
    static const QRegularExpression digest(QStringLiteral("^[0-9a-f]{32}$"));
    const auto nick = ini.value(section, QStringLiteral("NickName"));
    const auto pwd = ini.value(section, QStringLiteral("PwdMD5"));
    if (!nick || !pwd || !digest.match(*pwd).hasMatch())
        return std::nullopt;
    return TUserEntry{*nick, *pwd, ini.value(section, QStringLiteral("Email")).value_or(QString())};
}

// The user a user folder's my.ini names, when it names user `number` whole. A link in place of
// the folder or of my.ini is not read.
std::optional<TUserEntry> FolderEntry(const QString &folder, int number)
{
    const QString myIni = folder + QStringLiteral("/my.ini");
    if (SafeSave::isSymLink(folder) || SafeSave::isSymLink(myIni) || !QFileInfo(myIni).isFile())
        return std::nullopt;
    const IniFile ini(myIni);
    if (IniFile::toInteger(ini.value(QStringLiteral("user"), QStringLiteral("UserID")).value_or(QString())) != number)
        return std::nullopt;
    return WholeEntry(ini, QStringLiteral("user"));
}

QString UsersIniOf(const QString &appDir)
{
    return QDir(appDir).filePath(QStringLiteral("config/users.ini"));
}

QString UsersDirOf(const QString &appDir)
{
    return QDir(appDir).filePath(QStringLiteral("users")) + QLatin1Char('/');
}

// users.ini's user count as it reads, when it is a number.
std::optional<int> StoredCount(const IniFile &registry)
{
    const auto text = registry.value(QStringLiteral("User"), QStringLiteral("UserCount"));
    return text ? IniFile::toInteger(*text) : std::nullopt;
}

} // namespace

namespace UserRegistry {

QString MakeWorkingFolder(const QString &usersDir, int number)
{
    // A new name each time: nothing found in users/ is ever written into.
    QTemporaryDir working(usersDir + QStringLiteral("user%1.mojue-new-XXXXXX").arg(number));
    if (!working.isValid())
        return QString();
    working.setAutoRemove(false);
    return QDir::cleanPath(working.path());
}

QStringList TemplateNames(const QString &copyFileIni)
{
    const int count = ReadIniInteger(copyFileIni, QStringLiteral("user_file"), QStringLiteral("filecount"), 0);
    QStringList names;
    // Only the entries the file holds: a damaged count costs nothing.
    for (const auto &entry :
         ReadIniNumberedKeys(copyFileIni, QStringLiteral("user_file"), QStringLiteral("file"), count))
        if (IsPlainFileName(entry.second))
            names << entry.second;
    return names;
}

bool HoldsOnlyRegistrationFiles(const QString &folder, const QStringList &templateNames)
{
    const QFileInfo info(folder);
    if (SafeSave::isSymLink(folder) || !info.isDir())
        return false;
    static const QRegularExpression temporary(QStringLiteral("^(.+)\\.mojue-tmp-[A-Za-z0-9]{6}$"));
    const QString database = QStringLiteral("zi.vudeva");
    const auto written = [&](const QString &name) {
        return !name.startsWith(database) && (name == QLatin1String("my.ini") || templateNames.contains(name));
    };
    const QDir dir(folder);
    for (const QFileInfo &entry :
         dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)) {
        if (entry.isSymLink() || !entry.isFile())
            return false;
        const QString name = entry.fileName();
        const QRegularExpressionMatch m = temporary.match(name);
        if (!written(m.hasMatch() ? m.captured(1) : name))
            return false;
    }
    return true;
}

bool RemoveRegistrationFolder(const QString &folder, const QStringList &templateNames)
{
    if (!HoldsOnlyRegistrationFiles(folder, templateNames))
        return false;
    const QDir dir(folder);
    for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System))
        if (!QFile::remove(dir.filePath(name)))
            return false;
    if (!QDir().rmdir(folder))
        return false;
    SafeSave::syncFolder(QFileInfo(QDir::cleanPath(folder)).absolutePath());
    return true;
}

TIntent BeginRegistration(const QString &appDir, int number)
{
    return TIntent::Begin(appDir, QString::fromLatin1(IntentKind), {{kNumber, number}});
}

QString RecoverRegistration(const TIntent &intent)
{
    bool ok = false;
    const qint64 number = intent.Data.value(kNumber).toLongLong(&ok);
    if (!ok || number < 1 || number > std::numeric_limits<int>::max())
        return QString();
    const QString usersIni = UsersIniOf(intent.Folder);
    const QString folder = QDir::cleanPath(UsersDirOf(intent.Folder) + QStringLiteral("user%1").arg(number));
    // The folder was not put in place: the working folder is a leftover, cleared at start.
    const std::optional<TUserEntry> entry = FolderEntry(folder, int(number));
    if (!entry || SafeSave::isSymLink(usersIni))
        return QString();
    const IniFile registry(usersIni);
    const QString section = QStringLiteral("user%1").arg(number);
    if (registry.sectionHasKeys(section)) {
        // Registered before the kill: nothing to do when it is this user.
        const std::optional<TUserEntry> listed = WholeEntry(registry, section);
        if (!listed || listed->NickName != entry->NickName || listed->PwdMD5 != entry->PwdMD5)
            return QString();
    } else {
        TUser user;
        user.UserID = int(number);
        user.NickName = entry->NickName;
        user.PwdMD5 = entry->PwdMD5;
        user.Email = entry->Email;
        user.SaveToUsersIni(usersIni, qMax(int(number), StoredCount(registry).value_or(0)));
    }
    return QStringLiteral("上次新建用户“%1”时程序意外中断，该用户的登记已在本次启动时完成。").arg(entry->NickName);
}

void ClearLeftovers(const QString &appDir)
{
    const QString usersDir = UsersDirOf(appDir);
    const QString usersIni = UsersIniOf(appDir);
    const QStringList templates = TemplateNames(QDir(appDir).filePath(QStringLiteral("config/copyfile.ini")));
    // What users.ini lists is only trusted while it can be read as the program's own file.
    const bool registryReadable = !SafeSave::isSymLink(usersIni)
        && (!QFileInfo::exists(usersIni)
            || (QFileInfo(usersIni).isFile() && QFile(usersIni).open(QIODevice::ReadOnly)));
    const IniFile registry(registryReadable ? usersIni : QString());
    QSet<QString> registeredNames;
    for (const int n : registry.numberedSections(QStringLiteral("user"), std::numeric_limits<int>::max()))
        if (const auto listed = WholeEntry(registry, QStringLiteral("user%1").arg(n)))
            registeredNames.insert(listed->NickName);

    static const QRegularExpression working(QStringLiteral("^user[1-9][0-9]{0,8}\\.mojue-new-[A-Za-z0-9]{6}$"));
    static const QRegularExpression movedAside(
        QStringLiteral("^user[1-9][0-9]{0,8}\\.incomplete-[0-9]{8}-[0-9]{6}(-[0-9]{1,2})?$"));
    const QDir dir(usersDir);
    for (const QFileInfo &info : dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)) {
        if (info.isSymLink())
            continue;
        const QString name = info.fileName();
        if (working.match(name).hasMatch() || movedAside.match(name).hasMatch()) {
            RemoveRegistrationFolder(info.absoluteFilePath(), templates);
            continue;
        }
        static const QRegularExpression user(QStringLiteral("^user([1-9][0-9]{0,8})$"));
        const QRegularExpressionMatch m = user.match(name);
        if (!m.hasMatch() || !registryReadable || registry.sectionHasKeys(name))
            continue;
        // A folder naming a user whole stays (users.ini may have lost that user), unless the
        // name has been registered since under another number.
        const std::optional<TUserEntry> entry = FolderEntry(info.absoluteFilePath(), m.captured(1).toInt());
        if (entry && !registeredNames.contains(entry->NickName))
            continue;
        RemoveRegistrationFolder(info.absoluteFilePath(), templates);
    }
}

} // namespace UserRegistry
