/*
 * Copies config/ and users/ into a backup or a staging, keeps the text list of backups, and swaps
 * a staged copy over the live folders. Backup and Stage both go through CopyFolderInto and its
 * recursive CopyTree, which throw on failure. ApplyPending instead reports through TApplied, after
 * StagedFiles has turned the staging into the relative paths that FileSwap::Replace takes. Stage
 * and ApplyPending share no memory: the staging folder and the NeedRestore flag join them, so the
 * flag is written last. A backupDir argument must end with a slash, since names are appended to it
 * directly.
 */
#include "store/TProgramBackup.h"

#include "platform/Errors.h"
#include "platform/SafeSave.h"
#include "platform/StepPoint.h"
#include "store/TBackupFolder.h"
#include "store/TFileSwap.h"
#include "store/TIntent.h"
#include "store/TSqlConnection.h"
#include "store/TUserBackup.h"
#include "store/Tools.h"
#include "store/uDbMain.h"
#include "store/uRecovery.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <memory>
#include <unistd.h>
#include <vector>

namespace ProgramBackup {

namespace {

// Both folders must be present in a staging, and each relative path StagedFiles returns begins
// with one of these names.
const char *const kStaged[] = {"users", "config"};

// A database's journal beside it in the staging: not restored (the live one's are removed).
bool IsCompanion(const QFileInfo &file)
{
    // The suffix counts only when the file it belongs to lies beside it: "a.db-wal" loses its last
    // 4 characters and is a companion if "a.db" is a file there. Without that file it is restored
    // like any other.
    for (const char *end : {"-journal", "-wal", "-shm"}) {
        const QString name = file.fileName();
        if (name.endsWith(QLatin1String(end))
            && QFileInfo(file.dir().filePath(name.chopped(int(qstrlen(end))))).isFile())
            return true;
    }
    return false;
}

} // namespace

// An empty list does not by itself mean failure, as a staging may hold no files. The caller has to
// pass an empty problem and test it afterwards, because it is written on failure only.
QStringList StagedFiles(const QString &stage, const QString &appDir, QString *problem)
{
    QStringList files;
    const QString root = WithSlash(stage);
    // Both folders are looked for before either is walked, so a missing config/ is reported
    // without the databases of users/ being checked first.
    for (const char *sub : kStaged) {
        const QFileInfo folder(root + QLatin1String(sub));
        if (!folder.isDir() || folder.isSymLink()) {
            *problem = QStringLiteral("暂存的备份中缺少 %1 文件夹：%2")
                           .arg(QLatin1String(sub), QDir::toNativeSeparators(folder.filePath()));
            return {};
        }
    }
    for (const char *sub : kStaged) {
        QDirIterator it(root + QLatin1String(sub),
                        QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            it.next();
            const QFileInfo info = it.fileInfo();
            const QString native = QDir::toNativeSeparators(info.filePath());
            // Cutting off the root, slash included, turns "<stage>/users/user1/my.ini" into
            // "users/user1/my.ini", the form that is valid below the program folder too.
            const QString relative = info.filePath().mid(root.size());
            // The program's own working files are never restored (a record of an unfinished
            // change would be acted on at the next start).
            if (SafeSave::isWorkingPath(relative))
                continue;
            // The link test is needed beside the other two because isFile and isDir follow a link
            // and would accept one that points to an ordinary file.
            if (info.isSymLink() || (!info.isFile() && !info.isDir())) {
                *problem = native + QStringLiteral("：不是普通的文件或文件夹");
                return {};
            }
            // Folders yield no entry of their own, so an empty staged folder leaves no trace in
            // the result.
            if (info.isDir() || IsCompanion(info))
                continue;
            QString reason;
            if (info.fileName().endsWith(QLatin1String(".ini"), Qt::CaseInsensitive)) {
                reason = UserBackup::CheckIni(info.filePath());
            } else if (info.fileName() == QLatin1String(UserDatabaseFile)
                       && relative.startsWith(QLatin1String("users/"))) {
                // The database is checked with the db.ini staged beside it, or else with the one
                // in the live folder of the same user. Chopping 9 characters leaves "users/user1/"
                // only while UserDatabaseFile is nine characters long, and appDir must end with a
                // slash.
                const QString dbIni = info.dir().filePath(QStringLiteral("db.ini"));
                reason = UserBackup::CheckDatabase(
                    info.filePath(),
                    QFileInfo(dbIni).isFile() ? dbIni : appDir + relative.chopped(9) + QStringLiteral("db.ini"));
            }
            if (!reason.isEmpty()) {
                *problem = native + QStringLiteral("：") + reason;
                return {};
            }
            files << relative;
        }
    }
    return files;
}

void CopyTree(const QString &from, const QString &to, const QString &shown)
{
    if (!QDir().mkpath(to))
        throw EInOutError(QStringLiteral("无法创建文件夹：%1").arg(QDir::toNativeSeparators(to)));
    const QFileInfoList entries =
        QDir(from).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    // Links are tested before folders, because isDir follows a link and the recursion would then
    // copy the contents of its target. An entry that is neither link, folder nor regular file,
    // such as a socket, is passed over.
    for (const QFileInfo &entry : entries) {
        if (SafeSave::isWorkingFileName(entry.fileName()))
            continue;
        const QString target = to + QLatin1Char('/') + entry.fileName();
        const QString targetShown = shown + QLatin1Char('/') + entry.fileName();
        if (entry.isSymLink()) {
            QByteArray link(4096, Qt::Uninitialized);
            // readlink adds no terminator and cuts a long target silently. A result that fills all
            // 4096 bytes may be cut and is therefore refused, and the QByteArray built from n
            // bytes supplies the terminator symlink needs. The target text is copied unchanged, so
            // a relative link resolves from its new place.
            const ssize_t n =
                ::readlink(QFile::encodeName(entry.filePath()).constData(), link.data(), size_t(link.size()));
            if (n < 0 || n >= link.size()
                || ::symlink(QByteArray(link.constData(), n).constData(), QFile::encodeName(target).constData()) != 0)
                throw EInOutError(QStringLiteral("无法复制符号链接：%1（%2）")
                                      .arg(QDir::toNativeSeparators(entry.filePath()), SafeSave::describeError(errno)));
        } else if (entry.isDir()) {
            CopyTree(entry.filePath(), target, targetShown);
        } else if (entry.isFile()) {
            FileSwap::CopySynced(entry.filePath(), target, targetShown);
        }
    }
}

void CopyFolderInto(const QString &source, const QString &destination, const QString &shownDestination)
{
    // Cleaning drops a trailing slash, without which fileName() would be empty and the link test
    // would look through the link. With source "/b/config/" and destination "/s", the copy becomes
    // "/s/config".
    const QString from = QDir::cleanPath(source);
    if (!QFileInfo(from).isDir() || QFileInfo(from).isSymLink())
        throw EInOutError(QStringLiteral("找不到文件夹：%1").arg(source));
    const QString to = WithSlash(destination) + QFileInfo(from).fileName();
    // A copy into the folder itself would copy its own copy again, level after level.
    if (WithSlash(QFileInfo(to).absoluteFilePath()).startsWith(WithSlash(QFileInfo(from).absoluteFilePath())))
        throw EInOutError(QStringLiteral("不能把文件夹 %1 复制到它自己里面：%2").arg(source, destination));
    const QString shown = shownDestination.isEmpty() ? to : WithSlash(shownDestination) + QFileInfo(from).fileName();
    CopyTree(from, to, shown);
}

bool IsInside(const QString &path, const QString &folder)
{
    // The slash at the end of both sides keeps siblings apart: "/app/config2/" does not start with
    // "/app/config/", although the bare names would match. It also makes a folder count as inside
    // itself.
    const QString p = WithSlash(QFileInfo(path).absoluteFilePath());
    const QString f = WithSlash(QFileInfo(folder).absoluteFilePath());
    return p.startsWith(f);
}

bool IsBackupEntry(const QString &name)
{
    // An accepted name is appended to the backup folder as it is, so a separator or ".." would
    // lead out of that folder, and an empty name would mean the folder itself.
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
        && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) && !name.contains(QChar(0));
}

