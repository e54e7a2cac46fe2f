/*
 * Builds the vendor's web and mail addresses from main.ini, reading the setting anew on each call.
 * Site pages go through Address, which resolves a relative path against SiteUrl. A missing or
 * unacceptable setting yields an empty QUrl, which callers must test for.
 */
#include "store/uVendor.h"

#include "platform/TNetFetch.h"
#include "store/Tools.h"
#include "store/uMainClass.h"

#include <QRegularExpression>
#include <QUrlQuery>

namespace {

QString MainIni()
{
    // The program folder's main.ini serves while AppMain is null or has no path yet.
    return AppMain && !AppMain->MainIni.isEmpty() ? AppMain->MainIni : GetAppDir() + QStringLiteral("main.ini");
}

QString Setting(const QString &key)
{
    return ReadIniString(MainIni(), QStringLiteral("Vendor"), key, QString()).trimmed();
}

QUrl WebAddress(const QString &text)
{
    if (text.isEmpty())
        return QUrl();
    const QUrl url(text, QUrl::StrictMode);
    return TNetFetch::IsWebAddress(url) ? url : QUrl();
}

} // namespace

namespace Vendor {

QUrl SiteUrl()
{
    QUrl url = WebAddress(Setting(QStringLiteral("SiteUrl")));
    if (url.isEmpty())
        return url;
    url.setQuery(QString());
    url.setFragment(QString());
    // Resolving replaces whatever follows the last slash: "feed" against "/app" gives "/feed",
    // against "/app/" it gives "/app/feed".
    if (!url.path().endsWith(QLatin1Char('/')))
        url.setPath(url.path() + QLatin1Char('/'));
    return url;
}

QUrl Address(const QString &path)
{
    const QUrl site = SiteUrl();
    return site.isEmpty() ? QUrl() : site.resolved(QUrl(path));
}

QUrl UpdateInfoUrl()
{
    return Address(QStringLiteral("update/vi2009.inf"));
}

QUrl FeedUrl()
{
    return Address(QStringLiteral("feed"));
}

QUrl FeedbackFormUrl()
{
    QUrl url = Address(QStringLiteral("viewform"));
    if (url.isEmpty())
        return url;
    static const QRegularExpression plainKey(QStringLiteral("^[A-Za-z0-9]{1,64}$"));
    const QString key = Setting(QStringLiteral("FeedbackKey"));
    // A key that does not fit is left out, and the form's address is still returned.
    if (plainKey.match(key).hasMatch()) {
        QUrlQuery query;
        query.addQueryItem(QStringLiteral("key"), key);
        url.setQuery(query);
    }
    return url;
}

QUrl MailUrl()
{
    // Excluding "?" keeps the setting from adding mailto header fields.
    static const QRegularExpression address(QStringLiteral("^[^@\\s:/?#]+@[^@\\s:/?#]+$"));
    const QString mail = Setting(QStringLiteral("Email"));
    if (!address.match(mail).hasMatch())
        return QUrl();
    return QUrl(QStringLiteral("mailto:") + mail);
}

QUrl WeiboUrl()
{
    return WebAddress(Setting(QStringLiteral("WeiboUrl")));
}

} // namespace Vendor
