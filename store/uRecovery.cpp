/*
 * Ties each kind of record left by an unfinished change to the code that settles it, and settles
 * the one for a staged restore itself. RegisterAll gives TIntent a kind, a display name, a record
 * check and a handler per change. RecoverPendingRestore lets FileSwap settle the files first and
 * only then touches the [Restore] flags in main.ini and the staging folder tempRestore/. Those
 * flags and that folder must agree, since together they carry the restore over to the sign-in.
 */
#include "store/uRecovery.h"

#include "platform/Errors.h"
#include "store/TCsvImport.h"
#include "store/TFileSwap.h"
#include "store/TIntent.h"
#include "store/TPlanDeletion.h"
#include "store/TTransRename.h"
#include "store/TUserBackup.h"
#include "store/TUserRegistry.h"
#include "store/Tools.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace Recovery {

void RegisterAll()
{
    // Each kind with what the user is told it is called, the check of its record's keys, and
    // its handler.
    TIntent::Register(UserBackup::RestoreKind(), QStringLiteral("数据恢复"), UserBackup::IsRestoreRecord,
                      UserBackup::RecoverRestore);
    TIntent::Register(UserBackup::BackupKind(), QStringLiteral("数据备份"), UserBackup::IsBackupRecord,
                      UserBackup::RecoverBackup);
    TIntent::Register(PendingRestoreKind(), QStringLiteral("恢复暂存的备份"), IsPendingRestoreRecord,
                      RecoverPendingRestore);
    TIntent::Register(QString::fromLatin1(TTransRename::IntentKind), QStringLiteral("转账项目改名"),
                      TTransRename::IsRecord, TTransRename::Recover);
    TIntent::Register(QString::fromLatin1(TPlanDeletion::IntentKind), QStringLiteral("收支方案删除"),
                      TPlanDeletion::IsRecord, TPlanDeletion::Recover);
    TIntent::Register(QString::fromLatin1(CsvImport::IntentKind), QStringLiteral("数据导入"), CsvImport::IsRecord,
                      CsvImport::Recover);
    TIntent::Register(QString::fromLatin1(UserRegistry::IntentKind), QStringLiteral("新建用户"),
                      UserRegistry::IsRegistrationRecord, UserRegistry::RecoverRegistration);
}

QString PendingRestoreKind()
{
    return QStringLiteral("pendingrestore");
}

void ResetRestoreFlags(const QString &mainIni)
{
    // NeedRestore is cleared first, so a stop between the two writes leaves the restore no longer
    // pending but LastRestore still unset. RecoverPendingRestore tests both flags to notice that
    // state.
    WriteIniBool(mainIni, QStringLiteral("Restore"), QStringLiteral("NeedRestore"), false);
    WriteIniBool(mainIni, QStringLiteral("Restore"), QStringLiteral("LastRestore"), true);
}

int PendingRestoreFollowed(const QString &relative)
{
    // Something must follow the user folder's slash: "users/user3/my.ini" gives 2, while
    // "users/user3/" and "config/a.ini" give 0.
    static const QRegularExpression userFile(QStringLiteral("^users/user[0-9]+/[^/]"));
    return userFile.match(relative).hasMatch() ? 2 : 0;
}

bool IsPendingRestoreRecord(const QVariantMap &data)
{
    return FileSwap::IsRecord(data);
}

QString RecoverPendingRestore(const TIntent &intent)
{
    const QString app = WithSlash(intent.Folder);
    const QString stage = app + QStringLiteral("tempRestore/");
    // What a pending restore replaces: files of config/ and of the user folders.
    static const QRegularExpression restorable(QStringLiteral("^(config/.+|users/user[0-9]+/.+)$"));
    // "config/a.ini" and "users/user3/my.ini" match, but "main.ini" does not, so the file holding
    // the restore flags is not among the replaceable ones.
    const auto allowed = [](const QString &path) { return restorable.match(path).hasMatch(); };
    QStringList broken;
    switch (FileSwap::Recover(intent, allowed, &broken, PendingRestoreFollowed)) {
    case FileSwap::Undone:
        return QStringLiteral("上次恢复暂存的备份时程序被中断，数据文件没有改变；登录后将重新恢复暂存的备份。");
    case FileSwap::AlreadyFinished:
        // The files were all in place; so were the flags and the staging gone, unless the kill
        // came between those last steps.
        if (!ReadIniBool(app + QStringLiteral("main.ini"), QStringLiteral("Restore"), QStringLiteral("NeedRestore"),
                         false)
            && ReadIniBool(app + QStringLiteral("main.ini"), QStringLiteral("Restore"), QStringLiteral("LastRestore"),
                           false)
            && !QFileInfo::exists(stage) && !QFileInfo(stage).isSymLink())
            return QStringLiteral(
                "上次恢复暂存的备份时程序被中断，但恢复在中断之前已经完成，本次启动没有改动任何数据。");
        // A cleared flag with tempRestore/ still present, for example, lands here: the closing
        // steps are repeated, which is harmless for those already done.
        [[fallthrough]];
    case FileSwap::Finished:
        // The flags go before the staging. In the other order, a stop between the two would leave
        // NeedRestore set with its source already deleted.
        ResetRestoreFlags(app + QStringLiteral("main.ini"));
        RemoveTree(stage);
        return QStringLiteral("上次恢复暂存的备份时程序被中断，现已完成恢复。");
    case FileSwap::Broken:
        break;
    }
    const QString files = broken.join(QStringLiteral("\r\n"));
    // Without a staging folder there is nothing to apply again, so NeedRestore stays as it is and
    // the failure is raised with the file list instead of promising a retry.
    if (!QFileInfo(stage).isDir())
        throw EInOutError(QStringLiteral("上次恢复暂存的备份时程序被中断，以下文件无法完成恢复：\r\n") + files);
    // The staging is still whole (it goes only once the restore is): the sign-in applies it again.
    WriteIniBool(app + QStringLiteral("main.ini"), QStringLiteral("Restore"), QStringLiteral("NeedRestore"), true);
    return QStringLiteral("上次恢复暂存的备份时程序被中断，以下文件无法完成恢复：\r\n") + files
        + QStringLiteral("\r\n登录后将从暂存的备份重新恢复：") + QDir::toNativeSeparators(stage);
}

} // namespace Recovery
