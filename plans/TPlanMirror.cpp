/*
 * Writes, changes and removes plan records together with their ledger rows, using SQL that runs
 * through the TMoney engine passed to each method. EnsureConnected comes first, because the other
 * methods work on the engine's open connection, and AddRecord, ModifyRecord and DeleteRecord also
 * need AltTableName set. CopyRow turns the values of a copy into one ordered list that serves both
 * the insert and the update. The engine's connection and AltTableName are the shared state, and
 * failures reach the caller as exceptions.
 */
#include "plans/TPlanMirror.h"

#include "plans/uPlan.h"
#include "platform/Errors.h"
#include "platform/TRowSet.h"
#include "platform/ValueText.h"
#include "store/TSqlConnection.h"
#include "store/TTransaction.h"
#include "store/Tools.h"
#include "store/uMoney.h"
#include "store/uUser.h"

#include <cmath>

namespace {

// The column order here, in kCopyUpdate and in CopyRow has to stay the same, since values are
// bound by position alone. A column added to one place must be added to all three.
const QString kCopyInsert = QStringLiteral(
    "insert into \"shouzhi\" (\"date\", \"kind\", \"subkind\", \"money\", \"paymode\", \"cartype\", \"note\", "
    "\"repeat\", \"currencymark\", \"exchangerate\", \"foreigncurrency\", \"applyto\", \"source\", \"mark1\", "
    "\"mark2\", \"mark3\", \"mark4\") values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
// Takes the 17 values of the insert and then the row's id as an 18th, which ModifyRecord appends.
const QString kCopyUpdate = QStringLiteral(
    "update \"shouzhi\" set \"date\" = ?, \"kind\" = ?, \"subkind\" = ?, \"money\" = ?, \"paymode\" = ?, "
    "\"cartype\" = ?, \"note\" = ?, \"repeat\" = ?, \"currencymark\" = ?, \"exchangerate\" = ?, "
    "\"foreigncurrency\" = ?, \"applyto\" = ?, \"source\" = ?, \"mark1\" = ?, \"mark2\" = ?, \"mark3\" = ?, "
    "\"mark4\" = ? where \"id\" = ?");

QVariantList Bound(const QStringList &texts)
{
    QVariantList values;
    for (const QString &t : texts)
        values << t;
    return values;
}

} // namespace

// Note "lunch" with detail kind "food" becomes "lunch(food)". The parentheses are written even
// when the detail kind is empty, giving "lunch()".
QStringList TPlanMirror::CopyRow(const Copy &c)
{
    return {c.Date,
            c.Kind,
            c.SubKind,
            FloatToText(CopyAmount(c.Money)),
            c.Paymode,
            c.CardType,
            c.Note + QStringLiteral("(") + c.DetailKind + QStringLiteral(")"),
            QString(),
            c.CurrencyMark,
            FloatToText(c.ExchangeRate),
            FloatToText(c.ForeignCurrency),
            c.ApplyTo,
            c.Source,
            QString(),
            QString(),
            QString(),
            QString()};
}

// For example 12.3456 is scaled to 12345.6, rounded to 12346 and kept as 12.346. Infinity and NaN
// become 0, so no such text reaches the ledger.
double TPlanMirror::CopyAmount(double amount)
{
    if (!std::isfinite(amount))
        return 0;
    return std::round(amount * 1000.0) / 1000.0;
}

void TPlanMirror::EnsureConnected(TMoney *plan)
{
    // The file name is appended directly to this path below, so UserDir has to end with a
    // separator.
    const QString dir = CurrentUser ? CurrentUser->UserDir : QString();
    if (dir.isEmpty())
        throw EDatabaseError(QStringLiteral("没有登录的用户，无法打开数据库。"));
    // An open connection is not enough: another user's directory or a field count of 0, meaning no
    // definitions read yet, leads to the full set-up.
    if (plan->Conn && plan->Conn->isOpen() && plan->DataDir == dir && plan->FieldCount > 0)
        return;
    plan->DatabaseName = QString::fromLatin1(UserDatabaseFile);
    plan->DataDir = dir;
    plan->DbIniFile = dir + QStringLiteral("db.ini");
    plan->OpenDatabase();
    plan->OrderByMoney = false;
    plan->TableName = QStringLiteral("plan");
    plan->TableMode = tmAltTable;
    plan->FieldCount = plan->ReadFieldCount();
    plan->LoadFieldDefs();
}

QString TPlanMirror::CheckedTable(const QString &name)
{
    // SQL cannot bind a table name as a parameter, so the name is joined into the statement text
    // and has to be checked beforehand.
    if (!IsPlanTableName(name))
        throw EDatabaseError(QStringLiteral("收支方案的数据表名“%1”不正确，不能使用。").arg(name));
    return name;
}

QString TPlanMirror::CheckedTable(const TMoney *plan)
{
    return CheckedTable(plan->AltTableName);
}

// SQLite keeps this value per connection and replaces it at the next insert, so it has to be read
// right after the insert it belongs to, on the same engine.
qint64 TPlanMirror::LastInsertId(TMoney *engine)
{
    return engine->RunHelper(QStringLiteral("select last_insert_rowid()"))->value(0, 0).toLongLong();
}

void TPlanMirror::AddRecord(TMoney *plan, const Copy &copy, qint64 &planRecordId, qint64 &shouZhiId)
{
    const QString table = CheckedTable(plan);
    // The plan row, the copy and the link stand or fall together.
    TTransaction tx(plan->Conn);
    plan->InsertFromForm();
    // Read before the copy is inserted, because that insert would replace the value.
    const qint64 planId = LastInsertId(plan);
    const QVariantList values = Bound(CopyRow(copy));
    const QString link =
        QStringLiteral("update ") + QuoteIdent(table) + QStringLiteral(" set \"sz_id\" = ? where \"id\" = ?");
    // A failing mirror step is tried once more; a copy already inserted is not inserted again.
    qint64 copyId = 0;
    for (int attempt = 1;; ++attempt) {
        try {
            // A non-zero copyId marks the insert as done. If the copy got id 41 and the link then
            // failed, the second pass skips straight to the link with 41.
            if (copyId == 0) {
                ExecSql(plan, kCopyInsert, values);
                copyId = LastInsertId(plan);
            }
            ExecSql(plan, link, {copyId, planId});
            break;
        } catch (const std::exception &) {
            if (attempt >= 2)
                throw; // nothing of the record stays: the transaction rolls it back
        }
    }
    tx.commit();
    // The results are handed over only after the commit, so a failed add leaves the caller's two
    // variables unchanged.
    planRecordId = planId;
    shouZhiId = copyId;
}

void TPlanMirror::ModifyRecord(TMoney *plan, const Copy &copy, qint64 shouZhiId)
{
    // Called only for its exception, before a transaction is opened.
    CheckedTable(plan);
    // The link to the copy is kept as stored, whatever the form held.
    if (const int column = plan->ColumnOf(QStringLiteral("sz_id")))
        plan->FieldDefs[column].CurrentValue = shouZhiId;
    TTransaction tx(plan->Conn);
    plan->UpdateFromForm();
    // A record without a copy, such as the opening amount, has 0 here and changes only the plan
    // table.
    if (shouZhiId != 0)
        ExecSql(plan, kCopyUpdate, Bound(CopyRow(copy)) << shouZhiId);
    tx.commit();
}

// The result fits the shouZhiId argument of ModifyRecord and DeleteRecord, where 0 likewise means
// no copy.
qint64 TPlanMirror::CopyIdOf(TMoney *plan, qint64 planRecordId)
{
    const QString table = CheckedTable(plan);
    return plan->QueryCount(QStringLiteral("select \"sz_id\" as count from ") + QuoteIdent(table)
                                + QStringLiteral(" where \"id\" = ?"),
                            {planRecordId});
}

void TPlanMirror::DeleteRecord(TMoney *plan, qint64 planRecordId, qint64 shouZhiId)
{
    CheckedTable(plan);
    TTransaction tx(plan->Conn);
    plan->DeleteById(planRecordId);
    if (shouZhiId != 0)
        ExecSql(plan, QStringLiteral("delete from \"shouzhi\" where \"id\" = ?"), {shouZhiId});
    tx.commit();
}

void TPlanMirror::AddFirstMoneyRecord(TMoney *plan, const TPlan &shown, const QDate &today)
{
    CheckedTable(plan);
    // FirstMoney counts ten-thousandths, so 12345000 is written as 1234.5. The fixed note and the
    // zero marks are what HasFirstMoneyRecord searches for, so both methods have to change
    // together.
    plan->InsertFromList({today.toString(QStringLiteral("yyyy-MM-dd")), QStringLiteral("收入"), shown.SubKind,
                          QString(), FloatToText(double(shown.FirstMoney) / 10000.0), QStringLiteral("现金"), QString(),
                          QStringLiteral("初始金额"), QString(), QStringLiteral("0"), QStringLiteral("0"), QString(),
                          QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0"), QString()});
}

bool TPlanMirror::HasFirstMoneyRecord(TMoney *plan)
{
    const QString table = CheckedTable(plan);
    // An ordinary record with the same note is not mistaken for the opening amount, because
    // AddRecord gave it a non-zero sz_id. A null sz_id counts as 0.
    return plan->QueryCount(
               QStringLiteral("select count(*) as count from ") + QuoteIdent(table)
                   + QStringLiteral(" where \"note\" = ? and ifnull(\"sz_id\", 0) = 0 and \"mark1\" = '0'"),
               {QStringLiteral("初始金额")})
        > 0;
}

// Has to run before DropTable when the copies are to be deleted or detached, since the links go
// with the table.
QList<qint64> TPlanMirror::CopyIds(TMoney *plan, const QString &table)
{
    const auto rows = plan->RunHelper(QStringLiteral("select \"sz_id\" from ") + QuoteIdent(CheckedTable(table))
                                      + QStringLiteral(" order by rowid"));
    QList<qint64> ids;
    for (int r = 0; r < rows->rowCount(); ++r) {
        bool ok = false;
        const qint64 id = rows->text(r, 0).trimmed().toLongLong(&ok);
        if (ok && id != 0)
            ids << id;
    }
    return ids;
}

void TPlanMirror::DeleteCopies(TMoney *plan, const QList<qint64> &ids, const QString &planName)
{
    TTransaction tx(plan->Conn);
    // The source condition spares a ledger row that no longer carries this plan's name, even if
    // its id is in the list. An empty list changes nothing.
    for (qint64 id : ids)
        ExecSql(plan, QStringLiteral("delete from \"shouzhi\" where \"id\" = ? and \"source\" = ?"), {id, planName});
    tx.commit();
}

void TPlanMirror::DetachCopies(TMoney *plan, const QList<qint64> &ids, const QString &planName)
{
    TTransaction tx(plan->Conn);
    for (qint64 id : ids)
        ExecSql(plan, QStringLiteral("update \"shouzhi\" set \"source\" = '' where \"id\" = ? and \"source\" = ?"),
                {id, planName});
    tx.commit();
}

void TPlanMirror::DropTable(TMoney *plan, const QString &table)
{
    // The engine is left set to the dropped table; this method does not restore the former
    // AltTableName, so set it again before using methods that read it.
    plan->TableMode = tmAltTable;
    plan->AltTableName = CheckedTable(table);
    plan->DropTable();
}
