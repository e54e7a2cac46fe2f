// The settings window's heavy work on a large ledger: the version 2.0 import of 100 000
// records (file generated here), and a backup and a restore of the user's files with a
// ledger of 100 000 rows. Prints the figures; not part of CTest.
//
//     build/bench/bench_setup [records] [runs]      # defaults: 100000 records, 3 runs
#include "platform/GbkCodec.h"
#include "platform/TRowSet.h"
#include "store/TCsvImport.h"
#include "store/TSqlConnection.h"
#include "store/TTransaction.h"
#include "store/TUserBackup.h"
#include "store/Tools.h"
#include "store/uMoney.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Takes the vector by value, so sorting leaves the caller's figures in run order. With an even
// count it returns the upper of the two middle values: for 4 runs, index 2, the third smallest.
double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// A user folder with the shipped db.ini and bakfile.ini's files, and an empty ledger table.
QString MakeUser(const QString &root)
{
    // The path ends in a slash because callers append bare file names to it.
    const QString user = root + QStringLiteral("/users/user1/");
    QDir().mkpath(user);
    const QString layout = QStringLiteral(MOJUE_LAYOUT_DIR);
    QFile::copy(layout + QStringLiteral("/config/db.ini"), user + QStringLiteral("db.ini"));
    // These must be in place before the import and the backup, which work on this folder.
    for (const char *name : {"list.ini", "chart.ini", "plan.ini"})
        QFile::copy(layout + QStringLiteral("/config/") + QLatin1String(name), user + QLatin1String(name));
    QFile my(user + QStringLiteral("my.ini"));
    my.open(QIODevice::WriteOnly);
    my.write("[user]\r\nUserID=1\r\n");
    my.close();
    TMoney ledger;
    ledger.DatabaseName = QStringLiteral("zi.vudeva");
    ledger.DataDir = user;
    ledger.DbIniFile = user + QStringLiteral("db.ini");
    ledger.OpenDatabase();
    ledger.TableName = QStringLiteral("shouzhi");
    ledger.FieldCount = ledger.ReadFieldCount();
    ledger.LoadFieldDefs();
    // The field definitions are loaded by now; an existing table is left as it is.
    if (!ledger.TableExists(QStringLiteral("shouzhi")))
        ledger.CreateTable();
    return user;
}

