#pragma once
// The record of a change that spans several files (a restore, the database and INI files of a
// rename, an import with its pick-list items, a plan's opening amount).
//
// The change writes its intent before its first step (Begin: the record is written whole and
// synced, file and folder) and removes it after its last (Finish). A crash or a kill in between
// leaves the record behind. At the next start, before anything opens the files, Recover hands
// every record found to the handler registered for its kind; the handler finishes the change or
// undoes it, so the files are wholly old or wholly new, and returns what the user is told.
//
// Records live in the folder whose files the change touches (a user folder, or the program
// folder for the pending restore) as ".mojue-intent-<kind>.json"; one record per kind and
// folder at a time.
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>

class TIntent {
public:
    QString Kind;
    QString Folder; // with or without the final "/"
    QVariantMap Data;

    // The record's file for a kind in a folder.
    static QString RecordPath(const QString &folder, const QString &kind);

    // Writes the record whole and synced. Throws EInOutError naming the file when it cannot be
    // written; nothing has changed then.
    static TIntent Begin(const QString &folder, const QString &kind, const QVariantMap &data);
    // Removes the record and syncs its folder: the change is whole. Throws EInOutError when the
    // record cannot be removed.
    void Finish() const;

    // The records left in a folder, in the order of their kinds' names. A record that cannot be
    // read is listed with an empty Data and Kind taken from its file name.
    static QList<TIntent> Pending(const QString &folder);

    // A handler finishes or undoes the change of its record and returns the text the user is
    // told ("" for nothing to tell). It throws (an EMojueError) when it can do neither; the
    // record then stays for the next start and the error text is told instead.
    using Handler = std::function<QString(const TIntent &)>;
    static void Register(const QString &kind, Handler handler);
    static void Unregister(const QString &kind);

    // Runs the handler of every record in the folder and removes the records handled. Returns
    // what the user is to be told, in order. A record of a kind with no handler is left alone.
    static QStringList Recover(const QString &folder);
    // Recover over the program folder, then over every user folder users/user<N>/ in it.
    static QStringList RecoverAll(const QString &appDir);
};
