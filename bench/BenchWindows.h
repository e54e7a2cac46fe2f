#pragma once
// Shared by the window benchmarks: an application that notes when the last repaint ended,
// waiting until the screen has settled, a temporary program folder with one user who signs in
// without the password (the program's own "skip sign-in" setting), and the checks of what the
// windows show against a fresh reading of the ledger file.
#include "entry/uBudgetInput.h"
#include "entry/uPriceInput.h"
#include "entry/uShouZhiInput.h"
#include "entry/uTransInput.h"
#include "mainwin/uMain.h"
#include "mainwin/uProgram.h"
#include "pages/TShouZhiPage.h"
#include "pages/TStatusTotals.h"
#include "platform/Clock.h"
#include "platform/FileDialogs.h"
#include "platform/Messages.h"
#include "platform/TApplication.h"
#include "platform/TDBGrid.h"
#include "platform/TGridModel.h"
#include "platform/TRowSet.h"
#include "platform/TSortProxy.h"
#include "store/Tools.h"
#include "store/uDbMain.h"
#include "store/uMainClass.h"
#include "store/uUser.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QSize>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <sqlite3.h>
#include <time.h>
#include <unistd.h>

namespace BenchWindows {

// The monotonic clock in nanoseconds: the same clock in every process, so that a child process
// can tell its parent when it painted.
inline qint64 now()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// The application, noting when the last repaint (a widget's paint event, or the flush of a
// window to the screen) ended.
class BenchApp : public TApplication {
public:
    using TApplication::TApplication;
    qint64 lastPaintNs = 0;
    int paints = 0;
    // The paints of one widget, when each ended.
    QObject *watched = nullptr;
    QList<qint64> watchedPaints;
    // Every paint event of a widget printed (class, name, time it took, when it ended).
    bool tracePaints = false;
    // While set: the longest event handled (its time, receiver and type).
    bool timeEvents = false;
    qint64 longestEventNs = 0;
    QByteArray longestEvent;
    bool notify(QObject *receiver, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        const bool timing = timeEvents;
        const qint64 begin = tracePaints || timing ? now() : 0;
        // Named before: the receiver may be gone when its event was handled.
        const QByteArray what = timing ? QByteArray(receiver->metaObject()->className()) + ' '
                + receiver->objectName().toUtf8() + " event " + QByteArray::number(int(type))
                                       : QByteArray();
        const bool ok = TApplication::notify(receiver, event);
        if (timing && now() - begin > longestEventNs) {
            longestEventNs = now() - begin;
            longestEvent = what;
        }
        if (type == QEvent::Paint || type == QEvent::UpdateRequest) {
            lastPaintNs = now();
            ++paints;
            if (receiver == watched && type == QEvent::Paint)
                watchedPaints << lastPaintNs;
            if (tracePaints && type == QEvent::Paint)
                std::fprintf(stderr, "  paint %s %s (in %s %s) %.2f ms at %.1f ms\n",
                             receiver->metaObject()->className(), qPrintable(receiver->objectName()),
                             receiver->parent() ? receiver->parent()->metaObject()->className() : "",
                             receiver->parent() ? qPrintable(receiver->parent()->objectName()) : "",
                             double(lastPaintNs - begin) / 1e6, double(lastPaintNs) / 1e6);
        }
        return ok;
    }
};

inline BenchApp *&app()
{
    static BenchApp *a = nullptr;
    return a;
}

// Lets the program run until nothing has been painted for `quietMs`; returns the time from
// `start` to the end of the last repaint (or to the moment the command ended, when later).
inline double settle(qint64 start, qint64 commandEnd, int quietMs = 150)
{
    int seen = app()->paints;
    QElapsedTimer quiet;
    quiet.start();
    QElapsedTimer cap;
    cap.start();
    while (quiet.elapsed() < quietMs && cap.elapsed() < 600000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (app()->paints != seen) {
            seen = app()->paints;
            quiet.restart();
        } else {
            QThread::usleep(500);
        }
    }
    const qint64 end = std::max(commandEnd, app()->lastPaintNs);
    return double(end - start) / 1e6;
}

inline bool copyTree(const QString &from, const QString &to)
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

// Writes a file's data to the disk (and its folder's entry), as a file long in place would be.
inline void syncFile(const QString &path)
{
    QFile f(path);
    if (f.open(QIODevice::ReadWrite)) {
        ::fsync(f.handle());
        f.close();
    }
    const int dir = ::open(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), O_RDONLY | O_DIRECTORY);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

// The entry windows and the data module belong to the main window of a run; a new run makes
// its own.
inline void forgetWindows()
{
    frmShouZhiInput = nullptr;
    frmPriceInput = nullptr;
    frmBudgetInput = nullptr;
    frmTransInput = nullptr;
    frmDbMain = nullptr;
}

// Before the application exists: the offscreen platform when none is named, the desktop's
// settings in `home`, the clock started.
inline void prepareEnvironment(const QTemporaryDir &home)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/config")).toLocal8Bit());
    qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/data")).toLocal8Bit());
    qputenv("XDG_CACHE_HOME", (home.path() + QStringLiteral("/cache")).toLocal8Bit());
}

