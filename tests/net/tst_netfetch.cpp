// Fetching the vendor's small files: a reply cut off before its Content-Length, or cut off and
// sent again on a new connection, is a lost connection, never a whole reply; for the update
// information file and the news feed as well.
//
// Whether Qt's HTTP layer reports such a cut as an error or as a finished reply depends on the
// moment the close is seen (one fetch in a few is reported finished when the server closes a
// while after the cut), so each case is fetched many times, one after the other: a single fetch
// reported whole is the fault.
#include "TestMain.h"

#include "NetFixture.h"
#include "platform/TAutoUpgrader.h"
#include "platform/TRssFeed.h"

using namespace NetFixture;

namespace {

constexpr int kFetches = 30;

// An information file that still reads as one after the cut: the cut falls after the version
// number's line.
const QByteArray kInfo = "[Update]\r\nVersionNumber=3012\r\nVersionDate=2011-01-20\r\nVersionName=3.0.12\r\n"
                         "DownloadPage=https://example.org/download/mojue/index.html\r\n";
const int kInfoCut = int(kInfo.indexOf("VersionDate"));

LocalHttpServer::Route CutRoute(const QByteArray &body, int cutAfter, int closeAfterMs, bool graceful,
                                int cutRequests = -1)
{
    LocalHttpServer::Route r;
    r.body = body;
    r.cutAfter = cutAfter;
    r.closeAfterMs = closeAfterMs;
    r.closeGracefully = graceful;
    r.cutRequests = cutRequests;
    return r;
}

void AddCutRows()
{
    QTest::addColumn<int>("cutAfter");
    QTest::addColumn<int>("closeAfterMs");
    QTest::addColumn<bool>("graceful");
    QTest::newRow("reset after a while") << kInfoCut << 50 << false;
    QTest::newRow("closed after a while") << kInfoCut << 50 << true;
}

void AddMoreCutRows()
{
    AddCutRows();
    QTest::newRow("reset at once") << kInfoCut << 0 << false;
    QTest::newRow("closed at once") << kInfoCut << 0 << true;
    QTest::newRow("headers only, closed after a while") << 0 << 50 << true;
}

} // namespace

class TestNetFetch : public QObject {
    Q_OBJECT

    std::unique_ptr<LocalHttpServer> m_server;

    QUrl Address() const { return QUrl(m_server->BaseUrl() + QStringLiteral("f")); }

    struct Result {
        TNetFetch::Outcome outcome;
        QByteArray body;
    };

    // kFetches fetches of /f, one after the other; their results.
    QList<Result> FetchMany()
    {
        QList<Result> results;
        TNetFetch fetch;
        connect(&fetch, &TNetFetch::Finished, this,
                [&results](TNetFetch::Outcome outcome, const QByteArray &body, int) {
                    results.append({outcome, body});
                });
        for (int i = 0; i < kFetches; ++i) {
            fetch.Get(Address());
            if (!WaitFor([&] { return results.size() == i + 1; }))
                break;
        }
        return results;
    }

private Q_SLOTS:
    void init()
    {
        ResetNetState();
        m_server = std::make_unique<LocalHttpServer>();
    }
    void cleanup()
    {
        m_server.reset();
        ResetNetState();
    }

    void aWholeBodyIsOk()
    {
        m_server->SetFile(QStringLiteral("/f"), kInfo);
        const QList<Result> results = FetchMany();
        for (const Result &r : results) {
            QCOMPARE(r.outcome, TNetFetch::Ok);
            QCOMPARE(r.body, kInfo);
        }
    }

    void aCutBodyIsALostConnection_data() { AddMoreCutRows(); }
    void aCutBodyIsALostConnection()
    {
        QFETCH(int, cutAfter);
        QFETCH(int, closeAfterMs);
        QFETCH(bool, graceful);
        m_server->SetRoute(QStringLiteral("/f"), CutRoute(kInfo, cutAfter, closeAfterMs, graceful));
        const QList<Result> results = FetchMany();
        for (const Result &r : results) {
            QCOMPARE(r.outcome, TNetFetch::ConnectionLost);
            QVERIFY(r.body.isEmpty());
        }
    }

    // The first answers are cut, a new connection gets the whole file: whatever Qt sends again,
    // a fetch is either lost or the whole file, never a part of it, nor a part followed by the
    // whole.
    void aCutBodySentAgainIsNeverTakenForAWholeOne()
    {
        m_server->SetRoute(QStringLiteral("/f"), CutRoute(kInfo, kInfoCut, 50, true, kFetches));
        const QList<Result> results = FetchMany();
        for (const Result &r : results) {
            if (r.outcome == TNetFetch::Ok)
                QCOMPARE(r.body, kInfo);
            else
                QCOMPARE(r.outcome, TNetFetch::ConnectionLost);
        }
    }

    // The update component reads the part before the cut as an up-to-date version today: it
    // must report an error instead.
    void aCutInformationFileIsAnError_data() { AddCutRows(); }
    void aCutInformationFileIsAnError()
    {
        QFETCH(int, cutAfter);
        QFETCH(int, closeAfterMs);
        QFETCH(bool, graceful);
        TUpdateInfo parsed;
        QVERIFY(ParseUpdateInfo(kInfo.left(kInfoCut), Address(), &parsed)); // the part alone reads well
        m_server->SetRoute(QStringLiteral("/f"), CutRoute(kInfo, cutAfter, closeAfterMs, graceful));
        TAutoUpgrader upgrader;
        upgrader.VersionNumber = 3012;
        QList<TAutoUpgrader::Result> results;
        connect(&upgrader, &TAutoUpgrader::CheckDone, this,
                [&results](int, TAutoUpgrader::Result result, const TUpdateInfo &) { results.append(result); });
        for (int i = 0; i < kFetches; ++i) {
            QVERIFY(upgrader.Check(Address(), 0));
            QVERIFY(WaitFor([&] { return results.size() == i + 1; }));
        }
        QCOMPARE(results.count(TAutoUpgrader::Error), kFetches);
    }

    void aCutFeedIsALostConnection_data() { AddCutRows(); }
    void aCutFeedIsALostConnection()
    {
        QFETCH(int, closeAfterMs);
        QFETCH(bool, graceful);
        const QByteArray feed = Rss({{QStringLiteral("新版本发布"), QStringLiteral("http://example.org/1"),
                                      QStringLiteral("Tue, 05 Mar 2024 12:00:00 +0000")}});
        // Cut inside the document: the parser alone would call it malformed.
        m_server->SetRoute(QStringLiteral("/f"), CutRoute(feed, int(feed.indexOf("<item>")), closeAfterMs, graceful));
        QList<TFeedError> errors;
        int loaded = 0;
        TRssFeed reader;
        connect(&reader, &TRssFeed::Failed, this, [&errors](TFeedError e) { errors.append(e); });
        connect(&reader, &TRssFeed::Loaded, this, [&loaded] { ++loaded; });
        for (int i = 0; i < kFetches; ++i) {
            QVERIFY(reader.Load(Address()));
            QVERIFY(WaitFor([&] { return errors.size() + loaded == i + 1; }));
        }
        QCOMPARE(loaded, 0);
        QCOMPARE(errors.count(TFeedError::ConnLost), kFetches);
    }
};

MOJUE_TEST_MAIN(TestNetFetch)
#include "tst_netfetch.moc"
