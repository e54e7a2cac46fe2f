// The version 2.0 CSV import as its user runs it: in a program started on a fresh program folder
// whose ledger already holds generated entries (100,000 by default, shown on the ledger page as
// the program shows them after its start), the settings window's "打开文件" and "开始导入" on a
// generated export of a given size, then the window closed and the ledger page shown again: its
// first paint, and the time until it shows the whole ledger with both status-bar sums (a ledger
// too large to hold first shows its first rows, then its outline read on a thread).
// Each run is a process of its own (the peak memory, VmHWM, is the process's), and each figure
// is the median of the runs. The ledger page after the import is checked against a fresh
// reading of the ledger file (the number of rows, and the income and expense sums in the rows
// shown and in the status bar): a difference is printed as "CHECK FAILED" and the benchmark
// ends with exit code 1. Not part of CTest.
//
//     build/bench/bench_import [MB ...] [-runs N] [-ledger ROWS]   # defaults: 10 and 100 MB, 3 runs,
//                                                                  # 100000 rows (0: an empty ledger)
//
// The export: GBK, ";" between fields, a heading line, about one record in four quoted with a
// doubled quote, dates without leading zeros, 24 expense and 6 income sub-kinds, four payment
// modes, five apply-to persons, notes of a few words. MOJUE_BENCH_CSV_DIR=<folder> keeps the
// generated files (and the ledger the imports start from) there and takes them from there on the
// next run.
#include "BenchLedger.h"
#include "BenchWindows.h"

#include "admin/uSetup.h"
#include "platform/GbkCodec.h"
#include "platform/Modal.h"
#include "platform/StepPoint.h"
#include "platform/TPendingRows.h"
#include "store/TCsvImport.h"

#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <vector>

using namespace BenchWindows;

