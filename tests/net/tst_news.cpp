// The news page: reading the feed from a server of the test's own on 127.0.0.1, its error
// boxes, opening an item, and the page's place among the module pages.
#include "TestMain.h"

#include "NetFixture.h"
#include "TLedgerFixture.h"
#include "pages/TRssPage.h"

#include "platform/Modal.h"

#include <QAction>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>

using namespace NetFixture;

// Drives the news page through its main window and compares the list, the recorded message boxes,
// the opened addresses and the requests that reached the local server. init() builds a new server
// and a new ledger window for each test row and points the site at that server. A test then
// decides how /feed answers, clicks the read button and waits until it is enabled again. Network
// state lives outside the class, so init() and cleanup() both call ResetNetState().
class TestNews : public QObject {
    Q_OBJECT

    std::unique_ptr<LocalHttpServer> m_server;
    std::unique_ptr<TLedgerFixture> m_f;
    // Found inside the window that m_f owns, so it is valid only while m_f lives; init() looks it
    // up again for each row.
    TRssPage *m_page = nullptr;

    QStringList Lines() const
    {
        QStringList out;
        for (int i = 0; i < m_page->lstRss->count(); ++i)
            out << m_page->lstRss->item(i)->text();
        return out;
    }
    // A failed QVERIFY in a helper marks the test as failed but returns only from the helper; the
    // calling test goes on.
    void Open() { QVERIFY(m_f->main->RunAction(QStringLiteral("actFuncRss"))); }
    void UseSite() { SetSite(m_f->folder.path(), m_server->BaseUrl()); }
    // Clicks the read button and waits until the reading has ended.
    void Read()
    {
        // When no reading starts, as after "no" in the offline question, the button stays enabled
        // and the wait below ends at once.
        QTest::mouseClick(m_page->btnRssRead, Qt::LeftButton);
        QTRY_VERIFY(m_page->btnRssRead->isEnabled());
    }
    // Numbers the items from 1, so item 3 is "Item 3", /news/3 and "03 Mar 2024". Item 2 has a
    // Chinese title, to carry non-ASCII text through the feed. n must stay within the days of
    // March.
    static QList<Item> Items(int n)
    {
        QList<Item> items;
        for (int i = 1; i <= n; ++i)
            items.append({i == 2 ? QStringLiteral("新版本发布") : QStringLiteral("Item %1").arg(i),
                          QStringLiteral("http://127.0.0.1/news/%1").arg(i),
                          QStringLiteral("Tue, %1 Mar 2024 12:00:00 +0000").arg(i, 2, 10, QLatin1Char('0'))});
        return items;
    }
    // Selects a row with a single click, then double-clicks it. A negative row aims 5 pixels above
    // the bottom of the viewport, which misses the items only while the list is taller than its
    // rows.
    void DoubleClickRow(int row)
    {
        QListWidget *list = m_page->lstRss;
        const QRect rect =
            row >= 0 ? list->visualItemRect(list->item(row)) : QRect(5, list->viewport()->height() - 5, 1, 1);
        // The rectangles are in viewport coordinates, so the events go to the viewport and not to
        // the list widget around it.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, rect.center());
    }

private Q_SLOTS:
    void init()
    {
        ResetNetState();
        // Set before the fixture is built, because the page and its reader are created along with
        // the window.
        TNetFetch::SetStartTimeoutMs(500); // the page's reader gets a short time-out
        m_server = std::make_unique<LocalHttpServer>();
        m_f = std::make_unique<TLedgerFixture>();
        m_page = m_f->main->findChild<TRssPage *>(QStringLiteral("tabRss"));
        QVERIFY(m_page);
        AppMain->Online = true;
        InternetState::SetTestState(true);
        UseSite();
        Open();
        Msg::clearShown();
    }
    void cleanup()
    {
        // The window goes before the server, so no page is left that could still be reading from a
        // server already destroyed.
        m_f.reset();
        m_server.reset();
        ResetNetState();
    }

