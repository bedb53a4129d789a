/*
 * Decides whether this process becomes the listening one or hands over to it, through a one-line
 * exchange on a local socket whose path comes from the key. claim() first asks whoever listens to
 * raise its window, and clears the path and listens itself when no answer comes. From then on the
 * event loop serves later starts: a complete request line emits activationRequested(), is
 * answered, and the connection is closed.
 */
#include "SingleInstance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QPointer>
#include <QStandardPaths>

namespace {
constexpr QByteArrayView kRaise = "raise\n";
constexpr QByteArrayView kDone = "ok\n";
} // namespace

SingleInstance::SingleInstance(const QString &key, QObject *parent) : QObject(parent), m_path(socketPath(key)) {}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::socketPath(const QString &key)
{
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty())
        dir = QDir::tempPath();
    // cleanPath() makes "/a/b/" and "/a/b" name the same socket; 16 hex digits are the first 8
    // bytes of the hash.
    const QByteArray hash = QCryptographicHash::hash(QDir::cleanPath(key).toUtf8(), QCryptographicHash::Sha256).toHex().left(16);
    return dir + QStringLiteral("/lumovka-") + QString::fromLatin1(hash) + QStringLiteral(".sock");
}

bool SingleInstance::forwardToRunning() const
{
    QLocalSocket socket;
    socket.connectToServer(m_path);
    if (!socket.waitForConnected(1000))
        return false;
    socket.write(kRaise.data(), kRaise.size());
    if (!socket.waitForBytesWritten(1000))
        return false;
    // The running one answers once it has raised its window; a dead socket
    // left by a crash never answers.
    while (socket.bytesAvailable() < kDone.size()) {
        if (!socket.waitForReadyRead(3000))
            return false;
    }
    return socket.readAll().startsWith(kDone.data());
}

bool SingleInstance::claim()
{
    if (m_server)
        return true;
    // Two starts at the same moment: the lock makes one of them wait until
    // the other listens.
    QLockFile lock(m_path + QStringLiteral(".lock"));
    lock.setStaleLockTime(10000);
    // The lock lasts until claim() returns and so covers the step from removeServer() to listen(),
    // where another start could otherwise remove a fresh socket file.
    if (!lock.tryLock(5000))
        return !forwardToRunning();
    if (forwardToRunning())
        return false;
    // Nobody answers: a socket file left behind by a crash is removed.
    QLocalServer::removeServer(m_path);
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(m_path)) {
        qWarning().noquote() << "[Main] Single-instance socket unavailable:" << m_server->errorString();
        // Without a socket the start still goes ahead; later starts just cannot reach it.
        return true;
    }
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *peer = m_server->nextPendingConnection()) {
            connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
            connect(peer, &QLocalSocket::readyRead, this, [this, peer] {
                // A line may arrive in pieces; what has come stays buffered until the next
                // readyRead.
                if (!peer->canReadLine())
                    return;
                const QByteArray line = peer->readLine(64);
                if (line == QByteArray(kRaise.data(), kRaise.size())) {
                    Q_EMIT activationRequested();
                    peer->write(kDone.data(), kDone.size());
                    peer->flush();
                }
                peer->disconnectFromServer();
            });
        }
    });
    return true;
}
