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
#include "platform/TSingleInstance.h"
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
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>
#include <atomic>
#include <cstdio>
#include <functional>
#include <thread>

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

// The program started as its user starts it, in a process of its own (the environment names the
// program folder): the steps of app/main.cpp, then the time the ledger page's last repaint
// ended is printed on the monotonic clock ("painted <ns>").
int startChild(int argc, char *argv[])
{
    // MOJUE_BENCH_TRACE_START=1: when each step of the start ended, on the monotonic clock.
    const bool trace = qEnvironmentVariableIsSet("MOJUE_BENCH_TRACE_START");
    auto step = [trace](const char *what) {
        if (trace)
            std::fprintf(stderr, "  start: %s at %lld\n", what, static_cast<long long>(now()));
    };
    step("main");
    BenchApp application(argc, argv);
    step("application");
    app() = &application;
    application.tracePaints = qEnvironmentVariableIsSet("MOJUE_BENCH_TRACE_PAINTS");
    QApplication::setCursorFlashTime(0);
    Msg::installTestResponder(true);
    Clock::setFixed(QDateTime(QDate(2024, 6, 15), QTime(10, 0)));
    TApplication::setApplicationName(TfrmMain::ProgramTitle());
    TApplication::setApplicationVersion(Program::Version());
    application.setQuitOnLastWindowClosed(false);
    Program::InstallChineseQtTexts(application);
    TSingleInstance guard;
    if (Program::RefusedAsSecondInstance(guard)) {
        std::fprintf(stderr, "another instance holds the guard\n");
        return 1;
    }
    Program::RecoverUnfinishedChanges();
    step("recoveries");
    TfrmMain *main = Program::CreateStartupWindows();
    step("windows");
    main->resize(1920, 1050);
    main->show();
    step("shown");
    settle(now(), now());
    std::printf("painted %lld\n", static_cast<long long>(app()->lastPaintNs));
    std::fflush(stdout);
    std::_Exit(0); // the figure is taken; the ending is not timed
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc > 1 && qstrcmp(argv[1], "--start-child") == 0)
        return startChild(argc, argv);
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
    // On the disk, as a ledger long in use is: the first save then writes only its own pages.
    syncFile(db);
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
    // ---- program start, from the launch of the process to the painted ledger page ----
    if (wanted(QStringLiteral("program start"))) {
        for (int r = 0; r < std::min(runs, 5); ++r) {
            QProcess child;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("MOJUE_APP_DIR"), program.path());
            env.insert(QStringLiteral("MOJUE_INSTANCE_KEY"),
                       QStringLiteral("bench_ui_%1").arg(QCoreApplication::applicationPid()));
            child.setProcessEnvironment(env);
            child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            const qint64 t0 = now();
            if (qEnvironmentVariableIsSet("MOJUE_BENCH_TRACE_START"))
                std::fprintf(stderr, "  start: launch at %lld\n", static_cast<long long>(t0));
            child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--start-child")});
            child.waitForFinished(600000);
            const QByteArray out = child.readAllStandardOutput();
            const int at = out.indexOf("painted ");
            if (at < 0) {
                std::fprintf(stderr, "the started program told nothing: %s\n", out.constData());
                break;
            }
            const qint64 painted = out.mid(at + 8).trimmed().toLongLong();
            figure(QStringLiteral("start from launch -> ledger page painted"), 350, 1500).ms
                << double(painted - t0) / 1e6;
        }
    }
    TfrmMain *main = Program::CreateStartupWindows();
    main->resize(1920, 1050);
    main->show();
    settle(now(), now());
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
    timed(QStringLiteral("back to the ledger page (from the price page)"), 100, 0, run("actFuncShouZhi"),
          run("actFuncPrice"));
    timed(QStringLiteral("back to the ledger after the statistics page"), 30, 100, run("actFuncShouZhi"),
          run("actFuncSZKind"));
    timed(QStringLiteral("back to the ledger after the yearly analysis"), 30, 100, run("actFuncShouZhi"),
          run("actFuncMAK"));
    timed(
        QStringLiteral("close the search bar"), 100, 0, [page] { page->btnSZSearchClose->click(); }, run("actSearch"));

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
        });
    if (!page->panShouZhiSearch->isHidden())
        page->btnSZSearchClose->click();
    settle(now(), now(), 30);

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

    // All rows after a save in the month view: the month shown, one entry of it modified, then
    // "全部显示".
    main->RunAction(QStringLiteral("actFuncShouZhi"));
    settle(now(), now(), 30);
    timed(QStringLiteral("show all rows after a save in the month view"), 30, 100, run("actShouZhiQueryAll"), [&] {
        main->RunAction(QStringLiteral("actShouZhiQueryThisMonth"));
        settle(now(), now(), 30);
        grid->setCurrentShownRow(1);
        main->RunAction(QStringLiteral("actEditRecord"));
    });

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

    // Print preview of the ledger (all rows): the command to the end of the first page's paint
    // (the wait for the screen to settle inside the window is not counted).
    if (qEnvironmentVariableIsEmpty("MOJUE_BENCH_NO_PREVIEW") && wanted(QStringLiteral("print preview"))) {
        qint64 shownAt = 0;
        Modal::SetTestRunner([&](QDialog &dialog) {
            dialog.resize(1000, 800);
            const qint64 opened = now();
            settle(opened, opened, 300);
            shownAt = app()->lastPaintNs;
            return int(QDialog::Rejected);
        });
        for (int r = 0; r < std::min(runs, 3); ++r) {
            settle(now(), now(), 30);
            const qint64 t0 = now();
            main->RunAction(QStringLiteral("actFuncPrintPreview"));
            figure(QStringLiteral("print preview of the ledger (all rows), first page"), 1000, 0).ms
                << double(shownAt - t0) / 1e6;
            settle(now(), now(), 30);
        }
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
