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
//
// A record can also stay while the program goes on: a step failed (a full disk writing my.ini)
// in the window or at a start, and the plan is still listed. The record therefore holds what
// the deletion found (Note): the plan table's rows, the plan's my.ini section and the ledger
// rows of the plan's name. A replay that finds the table, the section or those rows changed
// since (records added to the plan, its settings edited) changes nothing: the record is set
// aside and the user told, and the later work stays. A record whose steps turn out all done
// already (the plan is gone) says so.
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
    // What the deletion found (Note), as RecordedChange::RowsDigest and SectionDigest give it;
    // a record of an earlier version has none, and its replay does not compare.
    bool Noted = false;
    QByteArray TableSha;   // the plan table's rows ("" without a table or rows)
    QByteArray SectionSha; // the plan's my.ini section
    QByteArray SourceSha;  // the ids of the ledger rows whose source is the plan's name

    static constexpr const char *IntentKind = "plan-delete";

    QVariantMap ToData() const;
    static TPlanDeletion FromData(const QVariantMap &data);
    // Whether a record's data holds every key ToData writes.
    static bool IsRecord(const QVariantMap &data);

    // The number of ledger rows whose source is the plan's name (0 for an empty name).
    static qint64 CountBySource(TSqlConnection *conn, const QString &planName);
    // The digest of a section's keys and values ("" when it has none).
    static QByteArray SectionDigest(const QString &myIni, const QString &section);
    // Notes what the deletion finds now (conn: the user's database, or nullptr for none).
    void Note(TSqlConnection *conn, const QString &myIni);
    // Note, then the record written in the user folder (TIntent::Begin).
    TIntent Begin(const QString &userDir, TSqlConnection *conn, const QString &myIni);
    // Step 1 on a connection to the user's database, in one transaction. Returns whether it
    // changed anything.
    bool ApplyToDatabase(TSqlConnection *conn) const;
    // Step 2; nothing when the section is gone already. Returns whether it erased the section.
    bool ApplyToIni(const QString &myIni) const;

    // The handler of a record left by a crash: both steps run again on the files of the
    // record's folder, where what the record found holds (ERecordRefused otherwise, with
    // nothing changed). Returns what the user is told.
    static QString Recover(const TIntent &intent);
};
