#pragma once
// The news feed reader: fetches an RSS 2.0 feed without waiting and hands over its items
// (title, link, publication date) in the feed's order, or the kind of failure.
//
// Everything in a feed is text: titles are plain text (markup in them is shown as it is), and
// links are only handed over; whoever opens one decides whether it may be opened.
#include "platform/TNetFetch.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>

struct TFeedItem {
    QString Title;     // whitespace runs (line breaks, tabs) made single blanks
    QString Link;      // as the feed gives it
    QDateTime PubDate; // invalid when missing or unreadable
    QString PubDateText;
};

enum class TFeedError {
    None,
    ConnLost,        // the connection broke off while reading
    HttpError,       // the server answered with an error status
    HostUnreachable, // the server could not be reached (or no feed address is set)
    LoadError,       // the feed could not be loaded for another reason
    ParseError,      // not well-formed XML, or no rss/channel
    Timeout,         // no complete answer in time
};

// Parses an RSS 2.0 document: the item elements of rss/channel. False (with *error set to
// ParseError) when the text is not well-formed or has no rss/channel element. At most
// maxItems items are kept; an empty channel gives no items and true.
bool ParseRssFeed(const QByteArray &xml, QList<TFeedItem> *items, int maxItems = 1000);

// An RFC 822 date ("Tue, 05 Mar 2024 12:00:00 +0000"); a date with a zone that Qt does not
// know is read again without it. Invalid when it cannot be read.
QDateTime ParseRssDate(const QString &text);

class TRssFeed : public QObject {
    Q_OBJECT
public:
    explicit TRssFeed(QObject *parent = nullptr);

    // Starts reading the feed at url; false while a reading runs. An empty url reports
    // HostUnreachable without sending anything.
    bool Load(const QUrl &url);
    bool Running() const;

Q_SIGNALS:
    void Loaded(const QList<TFeedItem> &items);
    void Failed(TFeedError error);

private:
    TNetFetch *m_fetch;
};
