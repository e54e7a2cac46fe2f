#include "TestMain.h"

#include "platform/Errors.h"
#include "platform/GbkCodec.h"
#include "platform/Messages.h"
#include "platform/TApplication.h"
#include "store/vrnCsvParser.h"

#include <QDir>
#include <QFile>

namespace {

// Fields as "<a><b>": no field is "", one empty field is "<>".
QString shape(const QByteArrayList &fields)
{
    QString text;
    for (const QByteArray &f : fields)
        text += QLatin1Char('<') + GbkCodec::decode(f) + QLatin1Char('>');
    return text;
}

// Every record of an open reader, each shaped as above.
QStringList readAll(TvrnCsvParser &reader)
{
    QStringList records;
    while (reader.Next())
        records << shape(reader.GetFields());
    return records;
}

} // namespace

class TestCsvReader : public QObject {
    Q_OBJECT

private slots:
    void splitsOneLine_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QString>("fields");
        QTest::newRow("plain") << QByteArray("a;b;c") << "<a><b><c>";
        QTest::newRow("empty middle") << QByteArray("a;;c") << "<a><><c>";
        QTest::newRow("empty first") << QByteArray(";a") << "<><a>";
        QTest::newRow("trailing delimiter") << QByteArray("a;") << "<a><>";
        QTest::newRow("only the delimiter") << QByteArray(";") << "<><>";
        QTest::newRow("two delimiters") << QByteArray(";;") << "<><><>";
        QTest::newRow("empty line") << QByteArray("") << "";
        QTest::newRow("quoted delimiter") << QByteArray("\"x;y\";z") << "<x;y><z>";
        QTest::newRow("doubled quote") << QByteArray("\"a\"\"b\"") << "<a\"b>";
        QTest::newRow("empty quoted") << QByteArray("\"\"") << "<>";
        QTest::newRow("empty quoted then field") << QByteArray("\"\";x") << "<><x>";
        QTest::newRow("quote inside unquoted") << QByteArray("a\"b") << "<a\"b>";
        QTest::newRow("blank before quote") << QByteArray(" \"a\"") << "< \"a\">";
        QTest::newRow("blanks kept") << QByteArray(" a ; b ") << "< a >< b >";
        QTest::newRow("quote never closed") << QByteArray("\"a") << "";
        QTest::newRow("quote never closed after field") << QByteArray("a;\"b") << "<a>";
        QTest::newRow("text after closing quote") << QByteArray("\"ab\"c;d") << "";
        QTest::newRow("dropped up to next quote") << QByteArray("\"ab\"c\"d\";e") << "<ab\"d><e>";
        QTest::newRow("chinese") << GbkCodec::encode(QStringLiteral("餐饮;\"交通;通讯\";说明"))
                                 << QStringLiteral("<餐饮><交通;通讯><说明>");
    }
    void splitsOneLine()
    {
        QFETCH(QByteArray, line);
        QFETCH(QString, fields);
        QByteArrayList list;
        SplitCsvLine(line, list, ';');
        QCOMPARE(shape(list), fields);
    }

    void splitAppendsToTheList()
    {
        QByteArrayList list{"kept"};
        SplitCsvLine("a;b", list, ';');
        QCOMPARE(shape(list), QStringLiteral("<kept><a><b>"));
    }

    void startsWithCommaAndKindsSetTheDelimiter()
    {
        TvrnCsvParser reader;
        QCOMPARE(reader.Delimiter, ',');
        QVERIFY(!reader.SkipHeader);
        QVERIFY(!reader.GetIsOpen());
        reader.SetDelimiterKind(1);
        QCOMPARE(reader.Delimiter, '\t');
        reader.SetDelimiterKind(7); // stored, delimiter unchanged
        QCOMPARE(reader.GetDelimiterKind(), quint8(7));
        QCOMPARE(reader.Delimiter, '\t');
        reader.SetDelimiterKind(0);
        QCOMPARE(reader.Delimiter, ',');
    }

    void readsFiles_data()
    {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<bool>("skipHeader");
        QTest::addColumn<char>("delimiter");
        QTest::addColumn<QStringList>("records");
        QTest::newRow("version 2.0 export")
            << "ledger20.csv" << true << ';'
            << QStringList{QStringLiteral("<2008-01-05><支出><食品><餐饮><-12.5><现金><全家><午饭>"),
                           QStringLiteral("<2008-01-06><收入><工资><奖金><3000><银行><我><年终\"双薪\">"),
                           QStringLiteral("<2008-01-07><支出><交通;通讯><话费><50><><全家><无>"),
                           QString(), // the empty line is a record without fields
                           QStringLiteral("<2008-01-08><支出><娱乐><电影><40>< ><全家><看 \"功夫\">")};
        // A line break ends the record also inside quotes: the open field is dropped and the
        // next line starts a new record. A lone CR is an ordinary byte.
        QTest::newRow("line break in quotes")
            << "linebreak.csv" << false << ';' << QStringList{"<a>", "<second\"><b>", "<x\ry><z>"};
        QTest::newRow("empty fields") << "emptyfields.csv" << false << ';'
                                      << QStringList{"<><><>", "<><a>", "<a><>", "<><>", "<a><><c>"};
        QTest::newRow("truncated quote") << "truncated.csv" << false << ';' << QStringList{"<a><b>", "<c>"};
        QTest::newRow("empty file") << "empty.csv" << false << ';' << QStringList{};
        QTest::newRow("empty file, header skipped") << "empty.csv" << true << ';' << QStringList{};
        QTest::newRow("header only, skipped") << "headeronly.csv" << true << ';' << QStringList{};
        QTest::newRow("header only, kept") << "headeronly.csv" << false << ';' << QStringList{"<Date><Kind>"};
        QTest::newRow("tab delimited") << "tabs.csv" << false << '\t' << QStringList{"<a><b;c><d\te>"};
    }
    void readsFiles()
    {
        QFETCH(QString, fixture);
        QFETCH(bool, skipHeader);
        QFETCH(char, delimiter);
        QFETCH(QStringList, records);
        QTemporaryDir dir;
        const QString path = TestEnv::copyFixture(QStringLiteral("csv/") + fixture, dir);
        const QByteArray before = TestEnv::readFile(path);

        TvrnCsvParser reader;
        reader.Delimiter = delimiter;
        reader.SkipHeader = skipHeader;
        reader.Open(path);
        QVERIFY(reader.GetIsOpen());
        QCOMPARE(readAll(reader), records);
        QVERIFY(!reader.Next()); // stays at the end
        QCOMPARE(reader.FieldCount(), 0);
        reader.Close();
        QVERIFY(!reader.GetIsOpen());
        QCOMPARE(TestEnv::readFile(path), before); // only ever read
    }

    void returnsGbkFieldsByteForByte()
    {
        QTemporaryDir dir;
        TvrnCsvParser reader;
        reader.Delimiter = ';';
        reader.SkipHeader = true;
        reader.Open(TestEnv::copyFixture(QStringLiteral("csv/ledger20.csv"), dir));
        QVERIFY(reader.Next());
        QCOMPARE(reader.GetFields().at(3), GbkCodec::encode(QStringLiteral("餐饮")));
        QCOMPARE(reader.Field(6), QStringLiteral("全家"));
        QCOMPARE(reader.GetCurrentLine(),
                 GbkCodec::encode(QStringLiteral("2008-01-05;支出;食品;餐饮;-12.5;现金;全家;午饭")));
    }

    void readsTextHeldInMemory()
    {
        TvrnCsvParser reader;
        reader.Delimiter = ';';
        reader.SkipHeader = true;
        reader.OpenText(GbkCodec::encode(QStringLiteral("头;行\r\n甲;\"乙;丙\"\r\n")));
        QCOMPARE(readAll(reader), QStringList{QStringLiteral("<甲><乙;丙>")});
    }

    void cannotOpenGivesAClearError_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("missing file") << "missing.csv";
        QTest::newRow("a folder") << "folder.csv";
    }
    void cannotOpenGivesAClearError()
    {
        QFETCH(QString, name);
        QTemporaryDir dir;
        QDir(dir.path()).mkdir(QStringLiteral("folder.csv"));
        const QString path = dir.filePath(name);
        const QString expected = QStringLiteral("无法读取文件：") + path;

        TvrnCsvParser reader;
        try {
            reader.Open(path);
            QFAIL("opened");
        } catch (const EInOutError &e) {
            QCOMPARE(e.message(), expected);
        }
        QVERIFY(!reader.GetIsOpen());
        reader.Close(); // harmless when nothing is open

        // At the command boundary the user sees the message; nothing crashes.
        Msg::clearShown();
        QVERIFY(!RunCommand([&] { reader.Open(path); }));
        QCOMPARE(Msg::shownTexts(), QStringList{expected});
    }

    void readFailureGivesAClearError()
    {
        // A file that opens but whose bytes cannot be read (the kernel answers with an I/O error).
        const QString path = QStringLiteral("/proc/self/mem");
        TvrnCsvParser reader;
        reader.Open(path);
        Msg::clearShown();
        QVERIFY(!RunCommand([&] { reader.Next(); }));
        QCOMPARE(Msg::shownTexts(), QStringList{QStringLiteral("无法读取文件：") + path});
    }

    void fileVanishingWhileOpenLosesNothing()
    {
        QTemporaryDir dir;
        const QString path = TestEnv::copyFixture(QStringLiteral("csv/emptyfields.csv"), dir);
        TvrnCsvParser reader;
        reader.Delimiter = ';';
        reader.Open(path);
        QVERIFY(reader.Next());
        QVERIFY(QFile::remove(path));
        // The open file is read to its end.
        QCOMPARE(readAll(reader).size(), 4);
    }

    void misuseRaisesErrorsNotCrashes()
    {
        TvrnCsvParser reader;
        reader.Delimiter = ';';
        QVERIFY_THROWS_EXCEPTION(EInOutError, reader.Next()); // never opened
        reader.OpenText("a;b\n");
        QVERIFY(reader.Next());
        QCOMPARE(reader.Field(1), QStringLiteral("b"));
        QVERIFY_THROWS_EXCEPTION(EListError, reader.Field(2));
        QVERIFY_THROWS_EXCEPTION(EListError, reader.Field(-1));
        reader.Close();
        reader.Close();
        QVERIFY_THROWS_EXCEPTION(EInOutError, reader.Next()); // closed

        Msg::clearShown();
        QVERIFY(!RunCommand([&] { reader.Field(8); }));
        QCOMPARE(Msg::shownTexts(), QStringList{QStringLiteral("列表索引超出范围（8）")});
    }
};

MOJUE_TEST_MAIN(TestCsvReader)
#include "tst_csvreader.moc"