QStringList ReadBackupList(const QString &bakLogIni)
{
    QStringList names;
    QFile file(bakLogIni);
    if (!file.open(QIODevice::ReadOnly))
        return names;
    const QList<QByteArray> lines = file.readAll().split('\n');
    for (const QByteArray &line : lines) {
        // Trimming removes the CR that splitting at LF leaves behind. The empty piece after the
        // last line end then fails IsBackupEntry and is dropped.
        const QString name = QString::fromLatin1(line).trimmed();
        if (IsBackupEntry(name))
            names.append(name);
    }
    return names;
}

void WriteBackupList(const QString &bakLogIni, const QStringList &names)
{
    QDir().mkpath(QFileInfo(bakLogIni).absolutePath());
    QByteArray text;
    for (const QString &name : names)
        text += name.toLatin1() + "\r\n";
    QString error;
    if (!SafeSave::replace(bakLogIni, text, &error))
        throw EInOutError(QStringLiteral("无法写入文件：%1（%2）").arg(bakLogIni, error));
}

QStringList ListedBackups(const QString &bakLogIni, const QString &backupDir)
{
    QStringList names;
    for (const QString &name : ReadBackupList(bakLogIni)) {
        if (QFileInfo(backupDir + name).isDir())
            names.append(name);
    }
    return names;
}

