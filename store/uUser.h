#pragma once
// The signed-in user's record and the user registry users.ini:
//   [User] UserCount=N, one section [userN] per user with UserID, NickName, PwdMD5, Email (in
//   that order), [login] skiplogin / lastlogin.
// users.ini, my.ini and the user folders hold password digests: they are created owner-only
// (0600 files, 0700 folders). The clear password is never written or logged.
#include "store/uConst.h"

#include <QString>
#include <optional>

class TUser {
public:
    TUser() = default;

    QString Password; // clear text, memory only; clear it once PwdMD5 is computed
    QString Email;
    int UserID = 0;
    int Status = usDirCreated; // TUserStatus
    QString NickName;
    QString UserDir; // users folder + "user" + N + "/"
    QString MyIni;
    QString PwdMD5; // 32 lower-case hexadecimal digits
    QString ListIni;
    QString ChartIni;
    QString PlanIni;

    // Whether a registered user has exactly this name (case-sensitive).
    static bool NickNameExists(const QString &usersIniPath, const QString &nick);
    // Creates UserDir (one level, owner-only). Status 0 when created, 1 when it fails or exists.
    void CreateUserDir();
    // Writes my.ini [user] and users.ini [user<UserID>]: UserID, NickName, PwdMD5, Email.
    void SaveToMyIni() const;
    void SaveToUsersIni(const QString &usersIniPath) const;
    // The same, with [User] UserCount := userCount in the same save: a registration is recorded
    // whole or not at all.
    void SaveToUsersIni(const QString &usersIniPath, int userCount) const;

private:
    void saveTo(const QString &file, const QString &section, std::optional<int> userCount) const;
};

// The one user record, created and freed by the main window.
extern TUser *CurrentUser;
