/*
 * Copies the user files listed in an INI file into a dated backup folder, checks such a folder and
 * puts its files back over the live ones. Backup and restore both run under an intent record in
 * the user folder, and that record with the folders beside it is the state they share with
 * RecoverBackup and RecoverRestore after a crash. A restore takes a checked source and the name of
 * a safety copy made beforehand (BackupAtFreeMoment), because a replacement that can't be
 * completed is put back from that copy. The checks return an empty text or no value when they find
 * nothing wrong, and otherwise a reason to show the user.
 */
#include "store/TUserBackup.h"

#include "platform/Errors.h"
#include "platform/IniFile.h"
#include "platform/SafeSave.h"
#include "platform/Shell.h"
#include "platform/StepPoint.h"
#include "store/TBackupFolder.h"
#include "store/TFileSwap.h"
#include "store/TIntent.h"
#include "store/TSqlConnection.h"
#include "store/Tools.h"
#include "store/uDbMain.h"

#include <QDir>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>
#include <QStorageInfo>
#include <optional>
#include <sqlite3.h>

namespace UserBackup {

namespace {

// Empty when the path doesn't exist, so callers test for that before comparing: two missing
// folders would otherwise count as the same one.
QString Canonical(const QString &path)
{
    return QFileInfo(path).canonicalFilePath();
}

QString Native(const QString &path)
{
    return QDir::toNativeSeparators(QDir::cleanPath(path));
}

// A database with a hot journal beside it (left by a program killed inside a transaction) holds
// half a transaction until SQLite plays the journal back at the next read: that read comes
// first, so that the copy is of a whole database.
void SettleDatabase(const QString &path)
{
    // The size of a missing file is 0, so this one test covers both no journal and an emptied one.
    if (QFileInfo(path + QStringLiteral("-journal")).size() <= 0)
        return;
    TSqlConnection c;
    c.open(path);
    // SQLite reads a database file lazily; it takes a query on the schema to make it find the
    // journal and roll it back.
    c.select(QStringLiteral("select count(*) from sqlite_master"));
}

} // namespace

// Reads file1 to file<filecount>, with the count held between 0 and MaxListedFiles. An entry that
// fails the name test is skipped without a message, so the result can be shorter than filecount:
// with 3 entries of which file2 is "a\b", file1 and file3 can remain.
QStringList ListedFiles(const QString &bakFileIni)
{
    const QString section = QStringLiteral("bak_file");
    const int count = qBound(0, ReadIniInteger(bakFileIni, section, QStringLiteral("filecount"), 0), MaxListedFiles);
    QStringList names;
    for (int n = 1; n <= count; ++n) {
        const QString name = ReadIniString(bakFileIni, section, QStringLiteral("file%1").arg(n), QString());
        // The names are appended to folder paths for copying and replacing, so one must not lead
        // out of its folder. The backslash is tested too because it separates folders on Windows,
        // and the name of a save's working file is no user data.
        if (IsPlainFileName(name) && name != QLatin1String(".") && !name.contains(QLatin1Char('\\'))
            && !SafeSave::isWorkingFileName(name))
            names.append(name);
    }
    return names;
}

// 5 March 2024, 09:07:02 gives 20240305_090702: 15 characters that sort by name in order of time,
// the shape IsDatedName demands of a name found in a record.
QString FolderName(const QDateTime &moment)
{
    return moment.toString(QStringLiteral("yyyyMMdd_HHmmss"));
}

// Looks at the shape only, so "abcdefgh_ijklmn" passes as well; IsDatedName is the strict test.
bool IsBackupName(const QString &name)
{
    return name.size() == 15 && name.at(8) == QLatin1Char('_');
}

bool IsDatedName(const QString &name)
{
    // The pattern alone would let 20240230_120000 through; the conversion to a date rejects it, as
    // February has no 30th day.
    static const QRegularExpression dated(QStringLiteral("^[0-9]{8}_[0-9]{6}$"));
    return dated.match(name).hasMatch() && QDateTime::fromString(name, QStringLiteral("yyyyMMdd_HHmmss")).isValid();
}

// Shortens a path with forward slashes for display, leaving out the middle where that is enough:
// "/data/abc/docs/book/" with a limit of 15 becomes "/data/.../book/".
QString CompactPath(const QString &path, int maxChars)
{
    if (path.size() <= maxChars)
        return path;
    const QString ellipsis = QStringLiteral("...");
    const bool trailing = path.endsWith(QLatin1Char('/')) && path.size() > 1;
    const QString body = trailing ? path.chopped(1) : path;
    const int lastSep = int(body.lastIndexOf(QLatin1Char('/')));
    // The search starts after a leading slash, which would otherwise be taken for the end of the
    // first part. "C:/a/b" is searched from 0 and keeps "C:/".
    const int firstEnd = int(body.indexOf(QLatin1Char('/'), body.startsWith(QLatin1Char('/')) ? 1 : 0));
    // There must be a part between the first and the last to leave out; in "/data/book" both
    // positions are 5, and the path goes on to the plain cut below.
    if (lastSep > 0 && firstEnd > 0 && firstEnd < lastSep) {
        const QString compact =
            body.left(firstEnd + 1) + ellipsis + body.mid(lastSep) + (trailing ? QStringLiteral("/") : QString());
        if (compact.size() <= maxChars)
            return compact;
    }
    // Keeps the end, which tells paths apart best. With a limit of 12 the example above gives
    // "...ocs/book/", 3 characters and the last 9. The limit must be at least 3.
    return ellipsis + path.right(maxChars - int(ellipsis.size()));
}

QString TargetFolder(const QString &userDir, const QDateTime &moment)
{
    return WithSlash(userDir) + FolderName(moment) + QLatin1Char('/');
}

// Returns brCannotCreate when the target name can't be used, and throws when copying fails. The
// target's parent should be userDir, since the record keeps bare names that RecoverBackup looks up
// in that folder.
TBackupResult Backup(const QString &userDir, const QString &bakFileIni, const QString &target, bool forRestore)
{
    const QString user = WithSlash(userDir);
    const QString folder = QDir::cleanPath(target);
    const QString name = QFileInfo(folder).fileName();
    // A link whose target is missing doesn't count as existing, hence the separate test for links.
    // Nothing has been recorded yet, so returning here leaves nothing to clean up.
    if (QFileInfo::exists(folder) || QFileInfo(folder).isSymLink() || !IsPlainFileName(name))
        return brCannotCreate;
    const QString working = QFileInfo(BackupFolder::WorkingPath(folder)).fileName();
    QVariantMap data{{QStringLiteral("temp"), QVariant(working)}, {QStringLiteral("target"), QVariant(name)}};
    // Written only for the safety copy of a restore; RecoverBackup reads a missing key as false,
    // and IsBackupRecord doesn't ask for it.
    if (forRestore)
        data.insert(QStringLiteral("forRestore"), true);
    // The record comes before the working folder: after a crash during the copy it is what leads
    // RecoverBackup to the folder to remove.
    TIntent intent = TIntent::Begin(user, BackupKind(), data);
    BackupFolder::TWritten written;
    try {
        written = BackupFolder::Write(
            folder,
            [&](const QString &temp) {
                for (const QString &file : ListedFiles(bakFileIni)) {
                    // A listed file the user doesn't have is left out without an error, so a
                    // completed backup can still have entries in MissingFiles.
                    if (QFileInfo(user + file).isFile()) {
                        // Done for each listed file, whatever its type; one without a journal
                        // beside it returns at once. The journal itself isn't copied, so it has to
                        // be played back before the copy.
                        SettleDatabase(user + file);
                        // Named in a message by the backup's own name, not the hidden one it is
                        // written under.
                        FileSwap::CopySynced(user + file, temp + QLatin1Char('/') + file,
                                             folder + QLatin1Char('/') + file);
                        StepPoint::reach("backup file copied");
                    }
                }
            },
            BackupFolder::TSync::Folder);
    } catch (const EMojueError &e) {
        // After an ordinary failure the program is still running and reports it here, so the
        // record must not stay and be taken for a crash at the next start.
        intent.Finish();
        throw EInOutError(e.message() + QStringLiteral("\r\n数据备份没有完成，没有留下不完整的备份。"));
    } catch (...) {
        intent.Finish();
        throw;
    }
    intent.Finish();
    return written == BackupFolder::TWritten::Whole ? brOk : brCannotCreate;
}

// Tries the names of 60 successive seconds: if 20240305_090702 is taken, 20240305_090703 comes
// next. Only a taken or unusable name moves on; a failed copy throws out of Backup and ends the
// search.
QString BackupAtFreeMoment(const QString &userDir, const QString &bakFileIni, const QDateTime &moment)
{
    for (int s = 0; s < 60; ++s) {
        const QString target = TargetFolder(userDir, moment.addSecs(s));
        if (QFileInfo::exists(target))
            continue;
        if (Backup(userDir, bakFileIni, target, true) == brOk)
            return target;
    }
    throw EInOutError(QStringLiteral("无法创建备份文件夹：%1").arg(TargetFolder(userDir, moment)));
}

// Compares resolved paths, so links and ".." don't hide that two paths lead to one folder. Folders
// that don't exist are not the same as any other.
bool SameFolder(const QString &a, const QString &b)
{
    const QString ca = Canonical(a);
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

QString LedgerTable()
{
    return QStringLiteral("shouzhi");
}

// Returns an empty text when the file reads as a settings file, otherwise the reason. The size
// limit comes before readAll so that a huge file isn't loaded into memory.
QString CheckIni(const QString &path)
{
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        return QStringLiteral("文件无法读取");
    // INI files of a user are small; one far larger is none of them.
    if (file.size() > 64 * 1024 * 1024)
        return QStringLiteral("文件过大，不是墨蕨账簿的设置文件");
    const QByteArray bytes = file.readAll();
    // A read error part way gives fewer bytes than the file holds; without this test the part that
    // was read would be judged as the whole.
    if (bytes.size() != file.size())
        return QStringLiteral("文件无法读取");
    if (bytes.isEmpty())
        return QStringLiteral("文件是空的（0 字节）");
    if (bytes.contains('\0'))
        return QStringLiteral("文件含有二进制内容，不是设置文件");
    if (IniFile(path).sectionNames().isEmpty())
        return QStringLiteral("文件中没有任何设置小节");
    return QString();
}

// Returns an empty text when the database is sound and holds the ledger table, otherwise the
// reason. dbIni must be the db.ini that will go with this database, as it has to define that
// table.
QString CheckDatabase(const QString &path, const QString &dbIni)
{
    const QFileInfo info(path);
    if (!info.isFile())
        return QStringLiteral("文件无法读取");
    if (info.size() == 0)
        return QStringLiteral("文件是空的（0 字节）");
    if (!IniFile(dbIni).sectionHasKeys(QStringLiteral("table_") + LedgerTable()))
        return QStringLiteral("%1 中没有数据表 %2 的定义").arg(Native(dbIni), LedgerTable());
    QString why;
    sqlite3 *db = OpenDatabaseFile(path, TOpenFor::Reading, &why);
    // Closes the handle on every return below, including the one for a failed open, where
    // sqlite3_close does nothing on a null handle.
    struct Closer {
        sqlite3 *&db;
        ~Closer() { sqlite3_close(db); }
    } closer{db};
    if (!db)
        return QStringLiteral("无法打开数据库：%1").arg(why);
    // One column of text per row; the first row, or the error.
    auto first = [db](const char *sql, QStringList *all = nullptr) -> std::optional<QString> {
        sqlite3_stmt *stmt = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK)
            return std::nullopt;
        std::optional<QString> out;
        int rc;
        // Steps through to the end even when only the first row is wanted, because damage may show
        // up only on a later row.
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            const QString text = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)));
            if (!out)
                out = text;
            if (all)
                all->append(text);
        }
        sqlite3_finalize(stmt);
        // No value means the query failed, while an empty text means it ran and gave no rows; the
        // callers report only the former as damage.
        if (rc != SQLITE_DONE)
            return std::nullopt;
        if (!out)
            return QString();
        return out;
    };
    // A sound database answers with the single row "ok"; otherwise the first row describes a
    // problem, and that one is shown.
    const std::optional<QString> check = first("PRAGMA quick_check");
    if (!check)
        return QStringLiteral("数据库已损坏：%1").arg(QString::fromUtf8(sqlite3_errmsg(db)));
    if (*check != QLatin1String("ok"))
        return QStringLiteral("数据库已损坏：%1").arg(*check);
    QStringList tables;
    if (!first("select name from sqlite_master where type = 'table'", &tables))
        return QStringLiteral("数据库已损坏：%1").arg(QString::fromUtf8(sqlite3_errmsg(db)));
    // SQLite doesn't distinguish case in table names, so neither does this search.
    if (!tables.contains(LedgerTable(), Qt::CaseInsensitive))
        return QStringLiteral("数据库中没有数据表 %1").arg(LedgerTable());
    return QString();
}