void PruneBackupList(const QString &bakLogIni, const QStringList &names)
{
    if (QFileInfo::exists(bakLogIni))
        WriteBackupList(bakLogIni, names);
}

void AddToBackupList(const QString &bakLogIni, const QString &name)
{
    // Reading filters and writing replaces the whole file, so lines that are no valid backup name
    // disappear here. A name already listed is added a second time.
    QStringList names = ReadBackupList(bakLogIni);
    names.append(name);
    WriteBackupList(bakLogIni, names);
}

TBackupDir MakeBackupDir(const QString &backupDir)
{
    // The folder is looked at first because mkpath also succeeds on an existing one, and Existed
    // could not be told from Made.
    if (QFileInfo(backupDir).isDir())
        return TBackupDir::Existed;
    return QDir().mkpath(backupDir) ? TBackupDir::Made : TBackupDir::NotMade;
}

void Backup(const QString &appDir, const QString &backupDir, const QString &name)
{
    const QString target = backupDir + name;
    const QString app = WithSlash(appDir);
    // A backup folder inside what is copied would copy itself.
    if (IsInside(backupDir, app + QStringLiteral("config")) || IsInside(backupDir, app + QStringLiteral("users")))
        throw EInOutError(QStringLiteral("备份路径在要备份的文件夹里面：") + QDir::toNativeSeparators(backupDir));
    // exists() follows links and is false for a dangling one, so the link test is needed to notice
    // that the name is taken.
    if (QFileInfo::exists(target) || QFileInfo(target).isSymLink())
        throw EInOutError(QStringLiteral("同名的备份已经存在：") + QDir::toNativeSeparators(target));
    // What an earlier killed backup left under a working name goes first.
    for (const QString &left :
         QDir(backupDir).entryList(QStringList{QString::fromLatin1(BackupFolder::UnfinishedMarker) + QLatin1Char('*')},
                                   QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot))
        RemoveTree(backupDir + left);
    QDir().mkpath(backupDir);
    // The copies go into temp, while target is passed along just for messages, so an error names
    // the dated folder and not the working one.
    const BackupFolder::TWritten written = BackupFolder::Write(
        target,
        [&](const QString &temp) {
            CopyFolderInto(app + QStringLiteral("config"), temp, target);
            StepPoint::reach("backup folder copied");
            CopyFolderInto(app + QStringLiteral("users"), temp, target);
            StepPoint::reach("backup folder copied");
        },
        BackupFolder::TSync::FileSystem);
    if (written == BackupFolder::TWritten::NotMade)
        throw EInOutError(QStringLiteral("无法创建文件夹：") + QDir::toNativeSeparators(target));
    if (written == BackupFolder::TWritten::NotRenamed)
        throw EInOutError(QStringLiteral("无法写入文件夹：") + QDir::toNativeSeparators(target));
}

