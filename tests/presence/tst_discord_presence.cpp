#include "AppConfig.h"
#include "DiscordPresence.h"
#include "Http.h"
#include "SettingsService.h"
#include "TestSupport.h"

#include <QCoro/QCoroTask>
#include <QCoro/QCoroTimer>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QUuid>
#include <QtTest>

namespace {

QString sandbox()
{
    return qEnvironmentVariable("LUMOVKA_SANDBOX_BASE");
}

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
    while (seen.size() < count && !deadline.hasExpired()) {
        QTest::qWait(20);
        seen = frames();
    }
    return seen;
}

QJsonObject activityOf(const QJsonValue &frame)
{
    return frame[QStringLiteral("payload")][QStringLiteral("args")][QStringLiteral("activity")].toObject();
}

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

    void handshakeAndActivityFrames()
    {
        DiscordPresence presence;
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
            qputenv("XDG_RUNTIME_DIR", runtime);
            qputenv("TMPDIR", tmp);
            if (QFileInfo::exists("/tmp/discord-ipc-0"))
                QSKIP("a Discord client is running on this machine");
            QVERIFY(!connected);
            QCOMPARE(presence.lastError(), QStringLiteral("Discord is not running (no discord-ipc-0 socket)"));
        }
    }
};

QTEST_GUILESS_MAIN(TestDiscordPresence)
#include "tst_discord_presence.moc"
