// The installed files as the build lays them out in the program folder.
#include "TestMain.h"

#include "platform/GbkCodec.h"
#include "store/Tools.h"
#include "store/kwStr.h"

#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QRegularExpression>

namespace {

// The value ends in a slash, so a relative name can be appended directly, as in Layout +
// "thanks.txt".
const QString Layout = QStringLiteral(MOJUE_LAYOUT_DIR "/");
// This must stay below Layout: namespace-scope objects in one source file are initialised in order
// of definition, and this one is built from the other.
const QString Config = Layout + QStringLiteral("config/");

// Reads count, then the keys s1 to s<count>. A missing count reads as 0 and gives an empty list; a
// missing key inside the range gives an empty item, so gaps stay visible to pickLists.
QStringList listItems(const QString &section)
{
    const QString list = Config + QStringLiteral("list.ini");
    QStringList items;
    const int count = ReadIniInteger(list, section, "count", 0);
    for (int i = 1; i <= count; ++i)
        items << ReadIniString(list, section, QStringLiteral("s%1").arg(i), QString());
    return items;
}

// Follows the same scheme as listItems with filecount and file1, file2 and so on, but the caller
// names the INI file. Keys numbered above filecount are not seen.
QStringList fileList(const QString &ini, const QString &section)
{
    QStringList names;
    const int count = ReadIniInteger(ini, section, "filecount", 0);
    for (int i = 1; i <= count; ++i)
        names << ReadIniString(ini, section, QStringLiteral("file%1").arg(i), QString());
    return names;
}

} // namespace