void Stage(const QString &source, const QString &stage, const QString &mainIni)
{
    // What an earlier staging left must be gone, or it would be applied with this one.
    if (!RemoveTree(stage) || !QDir().mkpath(stage))
        throw EInOutError(QStringLiteral("无法创建文件夹：") + QDir::toNativeSeparators(stage));
    CopyFolderInto(source + QStringLiteral("/config"), stage);
    CopyFolderInto(source + QStringLiteral("/users"), stage);
    SafeSave::syncFileSystem(stage); // the staging is whole on the disk before it is marked
    // A stop before this write leaves a staging without its flag, which ApplyPending ignores and
    // the next Stage clears away.
    WriteIniBool(mainIni, QStringLiteral("Restore"), QStringLiteral("NeedRestore"), true);
}

TApplied ApplyPending(const QString &appDir, const QString &mainIni)
{
    TApplied applied;
    try {
        // A flag that is missing or cannot be read counts as no restore: pending stays false and
        // nothing is touched.
        if (!ReadIniBool(mainIni, QStringLiteral("Restore"), QStringLiteral("NeedRestore"), false))
            return applied;
    } catch (const std::exception &) {
        return applied;
    }
    // Set before the first step that can fail, so that a failure is reported as a restore that
    // went wrong and not as none at all.
    applied.pending = true;
    try {
        const QString app = WithSlash(appDir);
        const QString stage = app + QStringLiteral("tempRestore/");
        if (!QFileInfo(stage).isDir() || QFileInfo(QDir::cleanPath(stage)).isSymLink())
            throw EInOutError(QStringLiteral("找不到暂存的备份：") + QDir::toNativeSeparators(stage));
        // Both staged folders are checked whole before anything is replaced.
        QString problem;
        const QStringList staged = StagedFiles(stage, app, &problem);
        if (!problem.isEmpty())
            throw EInOutError(problem);
        QList<FileSwap::TItem> items;
        for (const QString &file : staged)
            items.append({file, stage + file});
        {
            // No connection stays open on a database file of users/ while it is replaced.
            std::vector<std::unique_ptr<TDatabaseFileRelease>> released;
            QStringList done;
            for (TSqlConnection *c : TSqlConnection::OpenConnections()) {
                // Several connections may be open on one file; it gets a single release, hence the
                // list of files already done.
                const QString file = c->filePath();
                if (done.contains(file) || !IsInside(file, app + QStringLiteral("users")))
                    continue;
                done.append(file);
                released.push_back(std::make_unique<TDatabaseFileRelease>(file));
            }
            // A throw from here skips the removal below, so the staging stays on the disk until
            // the next Stage empties it.
            const TIntent intent =
                FileSwap::Replace(app, Recovery::PendingRestoreKind(), items, {}, Recovery::PendingRestoreFollowed);
            Recovery::ResetRestoreFlags(mainIni);
            // Only now, and for good: it holds only copies. A kill while it goes leaves the
            // record, and the next start removes the rest.
            RemoveTree(stage);
            // The record is finished after the flags are reset and the staging is gone, and the
            // connections reopen after that, on the replaced files.
            intent.Finish();
            for (auto &r : released)
                r->Reopen();
        }
        applied.ok = true;
    } catch (const EMojueError &e) {
        // Other exceptions leave why empty, which the caller must take as an unknown reason.
        applied.why = e.message();
    } catch (const std::exception &) {
    }
    try {
        // Repeated for the paths that threw before the reset above. If the flags cannot be
        // written, even a completed swap is reported as not ok, with why left empty.
        Recovery::ResetRestoreFlags(mainIni);
    } catch (const std::exception &) {
        applied.ok = false;
    }
    return applied;
}

} // namespace ProgramBackup
