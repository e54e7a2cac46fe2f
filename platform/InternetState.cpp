/*
 * Picks the connection answer in a fixed order: the test answer, no site, the system's state, then
 * the last finished probe. A probe finishes through the event loop, so Connected() starts one and
 * returns what an earlier one found; the first call for a new site gives false. The state is
 * shared without a lock, so calls belong on one thread.
 */
#include "platform/InternetState.h"

#include "platform/TNetFetch.h"

#include <QCoreApplication>
#include <QNetworkInformation>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

namespace {

QUrl g_site;
std::optional<bool> g_testState;
bool g_systemAllowed = true;
bool g_probeResult = false;
int g_probeCount = 0;
QPointer<QTcpSocket> g_probe;

// The system's network state, loaded once; nullptr when no backend can say.
QNetworkInformation *SystemState()
{
    // Set before loading, so a failed load is not repeated on each call.
    static bool tried = false;
    if (!tried) {
        tried = true;
        if (!QNetworkInformation::loadBackendByName(QStringLiteral("glib")))
            QNetworkInformation::loadDefaultBackend();
    }
    QNetworkInformation *info = QNetworkInformation::instance();
    if (!info || !info->supports(QNetworkInformation::Feature::Reachability)
        || info->reachability() == QNetworkInformation::Reachability::Unknown)
        return nullptr;
    return info;
}

void StartProbe()
{
    if (g_probe || !QCoreApplication::instance())
        return;
    const QString host = g_site.host();
    const int port = g_site.port(g_site.scheme().toLower() == QLatin1String("https") ? 443 : 80);
    auto *socket = new QTcpSocket(QCoreApplication::instance());
    g_probe = socket;
    ++g_probeCount;
    // The first of connection, error and timeout decides. A later one, or one from a socket
    // SetVendorSite has dropped, no longer matches g_probe and changes nothing.
    auto finish = [socket](bool reached) {
        if (g_probe != socket)
            return;
        g_probeResult = reached;
        g_probe = nullptr;
        // Disconnected first, so abort() signals nobody; deleteLater() because this may run inside
        // the socket's own signal.
        socket->disconnect();
        socket->abort();
        socket->deleteLater();
    };
    QObject::connect(socket, &QTcpSocket::connected, socket, [finish] { finish(true); });
    QObject::connect(socket, &QTcpSocket::errorOccurred, socket, [finish] { finish(false); });
    QTimer::singleShot(InternetState::ProbeTimeoutMs, socket, [finish] { finish(false); });
    socket->connectToHost(host, quint16(port));
}

} // namespace

namespace InternetState {

QUrl VendorSite()
{
    return g_site;
}

void SetVendorSite(const QUrl &site)
{
    const QUrl next = TNetFetch::IsWebAddress(site) ? site : QUrl();
    if (next == g_site)
        return;
    g_site = next;
    // The old result belonged to the previous site.
    g_probeResult = false;
    if (g_probe) {
        QTcpSocket *old = g_probe;
        g_probe = nullptr;
        old->disconnect();
        old->abort();
        old->deleteLater();
    }
}

bool Connected()
{
    if (g_testState)
        return *g_testState;
    if (g_site.isEmpty())
        return false;
    if (g_systemAllowed) {
        // Local or site-only reachability counts as not connected; only a null state falls through
        // to the probe.
        if (QNetworkInformation *info = SystemState())
            return info->reachability() == QNetworkInformation::Reachability::Online;
    }
    StartProbe();
    return g_probeResult;
}

void SetTestState(std::optional<bool> connected)
{
    g_testState = connected;
}
void SetSystemStateAllowed(bool allowed)
{
    g_systemAllowed = allowed;
}
int ProbeCount()
{
    return g_probeCount;
}
void ResetProbeCount()
{
    g_probeCount = 0;
}

} // namespace InternetState
