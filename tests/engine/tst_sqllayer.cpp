// The thin SQLite layer: connection rules, one statement per call, bound values, rows read
// in full, errors with a clear Chinese text.
#include "TestMain.h"

#include "platform/Errors.h"
#include "platform/TRowSet.h"
#include "store/TSqlConnection.h"
#include "store/TSqlQuery.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <sqlite3.h>

// The tests share one database path in a temporary directory that lives as long as the test
// object. Their connections are locals, so they are gone before the next test starts on a new
// file.
class TestSqlLayer : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString dbPath() const { return m_dir.filePath(QStringLiteral("zi.vudeva")); }

    // An empty result means that f raised no EDatabaseError. Exceptions of other types are not
    // caught here and fail the test.
    static QString errorOf(const std::function<void()> &f)
    {
        try {
            f();
        } catch (const EDatabaseError &e) {
            return e.message();
        }
        return QString();
    }

private Q_SLOTS:
    // Qt Test calls this before each test function and each data row, so every one starts without
    // a database. Removing a file that doesn't exist just returns false.
    void init() { QFile::remove(dbPath()); }

    void openCreatesTheFileWithTheDefaultJournal()
    {
        TSqlConnection c;
        c.open(dbPath());
        QVERIFY(c.isOpen());
        // SQLite can put off creating the file until something is written, so a table is made
        // before the file is looked for.
        c.execute(QStringLiteral("create table t (a)"));
        QVERIFY(QFile::exists(dbPath()));
        const auto rows = c.select(QStringLiteral("pragma journal_mode"));
        QCOMPARE(rows->text(0, 0), QStringLiteral("delete"));
        c.close();
        QVERIFY(!c.isOpen());
    }

    void doubleQuotedStringsAreIdentifiersOnly()
    {
        TSqlConnection c;
        c.open(dbPath());
        c.execute(QStringLiteral("create table t (a)"));
        // SQLite by default may take an unknown name in double quotes for a string, and this
        // select would then return the text nosuch. Here a misspelt column must raise an error
        // that names it.
        const QString error = errorOf([&] { c.select(QStringLiteral("select \"nosuch\" from t")); });
        QVERIFY2(error.contains(QStringLiteral("nosuch")), qPrintable(error));
        // SQLite has separate switches for this in queries and in schema statements, so the index
        // is tested as well.
        QVERIFY(!errorOf([&] { c.execute(QStringLiteral("create index i on t (\"nosuch\")")); }).isEmpty());
    }

    // After the first statement a semicolon and white space may follow, but no further SQL. A text
    // without a statement is refused too.
    void oneStatementPerCall_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("plain") << "select 1" << true;
        QTest::newRow("semicolon") << "select 1;" << true;
        QTest::newRow("semicolon and blanks") << "select 1;  \r\n" << true;
        QTest::newRow("second statement") << "select 1; drop table t" << false;
        QTest::newRow("blank") << "   " << false;
    }
    void oneStatementPerCall()
    {
        QFETCH(QString, sql);
        QFETCH(bool, accepted);
        TSqlConnection c;
        c.open(dbPath());
        c.execute(QStringLiteral("create table t (a)"));
        const QString error = errorOf([&] { c.select(sql); });
        QCOMPARE(error.isEmpty(), accepted);
        // The table must still be there, which shows that the refused "drop table" did not run.
        QCOMPARE(c.select(QStringLiteral("select name from sqlite_master where name = 't'"))->rowCount(), 1);
    }

    void everyPlaceholderIsBound()
    {
        TSqlConnection c;
        c.open(dbPath());
        // SQLite treats an unbound placeholder as null without complaint, so the layer has to
        // compare the counts itself. Here one value is missing; in the next line there is one too
        // many.
        QVERIFY(errorOf([&] { c.select(QStringLiteral("select ?, ?"), {1}); }).contains(QStringLiteral("参数个数")));
        QVERIFY(errorOf([&] { c.select(QStringLiteral("select 1"), {1}); }).contains(QStringLiteral("参数个数")));
    }

    void aValueThatCannotBeBoundLeavesNoStatementOpen()
    {
        TSqlConnection c;
        c.open(dbPath());
        c.execute(QStringLiteral("create table t (a)"));
        // The limit is lowered to 100 bytes for this connection, so binding the 1000 characters
        // below fails after the statement has been prepared.
        sqlite3_limit(c.handle(), SQLITE_LIMIT_LENGTH, 100);
        const QString error =
            errorOf([&] { c.execute(QStringLiteral("insert into t values (?)"), {QString(1000, QLatin1Char('x'))}); });
        QVERIFY(!error.isEmpty());
        // A null result means that the connection has no prepared statement left. One left behind
        // after the error would keep sqlite3_close from closing the connection.
        QCOMPARE(sqlite3_next_stmt(c.handle(), nullptr), nullptr);
        QCOMPARE(c.select(QStringLiteral("select count(*) from t"))->value(0, 0).toInt(), 0);
    }

    void valuesKeepTheirKind()
    {
        TSqlConnection c;
        c.open(dbPath());
        // The columns n and b have no declared type, so SQLite stores their values as they were
        // bound.
        c.execute(QStringLiteral("create table t (i integer, r float, s varchar(10), n, b)"));
        c.execute(QStringLiteral("insert into t values (?, ?, ?, ?, ?)"),
                  {qlonglong(7), 4.0, QStringLiteral("早餐"), QVariant(), QByteArray("\x01\x02", 2)});
        c.execute(QStringLiteral("insert into t values (?, ?, ?, ?, ?)"),
                  {QStringLiteral("8"), QStringLiteral("12.5"), 3.0, QStringLiteral("x"), QVariant()});
        const auto rows = c.select(QStringLiteral("select i, r, s, n, b from t order by rowid"));
        QCOMPARE(rows->rowCount(), 2);
        QCOMPARE(rows->type(0, 0), TRowSet::Integer);
        QCOMPARE(rows->type(0, 1), TRowSet::Real);
        // The value is still a real number, but the layer's text for it drops the fraction: 4.0
        // reads as 4.
        QCOMPARE(rows->text(0, 1), QStringLiteral("4"));
        QCOMPARE(rows->text(0, 2), QStringLiteral("早餐"));
        QVERIFY(rows->isNull(0, 3));
        QCOMPARE(rows->type(0, 4), TRowSet::Blob);
        // Number texts take the column's affinity; a number bound to varchar becomes text.
        QCOMPARE(rows->type(1, 0), TRowSet::Integer);
        QCOMPARE(rows->value(1, 1).toDouble(), 12.5);
        QCOMPARE(rows->type(1, 2), TRowSet::Text);
        // Here SQLite converted the number when storing it in the varchar column, and it writes
        // 3.0. The text therefore differs from the form the layer gives a real number.
        QCOMPARE(rows->text(1, 2), QStringLiteral("3.0"));
    }

    void writesAreSeenAtOnceByAnotherConnection()
    {
        TSqlConnection a, b;
        a.open(dbPath());
        b.open(dbPath());
        a.execute(QStringLiteral("create table t (a)"));
        TSqlQuery grid(&b);
        grid.setSql(QStringLiteral("select a from t"));
        grid.open(); // the rows stay in memory; nothing stays open in the database
        // In each round a inserts i, b counts i + 1 rows, and b adds 10 to that one row. The
        // earlier rows are already 10 or more and are not hit again, so the values end as 10, 11
        // and 12, with the sum 33.
        for (int i = 0; i < 3; ++i) {
            // A read left open on b would keep a lock on the file and hinder this write, which is
            // why the query must not hold a cursor after open.
            a.execute(QStringLiteral("insert into t values (?)"), {i});
            QCOMPARE(b.select(QStringLiteral("select count(*) from t"))->value(0, 0).toInt(), i + 1);
            b.execute(QStringLiteral("update t set a = a + 10 where a = ?"), {i});
        }
        QCOMPARE(a.select(QStringLiteral("select sum(a) from t"))->value(0, 0).toInt(), 33);
    }

    void brokenFilesGiveAClearError()
    {
        QFile f(dbPath());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(4096, 'x'));
        f.close();
        TSqlConnection c;
        // Opening succeeds because SQLite does not look at the content yet; the damage is reported
        // by the first statement that reads the file.
        c.open(dbPath());
        const QString error = errorOf([&] { c.select(QStringLiteral("select count(*) from sqlite_master")); });
        QVERIFY2(error.startsWith(QStringLiteral("数据库文件已损坏")), qPrintable(error));
        QCOMPARE(QFileInfo(dbPath()).size(), qint64(4096)); // nothing written over it

        // The connection was open until now. A failed open must leave it closed, so the next
        // select reports a missing connection and does not go on with the previous file.
        const QString missing = errorOf([&] { c.open(m_dir.filePath(QStringLiteral("no/such/dir/zi.vudeva"))); });
        QVERIFY2(missing.startsWith(QStringLiteral("无法打开数据库文件")), qPrintable(missing));
        QVERIFY(!c.isOpen());
        QVERIFY(errorOf([&] { c.select(QStringLiteral("select 1")); }).startsWith(QStringLiteral("数据库没有连接")));
    }

    void identifiers_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("quoted");
        QTest::addColumn<bool>("plain");
        QTest::newRow("plain") << "shouzhi"
                               << "\"shouzhi\"" << true;
        QTest::newRow("digits") << "plan20091205143712"
                                << "\"plan20091205143712\"" << true;
        // A double quote inside a name is doubled, so it can't end the quoted identifier early.
        QTest::newRow("quote") << "a\"b"
                               << "\"a\"\"b\"" << false;
        QTest::newRow("leading digit") << "1a"
                                       << "\"1a\"" << false;
        QTest::newRow("blank") << "a b"
                               << "\"a b\"" << false;
        // Quoting accepts an empty name, but the plain check rejects it. The two functions answer
        // different questions and are compared separately.
        QTest::newRow("empty") << ""
                               << "\"\"" << false;
    }
    void identifiers()
    {
        QFETCH(QString, name);
        QFETCH(QString, quoted);
        QFETCH(bool, plain);
        QCOMPARE(QuoteIdent(name), quoted);
        QCOMPARE(IsPlainIdentifier(name), plain);
    }

    void queryOpenKeepsAndSetSqlCloses()
    {
        TSqlConnection c;
        c.open(dbPath());
        c.execute(QStringLiteral("create table t (a)"));
        c.execute(QStringLiteral("insert into t values (1)"));
        TSqlQuery q(&c);
        QSignalSpy spy(&q, &TSqlQuery::activeChanged);
        q.setSql(QStringLiteral("select a from t"));
        q.open();
        QVERIFY(q.isActive());
        c.execute(QStringLiteral("insert into t values (2)"));
        q.open(); // already open: stays as it is
        QCOMPARE(q.rowCount(), 1);
        // Setting the same text again still closes the query, so this is a way to make the next
        // open read fresh rows: 2 now instead of 1.
        q.setSql(q.sql());
        QVERIFY(!q.isActive());
        q.open();
        QCOMPARE(q.rowCount(), 2);
        q.setSql(QStringLiteral("delete from t where a = ?"), {1});
        // The result is the number of rows deleted. Running a statement this way does not make the
        // query active.
        QCOMPARE(q.execSql(), 1);
        QVERIFY(!q.isActive());
        // The setSql before the delete caused the last close. The first setSql, on a query not yet
        // open, and execSql send no signal.
        QCOMPARE(spy.count(), 4); // open, close, open, close
    }
};

MOJUE_TEST_MAIN(TestSqlLayer)
#include "tst_sqllayer.moc"
