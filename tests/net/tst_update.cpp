// The update check: the manual command and the
// automatic check at the end of the sign-in, against a server of the test's own on 127.0.0.1.
#include "TestMain.h"

#include "NetFixture.h"
#include "TLedgerFixture.h"
#include "mainwin/TUpdateCheck.h"
#include "platform/Clock.h"
#include "platform/TAutoUpgrader.h"
#include "store/uConst.h"
#include "tests/mainwin/MainwinFixture.h"

#include <QAction>
#include <QLabel>

using namespace NetFixture;

namespace {

// Checks the update check by what a user would notice: the boxes, the message pane, the opened
// pages, the stored NextCheckDate and the requests for the information file. Info() builds that
// file, and each test serves it whole, delayed, cut off or replaced by an error. The check is then
// started by the menu command or by AutoCheckUpdate(). Both starts return before the answer is
// there, so tests wait on Running() or on the expected box. Both modes go through the same
// upgrader object, and several tests make sure they are not mixed up.
QByteArray Info(int version, const QByteArray &extra = {})
{
    return "[Update]\r\nVersionNumber=" + QByteArray::number(version) + "\r\nVersionDate=2011-01-20\r\n" + extra;
}

} // namespace

// Each row gets its own server and window from init(). No site is set there, so a test that wants
// the server must call UseSite() itself.
class TestUpdate : public QObject {
    Q_OBJECT

    std::unique_ptr<LocalHttpServer> m_server;
    std::unique_ptr<TLedgerFixture> m_f;

    QString MyIni() const { return CurrentUser->MyIni; }
    QLabel *PanMessage() const { return m_f->main->panMessage; }
    void Serve(const QByteArray &info) { m_server->SetFile(QStringLiteral("/update/vi2009.inf"), info); }
    int InfoHits() const { return m_server->Hits(QStringLiteral("/update/vi2009.inf")); }
    void UseSite() { SetSite(m_f->folder.path(), m_server->BaseUrl()); }
    // A failure here is recorded, but the calling test runs on, as QVERIFY returns only from this
    // helper.
    void RunManual() { QVERIFY(m_f->main->RunAction(QStringLiteral("actFuncCheckUpdate"))); }
    // Belongs to the main window, so neither this nor Running() may be called after m_f has been
    // reset.
    TUpdateCheck *Check() const { return m_f->main->updateCheck; }
    // Asks for both modes, since an automatic and a manual check can be under way together; false
    // means that neither is left.
    bool Running() const
    {
        return Check()->autoUpgraderMain->Running(ucManual) || Check()->autoUpgraderMain->Running(ucAuto);
    }

private Q_SLOTS:
    void init()
    {
        ResetNetState();
        m_server = std::make_unique<LocalHttpServer>();
        m_f = std::make_unique<TLedgerFixture>(false);
        InternetState::SetTestState(true);
        AppMain->Online = true;
        Msg::clearShown();
    }
    void cleanup()
    {
        // The window is destroyed first, while the server that its checks talk to still exists.
        m_f.reset();
        m_server.reset();
        ResetNetState();
        // Hands the clock a null time, so the date fixed by one test is not carried into the next.
        Clock::setFixed(QDateTime());
    }

    // ---- manual check ----

    void manualNoUpdate()
    {
        UseSite();
        // A version number equal to the program's own already counts as up to date; only a higher
        // one is news.
        Serve(Info(ProgramVersionNumber));
        RunManual();
        QTRY_COMPARE(Msg::shownTexts(), QStringList{QStringLiteral("您所使用的是最新版本。")});
        QCOMPARE(Msg::shownMessages()[0].icon, Msg::Information);
        QCOMPARE(PanMessage()->text(), QStringLiteral("您使用的墨蕨账簿是最新版本"));
        QCOMPARE(m_server->Requests(), QStringList{"/update/vi2009.inf"});
        QVERIFY(!IniValueExists(MyIni(), "CheckUpdate", "NextCheckDate")); // only the automatic check writes it
    }

