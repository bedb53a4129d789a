/*
 * Checks the presence client from two sides. Several tests connect a DiscordPresence, let it send,
 * then fetch over HTTP the frames the sandbox recorded and compare them field by field, with the
 * handshake as the first entry. The socket choice test instead runs FakeDiscord endpoints inside
 * this process and counts which of them were contacted. Recorded frames live in the sandbox and
 * outlast a test, so they are cleared before each one, and the frame counts rely on that. Settings
 * and environment variables are shared by the whole process, so a test that changes them puts them
 * back.
 */
#include "AppConfig.h"
#include "DiscordIpcFrame.h"
#include "DiscordPresence.h"
#include "Http.h"
#include "SettingsService.h"
#include "TestSupport.h"

#include <QCoro/QCoroTask>
#include <QCoro/QCoroTimer>
#include <QJsonDocument>
#include <QLocalServer>
#include <QLocalSocket>
#include <QScopeGuard>
#include <unistd.h>
#include <QTemporaryDir>
#include <QUuid>
#include <QtTest>

namespace {

QString sandbox()
{
    return qEnvironmentVariable("LUMOVKA_SANDBOX_BASE");
}

// A body that is not a JSON array comes out as an empty array, so waitForFrames simply polls
// again.
QJsonArray frames()
{
    const Http::Reply reply =
        TestSupport::wait(Http::get(QNetworkRequest(QUrl(sandbox() + "/admin/discord/frames"))));
    return QJsonDocument::fromJson(reply.body).array();
}

void clearFrames()
{
    TestSupport::wait(Http::send(Http::Method::Post, QNetworkRequest(QUrl(sandbox() + "/admin/discord/frames/clear"))));
}

// Frames reach the stand-in asynchronously: wait until it has seen `count`.
QJsonArray waitForFrames(int count)
{
    QJsonArray seen = frames();
    QDeadlineTimer deadline(5000);
    // Ends at the wanted count or after 5 seconds, and hands back whatever was seen either way.
    // The list can therefore be short or too long, and callers compare the exact size to catch
    // both.
    while (seen.size() < count && !deadline.hasExpired()) {
        // Waiting this way keeps the event loop turning, so sockets of this thread can still send
        // what they have queued.
        QTest::qWait(20);
        seen = frames();
    }
    return seen;
}

// Missing keys on the way down give an undefined value and in the end an empty object, so a frame
// without an activity fails the caller's comparison rather than crashing.
QJsonObject activityOf(const QJsonValue &frame)
{
    return frame[QStringLiteral("payload")][QStringLiteral("args")][QStringLiteral("activity")].toObject();
}

// A minimal Discord endpoint on a socket path: answers the handshake with READY.
class FakeDiscord
{
public:
    // Counted on accept, before a byte is read, so zero proves that the client did not even open
    // the socket.
    int connections = 0;
    int handshakes = 0;

    explicit FakeDiscord(const QString &path)
    {
        // A socket file left behind by an earlier run would make listen fail on the same path.
        QLocalServer::removeServer(path);
        QVERIFY(m_server.listen(path));
        QObject::connect(&m_server, &QLocalServer::newConnection, &m_server, [this] {
            while (QLocalSocket *socket = m_server.nextPendingConnection()) {
                ++connections;
                QObject::connect(socket, &QLocalSocket::readyRead, socket, [this, socket] {
                    // readyRead can fire with part of a message or with several at once. Bytes are
                    // gathered here, and the loop below relies on decode taking a complete message
                    // off the buffer; a partial one waits for the next read.
                    m_buffer += socket->readAll();
                    DiscordIpc::Message message;
                    while (DiscordIpc::decode(m_buffer, message) == DiscordIpc::DecodeStatus::Complete) {
                        if (message.opcode != DiscordIpc::Handshake)
                            continue;
                        ++handshakes;
                        socket->write(DiscordIpc::encode(DiscordIpc::Frame,
                                                         {{"cmd", "DISPATCH"}, {"evt", "READY"},
                                                          {"data", QJsonObject{{"user", QJsonObject{{"username", "fake"}}}}}}));
                    }
                });
            }
        });
    }

private:
    QLocalServer m_server;
    QByteArray m_buffer;
};

} // namespace

