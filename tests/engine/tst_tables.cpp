// Column definitions from db.ini, table set-up, connections and the data module.
#include "TestMain.h"

#include "EngineFixture.h"
#include "platform/TApplication.h"
#include "store/TSqlQuery.h"
#include "store/uDbMain.h"

#include <QDirIterator>

namespace {

// Empty parts keep their separators, so the text has five bars for any definition and shows in
// which slot a word landed: "a|b||||" is a name and a type and nothing else.
QString defText(const TRField &f)
{
    return QStringList{f.ColumnName, f.ColumnType, f.Attr1, f.Attr2, f.Attr3, f.DefaultValue.toString()}.join('|');
}

// Open descriptors of this process on a file.
int openHandles(const QString &path)
{
    // Linux lists a process's open descriptors as links in /proc/self/fd, so counting the links
    // that lead to the file counts its handles.
    int n = 0;
    QDirIterator it(QStringLiteral("/proc/self/fd"), QDir::System | QDir::Files | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        it.next();
        // The links give the resolved path, so the path asked for is resolved as well before the
        // two are compared.
        if (it.fileInfo().symLinkTarget() == QFileInfo(path).canonicalFilePath())
            ++n;
    }
    return n;
}

} // namespace

// Most tests go through EngineFixture::open, which reads a table's definition from db.ini,
// connects and creates the table; the parsing tests call the single steps without a connection.
// Each test starts with a fixture or module of its own.
class TestTables : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A db.ini value is split at commas into six slots: name, type, three attributes and a default
    // value.
    void definitionParsing_data()
    {
        QTest::addColumn<QString>("value"); // null: no key at all
        QTest::addColumn<QString>("expected");
        QTest::newRow("id") << "id,integer,primary key,autoincrement"
                            << "id|integer|primary key|autoincrement||";
        // Empty parts are skipped and do not hold a place: ",a,,b" gives the name a and the type
        // b. A slot therefore cannot be left blank in the middle.
        QTest::newRow("runs of commas") << ",a,,b"
                                        << "a|b||||";
        // Names are cut after 30 characters and types after 20, without an error.
        QTest::newRow("long name") << QString(31, 'n') + ",varchar(10)" << QString(30, 'n') + "|varchar(10)||||";
        QTest::newRow("long type") << "a," + QString(21, 't') << "a|" + QString(20, 't') + "||||";
        // The empty part is skipped, f becomes the sixth word and so the default value, and g is
        // dropped.
        QTest::newRow("six words and more") << "a,b,c,,d,e,f,g"
                                            << "a|b|c|d|e|f";
        QTest::newRow("missing key") << QString() << "|||||";
    }
    void definitionParsing()
    {
        QFETCH(QString, value);
        QFETCH(QString, expected);
        EngineFixture fx;
        // The section is the table's name after "table_", and its keys Field1, Field2 and so on
        // match FieldDefs from index 1.
        WriteIniInteger(fx.dbIni(), "table_t", "FieldCount", 1);
        // A null value means that the key is not written at all, which differs from writing an
        // empty one.
        if (!value.isNull())
            WriteIniString(fx.dbIni(), "table_t", "Field1", value);
        TMoney m;
        m.DbIniFile = fx.dbIni();
        m.TableName = "t";
        // Set before loading, because loading the definitions again must not wipe a value already
        // entered in the field.
        m.FieldDefs[1].CurrentValue = QStringLiteral("kept");
        m.FieldCount = m.ReadFieldCount();
        m.LoadFieldDefs();
        QCOMPARE(m.FieldCount, 1);
        QCOMPARE(defText(m.FieldDefs[1]), expected);
        QVERIFY(m.FieldDefs[1].Visible);
        QCOMPARE(m.FieldDefs[1].CurrentValue.toString(), QStringLiteral("kept"));
    }

    // The count is kept within 0 to 30: 31 becomes 30 and -2 becomes 0. A missing key or text that
    // is no number also reads as 0, so callers get a number they can loop to.
    void fieldCountIsClamped_data()
    {
        QTest::addColumn<QString>("stored"); // null: no key
        QTest::addColumn<int>("count");
        QTest::newRow("missing") << QString() << 0;
        QTest::newRow("above 30") << "31" << 30;
        QTest::newRow("negative") << "-2" << 0;
        QTest::newRow("not a number") << "x" << 0;
    }
    void fieldCountIsClamped()
    {
        QFETCH(QString, stored);
        QFETCH(int, count);
        EngineFixture fx;
        if (!stored.isNull())
            WriteIniString(fx.dbIni(), "table_t", "FieldCount", stored);
        TMoney m;
        m.DbIniFile = fx.dbIni();
        m.TableName = "t";
        QCOMPARE(m.ReadFieldCount(), count);
    }

    void createTableStatementIsExact()
    {
        EngineFixture fx;
        WriteIniInteger(fx.dbIni(), "table_t", "FieldCount", 2);
        WriteIniString(fx.dbIni(), "table_t", "Field1", "id,integer,primary key,autoincrement");
        WriteIniString(fx.dbIni(), "table_t", "Field2", "date,varchar(10)");
        TMoney m;
        // Opening creates the table, so SqlText holds the CREATE statement afterwards.
        fx.open(m, "t");
        // Names are quoted, while types and attributes go in as written in db.ini. The blank after
        // the last word of each column belongs to the exact text expected.
        QCOMPARE(
            m.SqlText,
            QStringLiteral("CREATE TABLE \"t\" (\"id\" integer primary key autoincrement ,\"date\" varchar(10) )"));
        QVERIFY(m.TableExists("t"));
        m.DropTable();
        QCOMPARE(m.SqlText, QStringLiteral("DROP TABLE \"t\""));
        QVERIFY(!m.TableExists("t"));
        // Dropping a missing table is an error, so callers that are not sure have to ask
        // TableExists first.
        QVERIFY(!ErrorOf<EDatabaseError>([&] { m.DropTable(); }).isEmpty());
    }

    void altTableModeCreatesThePlansOwnTable()
    {
        EngineFixture fx;
        TMoney m;
        fx.open(m, "plan", nullptr, tmAltTable, "plan20091205143712");
        QVERIFY(m.TableExists("plan20091205143712"));
        QVERIFY(!m.TableExists("plan"));
        // cid counts from 0, so 0, 13 and 16 are the first, the fourteenth and the last of the
        // plan's 17 columns; finding the right names there shows that the order was kept.
        QCOMPARE(fx.rows("select name from pragma_table_info('plan20091205143712') where cid in (0, 13, 16)"),
                 (QStringList{"id", "sz_id", "mark3"}));
        QCOMPARE(m.CurrentTable(), QStringLiteral("plan20091205143712"));
    }

    void theLedgerComesWithItsReportIndexes()
    {
        EngineFixture fx;
        TMoney m;
        fx.open(m, "shouzhi");
        // In alphabetical order, as the query below returns them.
        const QStringList indexes{"ix_shouzhi_applyto", "ix_shouzhi_currency", "ix_shouzhi_date",
                                  "ix_shouzhi_paymode", "ix_shouzhi_subkind",  "ix_shouzhi_subkind_date"};
        const QString list = "select name from sqlite_master where type = 'index' and tbl_name = 'shouzhi' order by 1";
        QCOMPARE(fx.rows(list), indexes);
        // The indexes are made along with the table, yet SqlText must still hold the CREATE TABLE
        // statement. The first 22 characters reach to the closing quote of the name.
        QCOMPARE(m.SqlText.left(22), QStringLiteral("CREATE TABLE \"shouzhi\""));
        // A ledger made without them gets the one a report needs when the report runs.
        fx.db().execute("drop index ix_shouzhi_applyto");
        TMoney szk;
        fx.open(szk, "szkapplyto0");
        szk.QueryCode = qcApplyto0Zhichu;
        szk.BuildStatInsert();
        szk.RunStatInsert();
        QCOMPARE(fx.rows(list), indexes);
        // COVERING INDEX means that SQLite answers from the index without reading the table's
        // rows. Without a TEMP B-TREE the groups come straight from the index order and need no
        // sorting.
        const QString plan = fx.rows("explain query plan " + szk.SqlText, szk.WhereValues).join('\n');
        QVERIFY2(plan.contains("COVERING INDEX ix_shouzhi_applyto") && !plan.contains("TEMP B-TREE"), qPrintable(plan));

        // The month sums of a sub-kind (budget progress, the yearly analysis) seek their month.
        fx.db().execute("drop index ix_shouzhi_subkind_date");
        // The one row of March 2010, so the real amount below must be exactly its 12.5.
        fx.db().execute("insert into shouzhi (date, kind, subkind, money) values ('2010-03-02', '支出', '早餐', 12.5)");
        TMoney budget;
        fx.open(budget, "budget");
        double real = 0, percent = 0;
        // The results come back through the last two arguments. The call also has to bring back
        // the index dropped above, which the list after it checks.
        budget.BudgetProgress("2010", "3", "早餐", 50, real, percent);
        QCOMPARE(real, 12.5);
        QCOMPARE(fx.rows(list), indexes);
        // The sub-kind is compared for equality and the date for a range, so an index on the two
        // in that order can go straight to the month. SQLite prints >= and <= as > and < in its
        // plan.
        const QString sums =
            fx.rows("explain query plan select total(\"money\") from \"shouzhi\" where \"subkind\" = ? "
                    "and (\"date\" >= ? and \"date\" <= ?)",
                    {"早餐", "2010-03-01", "2010-03-31"})
                .join('\n');
        QVERIFY2(sums.contains("COVERING INDEX ix_shouzhi_subkind_date (subkind=? AND date>? AND date<?)"),
                 qPrintable(sums));
    }

    // SQLite itself ignores the case of ASCII letters in table names, but TableExists compares
    // exactly. A false for "Shouzhi" therefore does not mean that a table of that name could be
    // created. The name with quotes in it is looked up as a plain value.
    void tableExistsComparesLetterCase()
    {
        EngineFixture fx;
        TMoney m;
        fx.open(m, "shouzhi");
        QVERIFY(m.TableExists("shouzhi"));
        QVERIFY(!m.TableExists("Shouzhi"));
        QVERIFY(!m.TableExists("shouzhi' or '1'='1"));
    }

    // The expected texts are the column names and types in their order. Values are inserted by
    // position, so a column moved in db.ini would send them to the wrong place; this table has to
    // change along with db.ini.
    void shippedDbIniCreatesEveryTable_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("columns"); // name type, in order
        // The three mark columns end several tables; shouzhi has a fourth after them.
        const QString marks3 = ",mark1 varchar(80),mark2 varchar(80),mark3 varchar(80)";
        QTest::newRow("shouzhi")
            << "shouzhi"
            << "id integer,date varchar(10),kind varchar(10),subkind varchar(40),money float,paymode varchar(20),"
               "cartype varchar(40),note varchar(200),repeat varchar(20),currencymark varchar(20),exchangerate float,"
               "foreigncurrency float,applyto varchar(40),source varchar(80)"
                + marks3 + ",mark4 varchar(80)";
        QTest::newRow("trans") << "trans"
                               << "id integer,date varchar(10),fromkind varchar(40),tokind varchar(40),money float,"
                                  "note varchar(200),applyto varchar(40),source varchar(80),sz_id integer,"
                                  "saving_id integer"
                + marks3;
        QTest::newRow("transbal") << "transbal"
                                  << "id integer,transkind varchar(40),firstmoney float,frommoney float,"
                                     "tomoney float,yue float";
        QTest::newRow("budget") << "budget"
                                << "id integer,year varchar(4),month varchar(2),subkind varchar(40),"
                                   "money_budget float,money_real float,percent float,note varchar(200),"
                                   "kind varchar(10),applyto varchar(40),source varchar(80)"
                + marks3;
        QTest::newRow("price") << "price"
                               << "id integer,date varchar(10),goodsname varchar(60),unitname varchar(20),"
                                  "price float,note varchar(200)";
        QTest::newRow("plan") << "plan"
                              << "id integer,date varchar(10),kind varchar(10),subkind varchar(40),"
                                 "detailkind varchar(40),money float,paymode varchar(20),cartype varchar(40),"
                                 "note varchar(200),currencymark varchar(20),exchangerate float,"
                                 "foreigncurrency float,applyto varchar(40),sz_id integer"
                + marks3;
        // Builds id, subkind, m1 to m12 and total: 15 columns.
        QString mak = "id integer,subkind varchar(40)";
        for (int i = 1; i <= 12; ++i)
            mak += QStringLiteral(",m%1 float").arg(i);
        QTest::newRow("mak") << "mak" << mak + ",total float";
        // The report tables from here on have no id: their columns match the select that fills
        // them, position by position.
        QTest::newRow("szkday") << "szkday"
                                << "date varchar(10),kind varchar(10),money float";
        QTest::newRow("szkshouru") << "szkshouru"
                                   << "kind varchar(10),subkind varchar(40),money float,count integer,avg float";
        QTest::newRow("szkzhichu") << "szkzhichu"
                                   << "kind varchar(10),subkind varchar(40),money float,count integer,avg float";
        QTest::newRow("szkpaymode") << "szkpaymode"
                                    << "kind varchar(10),paymode varchar(20),cartype varchar(40),money float";
        QTest::newRow("szkapplyto") << "szkapplyto"
                                    << "applyto varchar(40),kind varchar(10),subkind varchar(40),money float";
        QTest::newRow("szkapplyto0") << "szkapplyto0"
                                     << "applyto varchar(40),kind varchar(10),money float";
        QTest::newRow("szkcurrency") << "szkcurrency"
                                     << "currencymark varchar(20),kind varchar(10),subkind varchar(40),money float";
    }
    void shippedDbIniCreatesEveryTable()
    {
        QFETCH(QString, table);
        QFETCH(QString, columns);
        EngineFixture fx;
        TMoney m;
        fx.open(m, table);
        QVERIFY(m.TableExists(table));
        // The types are compared in lower case, so their spelling in db.ini may vary; the order
        // may not.
        QCOMPARE(fx.rows("select name || ' ' || lower(type) from pragma_table_info(?) order by cid", {table}).join(','),
                 columns);
        // Only the id is filled by the database.
        for (int i = 1; i <= m.FieldCount; ++i)
            QCOMPARE(m.FieldDefs[i].isFilledByDatabase(), m.FieldDefs[i].ColumnName == QLatin1String("id"));
        // Leaves out the report tables, which have no id. A pk of 1 means that the column is the
        // first of the primary key.
        if (m.FieldDefs[1].ColumnName == QLatin1String("id"))
            QCOMPARE(fx.value("select pk from pragma_table_info(?) where name = 'id'", {table}), QStringLiteral("1"));
    }

    // Each bad second column must stop the whole creation: no table t, and the other table s still
    // there.
    void badDefinitionsAreRefused_data()
    {
        QTest::addColumn<QString>("field2");
        QTest::addColumn<QString>("error");
        // A quote would end the quoted name early, so the name is refused before it gets into a
        // statement.
        QTest::newRow("quote in name") << "a\"b,varchar(10)"
                                       << "不是合法的名称";
        // The type goes into the statement as it stands. This one is 20 characters long, just
        // within the limit, so it arrives whole and would make two statements of one. The refusal
        // must come before the first of them runs, or t would exist afterwards.
        QTest::newRow("statement in type") << "d,int);drop table s;--"
                                           << "一次只能执行一条语句";
        // The count says 2 but Field2 is missing; the message names the table and the column.
        QTest::newRow("missing") << QString() << "没有数据表“t”第 2 列的定义";
    }
    void badDefinitionsAreRefused()
    {
        QFETCH(QString, field2);
        QFETCH(QString, error);
        EngineFixture fx;
        // Stands for the tables already in the file, which a refused definition must leave alone.
        fx.db().execute("create table s (a)");
        WriteIniInteger(fx.dbIni(), "table_t", "FieldCount", 2);
        WriteIniString(fx.dbIni(), "table_t", "Field1", "id,integer,primary key,autoincrement");
        if (!field2.isNull())
            WriteIniString(fx.dbIni(), "table_t", "Field2", field2);
        TMoney m;
        const QString text = ErrorOf<EDatabaseError>([&] { fx.open(m, "t"); });
        QVERIFY2(text.contains(error), qPrintable(text));
        QVERIFY(!m.TableExists("t"));
        QVERIFY(m.TableExists("s"));
    }

    // Without a section the count reads as 0, and creating a table without columns must end in an
    // error and not pass silently.
    void missingSectionFailsOnCreate()
    {
        EngineFixture fx;
        TMoney m;
        QVERIFY(!ErrorOf<EDatabaseError>([&] { fx.open(m, "nosuch"); }).isEmpty());
        QCOMPARE(m.FieldCount, 0);
    }

    // Table names cannot be bound as values, so they are checked before they enter a statement.
    // The check is stricter than SQLite, which would take "x y" as a quoted name.
    void badTableNamesAreRefused()
    {
        EngineFixture fx;
        TMoney m;
        fx.open(m, "plan", nullptr, tmAltTable, "plan1");
        // Set after a successful opening, so the refusal comes from CreateTable itself.
        m.AltTableName = "plan1\" (a); drop table \"shouzhi";
        QVERIFY(ErrorOf<EDatabaseError>([&] { m.CreateTable(); }).contains("不是合法的名称"));
        QVERIFY(ErrorOf<EDatabaseError>([&] { m.CountRows("x y"); }).contains("不是合法的名称"));
    }

    void reopeningClosesThePreviousConnection()
    {
        EngineFixture fx;
        const QString file = fx.userDir() + "zi.vudeva";
        // Counted after the fixture is made, so that any handle it holds is left out of the
        // comparison below.
        const int before = openHandles(file);
        TMoney m;
        TDBGrid grid;
        fx.open(m, "shouzhi", &grid);
        fx.addLedgerRow("2009-01-05", "支出", "早餐", 4);
        EngineFixture::show(m);
        // Entered values belong to the engine and must outlast the reopening, like the rows shown.
        m.FieldDefs[3].CurrentValue = QStringLiteral("支出");
        // Kept to show that reopening uses the same connection object again, so pointers to it
        // stay valid.
        TSqlConnection *conn = m.Conn;
        for (int i = 0; i < 5; ++i)
            fx.open(m, "shouzhi");
        // Five more openings must not add handles: the engine holds a single one on the file.
        QCOMPARE(openHandles(file), before + 1);
        QCOMPARE(m.Conn.data(), conn);
        QCOMPARE(grid.shownRows().size(), 1); // the rows shown stay in memory
        QCOMPARE(m.FieldDefs[3].CurrentValue.toString(), QStringLiteral("支出"));
        QCOMPARE(m.CountRows("shouzhi"), 1);
    }

    void openFailsClearlyAndLaterOpeningsConnect()
    {
        EngineFixture fx;
        TMoney m;
        // The blanks around the name are trimmed, as the path at the end shows.
        m.DatabaseName = " zi.vudeva ";
        m.DataDir = fx.userDir() + "missing/folder";
        QVERIFY(ErrorOf<EDatabaseError>([&] { m.OpenDatabase(); }).startsWith("无法打开数据库文件"));
        // After a failed opening, further calls must report the missing connection and not touch
        // an absent one.
        QVERIFY(ErrorOf<EDatabaseError>([&] { m.TableExists("shouzhi"); }).startsWith("数据库没有连接"));
        // The folder may come without its final separator; the engine adds it when it joins folder
        // and name.
        m.DataDir = fx.userDir().chopped(1); // no separator at the end
        m.OpenDatabase();
        QCOMPARE(m.Conn->filePath(), fx.userDir() + "zi.vudeva");
    }

    void twoEnginesOnOneFileSeeEachOther()
    {
        EngineFixture fx;
        TMoney a, b;
        TDBGrid gridA, gridB;
        fx.open(a, "price", &gridA);
        fx.open(b, "price", &gridB);
        // With b's empty result shown first, a's insert has to go through although b has read the
        // same table.
        EngineFixture::show(b);
        a.InsertFromList({"2009-01-05", "苹果", "斤", "4", ""});
        QCOMPARE(b.CountRows("price"), 1);
        // The new row is in the file at once, but b's grid changes when its query is built and
        // opened again.
        b.BuildSelect();
        b.OpenQuery();
        QCOMPARE(gridB.shownRows().size(), 1);
        b.InsertFromList({"2009-01-06", "梨", "斤", "5", ""});
        QCOMPARE(a.CountRows("price"), 2);
    }

    void ownerOwnsTheConnectionObjects()
    {
        EngineFixture fx;
        auto *owner = new QObject;
        auto *m = new TMoney;
        // Set before opening, because the connection, the query and its source get the owner as
        // their parent when they are made.
        m->Owner = owner;
        fx.open(*m, "price");
        QCOMPARE(m->Conn->parent(), owner);
        QCOMPARE(m->Query->parent(), owner);
        QCOMPARE(m->QuerySource->parent(), owner);
        delete owner; // the main window goes first
        // The owner deletes its children, so Conn must have turned null by itself. Deleting the
        // engine afterwards must then not free the same objects a second time.
        QVERIFY(m->Conn.isNull());
        delete m;
        auto *n = new TMAK;
        fx.open(*n, "mak");
        delete n; // no owner: the engine frees them
    }

    void dataModuleHoldsSpareConnections()
    {
        TfrmDbMain module;
        frmDbMain = &module;
        QCOMPARE(module.objectName(), QStringLiteral("frmDbMain"));
        // Both connections are made closed, with their file name already set on the first; making
        // the module opens no file.
        QVERIFY(!module.db1->isOpen());
        QVERIFY(!module.dbImport->isOpen());
        QCOMPARE(module.db1->DatabaseName, QStringLiteral("zi.vudeva"));
        // Each query is tied to its own connection, so an import does not run over the main one.
        QCOMPARE(module.query1->connection(), module.db1);
        QCOMPARE(module.qryImport->connection(), module.dbImport);
        QVERIFY(module.imageMain16.isEmpty()); // filled by the program's start
        // The small and the large set hold the same number of pictures, so an index valid in one
        // is valid in the other.
        QCOMPARE(StandardImages(16).size(), StandardImages(32).size());
        QVERIFY(!StandardImages(16).isEmpty());
    }
};

MOJUE_TEST_MAIN(TestTables)
#include "tst_tables.moc"