    void manualNewerOpensOnlyTheDownloadPage_data()
    {
        QTest::addColumn<QByteArray>("page");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("opened");
        QTest::newRow("yes, https page") << QByteArray("https://example.org/download") << int(Msg::Yes)
                                         << "https://example.org/download";
        QTest::newRow("no") << QByteArray("https://example.org/download") << int(Msg::No) << "";
        // "Yes" is queued here too, but with an address that is not a web page the box only
        // reports the version, and the answer must not open anything.
        QTest::newRow("a program is never opened") << QByteArray("file:///bin/sh") << int(Msg::Yes) << "";
    }

    void manualNewerOpensOnlyTheDownloadPage()
    {
        QFETCH(QByteArray, page);
        QFETCH(int, answer);
        QFETCH(QString, opened);
        UseSite();
        // One above the running version is the smallest number that counts as newer.
        Serve(Info(ProgramVersionNumber + 1, "VersionName=3.0.13\r\nDownloadPage=" + page + "\r\n"));
        Msg::queueAnswer(Msg::Button(answer));
        RunManual();
        // The check is running once RunManual() returns, so this waits for its real end.
        QTRY_VERIFY(!Running());
        QCOMPARE(PanMessage()->text(), QStringLiteral("发现墨蕨账簿新版本"));
        const QList<Msg::Shown> shown = Msg::shownMessages();
        QCOMPARE(shown.size(), 1);
        if (page.startsWith("https")) {
            QCOMPARE(shown[0].text, QStringLiteral("发现墨蕨账簿新版本（3.0.13），\r\n是否打开下载页面？"));
            QCOMPARE(shown[0].icon, Msg::Question);
            QCOMPARE(shown[0].defaultButton, Msg::No);
        } else {
            QCOMPARE(shown[0].text, QStringLiteral("发现墨蕨账簿新版本（3.0.13）。"));
        }
        // An empty "opened" in the data stands for no page at all, not for an empty address.
        QCOMPARE(Shell::openedUrls(), opened.isEmpty() ? QList<QUrl>{} : QList<QUrl>{QUrl(opened)});
        // Nothing but the information file was asked for.
        QCOMPARE(m_server->Requests(), QStringList{"/update/vi2009.inf"});
    }

