// The one wiring of the shared services: a profile switch is announced only
// after the settings, the watch history, the live TV guide and the Trakt
// tokens have all moved to the new profile.
#include "AppWiring.h"
#include "LiveTvService.h"
#include "ProfileService.h"
#include "SettingsService.h"
#include "TraktService.h"
#include "WatchedService.h"

#include <QCoro/QCoroTask>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include <memory>

// The services are process-wide singletons reached through instance(), so what initTestCase()
// writes and loads is still in place for the test after it. That test takes a snapshot inside the
// currentProfileChanged slot and judges it only after both switches, so a service that moved too
// late shows up as the previous profile's value.
class WiringTest : public QObject
{
    Q_OBJECT

    // What a screen reloading on currentProfileChanged would read.
    struct Seen
    {
        QString settingsPath;
        // Stored as true for anna and false for bedrich, so a stale value is wrong in either
        // direction of the switch.
        bool audioExclusive = false;
        QString watchedPath;
        QString guidePath;
        bool traktLoggedIn = false;
        // Filled later than the other fields, when the history query hands over its items.
        QStringList titles;
    };

    // Searches the loaded list by id. An unknown id gives a default-constructed AppProfile instead
    // of a failure, so the list must be loaded first.
    AppProfile profile(const QString &id)
    {
        for (const AppProfile &p : ProfileService::instance().profiles())
            if (p.id == id)
                return p;
        return {};
    }

    // Blocks until the switch coroutine has finished, so the lines after a call work on the new
    // profile. If the task has to wait, an event loop runs inside this call and other slots may
    // run too.
    void select(const QString &id) { QCoro::waitFor(ProfileService::instance().selectProfile(profile(id))); }

private slots:
    void initTestCase()
    {
        // Anna is logged in to Trakt, Bedřich is not.
        const QJsonArray list{
            QJsonObject{{"id", "anna"}, {"name", "Anna"}, {"createdAt", "2026-01-01T10:00:00"},
                        {"traktAccessToken", "token-a"}, {"traktRefreshToken", "refresh-a"}, {"traktUsername", "anna"}},
            QJsonObject{{"id", "bedrich"}, {"name", "Bedřich"}, {"createdAt", "2026-01-01T10:00:00"},
                        {"traktAccessToken", QJsonValue::Null}, {"traktRefreshToken", QJsonValue::Null},
                        {"traktUsername", "bedrich"}},
        };
        QFile file(ProfileService::instance().profilesFilePath());
        // QFile creates a missing file but not its parent folders.
        QDir().mkpath(QFileInfo(file).absolutePath());
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QJsonDocument(list).toJson());
        // Closing flushes the buffered JSON, so ProfileService::init() below reads a complete
        // file.
        file.close();