QByteArray Export20(int records)
{
    // The heading is no record: the file has records + 1 lines.
    QByteArray out = GbkCodec::encode(QStringLiteral("日期;类别;大类;小类;金额;支付方式;分配到;说明\r\n"));
    // Both endings begin with ";" because the loop puts the date in front. The second quotes its
    // fields and doubles the inner quotes, so its note reads 年终"双薪" once parsed.
    const QByteArray a = GbkCodec::encode(QStringLiteral(";支出;食品;餐饮;-12.5;现金;全家;午饭\r\n"));
    const QByteArray b = GbkCodec::encode(
        QStringLiteral(";\"收入\";\"工资\";\"奖金\";\"3000\";\"借记卡\";\"我\";\"年终\"\"双薪\"\"\"\r\n"));
    out.reserve(records * 48);
    for (int i = 0; i < records; ++i) {
        // Days stop at 28, so every date exists in every month. Record 27 gets 2007-4-28 and,
        // being odd, the quoted ending. The dates repeat after 420 records.
        out += QByteArray::number(2000 + i % 20) + '-' + QByteArray::number(1 + i % 12) + '-'
            + QByteArray::number(1 + i % 28);
        out += i % 2 ? b : a;
    }
    return out;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // An argument that is no number becomes 1, not the default.
    const int records = argc > 1 ? std::max(1, atoi(argv[1])) : 100000;
    const int runs = argc > 2 ? std::max(1, atoi(argv[2])) : 3;

    std::vector<double> load, check, insert, gaps, backup, restore;
    qint64 fileBytes = 0, dbBytes = 0;
    for (int run = 0; run < runs; ++run) {
        // A new folder for each run keeps the ledger empty at its start, which the row count check
        // relies on. Declared before the connection, it is destroyed after it.
        QTemporaryDir dir;
        const QString user = MakeUser(dir.path());
        const QString csv = dir.filePath(QStringLiteral("ledger20.csv"));
        {
            // The block closes the file, so its size and the preview see every byte.
            QFile f(csv);
            f.open(QIODevice::WriteOnly);
            f.write(Export20(records));
        }
        fileBytes = QFile(csv).size();

        QElapsedTimer t;
        t.start();
        const CsvImport::TCsvFile preview = CsvImport::Open(csv);
        load.push_back(t.nsecsElapsed() / 1e6);
        // Checking is timed together with inserting, so this part adds 0 to the total.
        check.push_back(0);

        TSqlConnection db;
        db.open(user + QStringLiteral("zi.vudeva"));
        QElapsedTimer gap;
        double longest = 0;
        t.restart();
        {
            // The block ends the import object before the time is read, so its construction,
            // Finish and destruction all count as import time.
            CsvImport::TCsvImportRun run(csv, &db, user, true);
            gap.start();
            // The gap restarts after the events are processed, so it covers Step alone. The last
            // call, which returns false, counts in the import time but not in the longest slice.
            while (run.Step(40)) {
                longest = std::max(longest, gap.nsecsElapsed() / 1e6);
                QCoreApplication::processEvents();
                gap.restart();
            }
            run.Finish();
        }
        insert.push_back(t.nsecsElapsed() / 1e6);
        gaps.push_back(longest);
        const int stored = db.select(QStringLiteral("select count(*) from shouzhi"))->text(0, 0).toInt();
        if (stored != records || preview.Preview.isEmpty()) {
            std::fprintf(stderr, "import stored %d of %d records\n", stored, records);
            return 1;
        }

        // Backup and restore with a connection open on the ledger, as the pages hold them.
        const QString bakIni = dir.filePath(QStringLiteral("bakfile.ini"));
        QFile::copy(QStringLiteral(MOJUE_LAYOUT_DIR) + QStringLiteral("/config/bakfile.ini"), bakIni);
        dbBytes = QFile(user + QStringLiteral("zi.vudeva")).size();
        t.restart();
        // Fixed moments keep the runs alike; the safety backup below gets a later one than this
        // backup.
        const QString target = UserBackup::TargetFolder(user, QDateTime(QDate(2024, 3, 5), QTime(7, 8, 9)));
        if (UserBackup::Backup(user, bakIni, target) != UserBackup::brOk)
            return 1;
        backup.push_back(t.nsecsElapsed() / 1e6);
        t.restart();
        // The safety backup is part of the restore's time.
        const QString safety =
            UserBackup::BackupAtFreeMoment(user, bakIni, QDateTime(QDate(2024, 3, 5), QTime(7, 9, 0)));
        UserBackup::RestoreFiles(target, user, bakIni, QStringLiteral("zi.vudeva"), safety);
        restore.push_back(t.nsecsElapsed() / 1e6);
        // Asked through the connection opened before the restore, so it also shows that this
        // connection still works on the restored ledger.
        if (db.select(QStringLiteral("pragma integrity_check"))->text(0, 0) != QLatin1String("ok"))
            return 1;
    }
    std::printf("import of %d version 2.0 records (%.1f MB), median of %d runs:\n", records, fileBytes / 1e6, runs);
    std::printf("  preview              %8.0f ms\n", Median(load));
    std::printf("  read, check and insert in slices (one transaction) %4.0f ms, longest slice %.0f ms\n",
                Median(insert), Median(gaps));
    // A sum of medians, not the median of each run's sum: previews 10, 30, 20 and imports 100,
    // 120, 200 give 20 + 120 = 140, while the runs' own sums have the median 150.
    std::printf("  total                %8.0f ms\n", Median(load) + Median(check) + Median(insert));
    std::printf("backup of the user's files (ledger %d rows, %.1f MB): %.0f ms\n", records, dbBytes / 1e6,
                Median(backup));
    std::printf("restore (safety backup, connections released, copy, reconnect): %.0f ms\n", Median(restore));
    return 0;
}
