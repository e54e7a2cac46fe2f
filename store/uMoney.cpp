#include "store/uMoney.h"

#include <QPointer>
#include <QTimer>

#include "platform/Errors.h"
#include "platform/FormatFloat.h"
#include "platform/TGridModel.h"
#include "platform/TPendingRows.h"
#include "platform/TRowSet.h"
#include "platform/TSortProxy.h"
#include "platform/ValueText.h"
#include "store/TKeywordFilter.h"
#include "store/TReadingJob.h"
#include "store/TSqlConnection.h"
#include "store/TSqlQuery.h"
#include "store/TTransaction.h"
#include "store/Tools.h"
#include "store/kwStr.h"
#include "store/uDbMain.h"

#include <cmath>
#include <utility>

TMoney *MoneyShouZhi = nullptr;
TMoney *MoneySZK = nullptr;
TMoney *MoneyTrans = nullptr;
TMoney *MoneyTransBal = nullptr;
TMAK *MoneyMAK = nullptr;
TMoney *MoneyBudget = nullptr;
TMoney *MoneyPrice = nullptr;
TMoney *MoneyPlan = nullptr;

namespace {

const QString kZhichu = QStringLiteral("支出");
const QString kShouru = QStringLiteral("收入");

// A name going into a statement: a plain identifier, quoted.
QString Ident(const QString &name, const QString &what)
{
    if (!IsPlainIdentifier(name))
        throw EDatabaseError(QStringLiteral("%1“%2”不是合法的名称。").arg(what, name));
    return QuoteIdent(name);
}

QString TableIdent(const QString &name)
{
    return Ident(name, QStringLiteral("数据表名"));
}
QString FieldIdent(const QString &name)
{
    return Ident(name, QStringLiteral("字段名"));
}

// Words of a comma list: runs of commas count as one, no empty words.
QStringList CommaWords(const QString &text, int most = MaxFieldCount)
{
    static const TCharSet comma{','};
    QStringList words;
    const int n = qMin(CountWords(text, comma), most);
    for (int i = 1; i <= n; ++i)
        words << GetNthWord(i, text, comma);
    return words;
}

// The variant as a number, or nothing (texts are not numbers here).
bool NumberOf(const QVariant &v, double *out)
{
    if (!IsNumberValue(v))
        return false;
    *out = v.toDouble();
    return true;
}

QString FloatText(const QVariant &v)
{
    if (IsEmptyValue(v) || IsNullValue(v))
        return QStringLiteral("0");
    double d = 0;
    if (NumberOf(v, &d))
        return FloatToText(d);
    if (v.metaType().id() == QMetaType::QString && ParseNumberText(v.toString(), &d))
        return FloatToText(d);
    throw EConvertError(QStringLiteral("“%1”不是有效的数值。").arg(ValueToText(v)));
}

QString IntegerText(const QVariant &v)
{
    if (IsEmptyValue(v) || IsNullValue(v))
        return QStringLiteral("0");
    double d = 0;
    if (NumberOf(v, &d)) {
        if (v.metaType().id() != QMetaType::Double && v.metaType().id() != QMetaType::Float)
            return QString::number(v.toLongLong());
        if (std::fabs(d) < 9.2e18)
            return QString::number(qint64(std::nearbyint(d)));
    }
    if (v.metaType().id() == QMetaType::QString) {
        const QString t = v.toString().trimmed();
        if (t.isEmpty())
            return QStringLiteral("0");
        bool ok = false;
        const qint64 i = t.toLongLong(&ok);
        if (ok)
            return QString::number(i);
        if (ParseNumberText(t, &d) && std::fabs(d) < 9.2e18)
            return QString::number(qint64(std::nearbyint(d)));
    }
    throw EConvertError(QStringLiteral("“%1”不是有效的整数。").arg(ValueToText(v)));
}

QString DateTimeText(const QVariant &v)
{
    QDateTime moment;
    double days = 0;
    switch (v.metaType().id()) {
    case QMetaType::QDateTime:
        moment = v.toDateTime();
        break;
    case QMetaType::QDate:
        moment = QDateTime(v.toDate(), QTime(0, 0));
        break;
    default:
        if (IsEmptyValue(v) || IsNullValue(v))
            return QString();
        if (!NumberOf(v, &days))
            throw EConvertError(QStringLiteral("“%1”不是有效的日期时间。").arg(ValueToText(v)));
        // A number of days counted from 1899-12-30, the fraction being the time of day.
        moment = QDateTime(QDate(1899, 12, 30).addDays(qint64(std::floor(days))), QTime(0, 0))
                     .addMSecs(qint64(std::llround((days - std::floor(days)) * 86400000.0)));
    }
    if (moment.time() == QTime(0, 0))
        return moment.date().toString(QStringLiteral("yyyy-MM-dd"));
    return moment.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

// The text an insert writes for a column, by its type word.
QString InsertText(const TRField &f)
{
    const QString type = f.ColumnType.toLower();
    if (type == QLatin1String("float"))
        return FloatText(f.CurrentValue);
    if (type == QLatin1String("integer"))
        return IntegerText(f.CurrentValue);
    if (type == QLatin1String("datetime"))
        return DateTimeText(f.CurrentValue);
    // varchar and every other type word: the plain text (a number as its shortest decimal text).
    return ValueToText(f.CurrentValue);
}

// The where clause of the conditions that take part (each in parentheses), with their values.
struct Conditions {
    QStringList texts;
    QVariantList values;
    void add(const QString &text, const QVariantList &v)
    {
        if (text.trimmed().isEmpty())
            return;
        texts << QLatin1Char('(') + text + QLatin1Char(')');
        values += v;
    }
    QString clause() const
    {
        return texts.isEmpty() ? QString() : QStringLiteral(" where ") + texts.join(QStringLiteral(" and "));
    }
};

// Indexes of the ledger. Each lets one family of reports read its groups in index order
// instead of sorting the ledger (the grouping columns first, the kind after them so that no
// index leads with the two-valued kind, money last so that no row is looked up); the date
// index also serves the date views and the sums over a date range.
struct LedgerIndex {
    const char *name;
    const char *columns[4];
};
const LedgerIndex kIndexDate{"ix_shouzhi_date", {"date", "kind", "money", nullptr}};
const LedgerIndex kIndexSubkind{"ix_shouzhi_subkind", {"subkind", "kind", "money", nullptr}};
const LedgerIndex kIndexPaymode{"ix_shouzhi_paymode", {"paymode", "cartype", "kind", "money"}};
const LedgerIndex kIndexApplyto{"ix_shouzhi_applyto", {"applyto", "subkind", "kind", "money"}};
const LedgerIndex kIndexCurrency{"ix_shouzhi_currency", {"currencymark", "subkind", "kind", "money"}};
// The month sums of one sub-kind (yearly analysis, budget progress): one seek per month.
const LedgerIndex kIndexSubkindDate{"ix_shouzhi_subkind_date", {"subkind", "date", "money", nullptr}};
const LedgerIndex *const kLedgerIndexes[] = {&kIndexDate,    &kIndexSubkind,  &kIndexPaymode,
                                             &kIndexApplyto, &kIndexCurrency, &kIndexSubkindDate};

QStringList IndexColumns(const LedgerIndex &index)
{
    QStringList columns;
    for (const char *c : index.columns)
        if (c)
            columns << QString::fromUtf8(c);
    return columns;
}

void EnsureLedgerIndex(TSqlConnection *conn, const LedgerIndex &index)
{
    // Looked up first: a statement that changes nothing would still count as a change of the
    // file for what the program keeps (TTableState).
    const auto present =
        conn->select(QStringLiteral("select count(*) from sqlite_master where type = 'index' and name = ?"),
                     {QString::fromUtf8(index.name)});
    if (present->rowCount() > 0 && present->value(0, 0).toLongLong() != 0)
        return;
    QStringList quoted;
    for (const QString &c : IndexColumns(index))
        quoted << QuoteIdent(c);
    conn->execute(QStringLiteral("create index if not exists ") + QuoteIdent(QString::fromUtf8(index.name))
                  + QStringLiteral(" on \"shouzhi\" (") + quoted.join(QStringLiteral(", ")) + QLatin1Char(')'));
}

// What each classification report inserts.
struct StatReport {
    int code;
    const char *table;
    const char *columns;
    bool zhichu;
    const char *more; // further condition after the kind
    const char *groupBy;
    bool person;              // and "applyto" = ApplytoFilter
    const LedgerIndex *index; // the ledger index that serves its grouping
};

const char kDayCols[] = "\"date\", \"kind\", sum(\"money\") as \"money\"";
const char kKindCols[] = "\"kind\", \"subkind\", sum(\"money\") as \"money\", count(\"money\") as \"count\", "
                         "avg(\"money\") as \"avg\"";
const char kPaymodeCols[] = "\"kind\", \"paymode\", \"cartype\", sum(\"money\") as \"money\"";
const char kApplytoCols[] = "\"applyto\", \"kind\", \"subkind\", sum(\"money\") as \"money\"";
const char kCurrencyCols[] = "\"currencymark\", \"kind\", \"subkind\", sum(\"money\") as \"money\"";
const char kApplyto0Cols[] = "\"applyto\", \"kind\", sum(\"money\") as \"money\"";

const StatReport kStatReports[] = {
    {qcDayZhichu, "szkday", kDayCols, true, "", "\"date\", \"kind\"", false, &kIndexDate},
    {qcDayShouru, "szkday", kDayCols, false, "", "\"date\", \"kind\"", false, &kIndexDate},
    {qcKindShouru, "szkshouru", kKindCols, false, "", "\"subkind\"", false, &kIndexSubkind},
    {qcKindZhichu, "szkzhichu", kKindCols, true, "", "\"subkind\"", false, &kIndexSubkind},
    {qcPaymodeZhichu, "szkpaymode", kPaymodeCols, true, "", "\"paymode\", \"cartype\"", false, &kIndexPaymode},
    {qcPaymodeShouru, "szkpaymode", kPaymodeCols, false, "", "\"paymode\", \"cartype\"", false, &kIndexPaymode},
    {qcApplytoZhichu, "szkapplyto", kApplytoCols, true, "", "\"applyto\", \"kind\", \"subkind\"", false,
     &kIndexApplyto},
    {qcApplytoShouru, "szkapplyto", kApplytoCols, false, "", "\"applyto\", \"kind\", \"subkind\"", false,
     &kIndexApplyto},
    {qcCurrencyZhichu, "szkcurrency", kCurrencyCols, true, " and \"currencymark\" <> ''",
     "\"currencymark\", \"subkind\"", false, &kIndexCurrency},
    {qcApplyto0Zhichu, "szkapplyto0", kApplyto0Cols, true, "", "\"applyto\", \"kind\"", false, &kIndexApplyto},
    {qcApplyto0Shouru, "szkapplyto0", kApplyto0Cols, false, "", "\"applyto\", \"kind\"", false, &kIndexApplyto},
    {qcApplytoOneZhichu, "szkapplyto", kApplytoCols, true, "", "\"subkind\"", true, &kIndexApplyto},
    {qcApplytoOneShouru, "szkapplyto", kApplytoCols, false, "", "\"subkind\"", true, &kIndexApplyto},
};

// What each status-bar sum adds up.
struct StatSum {
    int code;
    const char *column;
    const char *table; // nullptr: AltTableName
    int kind;          // 0 none, 1 支出, 2 收入
};

const StatSum kStatSums[] = {
    {scLedgerShouru, "money", "shouzhi", 2},       {scLedgerZhichu, "money", "shouzhi", 1},
    {scSZKShouru, "money", "szkshouru", 0},        {scSZKZhichu, "money", "szkzhichu", 0},
    {scDayZhichu, "money", "szkday", 1},           {scDayShouru, "money", "szkday", 2},
    {scPaymodeZhichu, "money", "szkpaymode", 1},   {scPaymodeShouru, "money", "szkpaymode", 2},
    {scApplytoZhichu, "money", "szkapplyto", 1},   {scApplytoShouru, "money", "szkapplyto", 2},
    {scApplyto0Zhichu, "money", "szkapplyto0", 1}, {scApplyto0Shouru, "money", "szkapplyto0", 2},
    {scCurrencyZhichu, "money", "szkcurrency", 1}, {scCurrencyShouru, "money", "szkcurrency", 2},
    {scMakZhichu, "money", "shouzhi", 1},          {scMakShouru, "money", "shouzhi", 2},
    {scBudget, "money_budget", "budget", 0},       {scPlanZhichu, "money", nullptr, 1},
    {scPlanShouru, "money", nullptr, 2},
};

QString KindLiteral(bool zhichu)
{
    return QStringLiteral("\"kind\" = '") + (zhichu ? kZhichu : kShouru) + QLatin1Char('\'');
}

// Headings, widths and display formats of the grid columns, by field name.
struct GridColumn {
    const char *name;
    const char *heading;
    int width;
    const char *format;
};

const GridColumn kGridColumns[] = {
    {"id", "序号", 45, ""},
    {"kind", "类别", 50, ""},
    {"date", "日期", 80, ""},
    {"money", "金额", 80, ",#0.00"},
    {"subkind", "子类", 80, ""},
    {"paymode", "支付方式", 60, ""},
    {"note", "说明", 140, ""},
    {"cartype", "卡种", 120, ""},
    {"applyto", "分配到", 80, ""},
    {"currencymark", "外币", 60, ""},
    {"exchangerate", "汇率", 50, ""},
    {"foreigncurrency", "外币金额", 80, ",#0.00"},
    {"source", "来源", 80, ""},
    {"repeat", "重复", 80, ""},
    {"total", "合计", 80, ",#0.00"},
    {"fromkind", "转出", 120, ""},
    {"tokind", "转入", 120, ""},
    {"year", "年", 50, ""},
    {"month", "月", 30, ""},
    {"money_budget", "预算金额", 80, ",#0.00"},
    {"money_real", "实际发生金额", 80, ",#0.00"},
    {"percent", "完成百分比", 80, ",#0.00%"},
    {"count", "笔数", 80, ",#"},
    {"avg", "平均金额", 80, ",#0.00"},
    {"transkind", "转账类别", 120, ""},
    {"firstmoney", "期初金额", 80, ",#0.00"},
    {"frommoney", "转出金额", 80, ",#0.00"},
    {"tomoney", "转入金额", 80, ",#0.00"},
    {"yue", "余额", 80, ",#0.00"},
    {"detailkind", "细类", 120, ""},
    {"goodsname", "物品名称", 160, ""},
    {"unitname", "单位", 80, ""},
    {"price", "物品单价", 80, ",#0.00"},
};

} // namespace

// ======================================================================================
// Column definitions and table set-up
// ======================================================================================

TMoney::TMoney()
    : m_kept(TKeptTable::Engine{
        [this] { return WholeTable(CurrentState()); },
        [](const QString &column) {
            for (const GridColumn &g : kGridColumns)
                if (column == QLatin1String(g.name))
                    return *g.format != 0;
            return false;
        },
        [this](TPendingRows *pending, const std::shared_ptr<const TRowSet> &rows, const TTableState &state) {
            // The rows on show when the view is still the reading's.
            if (Query && Query->pendingRows().get() == pending)
                m_loaded = LoadedRows{rows, CurrentTable(), state, m_selectWhere, m_selectValues};
        },
        [this](const std::function<void()> &swap, const TTableState &state) {
            // The whole table in place of its first rows, in the order on show, the grid's columns
            // set up again as a new result set needs.
            QList<TSortKey> keys;
            // The record under the cursor among the first rows.
            qint64 currentId = 0;
            if (Grid && Query && Query->pendingRows() && Grid->currentSourceRow() >= 0)
                currentId = Query->pendingRows()->idOfRow(Grid->currentSourceRow());
            if (Grid) {
                keys = Grid->sortProxy()->sortColumns();
                Grid->setRepaintEnabled(false);
            }
            swap();
            m_shownState = state;
            m_loaded = LoadedRows();
            if (Grid) {
                SetupGridColumns();
                TSortProxy *proxy = Grid->sortProxy();
                proxy->clearSortColumns();
                for (const TSortKey &k : keys)
                    proxy->addSortColumn(k.column, k.order);
                try {
                    proxy->applySort();
                } catch (...) {
                    // The file held by another program: the rows stay in the order read.
                }
                Grid->setRepaintEnabled(true);
            }
            if (const std::function<void()> shown = std::exchange(WholeTableShown, nullptr))
                shown();
            else if (currentId != 0 && CurrentRowKept)
                CurrentRowKept(currentId);
        },
        [this](qint64 rows) {
            // The grid makes ready meanwhile what it needs for every row.
            if (Grid)
                Grid->expectRows(rows);
        }})
{}

TMoney::~TMoney()
{
    // The connection objects belong to Owner when there is one; those still alive go now.
    delete QuerySource.data();
    delete Query.data();
    delete Conn.data();
}

void TMoney::OpenDatabase()
{
    if (!Conn) {
        Conn = new TSqlConnection(Owner);
        Query = new TSqlQuery(Conn, Owner);
        QuerySource = new TGridModel(Owner);
        TSqlQuery *query = Query;
        TGridModel *source = QuerySource;
        QObject::connect(query, &TSqlQuery::activeChanged, source, [query, source] {
            if (query->pendingRows())
                source->setPendingRows(query->pendingRows());
            else
                source->setRows(query->rows());
        });
    }
    Conn->close();
    m_monthIndexConn = nullptr;
    Conn->DatabaseName = DatabaseName.trimmed();
    Conn->open(DatabasePath());
}

void TMoney::CloseDatabase()
{
    if (!Conn || !Conn->isOpen())
        return;
    if (Conn->inTransaction())
        throw EDatabaseError(QStringLiteral("数据库正被其他操作占用，请稍后再试。\r\n") + Conn->filePath());
    Conn->close();
}

bool TMoney::IsConnected() const
{
    return Conn && Conn->isOpen();
}

QString TMoney::DatabasePath() const
{
    QString dir = DataDir;
    if (!dir.isEmpty() && !dir.endsWith(QLatin1Char('/')) && !dir.endsWith(QLatin1Char('\\')))
        dir += QLatin1Char('/');
    return dir + DatabaseName.trimmed();
}

int TMoney::ReadFieldCount() const
{
    const int n = ReadIniInteger(DbIniFile, QStringLiteral("table_") + TableName, QStringLiteral("FieldCount"), 0);
    return qBound(0, n, MaxFieldCount);
}

void TMoney::LoadFieldDefs()
{
    const QString section = QStringLiteral("table_") + TableName;
    FieldCount = qBound(0, FieldCount, MaxFieldCount);
    for (int i = 1; i <= FieldCount; ++i) {
        const QStringList words =
            CommaWords(ReadIniString(DbIniFile, section, QStringLiteral("Field%1").arg(i), QString()), 6);
        TRField &f = FieldDefs[i];
        f.ColumnName = words.value(0).left(30);
        f.ColumnType = words.value(1).left(20);
        f.Attr1 = words.value(2).left(20);
        f.Attr2 = words.value(3).left(20);
        f.Attr3 = words.value(4).left(20);
        f.DefaultValue = words.size() > 5 ? QVariant(words.at(5)) : QVariant();
        f.Visible = true;
    }
}

int TMoney::ColumnOf(const QString &name) const
{
    for (int i = 1; i <= FieldCount; ++i)
        if (FieldDefs[i].ColumnName == name)
            return i;
    return 0;
}

QString TMoney::CurrentTable() const
{
    return TableMode == tmAltTable ? AltTableName : TableName;
}

QString TMoney::QuotedTable() const
{
    return TableIdent(CurrentTable());
}

QString TMoney::QuotedColumn(int i) const
{
    const QString &name = FieldDefs[i].ColumnName;
    if (name.isEmpty())
        throw EDatabaseError(QStringLiteral("db.ini 中没有数据表“%1”第 %2 列的定义。").arg(TableName).arg(i));
    return FieldIdent(name);
}

TSqlConnection *TMoney::CheckedConn() const
{
    if (!Conn)
        throw EDatabaseError(QStringLiteral("数据库没有连接。"));
    return Conn;
}

TSqlQuery *TMoney::CheckedQuery() const
{
    if (!Query)
        throw EDatabaseError(QStringLiteral("数据库没有连接。"));
    return Query;
}

std::shared_ptr<const TRowSet> TMoney::RunHelper(const QString &Sql, const QVariantList &Values) const
{
    TSqlQuery query(CheckedConn());
    query.setSql(Sql, Values);
    query.open();
    return query.rows();
}

void TMoney::ExecHelper(const QString &Sql, const QVariantList &Values) const
{
    TSqlQuery query(CheckedConn());
    query.setSql(Sql, Values);
    query.execSql();
}

int TMoney::RunOnQuery(const QString &sql, const QVariantList &values)
{
    SqlText = sql;
    CheckedQuery()->setSql(sql, values);
    return Query->execSql();
}

bool TMoney::TableExists(const QString &name) const
{
    const auto rows = RunHelper(QStringLiteral("select count(*) from sqlite_master where name = ?"), {name});
    return rows->rowCount() > 0 && rows->value(0, 0).toLongLong() != 0;
}

void TMoney::CreateTable()
{
    QStringList columns;
    for (int i = 1; i <= FieldCount; ++i) {
        const TRField &f = FieldDefs[i];
        QString text = QuotedColumn(i) + QLatin1Char(' ') + f.ColumnType + QLatin1Char(' ');
        for (const QString &attr : {f.Attr1, f.Attr2, f.Attr3})
            if (!attr.isEmpty())
                text += attr + QLatin1Char(' ');
        const QString def = ValueToText(f.DefaultValue);
        if (!def.isEmpty())
            text += def + QLatin1Char(' ');
        columns << text;
    }
    RunOnQuery(QStringLiteral("CREATE TABLE ") + QuotedTable() + QStringLiteral(" (") + columns.join(QLatin1Char(','))
                   + QLatin1Char(')'),
               {});
    // The ledger gets its indexes with it (those whose columns it has).
    if (TableMode == tmTable && TableName == QLatin1String("shouzhi")) {
        QStringList names;
        for (int i = 1; i <= FieldCount; ++i)
            names << FieldDefs[i].ColumnName;
        for (const LedgerIndex *index : kLedgerIndexes) {
            bool complete = true;
            for (const QString &c : IndexColumns(*index))
                complete = complete && names.contains(c);
            if (complete)
                EnsureLedgerIndex(CheckedConn(), *index);
        }
    }
}

void TMoney::DropTable()
{
    RunOnQuery(QStringLiteral("DROP TABLE ") + QuotedTable(), {});
}

// ======================================================================================
// Record writing
// ======================================================================================

void TMoney::TakeValuesFromForm()
{
    TFieldBinding *form = InputForm.get();
    if (!form)
        return;
    for (int i = 1; i <= FieldCount; ++i) {
        TRField &f = FieldDefs[i];
        if (!f.isFilledByDatabase())
            form->ReadBoundValue(FieldTagBase + i, f.CurrentValue, EditMode == emModify);
    }
}

void TMoney::InsertCurrentValues()
{
    QStringList names, marks;
    QVariantList values;
    for (int i = 1; i <= FieldCount; ++i) {
        const TRField &f = FieldDefs[i];
        if (f.isFilledByDatabase())
            continue;
        names << QuotedColumn(i);
        marks << QStringLiteral("?");
        values << InsertText(f);
    }
    RunOnQuery(QStringLiteral("insert into ") + QuotedTable() + QStringLiteral(" (") + names.join(QLatin1Char(','))
                   + QStringLiteral(") values (") + marks.join(QLatin1Char(',')) + QLatin1Char(')'),
               values);
}

void TMoney::InsertFromForm()
{
    TakeValuesFromForm();
    InsertCurrentValues();
}

void TMoney::UpdateFromForm()
{
    TakeValuesFromForm();
    QStringList sets;
    QVariantList values;
    for (int i = 1; i <= FieldCount; ++i) {
        const TRField &f = FieldDefs[i];
        if (f.isFilledByDatabase() || !f.Visible)
            continue;
        sets << QuotedColumn(i) + QStringLiteral(" = ?");
        values << ValueToText(f.CurrentValue);
    }
    const QVariant &key = FieldDefs[1].CurrentValue;
    if (FieldCount < 1 || IsEmptyValue(key) || IsNullValue(key))
        throw EConvertError(QStringLiteral("没有要修改的记录。"));
    values << IntegerText(key).toLongLong();
    const int changed = RunOnQuery(QStringLiteral("update ") + QuotedTable() + QStringLiteral(" set ")
                                       + sets.join(QStringLiteral(", ")) + QStringLiteral(" where \"id\" = ?"),
                                   values);
    if (changed == 0)
        throw EDatabaseError(QStringLiteral("要修改的记录已经不存在（可能已被其他程序删除），没有修改任何记录。"));
}

namespace {
const QString &ListItem(const QStringList &list, int index)
{
    if (index < 0 || index >= list.size())
        throw EMojueError(QStringLiteral("列表索引越界（%1）。").arg(index));
    return list.at(index);
}
} // namespace

void TMoney::InsertFromList(const QStringList &List)
{
    // Check the whole list first: a short list writes nothing.
    for (int i = 1; i <= FieldCount; ++i)
        if (!FieldDefs[i].isFilledByDatabase())
            ListItem(List, i - 2);
    for (int i = 1; i <= FieldCount; ++i)
        if (!FieldDefs[i].isFilledByDatabase())
            FieldDefs[i].CurrentValue = ListItem(List, i - 2);
    InsertCurrentValues();
}

void TMoney::UpdateFromList(const QStringList &List, const QString &KeyField, const QString &KeyValue)
{
    QStringList sets;
    QVariantList values;
    for (int i = 1; i <= FieldCount; ++i) {
        if (FieldDefs[i].isFilledByDatabase())
            continue;
        sets << QuotedColumn(i) + QStringLiteral(" = ?");
        values << ListItem(List, i - 1);
    }
    values << KeyValue;
    RunOnQuery(QStringLiteral("update ") + QuotedTable() + QStringLiteral(" set ") + sets.join(QStringLiteral(", "))
                   + QStringLiteral(" where ") + FieldIdent(KeyField) + QStringLiteral(" = ?"),
               values);
}

void TMoney::LoadRowFromGrid()
{
    if (!Grid || !Grid->dataSource())
        return;
    const int row = Grid->currentSourceRow();
    if (row < 0)
        return;
    const TGridModel *source = Grid->dataSource();
    for (int c = 0; c < source->columnCount(); ++c) {
        const QString name = source->fieldName(c);
        for (int i = 1; i <= FieldCount; ++i)
            if (FieldDefs[i].ColumnName == name)
                FieldDefs[i].CurrentValue = source->value(row, c);
    }
}

void TMoney::ShowRowInForm()
{
    TFieldBinding *form = InputForm.get();
    if (!form)
        return;
    for (int i = 1; i <= FieldCount; ++i) {
        const TRField &f = FieldDefs[i];
        if (!f.isFilledByDatabase())
            form->WriteBoundValue(FieldTagBase + i, f.CurrentValue);
    }
}

void TMoney::DeleteById(qint64 Id)
{
    const TTableState before = CurrentState();
    const std::shared_ptr<const TRowSet> rowBefore = RowBeforeWrite(before, Id);
    if (RunOnQuery(QStringLiteral("delete from ") + QuotedTable() + QStringLiteral(" where \"id\" = ?"), {Id}) == 1)
        CarryWrite(before, Id, TKeptTable::Removed, rowBefore);
}

std::shared_ptr<const TRowSet> TMoney::RowBeforeWrite(const TTableState &before, qint64 id)
{
    if (m_wholeTableSql.isEmpty())
        return nullptr;
    const TKeptTable::Source whole = WholeTable(before);
    return m_kept.carriesIds(whole, before) || m_kept.carriesFirstRows(whole, before) ? TKeptTable::rowOfId(whole, id)
                                                                                      : nullptr;
}

bool TMoney::HasRowOfId(qint64 Id)
{
    const auto rows =
        RunHelper(QStringLiteral("select count(*) from ") + QuotedTable() + QStringLiteral(" where \"id\" = ?"), {Id});
    return rows->rowCount() > 0 && rows->value(0, 0).toLongLong() > 0;
}

bool TMoney::ShownRowsOutdated()
{
    if (!Query || !m_shownState.valid)
        return false;
    // Rows shown once and closed by a write that failed (the file held by another program): read
    // anew.
    if (!Query->isActive())
        return true;
    const TTableState now = CurrentState();
    return now.valid && now != m_shownState;
}

// ======================================================================================
// Select, filters and grid columns
// ======================================================================================

void TMoney::BuildSelect()
{
    CheckedQuery();
    QStringList columns;
    for (int i = 1; i <= FieldCount; ++i)
        if (FieldDefs[i].Visible)
            columns << QuotedColumn(i);
    QString sql = QStringLiteral("select ") + columns.join(QLatin1Char(',')) + QStringLiteral(" from ") + QuotedTable();
    Conditions where;
    if (WhereActive) {
        const bool mainCode = QueryCode >= 2001 && QueryCode <= qcApplyto0Shouru;
        if (QueryCode == qcAll && ExtraWhereActive) {
            where.add(ExtraWhereText, ExtraWhereValues);
        } else if (mainCode) {
            where.add(WhereText, WhereValues);
            if (ExtraWhereActive)
                where.add(ExtraWhereText, ExtraWhereValues);
        }
    }
    m_wholeTableSql = sql;
    sql += where.clause();
    if (OrderByMoney)
        sql += QStringLiteral(" order by \"money\"");
    // Without a condition or an order the rows come in rowid order, which is id order when the
    // first column is the table's integer primary key.
    const TRField &first = FieldDefs[1];
    m_selectWholeTable = where.texts.isEmpty() && !OrderByMoney && FieldCount >= 1 && first.Visible
        && first.ColumnName == QLatin1String("id")
        && first.ColumnType.compare(QLatin1String("integer"), Qt::CaseInsensitive) == 0
        && first.Attr1.compare(QLatin1String("primary key"), Qt::CaseInsensitive) == 0;
    m_selectWhere = where.texts;
    m_selectValues = where.values;
    SqlText = sql;
    Query->setSql(sql, where.values);
}

namespace {

// An amount of a stored row in ten-thousandths, as a sum of the column adds it: nothing for a
// null; false where the cell is no number on the ten-thousandths grid (the sum is then read anew).
bool AmountUnits(const TRowSet &rows, int row, int column, qint64 *units)
{
    switch (rows.type(row, column)) {
    case TRowSet::Null:
        *units = 0;
        return true;
    case TRowSet::Integer:
    case TRowSet::Real: {
        const double v = rows.value(row, column).toDouble();
        const qint64 u = ToTenThousandths(v);
        if (double(u) / 10000.0 != v)
            return false;
        *units = u;
        return true;
    }
    default:
        return false;
    }
}

} // namespace

TTableState TMoney::CurrentState()
{
    return Conn && Conn->isOpen() ? Conn->tableState(CurrentTable()) : TTableState();
}

TKeptTable::Source TMoney::WholeTable(const TTableState &state) const
{
    return TKeptTable::Source{Conn, DatabasePath(), CurrentTable(), m_wholeTableSql, state};
}

void TMoney::OpenQuery()
{
    TSqlQuery *query = CheckedQuery();
    const auto before = query->rows();
    if (query->isActive()) {
        query->open();
        return;
    }
    // Taken before the rows are read: a change that comes while they are read makes them count
    // as older than they are, never as newer.
    const TTableState state = CurrentState();
    m_shownState = state;
    const TKeptTable::Source whole = WholeTable(state);
    if (m_selectWholeTable) {
        const bool grid = Grid && Grid->dataSource() == QuerySource.data();
        switch (m_kept.show(*query, whole, grid, PendingReadAbove, ReadWholeUpTo)) {
        case TKeptTable::Pending:
            m_loaded = LoadedRows();
            return;
        case TKeptTable::Kept:
            break;
        case TKeptTable::Read:
            query->open();
            m_kept.keep(whole, query->rows());
            break;
        }
    } else if (const auto found = m_kept.search(whole, NoteSearchKeyword())) {
        query->replaceRows(found);
    } else if (const auto read = NoteSearchKeyword().isEmpty()
                   ? nullptr
                   : TKeptTable::readInParts(whole, m_selectWhere.join(QStringLiteral(" and ")), m_selectValues)) {
        // A note search no index serves, over a large table not kept whole (its rows still being
        // read, or too many to hold): every row is looked at, the parts at once.
        query->replaceRows(read);
    } else {
        query->open();
    }
    if (query->rows() != before || !m_loaded.rows.lock())
        m_loaded = LoadedRows{query->rows(), CurrentTable(), state, m_selectWhere, m_selectValues};
}

QString TMoney::NoteSearchKeyword() const
{
    // The page's one condition, a note search over the whole table, without an order: the rows
    // of `note like '%keyword%'` in the table's order.
    if (OrderByMoney || m_selectValues.size() != 1
        || m_selectWhere != QStringList{QLatin1Char('(') + NoteSearchCondition + QLatin1Char(')')}
        || m_selectValues.first().typeId() != QMetaType::QString)
        return QString();
    const QString pattern = m_selectValues.first().toString();
    if (pattern.size() < 3 || !pattern.startsWith(QLatin1Char('%')) || !pattern.endsWith(QLatin1Char('%')))
        return QString();
    return pattern.mid(1, pattern.size() - 2);
}

bool TMoney::ShowsFirstRows() const
{
    return m_kept.showsFirstRows() && Query && Query->pendingRows();
}

int TMoney::PendingReadAbove = 20000;
// A million rows held take about 240 MB; a ledger beyond that is shown from its pages and orders
// alone (the 1.87 million rows a 100 MB import leaves took 440 MB held).
int TMoney::ReadWholeUpTo = 1000000;
int TMoney::SumOnThreadFrom = 200000;

void TMoney::SaveFormAndReopen()
{
    CheckedQuery();
    ReusedShownRows = false;
    const TTableState before = CurrentState();
    qint64 id = -1;
    // The row as it was, where the write is carried into rows shown from their ids alone (the
    // sums follow it).
    std::shared_ptr<const TRowSet> rowBefore;
    try {
        if (EditMode == emAdd) {
            InsertFromForm();
            id = Conn->lastInsertId();
        } else if (EditMode == emModify) {
            if (FieldCount >= 1 && IsNumberValue(FieldDefs[1].CurrentValue))
                rowBefore = RowBeforeWrite(before, FieldDefs[1].CurrentValue.toLongLong());
            UpdateFromForm();
            id = IntegerText(FieldDefs[1].CurrentValue).toLongLong();
        }
    } catch (...) {
        // Nothing was written (the file held by another program, the row gone): the rows on show
        // come back as they were, kept or read again where the file can be read.
        try {
            BuildSelect();
            OpenQuery();
            SetupGridColumns();
            DefaultSort();
        } catch (...) {
        }
        throw;
    }
    if (id >= 0)
        CarryWrite(before, id, EditMode == emAdd ? TKeptTable::Added : TKeptTable::Modified, rowBefore);
    BuildSelect();
    const auto kept = m_kept.rows();
    const auto carried = m_kept.pendingRows();
    const auto first = m_kept.firstRows();
    OpenQuery();
    ReusedShownRows = (kept && Query->rows() == kept) || (carried && Query->pendingRows() == carried)
        || (first && Query->pendingRows() == first);
}

void TMoney::CarryWrite(const TTableState &before, qint64 id, TKeptTable::Written kind,
                        const std::shared_ptr<const TRowSet> &rowBefore)
{
    const TTableState after = CurrentState();
    const auto carried = m_kept.carry(WholeTable(after), before, id, kind, rowBefore);
    if (!carried) {
        // The sums of the table at the state before go with the rows (a sum of the state after is
        // worked out anew).
        return;
    }
    if (!carried->before && kind != TKeptTable::Added) {
        std::erase_if(m_keptSums, [&](const KeptSum &k) { return k.table == CurrentTable(); });
        return;
    }
    // The whole-table sums of a kind, by the amounts of the row replaced and of the row written.
    const QString table = CurrentTable();
    const int replacedRow = carried->replacedRow;
    // No row replaced for a row added; no row written for a row removed.
    static const TRowSet none{QStringList{QStringLiteral("kind"), QStringLiteral("money")}};
    const TRowSet &shown = carried->before ? *carried->before : none;
    const TRowSet *written = carried->written ? carried->written.get() : &none;
    const int kindShown = shown.columnIndex(QStringLiteral("kind"));
    const int moneyShown = shown.columnIndex(QStringLiteral("money"));
    const int kindWritten = written->columnIndex(QStringLiteral("kind"));
    const int moneyWritten = written->columnIndex(QStringLiteral("money"));
    std::vector<KeptSum> sums;
    for (const KeptSum &k : m_keptSums) {
        if (k.table != table) {
            sums.push_back(k); // another table: its own state decides
            continue;
        }
        if (k.state != before || k.kindText.isEmpty() || kindShown < 0 || moneyShown < 0 || kindWritten < 0
            || moneyWritten < 0)
            continue;
        auto isKind = [&k](const TRowSet &r, int row, int column) {
            return r.type(row, column) == TRowSet::Text && r.bytes(row, column) == QByteArrayView(k.kindText);
        };
        qint64 units = ToTenThousandths(k.value);
        qint64 amount = 0;
        bool ok = true;
        if (replacedRow >= 0 && isKind(shown, replacedRow, kindShown)) {
            ok = AmountUnits(shown, replacedRow, moneyShown, &amount);
            units = SaturatingSub(units, amount);
        }
        if (ok && written->rowCount() == 1 && isKind(*written, 0, kindWritten)) {
            ok = AmountUnits(*written, 0, moneyWritten, &amount);
            units = SaturatingAdd(units, amount);
        }
        if (!ok)
            continue;
        KeptSum c = k;
        c.state = after;
        c.value = double(units) / 10000.0;
        sums.push_back(std::move(c));
    }
    m_keptSums = std::move(sums);
}

bool TMoney::SumFromShownRows(const QString &table, const QStringList &conditions, const QVariantList &values,
                              const QByteArray &kindText, double *sum)
{
    // Rows still being read: the statement adds them (the same sum to the cent).
    if (Query && Query->pendingRows())
        return false;
    const auto rows = m_loaded.rows.lock();
    if (!rows || !Query || Query->rows() != rows || m_loaded.table != table || m_loaded.where != conditions
        || m_loaded.values != values || !m_loaded.state.valid || CurrentState() != m_loaded.state)
        return false;
    const int kind = rows->columnIndex(QStringLiteral("kind"));
    const int money = rows->columnIndex(QStringLiteral("money"));
    if (kind < 0 || money < 0)
        return false;
    // Added in cents, where every amount is a whole number of cents (otherwise the statement adds
    // them), so that the total is the statement's own to the cent, in whatever order it adds.
    qint64 cents = 0;
    const QByteArrayView wanted(kindText);
    const int n = rows->rowCount();
    for (int r = 0; r < n; ++r) {
        if (rows->type(r, kind) != TRowSet::Text || rows->bytes(r, kind) != wanted)
            continue;
        switch (rows->type(r, money)) {
        case TRowSet::Null:
            break;
        case TRowSet::Integer: {
            const qint64 v = rows->integer(r, money);
            if (v > (qint64(1) << 50) || v < -(qint64(1) << 50))
                return false;
            cents += v * 100;
            break;
        }
        case TRowSet::Real: {
            const double v = rows->real(r, money);
            if (!(std::fabs(v) < 1e13))
                return false;
            const qint64 c = std::llround(v * 100.0);
            if (double(c) / 100.0 != v)
                return false;
            cents += c;
            break;
        }
        default:
            return false;
        }
        if (cents > (qint64(1) << 60) || cents < -(qint64(1) << 60))
            return false;
    }
    *sum = double(cents) / 100.0;
    return true;
}

void TMoney::SetDateRangeFilter()
{
    WhereText = QStringLiteral("\"date\" >= ? and \"date\" <= ?");
    WhereValues = {DateFrom.toString(QStringLiteral("yyyy-MM-dd")), DateTo.toString(QStringLiteral("yyyy-MM-dd"))};
    WhereActive = true;
}

void TMoney::SetYearMonthFilter(quint16 Year, quint16 Month)
{
    WhereText = QStringLiteral("\"year\" = ? and \"month\" = ?");
    WhereValues = {QString::number(Year), QString::number(Month)};
    WhereActive = true;
}

void TMoney::HideColumns(const QString &Names)
{
    const QStringList names = CommaWords(Names);
    for (int i = 1; i <= FieldCount; ++i)
        if (names.contains(FieldDefs[i].ColumnName))
            FieldDefs[i].Visible = false;
    BuildSelect();
}

void TMoney::DefaultSort()
{
    if (!Grid)
        return;
    Grid->setRepaintEnabled(false);
    TSortProxy *proxy = Grid->sortProxy();
    proxy->clearSortColumns();
    proxy->addSortColumn(Grid->fieldColumn(QStringLiteral("date")));
    proxy->addSortColumn(Grid->fieldColumn(QStringLiteral("id")));
    proxy->applySort();
    Grid->setRepaintEnabled(true);
}

void TMoney::SetupGridColumns()
{
    if (!Grid)
        return;
    const int count = Grid->fieldCount();
    for (int c = 0; c < count; ++c) {
        const QString name = Grid->fieldName(c);
        for (const GridColumn &g : kGridColumns) {
            if (name != QLatin1String(g.name))
                continue;
            Grid->setColumnHeading(c, QString::fromUtf8(g.heading));
            Grid->setFieldWidth(c, g.width);
            if (*g.format)
                Grid->setColumnDisplayFormat(c, QString::fromUtf8(g.format));
        }
        // Month columns of the yearly analysis: m1 .. m12.
        if (name.size() <= 3 && name.startsWith(QLatin1Char('m'))) {
            Grid->setFieldWidth(c, 70);
            Grid->setColumnDisplayFormat(c, QStringLiteral(",#0.00"));
            if (name.size() >= 2)
                Grid->setColumnHeading(c, name.mid(1) + QStringLiteral("月"));
        }
    }
    // The money column's group sum would show only in a grouped grid; no page groups rows.
    const int applyto = Grid->fieldColumn(QStringLiteral("applyto"));
    if (applyto >= 0 && count >= 9)
        Grid->moveColumnTo(applyto, 8);
    const int source = Grid->fieldColumn(QStringLiteral("source"));
    if (source >= 0 && count >= 10)
        Grid->moveColumnTo(source, 9);
}

// ======================================================================================
// Statistics tables and status sums
// ======================================================================================

void TMoney::BuildStatInsert()
{
    SqlText.clear();
    WhereText.clear();
    WhereValues.clear();
    GroupByText.clear();
    for (const StatReport &r : kStatReports) {
        if (r.code != QueryCode)
            continue;
        SqlText = QStringLiteral("insert into ") + QuoteIdent(QString::fromUtf8(r.table)) + QStringLiteral(" select ")
            + QString::fromUtf8(r.columns) + QStringLiteral(" from \"shouzhi\"");
        WhereText = KindLiteral(r.zhichu) + QString::fromUtf8(r.more);
        if (r.person) {
            WhereText += QStringLiteral(" and \"applyto\" = ?");
            WhereValues << ApplytoFilter;
        }
        if (StatUseDateRange) {
            WhereText += QStringLiteral(" and \"date\" >= ? and \"date\" <= ?");
            WhereValues << StatDateFrom << StatDateTo;
        }
        GroupByText = QString::fromUtf8(r.groupBy);
        return;
    }
}

void TMoney::RunStatInsert()
{
    if (SqlText.isEmpty())
        throw EDatabaseError(QStringLiteral("统计代码 %1 没有对应的统计语句。").arg(QueryCode));
    for (const StatReport &r : kStatReports)
        if (r.code == QueryCode)
            EnsureLedgerIndex(CheckedConn(), *r.index);
    RunOnQuery(SqlText + QStringLiteral(" where ") + WhereText + QStringLiteral(" group by ") + GroupByText,
               WhereValues);
}

bool TMoney::StatCountedOnThread()
{
    if (!Conn || !Conn->isOpen())
        return false;
    // A ledger whose rows would take long to count: its rowid span, from both ends of its tree.
    const auto span =
        RunHelper(QStringLiteral("select (select max(rowid) from \"shouzhi\") - (select min(rowid) from \"shouzhi\")"));
    return span->rowCount() == 1 && span->type(0, 0) == TRowSet::Integer && span->integer(0, 0) >= PendingReadAbove;
}

bool TMoney::StatInsertOnThread(std::function<void()> ready)
{
    DropStatReading();
    StatCountFailed = false;
    StatCountError.clear();
    if (SqlText.isEmpty() || !Conn || !Conn->isOpen())
        return false;
    const QString insertInto = QStringLiteral("insert into ");
    const qsizetype select = SqlText.indexOf(QStringLiteral(" select "));
    if (!SqlText.startsWith(insertInto) || select < 0)
        return false;
    m_statReading.table = SqlText.mid(insertInto.size(), select - insertInto.size());
    m_statReading.select =
        SqlText.mid(select + 1) + QStringLiteral(" where ") + WhereText + QStringLiteral(" group by ") + GroupByText;
    m_statReading.values = WhereValues;
    m_statReading.ready = std::move(ready);
    m_statReading.tries = 0;
    if (!StartStatReading()) {
        m_statReading = StatReading{};
        return false;
    }
    return true;
}

void TMoney::DropStatReading()
{
    // The window does not wait for the counting to end.
    TReadingJob::Abandon(std::move(m_statReading.job));
    const quint64 serial = m_statReading.serial + 1;
    m_statReading = StatReading{};
    m_statReading.serial = serial;
}

bool TMoney::StartStatReading()
{
    ++m_statReading.tries;
    m_statReading.retry = false;
    const quint64 serial = ++m_statReading.serial;
    const TDbFileMark mark = Conn ? Conn->fileMark() : TDbFileMark();
    const TTableState state = mark.valid ? Conn->tableState(QStringLiteral("shouzhi")) : TTableState();
    auto place = state.valid ? TReadingPlace::Take() : nullptr;
    if (!place)
        return false;
    auto result = std::make_shared<std::shared_ptr<TRowSet>>();
    m_statReading.job = TReadingJob::Start(
        [place, path = DatabasePath(), sql = m_statReading.select, values = m_statReading.values,
         counter = mark.counter, result](const std::atomic_bool &stop) {
            *result = TSqlConnection::ReadStatement(place, path, sql, values, counter, stop);
        },
        [this, serial, state, result] {
            if (m_statReading.serial != serial)
                return;
            const std::shared_ptr<TReadingJob> job = std::move(m_statReading.job); // this call runs inside it
            m_statReading.job.reset();
            const std::shared_ptr<TRowSet> rows = *result;
            const bool same = Conn && Conn->isOpen() && Conn->tableState(QStringLiteral("shouzhi")) == state;
            if (!rows || !same || !PutStatRows(*rows)) {
                // The ledger changed meanwhile (counted again at once), or it could not be read or
                // written now (a write in progress, the file held by another program): counted again a
                // moment later.
                RetryStatReading(same ? TPendingRows::kRetryMs : 0);
                return;
            }
            const std::function<void()> ready = std::move(m_statReading.ready);
            DropStatReading();
            if (ready)
                ready();
        });
    return true;
}

void TMoney::RetryStatReading(int ms)
{
    if (m_statReading.tries >= kStatTries || !StatCountError.isEmpty()) {
        StatCountFailed = true;
        const std::function<void()> ready = std::move(m_statReading.ready);
        DropStatReading();
        if (ready)
            ready();
        return;
    }
    m_statReading.retry = true;
    const quint64 serial = m_statReading.serial;
    QTimer::singleShot(ms, Conn.data(), [this, serial] {
        if (m_statReading.serial == serial && m_statReading.retry && !StartStatReading())
            RetryStatReading(TPendingRows::kRetryMs);
    });
}

bool TMoney::PutStatRows(const TRowSet &rows)
{
    // The rows counted, as the insert would have put them: the report table rebuilt whole.
    QStringList marks;
    for (int c = 0; c < rows.columnCount(); ++c)
        marks << QStringLiteral("?");
    const QString insert = QStringLiteral("insert into ") + m_statReading.table + QStringLiteral(" values (")
        + marks.join(QLatin1Char(',')) + QLatin1Char(')');
    try {
        TTransaction rebuild(Conn);
        Conn->execute(QStringLiteral("delete from ") + m_statReading.table);
        for (int r = 0; r < rows.rowCount(); ++r) {
            QVariantList values;
            for (int c = 0; c < rows.columnCount(); ++c)
                values << rows.value(r, c);
            Conn->execute(insert, values);
        }
        rebuild.commit();
    } catch (const EFileInUse &) {
        return false; // rolled back: the report table as it was, written again later
    } catch (const EDatabaseError &e) {
        StatCountError = e.message(); // rolled back; told by the page, not tried again
        return false;
    }
    return true;
}

void TMoney::ComputeStat()
{
    const StatSum *sum = nullptr;
    for (const StatSum &s : kStatSums)
        if (s.code == StatCode)
            sum = &s;
    if (!sum)
        throw EDatabaseError(QStringLiteral("没有状态统计代码 %1。").arg(StatCode));
    const QString table = sum->table ? QuoteIdent(QString::fromUtf8(sum->table)) : TableIdent(AltTableName);
    Conditions where;
    if (sum->kind)
        where.add(KindLiteral(sum->kind == 1), {});
    if (WhereActive) {
        if (QueryCode == qcAll) {
            if (ExtraWhereActive)
                where.add(ExtraWhereText, ExtraWhereValues);
        } else {
            where.add(WhereText, WhereValues);
            if (ExtraWhereActive)
                where.add(ExtraWhereText, ExtraWhereValues);
        }
    }
    const QString sql = QStringLiteral("select sum(") + QuoteIdent(QString::fromUtf8(sum->column))
        + QStringLiteral(") as \"stat\" from ") + table + where.clause();
    StatSql = sql;
    StatPending = false;
    const QString tableName = sum->table ? QString::fromUtf8(sum->table) : AltTableName;
    const QByteArray kindText = sum->kind ? (sum->kind == 1 ? kZhichu : kShouru).toUtf8() : QByteArray();
    // The same sum of an unchanged table is the sum worked out before.
    const TTableState state = CheckedConn()->tableState(tableName);
    for (const KeptSum &k : m_keptSums) {
        if (k.state == state && k.sql == sql && k.values == where.values) {
            StatValue = k.value;
            return;
        }
    }
    const QByteArray keptKind =
        sum->kind && where.texts.size() == 1 && qstrcmp(sum->column, "money") == 0 && table == QuotedTable()
        ? kindText
        : QByteArray();
    // A sum over the rows on show comes from the rows already read, not from another pass.
    double value = 0;
    if (sum->kind && qstrcmp(sum->column, "money") == 0
        && SumFromShownRows(tableName, where.texts.mid(1), where.values, kindText, &value)) {
        StatValue = value;
    } else if (SumOnThread(sql, where.values, tableName, state, keptKind)) {
        return;
    } else {
        const auto rows = RunHelper(sql, where.values);
        StatValue = rows->rowCount() > 0 && !rows->isNull(0, 0) ? rows->value(0, 0).toDouble() : 0.0;
    }
    KeepSum(KeptSum{sql, where.values, tableName, state, StatValue, keptKind});
}

void TMoney::KeepSum(KeptSum kept)
{
    if (!kept.state.valid)
        return;
    std::erase_if(m_keptSums, [&](const KeptSum &k) { return k.table == kept.table && k.state != kept.state; });
    if (m_keptSums.size() >= 8)
        m_keptSums.erase(m_keptSums.begin());
    m_keptSums.push_back(std::move(kept));
}

bool TMoney::SumOnThread(const QString &sql, const QVariantList &values, const QString &table, const TTableState &state,
                         const QByteArray &kindText)
{
    // Only a sum over the whole of a table too large to hold at once (its rows on show are read a
    // page at a time and never whole): the window does not wait for a pass over it. A table read
    // whole on a thread keeps its sums from the start on, as the rows on show add them up.
    if (!values.isEmpty() || !state.valid || !Query || !Query->pendingRows() || table != CurrentTable() || !Conn)
        return false;
    // Rows being read whole on a thread add the sums up once they are there; until then a table of
    // a few hundred thousand rows is summed on a thread too, as the window does not wait for it.
    if (Query->pendingRows()->readsOnThread() && Query->pendingRows()->rowCount() < SumOnThreadFrom)
        return false;
    for (const SumReading &r : m_sumReadings) {
        if (r.sql == sql && r.state == state) {
            StatValue = 0;
            StatPending = true;
            return true;
        }
    }
    const TDbFileMark mark = Conn->fileMark();
    auto place = mark.valid ? TReadingPlace::Take() : nullptr;
    if (!place)
        return false; // a write is in progress: the sum is read here
    std::erase_if(m_sumReadings, [&](const SumReading &r) { return r.state != state; });
    auto result = std::make_shared<std::shared_ptr<TRowSet>>();
    SumReading reading{sql, state, nullptr};
    const TSqlConnection::TableReading statement{sql, QString(), -1};
    KeptSum kept{sql, values, table, state, 0, kindText};
    reading.job = TReadingJob::Start(
        [place, path = DatabasePath(), statement, counter = mark.counter, result](const std::atomic_bool &stop) {
            *result = TSqlConnection::ReadSnapshot(place, path, statement, counter, stop);
        },
        [this, result, kept]() mutable {
            std::erase_if(m_sumReadings,
                          [&](const SumReading &r) { return r.sql == kept.sql && r.state == kept.state; });
            const auto &rows = *result;
            if (rows && CurrentState() == kept.state) {
                kept.value = rows->rowCount() > 0 && !rows->isNull(0, 0) ? rows->value(0, 0).toDouble() : 0.0;
                KeepSum(kept);
            }
            // Shown where it is still asked for (a sum that failed is read again then).
            if (StatSumsReady)
                StatSumsReady();
        });
    m_sumReadings.push_back(std::move(reading));
    StatValue = 0;
    StatPending = true;
    return true;
}

// ======================================================================================
// Helper queries
// ======================================================================================

qint64 TMoney::CountRows(const QString &Table)
{
    return RunHelper(QStringLiteral("select count(*) from ") + TableIdent(Table))->value(0, 0).toLongLong();
}

qint64 TMoney::CountWhere(const QString &Table, const QString &Field, const QString &Value)
{
    return RunHelper(QStringLiteral("select count(*) from ") + TableIdent(Table) + QStringLiteral(" where ")
                         + FieldIdent(Field) + QStringLiteral(" = ?"),
                     {Value})
        ->value(0, 0)
        .toLongLong();
}

qint64 TMoney::SumWhere(const QString &Table, const QString &SumField, const QString &KeyField, const QString &KeyValue,
                        const QString &Condition, const QVariantList &Values)
{
    QString sql = QStringLiteral("select total(") + FieldIdent(SumField) + QStringLiteral(") from ") + TableIdent(Table)
        + QStringLiteral(" where ") + FieldIdent(KeyField) + QStringLiteral(" = ?");
    if (!Condition.trimmed().isEmpty())
        sql += QStringLiteral(" and (") + Condition + QLatin1Char(')');
    const auto rows = RunHelper(sql, QVariantList{KeyValue} + Values);
    const double total = rows->rowCount() > 0 ? rows->value(0, 0).toDouble() : 0.0;
    return ToTenThousandths(total); // clamped at the ends of the range, never wrapped
}

qint64 TMoney::QueryCount(const QString &Sql, const QVariantList &Values)
{
    const auto rows = RunHelper(Sql, Values);
    const int column = rows->columnIndex(QStringLiteral("count"));
    if (column < 0)
        throw EDatabaseError(QStringLiteral("查询结果中没有字段“count”。\r\n语句：") + Sql);
    if (rows->rowCount() == 0 || rows->isNull(0, column))
        return 0;
    // A whole number is taken as it stands: a double holds ids above 2^53 only approximately.
    if (rows->type(0, column) == TRowSet::Integer)
        return rows->integer(0, column);
    const QVariant v = rows->value(0, column);
    double d = 0;
    if (rows->type(0, column) == TRowSet::Text) {
        const QString t = v.toString().trimmed();
        if (t.isEmpty())
            return 0;
        bool whole = false;
        if (const qint64 i = t.toLongLong(&whole); whole)
            return i;
        if (!ParseNumberText(t, &d))
            throw EConvertError(QStringLiteral("“%1”不是有效的整数。").arg(t));
    } else {
        d = v.toDouble();
    }
    const double rounded = std::nearbyint(d); // halves to even
    // 2^63 is the first double out of range (the largest qint64 is no double).
    if (!(rounded >= -9223372036854775808.0 && rounded < 9223372036854775808.0))
        throw EConvertError(QStringLiteral("“%1”不是有效的整数。").arg(v.toString()));
    return qint64(rounded);
}

void TMoney::EnsureMonthSumIndex()
{
    if (!Conn || m_monthIndexConn == Conn.data())
        return;
    m_monthIndexConn = Conn.data();
    try {
        if (TableExists(QStringLiteral("shouzhi"))) {
            EnsureLedgerIndex(Conn, kIndexSubkindDate);
            // The yearly analysis asks it whether a sub-kind's rows are all of one kind.
            EnsureLedgerIndex(Conn, kIndexSubkind);
        }
    } catch (const EDatabaseError &) {
        // Only slower without it (a read-only file, a ledger without those columns): the sums
        // themselves report what is wrong.
    }
}

void TMoney::BudgetProgress(const QString &Year, const QString &Month, const QString &SubKind, double Budget,
                            double &Real, double &Percent)
{
    bool okYear = false, okMonth = false;
    const int year = Year.trimmed().toInt(&okYear);
    const int month = Month.trimmed().toInt(&okMonth);
    const QDate first(year, okMonth ? month : 0, 1);
    if (!okYear || !okMonth || !first.isValid())
        throw EConvertError(QStringLiteral("“%1”年“%2”月不是有效的年月。").arg(Year, Month));
    const QDate last = first.addMonths(1).addDays(-1);
    EnsureMonthSumIndex();
    const qint64 units =
        SumWhere(QStringLiteral("shouzhi"), QStringLiteral("money"), QStringLiteral("subkind"), SubKind,
                 QStringLiteral("\"date\" >= ? and \"date\" <= ?"),
                 {first.toString(QStringLiteral("yyyy-MM-dd")), last.toString(QStringLiteral("yyyy-MM-dd"))});
    Real = double(units) / 10000.0;
    const qint64 budgetUnits = ToTenThousandths(Budget);
    // Both counts are whole numbers: the quotient is rounded once, so exact halves stay exact.
    Percent = budgetUnits != 0 ? double(units) * 100.0 / double(budgetUnits) : 0.0;
}

qint64 TMoney::WholePercent(qint64 realUnits, qint64 budgetUnits)
{
    if (budgetUnits == 0)
        return 0;
    __int128 num = __int128(realUnits) * 100;
    __int128 den = budgetUnits;
    const bool negative = (num < 0) != (den < 0);
    if (num < 0)
        num = -num;
    if (den < 0)
        den = -den;
    __int128 q = num / den;
    const __int128 r = num % den;
    if (2 * r > den || (2 * r == den && (q % 2) != 0))
        ++q;
    return qint64(negative ? -q : q);
}

void TMoney::SuggestStatement(const QString &Table, const QString &Field, const QString &Text, QString *Sql,
                              QVariantList *Values) const
{
    const QString field = FieldIdent(Field);
    *Sql = QStringLiteral("select ") + field + QStringLiteral(" from ") + TableIdent(Table) + QStringLiteral(" where ")
        + field + QStringLiteral(" like ? group by ") + field
        + QStringLiteral(" order by max(\"date\") desc, max(rowid) desc limit 12");
    *Values = {QString(QLatin1Char('%') + Text + QLatin1Char('%'))};
}

QStringList TMoney::SuggestValues(const QString &Table, const QString &Field, const QString &Text)
{
    if (!frmDbMain)
        throw EDatabaseError(QStringLiteral("数据模块没有创建。"));
    const QString path = DatabasePath();
    TSqlConnection *db1 = frmDbMain->db1;
    if (!db1->isOpen() || db1->filePath() != path)
        db1->open(path);
    QString sql;
    QVariantList values;
    SuggestStatement(Table, Field, Text, &sql, &values);
    TSqlQuery *query1 = frmDbMain->query1;
    query1->setSql(sql, values);
    query1->open();
    const auto rows = query1->rows();
    QStringList found;
    for (int r = 0; r < rows->rowCount(); ++r)
        found << rows->text(r, 0);
    return found;
}

// ======================================================================================
// Helper routines
// ======================================================================================

qint64 GetLastId(TMoney *Money, const QString &Table)
{
    const auto rows = Money->RunHelper(QStringLiteral("select \"id\" from ") + TableIdent(Table)
                                       + QStringLiteral(" order by rowid desc limit 1"));
    if (rows->rowCount() == 0)
        throw EDatabaseError(QStringLiteral("数据表“%1”中没有记录。").arg(Table));
    return rows->value(0, 0).toLongLong();
}

void ExecSql(TMoney *Money, const QString &Sql, const QVariantList &Values)
{
    Money->ExecHelper(Sql, Values);
}

namespace {
int ResultColumn(const TRowSet &rows, const QString &field, const QString &sql)
{
    const int column = rows.columnIndex(field);
    if (column < 0)
        throw EDatabaseError(QStringLiteral("查询结果中没有字段“%1”。\r\n语句：").arg(field) + sql);
    return column;
}
} // namespace

void QueryFirstValue(TMoney *Money, const QString &Sql, const QVariantList &Values, const QString &Field, QString &S)
{
    const auto rows = Money->RunHelper(Sql, Values);
    const int column = ResultColumn(*rows, Field, Sql);
    S = rows->rowCount() > 0 ? rows->text(0, column) : QString();
}

void QueryRows(TMoney *Money, const QString &Sql, const QVariantList &Values, const QString &Fields, QStringList &List)
{
    const auto rows = Money->RunHelper(Sql, Values);
    QList<int> columns;
    for (const QString &field : CommaWords(Fields, 1000))
        columns << ResultColumn(*rows, field, Sql);
    for (int r = 0; r < rows->rowCount(); ++r) {
        QStringList texts;
        for (int c : columns)
            texts << rows->text(r, c);
        List << texts.join(QLatin1Char(','));
    }
}

void RenameValue(TMoney *Money, const QString &Table, const QString &Field, const QString &OldValue,
                 const QString &NewValue)
{
    const QString field = FieldIdent(Field);
    ExecSql(Money,
            QStringLiteral("update ") + TableIdent(Table) + QStringLiteral(" set ") + field
                + QStringLiteral(" = ? where ") + field + QStringLiteral(" = ?"),
            {NewValue, OldValue});
}
