#pragma once
// Deleting a plan: its ledger copies, its table and its my.ini section, whole after a crash.
//
// The plan window works out the whole deletion first (which section, which table, whether the
// table is dropped, whether the copies are deleted or kept as ordinary ledger rows), writes it
// as an intent record in the user folder (store/TIntent.h) and then applies it under that record
// (store/TRecordedChange.h):
//   1. the database, in one transaction: the ledger copies deleted or kept as ordinary ledger
//      rows (source cleared); then the plan table dropped. The copies are the rows whose ids the
//      plan table's sz_id values name and whose source is the plan's name: a row an earlier
//      plan of the same name left behind is not the plan's. Only when the plan table is gone do
//      the rows whose source is the plan's name stand for its copies;
//   2. my.ini: the plan's section erased and [Plan] Count lowered, in one save.
// Both steps can run again with the same result, so a record left by a crash is finished at
// the next start by running them again (Recover).
#include <QString>
#include <QVariantMap>

class TIntent;
class TSqlConnection;

struct TPlanDeletion {
    enum class Copies { None, Delete, Detach };

    QString Section;   // "plan<n>"
    QString PlanName;  // the plan's name, the source of its ledger copies
    QString Table;     // the plan table ("" when the database has nothing of the plan's)
    bool Drop = false; // the table is dropped (false while another plan names it)
    Copies CopiesAction = Copies::None;
    bool BySource = false; // the copies are found by their source alone (the plan table is gone)

    static constexpr const char *IntentKind = "plan-delete";

    QVariantMap ToData() const;
    static TPlanDeletion FromData(const QVariantMap &data);
    // Whether a record's data holds every key ToData writes.
    static bool IsRecord(const QVariantMap &data);

    // The number of ledger rows whose source is the plan's name (0 for an empty name).
    static qint64 CountBySource(TSqlConnection *conn, const QString &planName);
    // Step 1 on a connection to the user's database, in one transaction.
    void ApplyToDatabase(TSqlConnection *conn) const;
    // Step 2; nothing when the section is gone already.
    void ApplyToIni(const QString &myIni) const;

    // The handler of a record left by a crash: both steps run again on the files of the
    // record's folder. Returns what the user is told.
    static QString Recover(const TIntent &intent);
};