namespace {

// When the import's steps ended (nanoseconds, BenchWindows::now): the last slice of rows, each
// index made again, the commit.
qint64 g_rowsEnd = 0, g_indexesEnd = 0, g_committed = 0;
int g_indexesMade = 0;
void NoteStep(const char *name)
{
    if (qstrcmp(name, "import rows inserted") == 0) {
        g_rowsEnd = now();
    } else if (qstrcmp(name, "import index made") == 0) {
        g_indexesEnd = now();
        ++g_indexesMade;
    } else if (qstrcmp(name, "import committed") == 0) {
        g_committed = now();
    }
}

// Lets the program run until the ledger page shows the whole ledger: the grid holds its `rows`
// rows (not only the first rows of a ledger too large to hold, shown while its outline is on its
// way) and the status bar shows both sums. The time from `start` to then in ms; -1 after 10 minutes.
// The times until the rows, and until the sums, were first there in *rowsMs and *sumsMs.
double waitForWholePage(TfrmMain *main, qint64 start, qint64 rows, double *rowsMs, double *sumsMs)
{
    *rowsMs = *sumsMs = -1;
    auto *page = main->findChild<TShouZhiPage *>(QStringLiteral("tabShouZhi"));
    QElapsedTimer cap;
    cap.start();
    while (cap.elapsed() < 600000) {
        const TGridModel *model = page->grdShouZhi->dataSource();
        const TPendingRows *pending = model ? model->pendingRows() : nullptr;
        const TSortProxy *proxy = page->grdShouZhi->sortProxy();
        const Reading sums = shownPanes(main, 0);
        const bool allRows = model && !(pending && pending->isFirstRows()) && proxy && proxy->rowCount() == rows;
        const bool bothSums = sums.income >= 0 && sums.expense >= 0;
        if (allRows && *rowsMs < 0)
            *rowsMs = double(now() - start) / 1e6;
        if (bothSums && *sumsMs < 0)
            *sumsMs = double(now() - start) / 1e6;
        if (allRows && bothSums)
            return double(now() - start) / 1e6;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return -1;
}

// Writes an export of about `megabytes` MB; returns the number of records.
qint64 WriteExport(const QString &path, int megabytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return -1;
    const QStringList expense{"早餐",   "午餐", "晚餐", "零食", "水果", "蔬菜", "肉类", "粮油",
                              "日用品", "衣服", "鞋帽", "话费", "网费", "电费", "水费", "燃气",
                              "房租",   "物业", "交通", "打车", "加油", "医药", "书报", "娱乐"};
    const QStringList income{"工资", "奖金", "利息", "红包", "兼职", "其他"};
    const QStringList paymodes{"现金", "信用卡", "借记卡", "消费卡"};
    const QStringList persons{"本人", "全家", "爸爸", "妈妈", "孩子"};
    const QStringList notes{"无", "超市购物", "和同事一起", "网上买的", "周末", "去\"老地方\"吃", "无", "月初"};
    QByteArray block;
    const qint64 limit = qint64(megabytes) * 1000 * 1000;
    qint64 written = 0, records = 0;
    block += GbkCodec::encode(QStringLiteral("日期;类别;大类;小类;金额;支付方式;分配到;说明\r\n"));
    GbkCodec::Encoder encoder;
    while (written + block.size() < limit) {
        const qint64 i = records++;
        const bool isIncome = i % 7 == 3;
        const QString kind = isIncome ? QStringLiteral("收入") : QStringLiteral("支出");
        const QString sub = isIncome ? income.at(i % income.size()) : expense.at((i * 7) % expense.size());
        const QString big = isIncome ? QStringLiteral("收入") : QStringLiteral("日常");
        const QString amount = QString::number(isIncome ? (i % 5000) + 100 : -((i % 997) + 1) / 4.0, 'f', 2);
        const QString date = QStringLiteral("%1-%2-%3").arg(2000 + i % 20).arg(1 + (i / 28) % 12).arg(1 + i % 28);
        QString note = notes.at(i % notes.size());
        QString line;
        if (i % 4 == 1) {
            note.replace(QLatin1Char('"'), QStringLiteral("\"\""));
            line = QStringLiteral("\"%1\";\"%2\";\"%3\";\"%4\";\"%5\";\"%6\";\"%7\";\"%8\"\r\n")
                       .arg(date, kind, big, sub, amount, paymodes.at(i % 4), persons.at(i % 5), note);
        } else {
            line = QStringLiteral("%1;%2;%3;%4;%5;%6;%7;%8\r\n")
                       .arg(date, kind, big, sub, amount, paymodes.at(i % 4), persons.at(i % 5), note);
        }
        block += encoder.encode(line);
        if (block.size() > (1 << 20)) {
            written += file.write(block);
            block.clear();
        }
    }
    written += file.write(block);
    return file.flush() ? records : -1;
}

// One import in this process, into a ledger holding the rows of `ledger` (made there with
// `ledgerRows` generated entries when it does not exist yet; none when ledgerRows is 0): prints
// "result <open ms> <import ms> <reload ms> <VmHWM kB after the import> <VmHWM kB with the page
// shown, before the checks read every row> <rows> <checks failed> <VmRSS kB of the page shown>
// <ms reading and inserting rows> <ms making the indexes again> <ms of the rest of the import>
// <ms from the window's closing until the ledger page shows the whole ledger with its sums> <ms until
// it shows every row> <ms until it shows both sums> <the longest ms the window waited for its events
// during the import>".
int Child(const QString &csv, const QString &ledger, int ledgerRows, int argc, char *argv[])
{
    QTemporaryDir home, program;
    prepareEnvironment(home);
    BenchApp application(argc, argv);
    prepareApplication(application);
    const QString userDir = makeProgramWithUser(program, QSize(1280, 800));
    if (userDir.isEmpty())
        return 1;
    const QString db = userDir + QStringLiteral("zi.vudeva");
    if (ledgerRows > 0) {
        if (QFileInfo::exists(ledger)) {
            QFile::remove(db);
            if (!QFile::copy(ledger, db)) {
                std::fprintf(stderr, "cannot copy %s\n", qPrintable(ledger));
                return 1;
            }
            QFile(db).setPermissions(QFile(db).permissions() | QFileDevice::WriteOwner);
        } else {
            buildLedger(db, ledgerRows);
            QFile::copy(db, ledger);
        }
        syncFile(db);
    }
    // The rows the ledger holds after the import: those before and the file's records.
    const qint64 rowsBefore = std::max<qint64>(freshReading(db).rows, 0);
    qint64 records = -1; // the heading is no record
    {
        CsvImport::TCsvLines lines(csv);
        QByteArray line;
        qint64 number = 0;
        while (lines.Next(line, number))
            ++records;
    }
    TfrmMain *main = Program::CreateStartupWindows();
    main->resize(1280, 800);
    main->show();
    settle(now(), now(), 100);
    // Every row of the ledger in memory, as a while after the start.
    auto *page = main->findChild<TShouZhiPage *>(QStringLiteral("tabShouZhi"));
    if (TGridModel *model = page->grdShouZhi->dataSource())
        model->waitForRows();
    settle(now(), now(), 100);

    // The settings window, run by its command: "打开文件", "开始导入", then closed.
    double openMs = 0, importMs = 0;
    qint64 closedAt = 0, importStart = 0;
    long importPeak = 0;
    qint64 longestWaitMs = 0;
    QStringList shown;
    Modal::SetTestRunner([&](QDialog &dialog) {
        TfrmSetup *w = frmSetup;
        if (&dialog != w)
            return int(QDialog::Rejected);
        w->pageSetup->setCurrentWidget(w->tabImport);
        settle(now(), now(), 100);
        FileDialogs::queueAnswer(csv);
        qint64 start = now();
        QTest::mouseClick(w->btnOpenCSV, Qt::LeftButton);
        openMs = settle(start, now(), 100);
        Msg::clearShown();
        start = now();
        importStart = start;
        StepPoint::setHook(NoteStep);
        // How long the window waits at most for its events while the import runs: a timer of
        // 10 ms notes the longest time between two of its turns.
        QTimer beat;
        beat.setInterval(10);
        QElapsedTimer sinceBeat;
        sinceBeat.start();
        QObject::connect(&beat, &QTimer::timeout, [&] {
            const qint64 gap = sinceBeat.restart();
            longestWaitMs = std::max(longestWaitMs, gap);
        });
        beat.start();
        QTest::mouseClick(w->btnImport, Qt::LeftButton);
        beat.stop();
        longestWaitMs = std::max(longestWaitMs, sinceBeat.elapsed()); // the last stretch, to the import's end
        StepPoint::setHook(nullptr);
        importMs = double(now() - start) / 1e6;
        importPeak = peakMemoryKb();
        shown = Msg::shownTexts();
        closedAt = now();
        return int(QDialog::Rejected);
    });
    main->RunAction(QStringLiteral("actFuncSetup"));
    const double reloadMs = settle(closedAt, now());
    Modal::SetTestRunner(nullptr);
    // The page whole: every row of the ledger in the grid (no longer only the first rows of a
    // ledger too large to hold, shown while its outline is read) and both sums in the status bar.
    double wholeRowsMs = -1, sumsMs = -1;
    const double wholeMs = waitForWholePage(main, closedAt, rowsBefore + records, &wholeRowsMs, &sumsMs);
    if (shown.isEmpty() || !shown.last().contains(QStringLiteral("数据导入完成"))) {
        std::fprintf(stderr, "the import ended with: %s\n", qPrintable(shown.join(QStringLiteral(" / "))));
        return 1;
    }
    // The page as it stays, before the checks below read every row: what it holds once what it
    // reads on threads is there (the memory no longer growing for a second, at most 30 s).
    long pageNow = currentMemoryKb();
    for (int still = 0, waited = 0; still < 4 && waited < 120; ++waited) {
        settle(now(), now(), 250);
        const long rss = currentMemoryKb();
        still = rss - pageNow < 1024 ? still + 1 : 0;
        pageNow = rss;
    }
    const long pagePeak = peakMemoryKb();
    checkLedger(QStringLiteral("the ledger page after the import"), main, db);
    const Reading fresh = freshReading(db);
    // The import's steps: reading and inserting the rows, making the indexes again, the rest
    // (the pick lists, the record, the commit and the merge into list.ini).
    const double rowsMs = double(g_rowsEnd - importStart) / 1e6;
    const double indexesMs = g_indexesMade > 0 ? double(g_indexesEnd - g_rowsEnd) / 1e6 : 0.0;
    const double restMs = importMs - rowsMs - indexesMs;
    std::printf("result %.1f %.1f %.1f %ld %ld %lld %d %ld %.1f %.1f %.1f %.1f %.1f %.1f %lld\n", openMs, importMs,
                reloadMs, importPeak, pagePeak, static_cast<long long>(fresh.rows), checkFailures(), pageNow, rowsMs,
                indexesMs, restMs, wholeMs, wholeRowsMs, sumsMs, static_cast<long long>(longestWaitMs));
    std::fflush(stdout);
    // The windows go with the process; the folders (the ledger of several hundred MB among
    // them) are removed first.
    home.remove();
    program.remove();
    std::_Exit(0);
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc > 4 && qstrcmp(argv[1], "--child") == 0)
        return Child(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]), atoi(argv[4]), argc, argv);

    QCoreApplication app(argc, argv);
    std::vector<int> sizes;
    int runs = 3;
    int ledgerRows = 100000;
    for (int i = 1; i < argc; ++i) {
        if (qstrcmp(argv[i], "-runs") == 0 && i + 1 < argc)
            runs = std::max(1, atoi(argv[++i]));
        else if (qstrcmp(argv[i], "-ledger") == 0 && i + 1 < argc)
            ledgerRows = std::max(0, atoi(argv[++i]));
        else if (atoi(argv[i]) > 0)
            sizes.push_back(atoi(argv[i]));
    }
    if (sizes.empty())
        sizes = {10, 100};

    QTemporaryDir temp;
    const QString keep = qEnvironmentVariable("MOJUE_BENCH_CSV_DIR");
    const QString folder = keep.isEmpty() ? temp.path() : keep;
    QDir().mkpath(folder);
    // The ledger the imports start from, made by the first run.
    const QString ledger = QStringLiteral("%1/ledger-%2.db").arg(folder).arg(ledgerRows);
    std::printf("version 2.0 import through the settings window into a ledger of %d entries, median of %d runs "
                "(each its own process)\n",
                ledgerRows, runs);
    std::printf("%8s %10s %10s %12s %12s %12s %12s %12s %12s  %s\n", "file", "records", "open ms", "import ms",
                "rows/s", "reload ms", "VmHWM import", "VmHWM page", "page VmRSS",
                "load average at the start of each run");
    int failures = 0;
    for (const int mb : sizes) {
        const QString csv = QStringLiteral("%1/export20-%2MB.csv").arg(folder).arg(mb);
        qint64 records = 0;
        if (!QFileInfo::exists(csv)) {
            records = WriteExport(csv, mb);
            if (records < 0) {
                std::fprintf(stderr, "cannot write %s\n", qPrintable(csv));
                return 1;
            }
        }
        QList<double> open, import, reload, hwm, hwmEnd, pageMb, rowsMs, indexesMs, restMs, wholeMs, wholeRowsMs,
            sumsMs, waitMs;
        QStringList loads;
        qint64 rows = 0;
        for (int run = 0; run < runs; ++run) {
            loads << loadAverage();
            QProcess child;
            child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            child.start(QCoreApplication::applicationFilePath(),
                        {QStringLiteral("--child"), csv, ledger, QString::number(ledgerRows)});
            if (!child.waitForFinished(-1) || child.exitCode() != 0) {
                std::fprintf(stderr, "run %d of %d MB failed\n", run + 1, mb);
                return 1;
            }
            const QList<QByteArray> words = child.readAllStandardOutput().trimmed().split('\n').last().split(' ');
            if (words.size() != 16 || words.at(0) != "result") {
                std::fprintf(stderr, "run %d of %d MB printed no result\n", run + 1, mb);
                return 1;
            }
            open << words.at(1).toDouble();
            import << words.at(2).toDouble();
            reload << words.at(3).toDouble();
            hwm << words.at(4).toDouble() / 1024.0;
            hwmEnd << words.at(5).toDouble() / 1024.0;
            rows = words.at(6).toLongLong();
            failures += words.at(7).toInt();
            pageMb << words.at(8).toDouble() / 1024.0;
            rowsMs << words.at(9).toDouble();
            indexesMs << words.at(10).toDouble();
            restMs << words.at(11).toDouble();
            wholeMs << words.at(12).toDouble();
            wholeRowsMs << words.at(13).toDouble();
            sumsMs << words.at(14).toDouble();
            waitMs << words.at(15).toDouble();
            if (words.at(12).toDouble() < 0) {
                std::fprintf(stderr, "CHECK FAILED: run %d of %d MB: the ledger page never showed the whole ledger\n",
                             run + 1, mb);
                ++failures;
            }
        }
        if (records > 0 && rows != records + ledgerRows) {
            std::fprintf(stderr, "CHECK FAILED: %lld rows in the ledger after importing %lld records into %d\n",
                         static_cast<long long>(rows), static_cast<long long>(records), ledgerRows);
            ++failures;
        }
        const double ms = median(import);
        std::printf("%6d MB %10lld %10.0f %12.0f %12.0f %12.0f %9.0f MB %9.0f MB %9.0f MB  %s\n", mb,
                    static_cast<long long>(rows - ledgerRows), median(open), ms,
                    ms > 0 ? double(rows - ledgerRows) / ms * 1000.0 : 0.0, median(reload), median(hwm), median(hwmEnd),
                    median(pageMb), qPrintable(loads.join(QStringLiteral(", "))));
        std::printf("%8s the import's steps: rows read and inserted %.0f ms, indexes made again %.0f ms, "
                    "pick lists, record and commit %.0f ms; the longest the window waited for its events %.0f ms\n",
                    "", median(rowsMs), median(indexesMs), median(restMs), median(waitMs));
        std::printf("%8s the ledger page after the window closed: first paint %.0f ms, every row %.0f ms, both sums "
                    "%.0f ms, the whole ledger with its sums %.0f ms; the import and the whole page %.0f ms\n",
                    "", median(reload), median(wholeRowsMs), median(sumsMs), median(wholeMs),
                    median(import) + median(wholeMs));
        std::fflush(stdout);
    }
    if (failures > 0) {
        std::printf("CHECK FAILED: the ledger page showed other rows or sums than a fresh reading after %d imports\n",
                    failures);
        return 1;
    }
    std::printf("the ledger page after every import equals a fresh reading\n");
    return 0;
}
