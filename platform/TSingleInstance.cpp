#include "platform/TSingleInstance.h"

#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kMaxTokenBytes = 64;

void MakeOwnerOnly(const QString &folder)
{
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

} // namespace

TSingleInstance::TSingleInstance(const QString &key, QObject *parent) : QObject(parent)
{
    m_key = key;
    if (m_key.isEmpty())
        m_key = qEnvironmentVariable("MOJUE_INSTANCE_KEY");
    if (m_key.isEmpty())
        m_key = DefaultKey();
}

TSingleInstance::~TSingleInstance()
{
    if (m_server)
        m_server->close();
    if (m_lock)
        m_lock->unlock();
    if (m_folderLock >= 0)
        ::close(m_folderLock); // lets go of the program folder's lock
}

QString TSingleInstance::DefaultKey()
{
    // Derived from the title "墨蕨账簿 3.0": the program's pinyin name and version.
    return QStringLiteral("mojue-zhangbu-3.0");
}

QByteArray TSingleInstance::Token()
{
    return QByteArrayLiteral("mojue:activate\n");
}

QString TSingleInstance::RuntimeFolder()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath() + QStringLiteral("/mojue-") + QString::number(getuid());
    if (!QDir().mkpath(folder))
        return folder;
    // Our own fallback folder is made owner-only; the XDG runtime folder already is.
    if (folder.startsWith(QDir::tempPath() + QStringLiteral("/mojue-")))
        MakeOwnerOnly(folder);
    return folder;
}

QString TSingleInstance::LockPath() const
{
    return RuntimeFolder() + QLatin1Char('/') + m_key + QStringLiteral(".lock");
}

QString TSingleInstance::ServerPath() const
{
    return RuntimeFolder() + QLatin1Char('/') + m_key + QStringLiteral(".sock");
}

QString TSingleInstance::FolderLockPath() const
{
    return m_programFolder.isEmpty() ? QString() : QDir(m_programFolder).filePath(QStringLiteral("mojue.lock"));
}

bool TSingleInstance::LockProgramFolder()
{
    const QByteArray path = QFile::encodeName(FolderLockPath());
    // Never through a link put in its place, never waiting on a pipe, never passed on to a
    // program started from this one. Made readable and writable by the accounts that share the
    // folder (as the umask allows); read-only is enough to take the lock.
    int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0666);
    if (fd < 0 && (errno == EACCES || errno == EROFS))
        fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        m_refusal = Refusal::FolderLockFailed;
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        m_refusal = Refusal::FolderLockFailed;
        return false;
    }
    int rc = 0;
    do {
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        m_refusal = errno == EWOULDBLOCK ? Refusal::FolderInUse : Refusal::FolderLockFailed;
        ::close(fd);
        return false;
    }
    m_folderLock = fd;
    return true;
}

bool TSingleInstance::Acquire()
{
    if (m_holder)
        return true;
    m_refusal = Refusal::None;
    m_lock = std::make_unique<QLockFile>(LockPath());
    m_lock->setStaleLockTime(0); // only a dead owner makes a lock stale, never its age
    if (!m_lock->tryLock(0)) {
        m_lock.reset();
        m_refusal = Refusal::RunningHere;
        return false;
    }
    if (!m_programFolder.isEmpty() && !LockProgramFolder()) {
        m_lock->unlock();
        m_lock.reset();
        return false;
    }
    m_holder = true;
    const QString path = ServerPath();
    QLocalServer::removeServer(path);
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &TSingleInstance::OnNewConnection);
    m_server->listen(path); // without the socket the guard still holds; activation then fails quietly
    return true;
}

bool TSingleInstance::NotifyRunning(int timeoutMs) const
{
    QLocalSocket socket;
    socket.connectToServer(ServerPath());
    if (!socket.waitForConnected(timeoutMs))
        return false;
    socket.write(Token());
    const bool sent = socket.waitForBytesWritten(timeoutMs);
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(timeoutMs);
    return sent;
}

void TSingleInstance::OnNewConnection()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            // Collect at most the token's length; anything that is not the token is dropped.
            QByteArray got = socket->property("received").toByteArray();
            got += socket->read(kMaxTokenBytes);
            const QByteArray token = Token();
            if (got == token) {
                socket->setProperty("received", QByteArray());
                socket->disconnectFromServer();
                Q_EMIT ActivateRequested();
            } else if (!token.startsWith(got) || got.size() >= kMaxTokenBytes) {
                socket->abort();
            } else {
                socket->setProperty("received", got);
            }
        });
    }
}
