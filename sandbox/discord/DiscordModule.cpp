// A stand-in for the Discord desktop client's local IPC endpoint: listens on
// "discord-ipc-0" in $XDG_RUNTIME_DIR, answers the handshake with a READY
// dispatch, acknowledges commands (refusing activities beyond Discord's
// field limits with an ERROR event) and records every frame it receives for
// GET /admin/discord/frames (a refused frame carries the refusal as "error").

#include "core/SandboxServer.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QRegularExpression>
#include <QtEndian>
#include <memory>

namespace {

const QString kSocketName = QStringLiteral("discord-ipc-0");
// One MiB. It is checked against the announced length as soon as the header is in, so a huge
// length is refused without buffering its payload.
constexpr quint32 kMaxPayload = 1u << 20;
// The values are the opcodes sent on the wire, so they must not be renumbered.
enum Opcode : quint32 { Handshake = 0, Frame = 1, Close = 2, Ping = 3, Pong = 4 };

// Puts an 8-byte header, opcode then payload length, both little-endian, before the compact JSON.
// Opcode 1 with an empty object gives 01 00 00 00 02 00 00 00 and then the two bytes "{}". The
// length counts UTF-8 bytes, not characters.
QByteArray frame(quint32 opcode, const QJsonObject &payload)
{
    const QByteArray json = QJsonDocument(payload).toJson(QJsonDocument::Compact);
    QByteArray out(8, Qt::Uninitialized);
    qToLittleEndian<quint32>(opcode, out.data());
    qToLittleEndian<quint32>(quint32(json.size()), out.data() + 4);
    return out + json;
}

// Discord's limits on an activity: a field out of bounds refuses the whole
// activity. Lengths are counted in UTF-16 units, as Discord counts them.
QString activityProblem(const QJsonObject &activity)
{
    const auto fails = [](const QString &path) {
        return QStringLiteral("child \"activity\" fails because [%1]").arg(path);
    };
    // A missing field passes, but one that is present must hold 2 to 128 units. A value that is
    // not a string, null included, reads as empty and is refused. The first problem found is the
    // one reported.
    for (const QString &key : {QStringLiteral("state"), QStringLiteral("details")}) {
        const QString text = activity.value(key).toString();
        if (activity.contains(key) && (text.size() < 2 || text.size() > 128))
            return fails(QStringLiteral("child \"%1\" fails because [\"%1\" length must be between 2 and 128]").arg(key));
    }
    // Without an assets object this is empty, and the checks below find nothing to refuse.
    const QJsonObject assets = activity.value(QStringLiteral("assets")).toObject();
    const QList<QPair<QString, int>> limits{{QStringLiteral("large_text"), 128}, {QStringLiteral("small_text"), 128},
                                            {QStringLiteral("large_image"), 313}, {QStringLiteral("small_image"), 313}};
    for (const auto &[key, limit] : limits) {
        const QString text = assets.value(key).toString();
        // The key must be present for its length to count; an empty string is refused like one
        // that is too long.
        if (assets.contains(key) && (text.size() < 1 || text.size() > limit))
            return fails(QStringLiteral("child \"assets\" fails because [child \"%1\" fails because "
                                        "[\"%1\" length must be less than or equal to %2 characters long]]")
                             .arg(key)
                             .arg(limit));
    }
    return {};
}

// Owns the local socket server and the record of received frames. accept() cuts each connection's
// byte stream into frames, records them and passes them to handle(), which answers. The HTTP
// routes of DiscordModule read and clear the same record.
class DiscordEndpoint : public QObject
{
public:
    // Shared by all connections, in order of arrival, and grows until the clear route empties it.
    QJsonArray frames;