// Goes through the list twice, so a missing file is reported before any content is read. The last
// field of the result tells a missing file (true) from a damaged one (false). A file that is
// neither the database nor an INI file is only checked for being there.
std::optional<TProblem> CheckBackup(const QString &sourceDir, const QString &bakFileIni, const QString &databaseName,
                                    const QString &userDir)
{
    const QString from = WithSlash(sourceDir);
    const QStringList names = ListedFiles(bakFileIni);
    for (const QString &name : names) {
        if (!QFileInfo(from + name).isFile())
            return TProblem{from + name, QString(), true};
    }
    // A db.ini in the list will be restored along with the database, so that one must define the
    // table; otherwise the user's present one stays in use.
    const QString dbIni = names.contains(QStringLiteral("db.ini")) ? from + QStringLiteral("db.ini")
                                                                   : WithSlash(userDir) + QStringLiteral("db.ini");
    for (const QString &name : names) {
        QString reason;
        if (name == databaseName)
            reason = CheckDatabase(from + name, dbIni);
        else if (name.endsWith(QLatin1String(".ini"), Qt::CaseInsensitive))
            reason = CheckIni(from + name);
        if (!reason.isEmpty())
            return TProblem{from + name, reason, false};
    }
    return std::nullopt;
}

QString RestoreKind()
{
    return QStringLiteral("restore");
}

