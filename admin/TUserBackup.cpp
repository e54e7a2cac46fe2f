/*
 * Copies a user's listed files into dated folders and back again. Backup, the check for missing
 * files and the restore all take their names from the same ini list, read anew on each call, so
 * the list must not change between the check and the restore. The restore does not check for
 * missing files itself, and its way back after a failure depends on the safety folder the caller
 * passes.
 */
#include "admin/TUserBackup.h"

#include "platform/Errors.h"
#include "store/Tools.h"
#include "store/uDbMain.h"

#include <QDir>
#include <QFileInfo>
#include <optional>

namespace UserBackup {

namespace {

QString WithSlash(const QString &dir)
{
    return dir.endsWith(QLatin1Char('/')) ? dir : dir + QLatin1Char('/');
}

QString Canonical(const QString &path)
{
    // The result is empty for a path that does not exist, so callers must rule that out before
    // comparing.
    return QFileInfo(path).canonicalFilePath();
}

} // namespace

QStringList ListedFiles(const QString &bakFileIni)
{
    const QString section = QStringLiteral("bak_file");
    // A negative count becomes 0, and 5000 becomes 1000.
    const int count = qBound(0, ReadIniInteger(bakFileIni, section, QStringLiteral("filecount"), 0), MaxListedFiles);
    QStringList names;
    for (int n = 1; n <= count; ++n) {
        const QString name = ReadIniString(bakFileIni, section, QStringLiteral("file%1").arg(n), QString());
        if (IsPlainFileName(name) && name != QLatin1String(".") && !name.contains(QLatin1Char('\\')))
            names.append(name);
    }
    return names;
}

QString FolderName(const QDateTime &moment)
{
    // For example 20090105_090807. With fixed-width parts, sorting by name is sorting by time.
    return moment.toString(QStringLiteral("yyyyMMdd_HHmmss"));
}

bool IsBackupName(const QString &name)
{
    // The size is tested first because at(8) needs at least nine characters.
    return name.size() == 15 && name.at(8) == QLatin1Char('_');
}

QString CompactPath(const QString &path, int maxChars)
{
    if (path.size() <= maxChars)
        return path;
    // "/home/user/books/2009/" with maxChars 18 becomes "/home/.../2009/". With 12 that is still
    // too long, so the last nine characters are kept: "...oks/2009/". maxChars must be at least 3,
    // the length of the dots.
    const QString ellipsis = QStringLiteral("...");
    const bool trailing = path.endsWith(QLatin1Char('/')) && path.size() > 1;
    const QString body = trailing ? path.chopped(1) : path;
    const int lastSep = int(body.lastIndexOf(QLatin1Char('/')));
    // A leading "/" is skipped, so the root and the first folder stay together.
    const int firstEnd = int(body.indexOf(QLatin1Char('/'), body.startsWith(QLatin1Char('/')) ? 1 : 0));
    if (lastSep > 0 && firstEnd > 0 && firstEnd < lastSep) {
        const QString compact =
            body.left(firstEnd + 1) + ellipsis + body.mid(lastSep) + (trailing ? QStringLiteral("/") : QString());
        if (compact.size() <= maxChars)
            return compact;
    }
    return ellipsis + path.right(maxChars - int(ellipsis.size()));
}

QString TargetFolder(const QString &userDir, const QDateTime &moment)
{
    return WithSlash(userDir) + FolderName(moment) + QLatin1Char('/');
}

TBackupResult Backup(const QString &userDir, const QString &bakFileIni, const QString &target)
{
    QDir dir;
    // The link test catches a dangling link, which exists() reports as absent. mkdir makes one
    // level only, so the user folder must already exist.
    if (QFileInfo::exists(target) || QFileInfo(target).isSymLink() || !dir.mkdir(target))
        return brCannotCreate;
    const QString from = WithSlash(userDir);
    for (const QString &name : ListedFiles(bakFileIni)) {
        const QFileInfo file(from + name);
        if (file.isFile())
            CopyFileBlocks(from + name, WithSlash(target) + name);
    }
    return brOk;
}

QString BackupAtFreeMoment(const QString &userDir, const QString &bakFileIni, const QDateTime &moment)
{
    for (int s = 0; s < 60; ++s) {
        const QString target = TargetFolder(userDir, moment.addSecs(s));
        if (QFileInfo::exists(target))
            continue;
        // A folder that cannot be created moves on to the next second, while a copy error leaves
        // the loop at once as an exception.
        if (Backup(userDir, bakFileIni, target) == brOk)
            return target;
    }
    throw EInOutError(QStringLiteral("无法创建备份文件夹：%1").arg(TargetFolder(userDir, moment)));
}

bool SameFolder(const QString &a, const QString &b)
{
    const QString ca = Canonical(a);
    // Without the empty test, two paths that do not exist would count as the same folder.
    return !ca.isEmpty() && ca == Canonical(b);
}

QStringList MissingFiles(const QString &sourceDir, const QString &bakFileIni)
{
    QStringList missing;
    for (const QString &name : ListedFiles(bakFileIni)) {
        if (!QFileInfo(WithSlash(sourceDir) + name).isFile())
            missing.append(name);
    }
    return missing;
}

void RestoreFiles(const QString &sourceDir, const QString &userDir, const QString &bakFileIni,
                  const QString &databaseName, const QString &safetyDir)
{
    const QString from = WithSlash(sourceDir);
    const QString to = WithSlash(userDir);
    const QStringList names = ListedFiles(bakFileIni);
    std::optional<TDatabaseFileRelease> release;
    // Must happen before the first copy; Reopen follows only after the last one.
    if (names.contains(databaseName))
        release.emplace(to + databaseName);
    QStringList replaced;
    try {
        for (const QString &name : names) {
            // Noted before the copy starts, so a file that was only partly written is put back
            // too.
            replaced.append(name);
            CopyFileBlocks(from + name, to + name);
        }
    } catch (...) {
        // Put back what was replaced; a file the user had not is removed again.
        const QString safety = WithSlash(safetyDir);
        for (const QString &name : std::as_const(replaced)) {
            // Each file has its own try, so one failure neither stops the others nor hides the
            // first error, which is thrown again below.
            try {
                if (QFileInfo(safety + name).isFile())
                    CopyFileBlocks(safety + name, to + name);
                else
                    QFile::remove(to + name);
            } catch (...) {
            }
        }
        throw;
    }
    if (release)
        release->Reopen();
}

bool IsDeletableBackup(const QString &folder, const QString &userDir)
{
    const QFileInfo info(folder);
    // fileName() is empty for a path ending in "/", so such a path is refused; TargetFolder
    // returns that form. The parents are compared in canonical form, so different spellings of the
    // user folder still match.
    if (!IsBackupName(info.fileName()) || info.isSymLink() || !info.isDir())
        return false;
    const QString parent = Canonical(info.absolutePath());
    return !parent.isEmpty() && parent == Canonical(userDir);
}

} // namespace UserBackup
