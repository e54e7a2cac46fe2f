#include "platform/TNetFetch.h"

#include <QMetaObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

namespace {

int g_requestCount = 0;
int g_startTimeoutMs = TNetFetch::DefaultTimeoutMs;

// The Content-Length the server announced: -1 when there is none, -2 when it is not one
// plain count.
qint64 AnnouncedLength(const QNetworkReply *reply)
{
    if (!reply->hasRawHeader("Content-Length"))
        return -1;
    const QByteArray text = reply->rawHeader("Content-Length").trimmed();
    bool ok = false;
    const qint64 length = text.toLongLong(&ok);
    if (!ok || length < 0 || text.startsWith('+') || text.startsWith('-'))
        return -2;
    return length;
}

} // namespace

TNetFetch::TNetFetch(QObject *parent) : QObject(parent), TimeoutMs(g_startTimeoutMs)
{
    m_manager = new QNetworkAccessManager(this);
    // Never hand the request to a file, data or other handler: redirects stay on http(s) and
    // never go from https down to http.
    m_manager->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
}

TNetFetch::~TNetFetch()
{
    Abort();
}

bool TNetFetch::IsWebAddress(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        && !url.host().isEmpty();
}

bool TNetFetch::Get(const QUrl &url)
{
    if (m_running)
        return false;
    m_running = true;
    m_body.clear();
    m_answered = false;
    m_tooLarge = false;
    m_resent = false;
    if (!IsWebAddress(url)) {
        FinishLater(LoadError);
        return true;
    }

    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setMaximumRedirectsAllowed(5);
    // The body as sent, so that its length can be held against the Content-Length.
    request.setRawHeader("Accept-Encoding", "identity");
    ++g_requestCount;
    QNetworkReply *reply = m_manager->get(request);
    m_reply = reply;
    connect(reply, &QNetworkReply::metaDataChanged, this, [this] {
        m_answered = true;
        if (!m_body.isEmpty())
            m_resent = true; // a second answer after part of the first
    });
    connect(reply, &QNetworkReply::readyRead, this, [this, reply] {
        m_answered = true;
        m_body += reply->readAll();
        if (m_body.size() > MaxBytes) {
            m_tooLarge = true;
            reply->abort();
        }
    });
    connect(reply, &QNetworkReply::finished, this, [this] { ReplyFinished(); });

    auto *timer = new QTimer(reply);
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, this, [this, reply] {
        reply->setProperty("timedOut", true);
        reply->abort();
    });
    timer->start(TimeoutMs);
    return true;
}

void TNetFetch::ReplyFinished()
{
    QNetworkReply *reply = m_reply;
    if (!reply)
        return;
    m_reply = nullptr;
    reply->deleteLater();
    if (reply->isOpen())
        m_body += reply->readAll();

    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QNetworkReply::NetworkError error = reply->error();
    Outcome outcome = LoadError;
    if (reply->property("timedOut").toBool())
        outcome = Timeout;
    else if (m_tooLarge)
        outcome = LoadError;
    else if (status >= 400)
        outcome = HttpError;
    else if (error == QNetworkReply::NoError && (status < 200 || status >= 300))
        outcome = LoadError;
    else if (error == QNetworkReply::NoError) {
        const qint64 announced = AnnouncedLength(reply);
        if (announced == -2)
            outcome = LoadError;
        else if (m_resent || (announced >= 0 && announced != m_body.size()))
            outcome = ConnectionLost; // cut off, or cut off and sent again
        else
            outcome = Ok;
    } else if (error == QNetworkReply::HostNotFoundError || error == QNetworkReply::ConnectionRefusedError
               || error == QNetworkReply::NetworkSessionFailedError || error == QNetworkReply::UnknownNetworkError
               || error == QNetworkReply::TemporaryNetworkFailureError)
        outcome = HostUnreachable;
    else if (error == QNetworkReply::TimeoutError || error == QNetworkReply::OperationCanceledError)
        outcome = Timeout;
    else if (error == QNetworkReply::RemoteHostClosedError)
        outcome = m_answered ? ConnectionLost : HostUnreachable;
    else if (error == QNetworkReply::UnknownContentError && m_answered)
        outcome = ConnectionLost;

    m_running = false;
    const QByteArray body = outcome == Ok ? m_body : QByteArray();
    m_body.clear();
    Q_EMIT Finished(outcome, body, status);
}

void TNetFetch::FinishLater(Outcome outcome, const QByteArray &body, int status)
{
    const int generation = ++m_generation;
    QMetaObject::invokeMethod(
        this,
        [this, generation, outcome, body, status] {
            if (!m_running || generation != m_generation)
                return;
            m_running = false;
            Q_EMIT Finished(outcome, body, status);
        },
        Qt::QueuedConnection);
}

void TNetFetch::Abort()
{
    m_running = false;
    ++m_generation;
    if (QNetworkReply *reply = m_reply) {
        m_reply = nullptr;
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
}

int TNetFetch::RequestCount()
{
    return g_requestCount;
}
void TNetFetch::ResetRequestCount()
{
    g_requestCount = 0;
}
void TNetFetch::SetStartTimeoutMs(int ms)
{
    g_startTimeoutMs = ms > 0 ? ms : DefaultTimeoutMs;
}