    void pageOpensWithoutRecordCommands()
    {
        QCOMPARE(m_f->main->windowTitle(), QStringLiteral("墨蕨账簿-最新消息"));
        QCOMPARE(AppMain->CurrentModule, 300);
        QCOMPARE(m_f->main->PageStack()->currentWidget(), m_page);
        QCOMPARE(m_page->btnRssRead->text(), QStringLiteral("获得墨蕨账簿最新消息"));
        QCOMPARE(m_page->Label11->text(), QStringLiteral("鼠标双击条目会打开浏览器显示详细内容"));
        m_f->ShowMain();
        const int rows = m_f->Count();
        Modal::ClearRunDialogs();
        // The shortcuts are tried as well as the actions' enabled state: a key press must neither
        // open a dialog nor, by the count below, change the records.
        for (int key : {Qt::Key_A, Qt::Key_S, Qt::Key_D}) {
            QTest::keyClick(m_f->main.get(), Qt::Key(key), Qt::ControlModifier);
            QVERIFY(Modal::RunDialogs().isEmpty());
        }
        for (const char *name : {"actInsertRecord", "actEditRecord", "actDeleteRecord"})
            QVERIFY(!m_f->main->Action(QString::fromLatin1(name))->isEnabled());
        QCOMPARE(m_f->Count(), rows);
        QVERIFY(Msg::shownTexts().isEmpty());
        QCOMPARE(m_server->Requests(), QStringList{}); // opening the page reads nothing
    }

    void listsAtMostTenItems_data()
    {
        QTest::addColumn<int>("items");
        QTest::addColumn<int>("lines");
        // Two more than the limit: the first ten in feed order stay, and items 11 and 12 are
        // dropped.
        QTest::newRow("twelve") << 12 << 10;
        QTest::newRow("three") << 3 << 3;
        // A feed without items is a good reading with an empty list, not an error.
        QTest::newRow("none") << 0 << 0;
    }

    void listsAtMostTenItems()
    {
        QFETCH(int, items);
        QFETCH(int, lines);
        m_server->SetFile("/feed", Rss(Items(items)), "application/rss+xml");
        Read();
        QVERIFY(Msg::shownTexts().isEmpty());
        QStringList expected;
        // Each line is the date as year-month-day, a tab and the title, so item 3 gives
        // "2024-03-03", a tab, "Item 3".
        for (int i = 1; i <= lines; ++i)
            expected << QStringLiteral("2024-03-%1\t%2")
                            .arg(i, 2, 10, QLatin1Char('0'))
                            .arg(i == 2 ? QStringLiteral("新版本发布") : QStringLiteral("Item %1").arg(i));
        QCOMPARE(Lines(), expected);
        // The links are cut to the same length as the list, as a row number has to find its link.
        QCOMPARE(m_page->Links().size(), lines);
        QCOMPARE(m_server->Requests(), QStringList{"/feed"});
        TestEnv::Shot(m_f->main.get(), "news_list");
    }

