#pragma once
// Renaming a transfer account: the stored transfers, the opening balance in my.ini and the
// pick list trans_fromkind in list.ini, whole after a crash.
//
// The settings window works the whole change out first (whether the transfers follow, the
// opening balance to write under the new name, the list as it is to be saved), writes it as an
// intent record in the user folder (store/TIntent.h, Begin), then applies it under that record
// (store/TRecordedChange.h):
//   1. the database, in one transaction: fromkind and tokind of the table trans renamed from
//      the old name to the new one, in the transfers there were when the change began;
//   2. my.ini: the opening balance moved to the new name, in one save: written under the new
//      key, and the old key removed unless an item of the list still bears the old name (an
//      account renamed onto one with a balance of its own gets the sum of the two);
//   3. list.ini: the list saved whole.
// A file step that fails is tried once more at once. Every step gives the same result when it
// runs again, so a record left by a crash is finished at the next start by running them again
// (Recover). The record holds what it expects to find then (each INI file's checksum as the
// change found it, the last transfer there was): a file changed by later work (the program
// went on after a step failed) is never written over, nor is the rename finished over
// transfers entered since under the old name (they would keep a name the list no longer has);
// the record is refused instead. A record whose steps turn out all done already says so.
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
    bool MoveOpening = false; // with WriteOpening: the old name's key is removed in the same save
    QStringList List; // trans_fromkind as it is saved
    // What the record expects to find at a replay: my.ini and list.ini as the change began
    // (TIntent::FileSha), and the id of the last transfer then (-1: no table trans, or one
    // without ids).
    QByteArray MyIniSha;
    QByteArray ListIniSha;
    qint64 LastTransId = -1;

    static constexpr const char *IntentKind = "trans-rename";

    QVariantMap ToData() const;
    static TTransRename FromData(const QVariantMap &data);
    // Whether a record's data holds every key ToData writes.
    static bool IsRecord(const QVariantMap &data);

    // The list with the renamed item in place of the old one at row and, when the new name
    // stood in the list already, that name once (where it came first).
    static QStringList RenamedList(const QStringList &shown, int row, const QString &newName);

    // Works out step 2 from my.ini as it is (List set first): whether the old name has a
    // balance to carry, the balance under the new name, and whether the old key goes.
    void PlanOpening(const QString &myIni);

    // Notes what the record expects to find in the user folder and on the connection to its
    // database, and writes the record (TIntent::Begin).
    TIntent Begin(const QString &userDir, TSqlConnection *conn);
    // Step 1 on a connection to the user's database; nothing without a table trans. Returns the
    // number of names changed.
    int ApplyToDatabase(TSqlConnection *conn) const;
    // Steps 2 and 3, each tried once more at once when it fails.
    void ApplyToFiles(const QString &myIni, const QString &listIni) const;

    // The handler of a record left by a crash: the steps run again on the files of the
    // record's folder, where the record's expectations hold (ERecordRefused otherwise, with
    // nothing changed). Returns what the user is told.
    static QString Recover(const TIntent &intent);
};
