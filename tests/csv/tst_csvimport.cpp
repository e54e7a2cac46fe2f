// The version 2.0 import apart from its window: the file read line by line, records refused with
// their line named, the pick-list items the rows bring, and an import that is whole after a kill
// at any step (rows and items both in, or both out, and a retry never doubles them).
#include "TestMain.h"

#include "platform/Errors.h"
#include "platform/GbkCodec.h"
#include "platform/StepPoint.h"
#include "platform/TRowSet.h"
#include "store/TCsvImport.h"
#include "store/TIntent.h"
#include "store/TSqlConnection.h"
#include "store/Tools.h"
#include "store/uMainClass.h"
#include "store/uMoney.h"
#include "store/uRecovery.h"

#include <QDir>
#include <QStringEncoder>

#include <csignal>

namespace {

const QString kHeading = QStringLiteral("日期;类别;大类;小类;金额;支付方式;分配到;说明");

int g_killAt = 0;
int g_reached = 0;
void KillAtPoint(const char *)
{
    if (++g_reached == g_killAt)
        std::raise(SIGKILL);
}

QByteArray Gb18030(const QString &text)
{
    QStringEncoder encoder("GB18030");
    return encoder.isValid() ? QByteArray(encoder.encode(text)) : QByteArray();
}

QByteArray Lines(const QStringList &lines)
{
    QByteArray out;
    for (const QString &l : lines)
        out += Gb18030(l) + "\r\n";
    return out;
}

// A user folder with the shipped db.ini, the ledger table and a list.ini.
class TUserFolder {
public:
    TUserFolder()
    {
        folder = dir.path() + QLatin1Char('/');
        QFile::copy(QStringLiteral(MOJUE_LAYOUT_DIR "/config/db.ini"), folder + QStringLiteral("db.ini"));
        TMoney ledger;
        ledger.DatabaseName = QStringLiteral("zi.vudeva");
        ledger.DataDir = folder;
        ledger.DbIniFile = folder + QStringLiteral("db.ini");
        ledger.OpenDatabase();
        ledger.TableName = QStringLiteral("shouzhi");
        ledger.FieldCount = ledger.ReadFieldCount();
        ledger.LoadFieldDefs();
        ledger.CreateTable();
        ledger.Conn->close();
        SetList(QStringLiteral("zhichu"), {QStringLiteral("午餐")});
        SetList(QStringLiteral("applyto"), {QStringLiteral("本人"), QStringLiteral("全家")});
    }
    QString ListIni() const { return folder + QStringLiteral("list.ini"); }
    QString Database() const { return folder + QStringLiteral("zi.vudeva"); }
    void SetList(const QString &key, const QStringList &items) const
    {
        TIniBatch ini(ListIni());
        ini.EraseSection(QStringLiteral("shouzhi_") + key);
        ini.WriteInteger(QStringLiteral("shouzhi_") + key, QStringLiteral("count"), int(items.size()));
        for (int i = 0; i < items.size(); ++i)
            ini.WriteString(QStringLiteral("shouzhi_") + key, QStringLiteral("s%1").arg(i + 1), items.at(i));
        ini.Save();
    }
    QStringList List(const QString &key) const { return TMain::ListItems(QStringLiteral("shouzhi"), key, ListIni()); }
    QString Csv(const QByteArray &bytes)
    {
        const QString path = dir.filePath(QStringLiteral("import%1.csv").arg(++files));
        TestEnv::writeFile(path, bytes);
        return path;
    }
    // The rows as "date|kind|subkind|money|applyto|note", in id order.
    QStringList Rows() const
    {
        TSqlConnection db;
        db.open(Database());
        return TestEnv::rowLines(
            *db.select(QStringLiteral("select date, kind, subkind, money, applyto, note from shouzhi order by id")));
    }
    // The ledger's indexes as "name|sql", by name.
    QStringList Indexes() const
    {
        TSqlConnection db;
        db.open(Database());
        const auto rows = db.select(QStringLiteral("select name, sql from sqlite_master where type = 'index' "
                                                   "and tbl_name = 'shouzhi' order by name"));
        QStringList out;
        for (int r = 0; r < rows->rowCount(); ++r)
            out << rows->text(r, 0) + QLatin1Char('|') + rows->text(r, 1);
        return out;
    }
    QString Integrity() const
    {
        TSqlConnection db;
        db.open(Database());
        return db.select(QStringLiteral("pragma integrity_check"))->text(0, 0);
    }
    // Imports the whole file; budget 0 makes a slice of every few records.
    CsvImport::TImportResult Import(const QString &path, int budgetMs = 0, bool bind = true) const
    {
        TSqlConnection db;
        db.open(Database());
        CsvImport::TCsvImportRun run(path, &db, folder, bind);
        while (run.Step(budgetMs)) {
        }
        return run.Finish();
    }

    QTemporaryDir dir;
    QString folder;
    int files = 0;
};

// Fills the disk the moment the import's record is about to be written: the first save opened
// while the record's temporary file lies in the user folder.
QString g_filler;
void FillTheDiskAtTheRecord(const char *name)
{
    if (qstrcmp(name, "save opened") != 0
        || QDir(QFileInfo(g_filler).path())
               .entryList(QStringList{QStringLiteral(".mojue-intent-*.mojue-tmp-*")}, QDir::Files | QDir::Hidden)
               .isEmpty())
        return;
    QFile filler(g_filler);
    if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return;
    const QByteArray page(4096, 'x');
    while (filler.write(page) == page.size()) {
    }
    while (filler.write("x", 1) == 1) {
    }
}

} // namespace

