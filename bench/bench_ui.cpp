// Benchmark of the real program windows on a large ledger.
//
//   build/bench/bench_ui [rows] [runs]      (defaults: 100000 rows, 5 runs)
//
// Lays out a temporary program folder from the build's, registers one user (who signs in
// without the password, the program's own "skip sign-in" setting), fills the ledger with
// `rows` generated entries (as bench_engine does) and a few budgets, transfers and goods
// prices, then starts the program windows as the program does and drives the real commands
// and dialogs. For each interaction it prints the time from the command to the end of the last
// repaint the command causes (the median of `runs` runs) and, at the end, the peak memory of the
// process (VmHWM).
//
// MOJUE_BENCH_LEDGER=<file> keeps the generated database in that file and takes it from there
// on the next run (generating a million entries takes minutes). MOJUE_BENCH_TRACE_PAINTS=1
// prints every paint event during the timed commands (widget, time it took, when it ended).
//
// Runs on the platform QT_QPA_PLATFORM names (offscreen when none); the main window is
// 1920x1050. Under Xvfb (QT_QPA_PLATFORM=xcb DISPLAY=:N) the figures include the X server.
#include "entry/uBudgetInput.h"
#include "entry/uPriceInput.h"
#include "entry/uShouZhiInput.h"
#include "entry/uTransInput.h"
#include "mainwin/uMain.h"
#include "mainwin/uProgram.h"
#include "pages/TShouZhiPage.h"
#include "platform/Clock.h"
#include "platform/FileDialogs.h"
#include "platform/Messages.h"
#include "platform/Modal.h"
#include "platform/TApplication.h"
#include "platform/TDBGrid.h"
#include "platform/TNumericEdit.h"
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
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>
#include <cstdio>
#include <functional>

namespace {

using namespace BenchWindows;

struct Figure {
    QString name;
    QList<double> ms;
    double goal100k; // 0: none
    double goal1M;
    QString note;
};

long currentMemoryKb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

} // namespace