    void failuresShowTheirBoxesAndKeepTheList_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QStringList>("boxes");
        QTest::newRow("port closed") << 0 << QStringList{"不能连接到墨蕨账簿网站的rss源。"};
        QTest::newRow("http 500") << 1 << QStringList{"在读取数据时，发生连接错误。"};
        QTest::newRow("unclosed xml") << 2 << QStringList{"处理墨蕨账簿网站的rss源发生错误。"};
        QTest::newRow("too slow") << 3 << QStringList{"连接时发生超时错误，不能正确获得最新消息。"};
        // A connection lost inside the body gives two boxes, and the comparison also fixes their
        // order.
        QTest::newRow("cut off mid-body")
            << 4 << QStringList{"不能连接到墨蕨账簿网站的rss源。", "在读取数据时，软件检测到互联网连接中断。"};
        QTest::newRow("no site set") << 5 << QStringList{"不能连接到墨蕨账簿网站的rss源。"};
        QTest::newRow("not a web address") << 6 << QStringList{"不能连接到墨蕨账簿网站的rss源。"};
    }

    void failuresShowTheirBoxesAndKeepTheList()
    {
        QFETCH(int, kind);
        // A good reading of three items comes first, so there is a list to keep. The failing feed
        // holds five, so a list wrongly replaced by it would show in the count.
        m_server->SetFile("/feed", Rss(Items(3)));
        Read();
        const QStringList before = Lines();
        QCOMPARE(before.size(), 3);
        Msg::clearShown();
        m_server->ClearRequests();

        LocalHttpServer::Route r;
        r.body = Rss(Items(5));
        if (kind == 1)
            r.status = 500;
        if (kind == 2)
            r.body = "<rss><channel><item>";
        // Three times the 500 ms time-out from init(), so the reader gives up well before the
        // answer starts.
        if (kind == 3)
            r.delayMs = 1500;
        if (kind == 4)
            r.cutAfter = r.body.size() / 2;
        m_server->SetRoute("/feed", r);
        // Stopped only now, because the first reading needed the open port.
        if (kind == 0)
            m_server->Stop();
        if (kind == 5)
            SetSite(m_f->folder.path(), QString());
        if (kind == 6)
            SetSite(m_f->folder.path(), QStringLiteral("file:///etc/"));

        Read();
        QTEST(Msg::shownTexts(), "boxes");
        for (const Msg::Shown &s : Msg::shownMessages()) {
            QCOMPARE(s.icon, Msg::Information);
            QVERIFY(s.onTop);
        }
        QCOMPARE(Lines(), before);
        // Counted in TNetFetch and not at the server, since a request to some other address would
        // never reach m_server.
        if (kind >= 5)
            QCOMPARE(TNetFetch::RequestCount(), 1); // only the first, good reading
    }

    // A feed cut off inside the document, the connection closed a moment later (reported by Qt
    // now as an error, now as a finished reply): always the lost connection's two boxes, never
    // the parse error of a part taken for the whole. Read many times, waiting as the program does.
    void aCutFeedIsALostConnectionEveryTime()
    {
        LocalHttpServer::Route cut;
        cut.body = Rss(Items(5));
        // The cut falls just before the first item, so the part that arrives holds the channel's
        // head and no item at all.
        cut.cutAfter = int(cut.body.indexOf("<item>"));
        cut.closeAfterMs = 50;
        cut.closeGracefully = true;
        m_server->SetRoute("/feed", cut);
        const QStringList lost{QStringLiteral("不能连接到墨蕨账簿网站的rss源。"),
                               QStringLiteral("在读取数据时，软件检测到互联网连接中断。")};
        for (int i = 1; i <= 15; ++i) {
            // Cleared in each round, because the comparison below expects exactly one pair of
            // boxes.
            Msg::clearShown();
            QTest::mouseClick(m_page->btnRssRead, Qt::LeftButton);
            QVERIFY(WaitFor([&] { return m_page->btnRssRead->isEnabled(); }));
            QCOMPARE(Msg::shownTexts(), lost);
            // No reading has succeeded in this test, so any line here would come from the part
            // that was cut off.
            QVERIFY(Lines().isEmpty());
        }
    }

    void aReadingInFlightDisablesTheButton()
    {
        LocalHttpServer::Route slow;
        slow.body = Rss(Items(2));
        // Long enough to look at the page during the reading, yet below the 500 ms time-out, so
        // the reading still succeeds.
        slow.delayMs = 200;
        m_server->SetRoute("/feed", slow);
        QTest::mouseClick(m_page->btnRssRead, Qt::LeftButton);
        // Checked without returning to the event loop: the click itself must disable the button,
        // before any answer can arrive.
        QVERIFY(!m_page->btnRssRead->isEnabled());
        m_page->btnRssReadClick(); // even called directly, no second reading starts
        QTRY_VERIFY(m_page->btnRssRead->isEnabled());
        QCOMPARE(m_server->Hits("/feed"), 1);
        QCOMPARE(Lines().size(), 2);
    }

    void offlineAsksFirst_data()
    {
        QTest::addColumn<int>("answer");
        QTest::newRow("no") << int(Msg::No);
        QTest::newRow("yes") << int(Msg::Yes);
    }

    void offlineAsksFirst()
    {
        QFETCH(int, answer);
        m_server->SetFile("/feed", Rss(Items(4)));
        InternetState::SetTestState(false);
        // Calls the timer's handler directly, so the window takes in the new state without waiting
        // for the timer.
        m_f->main->tmrCheckInternetTimer();
        // Queued before the click, because the question is asked while the reading is being
        // started.
        Msg::queueAnswer(Msg::Button(answer));
        Read();
        QCOMPARE(Msg::shownMessages().size(), 1);
        QCOMPARE(Msg::shownMessages()[0].text,
                 QStringLiteral("读取墨蕨账簿最新消息需要连接到互联网，目前电脑好像没有连接到互联网，\r\n"
                                "点击\"是\"继续读取墨蕨账簿最新消息，\r\n点击\"否\"退出。"));
        QCOMPARE(Msg::shownMessages()[0].defaultButton, Msg::No);
        QVERIFY(Msg::shownMessages()[0].onTop);
        // "No" must stop before any request is sent; "yes" reads as usual despite the offline
        // state.
        QCOMPARE(m_server->Hits("/feed"), answer == Msg::Yes ? 1 : 0);
        QCOMPARE(Lines().size(), answer == Msg::Yes ? 4 : 0);
    }

    void doubleClickOpensOnlyWebLinks_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<int>("row"); // -1: no line selected
        QTest::addColumn<bool>("opens");
        QTest::newRow("http") << "http://127.0.0.1/news/1" << 0 << true;
        QTest::newRow("https") << "https://example.org/n?id=1" << 0 << true;
        // The link itself would open, so this row fails only for want of a selected line.
        QTest::newRow("nothing selected") << "http://127.0.0.1/news/1" << -1 << false;
        QTest::newRow("file") << "file:///etc/passwd" << 0 << false;
        QTest::newRow("program path") << "/usr/bin/xterm" << 0 << false;
        QTest::newRow("javascript") << "javascript:alert(1)" << 0 << false;
        QTest::newRow("mailto") << "mailto:a@b.c" << 0 << false;
        QTest::newRow("custom scheme") << "steam://run/1" << 0 << false;
        QTest::newRow("empty") << "" << 0 << false;
    }

    void doubleClickOpensOnlyWebLinks()
    {
        QFETCH(QString, link);
        QFETCH(int, row);
        QFETCH(bool, opens);
        // The link under test is in row 0. The second item keeps the list from being a single row
        // and has a link that must not open in its place.
        m_server->SetFile("/feed",
                          Rss({{"first", link, "Tue, 05 Mar 2024 12:00:00 +0000"},
                               {"second", "http://127.0.0.1/2", "Tue, 05 Mar 2024 12:00:00 +0000"}}));
        Read();
        m_f->ShowMain();
        // Two rows leave the lower part of 200 pixels empty, which is where DoubleClickRow(-1)
        // clicks.
        m_page->lstRss->setFixedHeight(200);
        // Lets the new height take effect before the row rectangles are measured.
        QCoreApplication::processEvents();
        DoubleClickRow(row);
        if (opens) {
            QCOMPARE(Shell::openedUrls(), QList<QUrl>{QUrl(link)});
            QVERIFY(Msg::shownTexts().isEmpty());
        } else {
            // A refused link and a missing selection end alike: nothing opened and one information
            // box.
            QCOMPARE(Shell::openedUrls(), QList<QUrl>{});
            QCOMPARE(Msg::shownTexts(), QStringList{QStringLiteral("显示墨蕨账簿最新消息时发生错误。")});
            QCOMPARE(Msg::shownMessages()[0].icon, Msg::Information);
        }
    }

    void enterOpensTheSelectedItem()
    {
        m_server->SetFile("/feed", Rss(Items(3)));
        Read();
        m_f->ShowMain();
        m_page->lstRss->setFocus();
        // Rows count from 0 and the items from 1, so row 1 must open /news/2.
        m_page->lstRss->setCurrentRow(1);
        QTest::keyClick(m_page->lstRss, Qt::Key_Return);
        QCOMPARE(Shell::openedUrls(), QList<QUrl>{QUrl("http://127.0.0.1/news/2")});
    }

    // No reading has filled the list. Unlike a click beside the rows of a filled list, this one
    // shows no box.
    void doubleClickOnAnEmptyListDoesNothing()
    {
        m_f->ShowMain();
        DoubleClickRow(-1);
        QVERIFY(Msg::shownTexts().isEmpty());
        QCOMPARE(Shell::openedUrls(), QList<QUrl>{});
    }
};

MOJUE_TEST_MAIN(TestNews)
#include "tst_news.moc"
