#include "mainwin/uProgram.h"

#include "admin/uAbout.h"
#include "admin/uBackup.h"
#include "admin/uFeedback.h"
#include "admin/uSetup.h"
#include "admin/uThanks.h"
#include "entry/uBudgetInput.h"
#include "entry/uPriceInput.h"
#include "entry/uShouZhiInput.h"
#include "entry/uTransInput.h"
#include "mainwin/uMain.h"
#include "mainwin/uNewUser.h"
#include "pages/TShouZhiPage.h"
#include "pages/TStatusTotals.h"
#include "plans/uPlanInput.h"
#include "plans/uPlanWindow.h"
#include "platform/Messages.h"
#include "platform/Modal.h"
#include "platform/TApplication.h"
#include "platform/TDBGrid.h"
#include "platform/TGridModel.h"
#include "platform/TRowSet.h"
#include "platform/TSingleInstance.h"
#include "store/TIntent.h"
#include "store/TUserRegistry.h"
#include "store/Tools.h"
#include "store/uDbMain.h"
#include "store/uRecovery.h"

#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QLibraryInfo>
#include <QLocale>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>
#include <QTranslator>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <time.h>
#include <unistd.h>

namespace Program {

bool InstallChineseQtTexts(QCoreApplication &app)
{
    auto *translator = new QTranslator(&app);
    if (!translator->load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    return app.installTranslator(translator);
}

bool RefusedAsSecondInstance(TSingleInstance &guard)
{
    guard.SetProgramFolder(GetAppDir());
    if (guard.Acquire())
        return false;
    switch (guard.LastRefusal()) {
    case TSingleInstance::Refusal::FolderInUse:
        Msg::warning(QStringLiteral("墨蕨账簿已经在使用这个程序文件夹（可能是另一个登录会话或桌面中打开的），"
                                    "同一个程序文件夹同时只能运行一个墨蕨账簿。\r\n请先关闭那里的墨蕨账簿，"
                                    "再启动本程序。\r\n\r\n程序文件夹：%1")
                         .arg(QDir::toNativeSeparators(GetAppDir())));
        break;
    case TSingleInstance::Refusal::FolderLockFailed:
        Msg::warning(QStringLiteral("无法在程序文件夹中打开运行锁文件“%1”（它不能被创建，或者不是一个普通文件），"
                                    "不能确认没有另一个墨蕨账簿在使用这个文件夹，所以本程序没有启动。")
                         .arg(QDir::toNativeSeparators(guard.FolderLockPath())));
        break;
    default:
        guard.NotifyRunning();
        TfrmMain::acOnlyOne1AlreadyExist();
        break;
    }
    return true;
}

void RecoverUnfinishedChanges()
{
    Recovery::RegisterAll();
    for (const QString &text : TIntent::RecoverAll(GetAppDir()))
        Msg::information(text, nullptr, Msg::KeepOnTop);
    // Then the user registry, before anything reads users.ini: what killed registrations left
    // is cleared, and a damaged users.ini is rebuilt from the user folders.
    UserRegistry::ClearLeftovers(GetAppDir());
    const QString registry = UserRegistry::Check(GetAppDir());
    if (!registry.isEmpty())
        Msg::warning(registry, nullptr, Msg::KeepOnTop);
}

TfrmMain *CreateStartupWindows()
{
    auto *frmMain = new TfrmMain;
    new TfrmNewUser(frmMain);
    frmDbMain = new TfrmDbMain(frmMain);
    frmDbMain->imageMain16 = StandardImages(16);
    frmDbMain->imageMain32 = StandardImages(32);
    InstallSetup(frmMain);
    frmShouZhiInput = new TfrmShouZhiInput(frmMain);
    frmTransInput = new TfrmTransInput(frmMain);
    frmBudgetInput = new TfrmBudgetInput(frmMain);
    frmPlan = new TfrmPlan(frmMain);
    frmPlanInput = new TfrmPlanInput(frmMain);
    frmPriceInput = new TfrmPriceInput(frmMain);
    frmBackup = new TfrmBackup(frmMain);
    frmMain->Services.ApplyPendingRestore = [] { TfrmBackup::ApplyPendingRestore(); };
    frmMain->Services.ShowBackup = [] {
        if (frmBackup)
            Modal::Exec(*frmBackup);
    };
    AttachCommandWindows(frmMain);
    return frmMain;
}

TfrmSetup *InstallSetup(TfrmMain *frmMain)
{
    frmSetup = new TfrmSetup(frmMain);
    frmMain->Services.ShowSetup = [frmMain] {
        if (!frmSetup)
            return;
        frmSetup->Execute();
        // The files under the pages were replaced: every page is opened again as at sign-in.
        if (frmSetup->Restored)
            frmMain->ReopenUserPages();
    };
    frmMain->UpdateServiceActions();
    return frmSetup;
}

void AttachCommandWindows(TfrmMain *frmMain)
{
    frmMain->Services.ShowAbout = [frmMain] { TfrmAbout::Execute(frmMain); };
    frmMain->Services.ShowThanks = [frmMain] { TfrmThanks::Execute(frmMain); };
    frmMain->Services.ShowFeedback = [frmMain] { TfrmFeedback::Execute(frmMain); };
    frmMain->UpdateServiceActions();
}

namespace {

qint64 MonotonicNs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

QString PaneCents(const QLabel *pane)
{
    const QVariant cents = pane ? pane->property("cents") : QVariant();
    return cents.isValid() ? QString::number(cents.toLongLong()) : QStringLiteral("-");
}

// The rows of the ledger grid and their income and expense added up, in cents.
QString RowsAddedUp(TDBGrid *grid)
{
    TGridModel *model = grid->dataSource();
    const TRowSet *rows = model ? model->rowSet() : nullptr;
    if (!rows)
        return QStringLiteral("rows=0 income=0 expense=0");
    const int kind = model->fieldColumn(QStringLiteral("kind"));
    const int money = model->fieldColumn(QStringLiteral("money"));
    long double income = 0, expense = 0;
    for (int r = 0; kind >= 0 && money >= 0 && r < rows->rowCount(); ++r) {
        const QString k = rows->text(r, kind);
        if (k == QStringLiteral("收入"))
            income += rows->value(r, money).toDouble();
        else if (k == QStringLiteral("支出"))
            expense += rows->value(r, money).toDouble();
    }
    return QStringLiteral("rows=%1 income=%2 expense=%3")
        .arg(rows->rowCount())
        .arg(qint64(std::llround(double(income * 100))))
        .arg(qint64(std::llround(double(expense * 100))));
}

} // namespace

void ReportLedgerPaint(TfrmMain *frmMain)
{
    struct State {
        QPointer<TfrmMain> main;
        QPointer<TDBGrid> grid;
        qint64 first = 0;      // the grid's first paint with rows
        qint64 firstEmpty = 0; // its first paint (an empty ledger has no rows to show)
        qint64 last = 0;
        qint64 tick = 0; // the last run of the timer below
        qint64 held = 0; // the longest the window's thread went without running it
        bool told = false;
        bool sumsTold = false;
        int rowsShown = -1; // the grid's rows as last told
    };
    auto state = std::make_shared<State>();
    state->main = frmMain;
    TApplication::setPaintObserver([state](QObject *receiver, QEvent::Type type) {
        state->last = MonotonicNs();
        if (state->first != 0 || type != QEvent::Paint || !state->main)
            return;
        if (!state->grid) {
            auto *page = state->main->findChild<TShouZhiPage *>(QStringLiteral("tabShouZhi"));
            if (!page || !page->grdShouZhi)
                return;
            state->grid = page->grdShouZhi;
        }
        if (receiver != state->grid->viewport())
            return;
        if (state->firstEmpty == 0)
            state->firstEmpty = state->last;
        if (state->grid->model()->rowCount() > 0)
            state->first = state->last;
    });
    auto *timer = new QTimer(frmMain);
    timer->setInterval(10);
    // Only the first paint: the rows are not waited for (a ledger too large to hold).
    const bool paintOnly = qgetenv(ReportPaintVariable) == "painted";
    QObject::connect(timer, &QTimer::timeout, frmMain, [state, timer, frmMain, paintOnly] {
        const qint64 tick = MonotonicNs();
        state->held = std::max(state->held, tick - state->tick);
        state->tick = tick;
        if (state->told && state->grid && state->grid->model()->rowCount() != state->rowsShown) {
            // The rows shown after the paint (a ledger too large to hold shows its first rows at
            // once and the rest when they are there).
            state->rowsShown = state->grid->model()->rowCount();
            std::printf("rows shown at=%lld rows=%d\n", static_cast<long long>(tick), state->rowsShown);
            std::fflush(stdout);
        }
        if (state->told && !state->sumsTold) {
            // The status sums, once shown (a ledger too large to hold counts them on a thread).
            TStatusTotals *totals = TStatusTotals::Of(frmMain);
            const QString income = PaneCents(totals ? totals->panShouru : nullptr);
            const QString expense = PaneCents(totals ? totals->panZhichu : nullptr);
            if (income != QStringLiteral("-") && expense != QStringLiteral("-")) {
                state->sumsTold = true;
                std::printf("sums at=%lld income=%s expense=%s\n", static_cast<long long>(tick), qPrintable(income),
                            qPrintable(expense));
                std::fflush(stdout);
            }
        }
        if (state->told || state->firstEmpty == 0 || MonotonicNs() - state->last < 150000000)
            return;
        state->told = true;
        timer->stop();
        TApplication::setPaintObserver({});
        TStatusTotals *totals = TStatusTotals::Of(frmMain);
        TDBGrid *grid = state->grid;
        std::printf("painted first=%lld settled=%lld rows=%d income=%s expense=%s view=%s held=%lld\n",
                    static_cast<long long>(state->first != 0 ? state->first : state->firstEmpty),
                    static_cast<long long>(state->last), grid ? grid->model()->rowCount() : -1,
                    qPrintable(PaneCents(totals ? totals->panShouru : nullptr)),
                    qPrintable(PaneCents(totals ? totals->panZhichu : nullptr)),
                    totals ? totals->lblDateRange->text().toUtf8().constData() : "-",
                    static_cast<long long>(state->held));
        std::fflush(stdout);
        if (!paintOnly) {
            if (grid && grid->dataSource())
                grid->dataSource()->waitForRows();
            const qint64 all = MonotonicNs();
            std::printf("rows at=%lld %s\n", static_cast<long long>(all),
                        grid ? qPrintable(RowsAddedUp(grid)) : "rows=-1 income=- expense=-");
            std::fflush(stdout);
        }
        // From then on the window's thread is watched the same way: asked "held", the program
        // tells the longest it was held since the page settled or since it was last asked.
        state->held = 0;
        state->tick = MonotonicNs();
        timer->start();
        // Then the program ends when asked.
        auto *input = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, frmMain);
        QObject::connect(input, &QSocketNotifier::activated, frmMain, [frmMain, input, state] {
            char buffer[256];
            const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
            const QByteArray said = got > 0 ? QByteArray(buffer, int(got)) : QByteArray();
            if (said.contains("sums")) {
                TStatusTotals *totals = TStatusTotals::Of(frmMain);
                std::printf("sums now=%lld income=%s expense=%s\n", static_cast<long long>(MonotonicNs()),
                            qPrintable(PaneCents(totals ? totals->panShouru : nullptr)),
                            qPrintable(PaneCents(totals ? totals->panZhichu : nullptr)));
                std::fflush(stdout);
            }
            if (said.contains("held")) {
                std::printf("held %lld\n", static_cast<long long>(state->held));
                std::fflush(stdout);
                state->held = 0;
            }
            if (got <= 0 || said.contains("quit")) {
                input->setEnabled(false);
                frmMain->close();
            }
        });
    });
    state->tick = MonotonicNs();
    timer->start();
}

} // namespace Program
