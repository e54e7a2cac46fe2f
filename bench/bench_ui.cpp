// Benchmark of the real program windows on a large ledger.
//
//   build/bench/bench_ui [rows] [runs]      (defaults: 100000 rows, 5 runs)
//
// Lays out a temporary program folder from the build's, registers one user (who signs in
// without the password, the program's own "skip sign-in" setting), fills the ledger with
// `rows` generated entries (as bench_engine does) and a few budgets, transfers and goods
// prices. Then:
//  - the start: the program itself (the build's `mojue`, recovery at start and everything) is
//    launched on that folder, shown maximized as it shows itself, and tells when its ledger was
//    painted (Program::ReportLedgerPaint, under an environment variable only this benchmark
//    sets) and when every row was in memory;
//  - right after the first paint: the windows started in this process as the program starts
//    them, and the command given the moment the ledger's grid was first painted with rows;
//  - the first print preview of a first session, each in a process of its own (bench_ui
//    --first-preview): a copy of the program folder with the faces the build made, an empty
//    cache folder; given as soon as the ledger's rows are painted (the rest still arriving), as
//    the page settled, and 3 s after the start;
//  - then the windows of one session driving the real commands and dialogs.
// For each interaction it prints the time from the command to the end of the last repaint the
// command causes (the median of `runs` runs) and, at the end, the peak memory of the process
// (VmHWM). Every interaction that shows rows is checked against a fresh reading of the ledger
// file (the number of rows and their income and expense sums, in the rows shown and in the
// status bar): a difference is printed as "CHECK FAILED" and the benchmark ends with exit code 1.
//
// MOJUE_BENCH_LEDGER=<file> keeps the generated database in that file and takes it from there
// on the next run (17.7 million entries take about seven minutes); with MOJUE_BENCH_BUILD_ONLY=1
// the run ends once the file is made. A ledger above TMoney::ReadWholeUpTo rows (too large to be
// read whole) is timed in its own rows only: the real program's start, its memory 3 s after the
// page settled, the start-up event in this process, a heading sort of the whole ledger by 金额, 类别
// and 说明 (ascending, then descending in a second run; its time and the peak memory while it is
// made), one new entry saved and deleted again. MOJUE_BENCH_TRACE_PAINTS=1
// prints every paint event during the timed commands (widget, time it took, when it ended).
//
// Runs on the platform QT_QPA_PLATFORM names (offscreen when none); the main window of this
// process is 1920x1050. Under Xvfb with a window manager (QT_QPA_PLATFORM=xcb DISPLAY=:N) the
// figures include the X server, and the launched program is maximized by the window manager.
#include "entry/uBudgetInput.h"
#include "entry/uPriceInput.h"
#include "entry/uShouZhiInput.h"
#include "entry/uTransInput.h"
#include "mainwin/uMain.h"
#include "mainwin/uProgram.h"
#include "pages/TBudgetPage.h"
#include "pages/TMAKPage.h"
#include "pages/TShouZhiPage.h"
#include "pages/TStatusTotals.h"
#include "platform/Clock.h"
#include "platform/FileDialogs.h"
#include "platform/Messages.h"
#include "platform/Modal.h"
#include "platform/TApplication.h"
#include "platform/TDBGrid.h"
#include "platform/TGridModel.h"
#include "platform/TNumericEdit.h"
#include "platform/TPendingRows.h"
#include "platform/TRowSet.h"
#include "platform/TSingleInstance.h"
#include "platform/TSortProxy.h"
#include "reports/TPrintFaces.h"
#include "reports/TPrintPreview.h"
#include "store/Tools.h"
#include "store/uDbMain.h"
#include "store/uMainClass.h"
#include "store/uMoney.h"
#include "store/uUser.h"

#include "BenchLedger.h"
#include "BenchWindows.h"

#include <QDialog>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <thread>

