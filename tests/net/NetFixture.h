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
