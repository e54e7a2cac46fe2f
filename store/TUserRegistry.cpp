#include "store/TUserRegistry.h"

#include "platform/Clock.h"
#include "platform/Errors.h"
#include "platform/GbkCodec.h"
#include "platform/IniFile.h"
#include "platform/SafeSave.h"
#include "platform/StepPoint.h"
#include "store/TIntent.h"
#include "store/TSqlConnection.h"
#include "store/TUserBackup.h"
#include "store/Tools.h"
#include "store/uUser.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <optional>

#include <unistd.h>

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

// The user a user folder's my.ini names, when it names user `number` whole. A folder that is a
// link is followed; a link in place of my.ini is not read.
std::optional<TUserEntry> FolderEntry(const QString &folder, int number)
{
    const QString myIni = folder + QStringLiteral("/my.ini");
    if (!QFileInfo(folder).isDir() || SafeSave::isSymLink(myIni) || !QFileInfo(myIni).isFile())
        return std::nullopt;
    const IniFile ini(myIni);
    if (IniFile::toInteger(ini.value(QStringLiteral("user"), QStringLiteral("UserID")).value_or(QString())) != number)
        return std::nullopt;
    return WholeEntry(ini, QStringLiteral("user"));
}

// The user folders user<N> in users/ (folders, or links to folders), by number.
QMap<int, QString> UserFolders(const QString &usersDir)
{
    static const QRegularExpression name(QStringLiteral("^user([1-9][0-9]{0,8})$"));
    QMap<int, QString> folders;
    const QDir dir(usersDir);
    for (const QFileInfo &info : dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)) {
        const QRegularExpressionMatch m = name.match(info.fileName());
        if (!m.hasMatch() || !info.isDir())
            continue;
        folders.insert(m.captured(1).toInt(), info.absoluteFilePath());
    }
    return folders;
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

// The name beside `path` that keeps a damaged file: "<name>.damaged-<yyyyMMdd-HHmmss>", with
// "-2", "-3", ... when that is taken.
QString AsideName(const QString &path)
{
    const QString base = path + QStringLiteral(".damaged-") + Clock::now().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString aside = base;
    for (int n = 2; QFileInfo::exists(aside) || SafeSave::isSymLink(aside); ++n)
        aside = base + QStringLiteral("-%1").arg(n);
    return aside;
}

