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

QElapsedTimer g_clock;

// The application, noting when the last repaint (a widget's paint event, or the flush of a
// window to the screen) ended.
class BenchApp : public TApplication {
public:
    using TApplication::TApplication;
    qint64 lastPaintNs = 0;
    int paints = 0;
    bool notify(QObject *receiver, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        const bool ok = TApplication::notify(receiver, event);
        if (type == QEvent::Paint || type == QEvent::UpdateRequest) {
            lastPaintNs = g_clock.nsecsElapsed();
            ++paints;
        }
        return ok;
    }
};

BenchApp *g_app = nullptr;

qint64 now() { return g_clock.nsecsElapsed(); }

// Lets the program run until nothing has been painted for `quietMs`; returns the time from
// `start` to the end of the last repaint (or to the moment the command ended, when later).
double settle(qint64 start, qint64 commandEnd, int quietMs = 150)
{
    int seen = g_app->paints;
    QElapsedTimer quiet;
    quiet.start();
    QElapsedTimer cap;
    cap.start();
    while (quiet.elapsed() < quietMs && cap.elapsed() < 600000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (g_app->paints != seen) {
            seen = g_app->paints;
            quiet.restart();
        } else {
            QThread::usleep(500);
        }
    }
    const qint64 end = std::max(commandEnd, g_app->lastPaintNs);
    return double(end - start) / 1e6;
}

bool copyTree(const QString &from, const QString &to)
{
    QDir().mkpath(to);
    QDirIterator it(from, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString src = it.next();
        const QString dst = to + QLatin1Char('/') + QDir(from).relativeFilePath(src);
        if (it.fileInfo().isDir()) {
            QDir().mkpath(dst);
        } else if (!QFile::copy(src, dst)) {
            return false;
        } else {
            QFile(dst).setPermissions(QFile(src).permissions() | QFileDevice::WriteOwner);
        }
    }
    return true;
}

void forgetWindows()
{
    frmShouZhiInput = nullptr;
    frmPriceInput = nullptr;
    frmBudgetInput = nullptr;
    frmTransInput = nullptr;
    frmDbMain = nullptr;
}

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
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/config")).toLocal8Bit());
    qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/data")).toLocal8Bit());
    g_clock.start();
    BenchApp app(argc, argv);
    g_app = &app;
    app.setQuitOnLastWindowClosed(false);
    QApplication::setCursorFlashTime(0); // no blinking caret: only the commands repaint
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    Msg::installTestResponder(true);
    FileDialogs::installTestResponder(true);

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
    if (!copyTree(QStringLiteral(MOJUE_LAYOUT_DIR "/config"), program.path() + QStringLiteral("/config"))
        || !copyTree(QStringLiteral(MOJUE_LAYOUT_DIR "/pic"), program.path() + QStringLiteral("/pic"))) {
        std::fprintf(stderr, "no program folder at %s\n", MOJUE_LAYOUT_DIR);
        return 1;
    }
    qputenv("MOJUE_APP_DIR", program.path().toLocal8Bit());
    const QDate today(2024, 6, 15);
    Clock::setFixed(QDateTime(today, QTime(10, 0)));

    QString userDir;
    {
        TfrmMain *main = Program::CreateStartupWindows();
        TUser *u = CurrentUser;
        u->UserID = 1;
        u->NickName = QStringLiteral("测试用户");
        u->Email = QStringLiteral("ceshi@example.com");
        u->PwdMD5 = QStringLiteral("e10adc3949ba59abbe56e057f20f883e");
        u->UserDir = AppMain->UsersDir + QStringLiteral("user1/");
        u->MyIni = u->UserDir + QStringLiteral("my.ini");
        u->ListIni = u->UserDir + QStringLiteral("list.ini");
        u->ChartIni = u->UserDir + QStringLiteral("chart.ini");
        u->PlanIni = u->UserDir + QStringLiteral("plan.ini");
        u->CreateUserDir();
        u->SaveToMyIni();
        u->SaveToUsersIni(AppMain->UsersIni);
        AppMain->SetUserCount(1);
        WriteIniBool(AppMain->UsersIni, QStringLiteral("login"), QStringLiteral("skiplogin"), true);
        WriteIniString(AppMain->UsersIni, QStringLiteral("login"), QStringLiteral("lastlogin"), u->NickName);
        // One start makes the user's files and tables.
        main->resize(1200, 800);
        main->show();
        settle(now(), now(), 300);
        userDir = CurrentUser->UserDir;
        delete main;
        forgetWindows();
    }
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
