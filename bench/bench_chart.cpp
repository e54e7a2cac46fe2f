// Benchmark of the chart window over a report of daily rows.
//
//   build/bench/bench_chart [days ...] [-runs N]      (defaults: 365 and 3650 days, 3 runs)
//
// Lays out a temporary program folder from the build's, registers one user (who signs in
// without the password, the program's "skip sign-in" setting) and, for each number of days,
// fills the ledger with two expense entries on each of that many days (ending on the fixed
// "today"), shows all rows, runs the report "按照日期-支出归类" (one row a day) and opens its
// chart with the shipped chart.ini (a bar chart of the money by date). For each step it prints
// the time from the command to the end of the last repaint the command causes (the median of
// the runs): opening the chart window, then switching it to the line and the pie chart and back
// to bars.
//
// Runs on the platform QT_QPA_PLATFORM names (offscreen when none); the chart window has its
// own size, 734x481. Under Xvfb (QT_QPA_PLATFORM=xcb DISPLAY=:N) the figures include the X server.
#include "entry/uBudgetInput.h"
#include "entry/uPriceInput.h"
#include "entry/uShouZhiInput.h"
#include "entry/uTransInput.h"
#include "mainwin/uMain.h"
#include "mainwin/uProgram.h"
#include "platform/Clock.h"
#include "platform/FileDialogs.h"
#include "platform/Messages.h"
#include "platform/Modal.h"
#include "platform/TApplication.h"
#include "reports/uChart.h"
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
#include <QPushButton>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>
#include <functional>

namespace {

using namespace BenchWindows;

// Two expense entries on each of `days` days ending on `last`; nothing else in the ledger.
void fillDailyLedger(const QString &path, int days, const QDate &last)
{
    sqlite3 *db = nullptr;
    sqlite3_open(path.toUtf8().constData(), &db);
    sqlite3_exec(db, "begin; delete from shouzhi;", nullptr, nullptr, nullptr);
    const char *sql = "insert into shouzhi (date, kind, subkind, money, paymode, cartype, note, repeat, currencymark,"
                      " exchangerate, foreigncurrency, applyto, source, mark1, mark2, mark3, mark4) values"
                      " (?, '支出', ?, ?, '现金', '', '', '', '', 0, 0, '全家', '', '', '', '', '')";
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
    QRandomGenerator rng(20091205);
    const QDate first = last.addDays(1 - days);
    for (int d = 0; d < days; ++d) {
        const QByteArray date = first.addDays(d).toString(QStringLiteral("yyyy-MM-dd")).toUtf8();
        for (const char *subkind : {"午餐", "交通"}) {
            sqlite3_bind_text(st, 1, date.constData(), int(date.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(st, 2, subkind, -1, SQLITE_STATIC);
            sqlite3_bind_double(st, 3, double(qRound(std::exp(rng.bounded(5.5)) * 100)) / 100);
            sqlite3_step(st);
            sqlite3_reset(st);
        }
    }
    sqlite3_finalize(st);
    sqlite3_exec(db, "commit", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

} // namespace

int main(int argc, char *argv[])
{
    QTemporaryDir home;
    prepareEnvironment(home);
    BenchApp application(argc, argv);
    prepareApplication(application);

    QList<int> sizes;
    int runs = 3;
    const QStringList args = QCoreApplication::arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args.at(i) == QLatin1String("-runs") && i + 1 < args.size())
            runs = std::max(1, args.at(++i).toInt());
        else if (args.at(i).toInt() > 0)
            sizes << args.at(i).toInt();
    }
    if (sizes.isEmpty())
        sizes = {365, 3650};

    // ---- the program folder and the user ----
    QTemporaryDir program;
    const QString userDir = makeProgramWithUser(program, QSize(1200, 800));
    if (userDir.isEmpty())
        return 1;
    const QDate today = Clock::today();
    const QString db = userDir + QStringLiteral("zi.vudeva");

    std::printf("chart of the report by date (expenses), shipped chart.ini, %d runs, %s\n\n", runs,
                qPrintable(QGuiApplication::platformName()));
    std::printf("%-44s %8s %12s %12s %10s\n", "step", "days", "median", "min", "goal");
    std::fflush(stdout);
    bool allMet = true;
    for (const int days : sizes) {
        fillDailyLedger(db, days, today);
        TfrmMain *main = Program::CreateStartupWindows();
        main->resize(1200, 800);
        main->show();
        settle(now(), now(), 100);
        main->RunAction(QStringLiteral("actShouZhiQueryAll"));
        main->RunAction(QStringLiteral("actFuncSZKind"));
        main->RunAction(QStringLiteral("actSZKDayZhichu"));
        settle(now(), now(), 100);
        const int rows = MoneySZK && MoneySZK->Query ? MoneySZK->Query->rowCount() : 0;
        if (rows != days)
            std::fprintf(stderr, "the report has %d rows for %d days\n", rows, days);

        // Each step: (name, goal in ms, the command inside the open window or none for opening).
        struct Step {
            const char *name;
            double goal;
            QList<double> ms;
        };
        QList<Step> steps{{"open the chart window (bar chart)", 500, {}},
                          {"switch to the line chart", 500, {}},
                          {"switch to the pie chart", 0, {}},
                          {"switch back to the bar chart", 500, {}}};
        int points = 0;
        for (int r = 0; r < runs; ++r) {
            const qint64 t0 = now();
            Modal::SetTestRunner([&](QDialog &dialog) {
                auto *chart = qobject_cast<TfrmChart *>(&dialog);
                steps[0].ms << settle(t0, now());
                if (!chart)
                    return int(QDialog::Rejected);
                points = int(chart->PointValues.size());
                QPushButton *buttons[] = {chart->btnLine, chart->btnPie, chart->btnBar};
                for (int i = 0; i < 3; ++i) {
                    const qint64 s = now();
                    buttons[i]->click();
                    const qint64 end = now();
                    steps[i + 1].ms << settle(s, end);
                }
                return int(QDialog::Rejected);
            });
            main->RunAction(QStringLiteral("actSZKChart"));
            Modal::SetTestRunner(nullptr);
            settle(now(), now(), 50);
        }
        if (points != days)
            std::fprintf(stderr, "the chart drew %d points for %d days\n", points, days);
        for (const Step &s : std::as_const(steps)) {
            if (s.ms.isEmpty())
                continue;
            const double m = median(s.ms);
            const bool met = s.goal <= 0 || m <= s.goal;
            allMet = allMet && met;
            std::printf("%-44s %8d %9.1f ms %9.1f ms %10s %s\n", s.name, days, m,
                        *std::min_element(s.ms.begin(), s.ms.end()),
                        s.goal > 0 ? qPrintable(QStringLiteral("<= %1").arg(s.goal)) : "", met ? "" : "MISSED");
        }
        std::fflush(stdout);
        delete main;
        forgetWindows();
        settle(now(), now(), 50);
    }
    std::printf("\npeak memory (VmHWM): %.0f MB\n", double(peakMemoryKb()) / 1024.0);
    std::printf("%s\n", allMet ? "all goals met" : "some goals missed");
    return 0;
}
