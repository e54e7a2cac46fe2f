#pragma once
// The database side of the plans: a plan's own table and the mirror of its records in the
// ledger table shouzhi.
//
// Every plan record has one ledger copy: the copy's source is the plan's name and the plan
// row keeps the copy's id in its column sz_id. Every path that writes keeps the two tables
// consistent, and the statements of one path run on the plan engine's connection in one
// transaction (the ledger engine's grid is not touched), so they stand or fall together:
//   - adding writes the plan row, the copy and the link in that order; a failing mirror step
//     is tried once more, and only the step that failed (a copy already inserted is not
//     inserted again); a second failure leaves neither row;
//   - modifying keeps the stored sz_id and marks of the plan row and updates its copy;
//   - deleting a record deletes its copy with it.
// The plan table's name must be one the plans give ("plan" and 14 digits); anything else is
// refused before it reaches a statement.
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

class TMoney;
class TPlan;

class TPlanMirror {
public:
    // The values of a ledger copy as the plan-entry window holds them.
    struct Copy {
        QString Date; // YYYY-MM-DD
        QString Kind;
        QString SubKind;
        QString DetailKind;
        double Money = 0;
        QString Paymode;
        QString CardType;
        QString Note;
        QString CurrencyMark;
        double ExchangeRate = 0;
        double ForeignCurrency = 0;
        QString ApplyTo;
        QString Source; // the plan's name
    };

    // The 17 values of shouzhi columns 2 to 18 for a copy: the note followed by the detail kind
    // in parentheses, the amounts as plain decimal text, repeat and mark1..mark4 empty.
    static QStringList CopyRow(const Copy &copy);
    // An amount as the copy keeps it: rounded to three decimals (halves away from zero).
    static double CopyAmount(double amount);

    // The plan engine pointed at the signed-in user's database with the plan table definitions
    // (mode 36001), when it has no open connection to that file yet.
    static void EnsureConnected(TMoney *plan);
    // The plan engine's statement table (AltTableName), checked to be a plan table's name.
    static QString CheckedTable(const TMoney *plan);
    static QString CheckedTable(const QString &name);

    // Add: the engine's form values inserted into the plan table, then the copy and the link.
    // Gives the new plan row's id and its copy's id.
    static void AddRecord(TMoney *plan, const Copy &copy, qint64 &planRecordId, qint64 &shouZhiId);
    // Modify: the plan row whose id the engine holds (its sz_id and marks as stored), and the
    // copy whose id is shouZhiId (none for 0).
    static void ModifyRecord(TMoney *plan, const Copy &copy, qint64 shouZhiId);
    // The sz_id stored in a plan row; 0 when it is empty or there is no such row.
    static qint64 CopyIdOf(TMoney *plan, qint64 planRecordId);
    // The plan row and its copy (none for 0) deleted.
    static void DeleteRecord(TMoney *plan, qint64 planRecordId, qint64 shouZhiId);

    // The opening-amount record of the plan: today, "收入", the plan's sub-kind and opening
    // amount, "现金", "初始金额", sz_id 0. It has no copy.
    static void AddFirstMoneyRecord(TMoney *plan, const TPlan &shown, const QDate &today);
    // True when the plan table holds an opening-amount record (note "初始金额", sz_id 0, mark1
    // "0"): a record added before its flag reached my.ini is found here.
    static bool HasFirstMoneyRecord(TMoney *plan);

    // The sz_id values of every row of a plan table, in row order (0 and empty left out).
    static QList<qint64> CopyIds(TMoney *plan, const QString &table);
    // The copies with those ids whose source is the plan's name deleted, or kept as ordinary
    // ledger rows (source cleared).
    static void DeleteCopies(TMoney *plan, const QList<qint64> &ids, const QString &planName);
    static void DetachCopies(TMoney *plan, const QList<qint64> &ids, const QString &planName);
    // The plan table dropped.
    static void DropTable(TMoney *plan, const QString &table);

    // The id of the row the connection inserted last.
    static qint64 LastInsertId(TMoney *engine);
};
