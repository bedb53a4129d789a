#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class QLocalSocket;

// What the presence shows: an activity of type "watching".
struct DiscordActivity
{
    QString state;
    QString details;
    std::optional<qint64> startTimestampMs;  // elapsed-time counter from this instant
    std::optional<QString> largeImage;       // asset key or image address
    QString largeText;
    std::optional<QString> smallImage;
    QString smallText;

    // Discord refuses the whole activity when a text is out of these bounds.
    static constexpr int kMinTextLength = 2;
    static constexpr int kMaxTextLength = 128;
    static constexpr int kMaxImageKeyLength = 313;

    // The "activity" object of SET_ACTIVITY, every field within Discord's
    // limits: short texts padded, long ones cut with an ellipsis, image keys
    // that are too long left out.
    QJsonObject toJson() const;
    // A text fitted to 2..128 characters (UTF-16 units, as Discord counts);
    // empty stays empty.
    static QString fitText(const QString &text);
};

// Client of the Discord desktop client's local IPC socket ("discord-ipc-0"
// to "discord-ipc-9"). Only sockets that belong to the user are used: the
// file must be a socket owned by the user and the process behind it must run
// as the user, since shared folders such as /tmp let anyone create one.
// One connection attempt per connect(); no automatic reconnect. When the
// Discord client goes away, the connection drops and later activities are
// ignored until connect() succeeds again.
class DiscordPresence
{
public:
    static constexpr int kActivityTypeWatching = 3;

    // The application's one connection (AppConfig's application id), shared
    // by the start-up and the player.
    static DiscordPresence &instance();
    // An empty id means AppConfig's discordApplicationId.
    explicit DiscordPresence(QString applicationId = {});
    ~DiscordPresence();
    DiscordPresence(const DiscordPresence &) = delete;
    DiscordPresence &operator=(const DiscordPresence &) = delete;

    // Connects, sends the handshake and waits for the READY dispatch. Logs
    // "[DiscordRPC] Connected!" or "[DiscordRPC] Connection error: <error>".
    QCoro::Task<bool> connect();
    bool isConnected() const;
    QString lastError() const { return m_lastError; }
    // The Discord user of the READY dispatch (empty before).
    QJsonObject user() const { return m_user; }

    // Sends SET_ACTIVITY; false when not connected or the write failed.
    bool setActivity(const DiscordActivity &activity);
    // SET_ACTIVITY without an activity clears the presence.
    bool clearActivity();
    void disconnect();

    // The menu presence: "Prochází menu" / "Sleduje Lumovka", started now,
    // texts "Lumovka" and "Menu", no images.
    static DiscordActivity menuActivity(std::optional<qint64> startTimestampMs);
    // Publishes the menu presence when the setting "discord_rpc_enabled" is
    // on (initialising the settings store first when needed).
    QCoro::Task<bool> publishMenuPresence();
    // The start-up sequence: connect once, then publish the menu presence.
    QCoro::Task<bool> connectAndShowMenu();

    // Candidate socket paths, most preferred first: the user's runtime
    // folder (and the sandboxed packages' folders in it) before the
    // temporary folders, each with discord-ipc-0 to -9.
    static QStringList socketPaths();
    // Whether a path is a socket owned by the user (not a link to one).
    static bool isOwnSocket(const QString &path);

private:
    QCoro::Task<bool> attempt(QString path);
    bool sendCommand(const QString &command, const QJsonObject &args);
    void onReadyRead();
    void fail(const QString &error);

    QString m_applicationId;
    std::unique_ptr<QLocalSocket> m_socket;
    QByteArray m_buffer;
    QString m_lastError;
    QJsonObject m_user;
    bool m_ready = false;
};
