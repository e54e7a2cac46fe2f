#pragma once
// The desktop shell: opening a document or link with its default program, silent recursive
// copies and deletion to the trash. Tests install a recorder so that nothing is really opened.
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

namespace Shell {

// Hands the URL to the desktop (QDesktopServices). With the recorder installed the URL is
// only recorded. Callers decide what may be opened.
bool openUrl(const QUrl &url);

// Copies a file or a whole folder into the folder destinationDir (created when missing),
// replacing what is there, without questions. Symbolic links are copied as links, never
// followed. A destination inside the source folder (or the folder itself) is refused. On
// failure returns false with the reason in *error.
bool copyInto(const QString &source, const QString &destinationDir, QString *error);

// Moves a file or folder to the user's own desktop trash (the freedesktop.org trash in the
// existing $XDG_DATA_HOME or ~/.local/share, on the file system of path); false when there is
// no such trash or the move fails. With the recorder installed the path is recorded and removed
// at once, so tests fill no real trash.
bool moveToTrash(const QString &path);

// ---- tests ----
void installTestRecorder(bool on = true);
QList<QUrl> openedUrls();
void clearOpened();
// The paths moved to the trash while the recorder was installed, oldest first.
QStringList trashedPaths();

} // namespace Shell