// Once the application exists: no blinking caret (only the commands repaint), the Chinese
// locale, and message boxes and file dialogs answered without showing.
inline void prepareApplication(BenchApp &application)
{
    app() = &application;
    application.setQuitOnLastWindowClosed(false);
    QApplication::setCursorFlashTime(0);
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    Msg::installTestResponder(true);
    FileDialogs::installTestResponder(true);
}

// Lays out the program folder in `program` from the build's, fixes "today" on 2024-06-15 (the
// generated ledgers end in that year) and registers one user, then starts the program once at
// `size` so the user's files and tables are made; `afterStart` may open pages before the
// windows go. Returns the user's folder, or an empty text when the build's folder is missing.
inline QString makeProgramWithUser(const QTemporaryDir &program, QSize size,
                                   const std::function<void(TfrmMain *)> &afterStart = {})
{
    if (!copyTree(QStringLiteral(MOJUE_LAYOUT_DIR "/config"), program.path() + QStringLiteral("/config"))
        || !copyTree(QStringLiteral(MOJUE_LAYOUT_DIR "/pic"), program.path() + QStringLiteral("/pic"))) {
        std::fprintf(stderr, "no program folder at %s\n", MOJUE_LAYOUT_DIR);
        return QString();
    }
    // The printing faces the build made, as run.sh lays them into a household's program folder.
    if (QFileInfo::exists(QStringLiteral(MOJUE_LAYOUT_DIR "/print-faces"))
        && !copyTree(QStringLiteral(MOJUE_LAYOUT_DIR "/print-faces"), program.path() + QStringLiteral("/print-faces")))
        std::fprintf(stderr, "the printing faces of %s could not be copied\n", MOJUE_LAYOUT_DIR);
    qputenv("MOJUE_APP_DIR", program.path().toLocal8Bit());
    Clock::setFixed(QDateTime(QDate(2024, 6, 15), QTime(10, 0)));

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
    main->resize(size);
    main->show();
    settle(now(), now(), 300);
    const QString userDir = CurrentUser->UserDir;
    if (afterStart)
        afterStart(main);
    delete main;
    forgetWindows();
    return userDir;
}

// ---- what the windows show, against a fresh reading of the ledger file ----

// What a list shows or a fresh reading finds: the number of rows and the sums of their amounts
// in cents (income and expense; the budget page: all its budgets as "expense").
struct Reading {
    qint64 rows = -1;
    qint64 income = 0;
    qint64 expense = 0;
    bool operator==(const Reading &o) const { return rows == o.rows && income == o.income && expense == o.expense; }
    QString text() const { return QStringLiteral("%1 rows, income %2, expense %3").arg(rows).arg(income).arg(expense); }
};

inline qint64 Cents(long double amount)
{
    return qint64(std::llroundl(amount * 100));
}

