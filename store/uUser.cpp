#include "store/uUser.h"

#include "platform/IniFile.h"
#include "platform/SafeSave.h"
#include "store/Tools.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

TUser *CurrentUser = nullptr;

bool TUser::NickNameExists(const QString &usersIniPath, const QString &nick)
{
    // Same answer as reading "user1".."user<usercount>" one by one (a missing name reads as ""),
    // but looking only at the sections that exist, so that a damaged count costs nothing.
    const IniFile ini(usersIniPath);
    const int count =
        IniFile::toInteger(ini.value(QStringLiteral("user"), QStringLiteral("usercount")).value_or(QString()))
            .value_or(0);
    static const QRegularExpression userSection(QStringLiteral("^user([1-9][0-9]*)$"),
                                                QRegularExpression::CaseInsensitiveOption);
    int named = 0; // users 1..count with a non-empty name
    for (const QString &section : ini.sectionNames()) {
        const QRegularExpressionMatch m = userSection.match(section);
        bool ok = false;
        const int n = m.hasMatch() ? m.captured(1).toInt(&ok) : 0;
        if (!ok || n > count)
            continue;
        const QString name = ini.value(section, QStringLiteral("nickname")).value_or(QString());
        if (name.isEmpty())
            continue;
        if (name == nick)
            return true;
        ++named;
    }
    return nick.isEmpty() && count > named;
}

void TUser::CreateUserDir()
{
    const QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
    const bool created = !UserDir.isEmpty() && !QFileInfo::exists(UserDir) && QDir().mkdir(UserDir, ownerOnly);
    if (created) // the new folder is on the disk before users.ini can name it
        SafeSave::syncFolder(QFileInfo(QDir::cleanPath(UserDir)).absolutePath());
    Status = created ? usDirCreated : usDirFailed;
}

void TUser::saveTo(const QString &file, const QString &section, std::optional<int> userCount) const
{
    IniFile::makeOwnerOnly(file);
    // One record, one save: a crash leaves the whole old record or the whole new one.
    TIniBatch batch(file);
    batch.WriteInteger(section, QStringLiteral("UserID"), UserID);
    batch.WriteString(section, QStringLiteral("NickName"), NickName);
    batch.WriteString(section, QStringLiteral("PwdMD5"), PwdMD5);
    batch.WriteString(section, QStringLiteral("Email"), Email);
    if (userCount)
        batch.WriteInteger(QStringLiteral("User"), QStringLiteral("UserCount"), *userCount);
    batch.Save();
    // The record is on the disk under its name once its folder is synced too. (A folder that
    // cannot be synced is taken as it is: the save itself stands.)
    SafeSave::syncFolder(QFileInfo(file).absolutePath());
}

void TUser::SaveToMyIni() const
{
    saveTo(MyIni, QStringLiteral("user"), std::nullopt);
}

void TUser::SaveToUsersIni(const QString &usersIniPath) const
{
    saveTo(usersIniPath, QStringLiteral("user") + QString::number(UserID), std::nullopt);
}

void TUser::SaveToUsersIni(const QString &usersIniPath, int userCount) const
{
    saveTo(usersIniPath, QStringLiteral("user") + QString::number(UserID), userCount);
}