// Checks the text files, table definitions, pick lists, copy and backup lists and icon that the
// build put in the program folder. Qt Test runs each private slot as a test; a slot ending in
// _data supplies the rows for the slot of the same name, which fetches its values by column name.
// The tests share only the constant paths above, so they do not depend on one another's order.
class TestResources : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void textFilesAreGbkWithCrlf_data()
    {
        QTest::addColumn<QString>("path");
        for (const QString &name : QDir(Config).entryList({"*.ini"}, QDir::Files, QDir::Name))
            QTest::newRow(qPrintable(name)) << Config + name;
        QTest::newRow("thanks.txt") << Layout + QStringLiteral("thanks.txt");
    }
    void textFilesAreGbkWithCrlf()
    {
        QFETCH(QString, path);
        const QByteArray bytes = TestEnv::readFile(path);
        QVERIFY(!bytes.isEmpty());
        // Equal counts mean that no line feed stands alone: "a\r\nb\n" has two line feeds but one
        // pair, and fails. The next check does the same for carriage returns.
        QCOMPARE(bytes.count("\n"), bytes.count("\r\n"));
        QCOMPARE(bytes.count("\r"), bytes.count("\r\n"));
        QVERIFY(!GbkCodec::decode(bytes).contains(QChar::ReplacementCharacter));
        // The round trip must give back the same bytes, which also catches input that decodes
        // without a replacement character but has another encoded form.
        QCOMPARE(GbkCodec::encode(GbkCodec::decode(bytes)), bytes);
        // The decoding checks cannot be relied on to find a UTF-8 byte order mark: EF BB is a
        // valid GBK pair, and BF pairs with a following "[".
        QVERIFY(!bytes.startsWith("\xEF\xBB\xBF"));
    }

    void listIniHoldsGbkText()
    {
        const QByteArray bytes = TestEnv::readFile(Config + QStringLiteral("list.ini"));
        // The expected text is spelled as raw bytes, so this check does not depend on GbkCodec.
        // Including the line end makes the value match in full.
        QVERIFY(bytes.contains("s1=\xcf\xd6\xbd\xf0\r\n")); // 现金
        QVERIFY(!bytes.contains(QStringLiteral("现金").toUtf8()));
    }

    void dbIniDefinesEveryTable_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<int>("fieldCount");
        QTest::addColumn<bool>("hasId");
        // Each number is the table's full column count, including id where there is one. A column
        // added to db.ini needs its number raised here.
        const QList<QPair<const char *, int>> tables{
            {"shouzhi", 18},   {"trans", 13},     {"transbal", 6},    {"budget", 14},    {"price", 6},
            {"plan", 17},      {"mak", 15},       {"szkday", 3},      {"szkshouru", 5},  {"szkzhichu", 5},
            {"szkpaymode", 4}, {"szkapplyto", 4}, {"szkcurrency", 4}, {"szkapplyto0", 3}};
        for (const auto &[table, count] : tables)
            QTest::newRow(table) << QString::fromLatin1(table) << count << !QByteArray(table).startsWith("szk");
    }
    void dbIniDefinesEveryTable()
    {
        QFETCH(QString, table);
        QFETCH(int, fieldCount);
        QFETCH(bool, hasId);
        const QString db = Config + QStringLiteral("db.ini");
        const QString section = QStringLiteral("table_") + table;
        QCOMPARE(ReadIniInteger(db, section, "FieldCount", 0), fieldCount);
        // The extra key is FieldCount itself: 18 fields make 19 keys. A stray key, or a field
        // added without raising FieldCount, fails here.
        QCOMPARE(ReadIniSectionKeys(db, section).size(), fieldCount + 1);
        static const QRegularExpression identifier(QStringLiteral("^[a-z_][a-z0-9_]*$"));
        static const QRegularExpression type(QStringLiteral("^(integer|float|varchar\\([0-9]+\\)|datetime)$"));
        const TCharSet comma{','};
        QStringList names;
        for (int i = 1; i <= fieldCount; ++i) {
            const QString def = ReadIniString(db, section, QStringLiteral("Field%1").arg(i), QString());
            // Words are numbered from 1, so "money,float" gives the name as word 1 and the type as
            // word 2.
            const QString name = GetNthWord(1, def, comma);
            QVERIFY2(identifier.match(name).hasMatch(), qPrintable(def));
            QVERIFY2(type.match(GetNthWord(2, def, comma)).hasMatch(), qPrintable(def));
            QVERIFY2(!names.contains(name), qPrintable(def));
            names << name;
            // The id definition has four words, so it is compared whole and is exempt from the
            // two-word rule below.
            if (hasId && i == 1)
                QCOMPARE(def, QStringLiteral("id,integer,primary key,autoincrement"));
            else // only id carries attributes: a second attribute would hide the column from writes
                QVERIFY2(CountWords(def, comma) == 2, qPrintable(def));
        }
        if (table.startsWith("szk") || table == "plan") // the row colours need both
            QVERIFY(names.contains("kind") && names.contains("money"));
    }

    void dbIniVersion()
    {
        const QString db = Config + QStringLiteral("db.ini");
        QCOMPARE(ReadIniInteger(db, "version", "ver", 0), 1);
        QCOMPARE(ReadIniString(db, "version", "copymode", ""), QStringLiteral("over"));
        // Fifteen sections are the 14 tables listed in dbIniDefinesEveryTable_data plus "version";
        // a new table changes both places.
        QCOMPARE(ReadIniSectionNames(db).size(), 15);
        // This and the next line pin a column's position as well as its type, so inserting a
        // column ahead of either one fails.
        QCOMPARE(ReadIniString(db, "table_shouzhi", "Field5", ""), QStringLiteral("money,float"));
        QCOMPARE(ReadIniString(db, "table_budget", "Field3", ""), QStringLiteral("month,varchar(2)"));
    }

    void pickLists_data()
    {
        QTest::addColumn<QString>("section");
        QTest::addColumn<QStringList>("items"); // empty: any non-empty list of non-empty items
        QTest::newRow("kind") << "shouzhi_kind" << QStringList{"收入", "支出"};
        QTest::newRow("paymode") << "shouzhi_paymode" << QStringList{"现金", "信用卡", "借记卡", "消费卡"};
        QTest::newRow("zhichu") << "shouzhi_zhichu"
                                << QStringList{"餐饮",   "交通", "住房", "水电燃气", "通讯",     "服装",
                                               "日用品", "医疗", "教育", "娱乐",     "人情往来", "其他"};
        QTest::newRow("shouru") << "shouzhi_shouru" << QStringList{"工资", "奖金", "投资收益", "兼职", "礼金", "其他"};
        QTest::newRow("crcard") << "shouzhi_crcard" << QStringList{};
        QTest::newRow("decard") << "shouzhi_decard" << QStringList{};
        QTest::newRow("prepaycard") << "shouzhi_prepaycard" << QStringList{};
        QTest::newRow("applyto") << "shouzhi_applyto" << QStringList{"本人", "配偶", "子女", "父母", "家庭"};
        QTest::newRow("currencymark") << "shouzhi_currencymark" << QStringList{"USD", "EUR", "JPY", "HKD", "GBP"};
        QTest::newRow("fromkind") << "trans_fromkind" << QStringList{"现金", "银行存款", "信用卡"};
        QTest::newRow("goodsname") << "goods_goodsname" << QStringList{};
        QTest::newRow("unitname") << "goods_unitname" << QStringList{};
    }
    void pickLists()
    {
        QFETCH(QString, section);
        QFETCH(QStringList, items);
        const QStringList got = listItems(section);
        if (items.isEmpty()) {
            QVERIFY(!got.isEmpty());
            // An empty string equals QString(), so this finds a numbered key that is missing or
            // has no value.
            QVERIFY(!got.contains(QString()));
            // A set drops duplicates: three items with one repeated leave a set of two, and the
            // sizes differ.
            QCOMPARE(QSet<QString>(got.cbegin(), got.cend()).size(), got.size());
        } else {
            // List comparison includes order, so moving an item in list.ini fails as much as
            // removing one.
            QCOMPARE(got, items);
        }
    }

    void copyAndBackupLists()
    {
        const QStringList copied = fileList(Config + "copyfile.ini", "user_file");
        // The outer parentheses keep the macro from splitting its arguments at the commas inside
        // the braces.
        QCOMPARE(copied, (QStringList{"db.ini", "list.ini", "chart.ini", "plan.ini"}));
        for (const QString &name : copied) // every template exists and carries its version
            QVERIFY2(ReadIniInteger(Config + name, "version", "ver", 0) >= 1, qPrintable(name));
        QCOMPARE(ReadIniString(Config + "list.ini", "version", "copymode", ""), QStringLiteral("bind"));
        QCOMPARE(ReadIniString(Config + "plan.ini", "version", "copymode", ""), QStringLiteral("bind"));
        QCOMPARE(fileList(Config + "bakfile.ini", "bak_file"),
                 (QStringList{"zi.vudeva", "my.ini", "list.ini", "chart.ini", "plan.ini", "db.ini"}));
    }

    void programFolderLayout()
    {
        QVERIFY(QFileInfo(Layout + "plugin").isDir());
        QImageReader reader(Layout + "pic/applogo.ico");
        QList<QSize> sizes;
        QImage image;
        // Each pass decodes one image of the icon, and the break ends the loop after the last. An
        // unreadable icon leaves sizes empty, which fails the comparison below; the order of the
        // images counts too.
        while (reader.read(&image)) {
            sizes << image.size();
            if (!reader.jumpToNextImage())
                break;
        }
        QCOMPARE(sizes, (QList<QSize>{QSize(32, 32), QSize(16, 16)}));
        TestEnv::ProgramFolder folder; // what every test starts from
        QVERIFY(QFile::exists(folder.file("config/db.ini")));
        QVERIFY(QFile::exists(folder.file("pic/applogo.ico")));
        QVERIFY(QFile::exists(folder.file("thanks.txt")));
    }
};

// The moc include after this line is needed because a Q_OBJECT class defined in a .cpp file gets
// its meta-object code from there.
MOJUE_TEST_MAIN(TestResources)
#include "tst_resources.moc"
