#pragma once
// The record of a change that spans several files (a backup or a restore, the database and INI
// files of a transfer account's rename or a plan's deletion, an import with its pick-list items,
// a new user's registration).
//
// The change writes its intent before its first step (Begin: the record is written whole and
// synced, file and folder) and removes it after its last (Finish). A crash or a kill in between
// leaves the record behind. At the next start, before anything opens the files, Recover hands
// every record found to the handler registered for its kind; the handler finishes the change or
// undoes it, so the files are wholly old or wholly new, and returns what the user is told.
//
// What is read back may be damaged (a 0-byte or cut-off file), stale or crafted. A record is
// acted on only when it is one whole record of its kind with the keys its kind needs (the
// kind's check); a handler that finds it cannot be trusted (a path outside its folder, files
// no longer as it expects them) refuses it before changing anything. A record not acted on is
// set aside under a name of its own beside it, kept for inspection, and the user is told which
// kind of change may be unfinished.
//
// Records live in the folder whose files the change touches (a user folder, or the program
// folder for the pending restore) as ".mojue-intent-<kind>.json"; one record per kind and
// folder at a time.
#include "platform/Errors.h"

#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>
#include <initializer_list>
#include <utility>

// Raised by a handler that will not act on its record: nothing has been changed. The text says
// why, as a sentence of its own ("所记的文件“list.ini”在那之后又被修改过"); the record is set aside.
class ERecordRefused : public EMojueError {
    using EMojueError::EMojueError;
};

// Raised by a handler that did what could be done safely and left the rest as it was: the
// record is set aside, and the text, which says what was done and what was not, is told
// whole with where the record is kept.
class ERecordSetAside : public EMojueError {
    using EMojueError::EMojueError;
};

class TIntent {
public:
    QString Kind;
    QString Folder; // with or without the final "/"
    QVariantMap Data;
    // False when the file could not be read as one whole record of its kind (empty, cut off,
    // not JSON, a link, another kind's, without data).
    bool Readable = true;

    // The record's file for a kind in a folder.
    static QString RecordPath(const QString &folder, const QString &kind);

    // Writes the record whole and synced. Throws ERecordNotWritten, naming the folder and why,
    // when it cannot be written; nothing has changed then.
    static TIntent Begin(const QString &folder, const QString &kind, const QVariantMap &data);
    // Removes the record and syncs its folder: the change is whole. Throws EInOutError when the
    // record cannot be removed.
    void Finish() const;

    // The records left in a folder, in the order of their kinds' names.
    static QList<TIntent> Pending(const QString &folder);

    // A handler finishes or undoes the change of its record and returns the text the user is
    // told ("" for nothing to tell). It throws ERecordRefused when it will not act on the record
    // (the record is then set aside), ERecordSetAside when it did part and left the rest
    // (set aside too, its text told as it is), another EMojueError when it can do neither: the record
    // then stays for the next start and the error text is told instead.
    using Handler = std::function<QString(const TIntent &)>;
    // Whether a record's data holds what its kind needs.
    using Check = std::function<bool(const QVariantMap &)>;
    // title: what the change is called where the user is told it may be unfinished ("数据恢复").
    static void Register(const QString &kind, const QString &title, Check check, Handler handler);
    // A kind without a check of its own: any readable record is handed over.
    static void Register(const QString &kind, Handler handler);
    static void Unregister(const QString &kind);

    // A file a change rewrites, as the change's record expects to find it when it is replayed:
    // the SHA-256 of its bytes when the change began ("" for a file not there). Replay: the file
    // is as the record found it, so the step is applied; or the step was applied already (applied
    // to a copy it changes nothing); otherwise later work changed the file and the step is not
    // replayed over it.
    static QByteArray FileSha(const QString &path);
    enum class TReplay { Apply, Done, Stale };
    static TReplay ReplayState(const QString &file, const QByteArray &sha,
                               const std::function<void(const QString &copy)> &step);

    // Whether data holds each key with a value of its type (QMetaType::QString, Bool,
    // QVariantList, QVariantMap; Double for any number, as a whole number is read back from a
    // record as LongLong).
    static bool HasKeys(const QVariantMap &data, std::initializer_list<std::pair<QString, int>> keys);

    // Runs the handler of every record in the folder and removes the records handled. Returns
    // what the user is to be told, in order. A record of a kind with no handler is left alone.
    static QStringList Recover(const QString &folder);
    // Recover over the program folder, then over every user folder users/user<N>/ in it (a link
    // to a folder followed, as the sign-in follows it); first the temporary files of saves cut
    // short are removed there (and in config/ and backup/). A user folder where one of the
    // user's files is a link is left alone: its records wait, and the user is told why
    // (UserRegistry::LinkedFiles).
    static QStringList RecoverAll(const QString &appDir);

    // The name ending of a record set aside: ".mojue-intent-<kind>.json" + SetAsideMarker +
    // "yyyyMMdd_HHmmss" (and "-<n>" when that name is taken).
    static QString SetAsideMarker();
};

// Begin's failure: the record could not be written and nothing has changed. The text names
// the folder (not the record's own file) and says why; reason() is the why alone
// ("磁盘空间不足").
class ERecordNotWritten : public EInOutError {
public:
    ERecordNotWritten(const QString &message, const QString &reason) : EInOutError(message), m_reason(reason) {}
    const QString &reason() const noexcept { return m_reason; }

private:
    QString m_reason;
};