    // Returns false, with m_server left null, when the runtime folder is not set, another process
    // answers on the socket or listening fails. The caller goes on without the endpoint.
    bool listen()
    {
        const QString dir = qEnvironmentVariable("XDG_RUNTIME_DIR");
        if (dir.isEmpty())
            return false;
        const QString path = QDir(dir).filePath(kSocketName);
        if (QFileInfo::exists(path)) {
            // Someone (a real Discord client) may own the name: leave it alone.
            QLocalSocket probe;
            probe.connectToServer(path);
            // A socket file may outlive its process. If something answers within 300 ms the name
            // is in use; if not, the file is taken as a leftover and removed, since listening on
            // an existing path would fail.
            if (probe.waitForConnected(300)) {
                qInfo().noquote() << "[discord] " + path + " is in use; the IPC stand-in stays off";
                return false;
            }
            QLocalServer::removeServer(path);
        }
        m_server = std::make_unique<QLocalServer>();
        // Limits the socket to the current user. It has to be set before listen(), which creates
        // the socket with these permissions.
        m_server->setSocketOptions(QLocalServer::UserAccessOption);
        if (!m_server->listen(path)) {
            qWarning().noquote() << "[discord] cannot listen on" << path << ":" << m_server->errorString();
            m_server.reset();
            return false;
        }
        QObject::connect(m_server.get(), &QLocalServer::newConnection, this, [this] {
            // One signal may stand for several waiting connections, so they are taken until none
            // is left.
            while (QLocalSocket *socket = m_server->nextPendingConnection())
                accept(socket);
        });
        qInfo().noquote() << "[discord] IPC stand-in listening on" << path;
        return true;
    }

    ~DiscordEndpoint() override
    {
        // m_server is set only if listen() succeeded, so the socket file of a real client is not
        // deleted here. The path is read before close(), while the server still knows its name.
        if (m_server) {
            const QString path = m_server->fullServerName();
            m_server->close();
            QFile::remove(path);
        }
    }

private:
    // State of one connection. The readyRead lambda shares ownership of it, so it lives as long as
    // that signal connection, which ends with the socket.
    struct Peer
    {
        QByteArray buffer;
        bool handshaken = false;
    };

    void accept(QLocalSocket *socket)
    {
        auto peer = std::make_shared<Peer>();
        QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        QObject::connect(socket, &QLocalSocket::readyRead, socket, [this, socket, peer] {
            peer->buffer += socket->readAll();
            // Reads need not line up with frames: one may bring several frames or only part of
            // one. The loop handles each complete frame and leaves the rest in the buffer for the
            // next readyRead.
            while (peer->buffer.size() >= 8) {
                const quint32 opcode = qFromLittleEndian<quint32>(peer->buffer.constData());
                const quint32 length = qFromLittleEndian<quint32>(peer->buffer.constData() + 4);
                if (length > kMaxPayload) {
                    closeWith(socket, 4000, QStringLiteral("Payload too large"));
                    return;
                }
                // With a length of 20, the frame is complete at 28 bytes; until then nothing is
                // consumed. The sum is done in 64 bits so that it cannot wrap.
                if (quint64(peer->buffer.size()) < 8ull + length)
                    return;
                const QByteArray payload = peer->buffer.mid(8, length);
                // Taken out before the frame is handled, so the buffer starts at the next header
                // again.
                peer->buffer.remove(0, 8 + qsizetype(length));
                QJsonParseError error{};
                const QJsonDocument doc = QJsonDocument::fromJson(payload, &error);
                // Recorded before any check, so that rejected frames show up too, with a payload
                // that is not a JSON object kept as text. handle() depends on this order: it marks
                // a refusal on the last entry.
                frames.append(QJsonObject{{QStringLiteral("op"), qint64(opcode)},
                                          {QStringLiteral("payload"), doc.isObject() ? QJsonValue(doc.object())
                                                                                     : QJsonValue(QString::fromUtf8(payload))},
                                          {QStringLiteral("received_at"), QDateTime::currentMSecsSinceEpoch()}});
                if (error.error != QJsonParseError::NoError || !doc.isObject()) {
                    closeWith(socket, 4000, QStringLiteral("Invalid JSON"));
                    return;
                }
                // After a close, the frames still in the buffer must not be answered.
                if (!handle(socket, *peer, opcode, doc.object()))
                    return;
            }
        });
    }

