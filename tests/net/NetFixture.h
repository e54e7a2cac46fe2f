#pragma once
// Shared pieces of the network tests: the vendor site of a program folder's main.ini, and the
// state the network layers keep between tests reset.
#include "LocalHttpServer.h"

#include "platform/InternetState.h"
#include "platform/Messages.h"
#include "platform/Shell.h"
#include "platform/TNetFetch.h"
#include "store/Tools.h"

#include <QtTest>
#include <functional>

namespace NetFixture {

// main.ini [Vendor] SiteUrl of the program folder.
inline void SetSite(const QString &programFolder, const QString &url)
{
    WriteIniString(programFolder + QStringLiteral("main.ini"), QStringLiteral("Vendor"), QStringLiteral("SiteUrl"),
                   url);
}

inline void ResetNetState()
{
    TNetFetch::ResetRequestCount();
    TNetFetch::SetStartTimeoutMs(TNetFetch::DefaultTimeoutMs);
    InternetState::ResetProbeCount();
    InternetState::SetTestState(std::nullopt);
    InternetState::SetSystemStateAllowed(true);
    InternetState::SetVendorSite(QUrl());
    Msg::clearShown();
    Shell::clearOpened();
}

// Runs the event loop until done() holds (false after ten seconds). A plain event loop, with no
// pauses between its rounds as QTRY_ has: the cut is then seen at the moments a program sees it.
inline bool WaitFor(const std::function<bool()> &done)
{
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    poll.start(1);
    loop.exec();
    return done();
}

// An RSS 2.0 document with the given items (title, link, pubDate).
struct Item {
    QString title;
    QString link;
    QString date;
};
inline QByteArray Rss(const QList<Item> &items)
{
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<rss version=\"2.0\"><channel><title>news</title>"
                     "<link>http://127.0.0.1/</link><description>d</description>\n";
    for (const Item &i : items) {
        xml += "<item><title>" + i.title.toHtmlEscaped().toUtf8() + "</title><link>" + i.link.toHtmlEscaped().toUtf8()
            + "</link><pubDate>" + i.date.toUtf8() + "</pubDate><description>x</description></item>\n";
    }
    xml += "</channel></rss>\n";
    return xml;
}

} // namespace NetFixture
