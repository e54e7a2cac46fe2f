#pragma once
// Recovery at the start: the handler of every kind of record of an unfinished change
// (store/TIntent.h), registered with what the change is called where the user is told of it.
// The start runs them after the single-instance guard, before anything opens the files
// (TIntent::RecoverAll).
//
// The handlers live with their changes (UserBackup, TTransRename, TPlanDeletion, CsvImport,
// UserRegistry); the one of a restore staged by the backup window is here, as it is the
// program folder's own.
#include <QString>
#include <QVariantMap>

class TIntent;

namespace Recovery {

// Registers the handler of every kind of record the program writes (TIntent::Register).
void RegisterAll();

// The record of a staged restore ("pendingrestore"), in the program folder: the files of
// config/ and of the user folders replaced from the staging folder tempRestore/ all or nothing
// (store/TFileSwap.h).
QString PendingRestoreKind();
// Whether a record's data holds what RecoverPendingRestore reads.
bool IsPendingRestoreRecord(const QVariantMap &data);
// The handler of a "pendingrestore" record left by a kill: finishes the restore, or, when it
// was killed while preparing, leaves the files as they were and the restore pending for the
// next sign-in; a file that cannot be brought to its new state marks the restore pending again,
// to be applied whole from the staging at the sign-in. Returns what the user is told.
QString RecoverPendingRestore(const TIntent &intent);
// How many leading folders of a path a pending restore reaches through a link: the two of a
// user folder (users/, users/user<N>/), followed as the sign-in follows them; none elsewhere.
int PendingRestoreFollowed(const QString &relative);
// The staged restore is over, whatever its end: main.ini [Restore] NeedRestore cleared and
// LastRestore set.
void ResetRestoreFlags(const QString &mainIni);

} // namespace Recovery
