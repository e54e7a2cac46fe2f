// Replacing a database file: the registry of open connections, closing every connection on
// the file before it is replaced and reconnecting afterwards, and an engine's CloseDatabase.
#include "EngineFixture.h"

#include "store/uDbMain.h"

#include <QTemporaryDir>

// Each slot builds its own fixture or temporary directory, so no database file is shared between
// tests. The registry is read through a static call and covers the whole process.
class TestRelease : public QObject {
    Q_OBJECT

    static int countRows(TMoney &m) { return m.CountRows(QStringLiteral("shouzhi")); }

private Q_SLOTS:
    void theRegistryListsOpenConnectionsOnly()
    {
        // The registry may already hold connections of other objects, so the counts below are
        // compared with this starting number.
        const int before = int(TSqlConnection::OpenConnections().size());
        QTemporaryDir dir;
        TSqlConnection a;
        TSqlConnection b;
        a.open(dir.filePath(QStringLiteral("a.db")));
        b.open(dir.filePath(QStringLiteral("b.db")));
        QCOMPARE(TSqlConnection::OpenConnections().size(), before + 2);
        QVERIFY(a.isOn(dir.filePath(QStringLiteral("a.db"))));
        QVERIFY(a.isOn(dir.path() + QStringLiteral("/./a.db"))); // another spelling of the same file
        QVERIFY(!a.isOn(dir.filePath(QStringLiteral("b.db"))));
        // Both connections are now on a.db, yet the count stays at before + 2 because entries
        // stand for connection objects, not files.
        b.open(dir.filePath(QStringLiteral("a.db"))); // reopening moves it, it is listed once
        QCOMPARE(TSqlConnection::OpenConnections().size(), before + 2);
        a.close();
        QVERIFY(!TSqlConnection::OpenConnections().contains(&a));
        QVERIFY(!a.isOn(dir.filePath(QStringLiteral("a.db"))));
        {
            // This connection is destroyed while still open. Its destruction has to take it off
            // the registry, or the list would keep a dangling pointer. With a closed and c gone, b
            // alone remains: before + 1.
            TSqlConnection c;
            c.open(dir.filePath(QStringLiteral("c.db")));
        }
        QCOMPARE(TSqlConnection::OpenConnections().size(), before + 1);
    }

    // The file replaced while every connection is closed: afterwards every engine that was
    // connected reads the new file, and a write made then is in the file on disk.
    void replacingTheFileReachesEveryConnection()
    {
        EngineFixture f;
        TMoney ledger;
        TMoney prices;
        f.open(ledger, QStringLiteral("shouzhi"));
        f.open(prices, QStringLiteral("price"));
        const QString db = f.userDir() + QStringLiteral("zi.vudeva");
        const QString saved = f.userDir() + QStringLiteral("saved.vudeva");
        // The copy must be taken before the row is added: the later count of 0 is what shows that
        // the replaced file is being read.
        QVERIFY(QFile::copy(db, saved)); // no row yet
        f.addLedgerRow(QStringLiteral("2024-03-05"), QStringLiteral("支出"), QStringLiteral("餐饮"), 12);
        QCOMPARE(countRows(ledger), 1);

        TSqlConnection other; // a connection on another file stays open
        QTemporaryDir dir;
        other.open(dir.filePath(QStringLiteral("other.db")));
        {
            // Constructing the release closes the connections on db, which makes room for the copy
            // below. Reopen then brings them back before the scope ends.
            TDatabaseFileRelease release(db);
            QCOMPARE(release.ClosedCount(), 3); // both engines and the fixture's own connection
            QVERIFY(!ledger.IsConnected());
            QVERIFY(!prices.IsConnected());
            QVERIFY(other.isOpen());
            for (TSqlConnection *c : TSqlConnection::OpenConnections())
                QVERIFY(!c->isOn(db));
            // A closed engine has to raise an error here. If it reconnected by itself, it would
            // hold the file again while it is being replaced.
            QVERIFY(!ErrorOf<EDatabaseError>([&] { countRows(ledger); }).isEmpty());
            CopyFileBlocks(saved, db);
            release.Reopen();
        }
        QVERIFY(ledger.IsConnected());
        QVERIFY(prices.IsConnected());
        // The ledger had 1 row before the replacement and the saved copy had none, so 0 means the
        // engine reads the new file.
        QCOMPARE(countRows(ledger), 0);
        QCOMPARE(f.value(QStringLiteral("pragma integrity_check")), QStringLiteral("ok"));

        ExecSql(&prices,
                QStringLiteral("insert into price (date, goodsname, unitname, price, note) values (?, ?, ?, ?, ?)"),
                {QStringLiteral("2024-03-06"), QStringLiteral("大米"), QStringLiteral("斤"), 3.5, QString()});
        // A connection opened after the insert has no earlier state of its own, so finding 1 row
        // shows that the prices engine wrote to the file now at this path.
        TSqlConnection fresh;
        fresh.open(db);
        QCOMPARE(fresh.select(QStringLiteral("select count(*) from price"))->text(0, 0), QStringLiteral("1"));
    }

    void aPendingTransactionRefusesAndClosesNothing()
    {
        EngineFixture f;
        TMoney ledger;
        f.open(ledger, QStringLiteral("shouzhi"));
        const QString db = f.userDir() + QStringLiteral("zi.vudeva");
        f.db().execute(QStringLiteral("begin"));
        // C++ runs no destructor for an object whose constructor throws, so the constructor itself
        // must leave the connections open when it refuses. The two checks below confirm this for
        // the engine and for the fixture's connection.
        QVERIFY(!ErrorOf<EDatabaseError>([&] { TDatabaseFileRelease release(db); }).isEmpty());
        QVERIFY(ledger.IsConnected());
        QVERIFY(f.db().isOpen());
        f.db().execute(QStringLiteral("rollback"));
    }

    void theConnectionsComeBackAfterAFailedCopy()
    {
        EngineFixture f;
        TMoney ledger;
        f.open(ledger, QStringLiteral("shouzhi"));
        const QString db = f.userDir() + QStringLiteral("zi.vudeva");
        // The missing source file makes the copy throw, which skips Reopen. Unwinding destroys the
        // release before the handler is entered, so it is the destructor that has to reconnect the
        // ledger.
        try {
            TDatabaseFileRelease release(db);
            CopyFileBlocks(f.userDir() + QStringLiteral("no such file"), db);
            release.Reopen();
        } catch (const EInOutError &) {
        }
        QVERIFY(ledger.IsConnected());
        QCOMPARE(countRows(ledger), 0);
    }

    void closeDatabase()
    {
        EngineFixture f;
        TMoney never;
        never.CloseDatabase(); // nothing to close
        QVERIFY(!never.IsConnected());
        QVERIFY(!ErrorOf<EDatabaseError>([&] { never.CountRows(QStringLiteral("shouzhi")); }).isEmpty());

        TMoney ledger;
        f.open(ledger, QStringLiteral("shouzhi"));
        // The query must be active before the database is closed, otherwise the isActive check
        // below would have nothing to keep.
        EngineFixture::show(ledger);
        ledger.CloseDatabase();
        QVERIFY(!ledger.IsConnected());
        QVERIFY(ledger.Query->isActive()); // the rows shown stay
        QVERIFY(!ErrorOf<EDatabaseError>([&] { countRows(ledger); }).isEmpty());
        // No path or table is passed, so the engine must still know after CloseDatabase what to
        // connect to.
        ledger.OpenDatabase();
        QCOMPARE(countRows(ledger), 0);
    }
};

MOJUE_TEST_MAIN(TestRelease)
#include "tst_release.moc"
