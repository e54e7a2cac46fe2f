#pragma once
// Renaming a transfer account: the stored transfers, the opening balance in my.ini and the
// pick list trans_fromkind in list.ini, whole after a crash.
//
// The settings window works the whole change out first (whether the transfers follow, the
// opening balance to write under the new name, the list as it is to be saved), writes it as an
// intent record in the user folder (store/TIntent.h), then applies it:
//   1. the database, in one transaction: fromkind and tokind of the table trans renamed from
//      the old name to the new one;
//   2. my.ini: the opening balance written under the new name (the old key stays);
//   3. list.ini: the list saved whole.
// Every step gives the same result when it runs again, so a record left by a crash is finished
// at the next start by running them again (Recover).
#include <QString>
#include <QStringList>
#include <QVariantMap>

class TIntent;
class TSqlConnection;

struct TTransRename {
    QString OldName;
    QString NewName;
    bool RenameTransfers = false; // the stored transfers follow the new name
    bool WriteOpening = false;    // my.ini gets Opening under the new name
    double Opening = 0;
    QStringList List; // trans_fromkind as it is saved

    static constexpr const char *IntentKind = "trans-rename";

    QVariantMap ToData() const;
    static TTransRename FromData(const QVariantMap &data);
    // Whether a record's data holds every key ToData writes.
    static bool IsRecord(const QVariantMap &data);

    // The list with the renamed item in place of the old one at row and, when the new name
    // stood in the list already, that name once (where it came first).
    static QStringList RenamedList(const QStringList &shown, int row, const QString &newName);

    // Step 1 on a connection to the user's database; nothing without a table trans.
    void ApplyToDatabase(TSqlConnection *conn) const;
    // Steps 2 and 3.
    void ApplyToFiles(const QString &myIni, const QString &listIni) const;

    // The handler of a record left by a crash: the steps run again on the files of the
    // record's folder. Returns what the user is told.
    static QString Recover(const TIntent &intent);
};