class TestCsvImport : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cleanup()
    {
        StepPoint::setHook(nullptr);
        TIntent::Unregister(QString::fromLatin1(CsvImport::IntentKind));
    }

    // The file's lines, whatever their breaks and wherever the reading blocks end.
    void linesAcrossBlocks_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QList<qint64>>("numbers");
        QTest::addColumn<QList<int>>("lengths");
        const QByteArray a(20, 'a'), b(30, 'b');
        QTest::newRow("CR LF, LF and CR")
            << a + "\r\n" + b + "\n" + a + "\r" + b << QList<qint64>{1, 2, 3, 4} << QList<int>{20, 30, 20, 30};
        QTest::newRow("short lines dropped, counted") << "x\r\n\r\n" + a + "\n\n\r" + b + "\r\n"
                                                      << QList<qint64>{3, 6} << QList<int>{20, 30};
        // A CR as the last byte of the first block, its LF the first of the next.
        QByteArray blocks;
        QList<qint64> blockNumbers;
        QList<int> blockLengths;
        while (blocks.size() + 1000 < (1 << 20)) {
            blocks += QByteArray(999, 'c') + '\n';
            blockNumbers << blockNumbers.size() + 1;
            blockLengths << 999;
        }
        blockLengths << int((1 << 20) - 1 - blocks.size()) << 30;
        const qint64 full = blockNumbers.size();
        blockNumbers << full + 1 << full + 2;
        blocks += QByteArray((1 << 20) - 1 - blocks.size(), 'c') + "\r\n" + b;
        QTest::newRow("CR LF split by the block") << blocks << blockNumbers << blockLengths;
        QTest::newRow("line longer than a block") << a + "\n" + QByteArray(CsvImport::MaxLineBytes - 1, 'd') + "\r\n"
                + b << QList<qint64>{1, 2, 3} << QList<int>{20, CsvImport::MaxLineBytes - 1, 30};
        QTest::newRow("line too long is cut") << a + "\n" + QByteArray(3 << 20, 'e') + "\r\n" + b
                                              << QList<qint64>{1, 2, 3} << QList<int>{20, CsvImport::MaxLineBytes, 30};
        QTest::newRow("no break at the end") << a << QList<qint64>{1} << QList<int>{20};
        QTest::newRow("empty file") << QByteArray() << QList<qint64>{} << QList<int>{};
    }
    void linesAcrossBlocks()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QList<qint64>, numbers);
        QFETCH(QList<int>, lengths);
        TUserFolder u;
        CsvImport::TCsvLines lines(u.Csv(bytes));
        QByteArray line;
        qint64 number = 0;
        bool tooLong = false;
        QList<qint64> seenNumbers;
        QList<int> seenLengths;
        while (lines.Next(line, number, &tooLong)) {
            seenNumbers << number;
            seenLengths << int(line.size());
            QCOMPARE(tooLong, line.size() == CsvImport::MaxLineBytes);
            QVERIFY(!line.contains('\r') && !line.contains('\n'));
        }
        QCOMPARE(seenNumbers, numbers);
        QCOMPARE(seenLengths, lengths);
        QCOMPARE(lines.Position(), qint64(bytes.size()));
    }

    // A record that is not sound refuses the import, naming its line; nothing stays.
    void refusedLines_data()
    {
        QTest::addColumn<QByteArray>("bad");
        QTest::addColumn<QString>("why");
        QTest::addColumn<bool>("notGbk"); // the message says the file's text is not GBK
        QTest::newRow("amount beyond the largest")
            << Gb18030(QStringLiteral("2009-12-07;支出;饮食;晚餐;99999999999999999999;现金;全家;无"))
            << QStringLiteral("金额“99999999999999999999”超出了金额的范围") << false;
        QTest::newRow("negative amount beyond the largest")
            << Gb18030(QStringLiteral("2009-12-07;支出;饮食;晚餐;-1000000000000;现金;全家;无"))
            << QStringLiteral("金额“-1000000000000”超出了金额的范围") << false;
        // A UTF-8 file read as GBK: the kind comes out garbled.
        QTest::newRow("kind of a UTF-8 file") << QStringLiteral("2009-12-07;支出;饮食;晚餐;12;现金;全家;无").toUtf8()
                                              << QStringLiteral("类别“%1”既不是“收入”也不是“支出”")
                                                     .arg(GbkCodec::decodeGb18030(QStringLiteral("支出").toUtf8()))
                                              << true;
        QTest::newRow("kind empty") << Gb18030(QStringLiteral("2009-12-07;;饮食;晚餐;12;现金;全家;无"))
                                    << QStringLiteral("类别“”既不是“收入”也不是“支出”") << false;
        QTest::newRow("kind with blanks") << Gb18030(QStringLiteral("2009-12-07; 支出;饮食;晚餐;12;现金;全家;无"))
                                          << QStringLiteral("类别“ 支出”既不是“收入”也不是“支出”") << false;
        QTest::newRow("line too long") << Gb18030(QStringLiteral("2009-12-07;支出;饮食;晚餐;12;现金;全家;"))
                + QByteArray(200000, 'x')
                                       << QStringLiteral("这一行太长（超过65536个字节）") << false;
        QTest::newRow("UTF-8 line too long")
            << QStringLiteral("2009-12-07;支出;饮食;晚餐;12;现金;全家;").toUtf8() + QByteArray(200000, 'x')
            << QStringLiteral("这一行太长（超过65536个字节）") << true;
        // A byte GBK has no character for.
        QTest::newRow("a byte no GBK text holds")
            << Gb18030(QStringLiteral("2009-12-07;其他;饮食;晚餐;12;现金;全家;")) + QByteArray("\xff")
            << QStringLiteral("类别“其他”既不是“收入”也不是“支出”") << true;
    }
    void refusedLines()
    {
        QFETCH(QByteArray, bad);
        QFETCH(QString, why);
        QFETCH(bool, notGbk);
        TUserFolder u;
        const QByteArray listBefore = TestEnv::readFile(u.ListIni());
        const QString path =
            u.Csv(Lines({kHeading, QStringLiteral("2009-12-05;支出;饮食;新午餐;-25.5;现金;新人;无"),
                         QStringLiteral("2009-12-06;收入;工资;薪水;30;现金;新人;无")})
                  + bad + "\r\n" + Lines({QStringLiteral("2009-12-08;支出;饮食;早餐;3;现金;全家;无")}));
        QString message;
        try {
            u.Import(path);
        } catch (const EConvertError &e) {
            message = e.message();
        }
        QVERIFY2(message.startsWith(QStringLiteral("CSV文件第4行的数据不正确：") + why), qPrintable(message));
        QVERIFY(message.endsWith(
            notGbk ? QStringLiteral("。\r\n这个文件的编码不是GBK（例如是UTF-8），所以文字读出来是乱码。"
                                    "\r\n没有导入任何数据，请把文件另存为GBK（ANSI）编码后重新导入。")
                   : QStringLiteral("。\r\n没有导入任何数据，请修改文件后重新导入。")));
        QCOMPARE(u.Rows(), QStringList());
        QCOMPARE(TestEnv::readFile(u.ListIni()), listBefore);
        QVERIFY(TIntent::Pending(u.folder).isEmpty());
    }

    // Sizes in the unit that reads best.
    void sizesAreSaidInAUnitThatReads_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("nothing") << qint64(0) << "0 字节";
        QTest::newRow("bytes") << qint64(900) << "900 字节";
        QTest::newRow("a kilobyte") << qint64(1024) << "1 KB";
        QTest::newRow("ten kilobytes") << qint64(10 * 1024 + 300) << "10 KB";
        QTest::newRow("a kilobyte and a half") << qint64(1536) << "1.5 KB";
        QTest::newRow("just below a megabyte") << qint64((1 << 20) - 1) << "1 MB";
        QTest::newRow("16 MB") << qint64(16 << 20) << "16 MB";
        QTest::newRow("just below ten megabytes") << qint64(10 * (1 << 20) - 1000) << "10 MB";
        QTest::newRow("3.5 MB") << qint64(7 << 19) << "3.5 MB";
        QTest::newRow("100 MB") << qint64(100) * 1000 * 1000 << "95 MB";
        QTest::newRow("1.8 GB") << qint64(1800) * (1 << 20) << "1.8 GB";
    }
    void sizesAreSaidInAUnitThatReads()
    {
        QFETCH(qint64, bytes);
        QFETCH(QString, text);
        QCOMPARE(CsvImport::SizeText(bytes), text);
    }

    // A line is no GBK text when GB18030 cannot decode it, or when it is UTF-8 beyond ASCII; GBK
    // text, ASCII, and GBK that happens to look like broken UTF-8 are GBK.
    void whetherALineIsGbk_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("notGbk");
        const QString record = QStringLiteral("2009-12-07;支出;饮食;晚餐;12;现金;全家;无");
        QTest::newRow("GBK record") << Gb18030(record) << false;
        QTest::newRow("GBK income") << Gb18030(QStringLiteral("2009-12-07;收入;工资;薪水;30;借记卡;;加班")) << false;
        QTest::newRow("GBK heading") << Gb18030(kHeading) << false;
        // C1 AA CD A8: the classic GBK text that editors take for UTF-8; strict UTF-8 has no C1.
        QTest::newRow("GBK 联通") << Gb18030(QStringLiteral("2009-12-07;联通;话费;联通;12;现金;全家;无")) << false;
        QTest::newRow("GB18030 four bytes")
            << Gb18030(QStringLiteral("2009-12-07;支出;𠮷野家;晚餐;12;现金;全家;无")) << false;
        QTest::newRow("ASCII") << QByteArray("2009-12-07;x;y;z;12;cash;all;none") << false;
        QTest::newRow("UTF-8 record") << record.toUtf8() << true;
        QTest::newRow("UTF-8 with a byte-order mark") << QByteArray("\xEF\xBB\xBF") + record.toUtf8() << true;
        QTest::newRow("UTF-8 two-byte letters")
            << QStringLiteral("2009-12-07;Ausgabe;Café;Crème;12;bar;alle;ö").toUtf8() << true;
        QTest::newRow("a byte GBK has not") << QByteArray("2009-12-07;x;y;z;12;\xFF;all;none") << true;
        QTest::newRow("cut at the end") << Gb18030(record).chopped(1) << true;
    }
    void whetherALineIsGbk()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, notGbk);
        QCOMPARE(CsvImport::NotGbkText(bytes.constData(), bytes.size()), notGbk);
    }

    void theLargestAmountIsTaken()
    {
        TUserFolder u;
        u.Import(u.Csv(Lines({kHeading, QStringLiteral("2009-12-05;支出;饮食;午餐;-999999999999;现金;全家;无"),
                              QStringLiteral("2009-12-06;收入;工资;薪水;999999999999.0001;现金;全家;无")})));
        QCOMPARE(u.Rows(),
                 (QStringList{QStringLiteral("2009-12-05|支出|午餐|999999999999|全家|无(饮食)"),
                              QStringLiteral("2009-12-06|收入|薪水|999999999999|全家|无(工资)")}));
    }

    // Items are trimmed as typed ones are, and compared without regard to letter case.
    void itemsAreTrimmed()
    {
        TUserFolder u;
        const auto result =
            u.Import(u.Csv(Lines({kHeading, QStringLiteral("2009-12-05;支出;饮食; 午餐 ;1;现金; 全家 ;无"),
                                  QStringLiteral("2009-12-06;支出;饮食;晚餐 ;2;现金;全家 ;无"),
                                  QStringLiteral("2009-12-07;支出;饮食; 晚餐;3;现金;  ;无"),
                                  QStringLiteral("2009-12-08;收入;工资; 晚餐;4;现金;Family;无"),
                                  QStringLiteral("2009-12-09;支出;饮食;Snack;5;现金;FAMILY ;无"),
                                  QStringLiteral("2009-12-10;支出;饮食;snack;6;现金;family;无")})));
        QCOMPARE(u.List(QStringLiteral("zhichu")),
                 (QStringList{QStringLiteral("午餐"), QStringLiteral("晚餐"), QStringLiteral("Snack")}));
        QCOMPARE(u.List(QStringLiteral("shouru")), QStringList{QStringLiteral("晚餐")});
        QCOMPARE(u.List(QStringLiteral("applyto")),
                 (QStringList{QStringLiteral("本人"), QStringLiteral("全家"), QStringLiteral("Family")}));
        QCOMPARE(result.ItemsAdded, 4);
        QCOMPARE(result.ItemsLeftOut, 0);
        // The rows keep the text as it stood.
        QCOMPARE(u.Rows().first(), QStringLiteral("2009-12-05|支出| 午餐 |1| 全家 |无(饮食)"));
    }

    // Text GBK cannot hold stays in the rows, but becomes no item (list.ini would keep "?").
    void textGbkCannotHoldIsNoItem()
    {
        TUserFolder u;
        const QString yoshi = QStringLiteral("𠮷野家");
        const QString yan = QStringLiteral("䶮");
        const QString nbsp = QStringLiteral("全\u00a0家");
        const QString korean = QStringLiteral("가족");
        const QString path =
            u.Csv(Lines({kHeading, QStringLiteral("2009-12-05;支出;饮食;%1;1;现金;%2;无").arg(yoshi, nbsp),
                         QStringLiteral("2009-12-06;支出;饮食;%1;2;现金;%2;无").arg(yan, korean),
                         QStringLiteral("2009-12-07;支出;饮食;%1;3;现金;%2;无").arg(yoshi, korean),
                         QStringLiteral("2009-12-08;支出;饮食;早餐;4;现金;爸爸;无")}));
        const auto result = u.Import(path);
        QCOMPARE(u.Rows(),
                 (QStringList{QStringLiteral("2009-12-05|支出|%1|1|%2|无(饮食)").arg(yoshi, nbsp),
                              QStringLiteral("2009-12-06|支出|%1|2|%2|无(饮食)").arg(yan, korean),
                              QStringLiteral("2009-12-07|支出|%1|3|%2|无(饮食)").arg(yoshi, korean),
                              QStringLiteral("2009-12-08|支出|早餐|4|爸爸|无(饮食)")}));
        QCOMPARE(u.List(QStringLiteral("zhichu")), (QStringList{QStringLiteral("午餐"), QStringLiteral("早餐")}));
        QCOMPARE(u.List(QStringLiteral("applyto")),
                 (QStringList{QStringLiteral("本人"), QStringLiteral("全家"), QStringLiteral("爸爸")}));
        QCOMPARE(result.ItemsLeftOut, 4); // each distinct item once
        QCOMPARE(result.ItemsAdded, 2);
    }

    // The ledger's indexes are the same after an import, whether they were kept up to date row
    // by row (a small file for the ledger) or dropped and made again (a large one), and after a
    // cancelled import.
    void theLedgerKeepsItsIndexes()
    {
        TUserFolder u;
        auto schema = [&u] { return u.Indexes(); };
        const QStringList before = schema();
        QVERIFY(before.size() >= 6);
        QStringList lines{kHeading};
        for (int i = 0; i < 300; ++i)
            lines << QStringLiteral("2009-12-%1;支出;饮食;午餐;%2;现金;全家;无").arg(1 + i % 28).arg(i + 1);
        const QString large = u.Csv(Lines(lines));
        const QString small = u.Csv(Lines({kHeading, QStringLiteral("2010-01-01;收入;工资;薪水;30;现金;本人;无")}));
        {
            TSqlConnection db;
            db.open(u.Database());
            CsvImport::TCsvImportRun run(large, &db, u.folder, true);
            QVERIFY(run.Step(1000) || true);
        }
        QCOMPARE(schema(), before);
        u.Import(large);
        QCOMPARE(schema(), before);
        u.Import(small);
        QCOMPARE(schema(), before);
        QCOMPARE(u.Rows().size(), 301);
        QCOMPARE(u.Integrity(), QStringLiteral("ok"));
    }

    // The indexes are dropped for the rows and made again when that takes less than keeping them
    // up to date row by row: always for an empty ledger, for a file of many records into a small
    // ledger, and into a large one only for a file of a good part of its rows.
    void theIndexesAreMadeAgainWhenThatTakesLess_data()
    {
        QTest::addColumn<qint64>("ledgerRows");
        QTest::addColumn<qint64>("fileBytes");
        QTest::addColumn<bool>("rebuilds");
        QTest::newRow("an empty ledger") << qint64(0) << qint64(120) << true;
        QTest::newRow("one record into 300 rows") << qint64(300) << qint64(120) << false;
        QTest::newRow("10,000 records into 100,000 rows") << qint64(100000) << qint64(560000) << false;
        QTest::newRow("100,000 records into 100,000 rows") << qint64(100000) << qint64(5600000) << true;
        QTest::newRow("50,000 records into 400,000 rows") << qint64(400000) << qint64(2800000) << true;
        QTest::newRow("50,000 records into 1,870,000 rows") << qint64(1870000) << qint64(2800000) << false;
        QTest::newRow("500,000 records into 1,870,000 rows") << qint64(1870000) << qint64(28000000) << true;
        QTest::newRow("500,000 records into 17,700,000 rows") << qint64(17700000) << qint64(28000000) << false;
        QTest::newRow("100 MB into 17,700,000 rows") << qint64(17700000) << qint64(100000000) << true;
    }
    void theIndexesAreMadeAgainWhenThatTakesLess()
    {
        QFETCH(qint64, ledgerRows);
        QFETCH(qint64, fileBytes);
        QFETCH(bool, rebuilds);
        QCOMPARE(CsvImport::RebuildsIndexes(ledgerRows, fileBytes), rebuilds);
    }

    // A large import stopped after any slice, the ones that make the dropped indexes again among
    // them, leaves the rows and the indexes (the user's own too) as they were, and the
    // connection's settings; one that ends has the same indexes.
    void anImportStoppedAtAnySliceLeavesTheLedger()
    {
        TUserFolder u;
        u.Import(u.Csv(Lines({kHeading, QStringLiteral("2009-11-01;支出;饮食;午餐;8;现金;本人;旧的")})));
        {
            TSqlConnection db;
            db.open(u.Database());
            db.execute(QStringLiteral("create index \"my \"\"notes\"\"\" on shouzhi (note collate nocase, id desc) "
                                      "where note <> ''"));
        }
        const QStringList indexes = u.Indexes();
        QCOMPARE(indexes.size(), 7);
        const QStringList rows = u.Rows();
        QStringList lines{kHeading};
        for (int i = 0; i < 100; ++i)
            lines
                << QStringLiteral("2009-12-%1;支出;饮食;午餐%2;%3;现金;人%2;说明%3").arg(1 + i % 28).arg(i % 9).arg(i);
        const QString path = u.Csv(Lines(lines));
        int slices = 1;
        for (bool more = true; more; ++slices) {
            TSqlConnection db;
            db.open(u.Database());
            const QString cacheSize = db.select(QStringLiteral("pragma cache_size"))->text(0, 0);
            {
                CsvImport::TCsvImportRun run(path, &db, u.folder, true);
                for (int s = 0; s < slices && more; ++s)
                    more = run.Step(0);
            }
            QCOMPARE(db.select(QStringLiteral("pragma cache_size"))->text(0, 0), cacheSize);
            QCOMPARE(db.select(QStringLiteral("pragma threads"))->text(0, 0), QStringLiteral("0"));
            db.close();
            QCOMPARE(u.Indexes(), indexes);
            QCOMPARE(u.Rows(), rows);
        }
        QVERIFY(slices > 100 / 16 + 7); // the rows a slice of a few records, then each index
        u.Import(path);
        QCOMPARE(u.Indexes(), indexes);
        QCOMPARE(u.Rows().size(), 101);
        QCOMPARE(u.Integrity(), QStringLiteral("ok"));
    }

    // A record is stored the same whatever form its fields take in the file: blanks of any
    // kind around the date and the amount, quotes, an amount of many digits, characters beyond
    // GBK.
    void aRecordIsStoredTheSameInEveryForm_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("bind");
        QTest::addColumn<QString>("row");
        const QString plain = QStringLiteral("2009-01-05|支出|午餐|12.5|本人|%1");
        for (const bool bind : {true, false}) {
            const QString none = bind ? QStringLiteral("无(饮食)") : QString();
            const char *const mode = bind ? " (big kind in the note)" : "";
            auto row = [&](const char *name, const QString &line, const QString &stored) {
                QTest::newRow(qPrintable(QString::fromLatin1(name) + QString::fromLatin1(mode)))
                    << line << bind << stored;
            };
            row("plain", QStringLiteral("2009-1-5;支出;饮食;午餐;-12.5;现金;本人;无"), plain.arg(none));
            row("ASCII blanks", QStringLiteral(" 2009-1-5\t;支出;饮食;午餐;\t-12.50 ;现金;本人;无"), plain.arg(none));
            row("ideographic blanks",
                QStringLiteral("\u30002009/01/05\u3000;支出;饮食;午餐;\u3000+12.5\u3000;现金;本人;无"),
                plain.arg(none));
            row("quoted", QStringLiteral("\"2009.1.5\";\"支出\";\"饮食\";\"午餐\";\"12.5\";\"现金\";\"本人\";\"无\""),
                plain.arg(none));
            row("many digits", QStringLiteral("2009-1-5;支出;饮食;午餐;000000000000000000012.5000000;现金;本人;无"),
                plain.arg(none));
            row("beyond GBK", QStringLiteral("2009-1-5;支出;饮食;午餐;12.5;现金;本人;😀"),
                plain.arg(bind ? QStringLiteral("😀(饮食)") : QStringLiteral("😀")));
        }
    }
    void aRecordIsStoredTheSameInEveryForm()
    {
        QFETCH(QString, line);
        QFETCH(bool, bind);
        QFETCH(QString, row);
        TUserFolder u;
        u.Import(u.Csv(Lines({kHeading, line})), 0, bind);
        QCOMPARE(u.Rows(), QStringList{row});
    }

    // The rows are stored in the order of the file's records, whatever the form of each (the
    // common one and those read through the checks), in one slice or in many; the pick-list
    // items they bring are the ones read back from the stored rows, in the order of their first
    // rows.
    void rowsKeepTheOrderOfTheFile_data()
    {
        QTest::addColumn<int>("budgetMs");
        QTest::newRow("a slice every few records") << 0;
        QTest::newRow("one slice") << 60000;
    }
    void rowsKeepTheOrderOfTheFile()
    {
        QFETCH(int, budgetMs);
        TUserFolder u;
        QStringList lines{kHeading}, expected;
        // Sub-kinds and apply-to values that differ only in letter case or blanks, empty ones,
        // ones only blanks, the same sub-kind under both kinds.
        const QStringList subs{
            QStringLiteral("子类A"), QStringLiteral("子类a"), QStringLiteral(" 子类A"), QString(),
            QStringLiteral("早餐"),  QStringLiteral("Snack"), QStringLiteral("snack "), QStringLiteral("  "),
            QStringLiteral("子类%1")};
        const QStringList persons{QStringLiteral("人"),     QString(),
                                  QStringLiteral("  "),     QStringLiteral("Family"),
                                  QStringLiteral("FAMILY"), QStringLiteral(" 人"),
                                  QStringLiteral("人%1")};
        for (int i = 0; i < 150; ++i) {
            const bool income = i % 5 == 2;
            const QString kind = income ? QStringLiteral("收入") : QStringLiteral("支出");
            QString sub = subs.at((i * 7) % subs.size());
            sub.replace(QStringLiteral("%1"), QString::number(i % 13));
            QString person = persons.at((i * 3) % persons.size());
            person.replace(QStringLiteral("%1"), QString::number(i % 11));
            if (i % 7 == 3) // through the checks: blanks other than ASCII ones around the amount
                lines << QStringLiteral("2009-1-5;%1;大类;%2;\u3000%3\u3000;现金;%4;记录%5")
                             .arg(kind, sub)
                             .arg(i + 1)
                             .arg(person)
                             .arg(i);
            else
                lines << QStringLiteral("2009-1-5;%1;大类;%2;%3;现金;%4;记录%5")
                             .arg(kind, sub)
                             .arg(i + 1)
                             .arg(person)
                             .arg(i);
            expected
                << QStringLiteral("2009-01-05|%1|%2|%3|%4|记录%5(大类)").arg(kind, sub).arg(i + 1).arg(person).arg(i);
        }
        const CsvImport::TImportResult result = u.Import(u.Csv(Lines(lines)), budgetMs);
        QCOMPARE(u.Rows(), expected);
        TSqlConnection db;
        db.open(u.Database());
        int leftOut = -1;
        QCOMPARE(result.Items, CsvImport::ItemsOfRows(&db, 0, &leftOut));
        QCOMPARE(result.ItemsLeftOut, leftOut);
    }

    // An import dropped before its end (cancelled, or a window that goes) leaves nothing.
    void anImportNotFinishedLeavesNothing()
    {
        TUserFolder u;
        QStringList lines{kHeading};
        for (int i = 0; i < 200; ++i)
            lines << QStringLiteral("2009-12-05;支出;饮食;夜宵%1;1;现金;新人%1;无").arg(i);
        const QString path = u.Csv(Lines(lines));
        const QByteArray listBefore = TestEnv::readFile(u.ListIni());
        {
            TSqlConnection db;
            db.open(u.Database());
            CsvImport::TCsvImportRun run(path, &db, u.folder, true);
            // The first slices count the ledger (and drop its indexes) on a thread.
            while (run.Rows() == 0)
                QVERIFY(run.Step(0));
            QVERIFY(run.Rows() > 0 && run.Rows() < 200);
            QVERIFY(run.Fraction() > 0 && run.Fraction() < 1);
        }
        QCOMPARE(u.Rows(), QStringList());
        QCOMPARE(TestEnv::readFile(u.ListIni()), listBefore);
        QVERIFY(TIntent::Pending(u.folder).isEmpty());
    }

    // A row the database refuses, inserted with others at once or alone at the end of a slice,
    // leaves the ledger and its lists as they were.
    void aRowRefusedByTheDatabaseLeavesNothing_data()
    {
        QTest::addColumn<int>("refused");
        QTest::newRow("among many inserted at once") << 40;
        QTest::newRow("at the end of a slice") << 140;
    }
    void aRowRefusedByTheDatabaseLeavesNothing()
    {
        QFETCH(int, refused);
        TUserFolder u;
        u.Import(u.Csv(Lines({kHeading, QStringLiteral("2009-11-01;支出;饮食;午餐;8;现金;本人;旧的")})));
        {
            TSqlConnection db;
            db.open(u.Database());
            db.execute(QStringLiteral("create trigger refuse before insert on shouzhi when new.note like '拒绝%' "
                                      "begin select raise(abort, 'refused'); end"));
        }
        const QStringList rows = u.Rows();
        const QByteArray listBefore = TestEnv::readFile(u.ListIni());
        QStringList lines{kHeading};
        for (int i = 0; i < 150; ++i)
            lines << QStringLiteral("2009-12-05;支出;饮食;夜宵%1;1;现金;新人%1;%2")
                         .arg(i)
                         .arg(i == refused ? QStringLiteral("拒绝") : QStringLiteral("无"));
        QString message;
        try {
            u.Import(u.Csv(Lines(lines)), 60000);
        } catch (const EMojueError &e) {
            message = e.message();
        }
        QVERIFY2(message.contains(QStringLiteral("refused")), qPrintable(message));
        QCOMPARE(u.Rows(), rows);
        QCOMPARE(TestEnv::readFile(u.ListIni()), listBefore);
        QVERIFY(TIntent::Pending(u.folder).isEmpty());
        QCOMPARE(u.Integrity(), QStringLiteral("ok"));
    }

    // A disk that is really full (a small file system of its own over the user folder) when
    // the import's record is written or its rows are committed: the message names the file
    // imported, says why and that nothing was imported; the ledger and the lists are as they were.
    void aFullDiskImportsNothingAndSaysSo_data()
    {
        QTest::addColumn<qint64>("room");
        QTest::addColumn<int>("records");
        QTest::addColumn<QString>("why");
        // The disk fills up just as the record is written (the rows are in the transaction).
        QTest::newRow("no room for the record")
            << qint64(-1) << 10 << "无法在用户文件夹“<folder>”中写入（磁盘空间不足）";
        // Many records: the ledger's indexes are dropped for them and made again at the end.
        QTest::newRow("no room for the rows") << qint64(8 * 1024) << 2000 << "磁盘空间已满";
    }
    void aFullDiskImportsNothingAndSaysSo()
    {
        QFETCH(qint64, room);
        QFETCH(int, records);
        QFETCH(QString, why);
        TUserFolder u;
        QStringList before{kHeading};
        for (int i = 0; i < 300; ++i)
            before << QStringLiteral("2009-11-%1;支出;饮食;午餐;%2;现金;本人;旧的").arg(1 + i % 28).arg(i + 1);
        u.Import(u.Csv(Lines(before)));
        const QStringList rows = u.Rows();
        const QByteArray list = TestEnv::readFile(u.ListIni());
        QStringList lines{kHeading};
        for (int i = 0; i < records; ++i)
            lines << QStringLiteral("2009-12-%1;支出;饮食;小类%2;%3;现金;人%2;一笔较长的说明文字")
                         .arg(1 + i % 28)
                         .arg(i % 50)
                         .arg(i + 1);
        const QString path = u.Csv(Lines(lines));
        QTemporaryDir out;
        const QString said = out.filePath(QStringLiteral("said"));
        const int end = TestEnv::runOnSmallDisk(u.folder, room < 0 ? 4 << 20 : room, [&] {
            if (room < 0) {
                g_filler = u.folder + QStringLiteral("filler");
                StepPoint::setHook(FillTheDiskAtTheRecord);
            }
            try {
                u.Import(path);
            } catch (const EMojueError &e) {
                TestEnv::writeFile(said, e.message().toUtf8());
                QFile::remove(g_filler);
                return 0;
            }
            return 3;
        });
        if (end == -1)
            QSKIP("no file system can be mounted here to fill");
        QCOMPARE(end, 0);
        const QString message = QString::fromUtf8(TestEnv::readFile(said));
        why.replace(QStringLiteral("<folder>"), QDir::toNativeSeparators(u.folder));
        QVERIFY2(
            message.startsWith(QStringLiteral("导入文件“%1”时出错：\r\n%2").arg(QDir::toNativeSeparators(path), why)),
            qPrintable(message));
        QVERIFY2(message.endsWith(QStringLiteral("\r\n没有导入任何数据。")), qPrintable(message));
        QVERIFY2(!message.contains(QStringLiteral(".mojue-")), qPrintable(message));
        QCOMPARE(u.Rows(), rows);
        QCOMPARE(TestEnv::readFile(u.ListIni()), list);
        QVERIFY(TIntent::Pending(u.folder).isEmpty());
        QCOMPARE(u.Integrity(), QStringLiteral("ok"));
    }

    // An import whose list.ini could not be written (twice, at once): the rows are in and the
    // record stays while the user goes on. At the next start the record merges the import's
    // items only: never over a list.ini the user changed since, never the items of rows entered
    // after the import.
    void anImportWhoseListStepFailedIsNotReplayedOverLaterWork_data()
    {
        QTest::addColumn<bool>("listChangedSince");
        QTest::newRow("list.ini changed since") << true;
        QTest::newRow("list.ini as it was") << false;
    }
    void anImportWhoseListStepFailedIsNotReplayedOverLaterWork()
    {
        QFETCH(bool, listChangedSince);
        TUserFolder u;
        const QString path = u.Csv(Lines({kHeading, QStringLiteral("2009-12-01;支出;饮食;小吃;8;现金;导入的人;无"),
                                          QStringLiteral("2009-12-02;收入;工资;奖金;80;现金;本人;无")}));
        // list.ini cannot be written: a link stands in its place.
        const QString elsewhere = u.folder + QStringLiteral("elsewhere.ini");
        QVERIFY(QFile::rename(u.ListIni(), elsewhere));
        QVERIFY(QFile::link(elsewhere, u.ListIni()));
        QString message;
        try {
            u.Import(path);
        } catch (const EMojueError &e) {
            message = e.message();
        }
        QVERIFY2(message.startsWith(QStringLiteral("2条收支记录已经导入，但列表项目没有保存")), qPrintable(message));
        QCOMPARE(TIntent::Pending(u.folder).size(), 1);
        // The user goes on: list.ini is a file again, a row is entered with a new apply-to.
        QVERIFY(QFile::remove(u.ListIni()));
        QVERIFY(QFile::rename(elsewhere, u.ListIni()));
        if (listChangedSince)
            u.SetList(QStringLiteral("applyto"), {QStringLiteral("全家")}); // 本人 taken out
        {
            TSqlConnection db;
            db.open(u.Database());
            db.execute(QStringLiteral("insert into shouzhi (date, kind, subkind, money, applyto) "
                                      "values ('2009-12-03', '支出', '后来的', 1, '后来的人')"));
        }
        const QByteArray listNow = TestEnv::readFile(u.ListIni());

        Recovery::RegisterAll();
        const QStringList told = TIntent::Recover(u.folder); // the next start

        QCOMPARE(told.size(), 1);
        QVERIFY(TIntent::Pending(u.folder).isEmpty());
        if (listChangedSince) {
            QVERIFY2(told.first().startsWith(QStringLiteral("上次的数据导入可能没有完成")), qPrintable(told.first()));
            QVERIFY2(told.first().contains(QStringLiteral("list.ini 在那之后又被修改过")), qPrintable(told.first()));
            QCOMPARE(TestEnv::readFile(u.ListIni()), listNow);
        } else {
            QVERIFY2(told.first().contains(QStringLiteral("2条收支记录已经全部导入")), qPrintable(told.first()));
            QCOMPARE(u.List(QStringLiteral("applyto")),
                     (QStringList{QStringLiteral("本人"), QStringLiteral("全家"), QStringLiteral("导入的人")}));
            QCOMPARE(u.List(QStringLiteral("zhichu")), (QStringList{QStringLiteral("午餐"), QStringLiteral("小吃")}));
        }
    }

    // A kill at any step of an import, then the next start: the rows and their items are both
    // in or both out, the user is told which, and the natural retry imports each row once.
    void aKillAtAnyStepLeavesAWholeImport()
    {
        TUserFolder u;
        u.Import(u.Csv(Lines({kHeading, QStringLiteral("2009-11-01;支出;饮食;午餐;8;现金;本人;旧的")})));
        const QStringList oldRows = u.Rows();
        const QByteArray oldList = TestEnv::readFile(u.ListIni());
        QStringList lines{kHeading};
        for (int i = 0; i < 40; ++i)
            lines << QStringLiteral("2009-12-%1;%2;饮食;小类%3;%4;现金;人%3;无")
                         .arg(1 + i % 28)
                         .arg(i % 3 ? QStringLiteral("支出") : QStringLiteral("收入"))
                         .arg(i % 7)
                         .arg(i + 1);
        const QString path = u.Csv(Lines(lines));
        const QString dbBackup = u.dir.filePath(QStringLiteral("before.vudeva"));
        QVERIFY(QFile::copy(u.Database(), dbBackup));

        // The whole new state, from an import that ran to its end.
        u.Import(path);
        const QStringList newRows = u.Rows();
        const QStringList newLists[3] = {u.List(QStringLiteral("zhichu")), u.List(QStringLiteral("shouru")),
                                         u.List(QStringLiteral("applyto"))};
        QCOMPARE(newRows.size(), oldRows.size() + 40);

        Recovery::RegisterAll();
        int killed = 0, toldIn = 0, toldOut = 0;
        for (int point = 1;; ++point) {
            QFile::remove(u.Database());
            QVERIFY(QFile::copy(dbBackup, u.Database()));
            QVERIFY(TestEnv::writeFile(u.ListIni(), oldList));
            const int end = TestEnv::runInChild([&] {
                g_killAt = point;
                g_reached = 0;
                StepPoint::setHook(KillAtPoint);
                u.Import(path);
                return 0;
            });
            QVERIFY2(end == 0 || end == 1000 + SIGKILL, qPrintable(QString::number(end)));
            // The next start.
            const QStringList told = TIntent::Recover(u.folder);
            QVERIFY(TIntent::Pending(u.folder).isEmpty());
            QCOMPARE(u.Integrity(), QStringLiteral("ok"));
            const QStringList rows = u.Rows();
            const bool in = rows == newRows;
            QVERIFY2(in || rows == oldRows,
                     qPrintable(QStringLiteral("killed at point %1: %2 rows").arg(point).arg(rows.size())));
            if (in) {
                QCOMPARE(u.List(QStringLiteral("zhichu")), newLists[0]);
                QCOMPARE(u.List(QStringLiteral("shouru")), newLists[1]);
                QCOMPARE(u.List(QStringLiteral("applyto")), newLists[2]);
                if (!told.isEmpty()) {
                    QCOMPARE(told.size(), 1);
                    QVERIFY2(told.first().contains(QStringLiteral("40条收支记录已经全部导入")),
                             qPrintable(told.first()));
                    ++toldIn;
                }
            } else {
                QCOMPARE(TestEnv::readFile(u.ListIni()), oldList);
                if (!told.isEmpty()) {
                    QCOMPARE(told.size(), 1);
                    QVERIFY2(told.first().contains(QStringLiteral("没有导入任何数据")), qPrintable(told.first()));
                    ++toldOut;
                }
                // The retry the user makes when nothing came in.
                u.Import(path);
                QCOMPARE(u.Rows(), newRows);
                QCOMPARE(u.List(QStringLiteral("applyto")), newLists[2]);
            }
            if (end == 0)
                break;
            ++killed;
            QVERIFY(point < 300);
        }
        QVERIFY(killed >= 8);
        QVERIFY(toldIn >= 2);  // killed after the commit: the items are finished at the start
        QVERIFY(toldOut >= 1); // killed between the record and the commit
    }
};

MOJUE_TEST_MAIN(TestCsvImport)
#include "tst_csvimport.moc"