        AppWiring::wire();
        AppWiring::wire(); // a second call changes nothing
        QCoro::waitFor(SettingsService::instance().init());
        QCoro::waitFor(ProfileService::instance().init());
        // The entry with null Trakt tokens must be loaded as well, since profile() would otherwise
        // return an empty profile for bedrich.
        QCOMPARE(ProfileService::instance().profiles().size(), 2);
    }

    void listenerSeesTheNewProfile()
    {
        // Each profile gets its own settings value, film and open guide.
        const QString annaFolder = ProfileService::instance().folderFor(profile("anna"));
        const QString bedrichFolder = ProfileService::instance().folderFor(profile("bedrich"));
        select("anna");
        QCoro::waitFor(SettingsService::instance().setAudioExclusive(true));
        QCoro::waitFor(WatchedService::instance().createOrUpdateMovieItem(QStringLiteral("Film Anny"), 101));
        // Only anna's guide is opened by hand. After the switch to bedrich the path is expected in
        // his folder, which shows that the switch itself moved the guide.
        QVERIFY(LiveTvService::instance().openDatabase(QDir(annaFolder).filePath("epg.db")));
        select("bedrich");
        QCoro::waitFor(SettingsService::instance().setAudioExclusive(false));
        QCoro::waitFor(WatchedService::instance().createOrUpdateMovieItem(QStringLiteral("Bedřichův film"), 202));
        QCOMPARE(LiveTvService::instance().databasePath(), QDir(bedrichFolder).filePath("epg.db"));

        // A step registered after the wiring runs inside the switch: no
        // Trakt tokens are active there, neither the old nor the new ones.
        auto loggedInDuringSwitch = std::make_shared<QList<bool>>();
        // Nothing here unregisters the handler, so it shares ownership of the list instead of
        // referring to a local that ends with this method.
        ProfileService::instance().addSwitchHandler([loggedInDuringSwitch](const QString &) -> QCoro::Task<void> {
            loggedInDuringSwitch->append(TraktService::instance().isAuthenticated());
            co_return;
        });

        QList<Seen> seen;
        int reads = 0;
        // Connected after the two setup switches, so they leave no snapshot: entry 0 belongs to
        // anna and entry 1 to bedrich.
        connect(&ProfileService::instance(), &ProfileService::currentProfileChanged, this, [&] {
            Seen s;
            s.settingsPath = SettingsService::instance().profileSettingsPath();
            s.audioExclusive = SettingsService::instance().audioExclusive();
            s.watchedPath = WatchedService::instance().database().filePath();
            s.guidePath = LiveTvService::instance().databasePath();
            s.traktLoggedIn = TraktService::instance().isAuthenticated();
            seen.append(s);
            // The callback keeps an index, because appending the next snapshot may reallocate the
            // list and leave a reference to this element dangling.
            const int at = seen.size() - 1;
            WatchedService::instance().getAllWatchedItems().then([&, at](const QList<WatchedItem> &items) {
                for (const WatchedItem &item : items)
                    seen[at].titles.append(item.title);
                ++reads;
            });
        });

        select("anna");
        select("bedrich");
        // The history queries may finish after select() has returned, so this keeps the event loop
        // running until both callbacks have filled their titles.
        QTRY_COMPARE(reads, 2);
        // The slot captures locals by reference and must not run once they are gone.
        disconnect(&ProfileService::instance(), &ProfileService::currentProfileChanged, this, nullptr);

        QCOMPARE(seen.size(), 2);
        // Two entries, because the handler missed the setup switches. Anna's false is recorded
        // although her snapshot ends logged in, and bedrich's false shows her tokens were already
        // dropped.
        QCOMPARE(*loggedInDuringSwitch, (QList<bool>{false, false}));
        const Seen &anna = seen.at(0);
        QVERIFY2(anna.settingsPath.startsWith(annaFolder), qPrintable(anna.settingsPath));
        QVERIFY(anna.audioExclusive);
        QVERIFY2(anna.watchedPath.startsWith(annaFolder), qPrintable(anna.watchedPath));
        QCOMPARE(anna.guidePath, QDir(annaFolder).filePath("epg.db"));
        QVERIFY(anna.traktLoggedIn);
        // Comparing the whole list also catches a film that leaked in from the other profile.
        QCOMPARE(anna.titles, QStringList{QStringLiteral("Film Anny")});
        const Seen &bedrich = seen.at(1);
        QVERIFY2(bedrich.settingsPath.startsWith(bedrichFolder), qPrintable(bedrich.settingsPath));
        QVERIFY(!bedrich.audioExclusive);
        QVERIFY2(bedrich.watchedPath.startsWith(bedrichFolder), qPrintable(bedrich.watchedPath));
        QCOMPARE(bedrich.guidePath, QDir(bedrichFolder).filePath("epg.db"));
        QVERIFY(!bedrich.traktLoggedIn);
        QCOMPARE(bedrich.titles, QStringList{QStringLiteral("Bedřichův film")});
    }
};

QTEST_GUILESS_MAIN(WiringTest)
#include "tst_wiring.moc"