QString BackupKind()
{
    return QStringLiteral("backup");
}

// On success the record is returned to the caller unfinished. Any EMojueError from the replacement
// ends in an EInOutError here, even when the recovery below completes the restore; the message
// then says how it ended.
TIntent RestoreFiles(const QString &sourceDir, const QString &userDir, const QString &bakFileIni,
                     const QString &databaseName, const QString &safetyDir)
{
    const QString from = WithSlash(sourceDir);
    const QString to = WithSlash(userDir);
    const QStringList names = ListedFiles(bakFileIni);
    // Held through the replacement and the recovery in the catch block, since both may replace the
    // database file. Without the database in the list, its connections are left alone.
    std::optional<TDatabaseFileRelease> release;
    if (names.contains(databaseName))
        release.emplace(to + databaseName);
    QList<FileSwap::TItem> items;
    for (const QString &name : names)
        items.append({name, from + name});
    // Only the folder's own name is kept; RecoverRestore looks for it in the user folder and
    // refuses one that isn't dated.
    const QVariantMap extra{{QStringLiteral("safety"), QVariant(QFileInfo(QDir::cleanPath(safetyDir)).fileName())}};
    TIntent restored;
    try {
        restored = FileSwap::Replace(to, RestoreKind(), items, extra);
    } catch (const EMojueError &e) {
        // Past its point of no return the replacement is brought to an end here and now, as
        // the next start would.
        for (const TIntent &left : TIntent::Pending(to)) {
            if (left.Kind != RestoreKind())
                continue;
            QString told;
            try {
                told = RecoverRestore(left);
                // Reached only when RecoverRestore returns. If it throws, its message is passed on
                // and the record is not finished here. With no restore record pending, the loop
                // falls through to the message that nothing has changed.
                left.Finish();
            } catch (const EMojueError &again) {
                told = again.message();
            }
            throw EInOutError(e.message() + QStringLiteral("\r\n") + told);
        }
        throw EInOutError(e.message() + QStringLiteral("\r\n数据恢复没有进行，用户数据文件没有改变。"));
    }
    if (release)
        release->Reopen();
    return restored;
}

