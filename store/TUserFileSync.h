#pragma once
// Keeps a user's copies of the template INI files of config/ up to date (the list is
// copyfile.ini [user_file] filecount / file1..fileN):
// - a listed ".ini" file missing from the user folder is copied from config/;
// - when the template's [version] ver is greater than the user copy's, the template's copymode
//   decides: "over" (the default) replaces the user copy, "bind" appends the template sections
//   the user copy lacks (a section with no key counts as lacking) and sets ver; any other value
//   changes nothing.
// The merge works on the file's bytes, so the user's own lines stay byte for byte; the whole file
// is written back with CRLF line ends. Every replacement goes through a temporary file that is
// renamed over the user copy, so a failed copy never leaves half a file. A symbolic link in
// place of a user copy is left as it is: never followed, never replaced.
#include <QString>

namespace TUserFileSync {

// Copies source over destination through a temporary file; throws EInOutError.
void CopyFileAtomic(const QString &source, const QString &destination);
// Appends to the user copy the template sections it lacks (see above); does not touch ver.
void BindMerge(const QString &templateFile, const QString &userFile);
// The whole synchronisation of one user folder ("/" at the end of both folders).
void Sync(const QString &copyFileIni, const QString &configDir, const QString &userDir);

} // namespace TUserFileSync
