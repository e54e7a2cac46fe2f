#pragma once
// A registration is all or nothing.
//
// A registration is one change. The new user's folder is written whole under a working name
// in users/ ("user<N>.mojue-new-XXXXXX": the templates, my.ini), synced (files and folder), and
// only then renamed to user<N>; users.ini then names the user (section and count in one save,
// synced with its folder). An intent record in the program folder (store/TIntent.h) spans the
// rename and that save: a kill between them is finished at the next start, which registers the
// user from the folder's my.ini. A kill before the rename leaves only the working folder.
//
// At start, before any window reads users.ini, ClearLeftovers removes what killed
// registrations left in users/: working folders, the "user<N>.incomplete-<time>" folders of
// earlier versions, and user<N> folders users.ini does not list whose my.ini names no user (a
// save cut short) or a user since registered under another number (a registration tried
// again). Only real folders holding nothing but the files a registration writes (my.ini, the
// templates copyfile.ini lists, their save temporaries) are removed; links are never followed,
// and a folder with anything else stays.
#include <QString>
#include <QStringList>

class TIntent;

namespace UserRegistry {

inline constexpr const char *IntentKind = "user-register";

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

// Writes the record of a registration of user `number` in the program folder, before its
// folder is put in place (throws as TIntent::Begin).
TIntent BeginRegistration(const QString &appDir, int number);
// The handler of a registration's record: the user whose folder is in place is registered in
// users.ini when it does not list them yet. Returns what the user is told.
QString RecoverRegistration(const TIntent &intent);

// Removes the leftovers of killed registrations in the program folder's users/.
void ClearLeftovers(const QString &appDir);

} // namespace UserRegistry
