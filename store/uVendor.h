#pragma once
// The vendor's addresses, read from the program folder's main.ini, section "Vendor":
//   SiteUrl      the vendor's web site (http or https); the update information file is
//                update/vi2009.inf on it, the news feed "feed", the feedback form "viewform"
//   FeedbackKey  the feedback form's key (letters and digits), added to the form's address
//   Email        the vendor's e-mail address (about window)
//   WeiboUrl     the vendor's microblog page (about window)
// All are empty by default: with no site set the program sends nothing anywhere.
#include <QString>
#include <QUrl>

namespace Vendor {

// The site, ending in "/"; empty when not set or not an http(s) address with a host.
QUrl SiteUrl();
// The address of path on the site; empty without a site.
QUrl Address(const QString &path);
QUrl UpdateInfoUrl();   // update/vi2009.inf
QUrl FeedUrl();         // feed
QUrl FeedbackFormUrl(); // viewform, with ?key=<FeedbackKey> when a valid key is set
// mailto: link, empty when no plausible address is set.
QUrl MailUrl();
// An http(s) address, empty otherwise.
QUrl WeiboUrl();

} // namespace Vendor