// Lets FileSwap::Recover undo or complete the replacement first; only when that reports Broken are
// files put back from the safety copy. Returns what the user is told, or throws ERecordSetAside
// when some files could not be put back.
QString RecoverRestore(const TIntent &intent)
{
    const QString user = WithSlash(intent.Folder);
    const QString safetyName = intent.Data.value(QStringLiteral("safety")).toString();
    // The name becomes part of a path that files are copied from, so it is tested before anything
    // is touched.
    if (!IsDatedName(safetyName))
        throw ERecordRefused(QStringLiteral("所记的恢复前数据备份“%1”不是这个用户的备份文件夹").arg(safetyName));
    const QString safety = user + safetyName;
    const bool haveSafety = QFileInfo(safety).isDir() && !QFileInfo(safety).isSymLink();
    const QString safetyText =
        haveSafety ? QStringLiteral("\r\n恢复前的数据备份在：%1").arg(Native(safety)) : QString();
    // The user folder is users/user<N>/ of the program folder, whose bakfile.ini lists the files.
    const QStringList listed = ListedFiles(QDir::cleanPath(user + QStringLiteral("../../config/bakfile.ini")));
    // A path in the record counts only while bakfile.ini still lists it.
    const auto allowed = [&listed](const QString &path) { return listed.contains(path); };
    QStringList broken;
    switch (FileSwap::Recover(intent, allowed, &broken)) {
    case FileSwap::Undone:
        return QStringLiteral("上次的数据恢复在开始替换文件之前被中断，用户数据文件没有改变。") + safetyText;
    case FileSwap::Finished:
        return QStringLiteral("上次的数据恢复被中断，现已完成：用户数据文件已全部恢复为所选备份的内容。") + safetyText;
    case FileSwap::AlreadyFinished:
        return QStringLiteral("上次的数据恢复被中断，但恢复在中断之前已经完成：用户数据文件已是所选备份的内容，"
                              "本次启动没有改动任何文件。")
            + safetyText;
    case FileSwap::Broken:
        break;
    }
    // Put back from the safety copy, file by file, only from a copy that is there and reads as
    // that file must (the database sound, an INI file with its sections): a file the safety copy
    // lacks or holds damaged is neither deleted nor replaced; the live file stays as it is.
    const QString saved = WithSlash(safety);
    const QStringList targets = FileSwap::Targets(intent);
    // The database is checked against the db.ini that will stand beside it afterwards: the safety
    // copy's when that is to be put back, otherwise the live one.
    const QString dbIni =
        targets.contains(QStringLiteral("db.ini")) && QFileInfo(saved + QStringLiteral("db.ini")).isFile()
        ? saved + QStringLiteral("db.ini")
        : user + QStringLiteral("db.ini");
    // What each live file was when the restore began (a file still as it was needs nothing).
    QMap<QString, QByteArray> before;
    for (const QVariant &v : intent.Data.value(QStringLiteral("files")).toList())
        before.insert(v.toMap().value(QStringLiteral("path")).toString(),
                      v.toMap().value(QStringLiteral("old")).toString().toLatin1());
    QList<FileSwap::TItem> back;
    QStringList putBack, left, asFound;
    // Sorts each file into one of three groups: put back from its copy, still as it was before the
    // restore, or left with a reason for the message.
    for (const QString &name : targets) {
        const QString copy = saved + name;
        const QByteArray old = before.value(name);
        QString why;
        if (!haveSafety)
            why = QStringLiteral("找不到恢复前的数据备份");
        else if (!QFileInfo(copy).isFile() || QFileInfo(copy).isSymLink())
            why = QStringLiteral("恢复前的数据备份中没有这个文件");
        else if (name == QLatin1String(UserDatabaseFile))
            why = CheckDatabase(copy, dbIni);
        else if (name.endsWith(QLatin1String(".ini"), Qt::CaseInsensitive))
            why = CheckIni(copy);
        // A usable copy is put back even if the live file never changed; the checksum matters only
        // when the copy can't be used.
        if (why.isEmpty()) {
            back.append({name, copy});
            putBack << name;
        } else if (!old.isEmpty() && TIntent::FileSha(user + name) == old && !SafeSave::isSymLink(user + name)) {
            asFound << name; // never replaced: it is still the file from before the restore
        } else {
            left << QStringLiteral("%1（%2）").arg(Native(user + name), why);
        }
    }
    FileSwap::RemovePrepared(intent, asFound);
    if (!back.isEmpty()) {
        try {
            // Runs under the same kind and names the same safety copy, so a crash during this
            // replacement is handled by this function again.
            FileSwap::Replace(user, RestoreKind(), back, QVariantMap{{QStringLiteral("safety"), QVariant(safetyName)}});
        } catch (const EMojueError &) {
            // Failed before anything was put back, the replacement ended its own record (written
            // over this one): the restore's record is written again for the next start.
            if (!QFileInfo::exists(TIntent::RecordPath(intent.Folder, intent.Kind)))
                TIntent::Begin(intent.Folder, intent.Kind, intent.Data);
            throw;
        }
    }
    // Files found unchanged don't count as left. With two of three files put back and the third
    // lacking a copy but matching its old checksum, this is a full return to the earlier state.
    if (left.isEmpty())
        return QStringLiteral("上次的数据恢复被中断，无法完成，已用恢复前的数据备份还原了用户数据文件。") + safetyText;
    throw ERecordSetAside(
        QStringLiteral("上次的数据恢复被中断，无法完成。")
        + (putBack.isEmpty()
               ? QString()
               : QStringLiteral("\r\n已用恢复前的数据备份还原了：%1").arg(putBack.join(QStringLiteral("、"))))
        + QStringLiteral("\r\n以下文件无法还原，程序没有改动它们，保持现在的样子：\r\n")
        + left.join(QStringLiteral("\r\n")) + safetyText
        + QStringLiteral("\r\n请检查这些文件是否完整，必要时从备份中手工复制。"));
}