class TestDiscordPresence : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (sandbox().isEmpty())
            QSKIP("needs the sandbox");
        AppConfig::reload();
        QVERIFY(!AppConfig::instance().discordApplicationId.isEmpty());
    }

    void init() { clearFrames(); }

    // Expects three recorded frames in order: the handshake (op 0), the activity (op 1) and the
    // clearing command. After disconnect a further activity must be refused.
    void handshakeAndActivityFrames()
    {
        DiscordPresence presence;
        // Has to come before connect: it registers the expected line, and the test fails if that
        // line is not logged.
        QTest::ignoreMessage(QtInfoMsg, "[DiscordRPC] Connected!");
        QVERIFY(TestSupport::wait(presence.connect()));
        QVERIFY(presence.isConnected());
        QCOMPARE(presence.user().value("username").toString(), QStringLiteral("lumovka_tester"));

        DiscordActivity activity;
        activity.state = QStringLiteral("S01E02");
        activity.details = QStringLiteral("Perníkový táta");
        activity.startTimestampMs = qint64(1765756800000);
        activity.largeImage = QStringLiteral("https://image.example/w500/p.jpg");
        activity.largeText = QStringLiteral("Perníkový táta");
        activity.smallImage = QStringLiteral("play_icon");
        activity.smallText = QStringLiteral("Přehrává");
        QVERIFY(presence.setActivity(activity));

        const QJsonArray seen = waitForFrames(2);
        QCOMPARE(seen.size(), 2);
        QCOMPARE(seen[0]["op"].toInt(), 0);
        QCOMPARE(seen[0]["payload"].toObject(),
                 (QJsonObject{{"v", 1}, {"client_id", AppConfig::instance().discordApplicationId}}));

        const QJsonObject payload = seen[1]["payload"].toObject();
        QCOMPARE(seen[1]["op"].toInt(), 1);
        QCOMPARE(payload.value("cmd").toString(), QStringLiteral("SET_ACTIVITY"));
        QCOMPARE(payload["args"]["pid"].toInteger(), QCoreApplication::applicationPid());
        QVERIFY(!QUuid::fromString(payload.value("nonce").toString()).isNull());
        // Comparing the whole object also catches extra fields, not just wrong ones. The flat
        // image and text members end up nested under assets, and the start time under timestamps.
        QCOMPARE(activityOf(seen[1]),
                 (QJsonObject{{"type", 3},
                              {"state", "S01E02"},
                              {"details", "Perníkový táta"},
                              {"timestamps", QJsonObject{{"start", qint64(1765756800000)}}},
                              {"assets", QJsonObject{{"large_image", "https://image.example/w500/p.jpg"},
                                                     {"large_text", "Perníkový táta"},
                                                     {"small_image", "play_icon"},
                                                     {"small_text", "Přehrává"}}},
                              {"instance", false}}));

        QVERIFY(presence.clearActivity());
        const QJsonArray afterClear = waitForFrames(3);
        QCOMPARE(afterClear.size(), 3);
        QVERIFY(!afterClear[2]["payload"]["args"].toObject().contains("activity"));

        presence.disconnect();
        QVERIFY(!presence.isConnected());
        QVERIFY(!presence.setActivity(activity));
    }

    // The recorded total shows that nothing is sent while the setting is off: handshake, first
    // menu activity and the one after switching on again make 3.
    void menuPresenceFollowsTheSetting()
    {
        DiscordPresence presence;
        const qint64 before = QDateTime::currentMSecsSinceEpoch();
        QVERIFY(TestSupport::wait(presence.connectAndShowMenu()));
        const QJsonArray seen = waitForFrames(2);
        QCOMPARE(seen.size(), 2);
        const QJsonObject activity = activityOf(seen[1]);
        QCOMPARE(activity.value("type").toInt(), 3);
        QCOMPARE(activity.value("state").toString(), QStringLiteral("Prochází menu"));
        QCOMPARE(activity.value("details").toString(), QStringLiteral("Sleduje Lumovka"));
        QCOMPARE(activity.value("assets").toObject(),
                 (QJsonObject{{"large_text", "Lumovka"}, {"small_text", "Menu"}}));
        const qint64 start = activity["timestamps"]["start"].toInteger();
        QVERIFY(start >= before && start <= QDateTime::currentMSecsSinceEpoch());

        TestSupport::wait(SettingsService::instance().setDiscordRpcEnabled(false));
        QVERIFY(!TestSupport::wait(presence.publishMenuPresence()));
        TestSupport::wait(SettingsService::instance().setDiscordRpcEnabled(true));
        QVERIFY(TestSupport::wait(presence.publishMenuPresence()));
        QCOMPARE(waitForFrames(3).size(), 3);
    }

    // Lengths count UTF-16 units. 200 letters become 127 plus the ellipsis, exactly 128. With 126
    // letters before a surrogate pair, keeping 127 units would leave half of the pair, so the cut
    // moves back to 126 and the result is 127 long. One letter is padded with U+2800 to reach the
    // minimum of 2.
    void fieldsWithinDiscordLimits_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        const QString long200(200, QLatin1Char('a'));
        QTest::newRow("one letter") << "X" << QStringLiteral("X\u2800");
        QTest::newRow("two letters") << "M9" << "M9";
        QTest::newRow("exactly 128") << QString(128, QLatin1Char('a')) << QString(128, QLatin1Char('a'));
        QTest::newRow("200 characters") << long200 << QString(127, QLatin1Char('a')) + QChar(u'…');
        // A character outside the basic plane is never split in two.
        QTest::newRow("surrogate pair at the cut") << QString(126, QLatin1Char('a')) + QStringLiteral("\U0001F3AC") + long200
                                                  << QString(126, QLatin1Char('a')) + QChar(u'…');
        QTest::newRow("empty stays out") << "" << "";
    }

    void fieldsWithinDiscordLimits()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        const QString fitted = DiscordActivity::fitText(text);
        QCOMPARE(fitted, expected);
        QVERIFY(fitted.isEmpty() || (fitted.size() >= 2 && fitted.size() <= 128));
    }

    void shortAndLongTitlesShowPresence()
    {
        // Discord refuses the whole activity when one field is out of bounds:
        // a film called "X" or a 200-character file name showed nothing.
        DiscordPresence presence;
        QVERIFY(TestSupport::wait(presence.connect()));
        const QString fileName = QString(196, QLatin1Char('f')) + QStringLiteral(".mkv");
        DiscordActivity film;
        film.details = QStringLiteral("X");
        film.state = QStringLiteral("Film");
        film.largeText = QStringLiteral("X");
        // 300 letters plus the prefix and suffix push this address past what is accepted as an
        // image key, so the image is expected to be dropped while the rest of the activity stays.
        film.largeImage = QStringLiteral("https://image.example/w500/") + QString(300, QLatin1Char('p')) + QStringLiteral(".jpg");
        film.smallImage = QStringLiteral("play_icon");
        film.smallText = QStringLiteral("Přehrává");
        QVERIFY(presence.setActivity(film));
        DiscordActivity file = film;
        file.details = fileName;
        file.largeText = fileName;
        QVERIFY(presence.setActivity(file));

        const QJsonArray seen = waitForFrames(3);
        QCOMPARE(seen.size(), 3);
        for (int i = 1; i < 3; ++i)
            QVERIFY2(!seen[i].toObject().contains("error"), qPrintable(seen[i]["error"].toString()));
        const QJsonObject shown = activityOf(seen[1]);
        QCOMPARE(shown.value("details").toString().left(1), QStringLiteral("X"));
        QVERIFY(!shown["assets"].toObject().contains("large_image")); // too long to be an image key
        QCOMPARE(shown["assets"]["small_image"].toString(), QStringLiteral("play_icon"));
        QCOMPARE(activityOf(seen[2]).value("details").toString().size(), 128);
    }

    void onlyTheUsersOwnSocket()
    {
        // A socket in a shared folder that another user made must never get
        // the handshake; the user's runtime folder wins over shared ones, and
        // sockets beyond discord-ipc-0 are found.
        QTemporaryDir runtime, shared;
        FakeDiscord foreign(shared.filePath("discord-ipc-0"));
        // The socket file has to exist before its owner can be changed, so the foreign endpoint is
        // listening first.
        if (::chown(QFile::encodeName(shared.filePath("discord-ipc-0")).constData(), 65534, 65534) != 0)
            QSKIP("changing a socket's owner needs root");
        FakeDiscord second(shared.filePath("discord-ipc-3"));
        const QByteArray oldRuntime = qgetenv("XDG_RUNTIME_DIR");
        const QByteArray oldTmp = qgetenv("TMPDIR");
        qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
        qputenv("TMPDIR", shared.path().toUtf8());
        // A failed check returns from the function early; the guard restores the variables then
        // too.
        auto restore = qScopeGuard([&] {
            qputenv("XDG_RUNTIME_DIR", oldRuntime);
            qputenv("TMPDIR", oldTmp);
        });

        DiscordPresence presence;
        // The runtime folder is still empty here, so the search goes on to the shared folder,
        // passes over the foreign index 0 and settles on index 3.
        QVERIFY(TestSupport::wait(presence.connect()));
        QCOMPARE(foreign.handshakes, 0);
        QCOMPARE(foreign.connections, 0);
        QCOMPARE(second.handshakes, 1);
        presence.disconnect();

        // Index 5 in the runtime folder beats index 3 in the shared one: the folder decides before
        // the number. The disconnect above makes this connect search afresh.
        FakeDiscord own(runtime.filePath("discord-ipc-5"));
        QVERIFY(TestSupport::wait(presence.connect()));
        QCOMPARE(own.handshakes, 1);
        QCOMPARE(second.handshakes, 1);
        QCOMPARE(foreign.connections, 0);
    }

    void connectionFailures()
    {
        {
            DiscordPresence presence(QStringLiteral("not-a-snowflake"));
            QTest::ignoreMessage(QtInfoMsg, "[DiscordRPC] Connection error: Invalid Client ID (4000)");
            QVERIFY(!TestSupport::wait(presence.connect()));
            QVERIFY(!presence.isConnected());
        }
        {
            QTemporaryDir empty;
            const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
            const QByteArray tmp = qgetenv("TMPDIR");
            qputenv("XDG_RUNTIME_DIR", empty.path().toUtf8());
            qputenv("TMPDIR", empty.path().toUtf8());
            DiscordPresence presence;
            const bool connected = TestSupport::wait(presence.connect());
            // Put back before any check, as a failed check would return and leave the empty folder
            // in place for later tests.
            qputenv("XDG_RUNTIME_DIR", runtime);
            qputenv("TMPDIR", tmp);
            // /tmp is a fixed path that the two variables do not redirect, so a real client's
            // socket there would change the outcome.
            if (QFileInfo::exists("/tmp/discord-ipc-0"))
                QSKIP("a Discord client is running on this machine");
            QVERIFY(!connected);
            QCOMPARE(presence.lastError(), QStringLiteral("Discord is not running (no discord-ipc-0 socket)"));
        }
    }
};

QTEST_GUILESS_MAIN(TestDiscordPresence)
#include "tst_discord_presence.moc"
