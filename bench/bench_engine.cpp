// Benchmark of the table engine on a large ledger.
//
//   build/bench/bench_engine [rows] [runs]      (defaults: 100000 rows, 5 runs)
//
// MOJUE_BENCH_KEEP=<file> keeps a copy of the ledger database for profiling;
// MOJUE_BENCH_LEDGER=<file> takes the ledger from that file when it exists (bench_ui's ledger of
// the same size serves too) and keeps the generated one there otherwise.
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

#include "BenchLedger.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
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
    // MOJUE_BENCH_LEDGER=<file>: the ledger is taken from that file when it exists (made by an
    // earlier run of this benchmark or of bench_ui with the same number of rows), and kept there
    // otherwise.
    const QString keptLedger = qEnvironmentVariable("MOJUE_BENCH_LEDGER");
    const QString db = userDir + QStringLiteral("zi.vudeva");
    if (!keptLedger.isEmpty() && QFileInfo::exists(keptLedger)) {
        ledger.CloseDatabase();
        QFile::remove(db);
        if (!QFile::copy(keptLedger, db)) {
            std::fprintf(stderr, "cannot copy %s\n", qPrintable(keptLedger));
            return 1;
        }
        ledger.OpenDatabase();
    } else {
        buildLedger(db, rows);
        if (!keptLedger.isEmpty())
            QFile::copy(db, keptLedger);
    }
    std::printf("ledger of %d rows built in %.0f ms\n\n", rows, double(build.elapsed()));

    // The floor's connection is opened like the engine's.
    sqlite3 *bare = OpenDatabaseFile(userDir + QStringLiteral("zi.vudeva"), TOpenFor::Writing, nullptr);

    QList<Result> results;
    // Runs the engine operation (which records its statements) and the bare statements;
    // `prepare` runs before each run, untimed.
    auto measure = [&](const QString &name, double limit, const std::function<QList<Statement>()> &op,
                       const std::function<int()> &rowCount, const std::function<void()> &prepare = {}) {
        QList<double> e, f;
        QList<Statement> statements;
        for (int i = 0; i < runs; ++i) {
            if (prepare)
                prepare();
            QElapsedTimer t;
            t.start();
            statements = op();
            e << double(t.nsecsElapsed()) / 1e6;
            f << runBare(bare, statements);
        }
        results << Result{name, median(e), median(f), limit, rowCount()};
    };

    // The view of an engine: its filters, then the select, the grid columns and the default sort.
    auto setView = [](TMoney &m, int code, const QDate &from, const QDate &to, const QString &keyword) {
        m.QueryCode = code;
        m.WhereActive = code != 0;
        if (from.isValid()) {
            m.DateFrom = from;
            m.DateTo = to;
            m.SetDateRangeFilter();
        }
        m.ExtraWhereActive = !keyword.isEmpty();
        m.ExtraWhereText = QStringLiteral("\"note\" like ?");
        m.ExtraWhereValues = {QString(QLatin1Char('%') + keyword + QLatin1Char('%'))};
    };
    auto showView = [](TMoney &m) {
        m.BuildSelect();
        m.OpenQuery();
        m.SetupGridColumns();
        m.DefaultSort();
        return QList<Statement>{{m.SqlText, m.Query->values()}};
    };
    auto sums = [](TMoney &m) {
        QList<Statement> s;
        for (int code : {scLedgerShouru, scLedgerZhichu}) {
            m.StatCode = code;
            m.ComputeStat();
            s << Statement{m.StatSql, m.WhereActive && m.ExtraWhereActive ? m.ExtraWhereValues : QVariantList()};
        }
        return s;
    };

    // A first reading: an engine and a grid of their own for each run, as the program has after
    // its start, so that nothing read before is kept.
    std::unique_ptr<TMoney> fresh;
    std::unique_ptr<TDBGrid> freshGrid;
    auto freshEngine = [&](int code, const QDate &from, const QDate &to, const QString &keyword) {
        return [&, code, from, to, keyword] {
            fresh.reset();
            freshGrid = std::make_unique<TDBGrid>();
            freshGrid->resize(1000, 700);
            fresh = std::make_unique<TMoney>();
            open(*fresh, QStringLiteral("shouzhi"), freshGrid.get());
            setView(*fresh, code, from, to, keyword);
        };
    };
    auto freshShown = [&] { return freshGrid->sortProxy()->rowCount(); };

    // The whole reading, to the last row (a large ledger's rows are read on a thread of their own
    // while the grid shows its first rows: the row waits for them), then the first rows shown.
    measure(
        QStringLiteral("open the ledger, first reading"), 300,
        [&] {
            const auto statements = showView(*fresh);
            fresh->Query->rows();
            return statements;
        },
        freshShown, freshEngine(qcAll, {}, {}, {}));
    measure(
        QStringLiteral("open the ledger, first rows shown"), 300, [&] { return showView(*fresh); }, freshShown,
        freshEngine(qcAll, {}, {}, {}));
    setView(ledger, qcAll, {}, {}, {});
    showView(ledger);
    measure(
        QStringLiteral("open the ledger, kept rows"), 300, [&] { return showView(ledger); },
        [&] { return ledgerGrid.sortProxy()->rowCount(); });
    measure(
        QStringLiteral("status sums 5000+5001, first"), 0, [&] { return sums(*fresh); }, [] { return 2; },
        freshEngine(qcAll, {}, {}, {}));
    sums(ledger);
    measure(
        QStringLiteral("status sums 5000+5001, kept"), 0, [&] { return sums(ledger); }, [] { return 2; });
    measure(
        QStringLiteral("month view 2015-06"), 30, [&] { return showView(*fresh); }, freshShown,
        freshEngine(qcDateRange, QDate(2015, 6, 1), QDate(2015, 6, 30), {}));
    measure(
        QStringLiteral("year view 2015"), 0, [&] { return showView(*fresh); }, freshShown,
        freshEngine(qcDateRange, QDate(2015, 1, 1), QDate(2015, 12, 31), {}));
    measure(
        QStringLiteral("note search \"超市1\""), 0, [&] { return showView(*fresh); }, freshShown,
        freshEngine(qcAll, QDate(2015, 1, 1), QDate(2015, 12, 31), QStringLiteral("超市1")));
    measure(
        QStringLiteral("note search \"超市1\" and both sums"), 0, [&] {
            QList<Statement> s = showView(*fresh); // the rows first, then the sums
            s += sums(*fresh);
            return s;
        },
        freshShown, freshEngine(qcAll, QDate(2015, 1, 1), QDate(2015, 12, 31), QStringLiteral("超市1")));
    fresh.reset();
    freshGrid.reset();

    InitSZKindTable();
    TMoney szk;
    TDBGrid szkGrid;
    open(szk, QStringLiteral("szkday"), &szkGrid);
    szk.OrderByMoney = true;
    for (int i = 1; i <= 14; ++i) {
        const rSZKind &k = SZKindTable[size_t(i)];
        if (k.ReportCode == qcCurrencyShouru)
            continue; // no statement, no command
        measure(
            QStringLiteral("report %1 %2").arg(k.ReportCode).arg(k.TableName), 100,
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
    measure(
        QStringLiteral("SuggestValues \"超市\""), 0,
        [&] {
            ShowSuggestions(
                &list, ledger.SuggestValues(QStringLiteral("shouzhi"), QStringLiteral("note"), QStringLiteral("超市")));
            return QList<Statement>{{frmDbMain->query1->sql(), frmDbMain->query1->values()}};
        },
        [&] { return list.count(); });
    measure(
        QStringLiteral("BudgetProgress 2015-06 早餐"), 0,
        [&] {
            double real = 0, percent = 0;
            ledger.BudgetProgress(QStringLiteral("2015"), QStringLiteral("6"), QStringLiteral("早餐"), 800, real,
                                  percent);
            return QList<Statement>{
                {QStringLiteral("select total(\"money\") from \"shouzhi\" where \"subkind\" = ? "
                                "and (\"date\" >= ? and \"date\" <= ?)"),
                 {QStringLiteral("早餐"), QStringLiteral("2015-06-01"), QStringLiteral("2015-06-30")}}};
        },
        [] { return 1; });

    // A save: one entry inserted and committed on the engine's connection as the program opens it
    // (synchronous=EXTRA: the folder is synced after the journal's deletion, the commit point);
    // its floor is the same statement on the bare connection, which has SQLite's default (FULL)
    // and leaves that sync out.
    measure(
        QStringLiteral("save one entry, committed"), 0,
        [&] {
            const QString sql =
                QStringLiteral("insert into shouzhi (date, kind, subkind, money, note) values (?, ?, ?, ?, ?)");
            const QVariantList values{QStringLiteral("2024-12-31"), QStringLiteral("支出"), QStringLiteral("早餐"),
                                      12.5, QStringLiteral("基准")};
            ledger.Conn->execute(sql, values);
            return QList<Statement>{{sql, values}};
        },
        [] { return 1; });

    // Repaint while another connection holds the lock: the ledger's rows read a page at a time (the
    // whole rows never read), the grid on screen, scrolled through and painted while another
    // program holds the file's write lock (sqlite3 with an open "begin exclusive"). The longest
    // call of the GUI thread (a scroll and its paint), then how long after the lock is let go
    // the rows in sight fill in by themselves.
    double lockLongest = 0, lockTotal = 0, lockFilled = -1;
    {
        const int whole = TMoney::ReadWholeUpTo;
        TMoney::ReadWholeUpTo = 0;
        TMoney m;
        TDBGrid grid;
        grid.resize(1000, 700);
        open(m, QStringLiteral("shouzhi"), &grid);
        setView(m, qcAll, {}, {}, {});
        showView(m);
        grid.show();
        app.processEvents();
        sqlite3 *other = nullptr;
        sqlite3_open(db.toUtf8().constData(), &other);
        sqlite3_busy_timeout(other, 5000);
        if (sqlite3_exec(other, "begin exclusive", nullptr, nullptr, nullptr) != SQLITE_OK) {
            std::fprintf(stderr, "the lock could not be taken\n");
            return 1;
        }
        QElapsedTimer all;
        all.start();
        QScrollBar *bar = grid.verticalScrollBar();
        for (int step = 1; step <= 20; ++step) {
            QElapsedTimer t;
            t.start();
            bar->setValue(bar->maximum() * step / 21);
            grid.viewport()->repaint();
            app.processEvents();
            lockLongest = std::max(lockLongest, double(t.nsecsElapsed()) / 1e6);
        }
        lockTotal = double(all.nsecsElapsed()) / 1e6;
        sqlite3_exec(other, "rollback", nullptr, nullptr, nullptr);
        sqlite3_close(other);
        QElapsedTimer filled;
        filled.start();
        const QModelIndex inSight = grid.indexAt(QPoint(5, 5));
        while (filled.elapsed() < 5000) {
            app.processEvents(QEventLoop::AllEvents, 5);
            grid.viewport()->repaint();
            if (inSight.isValid() && !inSight.data().toString().isEmpty()) {
                lockFilled = double(filled.nsecsElapsed()) / 1e6;
                break;
            }
        }
        TMoney::ReadWholeUpTo = whole;
    }

    std::printf("\n%-36s %8s %10s %9s %7s %7s\n", "operation", "rows", "engine ms", "floor ms", "ratio", "target");
    bool allMet = true;
    for (const Result &r : results) {
        const double ratio = r.floor > 0 ? r.engine / r.floor : 0;
        const bool met = ratio <= 2.0 && (r.limit == 0 || r.engine < r.limit);
        allMet = allMet && met;
        std::printf("%-36s %8d %10.1f %9.1f %7.2f %7s%s\n", qPrintable(r.name), r.rows, r.engine, r.floor, ratio,
                    r.limit > 0 ? qPrintable(QStringLiteral("<%1").arg(r.limit)) : "", met ? "" : "  MISSED");
    }
    std::printf("\nrepaint while another connection holds the lock: 20 scrolls and paints, longest GUI-thread "
                "call %.1f ms (target < 50 ms), all %.1f ms; the rows in sight filled in %.0f ms after the lock "
                "was let go\n",
                lockLongest, lockTotal, lockFilled);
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
