// One transaction per user action: committed only when told, rolled back when the scope is
// left otherwise, never nested on one connection.
#include "TestMain.h"

#include "platform/Errors.h"
#include "platform/TRowSet.h"
#include "store/TSqlConnection.h"
#include "store/TTransaction.h"

#include <QTemporaryDir>

// Qt builds one object of this class for the whole run, so every test uses the same file in m_dir.
// Connections are local to each test; reading through a second one shows what was committed to the
// file, not what the writing connection sees.
class TestTransaction : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString dbPath() const { return m_dir.filePath(QStringLiteral("zi.vudeva")); }

    static QStringList Values(TSqlConnection &c)
    {
        QStringList out;
        const auto rows = c.select(QStringLiteral("select a from t order by a"));
        for (int r = 0; r < rows->rowCount(); ++r)
            out << rows->text(r, 0);
        return out;
    }
    // Gives the message of the EDatabaseError that f throws, or an empty string when f returns
    // normally. Other exception types pass through and fail the test.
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
    // Qt calls this before every test function and every data row, so each case starts with the
    // single row 'old'. The file has to go first, because create table would fail on a table left
    // by the preceding case.
    void init()
    {
        QFile::remove(dbPath());
        TSqlConnection c;
        c.open(dbPath());
        c.execute(QStringLiteral("create table t (a)"));
        c.execute(QStringLiteral("insert into t values ('old')"));
    }

    void commitKeepsEveryStatement()
    {
        TSqlConnection c;
        c.open(dbPath());
        {
            TTransaction tx(&c);
            QVERIFY(c.inTransaction());
            c.execute(QStringLiteral("insert into t values ('x')"));
            c.execute(QStringLiteral("update t set a = 'new' where a = 'old'"));
            tx.commit();
            QVERIFY(tx.committed());
            QVERIFY(!c.inTransaction());
        }
        TSqlConnection other;
        other.open(dbPath());
        QCOMPARE(Values(other), (QStringList{"new", "x"}));
    }

    void leavingWithoutCommitRollsBack_data()
    {
        QTest::addColumn<bool>("throws");
        QTest::newRow("scope left") << false;
        QTest::newRow("second statement fails") << true;
    }
    void leavingWithoutCommitRollsBack()
    {
        QFETCH(bool, throws);
        TSqlConnection c;
        c.open(dbPath());
        QString error;
        try {
            TTransaction tx(&c);
            c.execute(QStringLiteral("update t set a = 'new'"));
            c.execute(QStringLiteral("drop table t"));
            // The table nosuch does not exist, so this throws inside the block. Unwinding destroys
            // tx before the handler runs, so both data rows reach the checks below through the
            // same destructor.
            if (throws)
                c.execute(QStringLiteral("insert into nosuch values (1)"));
        } catch (const EDatabaseError &e) {
            error = e.message();
        }
        QCOMPARE(error.isEmpty(), !throws);
        QVERIFY(!c.inTransaction());
        // This select also proves that the drop was undone: without table t it would throw.
        QCOMPARE(Values(c), QStringList{"old"});
    }

    void nestedBeginIsRefused()
    {
        TSqlConnection c;
        c.open(dbPath());
        TTransaction outer(&c);
        c.execute(QStringLiteral("insert into t values ('x')"));
        // The constructor of inner throws, so no inner object exists and its destructor never
        // runs. Ending the transaction stays with outer.
        const QString error = errorOf([&] { TTransaction inner(&c); });
        QCOMPARE(error, QStringLiteral("数据库连接上已有一个未结束的事务，不能再开始新的事务。"));
        // The refused one leaves the outer transaction and its work alone.
        QVERIFY(c.inTransaction());
        outer.commit();
        QCOMPARE(Values(c), (QStringList{"old", "x"}));
    }

    void closedConnectionIsRefused()
    {
        TSqlConnection c;
        QCOMPARE(errorOf([&] { TTransaction tx(&c); }), QStringLiteral("数据库没有连接，无法开始事务。"));
        QCOMPARE(errorOf([&] { TTransaction tx(nullptr); }), QStringLiteral("数据库没有连接，无法开始事务。"));
    }

    void anotherConnectionSeesNothingBeforeCommit()
    {
        TSqlConnection c;
        c.open(dbPath());
        TSqlConnection other;
        other.open(dbPath());
        TTransaction tx(&c);
        c.execute(QStringLiteral("update t set a = 'new'"));
        // The read runs while tx is still open, and must return the last committed value instead
        // of failing.
        QCOMPARE(Values(other), QStringList{"old"});
        tx.commit();
        QCOMPARE(Values(other), QStringList{"new"});
    }
};

MOJUE_TEST_MAIN(TestTransaction)
#include "tst_transaction.moc"