    void manualErrors_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("http 500") << 0;
        QTest::newRow("garbage body") << 1;
        QTest::newRow("port closed") << 2;
        QTest::newRow("no site set") << 3;
    }

    // Four different failures must end in the same single warning. The HTML body is served for
    // each kind, and with status 200 it is the body alone that makes the check fail.
    void manualErrors()
    {
        QFETCH(int, kind);
        UseSite();
        LocalHttpServer::Route r;
        r.status = kind == 0 ? 500 : 200;
        r.body = "<html>oops</html>";
        m_server->SetRoute("/update/vi2009.inf", r);
        // The route is set before this and makes no difference once the port is closed.
        if (kind == 2)
            m_server->Stop();
        if (kind == 3)
            SetSite(m_f->folder.path(), QString());
        RunManual();
        QTRY_COMPARE(Msg::shownTexts(), QStringList{QStringLiteral("检查新版本时候碰到错误。")});
        QCOMPARE(Msg::shownMessages()[0].icon, Msg::Warning);
        // Without a site the manual check still reports an error, but it must do so before any
        // request is made.
        if (kind == 3)
            QCOMPARE(TNetFetch::RequestCount(), 0);
    }

    void manualOfflineAsksFirst_data()
    {
        QTest::addColumn<int>("answer");
        QTest::newRow("no") << int(Msg::No);
        QTest::newRow("yes") << int(Msg::Yes);
    }

    void manualOfflineAsksFirst()
    {
        QFETCH(int, answer);
        UseSite();
        Serve(Info(ProgramVersionNumber));
        InternetState::SetTestState(false);
        // Runs the timer's handler at once, so the window knows the offline state before the
        // command is given.
        m_f->main->tmrCheckInternetTimer();
        QCOMPARE(m_f->main->panInternet->text(), QStringLiteral("互联网没有连接"));
        Msg::queueAnswer(Msg::Button(answer));
        RunManual();
        // No event loop has run since the command, so even after "yes" only the question can be
        // here; the result comes later.
        QCOMPARE(Msg::shownMessages().size(), 1);
        QCOMPARE(Msg::shownMessages()[0].text,
                 QStringLiteral("软件检测到您好像没有处理互联网连接状态，\r\n是否还是要进行新版本检查？"));
        QCOMPARE(Msg::shownMessages()[0].defaultButton, Msg::No);
        if (answer == Msg::No) {
            // Gives a request sent by mistake time to reach the server before the zero counts are
            // checked.
            QTest::qWait(100);
            QCOMPARE(InfoHits(), 0);
            QCOMPARE(TNetFetch::RequestCount(), 0);
        } else {
            // The question and then the result of the check.
            QTRY_COMPARE(Msg::shownTexts().size(), 2);
            QCOMPARE(InfoHits(), 1);
        }
    }

    void onlineManualAsksNothingAndASecondClickIsIgnored()
    {
        UseSite();
        LocalHttpServer::Route slow;
        slow.body = Info(ProgramVersionNumber);
        // Keeps the first check on its way while the second command is given.
        slow.delayMs = 300;
        m_server->SetRoute("/update/vi2009.inf", slow);
        RunManual();
        RunManual(); // while the first runs
        QVERIFY(Msg::shownTexts().isEmpty());
        QTRY_COMPARE(Msg::shownTexts(), QStringList{QStringLiteral("您所使用的是最新版本。")});
        // A second check, had one started, would get time here to deliver its answer and raise the
        // counts below.
        QTest::qWait(100);
        QCOMPARE(InfoHits(), 1);
        QCOMPARE(Msg::shownTexts().size(), 1);
    }

    // ---- automatic check ----

    void automaticCheck_data()
    {
        // The rule behind the rows: after "no update" the next date is the stored one plus 7 days,
        // or now plus 7 if none was stored. A newer version or an error leaves the entry as it
        // was.
        QTest::addColumn<int>("storedDays"); // NextCheckDate relative to now in days; 99: missing
        QTest::addColumn<int>("answer");     // 0 no update, 1 newer, 2 http 500, 3 port closed, 4 garbage
        QTest::addColumn<int>("requests");
        QTest::addColumn<QString>("pane");
        QTest::addColumn<int>("nextDays"); // expected NextCheckDate relative to now; 99: missing
        QTest::addColumn<QStringList>("boxes");
        const QString latest = QStringLiteral("您使用的墨蕨账簿是最新版本");
        const QString newer = QStringLiteral("发现墨蕨账簿新版本");
        const QStringList error{QStringLiteral("检查新版本时候碰到错误。")};
        QTest::newRow("missing, no update") << 99 << 0 << 1 << latest << 7 << QStringList{};
        QTest::newRow("yesterday, no update") << -1 << 0 << 1 << latest << 6 << QStringList{};
        // Counting from the stored value leaves the date in the past: -30 becomes -23, so the
        // check is still due. At the same clock time it would take five checks (-23, -16, -9, -2,
        // 5) to get past today.
        QTest::newRow("long ago: 7 days from the value read") << -30 << 0 << 1 << latest << -23 << QStringList{};
        // A date still ahead means no request, no pane text and no change to the entry.
        QTest::newRow("tomorrow: not due") << 1 << 0 << 0 << "" << 1 << QStringList{};
        QTest::newRow("missing, newer") << 99 << 1 << 1 << newer << 99 << QStringList{};
        QTest::newRow("yesterday, newer") << -1 << 1 << 1 << newer << -1 << QStringList{};
        QTest::newRow("http 500") << 99 << 2 << 1 << "" << 99 << error;
        // The check does try, but a stopped server counts no hits, hence 0 requests together with
        // an error box.
        QTest::newRow("port closed") << -1 << 3 << 0 << "" << -1 << error;
        QTest::newRow("garbage") << 99 << 4 << 1 << "" << 99 << error;
    }

    void automaticCheck()
    {
        QFETCH(int, storedDays);
        QFETCH(int, answer);
        QFETCH(int, nextDays);
        const QDateTime now(QDate(2024, 3, 5), QTime(7, 8, 9));
        // With the clock standing still the stored dates can be compared exactly: 5 March 07:08:09
        // plus 7 days is 12 March 07:08:09.
        Clock::setFixed(now);
        UseSite();
        if (storedDays != 99)
            WriteIniDateTime(MyIni(), "CheckUpdate", "NextCheckDate", now.addDays(storedDays));
        LocalHttpServer::Route r;
        r.body = answer == 1 ? Info(ProgramVersionNumber + 1, "DownloadPage=https://example.org/\r\n")
            : answer == 4    ? QByteArray("garbage")
                             : Info(ProgramVersionNumber);
        r.status = answer == 2 ? 500 : 200;
        m_server->SetRoute("/update/vi2009.inf", r);
        if (answer == 3)
            m_server->Stop();

        m_f->main->Services.AutoCheckUpdate();
        // Passes at once when the check is not due, as none was started.
        QTRY_VERIFY(!Running());
        QTest::qWait(20);
        QTEST(InfoHits(), "requests");
        QTEST(PanMessage()->text(), "pane");
        QTEST(Msg::shownTexts(), "boxes");
        // Only the error rows reach this. Their warning has to stay on top, since it comes without
        // the user having asked for a check.
        if (!Msg::shownMessages().isEmpty()) {
            QCOMPARE(Msg::shownMessages()[0].icon, Msg::Warning);
            QVERIFY(Msg::shownMessages()[0].onTop);
        }
        // "Missing" is tested on the entry itself, because reading it would only return the
        // default value.
        if (nextDays == 99)
            QVERIFY(!IniValueExists(MyIni(), "CheckUpdate", "NextCheckDate"));
        else
            QCOMPARE(ReadIniDateTime(MyIni(), "CheckUpdate", "NextCheckDate", QDateTime()), now.addDays(nextDays));
        QCOMPARE(Shell::openedUrls(), QList<QUrl>{}); // the automatic check never opens anything
        // The main window still answers commands.
        QVERIFY(m_f->main->RunAction(QStringLiteral("actFuncShouZhi")));
    }

    // An information file cut off after its version line, the connection closed a moment later
    // (reported by Qt now as an error, now as a finished reply): never "the latest version", and
    // the automatic check never moves the next date on. Checked many times, waiting as the
    // program does.
    void aCutInformationFileIsNeverTheLatestVersion_data()
    {
        QTest::addColumn<bool>("manual");
        QTest::newRow("manual") << true;
        QTest::newRow("automatic") << false;
    }

    void aCutInformationFileIsNeverTheLatestVersion()
    {
        QFETCH(bool, manual);
        const QDateTime now(QDate(2024, 3, 5), QTime(7, 8, 9));
        Clock::setFixed(now);
        UseSite();
        LocalHttpServer::Route cut;
        // The file names the running version, so the part before the cut, taken for the whole,
        // would read as "no update".
        cut.body = Info(ProgramVersionNumber, "VersionName=3.0.12\r\nDownloadPage=https://example.org/d/\r\n");
        // Everything before VersionDate is sent: the section line and a complete VersionNumber
        // line.
        cut.cutAfter = int(cut.body.indexOf("VersionDate"));
        cut.closeAfterMs = 50;
        cut.closeGracefully = true;
        m_server->SetRoute("/update/vi2009.inf", cut);
        // Due since yesterday. As no round may move the date, the automatic check stays due and
        // really runs all 15 times.
        WriteIniDateTime(MyIni(), "CheckUpdate", "NextCheckDate", now.addDays(-1));
        const QString error = QStringLiteral("检查新版本时候碰到错误。");
        for (int i = 1; i <= 15; ++i) {
            if (manual)
                RunManual();
            else
                m_f->main->Services.AutoCheckUpdate();
            // Without this the wait below would also pass for a check that never started.
            QVERIFY(Running());
            QVERIFY(WaitFor([&] { return !Running(); }));
            // The boxes are not cleared between rounds, so round 3 expects the same error three
            // times.
            QCOMPARE(Msg::shownTexts(), QStringList(i, error));
            QVERIFY(PanMessage()->text().isEmpty());
            QCOMPARE(ReadIniDateTime(MyIni(), "CheckUpdate", "NextCheckDate", QDateTime()), now.addDays(-1));
        }
    }

    void automaticAndManualKeepTheirOwnModes()
    {
        // The automatic check is still on its way when the user asks for a manual one: each
        // answers as what it is (one box, from the manual check), and the automatic one writes
        // the next date.
        const QDateTime now(QDate(2024, 3, 5), QTime(7, 8, 9));
        Clock::setFixed(now);
        UseSite();
        LocalHttpServer::Route slow;
        slow.body = Info(ProgramVersionNumber);
        slow.delayMs = 300;
        m_server->SetRoute("/update/vi2009.inf", slow);
        m_f->main->Services.AutoCheckUpdate();
        RunManual();
        // The field now holds the mode started last, although the automatic check is still
        // waiting. An answer must therefore be handled by the mode of its own request and not by
        // this field.
        QCOMPARE(Check()->FUpdateCheckMode, int(ucManual));
        QTRY_VERIFY(!Running());
        QTest::qWait(20);
        // The manual command is not swallowed by the automatic check: each mode makes its own
        // request.
        QCOMPARE(InfoHits(), 2);
        QCOMPARE(Msg::shownTexts(), QStringList{QStringLiteral("您所使用的是最新版本。")});
        // No date was stored, so the automatic check counts its 7 days from now.
        QCOMPARE(ReadIniDateTime(MyIni(), "CheckUpdate", "NextCheckDate", QDateTime()), now.addDays(7));
    }

    void automaticTimeoutIsAnError()
    {
        TNetFetch::SetStartTimeoutMs(200);
        // init() has already built a window with the earlier time-out, so a new one is needed to
        // take up 200 ms. The old one is reset first, as a plain assignment would build the second
        // while the first still exists.
        m_f.reset();
        m_f = std::make_unique<TLedgerFixture>(false);
        UseSite();
        LocalHttpServer::Route slow;
        slow.body = Info(ProgramVersionNumber);
        slow.delayMs = 2000;
        m_server->SetRoute("/update/vi2009.inf", slow);
        m_f->main->Services.AutoCheckUpdate();
        // The error must come from the 200 ms time-out: the wait ends at 1500 ms, before the
        // server would answer at 2000 ms.
        QTRY_COMPARE_WITH_TIMEOUT(Msg::shownTexts(), QStringList{QStringLiteral("检查新版本时候碰到错误。")}, 1500);
        QVERIFY(!IniValueExists(MyIni(), "CheckUpdate", "NextCheckDate"));
    }

    // No site is set, and here the automatic check differs from the manual one: it stays silent
    // where the manual check shows an error.
    void automaticWithNoSiteDoesNothing()
    {
        m_f->main->Services.AutoCheckUpdate();
        QTest::qWait(50);
        QCOMPARE(TNetFetch::RequestCount(), 0);
        QVERIFY(Msg::shownTexts().isEmpty());
        QVERIFY(PanMessage()->text().isEmpty());
        QVERIFY(!IniValueExists(MyIni(), "CheckUpdate", "NextCheckDate"));
    }

    void closingTheWindowDuringTheCheckIsSafe()
    {
        UseSite();
        LocalHttpServer::Route slow;
        slow.body = Info(ProgramVersionNumber);
        slow.delayMs = 200;
        m_server->SetRoute("/update/vi2009.inf", slow);
        m_f->main->Services.AutoCheckUpdate();
        m_f.reset(); // the main window goes while the answer is on its way
        // Twice the server's delay, so the answer falls due after the window has gone. Anything
        // still reacting to it would touch destroyed objects or show a box.
        QTest::qWait(400);
        QVERIFY(Msg::shownTexts().isEmpty());
    }
};

MOJUE_TEST_MAIN(TestUpdate)
#include "tst_update.moc"
