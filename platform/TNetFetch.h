#pragma once
// One HTTP GET of a small file (the update information file, the news feed), without waiting:
// Get() returns at once and Finished comes later on the GUI thread, never from inside Get().
//
// Only http and https addresses are fetched. Every fetch has a transfer time-out and a size
// limit, so a silent or endless server never holds the caller. The outcome is sorted into the
// kinds the callers tell apart.
//
// Only a whole body is Ok: a body that is shorter or longer than the Content-Length the server
// announced (Qt's HTTP layer may report a connection closed in the middle of the body as a
// finished reply, and may send the request again on a new connection after part of the first
// answer arrived) is ConnectionLost. The body is asked for without content encoding, so that its
// length is the one announced. A body without a Content-Length (chunked, or ended by closing the
// connection) cannot be checked here; the callers' parsers refuse what is not whole.
#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QUrl>

class QNetworkAccessManager;
class QNetworkReply;

class TNetFetch : public QObject {
    Q_OBJECT
public:
    enum Outcome {
        Ok,              // the whole body arrived
        HttpError,       // the server answered with a status of 400 or more
        HostUnreachable, // no such host, connection refused, no route
        ConnectionLost,  // the connection broke off after the answer began
        Timeout,         // nothing complete within TimeoutMs
        LoadError,       // anything else (TLS, too large, not an http(s) address ...)
    };
    Q_ENUM(Outcome)

    static constexpr int DefaultTimeoutMs = 10000;
    static constexpr qint64 DefaultMaxBytes = 4 * 1024 * 1024;

    explicit TNetFetch(QObject *parent = nullptr);
    ~TNetFetch() override;

    int TimeoutMs = DefaultTimeoutMs;
    qint64 MaxBytes = DefaultMaxBytes;

    // Starts the fetch. False (and nothing sent) while a fetch of this object runs. An address
    // that is not http or https sends nothing and finishes with LoadError.
    bool Get(const QUrl &url);
    bool Running() const { return m_running; }
    // Stops a running fetch; Finished is not emitted for it.
    void Abort();

    static bool IsWebAddress(const QUrl &url); // valid, http or https, with a host

    // ---- tests ----
    // Requests really sent since the start or the last reset (every TNetFetch).
    static int RequestCount();
    static void ResetRequestCount();
    // The time-out new fetches start with (DefaultTimeoutMs unless a test shortens it).
    static void SetStartTimeoutMs(int ms);

Q_SIGNALS:
    void Finished(TNetFetch::Outcome outcome, const QByteArray &body, int httpStatus);

private:
    void ReplyFinished();
    void FinishLater(Outcome outcome, const QByteArray &body = QByteArray(), int status = 0);

    QNetworkAccessManager *m_manager = nullptr;
    QPointer<QNetworkReply> m_reply;
    QByteArray m_body;
    bool m_running = false;
    bool m_answered = false; // the status line and headers arrived
    bool m_tooLarge = false;
    bool m_resent = false; // headers came again after body bytes: the request was sent twice
    int m_generation = 0; // a finish queued for an aborted fetch is dropped
};
