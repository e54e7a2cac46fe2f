// The session: the one owner of the shared model objects; the global names point at its objects
// while it lives and are nullptr before and after.
#include "TestMain.h"

#include "platform/Errors.h"
#include "store/TChart.h"
#include "store/TSession.h"
#include "store/uMainClass.h"
#include "store/uMoney.h"
#include "store/uUser.h"

namespace {

// Counts destructions in an int that the test owns, so the number can still be read after the
// object is gone.
struct TKeptObject {
    explicit TKeptObject(int *freed) : Freed(freed) {}
    ~TKeptObject() { ++*Freed; }
    int *Freed;
};
TKeptObject *KeptName = nullptr;

// Copies the pointers as they are at the call. A list taken earlier does not follow the names, so
// it must be called again after the session opens or closes.
QList<const void *> Globals()
{
    return {AppMain,  CurrentUser, MoneyShouZhi, MoneySZK,  MoneyTrans, MoneyTransBal,
            MoneyMAK, MoneyBudget, MoneyPrice,   MoneyPlan, ChartInfo};
}

} // namespace

class TestSession : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void globalsLiveExactlyAsLongAsTheSession()
    {
        for (const void *g : Globals())
            QVERIFY(!g);
        QVERIFY(!TSession::Current());
        {
            TSession session;
            QCOMPARE(TSession::Current(), &session);
            const QList<const void *> set = Globals();
            for (const void *g : set)
                QVERIFY(g);
            QCOMPARE(QSet<const void *>(set.begin(), set.end()).size(), set.size()); // all distinct
            QCOMPARE(AppMain, session.Main());
            QCOMPARE(CurrentUser, session.User());
            QCOMPARE(ChartInfo, session.Chart());
            QCOMPARE(CurrentUser->Status, int(usDirCreated));
        }
        for (const void *g : Globals())
            QVERIFY(!g);
        QVERIFY(!TSession::Current());
    }

    void secondSessionIsRefused()
    {
        TSession first;
        // Kept from before the failed attempt, to show that the attempt neither replaces nor
        // clears the first session's pointer.
        TMain *main = AppMain;
        QString error;
        try {
            TSession second;
        } catch (const EMojueError &e) {
            error = e.message();
        }
        QCOMPARE(error, QStringLiteral("程序的会话已经存在，不能再建立第二个。"));
        QCOMPARE(AppMain, main); // the first one's objects stay in place
        QCOMPARE(TSession::Current(), &first);
    }

    void keptObjectsGoWithTheSession_data()
    {
        QTest::addColumn<bool>("repointed");
        QTest::newRow("name left alone") << false;
        QTest::newRow("name pointed elsewhere") << true;
    }
    void keptObjectsGoWithTheSession()
    {
        QFETCH(bool, repointed);
        int freed = 0;
        // Shares the counter but lives until the test returns, so the count of 1 checked below
        // comes from the kept object alone.
        TKeptObject other(&freed);
        {
            TSession session;
            TKeptObject *kept = session.Keep(std::make_unique<TKeptObject>(&freed), KeptName);
            QCOMPARE(KeptName, kept);
            if (repointed)
                KeptName = &other;
        }
        QCOMPARE(freed, 1);
        // The session clears the name only while it still points at the kept object. A name moved
        // to `other` stays as it is.
        QCOMPARE(KeptName, repointed ? &other : nullptr);
        // The name outlives this test while `other` does not, so without this reset the repointed
        // row would leave a dangling pointer for later code.
        KeptName = nullptr;
    }
};

MOJUE_TEST_MAIN(TestSession)
#include "tst_session.moc"
