// Benchmark of the table engine on a large ledger.
//
//   build/bench/bench_engine [rows] [runs]      (defaults: 100000 rows, 5 runs)
//
// MOJUE_BENCH_KEEP=<file> keeps a copy of the ledger database for profiling.
// Builds a temporary program folder with a user folder (the shipped db.ini) and a ledger of
// `rows` income/expense rows spread over 20 years, then times each operation through the
// engine and the same statements run bare through the SQLite C API with every row fetched
// (the floor), prints the median of `runs` runs of each, their ratio and the peak memory.
#include "platform/TDBGrid.h"
#include "platform/TGridModel.h"
#include "platform/TListWidgets.h"
#include "platform/TRowSet.h"
#include "store/TSqlConnection.h"
#include "store/TSqlQuery.h"
#include "store/Tools.h"
#include "store/uDbMain.h"
#include "store/uMoney.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <sqlite3.h>

namespace {

struct Statement {
    QString sql;
    QVariantList values;
};

// ---- the floor: statements run bare, every column of every row fetched ----
double runBare(sqlite3 *db, const QList<Statement> &statements)
{
    QElapsedTimer t;
    t.start();
    size_t sink = 0;
    for (const Statement &s : statements) {
        const QByteArray sql = s.sql.toUtf8();
        sqlite3_stmt *st = nullptr;
        if (sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &st, nullptr) != SQLITE_OK) {
            std::fprintf(stderr, "bare: %s\n%s\n", sqlite3_errmsg(db), sql.constData());
            std::exit(1);
        }
        for (int i = 0; i < s.values.size(); ++i) {
            const QVariant &v = s.values.at(i);
            if (v.metaType().id() == QMetaType::Double)
                sqlite3_bind_double(st, i + 1, v.toDouble());
            else {
                const QByteArray text = v.toString().toUtf8();
                sqlite3_bind_text(st, i + 1, text.constData(), int(text.size()), SQLITE_TRANSIENT);
            }
        }
        const int columns = sqlite3_column_count(st);
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            for (int c = 0; c < columns; ++c) {
                switch (sqlite3_column_type(st, c)) {
                case SQLITE_INTEGER:
                    sink += size_t(sqlite3_column_int64(st, c));
                    break;
                case SQLITE_FLOAT:
                    sink += size_t(sqlite3_column_double(st, c) != 0);
                    break;
                case SQLITE_TEXT:
                    sink += size_t(sqlite3_column_bytes(st, c)) + size_t(*sqlite3_column_text(st, c));
                    break;
                default:
                    break;
                }
            }
        }
        if (rc != SQLITE_DONE) {
            std::fprintf(stderr, "bare: %s\n", sqlite3_errmsg(db));
            std::exit(1);
        }
        sqlite3_finalize(st);
    }
    const double ms = double(t.nsecsElapsed()) / 1e6;
    if (sink == 42)
        std::puts("");
    return ms;
}

double median(QList<double> v)
{
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? 0 : v.at(v.size() / 2);
}

long peakMemoryKb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

