/*
 * Runs the built application as a separate process and judges it by its log: which first screen it
 * chose and in what order it started up. Test and application meet only through files and the
 * inherited environment, so firstScreen writes the preferences and the profile list before each
 * start. runAppUntilFirstFrame then polls the log and returns its lines, and indexOf turns them
 * into positions to compare. The Discord test comes last because it looks at what those starts
 * sent.
 */
#include "Paths.h"
#include "PreferenceStore.h"

#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QTest>

// Starts the real application in a window (the harness provides the X
// server and the sandbox) and reads its log.
class StartupTest : public QObject
{
    Q_OBJECT

    static QString logPath() { return Paths::stateDir() + QStringLiteral("/logs/lumovka.log"); }

    // `engineLoaded`: whether the player engine's library was mapped into
    // the process once its first screen was up.
    static QStringList runAppUntilFirstFrame(bool *engineLoaded = nullptr)
    {
        // Without this, lines from the previous row's run would end the wait at once.
        QFile::remove(logPath());
        QProcess app;
        app.setProgram(qEnvironmentVariable("LUMOVKA_BUILD_DIR") + QStringLiteral("/src/app/lumovka"));
        app.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        app.start();
        // The empty list makes the caller's first check fail, and `engineLoaded` keeps the value
        // the caller gave it.
        if (!app.waitForStarted())
            return {};
        QStringList lines;
        QElapsedTimer timer;
        timer.start();
        // After 60 seconds the lines read so far are returned as they are, and the caller's checks
        // report what is absent.
        while (timer.elapsed() < 60000) {
            // The log may not exist yet and keeps growing, so each round opens it afresh and reads
            // it from the start.
            QFile log(logPath());
            if (log.open(QIODevice::ReadOnly)) {
                lines = QString::fromUtf8(log.readAll()).split(QLatin1Char('\n'));
                // All three markers are awaited because the Discord line may come before or after
                // the screen ones.
                if (!lines.filter(QStringLiteral("[Main] First screen ready")).isEmpty()
                    && !lines.filter(QStringLiteral("[Main] First screen: ")).isEmpty()
                    && !lines.filter(QStringLiteral("[DiscordRPC]")).isEmpty())
                    break;
            }
            QTest::qWait(50);
        }
        if (engineLoaded) {
            // The maps entry exists only while the process lives, so it must be read before
            // terminate().
            QFile maps(QStringLiteral("/proc/%1/maps").arg(app.processId()));
            *engineLoaded = maps.open(QIODevice::ReadOnly) && maps.readAll().contains("libmpv");
        }
        app.terminate();
        // If the application has not left after five seconds, the QProcess destructor kills it on
        // return.
        app.waitForFinished(5000);
        return lines;
    }

    // Position of the first line containing the text, or -1 when there is none, so results can be
    // compared directly for order.
    static int indexOf(const QStringList &lines, const QString &text)
    {
        for (int i = 0; i < lines.size(); ++i) {
            if (lines.at(i).contains(text))
                return i;
        }
        return -1;
    }

private Q_SLOTS:
    void firstScreen_data()
    {
        QTest::addColumn<bool>("welcomeVerified");
        QTest::addColumn<bool>("withProfile");
        QTest::addColumn<QString>("screen");
        QTest::newRow("fresh install") << false << false << "welcome";
        QTest::newRow("verified without profiles") << true << false << "welcome";
        QTest::newRow("profile without verified welcome") << false << true << "welcome";
        // Only both conditions together lead to the profile list; each one alone still gives the
        // welcome screen.
        QTest::newRow("verified with a profile") << true << true << "profiles";
    }

    void firstScreen()
    {
        QFETCH(bool, welcomeVerified);
        QFETCH(bool, withProfile);
        QFETCH(QString, screen);
        {
            // The block ends this store's life before the application is started.
            PreferenceStore prefs(Paths::configDir() + QStringLiteral("/preferences.json"));
            prefs.setBool(QStringLiteral("welcome_verified"), welcomeVerified);
        }
        QFile profiles(Paths::dataRoot() + QStringLiteral("/profiles.json"));
        QVERIFY(profiles.open(QIODevice::WriteOnly | QIODevice::Truncate));
        profiles.write(withProfile ? R"([{"id":"p1","name":"Jana","createdAt":"2026-01-01T10:00:00.000","traktAccessToken":null,"traktRefreshToken":null,"traktUsername":"jana"}])" : "[]");
        profiles.close();

        // Starts as true so that a run which never sets it cannot pass the check that the library
        // is absent.
        bool engineLoaded = true;
        const QStringList lines = runAppUntilFirstFrame(&engineLoaded);
        QVERIFY2(indexOf(lines, QStringLiteral("[Main] First screen: ") + screen) >= 0, qPrintable(lines.join(QLatin1Char('\n'))));
        // The engine's library (and the codecs it brings) waits for the
        // first playback.
        QVERIFY(!engineLoaded);

        // The start-up steps appear in order.
        const QStringList order{
            QStringLiteral("=== Lumovka session start"),
            QStringLiteral("[INFO] [Main] Logger initialized"),
            QStringLiteral("[INFO] [Main] Player engine initialized"),
            QStringLiteral("[INFO] SettingsService: Initialized successfully"),
            QStringLiteral("[INFO] [Main] Settings initialized"),
            QStringLiteral("[INFO] [Main] Profiles initialized"),
            QStringLiteral("[INFO] [Main] Preferences ready, starting application"),
            QStringLiteral("[INFO] [Main] First screen: "),
        };
        int previous = -1;
        for (const QString &step : order) {
            const int at = indexOf(lines, step);
            QVERIFY2(at > previous, qPrintable(step));
            previous = at;
        }
        QVERIFY(indexOf(lines, QStringLiteral("[Main] First frame rendered")) >= 0);
        // Both this line and the Discord connection must come after the screen was chosen. The
        // first frame above only has to appear somewhere.
        QVERIFY(indexOf(lines, QStringLiteral("[Main] First screen ready")) > indexOf(lines, QStringLiteral("[Main] First screen: ")));
        QVERIFY(indexOf(lines, QStringLiteral("[INFO] [DiscordRPC] Connected!")) > indexOf(lines, QStringLiteral("[Main] First screen: ")));
    }

    // The sandbox's Discord endpoint received the handshake and the menu
    // presence from the last start.
    void menuPresenceReachedDiscord()
    {
        QNetworkAccessManager nam;
        QNetworkReply *reply = nam.get(QNetworkRequest(QUrl(qEnvironmentVariable("LUMOVKA_SANDBOX_BASE") + QStringLiteral("/admin/discord/frames"))));
        // The macro runs the event loop while it waits, which the network reply needs in order to
        // make progress.
        QTRY_VERIFY_WITH_TIMEOUT(reply->isFinished(), 10000);
        const QByteArray body = reply->readAll();
        QVERIFY2(body.contains("\"Prochází menu\"") || body.contains("Proch\\u00e1z"), body.left(2000).constData());
        QVERIFY(body.contains("Sleduje Lumovka"));
        QVERIFY(body.contains("SET_ACTIVITY"));
        reply->deleteLater();
    }
};

// The windows belong to the started process; this one needs just an event loop, so no GUI
// application object is created.
QTEST_GUILESS_MAIN(StartupTest)
#include "tst_startup.moc"