int main(int argc, char *argv[])
{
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
    } else {
        buildLedger(db, rows);
        {
            sqlite3 *h = nullptr;
            sqlite3_open(db.toUtf8().constData(), &h);
            sqlite3_exec(h, "begin", nullptr, nullptr, nullptr);
            const char *subkinds[12] = {"早餐", "午餐", "晚餐", "水果", "零食", "交通",
                                        "房租", "水电", "通讯", "服装", "医疗", "教育"};
            for (const char *s : subkinds) {
                const QByteArray sql =
                    QStringLiteral("insert into budget (year, month, subkind, money_budget, money_real, "
                                   "percent, note, kind, applyto, source, mark1, mark2, mark3) values "
                                   "('2024', '6', '%1', 800, 0, 0, '', '支出', '全家', '', '', '', '')")
                        .arg(QString::fromUtf8(s))
                        .toUtf8();
                sqlite3_exec(h, sql.constData(), nullptr, nullptr, nullptr);
            }
            for (int i = 0; i < 40; ++i) {
                const QByteArray sql =
                    QStringLiteral(
                        "insert into trans (date, fromkind, tokind, money, note, applyto, source, sz_id, "
                        "saving_id, mark1, mark2, mark3) values ('2024-%1-10', '现金', '招商银行', %2, '转账', "
                        "'全家', '', 0, 0, '', '', '')")
                        .arg(1 + i % 6, 2, 10, QLatin1Char('0'))
                        .arg(100 + i)
                        .toUtf8();
                sqlite3_exec(h, sql.constData(), nullptr, nullptr, nullptr);
                const QByteArray price =
                    QStringLiteral("insert into price (date, goodsname, unitname, price, note) values "
                                   "('2024-%1-12', '大米%2', '斤', %3, '')")
                        .arg(1 + i % 6, 2, 10, QLatin1Char('0'))
                        .arg(i % 10)
                        .arg(2.5 + i * 0.1)
                        .toUtf8();
                sqlite3_exec(h, price.constData(), nullptr, nullptr, nullptr);
            }
            sqlite3_exec(h, "commit", nullptr, nullptr, nullptr);
            sqlite3_close(h);
        }
        if (!kept.isEmpty())
            QFile::copy(db, kept);
    }
    std::printf("ledger of %d entries built in %.0f ms (%s, main window 1920x1050)\n\n", rows, double(build.elapsed()),
                qPrintable(QGuiApplication::platformName()));
    std::fflush(stdout);

    QList<Figure> figures;
    auto figure = [&](const QString &name, double g100k, double g1M, const QString &note = QString()) -> Figure & {
        for (Figure &f : figures)
            if (f.name == name)
                return f;
        figures.append(Figure{name, {}, g100k, g1M, note});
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
    // ---- program start to the painted ledger page ----
    TfrmMain *main = nullptr;
    const int startRuns = wanted(QStringLiteral("program start")) ? std::min(runs, 3) : 1;
    for (int r = 0; r < startRuns; ++r) {
        if (main) {
            delete main;
            forgetWindows();
            settle(now(), now(), 50);
        }
        const qint64 t0 = now();
        main = Program::CreateStartupWindows();
        main->resize(1920, 1050);
        main->show();
        const double ms = settle(t0, now());
        if (wanted(QStringLiteral("program start")))
            figure(QStringLiteral("program start -> ledger page painted"), 400, 3000).ms << ms;
    }
    const long startPeak = peakMemoryKb();
    auto *page = main->findChild<TShouZhiPage *>(QStringLiteral("tabShouZhi"));
    TDBGrid *grid = page->grdShouZhi;

    // One timed command: `prepare` runs first, untimed.
    auto timed = [&](const QString &name, double g100k, double g1M, const std::function<void()> &command,
                     const std::function<void()> &prepare = {}, int times = -1) {
        if (!wanted(name))
            return;
        for (int r = 0; r < (times < 0 ? runs : times); ++r) {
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
        }
    };
    auto run = [&](const char *action) { return [main, action] { main->RunAction(QString::fromLatin1(action)); }; };

    timed(QStringLiteral("month view (this month)"), 20, 50, run("actShouZhiQueryThisMonth"),
          run("actShouZhiQueryAll"));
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
    timed(QStringLiteral("show all rows"), 100, 0, run("actShouZhiQueryAll"), run("actShouZhiQueryThisMonth"));
    timed(QStringLiteral("back to the ledger page"), 100, 0, run("actFuncShouZhi"), run("actFuncPrice"));
    timed(
        QStringLiteral("close the search bar"), 100, 0, [page] { page->btnSZSearchClose->click(); }, run("actSearch"));

    // Sorting by a heading, on every row.
    main->RunAction(QStringLiteral("actShouZhiQueryAll"));
    settle(now(), now(), 30);
    QHeaderView *header = grid->horizontalHeader();
    for (const char *field : {"money", "note"}) {
        const int column = grid->fieldColumn(QString::fromLatin1(field));
        timed(QStringLiteral("sort by clicking a heading (%1)").arg(QString::fromLatin1(field)), 100, 300, [&] {
            grid->scrollTo(grid->model()->index(0, column));
            QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                              QPoint(header->sectionViewportPosition(column) + 10, header->height() / 2));
        });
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
            figure(modify ? QStringLiteral("save one entry, all rows (modify)")
                          : QStringLiteral("save one entry, all rows (add)"),
                   100, 300)
                    .ms
                << settle(saveStart, end);
        }
    }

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
        return int(QDialog::Rejected);
    });
    if (wanted(QStringLiteral("note field")))
        main->RunAction(QStringLiteral("actInsertRecord"));
    Modal::SetTestRunner(nullptr);

    // The yearly analysis and the budget page.
    timed(QStringLiteral("yearly analysis of one year (expenses)"), 100, 300, run("actMakZhichu"), run("actFuncMAK"));
    timed(QStringLiteral("budget page with 12 budgets"), 100, 0, run("actFuncBudget"), run("actFuncShouZhi"));

    // CSV export of the whole ledger.
    main->RunAction(QStringLiteral("actFuncShouZhi"));
    main->RunAction(QStringLiteral("actShouZhiQueryAll"));
    QTemporaryDir out;
    timed(QStringLiteral("CSV export of the whole ledger"), 100, 0, [&] {
        FileDialogs::queueAnswer(out.filePath(QStringLiteral("ledger.csv")));
        main->RunAction(QStringLiteral("actFuncExportCSV"));
    });
    const long beforePreview = peakMemoryKb();

    // Print preview of the ledger (all rows): the command to the first page painted.
    if (qEnvironmentVariableIsEmpty("MOJUE_BENCH_NO_PREVIEW") && wanted(QStringLiteral("print preview"))) {
        qint64 shownAt = 0;
        Modal::SetTestRunner([&](QDialog &dialog) {
            dialog.resize(1000, 800);
            shownAt = now();
            settle(shownAt, shownAt, 300);
            shownAt = app()->lastPaintNs;
            return int(QDialog::Rejected);
        });
        timed(
            QStringLiteral("print preview of the ledger (all rows), first page"), 1000, 0,
            [&] { main->RunAction(QStringLiteral("actFuncPrintPreview")); }, {}, std::min(runs, 3));
        Modal::SetTestRunner(nullptr);
    }
    const long peak = peakMemoryKb();

    std::printf("%-52s %9s %9s %9s %s\n", "interaction", "median", "min", "goal", "");
    bool allMet = true;
    for (const Figure &f : figures) {
        const double goal = big ? f.goal1M : f.goal100k;
        const double m = median(f.ms);
        const bool met = goal <= 0 || m <= goal;
        allMet = allMet && met;
        std::printf(
            "%-52s %7.1f ms %6.1f ms %9s %s%s\n", qPrintable(f.name), m, *std::min_element(f.ms.begin(), f.ms.end()),
            goal > 0 ? qPrintable(QStringLiteral("<= %1").arg(goal)) : "", met ? "" : "MISSED ", qPrintable(f.note));
    }
    std::printf("\npeak memory (VmHWM): after start %.0f MB, before the preview %.0f MB, at the end %.0f MB "
                "(now %.0f MB)%s\n",
                double(startPeak) / 1024.0, double(beforePreview) / 1024.0, double(peak) / 1024.0,
                double(currentMemoryKb()) / 1024.0, big ? " (goal at 1M <= 600 MB)" : "");
    std::printf("database file: %.1f MB\n", double(QFileInfo(db).size()) / (1024.0 * 1024.0));
    std::printf("%s\n", allMet && (!big || peak <= 600 * 1024) ? "all goals met" : "some goals missed");
    std::fflush(stdout);
    delete main;
    forgetWindows();
    return 0;
}
