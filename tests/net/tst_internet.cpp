// The internet indicator and the vendor's site setting: nothing is sent anywhere with the
// default settings, and with a site the indicator follows whether the site can be reached.
#include "TestMain.h"

#include "NetFixture.h"
#include "mainwin/uMain.h"
#include "pages/TRssPage.h"
#include "store/uMainClass.h"
#include "store/uUser.h"
#include "store/uVendor.h"
#include "tests/mainwin/MainwinFixture.h"

#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

using namespace NetFixture;

// Checks what the network layer did by its counters, by the requests a local server saw and by the
// text of the indicator's pane. Most tests make the whole main form in a program folder of their
// own. The network state is static and shared by the tests, so init and cleanup both reset it.
// Order matters in the tests with a form: switches and ini values are set first, then TfrmMain is
// made, and only then are the Vendor and InternetState values read. A slot ending in _data fills
// the table for the slot it is named after, which Qt Test runs once per row.
class TestInternet : public QObject {
    Q_OBJECT

    static bool PaneReads(TfrmMain &main, const QString &text)
    {
        // Ticks by hand before reading the pane. QTRY_VERIFY evaluates its expression again on
        // each retry, so every retry is also a tick and the test does not depend on the form's own
        // 3000 ms timer.
        main.tmrCheckInternetTimer();
        return main.panInternet->text() == text;
    }

private Q_SLOTS:
    // Some tests compare the counters with exact values, such as 0 requests or 1 try, so the
    // counts must not carry over from the test before.
    void init() { ResetNetState(); }
    void cleanup() { ResetNetState(); }

    void defaultSettingsSendNothing()
    {
        // A fresh program folder, a user signed in through the whole start-up (automatic update
        // check included), the indicator ticking, and the user asking for news and an update.
        LocalHttpServer trap; // would see any request that went to the loopback
        TestEnv::ProgramFolder folder;
        // With skiplogin and lastlogin the start-up signs Alpha in without being asked. This may
        // end after show() has returned, so Status is waited for below.
        Fixture::MakeUsers(folder.path(), {{"Alpha"}}, "[login]\nskiplogin=1\nlastlogin=Alpha\n");
        TfrmMain main;
        QCOMPARE(main.tmrCheckInternet->interval(), 3000);
        QVERIFY(main.tmrCheckInternet->isActive());
        main.show();
        QTRY_COMPARE(CurrentUser->Status, int(usLoggedIn));
        QCOMPARE(main.panInternet->text(), QStringLiteral("互联网没有连接"));
        QVERIFY(!AppMain->Online);
        QVERIFY(Vendor::SiteUrl().isEmpty());
        // Extra ticks without a site: if a tick tried to connect all the same, ProbeCount would
        // not be 0 at the end.
        for (int i = 0; i < 3; ++i)
            main.tmrCheckInternetTimer();

        Msg::queueAnswer(Msg::Yes); // go on although offline
        QVERIFY(main.RunAction(QStringLiteral("actFuncCheckUpdate")));
        // Two texts are expected: the offline question, answered by the queued Yes, and then the
        // error at index 1. The check ends asynchronously, hence the wait.
        QTRY_COMPARE(Msg::shownTexts().size(), 2);
        QCOMPARE(Msg::shownTexts()[1], QStringLiteral("检查新版本时候碰到错误。"));

        QVERIFY(main.RunAction(QStringLiteral("actFuncRss")));
        auto *page = main.findChild<TRssPage *>(QStringLiteral("tabRss"));
        Msg::queueAnswer(Msg::Yes);
        page->btnRssRead->click();
        // The button is enabled again when the read is over; only then is the last shown text the
        // one about the feed.
        QTRY_VERIFY(page->btnRssRead->isEnabled());
        QCOMPARE(Msg::shownTexts().last(), QStringLiteral("不能连接到墨蕨账簿网站的rss源。"));

        // Runs the event loop a little longer, so that a request still waiting to start would be
        // counted before the counters are read.
        QTest::qWait(50);
        QCOMPARE(TNetFetch::RequestCount(), 0);
        QCOMPARE(InternetState::ProbeCount(), 0);
        QCOMPARE(trap.Requests(), QStringList{});
        // A check that fetched nothing must not store a next date, or the automatic check would be
        // put off although none had succeeded.
        QVERIFY(!IniValueExists(CurrentUser->MyIni, "CheckUpdate", "NextCheckDate"));
        TestEnv::Shot(&main, "internet_offline_default");
    }

    void indicatorFollowsTheSite()
    {
        // No system network state: the indicator tries the site itself.
        InternetState::SetSystemStateAllowed(false);
        LocalHttpServer server;
        // Kept for the restart: the site setting holds this port, so a server on another port
        // would never be found again.
        const quint16 port = server.Port();
        TestEnv::ProgramFolder folder;
        SetSite(folder.path(), server.BaseUrl());
        TfrmMain main;
        QTRY_VERIFY(PaneReads(main, QStringLiteral("互联网连接")));
        QVERIFY(AppMain->Online);
        server.Stop();
        QTRY_VERIFY_WITH_TIMEOUT(PaneReads(main, QStringLiteral("互联网没有连接")), 3000);
        QVERIFY(!AppMain->Online);
        QVERIFY(server.Start(port));
        QTRY_VERIFY_WITH_TIMEOUT(PaneReads(main, QStringLiteral("互联网连接")), 3000);
        // Only connections were tried: no request was made.
        QCOMPARE(server.Requests(), QStringList{});
        QCOMPARE(TNetFetch::RequestCount(), 0);
        // The pane changed three times, to connected, to not connected and back, and each change
        // needs at least one try of its own. The retries may add more, so only the lower bound is
        // fixed.
        QVERIFY(InternetState::ProbeCount() >= 3);
    }

