#include "DiscordPresence.h"

#include "AppConfig.h"
#include "DiscordIpcFrame.h"
#include "SettingsService.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocalSocket>
#include <QCoro/QCoroLocalSocket>
#include <QUuid>
#include <chrono>

using namespace std::chrono_literals;

namespace {
constexpr auto kConnectTimeout = 3000ms;
constexpr qint64 kReadyTimeoutMs = 5000;
const QString kSocketName = QStringLiteral("discord-ipc-0");

void log(const QString &line)
{
    qInfo().noquote() << QStringLiteral("[DiscordRPC] ") + line;
}
}

QJsonObject DiscordActivity::toJson() const
{
    QJsonObject activity{{QStringLiteral("type"), DiscordPresence::kActivityTypeWatching}};
    if (!state.isEmpty())
        activity.insert(QStringLiteral("state"), state);
    if (!details.isEmpty())
        activity.insert(QStringLiteral("details"), details);
    if (startTimestampMs)
        activity.insert(QStringLiteral("timestamps"), QJsonObject{{QStringLiteral("start"), *startTimestampMs}});
    QJsonObject assets;
    if (largeImage && !largeImage->isEmpty())
        assets.insert(QStringLiteral("large_image"), *largeImage);
    if (!largeText.isEmpty())
        assets.insert(QStringLiteral("large_text"), largeText);
    if (smallImage && !smallImage->isEmpty())
        assets.insert(QStringLiteral("small_image"), *smallImage);
    if (!smallText.isEmpty())
        assets.insert(QStringLiteral("small_text"), smallText);
    if (!assets.isEmpty())
        activity.insert(QStringLiteral("assets"), assets);
    activity.insert(QStringLiteral("instance"), false);
    return activity;
}

DiscordPresence &DiscordPresence::instance()
{
    static DiscordPresence *presence = new DiscordPresence;
    return *presence;
}

DiscordPresence::DiscordPresence(QString applicationId)
    : m_applicationId(std::move(applicationId))
{
}

DiscordPresence::~DiscordPresence()
{
    disconnect();
}

QStringList DiscordPresence::socketPaths()
{
#ifdef Q_OS_WIN
    // QLocalSocket maps a plain name to \\.\pipe\<name>.
    return {kSocketName};
#else
    QStringList paths;
    const QList<QByteArray> variables{"XDG_RUNTIME_DIR", "TMPDIR", "TMP", "TEMP"};
    for (const QByteArray &variable : variables) {
        const QString dir = qEnvironmentVariable(variable.constData());
        if (!dir.isEmpty())
            paths << QDir(dir).filePath(kSocketName);
    }
    // Sandboxed Discord packages keep their socket in their own folder.
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty()) {
        paths << QDir(runtime).filePath(QStringLiteral("app/com.discordapp.Discord/") + kSocketName)
              << QDir(runtime).filePath(QStringLiteral("snap.discord/") + kSocketName);
    }
    paths << QStringLiteral("/tmp/") + kSocketName;
    paths.removeDuplicates();
    return paths;
#endif
}

bool DiscordPresence::isConnected() const
{
    return m_ready && m_socket && m_socket->state() == QLocalSocket::ConnectedState;
}

QCoro::Task<bool> DiscordPresence::connect()
{
    disconnect();
    if (m_applicationId.isEmpty())
        m_applicationId = AppConfig::instance().discordApplicationId;
    m_lastError.clear();
    if (m_applicationId.isEmpty()) {
        m_lastError = QStringLiteral("No Discord application id configured");
    } else {
        bool tried = false;
        for (const QString &path : socketPaths()) {
#ifndef Q_OS_WIN
            if (!QFileInfo::exists(path))
                continue;
#endif
            tried = true;
            const bool connected = co_await attempt(path);
            if (connected) {
                log(QStringLiteral("Connected!"));
                co_return true;
            }
        }
        if (!tried)
            m_lastError = QStringLiteral("Discord is not running (no %1 socket)").arg(kSocketName);
    }
    log(QStringLiteral("Connection error: ") + m_lastError);
    co_return false;
}

QCoro::Task<bool> DiscordPresence::attempt(QString path)
{
    auto socket = std::make_unique<QLocalSocket>();
    const bool reached = co_await qCoro(socket.get()).connectToServer(path, QIODevice::ReadWrite, kConnectTimeout);
    if (!reached) {
        m_lastError = socket->errorString();
        co_return false;
    }
    socket->write(DiscordIpc::encode(DiscordIpc::Handshake, {{QStringLiteral("v"), 1},
                                                             {QStringLiteral("client_id"), m_applicationId}}));
    QByteArray buffer;
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        DiscordIpc::Message message;
        const DiscordIpc::DecodeStatus status = DiscordIpc::decode(buffer, message);
        if (status == DiscordIpc::DecodeStatus::Broken) {
            m_lastError = QStringLiteral("Invalid frame from Discord");
            co_return false;
        }
        if (status == DiscordIpc::DecodeStatus::Complete) {
            const QJsonObject &payload = message.payload;
            if (message.opcode == DiscordIpc::Close) {
                m_lastError = QStringLiteral("%1 (%2)")
                                  .arg(payload.value(QStringLiteral("message")).toString(),
                                       QString::number(payload.value(QStringLiteral("code")).toInt()));
                co_return false;
            }
            if (message.opcode == DiscordIpc::Ping) {
                socket->write(DiscordIpc::encode(DiscordIpc::Pong, payload));
                continue;
            }
            if (message.opcode == DiscordIpc::Frame
                && payload.value(QStringLiteral("cmd")).toString() == QLatin1String("DISPATCH")
                && payload.value(QStringLiteral("evt")).toString() == QLatin1String("READY")) {
                m_user = payload.value(QStringLiteral("data")).toObject().value(QStringLiteral("user")).toObject();
                break;
            }
            continue;
        }
        const qint64 remaining = kReadyTimeoutMs - clock.elapsed();
        if (remaining <= 0) {
            m_lastError = QStringLiteral("Discord did not answer the handshake");
            co_return false;
        }
        const bool readable = co_await qCoro(socket.get()).waitForReadyRead(std::chrono::milliseconds(remaining));
        if (!readable && socket->state() != QLocalSocket::ConnectedState && socket->bytesAvailable() == 0) {
            m_lastError = QStringLiteral("Discord closed the connection");
            co_return false;
        }
        buffer += socket->readAll();
    }

    m_socket = std::move(socket);
    m_buffer = buffer;
    m_ready = true;
    QLocalSocket *raw = m_socket.get();
    QObject::connect(raw, &QLocalSocket::readyRead, raw, [this] { onReadyRead(); });
    QObject::connect(raw, &QLocalSocket::disconnected, raw, [this] {
        if (m_ready)
            log(QStringLiteral("Disconnected"));
        m_ready = false;
    });
    if (!m_buffer.isEmpty() || raw->bytesAvailable() > 0)
        onReadyRead();
    co_return true;
}

