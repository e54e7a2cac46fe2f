/*
 * Turns the bytes of a fetched feed into TFeedItem values and reports one load through signals.
 * Load() hands the address to m_fetch, whose Finished signal comes back to the lambda set up in
 * the constructor; a good body goes through ParseRssFeed(), and another outcome is translated to
 * its TFeedError. The parser is a single forward pass over the XML, so each helper must consume
 * exactly the element it was called on before the next one is read.
 */
#include "platform/TRssFeed.h"

#include <QMetaObject>
#include <QRegularExpression>
#include <QXmlStreamReader>

namespace {

// The text of the current element and its children, markup dropped.
QString ElementText(QXmlStreamReader &xml)
{
    // By default a child element here is an error, so one <b> inside a title would fail the whole
    // feed.
    return xml.readElementText(QXmlStreamReader::IncludeChildElements);
}

QString Simplified(const QString &text)
{
    return text.simplified();
}

bool ReadItem(QXmlStreamReader &xml, TFeedItem *item)
{
    while (xml.readNextStartElement()) {
        const QStringView name = xml.name();
        // name() leaves out the prefix, so without this test a media:title or atom:link would
        // overwrite the item's own title or link.
        if (!xml.namespaceUri().isEmpty())
            xml.skipCurrentElement();
        else if (name == QLatin1String("title"))
            item->Title = Simplified(ElementText(xml));
        else if (name == QLatin1String("link"))
            item->Link = ElementText(xml).trimmed();
        else if (name == QLatin1String("pubDate")) {
            item->PubDateText = ElementText(xml).trimmed();
            item->PubDate = ParseRssDate(item->PubDateText);
        } else
            xml.skipCurrentElement();
    }
    // The loop ends the same way at the item's end tag and at broken XML; only the error state
    // tells them apart.
    return !xml.hasError();
}

} // namespace

QDateTime ParseRssDate(const QString &text)
{
    // Feeds often name the wrong weekday, and Qt refuses such a date: the weekday is left out.
    static const QRegularExpression weekday(QStringLiteral("^[A-Za-z]{3,9},\\s*"));
    QString s = text.simplified();
    s.remove(weekday);
    QDateTime moment = QDateTime::fromString(s, Qt::RFC2822Date);
    if (moment.isValid())
        return moment;
    // Zone names such as "CST" or "EDT" are not read by Qt: read the date as UTC without its zone.
    static const QRegularExpression zone(QStringLiteral("\\s+[A-Za-z]{1,5}$"));
    // "Tue, 05 Mar 2024 12:00:00 EDT" is by now "05 Mar 2024 12:00:00 EDT"; it loses " EDT", gains
    // " +0000" and is read as 12:00 UTC.
    QString withoutZone = s;
    withoutZone.remove(zone);
    if (withoutZone != s) {
        moment = QDateTime::fromString(withoutZone + QStringLiteral(" +0000"), Qt::RFC2822Date);
        if (moment.isValid())
            return moment;
    }
    return QDateTime();
}

bool ParseRssFeed(const QByteArray &data, QList<TFeedItem> *items, int maxItems)
{
    QList<TFeedItem> parsed;
    QXmlStreamReader xml(data);
    bool sawChannel = false;
    if (!xml.readNextStartElement() || xml.name() != QLatin1String("rss"))
        return false;
    while (xml.readNextStartElement()) {
        if (xml.name() != QLatin1String("channel")) {
            // Without the skip, the next read would go down into this element instead of on to its
            // sibling.
            xml.skipCurrentElement();
            continue;
        }
        sawChannel = true;
        while (xml.readNextStartElement()) {
            if (xml.name() != QLatin1String("item")) {
                xml.skipCurrentElement();
                continue;
            }
            TFeedItem item;
            if (!ReadItem(xml, &item))
                return false;
            // Items past the limit are still read, as the reader has to reach the end of the
            // document; *items is written only after that succeeds.
            if (parsed.size() < maxItems)
                parsed.append(item);
        }
    }
    // The rest of the document must be well-formed too.
    while (!xml.atEnd())
        xml.readNext();
    if (xml.hasError() || !sawChannel)
        return false;
    *items = parsed;
    return true;
}

TRssFeed::TRssFeed(QObject *parent) : QObject(parent), m_fetch(new TNetFetch(this))
{
    connect(m_fetch, &TNetFetch::Finished, this, [this](TNetFetch::Outcome outcome, const QByteArray &body, int) {
        switch (outcome) {
        case TNetFetch::Ok: {
            QList<TFeedItem> items;
            if (ParseRssFeed(body, &items))
                Q_EMIT Loaded(items);
            else
                Q_EMIT Failed(TFeedError::ParseError);
            return;
        }
        case TNetFetch::HttpError:
            Q_EMIT Failed(TFeedError::HttpError);
            return;
        case TNetFetch::HostUnreachable:
            Q_EMIT Failed(TFeedError::HostUnreachable);
            return;
        case TNetFetch::ConnectionLost:
            Q_EMIT Failed(TFeedError::ConnLost);
            return;
        case TNetFetch::Timeout:
            Q_EMIT Failed(TFeedError::Timeout);
            return;
        case TNetFetch::LoadError:
            Q_EMIT Failed(TFeedError::LoadError);
            return;
        }
    });
}

bool TRssFeed::Load(const QUrl &url)
{
    if (m_fetch->Running())
        return false;
    if (url.isEmpty()) {
        // No feed address: nothing is sent, the server counts as unreachable.
        m_fetch->Abort();
        // Queued, so that Failed comes after Load() has returned, as a caller expects of a started
        // load.
        QMetaObject::invokeMethod(
            this, [this] { Q_EMIT Failed(TFeedError::HostUnreachable); }, Qt::QueuedConnection);
        return true;
    }
    return m_fetch->Get(url);
}

bool TRssFeed::Running() const
{
    return m_fetch->Running();
}