    void atMostOneTryAtATime()
    {
        InternetState::SetSystemStateAllowed(false);
        InternetState::SetVendorSite(QUrl("http://127.0.0.1:9/"));
        // The loop does not return to the event loop between calls, so the first try is still open
        // when the other four calls come. They must share it: one try per call would give a count
        // of 5.
        for (int i = 0; i < 5; ++i)
            InternetState::Connected();
        QCOMPARE(InternetState::ProbeCount(), 1);
    }

    void siteSetting_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QString>("site");
        QTest::addColumn<QString>("info");
        // A null string, unlike an empty one, makes siteSetting() skip SetSite, so the key is
        // absent from the ini file.
        QTest::newRow("missing") << QString() << ""
                                 << "";
        QTest::newRow("https host") << "https://www.mojue.example.org"
                                    << "https://www.mojue.example.org/"
                                    << "https://www.mojue.example.org/update/vi2009.inf";
        // The blanks are trimmed and a slash is added at the end. The slash matters when addresses
        // are resolved: "feed" gives /mojue/feed with it, but /feed without it, because the last
        // path segment is replaced.
        QTest::newRow("folder, port") << " http://127.0.0.1:8080/mojue "
                                      << "http://127.0.0.1:8080/mojue/"
                                      << "http://127.0.0.1:8080/mojue/update/vi2009.inf";
        QTest::newRow("query dropped") << "https://x.example/a/?q=1#f"
                                       << "https://x.example/a/"
                                       << "https://x.example/a/update/vi2009.inf";
        QTest::newRow("ftp") << "ftp://x.example/"
                             << ""
                             << "";
        QTest::newRow("file") << "file:///etc/"
                              << ""
                              << "";
        QTest::newRow("javascript") << "javascript:alert(1)"
                                    << ""
                                    << "";
        QTest::newRow("no scheme") << "www.example.org"
                                   << ""
                                   << "";
        // The scheme alone is not enough: this address is http but names no host to connect to.
        QTest::newRow("no host") << "http:///path"
                                 << ""
                                 << "";
    }

    void siteSetting()
    {
        QFETCH(QString, setting);
        TestEnv::ProgramFolder folder;
        if (!setting.isNull())
            SetSite(folder.path(), setting);
        TfrmMain main;
        QTEST(Vendor::SiteUrl().toString(), "site");
        QTEST(Vendor::UpdateInfoUrl().toString(), "info");
        // The indicator must try the same site that the other vendor addresses are built from.
        QCOMPARE(InternetState::VendorSite(), Vendor::SiteUrl());
        if (Vendor::SiteUrl().isEmpty()) {
            // Resolving "feed" against an empty QUrl would give the relative address "feed", not
            // an empty one, so the case without a site is checked separately.
            QCOMPARE(Vendor::FeedUrl(), QUrl());
            QCOMPARE(Vendor::FeedbackFormUrl(), QUrl());
            QCOMPARE(main.panInternet->text(), QStringLiteral("互联网没有连接"));
        } else {
            QCOMPARE(Vendor::FeedUrl(), Vendor::SiteUrl().resolved(QUrl("feed")));
        }
    }

    void feedbackAndContactSettings_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("weibo");
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("mail");
        QTest::addColumn<QString>("weiboUrl");
        QTest::newRow("all set") << "dGhpc2lzYWtleTEyMzQ1Njc"
                                 << "support@mojue.example.org"
                                 << "https://weibo.com/x"
                                 << "http://127.0.0.1:1/viewform?key=dGhpc2lzYWtleTEyMzQ1Njc"
                                 << "mailto:support@mojue.example.org"
                                 << "https://weibo.com/x";
        QTest::newRow("nothing set") << ""
                                     << ""
                                     << ""
                                     << "http://127.0.0.1:1/viewform"
                                     << ""
                                     << "";
        // An & or = in the key could add parameters to the form address, and a ? in the mail
        // address could add mail headers. Such a value is dropped as a whole, not escaped; the
        // form address stays, without its key.
        QTest::newRow("unsafe values dropped") << "a&b=c"
                                               << "a@b?subject=x"
                                               << "javascript:x"
                                               << "http://127.0.0.1:1/viewform"
                                               << ""
                                               << "";
    }

    void feedbackAndContactSettings()
    {
        TestEnv::ProgramFolder folder;
        const QString ini = folder.file("main.ini");
        // The form address is built on the site and is empty without one, so a site is needed here
        // although nothing is fetched from it.
        SetSite(folder.path(), "http://127.0.0.1:1/");
        QFETCH(QString, key);
        QFETCH(QString, email);
        QFETCH(QString, weibo);
        WriteIniString(ini, "Vendor", "FeedbackKey", key);
        WriteIniString(ini, "Vendor", "Email", email);
        WriteIniString(ini, "Vendor", "WeiboUrl", weibo);
        TfrmMain main;
        QTEST(Vendor::FeedbackFormUrl().toString(), "form");
        QTEST(Vendor::MailUrl().toString(), "mail");
        QTEST(Vendor::WeiboUrl().toString(), "weiboUrl");
    }
};

// The Q_OBJECT class is declared in a .cpp file, so the moc output has to be included here, after
// the class; without it the meta-object would be missing at link time.
MOJUE_TEST_MAIN(TestInternet)
#include "tst_internet.moc"