void DiscordPresence::onReadyRead()
{
    if (!m_socket)
        return;
    m_buffer += m_socket->readAll();
    for (;;) {
        DiscordIpc::Message message;
        const DiscordIpc::DecodeStatus status = DiscordIpc::decode(m_buffer, message);
        if (status == DiscordIpc::DecodeStatus::NeedMore)
            return;
        if (status == DiscordIpc::DecodeStatus::Broken) {
            fail(QStringLiteral("Invalid frame from Discord"));
            return;
        }
        const QJsonObject &payload = message.payload;
        switch (message.opcode) {
        case DiscordIpc::Ping:
            m_socket->write(DiscordIpc::encode(DiscordIpc::Pong, payload));
            break;
        case DiscordIpc::Close:
            fail(payload.value(QStringLiteral("message")).toString());
            return;
        case DiscordIpc::Frame:
            if (payload.value(QStringLiteral("evt")).toString() == QLatin1String("ERROR")) {
                const QJsonObject data = payload.value(QStringLiteral("data")).toObject();
                log(QStringLiteral("%1 failed: %2")
                        .arg(payload.value(QStringLiteral("cmd")).toString(),
                             data.value(QStringLiteral("message")).toString()));
            }
            break;
        default:
            break;
        }
    }
}

void DiscordPresence::fail(const QString &error)
{
    log(QStringLiteral("Connection closed: ") + error);
    m_lastError = error;
    m_ready = false;
    if (m_socket) {
        // May run inside the socket's own signal: let the event loop delete it.
        QLocalSocket *socket = m_socket.release();
        QObject::disconnect(socket, nullptr, nullptr, nullptr);
        socket->abort();
        socket->deleteLater();
    }
    m_buffer.clear();
}

bool DiscordPresence::sendCommand(const QString &command, const QJsonObject &args)
{
    if (!isConnected())
        return false;
    const QJsonObject payload{{QStringLiteral("cmd"), command},
                              {QStringLiteral("args"), args},
                              {QStringLiteral("nonce"), QUuid::createUuid().toString(QUuid::WithoutBraces)}};
    const QByteArray frame = DiscordIpc::encode(DiscordIpc::Frame, payload);
    return m_socket->write(frame) == frame.size();
}

bool DiscordPresence::setActivity(const DiscordActivity &activity)
{
    return sendCommand(QStringLiteral("SET_ACTIVITY"),
                       {{QStringLiteral("pid"), QCoreApplication::applicationPid()},
                        {QStringLiteral("activity"), activity.toJson()}});
}

bool DiscordPresence::clearActivity()
{
    return sendCommand(QStringLiteral("SET_ACTIVITY"), {{QStringLiteral("pid"), QCoreApplication::applicationPid()}});
}

void DiscordPresence::disconnect()
{
    m_ready = false;
    m_buffer.clear();
    if (!m_socket)
        return;
    QLocalSocket *socket = m_socket.release();
    QObject::disconnect(socket, nullptr, nullptr, nullptr);
    // Let queued frames (a last activity) reach Discord before closing.
    QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    socket->disconnectFromServer();
    if (socket->state() == QLocalSocket::UnconnectedState)
        socket->deleteLater();
}

DiscordActivity DiscordPresence::menuActivity(std::optional<qint64> startTimestampMs)
{
    DiscordActivity activity;
    activity.state = QStringLiteral("Prochází menu");
    activity.details = QStringLiteral("Sleduje Lumovka");
    activity.startTimestampMs = startTimestampMs;
    activity.largeText = QStringLiteral("Lumovka");
    activity.smallText = QStringLiteral("Menu");
    return activity;
}

QCoro::Task<bool> DiscordPresence::publishMenuPresence()
{
    SettingsService &settings = SettingsService::instance();
    if (!settings.isInitialized())
        co_await settings.init();
    if (!settings.discordRpcEnabled())
        co_return false;
    co_return setActivity(menuActivity(QDateTime::currentMSecsSinceEpoch()));
}

QCoro::Task<bool> DiscordPresence::connectAndShowMenu()
{
    const bool connected = co_await connect();
    if (!connected)
        co_return false;
    co_await publishMenuPresence();
    co_return true;
}
