// What the network parts read: the update information file, the due rule of the automatic
// check, RSS feeds and their dates.
#include "TestMain.h"

#include "NetFixture.h"
#include "mainwin/TUpdateCheck.h"
#include "platform/TAutoUpgrader.h"
#include "platform/TRssFeed.h"

using namespace NetFixture;

// Feeds byte arrays and fixed dates straight to ParseUpdateInfo, TUpdateCheck::IsDue and
// ParseRssFeed, with no server and no form, so the results do not depend on timing. Each table row
// holds an input and the expected result, and the slot of the same name without _data runs once
// per row. For both parsers the first expectation is the returned flag; the parsed values are
// compared only when it is true. The addresses in the rows are only text and are never contacted.
class TestNetParse : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void parsesTheInformationFile_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("version");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("page");
        QTest::newRow("full") << QByteArray("[Update]\nVersionNumber=3013\nVersionDate=2011-01-20\nVersionName=3.0.13\n"
                                            "DownloadPage=https://example.org/download\n")
                              << true << 3013 << "3.0.13"
                              << "https://example.org/download";
        // Section and key names match in any case, blanks around key and value are cut, and a byte
        // order mark or comment line before the section does no harm. In the literal, the
        // semicolon ends the last hex escape; a hex digit in its place would be read as part of
        // it.
        QTest::newRow("names without case, blanks, CRLF, BOM")
            << QByteArray("\xEF\xBB\xBF; comment\r\n[update]\r\n  versionnumber = 3012 \r\n") << true << 3012 << ""
            << "";
        // Resolved against the address of the information file: from /update/vi2009.inf,
        // "../dl/index.html" leaves the update folder and becomes /dl/index.html on the same host
        // and port.
        QTest::newRow("relative page") << QByteArray("[Update]\nVersionNumber=3100\nDownloadPage=../dl/index.html\n")
                                       << true << 3100 << ""
                                       << "http://127.0.0.1:1/dl/index.html";
        // Only the page is dropped. The file still counts as read and its version 3100 is kept, so
        // a caller must expect a good result with an empty DownloadPage.
        QTest::newRow("file page dropped")
            << QByteArray("[Update]\nVersionNumber=3100\nDownloadPage=file:///bin/sh\n") << true << 3100 << ""
            << "";
        QTest::newRow("javascript page dropped")
            << QByteArray("[Update]\nVersionNumber=3100\nDownloadPage=javascript:alert(1)\n") << true << 3100 << ""
            << "";
        // VersionNumber is the one value that must be there; a date alone does not make an
        // information file.
        QTest::newRow("no number") << QByteArray("[Update]\nVersionDate=2011-01-20\n") << false << 0 << ""
                                   << "";
        // The number must be an integer as a whole: "3.0.13" fails and is not cut down to 3.
        QTest::newRow("number not an integer") << QByteArray("[Update]\nVersionNumber=3.0.13\n") << false << 0 << ""
                                               << "";
        QTest::newRow("number in another section") << QByteArray("[Other]\nVersionNumber=4000\n") << false << 0 << ""
                                                   << "";
        QTest::newRow("html error page") << QByteArray("<html><body>502</body></html>") << false << 0 << ""
                                         << "";
        QTest::newRow("empty") << QByteArray() << false << 0 << ""
                               << "";
    }

    void parsesTheInformationFile()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, ok);
        TUpdateInfo info;
        // The second argument is the address the file is taken to come from; the "relative page"
        // row depends on it.
        QCOMPARE(ParseUpdateInfo(text, QUrl("http://127.0.0.1:1/update/vi2009.inf"), &info), ok);
        // After a failure only the flag is checked, so nothing here fixes what info then holds.
        if (!ok)
            return;
        QTEST(info.VersionNumber, "version");
        QTEST(info.VersionName, "name");
        QTEST(info.DownloadPage.toString(), "page");
    }

    void dueRule_data()
    {
        QTest::addColumn<QDateTime>("next");
        QTest::addColumn<bool>("due");
        // Must stay equal to the moment passed to IsDue in dueRule(), because the rows are offsets
        // from it.
        const QDateTime now(QDate(2024, 3, 5), QTime(7, 8, 9));
        // The limit belongs to the due side: at 07:08:09 a check set for 07:08:09 is due, while
        // one set for 07:08:10 is not, though the day is the same.
        QTest::newRow("reached exactly") << now << true;
        QTest::newRow("yesterday") << now.addDays(-1) << true;
        QTest::newRow("a second ahead") << now.addSecs(1) << false;
        QTest::newRow("tomorrow") << now.addDays(1) << false;
    }

    void dueRule()
    {
        QFETCH(QDateTime, next);
        QTEST(TUpdateCheck::IsDue(QDateTime(QDate(2024, 3, 5), QTime(7, 8, 9)), next), "due");
    }

    void parsesFeeds_data()
    {
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QStringList>("titles");
        QTest::addColumn<QStringList>("links");
        QTest::addColumn<QStringList>("dates"); // yyyy-MM-dd in UTC, "" when unreadable
        QTest::newRow("valid, Chinese title")
            << Rss({{"墨蕨账簿 3.0 发布", "http://127.0.0.1/a", "Tue, 05 Mar 2024 12:00:00 +0000"},
                    {"Second", "https://127.0.0.1/b", "Wed, 06 Mar 2024 12:00:00 GMT"}})
            << true << QStringList{"墨蕨账簿 3.0 发布", "Second"}
            << QStringList{"http://127.0.0.1/a", "https://127.0.0.1/b"} << QStringList{"2024-03-05", "2024-03-06"};
        // A channel without items is a good feed with nothing in it; a missing channel, as in a
        // row below, is a failure.
        QTest::newRow("empty channel") << Rss({}) << true << QStringList{} << QStringList{} << QStringList{};
        QTest::newRow("unclosed") << QByteArray("<rss><channel><item>") << false << QStringList{} << QStringList{}
                                  << QStringList{};
        QTest::newRow("not xml") << QByteArray("<html><body>oops") << false << QStringList{} << QStringList{}
                                 << QStringList{};
        QTest::newRow("empty body") << QByteArray() << false << QStringList{} << QStringList{} << QStringList{};
        QTest::newRow("no channel") << QByteArray("<rss version=\"2.0\"></rss>") << false << QStringList{}
                                    << QStringList{} << QStringList{};
        QTest::newRow("atom, not rss") << QByteArray("<feed xmlns=\"http://www.w3.org/2005/Atom\"><entry/></feed>")
                                       << false << QStringList{} << QStringList{} << QStringList{};
        // The item before the junk is complete and could already have been read, yet the whole
        // feed fails and no item may be left in the list.
        QTest::newRow("garbage after the document")
            << Rss({{"a", "http://x/", ""}}) + "<junk" << false << QStringList{} << QStringList{} << QStringList{};
        // The escaped tags become plain characters of the title, each run of blanks, tabs and line
        // breaks becomes one space, and the link is trimmed. An unreadable date does not cost the
        // item: it stays, with an invalid PubDate.
        QTest::newRow("markup and line breaks in a title are text")
            << QByteArray("<rss><channel><item><title>&lt;b&gt;bold&lt;/b&gt;\n  next\tline</title>"
                          "<link> http://127.0.0.1/x </link><pubDate>not a date</pubDate></item></channel></rss>")
            << true << QStringList{"<b>bold</b> next line"} << QStringList{"http://127.0.0.1/x"} << QStringList{""};
        // The time is noon, so the UTC day is 5 March whether CST is read as -6 hours (18:00), as
        // +8 (04:00) or ignored (12:00). The row shows that the date is still read, not which
        // offset is used.
        QTest::newRow("zone name Qt does not know")
            << Rss({{"t", "http://x/", "Thu, 05 Mar 2024 12:00:00 CST"}}) << true << QStringList{"t"}
            << QStringList{"http://x/"} << QStringList{"2024-03-05"};
        // The parser does not judge links, so code that opens one cannot count on the scheme
        // having been checked here.
        QTest::newRow("hostile links are kept as text")
            << Rss({{"a", "file:///etc/passwd", ""}, {"b", "/usr/bin/xterm", ""}, {"c", "javascript:alert(1)", ""}})
            << true << QStringList{"a", "b", "c"}
            << QStringList{"file:///etc/passwd", "/usr/bin/xterm", "javascript:alert(1)"} << QStringList{"", "", ""};
        // The entity yields an empty title, not the content of the file it names, and the document
        // still counts as well formed. The item has no link or date element either and is kept all
        // the same.
        QTest::newRow("external entity is not expanded")
            << QByteArray("<?xml version=\"1.0\"?><!DOCTYPE rss [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>"
                          "<rss><channel><item><title>&x;</title></item></channel></rss>")
            << true << QStringList{""} << QStringList{""} << QStringList{""};
    }

    void parsesFeeds()
    {
        QFETCH(QByteArray, xml);
        QFETCH(bool, ok);
        QList<TFeedItem> items;
        QCOMPARE(ParseRssFeed(xml, &items), ok);
        if (!ok) {
            // Items read before the error must not reach the caller, who would otherwise see part
            // of a feed.
            QVERIFY(items.isEmpty());
            return;
        }
        QStringList titles, links, dates;
        for (const TFeedItem &i : items) {
            titles << i.Title;
            links << i.Link;
            // Converted to UTC before the day is taken, so the result is the same in whatever time
            // zone the test runs.
            dates << (i.PubDate.isValid() ? i.PubDate.toUTC().toString("yyyy-MM-dd") : QString());
        }
        QTEST(titles, "titles");
        QTEST(links, "links");
        QTEST(dates, "dates");
    }

    void keepsAtMostTheAskedNumberOfItems()
    {
        QList<Item> many;
        for (int i = 1; i <= 12; ++i)
            many.append({QStringLiteral("item %1").arg(i), QStringLiteral("http://127.0.0.1/%1").arg(i), QString()});
        QList<TFeedItem> items;
        // Two items more than the limit of 10: the surplus is no error, and the first ten are kept
        // in document order, so the last one is "item 10" and not "item 12".
        QVERIFY(ParseRssFeed(Rss(many), &items, 10));
        QCOMPARE(items.size(), 10);
        QCOMPARE(items.first().Title, QStringLiteral("item 1"));
        QCOMPARE(items.last().Title, QStringLiteral("item 10"));
    }
};

MOJUE_TEST_MAIN(TestNetParse)
#include "tst_netparse.moc"
