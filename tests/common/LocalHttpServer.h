#pragma once
// A small HTTP server for tests, on 127.0.0.1 only (a free port): each path answers with a
// fixed status and body, optionally after a delay or cut off after some body bytes (the
// Content-Length still names the whole body, then the connection is closed, after a while, by a
// reset or a FIN; optionally only the first requests are cut). Every request's
// path is recorded. Unknown paths answer 404.
#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QPointer>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

class LocalHttpServer : public QObject {
public:
    struct Route {
        int status = 200;
        QByteArray body;
        QByteArray contentType = "text/plain; charset=utf-8";
        int delayMs = 0;   // wait this long before answering
        int cutAfter = -1; // >= 0: send only this many body bytes, then close
        int closeAfterMs = 50;        // a cut answer: how long the connection stays open after it
        bool closeGracefully = false; // a cut answer ends with FIN (true) or a reset (false)
        int cutRequests = -1;         // cut only the first this many requests of the path; -1: all
    };

    LocalHttpServer()
    {
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection())
                Serve(socket);
        });
        Start();
    }

    bool Start(quint16 port = 0)
    {
        if (m_server.isListening())
            return true;
        const bool ok = m_server.listen(QHostAddress::LocalHost, port ? port : m_port);
        if (ok)
            m_port = m_server.serverPort();
        return ok;
    }
    // Stops listening and drops the open connections: the port then refuses connections.
    void Stop()
    {
        m_server.close();
        for (const QPointer<QTcpSocket> &s : std::as_const(m_sockets))
            if (s)
                s->abort();
        m_sockets.clear();
    }

    quint16 Port() const { return m_port; }
    // http://127.0.0.1:<port>/
    QString BaseUrl() const { return QStringLiteral("http://127.0.0.1:%1/").arg(m_port); }

    void SetRoute(const QString &path, const Route &route) { m_routes.insert(path, route); }
    void SetFile(const QString &path, const QByteArray &body, const QByteArray &type = "text/plain; charset=utf-8")
    {
        Route r;
        r.body = body;
        r.contentType = type;
        m_routes.insert(path, r);
    }

    // Paths asked for, oldest first ("/update/vi2009.inf").
    QStringList Requests() const { return m_requests; }
    int Hits(const QString &path) const { return int(m_requests.count(path)); }
    void ClearRequests() { m_requests.clear(); }

private:
    void Serve(QTcpSocket *socket)
    {
        m_sockets.append(socket);
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
            *buffer += socket->readAll();
            const qsizetype end = buffer->indexOf("\r\n\r\n");
            if (end < 0)
                return;
            const QList<QByteArray> requestLine = buffer->left(buffer->indexOf("\r\n")).split(' ');
            buffer->clear();
            const QString path = requestLine.size() > 1 ? QUrl(QString::fromLatin1(requestLine[1])).path() : QString();
            m_requests.append(path);
            Route route;
            if (m_routes.contains(path)) {
                route = m_routes.value(path);
                if (route.cutRequests >= 0 && Hits(path) > route.cutRequests)
                    route.cutAfter = -1;
            } else {
                route.status = 404;
                route.body = "not found";
            }
            QPointer<QTcpSocket> guard(socket);
            QTimer::singleShot(route.delayMs, socket, [guard, route] {
                if (guard)
                    Answer(guard, route);
            });
        });
    }

    static void Answer(QTcpSocket *socket, const Route &route)
    {
        QByteArray head = "HTTP/1.1 " + QByteArray::number(route.status) + " " + (route.status < 400 ? "OK" : "Error")
            + "\r\nContent-Type: " + route.contentType + "\r\nContent-Length: " + QByteArray::number(route.body.size())
            + "\r\nConnection: close\r\n\r\n";
        socket->write(head);
        if (route.cutAfter >= 0) {
            socket->write(route.body.left(route.cutAfter));
            socket->flush();
            QTimer::singleShot(route.closeAfterMs, socket, [socket, graceful = route.closeGracefully] {
                if (graceful)
                    socket->disconnectFromHost();
                else
                    socket->abort();
            });
            return;
        }
        socket->write(route.body);
        socket->disconnectFromHost();
    }

    QTcpServer m_server;
    quint16 m_port = 0;
    QHash<QString, Route> m_routes;
    QStringList m_requests;
    QList<QPointer<QTcpSocket>> m_sockets;
};
