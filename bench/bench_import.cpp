// The version 2.0 CSV import as its user runs it: the settings window's "打开文件" and
// "开始导入" on a generated export of a given size, in a program started on a fresh program
// folder. Each run is a process of its own (the peak memory, VmHWM, is the process's), and
// each figure is the median of the runs. Not part of CTest.
//
//     build/bench/bench_import [MB ...] [-runs N]      # defaults: 10 and 100 MB, 3 runs
//
// The export: GBK, ";" between fields, a heading line, about one record in four quoted with a
// doubled quote, dates without leading zeros, 24 expense and 6 income sub-kinds, four payment
// modes, five apply-to persons, notes of a few words. MOJUE_BENCH_CSV_DIR=<folder> keeps the
// generated files there and takes them from there on the next run.
#include "BenchLedger.h"
#include "BenchWindows.h"

#include "admin/uSetup.h"
#include "platform/GbkCodec.h"
#include "platform/TRowSet.h"
#include "store/TSqlConnection.h"

#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <cstdio>
#include <vector>

using namespace BenchWindows;

namespace {

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

QString LoadAverage()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromLatin1(f.readAll()).section(QLatin1Char(' '), 0, 2);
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

// One import in this process: prints "result <open ms> <import ms> <VmHWM kB> <rows>".
int Child(const QString &csv, int argc, char *argv[])
{
    QTemporaryDir home, program;
    prepareEnvironment(home);
    BenchApp application(argc, argv);
    prepareApplication(application);
    if (makeProgramWithUser(program, QSize(1280, 800)).isEmpty())
        return 1;
    TfrmMain *main = Program::CreateStartupWindows();
    main->resize(1280, 800);
    main->show();
    settle(now(), now(), 100);
    TfrmSetup *w = frmSetup;
    w->PrepareShow();
    w->show();
    w->pageSetup->setCurrentWidget(w->tabImport);
    settle(now(), now(), 100);

    FileDialogs::queueAnswer(csv);
    qint64 start = now();
    QTest::mouseClick(w->btnOpenCSV, Qt::LeftButton);
    const double openMs = settle(start, now(), 100);

    Msg::clearShown();
    start = now();
    QTest::mouseClick(w->btnImport, Qt::LeftButton);
    const qint64 end = now();
    const double importMs = double(end - start) / 1e6;
    const QStringList shown = Msg::shownTexts();
    TSqlConnection db;
    db.open(CurrentUser->UserDir + QStringLiteral("zi.vudeva"));
    const qint64 rows = db.select(QStringLiteral("select count(*) from shouzhi"))->text(0, 0).toLongLong();
    db.close();
    if (shown.isEmpty() || !shown.last().contains(QStringLiteral("数据导入完成"))) {
        std::fprintf(stderr, "the import ended with: %s\n", qPrintable(shown.join(QStringLiteral(" / "))));
        return 1;
    }
    std::printf("result %.1f %.1f %ld %lld\n", openMs, importMs, peakMemoryKb(), rows);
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
    if (argc > 2 && qstrcmp(argv[1], "--child") == 0)
        return Child(QString::fromLocal8Bit(argv[2]), argc, argv);

    QCoreApplication app(argc, argv);
    std::vector<int> sizes;
    int runs = 3;
    for (int i = 1; i < argc; ++i) {
        if (qstrcmp(argv[i], "-runs") == 0 && i + 1 < argc)
            runs = std::max(1, atoi(argv[++i]));
        else if (atoi(argv[i]) > 0)
            sizes.push_back(atoi(argv[i]));
    }
    if (sizes.empty())
        sizes = {10, 100};

    QTemporaryDir temp;
    const QString keep = qEnvironmentVariable("MOJUE_BENCH_CSV_DIR");
    const QString folder = keep.isEmpty() ? temp.path() : keep;
    QDir().mkpath(folder);
    std::printf("version 2.0 import through the settings window, median of %d runs (each its own process)\n", runs);
    std::printf("%8s %10s %10s %12s %12s %10s  %s\n", "file", "records", "open ms", "import ms", "rows/s", "VmHWM MB",
                "load average of each run");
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
        std::vector<double> open, import, hwm;
        QStringList loads;
        qint64 rows = 0;
        for (int run = 0; run < runs; ++run) {
            loads << LoadAverage();
            QProcess child;
            child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child"), csv});
            if (!child.waitForFinished(-1) || child.exitCode() != 0) {
                std::fprintf(stderr, "run %d of %d MB failed\n", run + 1, mb);
                return 1;
            }
            const QList<QByteArray> words = child.readAllStandardOutput().trimmed().split('\n').last().split(' ');
            if (words.size() != 5 || words.at(0) != "result") {
                std::fprintf(stderr, "run %d of %d MB printed no result\n", run + 1, mb);
                return 1;
            }
            open.push_back(words.at(1).toDouble());
            import.push_back(words.at(2).toDouble());
            hwm.push_back(words.at(3).toDouble() / 1024.0);
            rows = words.at(4).toLongLong();
        }
        if (records > 0 && rows != records) {
            std::fprintf(stderr, "%lld rows stored of %lld records\n", rows, records);
            return 1;
        }
        const double ms = Median(import);
        std::printf("%6d MB %10lld %10.0f %12.0f %12.0f %10.0f  %s\n", mb, rows, Median(open), ms,
                    ms > 0 ? double(rows) / ms * 1000.0 : 0.0, Median(hwm),
                    qPrintable(loads.join(QStringLiteral(", "))));
        std::fflush(stdout);
    }
    return 0;
}