// Removes the working folder if it is there, otherwise reports whether the backup was completed.
// The forRestore mark changes only the wording of the message.
QString RecoverBackup(const TIntent &intent)
{
    const QString user = WithSlash(intent.Folder);
    const QString tempName = intent.Data.value(QStringLiteral("temp")).toString();
    const QString targetName = intent.Data.value(QStringLiteral("target")).toString();
    // RemoveTree below deletes a whole folder, so the recorded name must be exactly the marker
    // followed by a dated name.
    if (!IsDatedName(targetName) || tempName != QString::fromLatin1(BackupFolder::UnfinishedMarker) + targetName)
        throw ERecordRefused(QStringLiteral("所记的备份文件夹“%1”不是程序所起的名称").arg(targetName));
    // The safety copy of a restore: the restore had not begun to replace anything.
    const bool forRestore = intent.Data.value(QStringLiteral("forRestore")).toBool();
    const QString unfinished = forRestore
        ? QStringLiteral("上次的数据恢复在备份当前数据时被中断，还没有开始恢复，用户数据文件没有改变。")
        : QStringLiteral("上次的数据备份被中断，没有完成的备份已经删除。");
    const QFileInfo temp(user + tempName);
    if (temp.exists() || temp.isSymLink()) {
        RemoveTree(temp.filePath());
        StepPoint::reach("backup folder removed");
        // Makes the removal last on disk before the caller is told that the unfinished backup is
        // gone.
        SafeSave::syncFolder(user);
        return unfinished;
    }
    // With the working folder gone and the target there, the crash came after the backup got its
    // final name but before its record was finished.
    if (QFileInfo(user + targetName).isDir())
        return forRestore ? QStringLiteral("上次的数据恢复在开始替换文件之前被中断，用户数据文件没有改变。\r\n"
                                           "恢复前的数据备份在：%1")
                                .arg(Native(user + targetName))
                          : QStringLiteral("上次的数据备份被中断之前已经完成：%1").arg(Native(user + targetName));
    // Neither the unfinished copy nor the backup: nothing was left to remove.
    return forRestore ? QStringLiteral("上次的数据恢复在备份当前数据时被中断，还没有开始恢复，用户数据文件没有改变，"
                                       "也没有留下需要清理的文件。")
                      : QStringLiteral("上次的数据备份被中断，没有留下需要清理的文件，这次备份没有完成。");
}

