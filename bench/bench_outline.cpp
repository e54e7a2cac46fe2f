// Benchmark of the start of a ledger too large to hold whole, in its engine alone: its first rows
// read through the date index on the window's thread, then its outline (row count, amount ranges,
// ids and the first order) read on a thread until the whole ledger takes their place.
//
//   build/bench/bench_outline <ledger file> [runs]      (default: 3 runs)
//
// The file is opened as the program opens it (for reading and writing): give a copy. For each run
// it prints the time the first rows took on the window's thread, the time until the whole ledger
// was shown, and the longest the window's event loop was kept from running meanwhile; then the
// one-minute load of the machine.
#include "platform/TApplication.h"
#include "platform/TDBGrid.h"
#include "platform/TPendingRows.h"
#include "store/uConst.h"
#include "store/uMoney.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>
#include <cstdio>

namespace {

QString Load()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("?");
    return QString::fromLatin1(f.readAll()).section(QLatin1Char(' '), 0, 0);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_outline <ledger file> [runs]\n");
        return 2;
    }
    const QFileInfo ledger(QString::fromLocal8Bit(argv[1]));
    const int runs = argc > 2 ? qMax(1, atoi(argv[2])) : 3;
    for (int run = 1; run <= runs; ++run) {
        TMoney m;
        TDBGrid grid;
        grid.resize(1600, 900);
        m.DatabaseName = ledger.fileName();
        m.DataDir = ledger.absolutePath() + QLatin1Char('/');
        m.DbIniFile = QStringLiteral(MOJUE_LAYOUT_DIR) + QStringLiteral("/config/db.ini");
        m.OpenDatabase();
        m.TableName = QStringLiteral("shouzhi");
        m.TableMode = tmTable;
        m.FieldCount = m.ReadFieldCount();
        m.LoadFieldDefs();
        m.Grid = &grid;
        grid.setDataSource(m.QuerySource);
        const QString loadBefore = Load();
        QElapsedTimer t;
        t.start();
        m.QueryCode = qcAll;
        m.SetDateRangeFilter();
        m.BuildSelect();
        m.OpenQuery();
        m.SetupGridColumns();
        m.DefaultSort();
        const qint64 first = t.elapsed();
        if (!m.ShowsFirstRows()) {
            std::printf("run %d: the ledger is not shown from its first rows (not too large to hold?)\n", run);
            return 1;
        }
        qint64 longestTurn = 0;
        while (m.ShowsFirstRows() && t.elapsed() < 600000) {
            QElapsedTimer turn;
            turn.start();
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            longestTurn = qMax(longestTurn, turn.elapsed());
        }
        const qint64 whole = t.elapsed();
        const TPendingRows *rows = m.Query->pendingRows().get();
        std::printf("run %d: first rows %lld ms (window's thread), whole ledger shown after %lld ms, %d rows; "
                    "longest turn of the event loop %lld ms; load %s before, %s after\n",
                    run, qint64(first), qint64(whole), rows ? rows->rowCount() : -1, qint64(longestTurn),
                    qPrintable(loadBefore), qPrintable(Load()));
        std::fflush(stdout);
    }
    return 0;
}
