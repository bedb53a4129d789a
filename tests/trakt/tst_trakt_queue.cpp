// The outbound queue sent to the sandbox Trakt by the watched service.
#include "AppConfig.h"
#include "AppWiring.h"
#include "TraktIds.h"
#include "TraktQueueSender.h"
#include "TraktService.h"
#include "TraktSyncService.h"
#include "TraktTestSupport.h"
#include "WatchedService.h"

#include <QTemporaryDir>
#include <QTest>

// Runs the watched service and the queue sender against a sandbox Trakt server. Each test saves
// watch records through m_svc, which fills the sync queue, starts queue runs with forceSyncNow(),
// then compares what is left in the queue, what the records store and which requests the sandbox
// received. The services are singletons and live through the whole run, so init() has to reset the
// sandbox, log in again and switch the profile before each test. The periodic sync is stopped once
// at the start, which leaves the tests in control of when a run happens.
class TestTraktQueue : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    WatchedService &m_svc = WatchedService::instance();
    TraktService &m_trakt = TraktService::instance();
    TraktQueueSender &m_sender = TraktQueueSender::instance();

    // Reads the queue again on each call and returns a copy, so a list taken before a run can be
    // compared with one taken after it.
    QList<SyncQueueItem> queue() { return wait(m_svc.getSyncQueue()); }
    // Reads the stored record, not the one returned when it was saved, so it shows what a run has
    // written since. The result is dereferenced unchecked: the id must exist in the current
    // profile.
    WatchedItem item(const QString &id) { return *wait(m_svc.database().getWatchedItem(id)); }

    // One queue run with Trakt's address on a closed port.
    void syncOffline()
    {
        const QByteArray saved = qgetenv("LUMOVKA_TRAKT_API_BASE");
        qputenv("LUMOVKA_TRAKT_API_BASE", "http://127.0.0.1:9/trakt");
        // The new address only counts once the configuration is reloaded, so this has to come
        // before the run; the same pair of steps puts the sandbox address back afterwards.
        AppConfig::reload();
        wait(m_sender.forceSyncNow());
        qputenv("LUMOVKA_TRAKT_API_BASE", saved);
        AppConfig::reload();
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Qt Test skips all test functions when initTestCase() fails, so nothing runs without a
        // sandbox address.
        QVERIFY(!Sandbox::base().isEmpty());
        // Runs every 300 s once the application wiring attaches it.
        QVERIFY(!m_sender.isPeriodicSyncActive());
        AppWiring::wire();
        QVERIFY(m_sender.isPeriodicSyncActive());
        // A timed run in the middle of a test would send entries early and upset the exact request
        // and retry counts checked below.
        m_sender.stopPeriodicSync();
        QVERIFY(!m_sender.isPeriodicSyncActive());
        TestSupport::LogCapture::start();
    }

    // Qt Test calls this before each test function and also before each data row.
    void init()
    {
        Sandbox::call("POST", "/admin/trakt/reset");
        Sandbox::clearRequests();
        const QJsonObject t = Sandbox::tokens("jana_novakova");
        m_trakt.setTokens(t.value("access_token").toString(), t.value("refresh_token").toString());
        // The profile file is named after the test function, so each function starts with records
        // and a queue of its own. Rows of a data-driven test share one file, because the function
        // name is the same for both.
        wait(m_svc.switchProfile(m_dir.filePath(QString::fromLatin1(QTest::currentTestFunction()))));
        // Cleared last, so lines logged by the reset and the profile switch can't satisfy a later
        // search.
        TestSupport::LogCapture::lines().clear();
    }

    void sendsWatchedAndProgress()
    {
        // A film marked watched goes to the history with its Trakt id only.
        const WatchedItem film = wait(m_svc.createOrUpdateMovieItem("Matrix", 603, {}, 0.3,
                                                                    QJsonObject{{"trakt", 6031}, {"tmdb", 603}}));
        wait(m_svc.markAsWatched(film.id));
        // An episode at 40 % is scrobbled with the episode's own Trakt id.
        const WatchedItem episode = wait(m_svc.createOrUpdateEpisodeItem(
            4, 0, 1, "Breaking Bad", 1396, "Rakovina", {}, 0.0, QJsonObject{{"trakt", 13962}, {"tmdb", 1396}}));
        wait(m_svc.updateProgress(episode.id, 1200, 0.4));
        // Nearly finished: nothing is scrobbled, yet the entry is done.
        const WatchedItem nearlyDone = wait(m_svc.createOrUpdateMovieItem("Kolja", 11230, {}, 0.93,
                                                                          QJsonObject{{"trakt", 112301}}));
        // Five saves to three records leave three entries: a newer save takes the place of the
        // record's waiting one.
        QCOMPARE(queue().size(), 3);

        wait(m_sender.forceSyncNow());
        QVERIFY(queue().isEmpty());
        const QJsonObject received = Sandbox::received();
        const QJsonArray history = received.value("history").toArray();
        QCOMPARE(history.size(), 1);
        const QJsonArray movies = history.first().toObject().value("body").toObject().value("movies").toArray();
        QCOMPARE(movies.size(), 1);
        // The whole object is compared, so the tmdb id 603 stored with the film must not be sent
        // along.
        QCOMPARE(movies.first().toObject().value("ids").toObject(), (QJsonObject{{"trakt", 6031}}));
        QVERIFY(!movies.first().toObject().value("watched_at").toString().isEmpty());

        const QJsonArray scrobbles = received.value("scrobble").toArray();
        QCOMPARE(scrobbles.size(), 1);
        QCOMPARE(scrobbles.first().toObject().value("path").toString(), QStringLiteral("/trakt/scrobble/pause"));
        const QJsonObject body = scrobbles.first().toObject().value("body").toObject();
        // The record holds only the series' id 13962. The id expected here is 13962044, so passing
        // on the stored one would fail.
        QCOMPARE(body.value("episode").toObject().value("ids").toObject(),
                 (QJsonObject{{"trakt", 13962LL * 1000 + 44}}));
        // Records keep progress as a fraction and Trakt takes a percentage: 0.4 becomes 40.0.
        QCOMPARE(body.value("progress").toDouble(), 40.0);

        QVERIFY(item(film.id).syncedToTrakt);
        QVERIFY(item(episode.id).syncedToTrakt);
        // Synced here means settled, not sent: this film appears in neither of the two requests
        // checked above.
        QVERIFY(item(nearlyDone.id).syncedToTrakt);
    }

    void refusalsUseUpAttempts()
    {
        // Trakt does not know this film: three refused runs, then it is dropped.
        const WatchedItem film = wait(m_svc.createOrUpdateMovieItem("Ghost", 1, {}, 0.5, QJsonObject{{"trakt", 424242}}));
        // Taken now because the entry is gone by the time the log line naming it is checked.
        const QString entry = queue().first().id;
        for (int run = 1; run <= 2; ++run) {
            wait(m_sender.forceSyncNow());
            QCOMPARE(queue().size(), 1);
            // The count is 1 after the first run and 2 after the second; the third refusal removes
            // the entry.
            QCOMPARE(queue().first().retryCount, run);
        }
        wait(m_sender.forceSyncNow());
        QVERIFY(queue().isEmpty());
        QVERIFY(TestSupport::LogCapture::lines().contains(
            "[WatchedService] Removed from sync queue after 3 failed attempts: " + entry));
        // Giving up is not success, so the record must stay unsynced.
        QVERIFY(!item(film.id).syncedToTrakt);
        // One request per run: a refusal is not repeated within the same run.
        QCOMPARE(Sandbox::received().value("scrobble").toArray().size(), 3);
    }

    // Four failures that say nothing about the entries themselves. None may use up an attempt,
    // otherwise three bad runs would lose a viewing.
    void transientFailuresKeepTheQueue()
    {
        wait(m_svc.createOrUpdateMovieItem("Matrix", 603, {}, 0.5, QJsonObject{{"trakt", 6031}}));
        wait(m_svc.createOrUpdateMovieItem("Fight Club", 550, {}, 0.5, QJsonObject{{"trakt", 5501}}));
        const QList<SyncQueueItem> before = queue();

        // Trakt busy: 429 for the request and each of its retries.
        Sandbox::call("POST", "/admin/trakt/rate-limit",
                      {{"count", 1 + TraktService::kMaxRateLimitRetries}, {"retry_after", 0}});
        // The 429 answers last just long enough for the first entry and its retries. The second
        // film would get through if the run went on, so a run has to stop at the first such
        // failure.
        wait(m_sender.forceSyncNow());
        // Trakt failing: 503.
        Sandbox::call("POST", "/admin/fault", {{"path", "/trakt/scrobble/pause"}, {"status", 503}, {"count", 1}});
        // The single 503 works the same way: the first entry uses it up, and the second must not
        // be tried.
        wait(m_sender.forceSyncNow());
        // Offline.
        syncOffline();
        // Logged out: not even tried.
        m_trakt.setTokens(std::nullopt, std::nullopt);
        wait(m_sender.forceSyncNow());

        const QList<SyncQueueItem> after = queue();
        QCOMPARE(after.size(), before.size());
        for (int i = 0; i < after.size(); ++i) {
            // Comparing ids position by position also proves that the order is kept and that no
            // entry was removed and added again.
            QCOMPARE(after[i].id, before[i].id);
            QCOMPARE(after[i].retryCount, 0);
        }
        // A film's record id is "movie_" followed by its TMDB id, which is why these lookups need
        // no saved item.
        QVERIFY(!item("movie_603").syncedToTrakt);
        // Back online, both go through in order.
        const QJsonObject t = Sandbox::tokens("jana_novakova");
        m_trakt.setTokens(t.value("access_token").toString(), t.value("refresh_token").toString());
        wait(m_sender.forceSyncNow());
        QVERIFY(queue().isEmpty());
        QVERIFY(item("movie_603").syncedToTrakt && item("movie_550").syncedToTrakt);
    }

    void oneViewingOnePlay()
    {
        // A film played to the end, reported as the player does: saves with
        // queue runs while it plays, then its own stop report.
        const auto playsOf603 = [this] {
            // Counts plays in the history Trakt itself reports, so it catches duplicates whichever
            // way they were sent. A failed fetch counts as 0.
            int n = 0;
            const QJsonArray history = wait(m_trakt.getHistory("movies")).value_or(QJsonArray());
            for (const QJsonValue &v : history)
                n += v.toObject().value("movie").toObject().value("ids").toObject().value("tmdb").toInt() == 603;
            return n;
        };
        // Only the difference matters, so plays already present in the sandbox account do no harm.
        const int before = playsOf603();
        const WatchedItem film = wait(m_svc.createOrUpdateMovieItem("Matrix", 603, {}, 0.0,
                                                                    QJsonObject{{"trakt", 6031}, {"tmdb", 603}}));
        wait(m_svc.updateProgress(film.id, 1, 0.0));
        wait(m_sender.forceSyncNow());
        wait(m_svc.updateProgress(film.id, 2000, 0.3));
        wait(m_sender.forceSyncNow());
        // Paused at 30 %: resumable on Trakt, and not "watching now".
        QVERIFY(!wait(m_trakt.getUserWatching("jana_novakova")));
        const QJsonArray paused = wait(m_trakt.getPlaybackProgress("movies"));
        const auto positionOf603 = [&] {
            for (const QJsonValue &v : paused)
                if (v.toObject().value("movie").toObject().value("ids").toObject().value("tmdb").toInt() == 603)
                    return v.toObject().value("progress").toDouble();
            // A film missing from the list gives -1, which can't be mistaken for a real position.
            return -1.0;
        };
        QCOMPARE(positionOf603(), 30.0);

        wait(m_svc.updateProgress(film.id, 7000, 0.93)); // watched from here on
        wait(m_sender.forceSyncNow());
        wait(m_svc.updateProgress(film.id, 7400, 0.98)); // the final save on leaving
        wait(m_sender.forceSyncNow());
        // Goes straight to Trakt past the queue, with progress as a percentage. The queue has
        // already handled 0.93 and 0.98 by now, and the three together must add a single play.
        const TraktWriteResult stop =
            wait(m_trakt.stopScrobble(QJsonObject{{"ids", QJsonObject{{"trakt", 6031}}}}, "movie", 95));
        QVERIFY(stop.ok());
        QCOMPARE(playsOf603(), before + 1);
        QVERIFY(queue().isEmpty());
        QVERIFY(item(film.id).syncedToTrakt);

        // Marked by hand: one play through the history.
        const WatchedItem other = wait(m_svc.createOrUpdateMovieItem("Kmotr", 238, {}, 0.2, QJsonObject{{"trakt", 2381}}));
        wait(m_svc.markAsWatched(other.id));
        wait(m_sender.forceSyncNow());
        // The count starts at the reset in init(), so this also shows that the first film's play
        // did not come through a history request.
        QCOMPARE(Sandbox::received().value("history").toArray().size(), 1);

        // Marked while Trakt was away; then an export, which sends the queue
        // after it: still one play.
        const WatchedItem third = wait(m_svc.createOrUpdateMovieItem("Klub rváčů", 550, {}, 0.2,
                                                                     QJsonObject{{"trakt", 5501}, {"tmdb", 550}}));
        wait(m_svc.markAsWatched(third.id));
        syncOffline();
        // Only the third film is waiting; the offline run left its entry in place.
        QCOMPARE(queue().size(), 1);
        QVERIFY(wait(TraktSyncService::instance().exportToTrakt()).success);
        wait(m_sender.forceSyncNow());
        QVERIFY(queue().isEmpty());
        // One request for the film marked by hand and one for this film, although both the export
        // and the queue run had the chance to send it.
        QCOMPARE(Sandbox::received().value("history").toArray().size(), 2);
    }

    void episodeWithoutStoredIds()
    {
        // Played from a series page before its Trakt ids were known: the
        // episode is found through the series' TMDB id.
        const WatchedItem episode = wait(m_svc.createOrUpdateEpisodeItem(2, 0, 1, "Breaking Bad", 1396, "E2"));
        // Asks the sender directly first, so a failed lookup shows up here and not as a wrong
        // scrobble later.
        const std::optional<QJsonObject> ids = wait(m_sender.getEpisodeIdsForItem(episode));
        QVERIFY(ids);
        QCOMPARE(TraktIds(*ids).trakt(), 13962LL * 1000 + 42);
        // Finished in the player: its play names exactly that episode.
        wait(m_svc.updateProgress(episode.id, 2900, 0.97));
        wait(m_sender.forceSyncNow());
        const QJsonArray scrobbles = Sandbox::received().value("scrobble").toArray();
        QCOMPARE(scrobbles.size(), 1);
        // Reaching the end through updateProgress() is sent as a stop, while markAsWatched() goes
        // to the history.
        QCOMPARE(scrobbles.first().toObject().value("path").toString(), QStringLiteral("/trakt/scrobble/stop"));
        QCOMPARE(scrobbles.first().toObject().value("body").toObject().value("episode").toObject().value("ids").toObject(),
                 (QJsonObject{{"trakt", 13962LL * 1000 + 42}}));
        QVERIFY(item(episode.id).syncedToTrakt);
    }

    void idsLookedUpWhenSent()
    {
        // Saved while Trakt was down, so without Trakt ids: a film and an
        // episode (whose record carries its series' ids).
        const WatchedItem film = wait(m_svc.createOrUpdateMovieItem("Matrix", 603, {}, 0.0));
        wait(m_svc.updateProgress(film.id, 2000, 0.3));
        const WatchedItem episode = wait(m_svc.createOrUpdateEpisodeItem(4, 0, 1, "Breaking Bad", 1396, "Rakovina"));
        wait(m_svc.updateProgress(episode.id, 1200, 0.4));
        const QList<SyncQueueItem> before = queue();
        QCOMPARE(before.size(), 2); // each record's newest position

        // Still down (503), then unreachable: every entry waits, no attempt used.
        Sandbox::call("POST", "/admin/fault", {{"path", "^/trakt/"}, {"status", 503}, {"count", 1000}});
        // The fault covers every Trakt path and lasts for 1000 requests, so the id lookups fail
        // too, not just the scrobbles.
        wait(m_sender.forceSyncNow());
        Sandbox::call("POST", "/admin/fault/clear");
        syncOffline();
        const QList<SyncQueueItem> waiting = queue();
        QCOMPARE(waiting.size(), before.size());
        for (int i = 0; i < waiting.size(); ++i) {
            QCOMPARE(waiting[i].id, before[i].id);
            QCOMPARE(waiting[i].retryCount, 0);
        }
        // Without ids there is nothing to send, so neither run may get as far as a scrobble.
        QVERIFY(Sandbox::received().value("scrobble").toArray().isEmpty());
        QVERIFY(!item(film.id).syncedToTrakt && !item(film.id).traktIds);

        // Back: each entry sent once, with the ids found, which the records keep.
        wait(m_sender.forceSyncNow());
        QVERIFY(queue().isEmpty());
        const QJsonArray scrobbles = Sandbox::received().value("scrobble").toArray();
        QCOMPARE(scrobbles.size(), before.size());
        for (const QJsonValue &v : scrobbles) {
            const QJsonObject body = v.toObject().value("body").toObject();
            const QJsonObject ids = (body.contains("movie") ? body.value("movie") : body.value("episode"))
                                        .toObject().value("ids").toObject();
            // The order of the two scrobbles is not checked; the kind of body decides which id is
            // expected.
            const qint64 expected = body.contains("movie") ? 6031 : 13962LL * 1000 + 44;
            QCOMPARE(ids, (QJsonObject{{"trakt", expected}}));
        }
        QCOMPARE(TraktIds(*item(film.id).traktIds).trakt(), 6031);
        // The episode's record keeps the series' id 13962, although 13962044 was sent.
        QCOMPARE(TraktIds(*item(episode.id).traktIds).trakt(), 13962);
        QVERIFY(item(film.id).syncedToTrakt && item(episode.id).syncedToTrakt);
    }

    void titleTraktDoesNotKnowIsDropped_data()
    {
        QTest::addColumn<qint64>("tmdb");
        // A status of 0 means no fault is set and the sandbox gives its own answer.
        QTest::addColumn<int>("lookupStatus");
        QTest::newRow("no match") << qint64(987654) << 0;
        // The other tests use 603 as a known film, so here it is the forced 404 that makes the
        // lookup fail.
        QTest::newRow("404") << qint64(603) << 404;
    }

    void titleTraktDoesNotKnowIsDropped()
    {
        QFETCH(qint64, tmdb);
        QFETCH(int, lookupStatus);
        const WatchedItem film = wait(m_svc.createOrUpdateMovieItem("Neznámý", tmdb, {}, 0.4));
        if (lookupStatus)
            Sandbox::call("POST", "/admin/fault", {{"path", "^/trakt/search/tmdb/"}, {"status", lookupStatus}, {"count", 1}});
        wait(m_sender.forceSyncNow());
        // One run is enough. A title without a Trakt id is settled at once, unlike a refused
        // scrobble, which gets three attempts.
        QVERIFY(queue().isEmpty());
        QVERIFY(TestSupport::LogCapture::lines().contains(
            QString::fromUtf8("[WatchedService] Není k dispozici Trakt ID, nescrobblím")));
        QVERIFY(Sandbox::received().value("scrobble").toArray().isEmpty());
        // Marked as synced although nothing was sent, so the record does not count as outstanding.
        QVERIFY(item(film.id).syncedToTrakt);
        Sandbox::call("POST", "/admin/fault/clear");
    }

    // Checks that finishing an older send neither removes nor marks as done a change saved while
    // it was under way.
    void changeDuringSendIsKept()
    {
        const WatchedItem film = wait(m_svc.createOrUpdateMovieItem("Matrix", 603, {}, 0.3,
                                                                    QJsonObject{{"trakt", 6031}}));
        // The run waits for Trakt; meanwhile the player saves a new position.
        Sandbox::clearRequests();
        // Holds the answer back for 1.5 seconds, which leaves time to save the new position before
        // the run ends.
        Sandbox::call("POST", "/admin/delay", {{"path", "^/trakt/scrobble/pause$"}, {"delayMs", 1500}});
        // Not waited for here: the run has to stay open while the record changes.
        auto run = m_sender.forceSyncNow();
        // Keeps the event loop turning until the sandbox has seen the request, so the save below
        // really falls in the middle of the send.
        QTRY_VERIFY(!Sandbox::requests("^/trakt/scrobble/pause$").isEmpty());
        const WatchedItem newer = wait(m_svc.updateProgress(film.id, 4000, 0.6));
        wait(std::move(run));
        const WatchedItem stored = item(film.id);
        QCOMPARE(stored.progress, 0.6);
        QCOMPARE(stored.watchedDuration, 4000);
        // Trakt accepted 0.3 but the record now says 0.6, so the success belongs to the old
        // position only.
        QVERIFY(!stored.syncedToTrakt);
        QCOMPARE(queue().size(), 1); // the newer change waits for the next run
        Q_UNUSED(newer);
    }

    void cleanupTestCase() { TestSupport::LogCapture::stop(); }
};

// Starts a QCoreApplication without a GUI; the tests need its event loop for their network calls.
QTEST_GUILESS_MAIN(TestTraktQueue)
#include "tst_trakt_queue.moc"