bool IsRestoreRecord(const QVariantMap &data)
{
    return FileSwap::IsRecord(data) && TIntent::HasKeys(data, {{"safety", QMetaType::QString}});
}

bool IsBackupRecord(const QVariantMap &data)
{
    return TIntent::HasKeys(data, {{"temp", QMetaType::QString}, {"target", QMetaType::QString}});
}

// Accepts only a real folder directly inside the user's own, with a name of the backup shape.
// DeleteBackup makes none of these tests, so this one has to come first.
bool IsDeletableBackup(const QString &folder, const QString &userDir)
{
    const QFileInfo info(folder);
    if (!IsBackupName(info.fileName()) || info.isSymLink() || !info.isDir())
        return false;
    const QString parent = Canonical(info.absolutePath());
    return !parent.isEmpty() && parent == Canonical(userDir);
}

bool DeleteBackup(const QString &folder)
{
    const QString path = QDir::cleanPath(folder);
    // A disk short of room needs the space now, not after the trash is emptied.
    const QStorageInfo storage(path);
    // 2 to the power of 30 bytes, 1 GiB.
    const qint64 enough = qint64(1) << 30;
    const bool roomy = storage.isValid() && storage.bytesAvailable() >= enough;
    // Also deletes outright when there is room but the move to the trash fails.
    if (!(roomy && Shell::moveToTrash(path)))
        RemoveTree(path);
    SafeSave::syncFolder(QFileInfo(path).absolutePath());
    // The answer comes from what is on the disk now, not from the results of the calls above.
    return !QFileInfo::exists(path) && !QFileInfo(path).isSymLink();
}

} // namespace UserBackup