    // Sends the reason as a Close frame first; the flush pushes it out before the disconnect
    // begins.
    void closeWith(QLocalSocket *socket, int code, const QString &message)
    {
        socket->write(frame(Close, {{QStringLiteral("code"), code}, {QStringLiteral("message"), message}}));
        socket->flush();
        socket->disconnectFromServer();
    }

    // False when the connection was closed.
    bool handle(QLocalSocket *socket, Peer &peer, quint32 opcode, const QJsonObject &payload)
    {
        // Only the form of the ID is checked, 17 to 20 digits, not whether such an application
        // exists.
        static const QRegularExpression snowflake(QStringLiteral("^\\d{17,20}$"));
        switch (opcode) {
        case Handshake: {
            // A missing version, or one sent as the string "1", reads as 0 and is refused.
            if (payload.value(QStringLiteral("v")).toInt() != 1) {
                closeWith(socket, 4004, QStringLiteral("Invalid version"));
                return false;
            }
            if (!snowflake.match(payload.value(QStringLiteral("client_id")).toString()).hasMatch()) {
                closeWith(socket, 4000, QStringLiteral("Invalid Client ID"));
                return false;
            }
            // Commands are refused until this is set, so a client has to send its handshake first.
            peer.handshaken = true;
            const QJsonObject user{{QStringLiteral("id"), QStringLiteral("1045800378228281345")},
                                   {QStringLiteral("username"), QStringLiteral("lumovka_tester")},
                                   {QStringLiteral("discriminator"), QStringLiteral("0")},
                                   {QStringLiteral("global_name"), QStringLiteral("Lumovka Tester")},
                                   {QStringLiteral("avatar"), QJsonValue::Null},
                                   {QStringLiteral("bot"), false},
                                   {QStringLiteral("flags"), 0},
                                   {QStringLiteral("premium_type"), 0}};
            const QJsonObject config{{QStringLiteral("cdn_host"), QStringLiteral("cdn.discordapp.com")},
                                     {QStringLiteral("api_endpoint"), QStringLiteral("//discord.com/api")},
                                     {QStringLiteral("environment"), QStringLiteral("production")}};
            socket->write(frame(Frame, {{QStringLiteral("cmd"), QStringLiteral("DISPATCH")},
                                        {QStringLiteral("data"), QJsonObject{{QStringLiteral("v"), 1},
                                                                             {QStringLiteral("config"), config},
                                                                             {QStringLiteral("user"), user}}},
                                        {QStringLiteral("evt"), QStringLiteral("READY")},
                                        {QStringLiteral("nonce"), QJsonValue::Null}}));
            return true;
        }
        case Frame: {
            // The connection is closed, not just the command refused, so the client must connect
            // again and start with a handshake.
            if (!peer.handshaken) {
                closeWith(socket, 4003, QStringLiteral("Not authenticated or invalid scope"));
                return false;
            }
            const QString command = payload.value(QStringLiteral("cmd")).toString();
            // Sent back unchanged in each reply, so that the client can match the answer to its
            // command.
            const QJsonValue nonce = payload.value(QStringLiteral("nonce"));
            if (command == QLatin1String("SET_ACTIVITY")) {
                const QJsonObject args = payload.value(QStringLiteral("args")).toObject();
                const QJsonValue activity = args.value(QStringLiteral("activity"));
                QString problem;
                // The pid is checked first and must be a number. A null or missing activity is not
                // an error: it skips the limits and is acknowledged with null data.
                if (!args.value(QStringLiteral("pid")).isDouble())
                    problem = QStringLiteral("child \"pid\" fails because [\"pid\" is required]");
                else if (activity.isObject())
                    problem = activityProblem(activity.toObject());
                if (!problem.isEmpty()) {
                    // The recorded frame tells tests what Discord refused.
                    QJsonObject recorded = frames.last().toObject();
                    recorded.insert(QStringLiteral("error"), problem);
                    frames[frames.size() - 1] = recorded;
                    socket->write(frame(Frame, {{QStringLiteral("cmd"), command},
                                                {QStringLiteral("evt"), QStringLiteral("ERROR")},
                                                {QStringLiteral("data"), QJsonObject{{QStringLiteral("code"), 4000},
                                                                                     {QStringLiteral("message"), problem}}},
                                                {QStringLiteral("nonce"), nonce}}));
                    // A refused activity does not end the connection; the client may send a
                    // corrected one.
                    return true;
                }
                socket->write(frame(Frame, {{QStringLiteral("cmd"), command},
                                            {QStringLiteral("data"), activity.isObject() ? activity : QJsonValue::Null},
                                            {QStringLiteral("evt"), QJsonValue::Null},
                                            {QStringLiteral("nonce"), nonce}}));
                return true;
            }
            // Commands other than SET_ACTIVITY get an error reply that names the command, and the
            // connection stays open.
            socket->write(frame(Frame, {{QStringLiteral("cmd"), command},
                                        {QStringLiteral("evt"), QStringLiteral("ERROR")},
                                        {QStringLiteral("data"), QJsonObject{{QStringLiteral("code"), 4002},
                                                                             {QStringLiteral("message"),
                                                                              QStringLiteral("Invalid command: ") + command}}},
                                        {QStringLiteral("nonce"), nonce}}));
            return true;
        }
        case Ping:
            // The payload goes back unchanged, and no handshake is needed for it.
            socket->write(frame(Pong, payload));
            return true;
        // The client is leaving, so no Close frame is sent in return.
        case Close:
            socket->disconnectFromServer();
            return false;
        // Other opcodes, Pong included, are recorded but get no answer.
        default:
            return true;
        }
    }