// Keeps the file under `aside` while users.ini is replaced whole: a second name for the same
// file where the file system has them (users.ini is never missing then), else a rename.
bool KeepAside(const QString &path, const QString &aside)
{
    if (::link(QFile::encodeName(path).constData(), QFile::encodeName(aside).constData()) == 0)
        return true;
    return ::rename(QFile::encodeName(path).constData(), QFile::encodeName(aside).constData()) == 0;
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
    const QString database = QString::fromLatin1(UserDatabaseFile);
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

namespace {

// Copies the templates copyfile.ini names into the user folder.
void CopyTemplates(const TRegistrationPlaces &places, const QString &userDir)
{
    for (const QString &name : TemplateNames(places.copyFileIni)) {
        if (!QFileInfo(places.configDir + name).isFile())
            continue; // names without a template are skipped without a message
        CopyFileBlocks(places.configDir + name, userDir + name);
    }
}

// The record of a registration removed. One that cannot be removed stays for the next start,
// which finds the user registered whole or the folder gone, and changes nothing.
void FinishRecord(const TIntent &intent)
{
    try {
        intent.Finish();
    } catch (const EMojueError &) {
    }
}

} // namespace

bool MoveAsideLeftover(const QString &userDir)
{
    QString folder = userDir;
    while (folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    if (HoldsUserFiles(folder))
        return false; // a user's files are never moved
    const QString stamp = Clock::now().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString aside = folder + QStringLiteral(".incomplete-") + stamp;
    for (int n = 2; QFileInfo::exists(aside) && n < 100; ++n)
        aside = folder + QStringLiteral(".incomplete-") + stamp + QStringLiteral("-%1").arg(n);
    return !QFileInfo::exists(aside) && QDir().rename(folder, aside);
}

void MakeUsersFolder(const QString &usersDir)
{
    if (!QFileInfo::exists(usersDir) && QDir().mkpath(usersDir))
        QFile::setPermissions(usersDir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

bool HoldsUserFiles(const QString &userDir)
{
    QString folder = userDir;
    while (folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    const QFileInfo info(folder);
    // A link, a file or anything else in the folder's place is never taken over.
    if (SafeSave::isSymLink(folder) || (info.exists() && !info.isDir()))
        return true;
    for (const char *name : {UserDatabaseFile, "my.ini"}) {
        const QString path = folder + QLatin1Char('/') + QLatin1String(name);
        if (QFileInfo::exists(path) || SafeSave::isSymLink(path))
            return true;
    }
    return false;
}

int FirstFreeUserNumber(const QString &usersIni, const QString &usersDir, qint64 from)
{
    // Whatever users.ini says (a damaged count, a damaged file), a number is taken while
    // users.ini holds its section or its folder holds a user's files. Each number passed over is
    // one of those, so the search ends after the sections and folders there are.
    const IniFile registry(usersIni);
    for (qint64 n = qMax<qint64>(1, from); n < std::numeric_limits<int>::max(); ++n) {
        const QString number = QString::number(n);
        if (registry.sectionHasKeys(QStringLiteral("user") + number))
            continue;
        const QString folder = usersDir + QStringLiteral("user") + number;
        if ((QFileInfo::exists(folder) || SafeSave::isSymLink(folder)) && HoldsUserFiles(folder))
            continue;
        return int(n);
    }
    return 0;
}

QString Register(TUser &user, const TRegistrationPlaces &places, int count)
{
    const int number = FirstFreeUserNumber(places.usersIni, places.usersDir, count + qint64(1));
    if (number <= 0)
        return QStringLiteral("创建用户路径错误。");
    user.UserID = number;
    user.UserDir = places.usersDir + QStringLiteral("user%1/").arg(user.UserID);
    // No registered user has this number and its folder holds no user's files: a folder found
    // there was left by a registration that was interrupted. It is moved aside; the next start
    // clears it when it holds nothing but a registration's files.
    if (QFileInfo::exists(user.UserDir) && !MoveAsideLeftover(user.UserDir))
        return QStringLiteral("用户路径已经存在。");
    // The folder is written whole under a working name and put in place only then: a kill
    // before that leaves the working folder, which the next start clears.
    const QStringList templates = TemplateNames(places.copyFileIni);
    const QString working = MakeWorkingFolder(places.usersDir, number);
    user.Status = working.isEmpty() ? usDirFailed : usDirCreated;
    if (user.Status == usDirFailed)
        return QStringLiteral("创建用户路径错误。");
    const QString myIniName = QStringLiteral("my.ini");
    try {
        CopyTemplates(places, working + QLatin1Char('/'));
        user.MyIni = working + QLatin1Char('/') + myIniName;
        user.SaveToMyIni(); // synced with its folder, like every copied file
        StepPoint::reach("registration: folder written");
    } catch (...) {
        RemoveRegistrationFolder(working, templates);
        throw;
    }
    user.MyIni = user.UserDir + myIniName;

    // From the rename on, the record says which user the folder in place is: a kill before
    // users.ini names the user is finished at the next start.
    std::optional<TIntent> intent;
    try {
        intent = BeginRegistration(places.appDir, number);
    } catch (...) {
        RemoveRegistrationFolder(working, templates);
        throw;
    }
    const QString folder = QDir::cleanPath(user.UserDir);
    bool inPlace = false;
    try {
        // rename() would replace an empty folder of that name: it must not be there.
        if (QFileInfo::exists(folder) || SafeSave::isSymLink(folder)
            || ::rename(QFile::encodeName(working).constData(), QFile::encodeName(folder).constData()) != 0)
            throw EInOutError(QStringLiteral("无法建立用户文件夹 ") + QDir::toNativeSeparators(folder));
        inPlace = true;
        SafeSave::syncFolder(places.usersDir);
        StepPoint::reach("registration: folder in place");
        // The user's section and the raised count in one save, synced with its folder.
        user.SaveToUsersIni(places.usersIni, number);
    } catch (...) {
        // users.ini is unchanged: the folder made above goes, so the next try gets the same number.
        RemoveRegistrationFolder(inPlace ? folder : working, templates);
        FinishRecord(*intent);
        throw;
    }
    FinishRecord(*intent);
    return QString();
}

TIntent BeginRegistration(const QString &appDir, int number)
{
    return TIntent::Begin(appDir, QString::fromLatin1(IntentKind), {{kNumber, number}});
}

bool IsRegistrationRecord(const QVariantMap &data)
{
    return TIntent::HasKeys(data, {{kNumber, QMetaType::Double}});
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
        return QStringLiteral(
                   "上次新建用户“%1”时程序意外中断，但该用户在中断之前已经登记完毕，本次启动没有改动任何数据。")
            .arg(entry->NickName);
    } else {
        TUser user;
        user.UserID = int(number);
        user.NickName = entry->NickName;
        user.PwdMD5 = entry->PwdMD5;
        user.Email = entry->Email;
        try {
            user.SaveToUsersIni(usersIni, qMax(int(number), StoredCount(registry).value_or(0)));
        } catch (const EMojueError &e) {
            // The record stays: the next start completes the registration.
            throw EInOutError(QStringLiteral("上次新建用户“%1”时程序意外中断，本次启动无法完成该用户的登记：\r\n%2\r\n"
                                             "用户列表文件没有改变。解决这个问题（例如腾出磁盘空间）后重新启动程序，"
                                             "登记会自动完成。")
                                  .arg(entry->NickName, e.message()));
        }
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
        // A user the folder names whole is registered by Check, unless that name has been
        // registered since under another number.
        const std::optional<TUserEntry> entry = FolderEntry(info.absoluteFilePath(), m.captured(1).toInt());
        if (entry && !registeredNames.contains(entry->NickName))
            continue;
        RemoveRegistrationFolder(info.absoluteFilePath(), templates);
    }
}

QStringList LinkedFiles(const QString &userDir, const QString &configDir)
{
    QStringList names{QString::fromLatin1(UserDatabaseFile), QStringLiteral("my.ini")};
    for (const QString &name : UserBackup::ListedFiles(QDir(configDir).filePath(QStringLiteral("bakfile.ini")))
             + TemplateNames(QDir(configDir).filePath(QStringLiteral("copyfile.ini"))))
        if (!names.contains(name))
            names << name;
    QStringList linked;
    for (const QString &name : names)
        if (SafeSave::isSymLink(QDir(userDir).filePath(name)))
            linked << name;
    return linked;
}

QString LinkedFilesText(const QString &userDir, const QStringList &names, bool pendingRecords)
{
    const QString folder = QDir::toNativeSeparators(QDir::cleanPath(userDir));
    const QString head = pendingRecords
        ? QStringLiteral("用户文件夹 %1 中有上次没有完成的操作，但其中以下文件是符号链接：%2\r\n"
                         "程序不通过符号链接改动用户的文件，这些操作留到以后启动时再完成。")
        : QStringLiteral("用户文件夹 %1 中以下文件是符号链接：%2\r\n程序不通过符号链接读写用户的文件，无法登录。");
    return head.arg(folder, names.join(QStringLiteral("、")))
        + QStringLiteral("\r\n请把链接换成它所指向的文件；要把数据放到别的磁盘上，请移动整个用户文件夹，"
                         "并在原处放一个指向它的符号链接。");
}

} // namespace UserRegistry

namespace {

// Something else in users.ini's place (a folder) is kept aside under a name of its own, as a
// damaged file is. Returns what the user is told when it could not be; *found says what was found
// and where it was kept ("" when users.ini is a file or missing).
QString KeepAsideWhatIsNotAFile(const QString &usersIni, QString *found)
{
    const QFileInfo file(usersIni);
    if (!file.exists() || file.isFile())
        return QString();
    const QString what = file.isDir() ? QStringLiteral("是一个文件夹，不是文件") : QStringLiteral("不是普通文件");
    const QString aside = AsideName(usersIni);
    if (::rename(QFile::encodeName(usersIni).constData(), QFile::encodeName(aside).constData()) != 0)
        return QStringLiteral("用户列表文件 %1 %2，也无法改名保留（%3）。\r\n请把它移走后重新启动程序。")
            .arg(QDir::toNativeSeparators(usersIni), what, SafeSave::describeError(errno));
    SafeSave::syncFolder(file.absolutePath());
    *found = QStringLiteral("用户列表文件 %1 %2，已改名保留为 %3。\r\n")
                 .arg(QDir::toNativeSeparators(usersIni), what, QDir::toNativeSeparators(aside));
    return QString();
}

// The users users.ini lists, by number (an entry that is not whole: none), with the names of those
// listed whole added to *names.
QMap<int, std::optional<TUserEntry>> ListedUsers(const IniFile &registry, QSet<QString> *names)
{
    QMap<int, std::optional<TUserEntry>> listed;
    for (const int n : registry.numberedSections(QStringLiteral("user"), std::numeric_limits<int>::max())) {
        const QString section = QStringLiteral("user%1").arg(n);
        if (!registry.sectionHasKeys(section))
            continue;
        listed.insert(n, WholeEntry(registry, section));
        if (listed.value(n))
            names->insert(listed.value(n)->NickName);
    }
    return listed;
}

// The numbers of the registrations whose completion at a start failed (their records are still
// there): unfinished, not a sign of damage; the next start completes them.
QSet<int> UnfinishedRegistrations(const QString &appDir)
{
    QSet<int> unfinished;
    for (const TIntent &record : TIntent::Pending(appDir))
        if (record.Kind == QLatin1String(UserRegistry::IntentKind) && record.Readable
            && UserRegistry::IsRegistrationRecord(record.Data))
            unfinished.insert(int(qBound<qint64>(qint64(0), record.Data.value(kNumber).toLongLong(),
                                                 qint64(std::numeric_limits<int>::max()))));
    return unfinished;
}

// The users only a user folder still names, by number, with their names added to *names.
QMap<int, TUserEntry> RestorableUsers(const QString &appDir, const QMap<int, std::optional<TUserEntry>> &listed,
                                      const QSet<int> &unfinished, QSet<QString> *names)
{
    QMap<int, TUserEntry> restored;
    const QMap<int, QString> folders = UserFolders(UsersDirOf(appDir));
    for (auto it = folders.cbegin(); it != folders.cend(); ++it) {
        const int n = it.key();
        if ((listed.contains(n) && listed.value(n)) || (!listed.contains(n) && unfinished.contains(n)))
            continue;
        const std::optional<TUserEntry> entry = FolderEntry(it.value(), n);
        // A name registered under another number belongs to that user: this folder is what a
        // registration tried again left.
        if (!entry || (!listed.contains(n) && names->contains(entry->NickName)))
            continue;
        restored.insert(n, *entry);
        names->insert(entry->NickName);
    }
    return restored;
}

// The registry as it should be: every user listed whole kept as listed, every user a folder names
// restored from it, a section that can be restored from nothing kept as it is; *users: how many
// users it holds.
QByteArray RebuiltRegistry(const IniFile &registry, const QMap<int, std::optional<TUserEntry>> &listed,
                           const QMap<int, TUserEntry> &restored, int highest, int *users)
{
    QStringList lines{QStringLiteral("[User]"), QStringLiteral("UserCount=%1").arg(highest)};
    QList<int> numbers = listed.keys() + restored.keys();
    std::sort(numbers.begin(), numbers.end());
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    *users = 0;
    QSet<QString> signInNames;
    for (const int n : numbers) {
        const QString section = QStringLiteral("user%1").arg(n);
        lines << QStringLiteral("[%1]").arg(section);
        if (restored.contains(n)) {
            const TUserEntry &e = restored[n];
            lines << QStringLiteral("UserID=%1").arg(n) << QStringLiteral("NickName=") + e.NickName
                  << QStringLiteral("PwdMD5=") + e.PwdMD5 << QStringLiteral("Email=") + e.Email;
            signInNames.insert(e.NickName);
            ++*users;
            continue;
        }
        for (const QString &key : registry.sectionKeys(section))
            lines << key + QLatin1Char('=') + registry.value(section, key).value_or(QString());
        if (listed.value(n)) {
            signInNames.insert(listed.value(n)->NickName);
            ++*users;
        }
    }
    // The name the sign-in offers: the last signed-in one when it could be read, else the only
    // user there is.
    const auto last = registry.value(QStringLiteral("login"), QStringLiteral("lastlogin"));
    const QString offered = last && signInNames.contains(*last) ? *last
        : signInNames.size() == 1                               ? *signInNames.cbegin()
                                                                : QString();
    if (!offered.isEmpty())
        lines << QStringLiteral("[login]") << QStringLiteral("lastlogin=") + offered;
    return GbkCodec::encode(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
}

} // namespace

namespace UserRegistry {

QString Check(const QString &appDir)
{
    const QString usersIni = UsersIniOf(appDir);
    // Never acted on through a link.
    if (SafeSave::isSymLink(usersIni))
        return QString();
    QString found;
    if (const QString refused = KeepAsideWhatIsNotAFile(usersIni, &found); !refused.isEmpty())
        return refused;
    const QFileInfo file(usersIni);
    // What a save killed half-way left beside it.
    SafeSave::removeOrphanedTemporaries(usersIni);
    const bool exists = file.exists();
    const bool unreadable = exists && !QFile(usersIni).open(QIODevice::ReadOnly);
    const IniFile registry(usersIni);

    // The users users.ini lists (whole or not), and those only a user folder still names.
    QSet<QString> names;
    const QMap<int, std::optional<TUserEntry>> listed = ListedUsers(registry, &names);
    const QMap<int, TUserEntry> restored = RestorableUsers(appDir, listed, UnfinishedRegistrations(appDir), &names);
    int highest = 0;
    for (const int n : listed.keys())
        highest = qMax(highest, n);
    for (const int n : restored.keys())
        highest = qMax(highest, n);
    const std::optional<int> count = StoredCount(registry);
    const bool countRight = count ? *count == highest || (highest == 0 && *count <= 0) : highest == 0;
    if (!unreadable && restored.isEmpty() && countRight)
        return found.isEmpty() ? QString() : found + QStringLiteral("用户文件夹中没有可以找回的用户，请新建用户。");

    int users = 0;
    const QByteArray bytes = RebuiltRegistry(registry, listed, restored, highest, &users);

    const QString config = file.absolutePath();
    const QString aside = exists ? AsideName(usersIni) : QString();
    QString error;
    if (exists && !KeepAside(usersIni, aside))
        error = QString::fromLocal8Bit(std::strerror(errno));
    if (error.isEmpty()) {
        SafeSave::syncFolder(config);
        SafeSave::Writer out(usersIni);
        out.setNewFilePermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        if (!out.open() || !out.write(bytes) || !out.commit())
            error = out.errorString();
    }
    if (!error.isEmpty())
        return QStringLiteral("用户列表文件 %1 已损坏，但无法重建：%2").arg(QDir::toNativeSeparators(usersIni), error);
    IniFile::makeOwnerOnly(usersIni);
    SafeSave::syncFolder(config);
    const QString rebuilt =
        QStringLiteral("用户列表已根据各用户文件夹中的 my.ini 重建，共 %1 个用户。\r\n请用原来的用户名和密码登录。")
            .arg(users);
    if (!found.isEmpty())
        return found + rebuilt;
    if (!exists)
        return QStringLiteral("用户列表文件 %1 不存在，但用户文件夹中有已建立的用户。\r\n")
                   .arg(QDir::toNativeSeparators(usersIni))
            + rebuilt;
    return QStringLiteral("用户列表文件 %1 已损坏，损坏的文件已保留为 %2。\r\n")
               .arg(QDir::toNativeSeparators(usersIni), QDir::toNativeSeparators(aside))
        + rebuilt;
}

} // namespace UserRegistry
