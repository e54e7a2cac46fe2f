#pragma once
// The user registry kept whole: a registration is all or nothing, and a damaged users.ini never
// strands a registered user.
//
// A registration is one change. The new user's folder is written whole under a working name
// in users/ ("user<N>.mojue-new-XXXXXX": the templates, my.ini), synced (files and folder), and
// only then renamed to user<N>; users.ini then names the user (section and count in one save,
// synced with its folder). An intent record in the program folder (store/TIntent.h) spans the
// rename and that save: a kill between them is finished at the next start, which registers the
// user from the folder's my.ini. A kill before the rename leaves only the working folder.
//
// At start, before any window reads users.ini:
//   - ClearLeftovers removes what killed registrations left in users/: working folders, the
//     "user<N>.incomplete-<time>" folders of earlier versions, and user<N> folders users.ini
//     does not list whose my.ini names no user (a save cut short) or a user since registered
//     under another number (a registration tried again). Only real folders holding nothing but
//     the files a registration writes (my.ini, the templates copyfile.ini lists, their save
//     temporaries) are removed; links are never followed, and a folder with anything else stays.
//   - Check compares users.ini with the user folders' my.ini files. users.ini is damaged when
//     it cannot be read, when a user folder's my.ini names a user that users.ini does not list
//     whole (a section with NickName and a 32-digit PwdMD5), or when its UserCount is not the
//     highest user number. Then the damaged file is kept beside it
//     ("users.ini.damaged-<yyyyMMdd-HHmmss>", never deleted) and users.ini is written anew: the
//     users it lists whole, the users the folders' my.ini files name, the count, and the last
//     signed-in name, or the only user's when it cannot be read (skipping the sign-in is not
//     taken over from a damaged file). A program
//     folder without users (no users.ini, or one naming nobody, and no user folder naming a
//     user) is a first start, never damage.
#include <QString>
#include <QStringList>
#include <QVariantMap>

class TIntent;
class TUser;

namespace UserRegistry {

inline constexpr const char *IntentKind = "user-register";

// Makes the folder of the user folders, usersDir, owner-only, when nothing is in its place (a
// fresh program folder has no users/ yet; registration creates the user folders in it).
void MakeUsersFolder(const QString &usersDir);

// Makes the working folder of a registration of user number `number` (usersDir ends with "/"):
// "user<N>.mojue-new-" and six letters or digits, owner-only. Returns its path without a final
// "/", or "" when it cannot be made.
QString MakeWorkingFolder(const QString &usersDir, int number);

// The plain file names copyfile.ini lists (the templates a registration copies), in order.
QStringList TemplateNames(const QString &copyFileIni);

// True when `folder` is a real folder holding nothing but regular files a registration writes:
// my.ini, the templates named, and their save temporaries; never a database, a subfolder or a
// link.
bool HoldsOnlyRegistrationFiles(const QString &folder, const QStringList &templateNames);
// Removes such a folder file by file; false (and the rest left) when it is not one or a file
// cannot be removed.
bool RemoveRegistrationFolder(const QString &folder, const QStringList &templateNames);

// The number a new user takes: the first from `from` on (at least 1) whose section users.ini
// does not hold and whose folder in usersDir is missing or holds no user's files; 0 when none
// is left.
int FirstFreeUserNumber(const QString &usersIni, const QString &usersDir, qint64 from);
// True when the folder holds a user's database or my.ini, or something other than a folder (a
// link, a file) stands in its place: it is never moved aside nor written into.
bool HoldsUserFiles(const QString &userDir);
// Renames a leftover user folder to "<folder>.incomplete-<yyyyMMdd-HHmmss>"; false when it
// cannot (or when it holds a user's files).
bool MoveAsideLeftover(const QString &userDir);

// Where a registration writes: the program folder's parts.
struct TRegistrationPlaces {
    QString appDir;      // the program folder, with the final "/"
    QString usersDir;    // users/, with the final "/"
    QString usersIni;    // config/users.ini
    QString configDir;   // config/, with the final "/": the templates
    QString copyFileIni; // config/copyfile.ini: which templates a user gets
};
// Registers `user` (NickName, PwdMD5 and Email filled in) under the first number after
// `count` that is free: a leftover folder of that number is moved aside, the user's folder is
// written whole under a working name (the templates, my.ini), put in place under the
// registration's record, and users.ini names the user (section and count in one save). Fills
// UserID, UserDir, MyIni and Status (usDirCreated; usDirFailed when no folder can be made).
// Returns "" when the user is registered, else the warning the window shows; a file that
// cannot be written raises EMojueError, and then nothing of the registration is left.
QString Register(TUser &user, const TRegistrationPlaces &places, int count);

// Writes the record of a registration of user `number` in the program folder, before its
// folder is put in place (throws as TIntent::Begin).
TIntent BeginRegistration(const QString &appDir, int number);
// The handler of a registration's record: the user whose folder is in place is registered in
// users.ini when it does not list them yet. Returns what the user is told.
// Whether a record holds the keys of a registration.
bool IsRegistrationRecord(const QVariantMap &data);
QString RecoverRegistration(const TIntent &intent);

// Removes the leftovers of killed registrations in the program folder's users/.
void ClearLeftovers(const QString &appDir);

// A user folder may be a symbolic link to a folder elsewhere (the data moved to another disk):
// the sign-in, the recovery at the start and this registry follow it alike and act inside the
// folder it leads to. The user's own files in it may not be links: the names of those that are
// (the database, my.ini, and the files bakfile.ini and copyfile.ini in configDir list). Neither
// the sign-in nor the recovery acts through such a link; both say so (LinkedFilesText).
QStringList LinkedFiles(const QString &userDir, const QString &configDir);
// What the user is told of them: which files, and what to do. pendingRecords: the folder holds
// records of unfinished changes, which wait for the next start.
QString LinkedFilesText(const QString &userDir, const QStringList &names, bool pendingRecords);

// Checks users.ini against the user folders and rebuilds it when it is damaged. Returns what
// the user is told ("" when users.ini is sound or this is a first start).
QString Check(const QString &appDir);

} // namespace UserRegistry