    std::unique_ptr<QLocalServer> m_server;
};

// Ties the endpoint to the sandbox: install() starts it and adds the HTTP routes through which its
// frames are read and cleared.
class DiscordModule : public SandboxModule
{
public:
    QString name() const override { return QStringLiteral("discord"); }

    void install(SandboxServer &server) override
    {
        m_endpoint = std::make_unique<DiscordEndpoint>();
        // The result is ignored on purpose of the routes below: they are added either way and
        // serve an empty list if the endpoint is not listening.
        m_endpoint->listen();
        // The routes stay in the server, which main() creates before the modules and so destroys
        // after them. The guarded pointer turns null once the endpoint is gone, and the handlers
        // then fall back to an empty answer.
        QPointer<DiscordEndpoint> endpoint(m_endpoint.get());
        server.route("GET", QStringLiteral("/admin/discord/frames"), [endpoint](const SandboxRequest &) {
            return SandboxResponse::json(endpoint ? endpoint->frames : QJsonArray());
        });
        server.route("POST", QStringLiteral("/admin/discord/frames/clear"), [endpoint](const SandboxRequest &) {
            if (endpoint)
                endpoint->frames = QJsonArray();
            return SandboxResponse::json(QJsonObject{{QStringLiteral("ok"), true}});
        });
    }

    QList<QPair<QString, QString>> environment(const QString &base) const override
    {
        Q_UNUSED(base);
        // A 19-digit value, so it passes the client ID check in the handshake. The base address is
        // not needed, as the client finds the socket through XDG_RUNTIME_DIR.
        return {{QStringLiteral("LUMOVKA_DISCORD_APPLICATION_ID"), QStringLiteral("1198765432101234567")}};
    }

private:
    std::unique_ptr<DiscordEndpoint> m_endpoint;
};

} // namespace

// Registers the factory during static initialization; the module itself is built later, when
// createAll() runs.
LUMOVKA_SANDBOX_MODULE(DiscordModule)
