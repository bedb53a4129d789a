// Bulk import and export between the sandbox Trakt and a profile's history.
#include "TraktService.h"
#include "TraktSyncService.h"
#include "TraktTestSupport.h"
#include "WatchedService.h"

#include <QCoroTimer>
#include <QElapsedTimer>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

// Runs the import and export of the sync service against a sandbox Trakt server and checks both
// ends: the rows in the local watched database and the requests the sandbox recorded. The services
// are singletons shared by the tests, so init() resets the sandbox, logs in and opens a fresh
// profile before each one. A test then seeds local items or injects a fault, runs a sync to its
// end with wait(), and compares the returned counts with what was stored or sent. Because a sync
// also changes local state, several tests run it twice and rely on what the first run left behind.
class TestTraktSync : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    WatchedService &m_svc = WatchedService::instance();
    TraktService &m_trakt = TraktService::instance();
    TraktSyncService &m_sync = TraktSyncService::instance();

    // Reads the row from the database on each call, so a check made after a sync sees the stored
    // state. The tests dereference the result directly where the row has to exist.
    std::optional<WatchedItem> item(const QString &id) { return wait(m_svc.database().getWatchedItem(id)); }

private Q_SLOTS:
    void init()
    {
        Sandbox::call("POST", "/admin/trakt/reset");
        Sandbox::clearRequests();
        const QJsonObject t = Sandbox::tokens("jana_novakova");
        m_trakt.setTokens(t.value("access_token").toString(), t.value("refresh_token").toString());
        // The profile path carries the name of the running test function, so each test starts with
        // its own history and rows from an earlier test cannot change its counts.
        wait(m_svc.switchProfile(m_dir.filePath(QString::fromLatin1(QTest::currentTestFunction()))));
    }

    void importAccount()
    {
        // One item per page: every collection spans several pages.
        Sandbox::call("POST", "/admin/trakt/page-cap", {{"cap", 1}});
        // Local state before the import.
        wait(m_svc.createOrUpdateMovieItem("Klub rváčů", 550, {}, 1.0));       // watched here: untouched
        wait(m_svc.createOrUpdateMovieItem("Počátek", 27205, {}, 0.25));      // paused at 40 % on Trakt
        wait(m_svc.createOrUpdateMovieItem("Interstellar", 157336, {}, 0.60)); // ahead of Trakt's 40 %
        // Empties the queue after seeding, so the check for an empty queue further down speaks
        // only about what the import added.
        wait(m_svc.database().clearSyncQueue());

        const TraktSyncResult result = wait(m_sync.importFromTrakt());
        QVERIFY2(result.success, qPrintable(result.message));
        // 603 and 12103 (550 is already watched here, one film has no TMDB id);
        // 3 + 5 + 3 episodes, one of them a special (one show has no TMDB id).
        QCOMPARE(result.importedMovies, 2);
        QCOMPARE(result.importedEpisodes, 11);
        // The two skipped entries are the film and the show without a TMDB id. Film 550, already
        // watched here, counts neither as imported nor as skipped.
        QCOMPARE(result.skipped, 2);
        QCOMPARE(result.message, QStringLiteral("Imported 2 movies and 11 episodes from Trakt"));
        QCOMPARE(result.toString(),
                 QStringLiteral("TraktSyncResult(success: true, message: Imported 2 movies and 11 episodes from "
                                "Trakt, imported: 2M/11E, exported: 0M/0E, skipped: 2)"));
        // With one item per page, four requests mean four watched shows: the three whose episodes
        // are counted above and the one without a TMDB id.
        QCOMPARE(Sandbox::requests("^/trakt/sync/watched/shows$").size(), 4);
        // Episode ids come from one season list per show, never episode by episode.
        QCOMPARE(Sandbox::requests("^/trakt/shows/[^/]+/seasons/").size(), 0);
        QSet<QString> listed;
        for (const QJsonValue &r : Sandbox::requests("^/trakt/shows/[^/]+/seasons$"))
            listed.insert(r.toObject().value("path").toString());
        // The set drops repeated paths, so equal sizes prove that no show's season list was
        // fetched twice.
        QCOMPARE(listed.size(), Sandbox::requests("^/trakt/shows/[^/]+/seasons$").size());
        // 13992 belongs to show 1399, which has only a paused episode, so paused episodes need the
        // season list too. The watched show without a TMDB id is not looked up at all.
        QCOMPARE(listed, (QSet<QString>{"/trakt/shows/13962/seasons", "/trakt/shows/871082/seasons",
                                        "/trakt/shows/198852/seasons", "/trakt/shows/13992/seasons"}));
        const WatchedItem special = *item("episode_19885_0_1");
        QCOMPARE(special.status, WatchedStatus::Watched);
        // Expected episode ids follow 5000000 + show * 1000 + season * 40 + episode. A special has
        // season 0, so the season term vanishes: 5000000 + 19885000 + 0 + 1 = 24885001.
        QCOMPARE(special.tmdbId, 5000000 + 19885 * 1000 + 1);
        QVERIFY(!m_sync.currentProgress() && !m_sync.isInProgress());

        const WatchedItem matrix = *item("movie_603");
        QCOMPARE(matrix.status, WatchedStatus::Watched);
        QVERIFY(matrix.syncedToTrakt);
        QCOMPARE(matrix.title, QStringLiteral("The Matrix"));
        QCOMPARE(matrix.traktIds->value("trakt").toInt(), 6031);
        // The import leaves the sync flag of an item that was already watched here as it was, even
        // though Trakt has the film as well.
        QVERIFY(!item("movie_550")->syncedToTrakt);

        const WatchedItem episode = *item("episode_1396_1_2");
        QCOMPARE(episode.tmdbId, 5000000 + 1396 * 1000 + 40 + 2);
        QCOMPARE(episode.title, QStringLiteral("Episode 2"));
        QCOMPARE(episode.showTitle, QStringLiteral("Breaking Bad"));
        QCOMPARE(episode.traktIds->value("trakt").toInt(), 13962); // the show's ids
        QCOMPARE(wait(m_svc.getSeasonWatchedItems(87108, 1)).size(), 5);

        // Paused positions: raised, kept, or created.
        QCOMPARE(item("movie_27205")->progress, 0.40);
        // The higher position wins: 0.60 here stays against 0.40 on Trakt, while 0.25 for film
        // 27205 above was raised to 0.40.
        QCOMPARE(item("movie_157336")->progress, 0.60);
        QCOMPARE(item("movie_155")->progress, 0.40);
        QCOMPARE(item("movie_155")->status, WatchedStatus::InProgress);
        const WatchedItem paused = *item("episode_1399_1_1");
        QCOMPARE(paused.progress, 0.25);
        QCOMPARE(paused.tmdbId, 5000000 + 1399 * 1000 + 40 + 1);

        // Nothing imported goes back out.
        QVERIFY(wait(m_svc.getSyncQueue()).isEmpty());

        // A second import finds everything in place.
        const TraktSyncResult again = wait(m_sync.importFromTrakt());
        QCOMPARE(again.importedMovies, 0);
        QCOMPARE(again.importedEpisodes, 0);
    }

    // Under a tight limit the import waits out every 429 and stores what it
    // stores without one.
    void importUnderRateLimit()
    {
        // The unlimited run comes first and serves as the reference for both the result and the
        // stored rows.
        const TraktSyncResult free = wait(m_sync.importFromTrakt());
        QVERIFY2(free.success, qPrintable(free.message));
        const QList<WatchedItem> expected = wait(m_svc.getAllWatchedItems());

        // A second, empty profile is needed because importing again into the first would find
        // everything in place and report zero items.
        wait(m_svc.switchProfile(m_dir.filePath("limited")));
        Sandbox::call("POST", "/admin/trakt/get-limit", {{"limit", 3}, {"window_seconds", 1}});
        const TraktSyncResult limited = wait(m_sync.importFromTrakt());
        QVERIFY2(limited.success, qPrintable(limited.message));
        // Proves that the limit was really hit. Without this the comparison below could pass with
        // no 429 ever sent.
        QVERIFY(Sandbox::call("GET", "/admin/trakt/state").toObject().value("gets_limited").toInt() > 0);
        QCOMPARE(limited.toString(), free.toString());
        const QList<WatchedItem> stored = wait(m_svc.getAllWatchedItems());
        QCOMPARE(stored.size(), expected.size());
        for (const WatchedItem &item : expected) {
            // The loop variable hides the member function of the same name, hence the explicit
            // this. Testing the optional first makes a missing row fail with its id instead of
            // being dereferenced.
            const std::optional<WatchedItem> same = this->item(item.id);
            QVERIFY2(same && same->tmdbId == item.tmdbId && same->progress == item.progress, qPrintable(item.id));
        }
    }

    void exportWatched()
    {
        wait(m_svc.createOrUpdateMovieItem("Forrest Gump", 13, {}, 1.0));
        // This film already carries a Trakt id, the one above does not, so the export has to cope
        // with both forms.
        wait(m_svc.createOrUpdateMovieItem("Pulp Fiction", 680, {}, 1.0, QJsonObject{{"trakt", 6801}, {"tmdb", 680}}));
        wait(m_svc.createOrUpdateMovieItem("Kmotr", 238, {}, 0.5)); // not watched: stays out
        // The episode number comes first and the season third, so this is S2E1 with the id 5000000
        // + 1396000 + 80 + 1 = 6396081.
        wait(m_svc.createOrUpdateEpisodeItem(1, 5000000 + 1396 * 1000 + 80 + 1, 2, "Breaking Bad", 1396, "S2E1", {},
                                             1.0, QJsonObject{{"trakt", 13962}, {"slug", "breaking-bad"}}));
        wait(m_svc.createOrUpdateEpisodeItem(2, 5000000 + 87108 * 1000 + 40 + 2, 1, "Chernobyl", 87108, "E2", {}, 1.0));

        const TraktSyncResult result = wait(m_sync.exportToTrakt());
        QVERIFY2(result.success, qPrintable(result.message));
        QCOMPARE(result.exportedMovies, 2);
        QCOMPARE(result.exportedEpisodes, 2);
        QCOMPARE(result.message, QStringLiteral("Exported 2 movies and 2 episodes to Trakt"));

        const QJsonArray history = Sandbox::received().value("history").toArray();
        // One request for all movies and one for all episodes, in that order; the indexes below
        // depend on it.
        QCOMPARE(history.size(), 2);
        const QJsonArray movies = history[0].toObject().value("body").toObject().value("movies").toArray();
        QCOMPARE(movies.size(), 2);
        QSet<QString> movieIds;
        for (const QJsonValue &m : movies)
            movieIds << QString::fromUtf8(QJsonDocument(m.toObject().value("ids").toObject()).toJson(QJsonDocument::Compact));
        // Compared as a set because the order of the movies does not matter. QJsonObject keeps its
        // keys sorted, so "tmdb" comes before "trakt" in the text although the item was created
        // the other way round.
        QCOMPARE(movieIds, (QSet<QString>{"{\"tmdb\":13}", "{\"tmdb\":680,\"trakt\":6801}"}));
        // Episodes go under their series, by season and number.
        const QJsonArray shows = history[1].toObject().value("body").toObject().value("shows").toArray();
        QCOMPARE(shows.size(), 2);
        for (const QJsonValue &v : shows) {
            const QJsonObject show = v.toObject();
            const QJsonArray seasons = show.value("seasons").toArray();
            QCOMPARE(seasons.size(), 1);
            const QJsonArray inSeason = seasons.first().toObject().value("episodes").toArray();
            QCOMPARE(inSeason.size(), 1);
            const QJsonObject e = inSeason.first().toObject();
            QVERIFY(QDateTime::fromString(e.value("watched_at").toString(), Qt::ISODateWithMs).isValid());
            if (show.value("ids").toObject().value("tmdb").toInt() == 1396) {
                // The stored ids held only "trakt" and "slug"; the export adds the show's TMDB id
                // to them.
                QCOMPARE(show.value("ids").toObject(),
                         (QJsonObject{{"trakt", 13962}, {"slug", "breaking-bad"}, {"tmdb", 1396}}));
                QCOMPARE(seasons.first().toObject().value("number").toInt(), 2);
                QCOMPARE(e.value("number").toInt(), 1);
            } else {
                QCOMPARE(show.value("ids").toObject(), (QJsonObject{{"tmdb", 87108}}));
                QCOMPARE(e.value("number").toInt(), 2);
            }
        }
        // Trakt recorded exactly these two episodes.
        const QJsonArray recorded = *wait(m_trakt.getHistory("episodes"));
        QSet<QString> plays;
        // The two leading entries are collected into a set, so their order is free. A missing
        // entry would read as "0 S0E0" and fail the comparison.
        for (int i = 0; i < 2; ++i) {
            const QJsonObject entry = recorded.at(i).toObject();
            plays << QStringLiteral("%1 S%2E%3")
                         .arg(entry.value("show").toObject().value("ids").toObject().value("tmdb").toInt())
                         .arg(entry.value("episode").toObject().value("season").toInt())
                         .arg(entry.value("episode").toObject().value("number").toInt());
        }
        QCOMPARE(plays, (QSet<QString>{"1396 S2E1", "87108 S1E2"}));
        QVERIFY(item("movie_13")->syncedToTrakt);
        QVERIFY(!item("movie_238")->syncedToTrakt);

        // Everything is synchronised now: nothing more to send.
        Sandbox::clearRequests();
        const TraktSyncResult second = wait(m_sync.exportToTrakt());
        QCOMPARE(second.exportedMovies + second.exportedEpisodes, 0);
        // With nothing to send, the export makes no history request at all, not even an empty one.
        QCOMPARE(Sandbox::requests("/trakt/sync/history").size(), 0);
    }

    void failedExportMarksNothing()
    {
        wait(m_svc.createOrUpdateMovieItem("Forrest Gump", 13, {}, 1.0));
        // The fault applies to one request only: it fails the first export and leaves the second
        // one free to succeed.
        Sandbox::call("POST", "/admin/fault", {{"path", "/trakt/sync/history"}, {"status", 502}, {"count", 1}});
        const TraktSyncResult failed = wait(m_sync.exportToTrakt());
        QVERIFY(!failed.success);
        QVERIFY(failed.message.startsWith("Export failed: "));
        QCOMPARE(failed.exportedMovies, 0);
        // The flag must stay unset after a failure, since an item marked as synced would be left
        // out of the next export and never reach Trakt.
        QVERIFY(!item("movie_13")->syncedToTrakt);
        const TraktSyncResult retried = wait(m_sync.exportToTrakt());
        QVERIFY(retried.success);
        QCOMPARE(retried.exportedMovies, 1);
        QVERIFY(item("movie_13")->syncedToTrakt);
    }

    // Trakt answers neither watched collection: the import says it failed
    // and changes nothing; one collection missing still imports the other.
    void importFailsWhenTraktGivesNothing()
    {
        // Two faults, one for each watched collection.
        Sandbox::call("POST", "/admin/fault", {{"path", "^/trakt/sync/watched/(movies|shows)$"}, {"status", 500}, {"count", 2}});
        const TraktSyncResult failed = wait(m_sync.importFromTrakt());
        // Removes any fault not yet used up, so that it cannot hit the next import.
        Sandbox::call("POST", "/admin/fault/clear");
        QVERIFY(!failed.success);
        QVERIFY2(failed.message.startsWith("Import failed: "), qPrintable(failed.message));
        QCOMPARE(failed.importedMovies + failed.importedEpisodes + failed.skipped, 0);
        QVERIFY(wait(m_svc.getAllWatchedItems()).isEmpty());
        QVERIFY(!m_sync.currentProgress() && !m_sync.isInProgress());

        Sandbox::call("POST", "/admin/fault", {{"path", "^/trakt/sync/watched/shows$"}, {"status", 500}, {"count", 1}});
        const TraktSyncResult partial = wait(m_sync.importFromTrakt());
        Sandbox::call("POST", "/admin/fault/clear");
        QVERIFY2(partial.success, qPrintable(partial.message));
        QVERIFY(partial.importedMovies > 0);
        QCOMPARE(partial.importedEpisodes, 0);
    }

    void oneRunAtATime()
    {
        // Not waited for on purpose: a QCoro task starts at once and runs to its first suspension,
        // so the sync is already marked as running on the next line.
        auto import = m_sync.importFromTrakt();
        QVERIFY(m_sync.isInProgress());
        const TraktSyncResult refused = wait(m_sync.exportToTrakt());
        QVERIFY(!refused.success);
        QCOMPARE(refused.message, QStringLiteral("Sync already in progress"));
        QCOMPARE(refused.exportedMovies + refused.importedMovies + refused.skipped, 0);
        // The task can only be moved. Finishing it here shows that the refused export did not
        // disturb the import, and frees the service for the next run.
        const TraktSyncResult imported = wait(std::move(import));
        QVERIFY(imported.success);
        // Three films instead of the two in importAccount(), because 550 was not watched here
        // beforehand.
        QCOMPARE(imported.importedMovies, 3);

        // Logged out: the import completes with nothing.
        m_trakt.setTokens(std::nullopt, std::nullopt);
        const TraktSyncResult empty = wait(m_sync.importFromTrakt());
        QVERIFY(empty.success);
        QCOMPARE(empty.importedMovies + empty.importedEpisodes + empty.skipped, 0);
    }

    void episodeIdsFallBackToTmdb()
    {
        // Trakt does not know the show under this id; the season list of
        // the TMDB catalogue still gives the episode's id.
        const QJsonObject ids = wait(m_sync.resolveEpisodeIds(2, 1, 1396, 999));
        QCOMPARE(qint64(ids.value("tmdb").toDouble()), 5000000 + 1396 * 1000 + 42);
        // When the catalogue does not know the show either, the "tmdb" key is absent rather than
        // zero.
        QVERIFY(!wait(m_sync.resolveEpisodeIds(2, 1, 424242, 999)).contains("tmdb"));
    }

    void workerPool()
    {
        QJsonArray items;
        for (int i = 0; i < 10; ++i)
            items.append(i);
        int running = 0, peak = 0, done = 0;
        QElapsedTimer timer;
        timer.start();
        wait(TraktSyncService::forEachConcurrent(items, [&](QJsonValue v) -> QCoro::Task<void> {
            ++running;
            peak = std::max(peak, running);
            co_await QCoro::sleepFor(std::chrono::milliseconds(20));
            --running;
            ++done;
            // Thrown after the counters are updated, so the bad item still counts as done. The
            // total of 10 then shows that its exception neither stops the other items nor escapes
            // from the pool.
            if (v.toInt() == 3)
                throw std::runtime_error("one bad item");
        }));
        QCOMPARE(done, 10);
        QCOMPARE(peak, 4);
        // Rounds of 4, 4 and 2 items. Each is reckoned as the 20 ms sleep plus 120 ms added by the
        // pool, so 3 * 140 = 420 ms, less 20 ms of tolerance, gives 400 ms. The sleeps alone would
        // take only about 60 ms.
        QVERIFY(timer.elapsed() >= 3 * (20 + 120) - 20); // 10 items over 4 workers: three rounds
    }
};

// Creates an application object without a GUI, which is enough for the event loop that the timers
// and network calls need.
QTEST_GUILESS_MAIN(TestTraktSync)
#include "tst_trakt_sync.moc"
