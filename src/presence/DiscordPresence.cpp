/*
 * Shows an activity in the Discord app on the same machine, over its local socket. connect() walks
 * the candidate paths and lets attempt() carry out the handshake on each; once Discord answers
 * READY, the socket becomes a member and onReadyRead() serves what arrives. Activities are turned
 * into JSON, wrapped by sendCommand() and written while isConnected() holds. m_ready, m_socket and
 * m_buffer together describe one connection, and both fail() and disconnect() reset all three.
 * Connect before setting an activity, since nothing is queued for later.
 */
#include "DiscordPresence.h"

#include "AppConfig.h"
#include "DiscordIpcFrame.h"
#include "SettingsService.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QCoro/QCoroLocalSocket>
#include <QUuid>
#include <chrono>

#ifdef Q_OS_UNIX
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>
#endif

using namespace std::chrono_literals;

namespace {
// Applies to each socket path tried, not to the whole search.
constexpr auto kConnectTimeout = 3000ms;
// Covers the whole wait for READY on one socket, however many frames come before it.
constexpr qint64 kReadyTimeoutMs = 5000;
// Used for the error text; the paths tried are built from kSocketCount.
const QString kSocketName = QStringLiteral("discord-ipc-0");
constexpr int kSocketCount = 10; // discord-ipc-0 .. discord-ipc-9
// Fills texts that are too short: a blank that Discord does not trim away.
constexpr char16_t kPadding = u'\u2800';

void log(const QString &line)
{
    qInfo().noquote() << QStringLiteral("[DiscordRPC] ") + line;
}

// Whether the process at the other end of a connected socket runs as the user.
bool peerIsUser(const QLocalSocket &socket)
{
#if defined(Q_OS_LINUX)
    struct ucred credentials{};
    socklen_t size = sizeof(credentials);
    // A peer whose credentials cannot be read counts as another user.
    if (getsockopt(int(socket.socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0)
        return false;
    return credentials.uid == getuid();
#elif defined(Q_OS_UNIX)
    uid_t uid = 0;
    gid_t gid = 0;
    if (getpeereid(int(socket.socketDescriptor()), &uid, &gid) != 0)
        return false;
    return uid == getuid();
#else
    Q_UNUSED(socket);
    return true; // named pipes are per session
#endif
}
}

// Brings a text within the length limits, counted in UTF-16 units. An empty text stays empty
// rather than being padded, so a caller can still tell that there is none.
QString DiscordActivity::fitText(const QString &text)
{
    if (text.isEmpty())
        return text;
    if (text.size() > kMaxTextLength) {
        // One unit is given up for the ellipsis, so the result never exceeds kMaxTextLength.
        qsizetype keep = kMaxTextLength - 1;
        if (text.at(keep - 1).isHighSurrogate())
            --keep; // never split a character
        return text.left(keep) + QChar(u'…');
    }
    QString fitted = text;
    while (fitted.size() < kMinTextLength)
        fitted += QChar(kPadding);
    return fitted;
}

// Builds the activity object for SET_ACTIVITY. Empty texts are left out instead of being sent as
// blanks; "type" and "instance" are present in every activity.
QJsonObject DiscordActivity::toJson() const
{
    QJsonObject activity{{QStringLiteral("type"), DiscordPresence::kActivityTypeWatching}};
    if (!state.isEmpty())
        activity.insert(QStringLiteral("state"), fitText(state));
    if (!details.isEmpty())
        activity.insert(QStringLiteral("details"), fitText(details));
    // Tests whether a start was given, not whether it is non-zero: a start of 0 would still be
    // sent.
    if (startTimestampMs)
        activity.insert(QStringLiteral("timestamps"), QJsonObject{{QStringLiteral("start"), *startTimestampMs}});
    // A cut image address would point elsewhere: one that is too long is left out.
    const auto usableImage = [](const std::optional<QString> &key) {
        return key && !key->isEmpty() && key->size() <= kMaxImageKeyLength;
    };
    QJsonObject assets;
    if (usableImage(largeImage))
        assets.insert(QStringLiteral("large_image"), *largeImage);
    if (!largeText.isEmpty())
        assets.insert(QStringLiteral("large_text"), fitText(largeText));
    if (usableImage(smallImage))
        assets.insert(QStringLiteral("small_image"), *smallImage);
    if (!smallText.isEmpty())
        assets.insert(QStringLiteral("small_text"), fitText(smallText));
    // An activity with neither images nor image texts gets no "assets" member at all.
    if (!assets.isEmpty())
        activity.insert(QStringLiteral("assets"), assets);
    activity.insert(QStringLiteral("instance"), false);
    return activity;
}

DiscordPresence &DiscordPresence::instance()
{
    // Allocated once and never deleted, so code that runs during shutdown can still reach it; the
    // destructor therefore does not run for this instance.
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

// Lists the candidates in the order connect() tries them, so an earlier folder wins when several
// hold a live socket. With XDG_RUNTIME_DIR set and no temp variables there are four folders with
// ten names each, 40 paths, starting with discord-ipc-0 in the runtime folder.
QStringList DiscordPresence::socketPaths()
{
#ifdef Q_OS_WIN
    // QLocalSocket maps a plain name to \\.\pipe\<name>.
    QStringList names;
    for (int i = 0; i < kSocketCount; ++i)
        names << QStringLiteral("discord-ipc-%1").arg(i);
    return names;
#else
    QStringList dirs;
    // The user's own runtime folder first: nobody else can create a socket there.
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty()) {
        // Sandboxed Discord packages keep their socket in their own folder.
        dirs << runtime << QDir(runtime).filePath(QStringLiteral("app/com.discordapp.Discord"))
             << QDir(runtime).filePath(QStringLiteral("snap.discord"));
    }
    const QList<QByteArray> variables{"TMPDIR", "TMP", "TEMP"};
    for (const QByteArray &variable : variables) {
        const QString dir = qEnvironmentVariable(variable.constData());
        if (!dir.isEmpty())
            dirs << dir;
    }
    dirs << QStringLiteral("/tmp");
    QStringList paths;
    for (const QString &dir : std::as_const(dirs)) {
        for (int i = 0; i < kSocketCount; ++i)
            paths << QDir::cleanPath(QDir(dir).filePath(QStringLiteral("discord-ipc-%1").arg(i)));
    }
    // A temp variable often names /tmp itself. cleanPath() above makes both spellings equal, and
    // the first occurrence keeps its place in the order.
    paths.removeDuplicates();
    return paths;
#endif
}

bool DiscordPresence::isOwnSocket(const QString &path)
{
#ifdef Q_OS_UNIX
    struct stat info{};
    // lstat does not follow links, so a symbolic link at this path is refused even when it points
    // to a socket of the user.
    if (lstat(QFile::encodeName(path).constData(), &info) != 0)
        return false;
    return S_ISSOCK(info.st_mode) && info.st_uid == getuid();
#else
    Q_UNUSED(path);
    return true;
#endif
}

bool DiscordPresence::isConnected() const
{
    // m_ready alone is not enough: it says that the handshake was completed, while the socket's
    // state says that the link is still up.
    return m_ready && m_socket && m_socket->state() == QLocalSocket::ConnectedState;
}

QCoro::Task<bool> DiscordPresence::connect()
{
    // An earlier connection is given up before the search, even if the search then finds nothing.
    disconnect();
    // An id passed to the constructor takes precedence; the configured one fills in only when that
    // is empty.
    if (m_applicationId.isEmpty())
        m_applicationId = AppConfig::instance().discordApplicationId;
    m_lastError.clear();
    if (m_applicationId.isEmpty()) {
        m_lastError = QStringLiteral("No Discord application id configured");
    } else {
        bool tried = false;
        bool foreign = false;
        for (const QString &path : socketPaths()) {
#ifndef Q_OS_WIN
            if (!QFileInfo::exists(path))
                continue;
            if (!isOwnSocket(path)) {
                log(QStringLiteral("Ignoring %1: not a socket of this user").arg(path));
                foreign = true;
                continue;
            }
#endif
            tried = true;
            // A failed attempt moves on to the next path, so after a fruitless search m_lastError
            // holds the reason of the last one tried.
            const bool connected = co_await attempt(path);
            if (connected) {
                log(QStringLiteral("Connected!"));
                co_return true;
            }
        }
        // Only needed when no attempt was made, because attempt() sets m_lastError whenever it
        // fails. A skipped foreign socket is reported differently from no socket at all.
        if (!tried)
            m_lastError = foreign ? QStringLiteral("No Discord socket of this user")
                                  : QStringLiteral("Discord is not running (no %1 socket)").arg(kSocketName);
    }
    log(QStringLiteral("Connection error: ") + m_lastError);
    co_return false;
}

// Connects to one path and completes the handshake. The socket stays local until READY arrives, so
// each failing return destroys it and leaves m_socket untouched.
QCoro::Task<bool> DiscordPresence::attempt(QString path)
{
    auto socket = std::make_unique<QLocalSocket>();
    const bool reached = co_await qCoro(socket.get()).connectToServer(path, QIODevice::ReadWrite, kConnectTimeout);
    if (!reached) {
        m_lastError = socket->errorString();
        co_return false;
    }
    // The socket file may have been swapped since it was checked.
    if (!peerIsUser(*socket)) {
        log(QStringLiteral("Ignoring %1: its server runs as another user").arg(path));
        m_lastError = QStringLiteral("No Discord socket of this user");
        socket->abort();
        co_return false;
    }
    // The handshake has to be the first frame on the connection; Discord answers it with READY or
    // with Close.
    socket->write(DiscordIpc::encode(DiscordIpc::Handshake, {{QStringLiteral("v"), 1},
                                                             {QStringLiteral("client_id"), m_applicationId}}));
    QByteArray buffer;
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        DiscordIpc::Message message;
        // The first pass sees an empty buffer, gets NeedMore and falls through to the wait below.
        const DiscordIpc::DecodeStatus status = DiscordIpc::decode(buffer, message);
        if (status == DiscordIpc::DecodeStatus::Broken) {
            m_lastError = QStringLiteral("Invalid frame from Discord");
            co_return false;
        }
        if (status == DiscordIpc::DecodeStatus::Complete) {
            const QJsonObject &payload = message.payload;
            if (message.opcode == DiscordIpc::Close) {
                // Message "Bye" with code 4000 becomes "Bye (4000)".
                m_lastError = QStringLiteral("%1 (%2)")
                                  .arg(payload.value(QStringLiteral("message")).toString(),
                                       QString::number(payload.value(QStringLiteral("code")).toInt()));
                co_return false;
            }
            if (message.opcode == DiscordIpc::Ping) {
                socket->write(DiscordIpc::encode(DiscordIpc::Pong, payload));
                // Goes back to decoding without waiting, as the buffer may already hold the next
                // frame.
                continue;
            }
            if (message.opcode == DiscordIpc::Frame
                && payload.value(QStringLiteral("cmd")).toString() == QLatin1String("DISPATCH")
                && payload.value(QStringLiteral("evt")).toString() == QLatin1String("READY")) {
                // The user comes from data.user of the READY event; a missing member leaves an
                // empty object.
                m_user = payload.value(QStringLiteral("data")).toObject().value(QStringLiteral("user")).toObject();
                break;
            }
            continue;
        }
        // The limit is shared by all waits: if 1200 ms have passed, the next wait may last 3800 ms
        // at most.
        const qint64 remaining = kReadyTimeoutMs - clock.elapsed();
        if (remaining <= 0) {
            m_lastError = QStringLiteral("Discord did not answer the handshake");
            co_return false;
        }
        const bool readable = co_await qCoro(socket.get()).waitForReadyRead(std::chrono::milliseconds(remaining));
        // A plain timeout leaves the socket connected and is caught by the check of the remaining
        // time on the next pass. If Discord closed but left bytes unread, they are read first, so
        // that a final Close frame can still give its reason.
        if (!readable && socket->state() != QLocalSocket::ConnectedState && socket->bytesAvailable() == 0) {
            m_lastError = QStringLiteral("Discord closed the connection");
            co_return false;
        }
        buffer += socket->readAll();
    }

    m_socket = std::move(socket);
    // Holds whatever followed READY in the same read; dropping it would lose the start of the next
    // frame.
    m_buffer = buffer;
    m_ready = true;
    QLocalSocket *raw = m_socket.get();
    // The socket is also the context object, so these handlers go away with it.
    QObject::connect(raw, &QLocalSocket::readyRead, raw, [this] { onReadyRead(); });
    QObject::connect(raw, &QLocalSocket::disconnected, raw, [this] {
        if (m_ready)
            log(QStringLiteral("Disconnected"));
        m_ready = false;
    });
    // Bytes that arrived before the handler was connected may not raise readyRead again, so they
    // are handled here.
    if (!m_buffer.isEmpty() || raw->bytesAvailable() > 0)
        onReadyRead();
    co_return true;
}

void DiscordPresence::onReadyRead()
{
    if (!m_socket)
        return;
    // Appended because a read can end in the middle of a frame; the incomplete rest waits in
    // m_buffer for the next signal.
    m_buffer += m_socket->readAll();
    for (;;) {
        DiscordIpc::Message message;
        const DiscordIpc::DecodeStatus status = DiscordIpc::decode(m_buffer, message);
        if (status == DiscordIpc::DecodeStatus::NeedMore)
            return;
        if (status == DiscordIpc::DecodeStatus::Broken) {
            fail(QStringLiteral("Invalid frame from Discord"));
            // fail() has released the socket and cleared the buffer, so the loop must not go on.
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
            // A refused command is only logged; the connection stays open.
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

// Ends a connection that broke or that Discord closed. Unlike disconnect(), it aborts the socket,
// so frames still waiting to be written are dropped.
void DiscordPresence::fail(const QString &error)
{
    log(QStringLiteral("Connection closed: ") + error);
    m_lastError = error;
    m_ready = false;
    if (m_socket) {
        // May run inside the socket's own signal: let the event loop delete it.
        QLocalSocket *socket = m_socket.release();
        // Cut before abort(), which may emit disconnected and would otherwise run our handler
        // during the teardown.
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
    // Each command gets a fresh nonce, the field Discord repeats in its reply.
    const QJsonObject payload{{QStringLiteral("cmd"), command},
                              {QStringLiteral("args"), args},
                              {QStringLiteral("nonce"), QUuid::createUuid().toString(QUuid::WithoutBraces)}};
    const QByteArray frame = DiscordIpc::encode(DiscordIpc::Frame, payload);
    // True means that the socket accepted the whole frame, not that Discord did; a refusal arrives
    // later as an ERROR event in onReadyRead().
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
    // The same command as in setActivity() without the "activity" member, which makes Discord
    // remove what this process shows.
    return sendCommand(QStringLiteral("SET_ACTIVITY"), {{QStringLiteral("pid"), QCoreApplication::applicationPid()}});
}

void DiscordPresence::disconnect()
{
    m_ready = false;
    m_buffer.clear();
    if (!m_socket)
        return;
    // Releasing the socket leaves m_socket empty at once, so a new connection can be made while
    // the old one is still closing by itself.
    QLocalSocket *socket = m_socket.release();
    QObject::disconnect(socket, nullptr, nullptr, nullptr);
    // Let queued frames (a last activity) reach Discord before closing.
    QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    socket->disconnectFromServer();
    // A socket that was already unconnected emits no disconnected signal, so it is deleted here.
    // If it closed during the call above, the second deleteLater() does no harm.
    if (socket->state() == QLocalSocket::UnconnectedState)
        socket->deleteLater();
}

DiscordActivity DiscordPresence::menuActivity(std::optional<qint64> startTimestampMs)
{
    DiscordActivity activity;
    activity.state = QStringLiteral("Prochází menu");
    activity.details = QStringLiteral("Sleduje Lumovka");
    // Without a value, toJson() leaves out the timestamps and no elapsed time is sent.
    activity.startTimestampMs = startTimestampMs;
    activity.largeText = QStringLiteral("Lumovka");
    activity.smallText = QStringLiteral("Menu");
    return activity;
}

QCoro::Task<bool> DiscordPresence::publishMenuPresence()
{
    SettingsService &settings = SettingsService::instance();
    // The settings must be loaded before the switch below is read, as this may run early in
    // startup.
    if (!settings.isInitialized())
        co_await settings.init();
    if (!settings.discordRpcEnabled())
        co_return false;
    co_return setActivity(menuActivity(QDateTime::currentMSecsSinceEpoch()));
}

// The result tells whether the connection was made. It is true even when the menu was not
// published, for instance because the setting is off.
QCoro::Task<bool> DiscordPresence::connectAndShowMenu()
{
    const bool connected = co_await connect();
    if (!connected)
        co_return false;
    co_await publishMenuPresence();
    co_return true;
}