namespace {

using namespace BenchWindows;

struct Figure {
    QString name;
    QList<double> ms;
    double goal100k; // 0: none
    double goal1M;
    QString note;
    QString unit = QStringLiteral("ms");
};

// The value of `key=` in a line the program printed.
QByteArray field(const QByteArray &line, const char *key)
{
    const QByteArray k = QByteArray(" ") + key + '=';
    const int at = line.indexOf(k);
    if (at < 0)
        return QByteArray();
    const int from = at + int(k.size());
    const int to = line.indexOf(' ', from);
    return line.mid(from, to < 0 ? -1 : to - from).trimmed();
}

// The memory a process holds now (VmRSS) and at most (VmHWM), in kB; -1 where not known.
void processMemoryKb(qint64 pid, long *rss, long *hwm)
{
    *rss = *hwm = -1;
    QFile f(QStringLiteral("/proc/%1/status").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return;
    for (const QByteArray &line : f.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            *rss = line.mid(6).trimmed().split(' ').value(0).toLong();
        else if (line.startsWith("VmHWM:"))
            *hwm = line.mid(6).trimmed().split(' ').value(0).toLong();
    }
}

// Sets the peak memory of this process (VmHWM) back to the memory it holds now; false where the
// system does not let it.
bool resetPeakMemory()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    return f.open(QIODevice::WriteOnly) && f.write("5") == 1;
}

// The ids of `rows` rows shown in order (`idShown`) against the ids `sql` reads from the file on a
// connection of its own, one row at a time: empty where they are the same, else what differs.
QString orderAgainstFile(const QString &db, const QString &sql, qint64 rows, const std::function<qint64(int)> &idShown)
{
    sqlite3 *h = nullptr;
    sqlite3_stmt *st = nullptr;
    auto closed = qScopeGuard([&] {
        sqlite3_finalize(st);
        sqlite3_close(h);
    });
    if (sqlite3_open_v2(db.toUtf8().constData(), &h, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK
        || sqlite3_prepare_v2(h, sql.toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK)
        return QStringLiteral("the file cannot be read");
    qint64 read = 0;
    int rc = SQLITE_ROW;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        if (read >= rows)
            return QStringLiteral("the file holds more than the %1 rows shown").arg(rows);
        const qint64 id = sqlite3_column_int64(st, 0);
        const qint64 shown = idShown(int(read));
        if (id != shown)
            return QStringLiteral("row %1 shows id %2, the file sorted has id %3").arg(read).arg(shown).arg(id);
        ++read;
    }
    if (rc != SQLITE_DONE)
        return QStringLiteral("the file cannot be read: %1").arg(QString::fromUtf8(sqlite3_errmsg(h)));
    if (read != rows)
        return QStringLiteral("%1 rows shown, the file holds %2").arg(rows).arg(read);
    return QString();
}

// One start of the program itself on the program folder, to the painted ledger and (unless
// `paintOnly`: a ledger too large to hold) to every row in memory; the times are nanoseconds
// from the launch. The program's memory is read 3 s after its page settled. False when it told
// nothing.
struct StartFigures {
    qint64 first = 0, settled = 0, allRows = 0, held = 0, sums = 0;
    qint64 inPlace = 0, rowsInPlace = -1; // every row of the ledger in the grid (its row count)
    long rssKb = -1, hwmKb = -1; // 3 s after the page settled
    QByteArray painted, rows, sumsLine;
};
bool startProgram(const QString &programDir, StartFigures &figures, qint64 ledgerRows, bool paintOnly = false)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("MOJUE_APP_DIR"), programDir);
    env.insert(QStringLiteral("MOJUE_INSTANCE_KEY"),
               QStringLiteral("bench_ui_%1").arg(QCoreApplication::applicationPid()));
    env.insert(QString::fromLatin1(Program::ReportPaintVariable),
               paintOnly ? QStringLiteral("painted") : QStringLiteral("1"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const qint64 t0 = now();
    child.start(QStringLiteral(MOJUE_LAYOUT_DIR "/mojue"), {});
    QByteArray out;
    // A whole line (ended) starting with `start`.
    auto told = [&](const char *start) {
        const QList<QByteArray> lines = out.split('\n');
        for (qsizetype i = 0; i + 1 < lines.size(); ++i)
            if (lines.at(i).startsWith(start))
                return true;
        return false;
    };
    QElapsedTimer cap;
    cap.start();
    qint64 paintedSeen = 0;
    bool memoryRead = false;
    while (cap.elapsed() < 600000 && child.state() != QProcess::NotRunning) {
        child.waitForReadyRead(50);
        out += child.readAllStandardOutput();
        if (paintedSeen == 0 && told("painted "))
            paintedSeen = now();
        if (paintedSeen != 0 && !memoryRead && now() - paintedSeen >= qint64(3000) * 1000000) {
            processMemoryKb(child.processId(), &figures.rssKb, &figures.hwmKb);
            memoryRead = true;
        }
        if (figures.inPlace == 0) {
            const QList<QByteArray> lines = out.split('\n');
            for (qsizetype i = 0; i + 1 < lines.size(); ++i)
                if (lines.at(i).startsWith("rows shown at=")
                    && field(" " + lines.at(i), "rows").toLongLong() == ledgerRows) {
                    figures.inPlace = field(" " + lines.at(i), "at").toLongLong() - t0;
                    figures.rowsInPlace = ledgerRows;
                }
        }
        if (memoryRead && (paintOnly || told("rows at=")) && told("sums at=") && figures.inPlace != 0)
            break;
    }
    child.write("quit\n");
    child.closeWriteChannel();
    if (!child.waitForFinished(60000)) {
        std::fprintf(stderr, "the program did not end when asked\n");
        child.kill();
        child.waitForFinished();
    }
    out += child.readAllStandardOutput();
    for (const QByteArray &line : out.split('\n')) {
        if (line.startsWith("painted "))
            figures.painted = line;
        else if (line.startsWith("rows at="))
            figures.rows = line;
        else if (line.startsWith("sums at="))
            figures.sumsLine = line;
    }
    if (figures.painted.isEmpty() || (!paintOnly && figures.rows.isEmpty()) || figures.sumsLine.isEmpty()) {
        std::fprintf(stderr, "the started program told nothing: %s\n", out.constData());
        return false;
    }
    figures.first = field(figures.painted, "first").toLongLong() - t0;
    figures.settled = field(figures.painted, "settled").toLongLong() - t0;
    figures.held = field(figures.painted, "held").toLongLong();
    if (!paintOnly)
        figures.allRows = field(" " + figures.rows, "at").toLongLong() - t0;
    figures.sums = field(" " + figures.sumsLine, "at").toLongLong() - t0;
    return true;
}

// Checks what the started program told against a fresh reading of the whole ledger.
void checkStart(const StartFigures &f, const QString &db)
{
    const Reading fresh = freshReading(db);
    const QByteArray view = field(f.painted, "view");
    if (view != QStringLiteral("日期：全部").toUtf8()) {
        ++checkFailures();
        std::fprintf(stderr, "CHECK FAILED: the started program shows the view \"%s\", not every row\n",
                     view.constData());
    }
    auto cents = [](const QByteArray &v) { return v == "-" ? -1 : v.toLongLong(); };
    // A sum not shown yet at the first paint (counted on a thread) is checked once shown.
    const QByteArray income = field(f.painted, "income"), expense = field(f.painted, "expense");
    // The rows are checked once every row is in place (a ledger too large to hold shows its
    // first rows at once).
    check(QStringLiteral("start, first paint (status bar), rows once in place"),
          Reading{f.rowsInPlace, income == "-" ? fresh.income : cents(income),
                  expense == "-" ? fresh.expense : cents(expense)},
          fresh);
    check(QStringLiteral("start, status sums once shown"),
          Reading{fresh.rows, cents(field(" " + f.sumsLine, "income")), cents(field(" " + f.sumsLine, "expense"))},
          fresh);
    if (!f.rows.isEmpty())
        check(QStringLiteral("start, every row in memory (rows)"),
              Reading{field(f.rows, "rows").toLongLong(), cents(field(f.rows, "income")),
                      cents(field(f.rows, "expense"))},
              fresh);
}

// The other tables of a household's ledger beside the entries: a few budgets, transfers and
// goods prices. False when a statement failed.
bool addOtherTables(const QString &db)
{
    sqlite3 *h = nullptr;
    if (sqlite3_open(db.toUtf8().constData(), &h) != SQLITE_OK) {
        sqlite3_close(h);
        return false;
    }
    bool ok = true;
    auto exec = [&](const QByteArray &sql) {
        if (sqlite3_exec(h, sql.constData(), nullptr, nullptr, nullptr) != SQLITE_OK) {
            std::fprintf(stderr, "%s: %s\n", sql.constData(), sqlite3_errmsg(h));
            ok = false;
        }
    };
    exec("begin");
    const char *subkinds[12] = {"早餐", "午餐", "晚餐", "水果", "零食", "交通",
                                "房租", "水电", "通讯", "服装", "医疗", "教育"};
    for (const char *s : subkinds)
        exec(QStringLiteral("insert into budget (year, month, subkind, money_budget, money_real, "
                            "percent, note, kind, applyto, source, mark1, mark2, mark3) values "
                            "('2024', '6', '%1', 800, 0, 0, '', '支出', '全家', '', '', '', '')")
                 .arg(QString::fromUtf8(s))
                 .toUtf8());
    for (int i = 0; i < 40; ++i) {
        exec(QStringLiteral("insert into trans (date, fromkind, tokind, money, note, applyto, source, sz_id, "
                            "saving_id, mark1, mark2, mark3) values ('2024-%1-10', '现金', '招商银行', %2, '转账', "
                            "'全家', '', 0, 0, '', '', '')")
                 .arg(1 + i % 6, 2, 10, QLatin1Char('0'))
                 .arg(100 + i)
                 .toUtf8());
        exec(QStringLiteral("insert into price (date, goodsname, unitname, price, note) values "
                            "('2024-%1-12', '大米%2', '斤', %3, '')")
                 .arg(1 + i % 6, 2, 10, QLatin1Char('0'))
                 .arg(i % 10)
                 .arg(2.5 + i * 0.1)
                 .toUtf8());
    }
    exec(ok ? "commit" : "rollback");
    sqlite3_close(h);
    return ok;
}

// The first print preview of a first session, in a process of its own (bench_ui --first-preview
// <program folder> <ms>): the program folder as a household's first start finds it (the printing
// faces the build made, laid in as run.sh does), an empty cache folder, nothing shown before in
// the process. The windows start as the program starts them, the faces are prepared after the
// start as the program does, and the preview command is given `ms` after the show (once the page
// has settled; a negative `ms`: as soon as the ledger's rows are there to paint, while the rest
// may still be arriving). Prints "preview <ms to the first page painted> <rows laid out> <1 where
// the ledger's rows were still being read when the command was given, else 0>".
// Answers the print preview when it opens: sized, left to settle, then closed; the end of its
// first paint and the rows it laid out are noted.
auto previewRunner(qint64 &shownAt, int &previewRows)
{
    return [&shownAt, &previewRows](QDialog &dialog) {
        dialog.resize(1000, 800);
        const qint64 opened = now();
        settle(opened, opened, 300);
        shownAt = app()->lastPaintNs;
        if (auto *preview = qobject_cast<TPrintPreview *>(&dialog))
            previewRows = preview->layout().rows;
        return int(QDialog::Rejected);
    };
}

int firstPreviewChild(const QString &programDir, int waitMs, int argc, char *argv[])
{
    QTemporaryDir home;
    prepareEnvironment(home);
    BenchApp application(argc, argv);
    prepareApplication(application);
    qputenv("MOJUE_APP_DIR", programDir.toLocal8Bit());
    Clock::setFixed(QDateTime(QDate(2024, 6, 15), QTime(10, 0)));
    TfrmMain *main = Program::CreateStartupWindows();
    main->resize(1920, 1050);
    auto *page = main->findChild<TShouZhiPage *>(QStringLiteral("tabShouZhi"));
    std::unique_ptr<PrintFaces::TPreparation> printFaces;
    QTimer::singleShot(PrintFaces::PrepareAfterStartMs, &application,
                       [&printFaces] { printFaces = std::make_unique<PrintFaces::TPreparation>(); });
    const qint64 shown = now();
    main->show();
    QElapsedTimer cap;
    cap.start();
    while (page->grdShouZhi->model()->rowCount() == 0 && cap.elapsed() < 600000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    if (waitMs >= 0)
        settle(now(), now(), 150);
    while (now() - shown < qint64(waitMs) * 1000000)
        settle(now(), now(), 20);
    qint64 shownAt = 0;
    int previewRows = -1;
    // Whether the ledger's rows were still being read when the command was given.
    const TGridModel *rows = page->grdShouZhi->dataSource();
    const bool arriving = rows && rows->pendingRows() && !rows->pendingRows()->hasArrived();
    Modal::SetTestRunner(previewRunner(shownAt, previewRows));
    const qint64 t0 = now();
    main->RunAction(QStringLiteral("actFuncPrintPreview"));
    Modal::SetTestRunner(nullptr);
    std::printf("preview %.1f %d %d\n", double(shownAt - t0) / 1e6, previewRows, arriving ? 1 : 0);
    std::fflush(stdout);
    printFaces.reset();
    delete main;
    forgetWindows();
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc > 3 && qstrcmp(argv[1], "--first-preview") == 0)
        return firstPreviewChild(QString::fromLocal8Bit(argv[2]), atoi(argv[3]), argc, argv);
    QTemporaryDir home;
    prepareEnvironment(home);
    BenchApp application(argc, argv);
    prepareApplication(application);
    application.tracePaints = qEnvironmentVariableIsSet("MOJUE_BENCH_TRACE_PAINTS");

    const QStringList args = QCoreApplication::arguments();
    const int rows = args.size() > 1 ? args.at(1).toInt() : 100000;
    const int runs = args.size() > 2 ? std::max(1, args.at(2).toInt()) : 5;
    const bool big = rows >= 1000000;

    // ---- the program folder and the user ----
    QTemporaryDir program;
    const QString userDir = makeProgramWithUser(program, QSize(1920, 1050), [](TfrmMain *main) {
        for (const char *page : {"actFuncBudget", "actFuncTrans", "actFuncPrice", "actFuncShouZhi"})
            main->RunAction(QString::fromLatin1(page));
        settle(now(), now(), 100);
    });
    if (userDir.isEmpty())
        return 1;
    const QString db = userDir + QStringLiteral("zi.vudeva");
    QElapsedTimer build;
    build.start();
    // MOJUE_BENCH_LEDGER=<file>: the ledger is taken from that file when it exists (made by an
    // earlier run with the same number of rows), and kept there otherwise.
    const QString kept = qEnvironmentVariable("MOJUE_BENCH_LEDGER");
    if (!kept.isEmpty() && QFileInfo::exists(kept)) {
        QFile::remove(db);
        if (!QFile::copy(kept, db)) {
            std::fprintf(stderr, "cannot copy %s\n", qPrintable(kept));
            return 1;
        }
        QFile(db).setPermissions(QFile(db).permissions() | QFileDevice::WriteOwner);
    } else {
        // A ledger kept for later runs is made beside its name and takes the name only when
        // whole (a run cut short leaves no ledger that looks made).
        const QString made = kept.isEmpty() ? db : kept + QStringLiteral(".part");
        if (made != db) {
            QFile::remove(made);
            if (!QFile::copy(db, made)) {
                std::fprintf(stderr, "cannot write %s\n", qPrintable(made));
                return 1;
            }
        }
        if (!buildLedger(made, rows) || !addOtherTables(made))
            return 1;
        if (made != db) {
            syncFile(made);
            if (!QFile::rename(made, kept)) {
                std::fprintf(stderr, "cannot rename %s\n", qPrintable(made));
                return 1;
            }
            syncFile(kept);
            // MOJUE_BENCH_BUILD_ONLY=1: the kept ledger is made, and nothing is timed.
            if (qEnvironmentVariableIsSet("MOJUE_BENCH_BUILD_ONLY")) {
                std::printf("ledger of %d entries made in %s in %.0f s (%.1f MB)\n", rows, qPrintable(kept),
                            double(build.elapsed()) / 1000.0, double(QFileInfo(kept).size()) / (1024.0 * 1024.0));
                return 0;
            }
            QFile::remove(db);
            if (!QFile::copy(kept, db)) {
                std::fprintf(stderr, "cannot copy %s\n", qPrintable(kept));
                return 1;
            }
        }
    }
    // On the disk, as a ledger long in use is: the first save then writes only its own pages.
    syncFile(db);
    // MOJUE_BENCH_KEEP_PROGRAM=<folder>: the program folder with its user and ledger is copied
    // there (for a walk through the real program by hand), and nothing is timed.
    const QString keepProgram = qEnvironmentVariable("MOJUE_BENCH_KEEP_PROGRAM");
    if (!keepProgram.isEmpty()) {
        if (!copyTree(program.path(), keepProgram)) {
            std::fprintf(stderr, "cannot copy the program folder to %s\n", qPrintable(keepProgram));
            return 1;
        }
        std::printf("program folder with its user and a ledger of %d entries in %s\n", rows, qPrintable(keepProgram));
        return 0;
    }
    std::printf("ledger of %d entries built in %.0f ms (%s, main window 1920x1050)\n\n", rows, double(build.elapsed()),
                qPrintable(QGuiApplication::platformName()));
    std::fflush(stdout);

    QList<Figure> figures;
    auto figure = [&](const QString &name, double g100k, double g1M, const QString &note = QString(),
                      const QString &unit = QStringLiteral("ms")) -> Figure & {
        for (Figure &f : figures)
            if (f.name == name)
                return f;
        figures.append(Figure{name, {}, g100k, g1M, note, unit});
        return figures.last();
    };

    // MOJUE_BENCH_ONLY=<words>: only the interactions whose names contain one of the words
    // (comma-separated), for profiling one of them.
    const QStringList only = qEnvironmentVariable("MOJUE_BENCH_ONLY").split(QLatin1Char(','), Qt::SkipEmptyParts);
    auto wanted = [&](const QString &name) {
        if (only.isEmpty())
            return true;
        for (const QString &w : only)
            if (name.contains(w))
                return true;
        return false;
    };
    const bool tooLarge = rows > TMoney::ReadWholeUpTo;
    // The figures, the memory of this process (kB; -1: not told) and the checks, at the end.
    auto report = [&](long startPeak, long beforePreview, long peak) {
        std::printf("%-72s %9s %9s %9s %9s %s\n", "interaction", "median", "min", "max", "goal", "");
        bool allMet = true;
        for (const Figure &f : figures) {
            if (f.ms.isEmpty())
                continue;
            const double goal = big ? f.goal1M : f.goal100k;
            const double m = median(f.ms);
            const bool met = goal <= 0 || m <= goal;
            allMet = allMet && met;
            std::printf("%-72s %7.1f %s %6.1f %6.1f %9s %s%s\n", qPrintable(f.name), m, qPrintable(f.unit),
                        *std::min_element(f.ms.begin(), f.ms.end()), *std::max_element(f.ms.begin(), f.ms.end()),
                        goal > 0 ? qPrintable(QStringLiteral("<= %1").arg(goal)) : "", met ? "" : "MISSED ",
                        qPrintable(f.note));
        }
        if (startPeak >= 0)
            std::printf("\npeak memory of this process (VmHWM): after start %.0f MB, before the preview %.0f MB, at the end %.0f MB "
                    "(now %.0f MB)%s\n",
                    double(startPeak) / 1024.0, double(beforePreview) / 1024.0, double(peak) / 1024.0,
                    double(currentMemoryKb()) / 1024.0, big ? " (goal at 1M <= 600 MB)" : "");
        std::printf("database file: %.1f MB\n", double(QFileInfo(db).size()) / (1024.0 * 1024.0));
        std::printf("%s\n", allMet && (!big || tooLarge || peak <= 600 * 1024) ? "all goals met" : "some goals missed");
        std::printf("load average at the end: %s\n", qPrintable(loadAverage()));
        if (checkFailures() > 0)
            std::printf("CHECK FAILED: %d times a list showed other rows or sums than a fresh reading\n", checkFailures());
        else
            std::printf("every list shown equals a fresh reading\n");
        std::fflush(stdout);
    };
    std::printf("load average at the start: %s\n\n", qPrintable(loadAverage()));
    std::fflush(stdout);
    // ---- the program's start, from the launch of the process to the painted ledger page ----
    if (wanted(QStringLiteral("start from launch"))) {
        for (int r = 0; r < std::min(runs, tooLarge ? 3 : 5); ++r) {
            StartFigures f;
            if (!startProgram(program.path(), f, freshReading(db).rows, tooLarge)) {
                ++checkFailures();
                break;
            }
            checkStart(f, db);
            figure(QStringLiteral("start from launch -> ledger's first paint with rows"), 0, tooLarge ? 3000 : 0).ms
                << double(f.first) / 1e6;
            figure(QStringLiteral("start from launch -> ledger page painted (settled)"), 350, tooLarge ? 3000 : 1000).ms
                << double(f.settled) / 1e6;
            figure(QStringLiteral("start from launch -> status sums shown"), 0, 0).ms << double(f.sums) / 1e6;
            figure(QStringLiteral("start from launch -> every row in place in the grid (row count)"), 0, 0).ms
                << double(f.inPlace) / 1e6;
            if (!tooLarge)
                figure(QStringLiteral("start from launch -> every row in memory"), 0, 0).ms
                    << double(f.allRows) / 1e6;
            figure(QStringLiteral("start: longest hold of the window's thread, show -> page settled"), 0, 0,
                   QStringLiteral("the program's 10 ms timer"))
                    .ms
                << double(f.held) / 1e6;
            figure(QStringLiteral("start: the program's memory 3 s after the page settled (VmRSS)"), 160,
                   tooLarge ? 1024 : 0, QString(), QStringLiteral("MB"))
                    .ms
                << double(f.rssKb) / 1024.0;
            figure(QStringLiteral("start: the program's peak memory 3 s after the page settled (VmHWM)"), 0,
                   tooLarge ? 1024 : 0, QString(), QStringLiteral("MB"))
                    .ms
                << double(f.hwmKb) / 1024.0;
        }
    }
    // The windows of this process started `starts` times as the program starts them: the show to
    // the grid's first paint with rows, the start-up event (the longest event handled until then)
    // and the longest one from then to the settled page; the status bar checked against the file.
    // The last main window is kept when `keepLast`, and returned.
    auto startWindows = [&](int starts, bool keepLast) -> TfrmMain * {
        TfrmMain *main = nullptr;
        for (int r = 0; r < starts; ++r) {
            main = Program::CreateStartupWindows();
            main->resize(1920, 1050);
            TDBGrid *grid = main->findChild<TShouZhiPage *>(QStringLiteral("tabShouZhi"))->grdShouZhi;
            app()->watched = grid->viewport();
            app()->watchedPaints.clear();
            app()->longestEventNs = 0;
            app()->timeEvents = true;
            const qint64 t0 = now();
            main->show();
            QElapsedTimer cap;
            cap.start();
            while ((app()->watchedPaints.isEmpty() || grid->model()->rowCount() == 0) && cap.elapsed() < 600000) {
                app()->watchedPaints.clear();
                QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
            }
            app()->timeEvents = false;
            app()->watched = nullptr;
            const qint64 painted = app()->watchedPaints.isEmpty() ? now() : app()->watchedPaints.first();
            figure(QStringLiteral("this process: show -> ledger's first paint with rows"), 0, tooLarge ? 3000 : 0).ms
                << double(painted - t0) / 1e6;
            figure(QStringLiteral("this process: the start-up event (longest event before the first paint)"), 0, tooLarge ? 0 : 500,
                   QString::fromUtf8(app()->longestEvent))
                    .ms
                << double(app()->longestEventNs) / 1e6;
            app()->longestEventNs = 0;
            app()->timeEvents = true;
            const double settled = settle(t0, now());
            app()->timeEvents = false;
            figure(QStringLiteral("this process: show -> page settled"), 0, tooLarge ? 3000 : 0).ms << settled;
            figure(QStringLiteral("this process: longest event from the first paint to the settled page"), 0, 0,
                   QString::fromUtf8(app()->longestEvent))
                    .ms
                << double(app()->longestEventNs) / 1e6;
            // From the settled page on, the longest event until every row is in place and the page
            // has settled again (a ledger too large to hold: its whole taking the place of its first
            // rows).
            app()->longestEventNs = 0;
            app()->longestEvent.clear();
            app()->timeEvents = true;
            const double sums = waitForSums(main, t0);
            figure(QStringLiteral("this process: show -> status sums shown"), 0, 0).ms << sums;
            const Reading fresh = freshReading(db);
            // A ledger too large to hold shows its first rows at once, the rest when they are there.
            QElapsedTimer rowsCap;
            rowsCap.start();
            while (grid->model()->rowCount() != fresh.rows && rowsCap.elapsed() < 600000)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            figure(QStringLiteral("this process: show -> every row in place in the grid (row count)"), 0, 0).ms
                << double(now() - t0) / 1e6;
            settle(now(), now());
            app()->timeEvents = false;
            figure(QStringLiteral("this process: longest event from the settled page to every row in place"), 0, 0,
                   QString::fromUtf8(app()->longestEvent))
                    .ms
                << double(app()->longestEventNs) / 1e6;
            check(QStringLiteral("this process, start (status bar)"), shownPanes(main, grid->model()->rowCount()),
                  fresh);
            if (!keepLast || r + 1 < starts) {
                delete main;
                forgetWindows();
                main = nullptr;
            }
        }
        return main;
    };
    if (tooLarge) {
        // ---- a ledger too large to hold: the windows of this process started as the program
        // starts them, then one new entry saved and deleted again ----
        std::printf("a ledger above the %d rows read whole: the windows of one session\n", TMoney::ReadWholeUpTo);
        std::fflush(stdout);
        TfrmMain *main = startWindows(std::min(runs, 3), true);
        TDBGrid *grid = main->findChild<TShouZhiPage *>(QStringLiteral("tabShouZhi"))->grdShouZhi;
        // The memory 3 s after the page settled.
        const qint64 settledAt = now();
        while (now() - settledAt < qint64(3000) * 1000000)
            settle(now(), now(), 50);
        figure(QStringLiteral("this process: memory 3 s after the page settled (VmRSS)"), 0, 1024, QString(),
               QStringLiteral("MB"))
                .ms
            << double(currentMemoryKb()) / 1024.0;
        figure(QStringLiteral("this process: peak memory 3 s after the page settled (VmHWM)"), 0, 1024, QString(),
               QStringLiteral("MB"))
                .ms
            << double(peakMemoryKb()) / 1024.0;

        // A heading sort of the whole ledger, worked out on a thread: each run clicks the heading
        // once (ascending, then descending), timed from the click to the end of the last repaint
        // once the order is shown; the peak memory of this process from the click to then (the
        // peak set back to the memory held at the click). The ids in the order shown are checked,
        // one by one, against the file sorted by sqlite on a connection of its own.
        QHeaderView *header = grid->horizontalHeader();
        for (const char *field : {"money", "kind", "note"}) {
            const int column = grid->fieldColumn(QString::fromLatin1(field));
            for (int r = 0; r < std::min(runs, 2); ++r) {
                const bool descending = r == 1;
                const QString name = QStringLiteral("heading sort of the whole ledger (%1, %2) -> order shown")
                                         .arg(QString::fromLatin1(field),
                                              descending ? QStringLiteral("descending") : QStringLiteral("ascending"));
                if (!wanted(name))
                    continue;
                grid->scrollTo(grid->model()->index(0, column));
                settle(now(), now(), 50);
                const long heldBefore = currentMemoryKb();
                const bool peakReset = resetPeakMemory();
                const qint64 t0 = now();
                QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                                  QPoint(header->sectionViewportPosition(column) + 10, header->height() / 2));
                QElapsedTimer cap;
                cap.start();
                while (grid->sortProxy()->isSorting() && cap.elapsed() < 600000)
                    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
                figure(name, 0, 0, QStringLiteral("load %1").arg(loadAverage())).ms << settle(t0, now());
                figure(QStringLiteral("  its peak memory while made (VmHWM) (%1, %2)")
                           .arg(QString::fromLatin1(field),
                                descending ? QStringLiteral("descending") : QStringLiteral("ascending")),
                       0, 0,
                       peakReset ? QStringLiteral("%1 MB held at the click").arg(double(heldBefore) / 1024.0, 0, 'f', 0)
                                 : QStringLiteral("(the peak could not be set back)"),
                       QStringLiteral("MB"))
                        .ms
                    << double(peakMemoryKb()) / 1024.0;
                const QList<TSortKey> keys = grid->sortProxy()->sortColumns();
                const TPendingRows *pending = grid->dataSource() ? grid->dataSource()->pendingRows() : nullptr;
                if (grid->sortProxy()->isSorting() || !pending || keys.size() != 1 || keys.first().column != column
                    || (keys.first().order == Qt::DescendingOrder) != descending) {
                    ++checkFailures();
                    std::fprintf(stderr, "CHECK FAILED: %s: the order asked for is not shown\n", qPrintable(name));
                    continue;
                }
                const QString mismatch = orderAgainstFile(
                    db,
                    QStringLiteral("select id from shouzhi order by \"%1\"%2, id")
                        .arg(QString::fromLatin1(field), descending ? QStringLiteral(" desc") : QString()),
                    grid->sortProxy()->rowCount(),
                    [&](int shown) { return pending->idOfRow(grid->sortProxy()->sourceRow(shown)); });
                if (!mismatch.isEmpty()) {
                    ++checkFailures();
                    std::fprintf(stderr, "CHECK FAILED: %s: %s\n", qPrintable(name), qPrintable(mismatch));
                }
            }
        }

        // One new entry, saved with "增加后确认" in the add window, then deleted ("删除", "是"),
        // each timed from the command to the end of the last repaint it causes, and to the status
        // sums shown (at once, or counted on a thread). Each is checked against a fresh reading of
        // the file: the rows, both sums, and the entry there or gone; the grid's current row is the
        // entry after the save and another after the delete.
        const int noteColumn = grid->fieldColumn(QStringLiteral("note"));
        auto currentNote = [&] {
            const QModelIndex at = grid->currentIndex();
            return at.isValid() ? grid->model()->index(at.row(), noteColumn).data().toString() : QString();
        };
        auto countInFile = [&](const QString &note) {
            sqlite3 *h = nullptr;
            qint64 n = -1;
            if (sqlite3_open_v2(db.toUtf8().constData(), &h, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
                sqlite3_stmt *st = nullptr;
                const QByteArray text = note.toUtf8();
                if (sqlite3_prepare_v2(h, "select count(*) from shouzhi where note = ?", -1, &st, nullptr) == SQLITE_OK) {
                    sqlite3_bind_text(st, 1, text.constData(), int(text.size()), SQLITE_TRANSIENT);
                    if (sqlite3_step(st) == SQLITE_ROW)
                        n = sqlite3_column_int64(st, 0);
                }
                sqlite3_finalize(st);
            }
            sqlite3_close(h);
            return n;
        };
        // The rows shown (the sums may still be counted on a thread).
        auto checkRows = [&](const QString &name) {
            const Reading fresh = freshReading(db);
            if (grid->model()->rowCount() != fresh.rows) {
                ++checkFailures();
                std::fprintf(stderr, "CHECK FAILED: %s shows %d rows, a fresh reading finds %lld\n", qPrintable(name),
                             grid->model()->rowCount(), static_cast<long long>(fresh.rows));
            }
        };
        // The rows and the sums once shown.
        auto checkShown = [&](const QString &name) {
            const Reading fresh = freshReading(db);
            check(name + QStringLiteral(" (rows shown, status bar)"), shownPanes(main, grid->model()->rowCount()),
                  fresh);
        };
        qint64 saveStart = 0;
        QString note;
        Modal::SetTestRunner([&](QDialog &dialog) {
            if (&dialog != frmShouZhiInput)
                return int(QDialog::Rejected);
            frmShouZhiInput->txtMoney->setValue(123.45);
            frmShouZhiInput->txtNote->setText(note);
            saveStart = now();
            frmShouZhiInput->btnSaveQuit->click();
            return int(QDialog::Accepted);
        });
        for (int r = 0; r < runs && wanted(QStringLiteral("save")); ++r) {
            note = QStringLiteral("基准新增%1-%2").arg(QCoreApplication::applicationPid()).arg(r);
            grid->setCurrentShownRow(grid->model()->rowCount() / 2 + r);
            settle(now(), now(), 30);
            main->RunAction(QStringLiteral("actInsertRecord"));
            const QString saved = QStringLiteral("save one new entry -> repainted");
            figure(saved, 0, 300).ms << settle(saveStart, now());
            // The sums are waited for before the checks read the file (which takes seconds).
            figure(QStringLiteral("save one new entry -> status sums shown"), 0, 0).ms
                << waitForSums(main, saveStart);
            checkRows(saved);
            checkShown(saved);
            if (countInFile(note) != 1) {
                ++checkFailures();
                std::fprintf(stderr, "CHECK FAILED: %s: the file holds %lld entries \"%s\"\n", qPrintable(saved),
                             static_cast<long long>(countInFile(note)), qPrintable(note));
            }
            if (currentNote() != note) {
                ++checkFailures();
                std::fprintf(stderr, "CHECK FAILED: %s: the current row shows \"%s\", not the entry saved\n",
                             qPrintable(saved), qPrintable(currentNote()));
                continue;
            }
            settle(now(), now(), 30);
            Msg::queueAnswer(Msg::Yes);
            const qint64 t0 = now();
            main->RunAction(QStringLiteral("actDeleteRecord"));
            const QString deleted = QStringLiteral("delete that entry -> repainted");
            figure(deleted, 0, 300).ms << settle(t0, now());
            figure(QStringLiteral("delete that entry -> status sums shown"), 0, 0).ms << waitForSums(main, t0);
            checkRows(deleted);
            checkShown(deleted);
            if (countInFile(note) != 0) {
                ++checkFailures();
                std::fprintf(stderr, "CHECK FAILED: %s: the file still holds \"%s\"\n", qPrintable(deleted),
                             qPrintable(note));
            }
            if (currentNote() == note) {
                ++checkFailures();
                std::fprintf(stderr, "CHECK FAILED: %s: the current row still shows the entry deleted\n",
                             qPrintable(deleted));
            }
        }
        Modal::SetTestRunner(nullptr);
        const long peak = peakMemoryKb();
        report(-1, -1, -1);
        std::printf("peak memory of this process at the end (VmHWM): %.0f MB\n", double(peak) / 1024.0);
        delete main;
        forgetWindows();
        return checkFailures() > 0 ? 1 : 0;
    }

    if (wanted(QStringLiteral("start-up event")))
        startWindows(runs, false);

    // The first print preview of a first session: each run a process of its own on a copy of the
    // program folder, its cache folder empty.
    if (qEnvironmentVariableIsEmpty("MOJUE_BENCH_NO_PREVIEW") && wanted(QStringLiteral("first session"))) {
        for (const int waitMs : {-1, 0, 3000}) {
            const QString name = waitMs < 0
                ? QStringLiteral("print preview, first of a first session, rows still arriving, 1st page")
                : waitMs == 0
                ? QStringLiteral("print preview, first of a first session, as the page settled, 1st page")
                : QStringLiteral("print preview, first of a first session, 3 s after the start, 1st page");
            int arriving = 0, given = 0;
            for (int r = 0; r < std::min(runs, 3); ++r) {
                QTemporaryDir fresh;
                if (!copyTree(program.path(), fresh.path())) {
                    std::fprintf(stderr, "cannot copy the program folder\n");
                    ++checkFailures();
                    break;
                }
                QProcess child;
                child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
                child.start(QCoreApplication::applicationFilePath(),
                            {QStringLiteral("--first-preview"), fresh.path(), QString::number(waitMs)});
                child.waitForFinished(600000);
                const QList<QByteArray> words = child.readAllStandardOutput().trimmed().split('\n').last().split(' ');
                if (child.exitCode() != 0 || words.size() != 4 || words.at(0) != "preview") {
                    std::fprintf(stderr, "CHECK FAILED: %s: the preview process told nothing\n", qPrintable(name));
                    ++checkFailures();
                    break;
                }
                ++given;
                arriving += words.at(3) == "1";
                figure(name, 200, 250).ms << words.at(1).toDouble();
                figure(name, 200, 250).note =
                    QStringLiteral("(rows still arriving in %1 of %2 runs)").arg(arriving).arg(given);
                const Reading freshRows = freshReading(db);
                if (words.at(2).toLongLong() != freshRows.rows) {
                    ++checkFailures();
                    std::fprintf(stderr, "CHECK FAILED: %s lays out %s rows, a fresh reading finds %lld\n",
                                 qPrintable(name), words.at(2).constData(), static_cast<long long>(freshRows.rows));
                }
            }
        }
    }

    // The printing faces are made ready after the start, as the program does (app/main.cpp).
    std::unique_ptr<PrintFaces::TPreparation> printFaces;
    QTimer::singleShot(PrintFaces::PrepareAfterStartMs, &application,
                       [&printFaces] { printFaces = std::make_unique<PrintFaces::TPreparation>(); });

    // ---- right after the first paint: the windows started as the program starts them, and the
    // command given the moment the ledger's grid was first painted with its rows ----
    auto afterFirstPaint = [&](const QString &name, double g100k, double g1M,
                               const std::function<void(TfrmMain *)> &command,
                               const std::function<void(TfrmMain *)> &prepare, const QString &where) {
        if (!wanted(name))
            return;
        for (int r = 0; r < runs; ++r) {
            TfrmMain *fresh = Program::CreateStartupWindows();
            fresh->resize(1920, 1050);
            auto *page = fresh->findChild<TShouZhiPage *>(QStringLiteral("tabShouZhi"));
            app()->watched = page->grdShouZhi->viewport();
            app()->watchedPaints.clear();
            fresh->show();
            QElapsedTimer cap;
            cap.start();
            while ((app()->watchedPaints.isEmpty() || page->grdShouZhi->model()->rowCount() == 0)
                   && cap.elapsed() < 600000) {
                app()->watchedPaints.clear();
                QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
            }
            app()->watched = nullptr;
            if (prepare)
                prepare(fresh);
            const qint64 t0 = now();
            command(fresh);
            figure(name, g100k, g1M).ms << settle(t0, now());
            checkLedger(name, fresh, db, where);
            delete fresh;
            forgetWindows();
        }
    };
    afterFirstPaint(
        QStringLiteral("right after the first paint: sort by 金额"), 100, 300,
        [](TfrmMain *m) {
            TDBGrid *g = m->findChild<TShouZhiPage *>(QStringLiteral("tabShouZhi"))->grdShouZhi;
            const int column = g->fieldColumn(QStringLiteral("money"));
            QHeaderView *h = g->horizontalHeader();
            g->scrollTo(g->model()->index(0, column));
            QTest::mouseClick(h->viewport(), Qt::LeftButton, {},
                              QPoint(h->sectionViewportPosition(column) + 10, h->height() / 2));
        },
        {}, QString());
    afterFirstPaint(
        QStringLiteral("right after the first paint: note search \"超市1\""), 50, 150,
        [](TfrmMain *m) { m->findChild<TShouZhiPage *>(QStringLiteral("tabShouZhi"))->btnSZSearchNote->click(); },
        [](TfrmMain *m) {
            auto *p = m->findChild<TShouZhiPage *>(QStringLiteral("tabShouZhi"));
            m->RunAction(QStringLiteral("actSearch"));
            p->txtSZSearchNoteKeyword->setText(QStringLiteral("超市1"));
        },
        QStringLiteral("note like '%超市1%'"));
    afterFirstPaint(
        QStringLiteral("right after the first paint: back from the statistics page"), 30, 100,
        [](TfrmMain *m) { m->RunAction(QStringLiteral("actFuncShouZhi")); },
        [](TfrmMain *m) { m->RunAction(QStringLiteral("actFuncSZKind")); }, QString());

    TfrmMain *main = Program::CreateStartupWindows();
    main->resize(1920, 1050);
    main->show();
    settle(now(), now());
    const long startPeak = peakMemoryKb();
    auto *page = main->findChild<TShouZhiPage *>(QStringLiteral("tabShouZhi"));
    TDBGrid *grid = page->grdShouZhi;

    // One timed command: `prepare` runs first, untimed; `verify` after each run checks what it shows.
    using Verify = std::function<void(const QString &name)>;
    auto timed = [&](const QString &name, double g100k, double g1M, const std::function<void()> &command,
                     const std::function<void()> &prepare = {}, const Verify &verify = {}) {
        if (!wanted(name))
            return;
        for (int r = 0; r < runs; ++r) {
            if (prepare) {
                prepare();
                settle(now(), now(), 30);
            }
            const qint64 t0 = now();
            if (app()->tracePaints)
                std::fprintf(stderr, "%s: command at %.1f ms\n", qPrintable(name), double(t0) / 1e6);
            command();
            const qint64 end = now();
            if (app()->tracePaints)
                std::fprintf(stderr, "  command ended at %.1f ms\n", double(end) / 1e6);
            figure(name, g100k, g1M).ms << settle(t0, end);
            if (verify)
                verify(name);
        }
    };
    auto run = [&](const char *action) { return [main, action] { main->RunAction(QString::fromLatin1(action)); }; };
    // The ledger page against a fresh reading of the rows under `where` (every row when empty).
    auto ledger = [&](const QString &where = QString()) -> Verify {
        return [&, where](const QString &name) { checkLedger(name, main, db, where); };
    };
    const QString thisMonth = QStringLiteral("date >= '2024-06-01' and date <= '2024-06-30'");

    timed(QStringLiteral("month view (this month)"), 20, 50, run("actShouZhiQueryThisMonth"), run("actShouZhiQueryAll"),
          ledger(thisMonth));
    // MOJUE_BENCH_SHOT=<folder>: the ledger page after the month view is saved there (as shown, then
    // with a row further down highlighted and narrow 金额 and 说明 columns, for eliding), to
    // compare the look of the grid before and after a change to its painting.
    const QString shots = qEnvironmentVariable("MOJUE_BENCH_SHOT");
    if (!shots.isEmpty()) {
        run("actShouZhiQueryThisMonth")();
        settle(now(), now(), 50);
        main->grab().save(shots + QStringLiteral("/bench-month.png"));
        grid->setCurrentShownRow(3);
        for (const char *field : {"money", "note"})
            if (grid->fieldColumn(QString::fromLatin1(field)) >= 0)
                grid->setColumnWidth(grid->fieldColumn(QString::fromLatin1(field)), 40);
        settle(now(), now(), 50);
        main->grab().save(shots + QStringLiteral("/bench-month-narrow.png"));
        run("actShouZhiQueryAll")();
        settle(now(), now(), 50);
    }
    timed(QStringLiteral("show all rows"), 100, 0, run("actShouZhiQueryAll"), run("actShouZhiQueryThisMonth"),
          ledger());
    // The whole ledger again after a month view, another page and back, every cycle: the order of
    // every row is not sorted again however many month views came between.
    timed(
        QStringLiteral("show all rows after month view -> price page -> back"), 30, 50, run("actShouZhiQueryAll"),
        [&] {
            main->RunAction(QStringLiteral("actShouZhiQueryThisMonth"));
            main->RunAction(QStringLiteral("actFuncPrice"));
            main->RunAction(QStringLiteral("actFuncShouZhi"));
        },
        ledger());
    timed(QStringLiteral("back to the ledger page (from the price page)"), 100, 0, run("actFuncShouZhi"),
          run("actFuncPrice"), ledger());
    timed(QStringLiteral("back to the ledger after the statistics page"), 30, 100, run("actFuncShouZhi"),
          run("actFuncSZKind"), ledger());
    timed(QStringLiteral("back to the ledger after the yearly analysis"), 30, 100, run("actFuncShouZhi"),
          run("actFuncMAK"), ledger());
    timed(
        QStringLiteral("close the search bar"), 100, 0, [page] { page->btnSZSearchClose->click(); }, run("actSearch"),
        ledger());

    // A note search over all rows: the keyword typed in the search bar, then "搜索" (rows, sort and
    // both status-bar sums).
    main->RunAction(QStringLiteral("actShouZhiQueryAll"));
    settle(now(), now(), 30);
    timed(
        QStringLiteral("note search \"超市1\" (rows and both sums)"), 50, 200,
        [page] { page->btnSZSearchNote->click(); },
        [&] {
            if (page->panShouZhiSearch->isHidden())
                main->RunAction(QStringLiteral("actSearch"));
            page->txtSZSearchNoteKeyword->setText(QStringLiteral("超市1"));
            page->txtSZSearchNoteKeyword->setFocus();
        },
        ledger(QStringLiteral("note like '%超市1%'")));
    if (!page->panShouZhiSearch->isHidden())
        page->btnSZSearchClose->click();
    settle(now(), now(), 30);

    // Sorting by a heading, on every row.
    main->RunAction(QStringLiteral("actShouZhiQueryAll"));
    settle(now(), now(), 30);
    QHeaderView *header = grid->horizontalHeader();
    for (const char *field : {"money", "note"}) {
        const int column = grid->fieldColumn(QString::fromLatin1(field));
        timed(
            QStringLiteral("sort by clicking a heading (%1)").arg(QString::fromLatin1(field)), 100, 300,
            [&] {
                grid->scrollTo(grid->model()->index(0, column));
                QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                                  QPoint(header->sectionViewportPosition(column) + 10, header->height() / 2));
            },
            {}, ledger());
    }
    main->RunAction(QStringLiteral("actShouZhiSort"));

    // Saving one entry in the all-rows view: the modify window, the amount changed, "修改后确认".
    qint64 saveStart = 0;
    Modal::SetTestRunner([&](QDialog &dialog) {
        if (&dialog == frmShouZhiInput) {
            frmShouZhiInput->txtMoney->setValue(frmShouZhiInput->txtMoney->value() + 1);
            saveStart = now();
            frmShouZhiInput->btnSaveQuit->click();
            return int(QDialog::Accepted);
        }
        return int(QDialog::Rejected);
    });
    for (const char *what : {"actEditRecord", "actInsertRecord"}) {
        const bool modify = QLatin1String(what) == QLatin1String("actEditRecord");
        if (!wanted(QStringLiteral("save one entry")))
            break;
        for (int r = 0; r < runs; ++r) {
            grid->setCurrentShownRow(grid->model()->rowCount() / 2 + r);
            settle(now(), now(), 30);
            main->RunAction(QString::fromLatin1(what));
            const qint64 end = now();
            const QString name = modify ? QStringLiteral("save one entry, all rows (modify)")
                                        : QStringLiteral("save one entry, all rows (add)");
            figure(name, 100, 300).ms << settle(saveStart, end);
            checkLedger(name, main, db);
        }
    }

    // All rows after a save in the month view: the month shown, one entry of it modified, then
    // "全部显示".
    main->RunAction(QStringLiteral("actFuncShouZhi"));
    settle(now(), now(), 30);
    timed(
        QStringLiteral("show all rows after a save in the month view"), 30, 100, run("actShouZhiQueryAll"),
        [&] {
            main->RunAction(QStringLiteral("actShouZhiQueryThisMonth"));
            settle(now(), now(), 30);
            grid->setCurrentShownRow(1);
            main->RunAction(QStringLiteral("actEditRecord"));
        },
        ledger());

    // Keys in the note field of the add window: input-method commits and a plain key, then the
    // suggestions under the field once typing pauses.
    Modal::SetTestRunner([&](QDialog &dialog) {
        if (&dialog != frmShouZhiInput)
            return int(QDialog::Rejected);
        dialog.activateWindow();
        (void)QTest::qWaitForWindowActive(&dialog);
        QLineEdit *note = frmShouZhiInput->txtNote;
        note->setFocus();
        settle(now(), now(), 30);
        for (int r = 0; r < runs; ++r) {
            note->clear();
            settle(now(), now(), 400);
            qint64 t0 = now();
            for (const QString &text : {QStringLiteral("超"), QStringLiteral("市")}) {
                t0 = now();
                QInputMethodEvent commit;
                commit.setCommitString(text);
                QCoreApplication::sendEvent(note, &commit);
                figure(QStringLiteral("one key in the note field (input-method commit)"), 100, 50).ms
                    << settle(t0, now(), 40);
            }
            t0 = now();
            QTest::keyClick(note, Qt::Key_1);
            figure(QStringLiteral("one key in the note field (key press)"), 100, 50).ms << settle(t0, now(), 40);
            const double shown = settle(t0, now(), 600);
            figure(QStringLiteral("suggestions shown after the last key"), 0, 0,
                   QStringLiteral("includes the pause the field waits for"))
                    .ms
                << shown;
            if (frmShouZhiInput->lstNoteMatch->count() == 0)
                std::fprintf(stderr, "no suggestions shown for %s\n", qPrintable(note->text()));
        }
        // A key typed while the suggestion search runs: the search takes `searchMs` after the
        // pause; the key comes in the middle of it, posted from another thread as the window
        // system would deliver it, and is timed to the end of the note field's repaint.
        QList<double> searches;
        for (int r = 0; r < 3; ++r) {
            const qint64 s0 = now();
            MoneyShouZhi->SuggestValues(QStringLiteral("shouzhi"), QStringLiteral("note"), QStringLiteral("超市"));
            searches << double(now() - s0) / 1e6;
        }
        const double searchMs = median(searches);
        app()->watched = note;
        int running = 0, known = 0;
        for (int r = 0; r < runs; ++r) {
            note->clear();
            settle(now(), now(), 400);
            QInputMethodEvent commit;
            commit.setCommitString(QStringLiteral("超市"));
            QCoreApplication::sendEvent(note, &commit);
            const qint64 typed = now();
            const qint64 keyAt = typed + qint64((double(TfrmShouZhiInput::NotePauseMs) + searchMs / 2) * 1e6);
            std::atomic<qint64> posted{0};
            std::thread poster([&] {
                while (now() < keyAt)
                    QThread::usleep(200);
                posted = now();
                QCoreApplication::postEvent(
                    note, new QKeyEvent(QEvent::KeyPress, Qt::Key_1, Qt::NoModifier, QStringLiteral("1")));
                QCoreApplication::postEvent(
                    note, new QKeyEvent(QEvent::KeyRelease, Qt::Key_1, Qt::NoModifier, QStringLiteral("1")));
            });
            // The window's own view of its search, where it tells it.
            bool sawRunning = false, told = false;
            while (posted == 0) {
                QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
                const QVariant v = frmShouZhiInput->property("noteSearchRunning");
                if (v.isValid()) {
                    told = true;
                    if (now() >= keyAt - 2000000)
                        sawRunning = sawRunning || v.toBool();
                }
            }
            poster.join();
            app()->watchedPaints.clear();
            const qint64 t0 = posted;
            QElapsedTimer cap;
            cap.start();
            while ((note->text() != QStringLiteral("超市1") || app()->watchedPaints.isEmpty()) && cap.elapsed() < 10000)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
            if (app()->watchedPaints.isEmpty())
                break;
            const qint64 painted = app()->watchedPaints.first();
            figure(QStringLiteral("a key typed while the suggestion search runs"), 16, 16,
                   QStringLiteral("key posted %1 ms into a %2 ms search")
                       .arg(searchMs / 2, 0, 'f', 0)
                       .arg(searchMs, 0, 'f', 0))
                    .ms
                << double(painted - t0) / 1e6;
            known += told ? 1 : 0;
            running += sawRunning ? 1 : 0;
            settle(now(), now(), 400);
        }
        app()->watched = nullptr;
        if (known > 0)
            std::printf("the window's suggestion search was running at the key in %d of %d runs\n", running, runs);
        return int(QDialog::Rejected);
    });
    if (wanted(QStringLiteral("note field")))
        main->RunAction(QStringLiteral("actInsertRecord"));
    Modal::SetTestRunner(nullptr);

    // The yearly analysis: its status bar against the year's rows; the budget page: its rows and
    // their budgets.
    timed(QStringLiteral("yearly analysis of one year (expenses)"), 100, 300, run("actMakZhichu"), run("actFuncMAK"),
          [&](const QString &name) {
              const int year = main->findChild<TMAKPage *>()->spinMAKYear->value();
              const Reading fresh = freshReading(
                  db, QStringLiteral("date >= '%1-01-01' and date <= '%1-12-31'").arg(year, 4, 10, QLatin1Char('0')));
              check(name + QStringLiteral(" (status bar)"), shownPanes(main, fresh.rows), fresh);
          });
    timed(QStringLiteral("budget page with 12 budgets"), 100, 0, run("actFuncBudget"), run("actFuncShouZhi"),
          [&](const QString &name) {
              TDBGrid *budgets = main->findChild<TBudgetPage *>()->grdBudget;
              const Reading fresh = freshReading(db, QString(), QStringLiteral("budget"));
              check(name + QStringLiteral(" (rows)"), shownRows(budgets, "money_budget"), fresh);
          });

    // CSV export of the whole ledger.
    main->RunAction(QStringLiteral("actFuncShouZhi"));
    main->RunAction(QStringLiteral("actShouZhiQueryAll"));
    QTemporaryDir out;
    timed(
        QStringLiteral("CSV export of the whole ledger"), 100, 0,
        [&] {
            FileDialogs::queueAnswer(out.filePath(QStringLiteral("ledger.csv")));
            main->RunAction(QStringLiteral("actFuncExportCSV"));
        },
        {},
        [&](const QString &name) {
            // A heading line, then a line per row.
            QFile csv(out.filePath(QStringLiteral("ledger.csv")));
            qint64 lines = 0;
            if (csv.open(QIODevice::ReadOnly))
                while (!csv.atEnd())
                    lines += csv.readLine().isEmpty() ? 0 : 1;
            const Reading fresh = freshReading(db);
            if (lines - 1 != fresh.rows) {
                ++checkFailures();
                std::fprintf(stderr, "CHECK FAILED: %s wrote %lld rows, a fresh reading finds %lld\n", qPrintable(name),
                             static_cast<long long>(lines - 1), static_cast<long long>(fresh.rows));
            }
        });
    const long beforePreview = peakMemoryKb();

    // Print preview of the ledger (all rows): the command to the end of the first page's paint
    // (the wait for the screen to settle inside the window is not counted). The first preview of
    // this session is a row of its own: it comes after every row above (the faces long prepared);
    // the first preview of a first session is timed in a process of its own, further up.
    if (qEnvironmentVariableIsEmpty("MOJUE_BENCH_NO_PREVIEW") && wanted(QStringLiteral("print preview"))) {
        qint64 shownAt = 0;
        int previewRows = -1;
        Modal::SetTestRunner(previewRunner(shownAt, previewRows));
        for (int r = 0; r < std::min(runs, 3) + 1; ++r) {
            settle(now(), now(), 30);
            const qint64 t0 = now();
            main->RunAction(QStringLiteral("actFuncPrintPreview"));
            const QString name = r == 0
                ? QStringLiteral("print preview, first of this session (after the rows above), 1st page")
                : QStringLiteral("print preview again, first page");
            figure(name, 0, 0).ms << double(shownAt - t0) / 1e6;
            const Reading fresh = freshReading(db);
            if (previewRows != fresh.rows) {
                ++checkFailures();
                std::fprintf(stderr, "CHECK FAILED: %s lays out %d rows, a fresh reading finds %lld\n",
                             qPrintable(name), previewRows, static_cast<long long>(fresh.rows));
            }
            settle(now(), now(), 30);
        }
        Modal::SetTestRunner(nullptr);
    }
    printFaces.reset();
    const long peak = peakMemoryKb();

    report(startPeak, beforePreview, peak);
    std::fflush(stdout);
    delete main;
    forgetWindows();
    return checkFailures() > 0 ? 1 : 0;
}