// A reading of the ledger file on a connection of its own: rows of `table` under `where`.
inline Reading freshReading(const QString &db, const QString &where = QString(),
                            const QString &table = QStringLiteral("shouzhi"))
{
    Reading r;
    sqlite3 *h = nullptr;
    if (sqlite3_open_v2(db.toUtf8().constData(), &h, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(h);
        return r;
    }
    const QString sums = table == QLatin1String("budget")
        ? QStringLiteral("0, total(money_budget)")
        : QStringLiteral(
            "total(case when kind = '收入' then money end), total(case when kind = '支出' then money end)");
    const QByteArray sql = (QStringLiteral("select count(*), ") + sums + QStringLiteral(" from ") + table
                            + (where.isEmpty() ? QString() : QStringLiteral(" where ") + where))
                               .toUtf8();
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v2(h, sql.constData(), -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW) {
        r.rows = sqlite3_column_int64(st, 0);
        r.income = Cents(sqlite3_column_double(st, 1));
        r.expense = Cents(sqlite3_column_double(st, 2));
    }
    sqlite3_finalize(st);
    sqlite3_close(h);
    return r;
}

// The rows a grid shows, added up by their kind and amount.
inline Reading shownRows(TDBGrid *grid, const char *amount = "money")
{
    Reading r;
    TSortProxy *proxy = grid->sortProxy();
    TGridModel *model = grid->dataSource();
    const TRowSet *rows = model ? model->rowSet() : nullptr;
    r.rows = proxy ? proxy->rowCount() : -1;
    if (!rows)
        return r;
    const int kind = model->fieldColumn(QStringLiteral("kind"));
    const int money = model->fieldColumn(QString::fromLatin1(amount));
    long double income = 0, expense = 0;
    for (int shown = 0; money >= 0 && shown < r.rows; ++shown) {
        const int row = proxy->sourceRow(shown);
        const QString k = kind >= 0 ? rows->text(row, kind) : QString();
        const double v = rows->value(row, money).toDouble();
        if (kind < 0 || k == QStringLiteral("支出"))
            expense += v;
        else if (k == QStringLiteral("收入"))
            income += v;
    }
    r.income = Cents(income);
    r.expense = Cents(expense);
    return r;
}

// The status bar's two sums in cents (-1 when a pane shows none).
inline Reading shownPanes(TfrmMain *main, qint64 rows)
{
    Reading r;
    r.rows = rows;
    TStatusTotals *totals = TStatusTotals::Of(main);
    auto cents = [](QLabel *pane) {
        const QVariant v = pane ? pane->property("cents") : QVariant();
        return v.isValid() ? v.toLongLong() : -1;
    };
    r.income = totals ? cents(totals->panShouru) : -1;
    r.expense = totals ? cents(totals->panZhichu) : -1;
    return r;
}

// Waits until the status bar shows both sums (they may be counted on a thread, the panes saying
// so meanwhile); the time from `start` to then in ms, or -1 when they were not shown within 10
// minutes.
inline double waitForSums(TfrmMain *main, qint64 start)
{
    QElapsedTimer cap;
    cap.start();
    while (cap.elapsed() < 600000) {
        const Reading shown = shownPanes(main, 0);
        if (shown.income >= 0 && shown.expense >= 0)
            return double(now() - start) / 1e6;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return -1;
}

inline int &checkFailures()
{
    static int failures = 0;
    return failures;
}

// Compares what is shown with a fresh reading; a difference is told loudly and fails the run.
inline void check(const QString &what, const Reading &shown, const Reading &fresh)
{
    if (shown == fresh)
        return;
    ++checkFailures();
    std::fprintf(stderr, "CHECK FAILED: %s shows %s, a fresh reading finds %s\n", qPrintable(what),
                 qPrintable(shown.text()), qPrintable(fresh.text()));
}

// The ledger page: its rows and its status bar (once both sums are shown) against a fresh reading
// of `where`.
inline void checkLedger(const QString &what, TfrmMain *main, const QString &db, const QString &where = QString())
{
    auto *page = main->findChild<TShouZhiPage *>(QStringLiteral("tabShouZhi"));
    const Reading fresh = freshReading(db, where);
    const Reading rows = shownRows(page->grdShouZhi);
    check(what + QStringLiteral(" (rows)"), rows, fresh);
    // Sums still counted on a thread are checked once shown.
    waitForSums(main, now());
    check(what + QStringLiteral(" (status bar)"), shownPanes(main, rows.rows), fresh);
}

inline QString loadAverage()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromLatin1(f.readAll()).section(QLatin1Char(' '), 0, 2);
}

} // namespace BenchWindows