// ---- the ledger ----
void buildLedger(const QString &path, int rows)
{
    sqlite3 *db = nullptr;
    sqlite3_open(path.toUtf8().constData(), &db);
    sqlite3_exec(db, "begin", nullptr, nullptr, nullptr);
    const char *sql = "insert into shouzhi (date, kind, subkind, money, paymode, cartype, note, repeat, currencymark,"
                      " exchangerate, foreigncurrency, applyto, source, mark1, mark2, mark3, mark4) values"
                      " (?, ?, ?, ?, ?, ?, ?, '', ?, ?, ?, ?, ?, '', '', '', '')";
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
    QRandomGenerator rng(20091205);
    const QStringList zhichu{"早餐", "午餐", "晚餐", "水果", "零食", "交通", "房租", "水电", "通讯", "服装",
                             "医疗", "教育", "娱乐", "旅游", "日用品", "礼金", "书报", "保险", "维修", "其他"};
    const QStringList shouru{"工资", "奖金", "利息", "报销", "兼职", "其他收入"};
    const QStringList paymodes{"现金", "现金", "现金", "信用卡", "借记卡", "消费卡"};
    const QStringList cards{"招商银行", "工商银行", "建设银行", "交通银行"};
    const QStringList persons{"爸爸", "妈妈", "儿子", "女儿", "全家"};
    const QStringList words{"超市", "菜场", "包子", "面条", "地铁", "公交", "出租车", "电影", "话费", "网费",
                            "药店", "书店", "水果店", "便利店", "饭店", "同事聚餐", "生日", "加油", "停车", "快递"};
    const QDate first(2005, 1, 1);
    const int days = int(first.daysTo(QDate(2024, 12, 31)));
    auto bindText = [&](int i, const QString &s) {
        const QByteArray b = s.toUtf8();
        sqlite3_bind_text(st, i, b.constData(), int(b.size()), SQLITE_TRANSIENT);
    };
    for (int r = 0; r < rows; ++r) {
        // Entered in date order, some of them late (up to a month back).
        int day = int(qint64(r) * days / rows);
        if (rng.bounded(20) == 0)
            day = std::max(0, day - int(rng.bounded(30)));
        const bool income = rng.bounded(100) < 12;
        const QString paymode = paymodes.at(int(rng.bounded(paymodes.size())));
        const int c = int(rng.bounded(100));
        bindText(1, first.addDays(day).toString(QStringLiteral("yyyy-MM-dd")));
        bindText(2, income ? QStringLiteral("收入") : QStringLiteral("支出"));
        bindText(3, income ? shouru.at(int(rng.bounded(shouru.size()))) : zhichu.at(int(rng.bounded(zhichu.size()))));
        const double money = income ? 1000 + rng.bounded(19000) : double(qRound(std::exp(rng.bounded(7.5)) * 100)) / 100;
        sqlite3_bind_double(st, 4, money);
        bindText(5, paymode);
        bindText(6, paymode == QLatin1String("现金") ? QString() : cards.at(int(rng.bounded(cards.size()))));
        bindText(7, words.at(int(rng.bounded(words.size()))) + QString::number(rng.bounded(300)));
        if (c < 1)
            sqlite3_bind_null(st, 8);
        else
            bindText(8, c < 4 ? QStringLiteral("USD") : (c < 5 ? QStringLiteral("EUR") : QString()));
        sqlite3_bind_double(st, 9, c >= 1 && c < 5 ? 6.8 : 0);
        sqlite3_bind_double(st, 10, c >= 1 && c < 5 ? money / 6.8 : 0);
        bindText(11, persons.at(int(rng.bounded(persons.size()))));
        bindText(12, rng.bounded(50) == 0 ? QStringLiteral("装修方案") : QString());
        sqlite3_step(st);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqlite3_exec(db, "commit", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

struct Result {
    QString name;
    double engine;
    double floor;
    double limit; // target in ms, 0 when none
    int rows;
};

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rows = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 100000;
    const int runs = argc > 2 ? std::max(1, QString::fromLocal8Bit(argv[2]).toInt()) : 5;

    QTemporaryDir program;
    const QString userDir = program.path() + QStringLiteral("/users/user1/");
    QDir().mkpath(userDir);
    if (!QFile::copy(QStringLiteral(MOJUE_LAYOUT_DIR "/config/db.ini"), userDir + QStringLiteral("db.ini"))) {
        std::fprintf(stderr, "no program folder at %s\n", MOJUE_LAYOUT_DIR);
        return 1;
    }
    frmDbMain = new TfrmDbMain(&app);

    auto open = [&](TMoney &m, const QString &table, TDBGrid *grid) {
        m.DatabaseName = QStringLiteral("zi.vudeva");
        m.DataDir = userDir;
        m.DbIniFile = userDir + QStringLiteral("db.ini");
        m.OpenDatabase();
        m.TableName = table;
        m.FieldCount = m.ReadFieldCount();
        m.LoadFieldDefs();
        if (!m.TableExists(table))
            m.CreateTable();
        m.Grid = grid;
        if (grid)
            grid->setDataSource(m.QuerySource);
    };

    TMoney ledger;
    TDBGrid ledgerGrid;
    ledgerGrid.resize(1000, 700);
    open(ledger, QStringLiteral("shouzhi"), &ledgerGrid);
    QElapsedTimer build;
    build.start();
    buildLedger(userDir + QStringLiteral("zi.vudeva"), rows);
    std::printf("ledger of %d rows built in %.0f ms\n\n", rows, double(build.elapsed()));

    sqlite3 *bare = nullptr;
    // The floor's connection is opened like the engine's (TSqlConnection).
    sqlite3_open_v2((userDir + QStringLiteral("zi.vudeva")).toUtf8().constData(), &bare,
                    SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    sqlite3_busy_timeout(bare, 5000);
    sqlite3_db_config(bare, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
    sqlite3_db_config(bare, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);

    QList<Result> results;
    // Runs the engine operation (which records its statements) and the bare statements.
    auto measure = [&](const QString &name, double limit, const std::function<QList<Statement>()> &op,
                       const std::function<int()> &rowCount) {
        QList<double> e, f;
        QList<Statement> statements;
        for (int i = 0; i < runs; ++i) {
            QElapsedTimer t;
            t.start();
            statements = op();
            e << double(t.nsecsElapsed()) / 1e6;
            f << runBare(bare, statements);
        }
        results << Result{name, median(e), median(f), limit, rowCount()};
    };

    auto ledgerView = [&](int code, const QDate &from, const QDate &to, const QString &keyword) {
        ledger.QueryCode = code;
        ledger.WhereActive = code != 0;
        if (from.isValid()) {
            ledger.DateFrom = from;
            ledger.DateTo = to;
            ledger.SetDateRangeFilter();
        }
        ledger.ExtraWhereActive = !keyword.isEmpty();
        ledger.ExtraWhereText = QStringLiteral("\"note\" like ?");
        ledger.ExtraWhereValues = {QString(QLatin1Char('%') + keyword + QLatin1Char('%'))};
        return [&, code] {
            ledger.BuildSelect();
            ledger.OpenQuery();
            ledger.SetupGridColumns();
            ledger.DefaultSort();
            return QList<Statement>{{ledger.SqlText, ledger.Query->values()}};
        };
    };
    auto shown = [&] { return ledgerGrid.sortProxy()->rowCount(); };

    measure(QStringLiteral("open the ledger (all rows)"), 300, ledgerView(qcAll, {}, {}, {}), shown);
    measure(QStringLiteral("month view 2015-06"), 30, ledgerView(qcDateRange, QDate(2015, 6, 1), QDate(2015, 6, 30), {}),
            shown);
    measure(QStringLiteral("year view 2015"), 0, ledgerView(qcDateRange, QDate(2015, 1, 1), QDate(2015, 12, 31), {}),
            shown);
    measure(QStringLiteral("note search \"超市1\""), 0, ledgerView(qcAll, QDate(2015, 1, 1), QDate(2015, 12, 31), QStringLiteral("超市1")),
            shown);
    ledgerView(qcAll, {}, {}, {});
    for (int code : {scLedgerShouru, scLedgerZhichu}) {
        measure(QStringLiteral("status sum %1 (all rows)").arg(code), 0,
                [&, code] {
                    ledger.StatCode = code;
                    ledger.ComputeStat();
                    return QList<Statement>{{ledger.StatSql, {}}};
                },
                [] { return 1; });
    }

    InitSZKindTable();
    TMoney szk;
    TDBGrid szkGrid;
    open(szk, QStringLiteral("szkday"), &szkGrid);
    szk.OrderByMoney = true;
    for (int i = 1; i <= 14; ++i) {
        const rSZKind &k = SZKindTable[size_t(i)];
        if (k.ReportCode == qcCurrencyShouru)
            continue; // no statement, no command
        measure(QStringLiteral("report %1 %2").arg(k.ReportCode).arg(k.TableName), 100,
                [&] {
                    QList<Statement> s;
                    szk.TableName = k.TableName;
                    szk.QueryCode = k.ReportCode;
                    szk.ApplytoFilter = QStringLiteral("妈妈");
                    if (szk.TableExists(k.TableName))
                        szk.DropTable();
                    // The bare run always finds the table the engine made.
                    s << Statement{QStringLiteral("DROP TABLE ") + QuoteIdent(k.TableName), {}};
                    szk.FieldCount = szk.ReadFieldCount();
                    szk.LoadFieldDefs();
                    szk.CreateTable();
                    s << Statement{szk.SqlText, {}};
                    szk.StatUseDateRange = false;
                    szk.BuildStatInsert();
                    szk.RunStatInsert();
                    s << Statement{szk.SqlText, szk.WhereValues};
                    szk.BuildSelect();
                    szk.OpenQuery();
                    szk.SetupGridColumns();
                    s << Statement{szk.SqlText, {}};
                    return s;
                },
                [&] { return szkGrid.sortProxy()->rowCount(); });
    }

    QListWidget list;
    measure(QStringLiteral("SuggestValues \"超市\""), 0,
            [&] {
                ShowSuggestions(&list, ledger.SuggestValues(QStringLiteral("shouzhi"), QStringLiteral("note"), QStringLiteral("超市")));
                return QList<Statement>{{frmDbMain->query1->sql(), frmDbMain->query1->values()}};
            },
            [&] { return list.count(); });
    measure(QStringLiteral("BudgetProgress 2015-06 早餐"), 0,
            [&] {
                double real = 0, percent = 0;
                ledger.BudgetProgress(QStringLiteral("2015"), QStringLiteral("6"), QStringLiteral("早餐"), 800, real,
                                      percent);
                return QList<Statement>{{QStringLiteral("select total(\"money\") from \"shouzhi\" where \"subkind\" = ? "
                                                        "and (\"date\" >= ? and \"date\" <= ?)"),
                                         {QStringLiteral("早餐"), QStringLiteral("2015-06-01"),
                                          QStringLiteral("2015-06-30")}}};
            },
            [] { return 1; });

    std::printf("\n%-36s %8s %10s %9s %7s %7s\n", "operation", "rows", "engine ms", "floor ms", "ratio", "target");
    bool allMet = true;
    for (const Result &r : results) {
        const double ratio = r.floor > 0 ? r.engine / r.floor : 0;
        const bool met = ratio <= 2.0 && (r.limit == 0 || r.engine < r.limit);
        allMet = allMet && met;
        std::printf("%-36s %8d %10.1f %9.1f %7.2f %7s%s\n", qPrintable(r.name), r.rows, r.engine, r.floor, ratio,
                    r.limit > 0 ? qPrintable(QStringLiteral("<%1").arg(r.limit)) : "", met ? "" : "  MISSED");
    }
    const long peak = peakMemoryKb();
    std::printf("\npeak memory (VmHWM): %.1f MB (target < 200 MB)\n", double(peak) / 1024.0);
    std::printf("database file: %.1f MB\n",
                double(QFileInfo(userDir + QStringLiteral("zi.vudeva")).size()) / (1024.0 * 1024.0));
    std::printf("%s\n", allMet && peak < 200 * 1024 ? "all targets met" : "some targets missed");
    sqlite3_close(bare);
    // For profiling by hand: keep a copy of the ledger.
    if (!qEnvironmentVariableIsEmpty("MOJUE_BENCH_KEEP"))
        QFile::copy(userDir + QStringLiteral("zi.vudeva"), qEnvironmentVariable("MOJUE_BENCH_KEEP"));
    return 0;
}
