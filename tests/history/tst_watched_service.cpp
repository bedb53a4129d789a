/*
 * Drives the watched service on a database in a temporary directory and checks both what it stores
 * and what it queues for Trakt. The slots create records, change them through the service, then
 * read the record or the queue back. One database and one service serve all slots; init() switches
 * them to another directory before each slot and data row, so records do not carry over. Each call
 * is waited for before the next, because the order of changes decides what the queue holds.
 */
#include "WatchedService.h"

#include "TestSupport.h"

using TestSupport::wait;
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {
// The queue as "op:percent" texts in creation order.
QStringList queueOf(WatchedService &svc, const QString &itemId = {})
{
    QStringList out;
    for (const SyncQueueItem &e : wait(svc.getSyncQueue())) {
        // An empty item id means the whole queue.
        if (!itemId.isEmpty() && e.watchedItemId != itemId)
            continue;
        QString text = syncOperationName(e.operation);
        // Going through QVariant prints the number 45 as "45" and leaves text such as "abc" as it
        // is, so an unreadable percentage stays visible in the result.
        if (e.operation == SyncOperation::Progress)
            text += ":" + e.payload.value("progress").toVariant().toString();
        out << text;
    }
    return out;
}

// Returns the message of the exception a task ends with, or an empty string if it succeeds. The
// exception surfaces while waiting, so wait() has to be inside the try block.
QString errorOf(QCoro::Task<WatchedItem> task)
{
    try {
        wait(std::move(task));
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    }
    return {};
}
} // namespace

class TestWatchedService : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    // Members are built in this order and destroyed in reverse: the service holds the address of
    // the database, and the directory must outlast both.
    WatchedDatabase m_db;
    WatchedService m_svc{&m_db};

private Q_SLOTS:
    // Qt Test calls this before each slot and again before each row of a table.
    void init()
    {
        // The tag is null for slots without a table; they use an empty one.
        const QString tag = QString::fromLatin1(QTest::currentDataTag() ? QTest::currentDataTag() : "");
        // The rows of one slot get their own directories too, such as thresholds/film and
        // thresholds/episode, although they create records under fixed ids.
        wait(m_svc.switchProfile(m_dir.filePath(QString::fromLatin1(QTest::currentTestFunction()) + "/" + tag)));
    }

    void thresholds_data()
    {
        QTest::addColumn<bool>("episode");
        QTest::addColumn<double>("below");
        QTest::addColumn<double>("at");
        // Each pair sits on both sides of the limit: a film counts as watched from 0.92, while an
        // episode at 0.94 is still in progress and needs 0.95.
        QTest::newRow("film") << false << 0.919 << 0.92;
        QTest::newRow("episode") << true << 0.94 << 0.95;
    }

    void thresholds()
    {
        QFETCH(bool, episode);
        QFETCH(double, below);
        QFETCH(double, at);
        const WatchedItem created =
            episode ? wait(m_svc.createOrUpdateEpisodeItem(3, 0, 1, "GoT", 1399, "Lord Snow"))
                    : wait(m_svc.createOrUpdateMovieItem("Matrix", 603));
        QCOMPARE(created.status, WatchedStatus::InProgress);
        // The spy starts after the creation, so it counts the updates below and nothing earlier.
        QSignalSpy spy(&m_svc, &WatchedService::itemUpdated);

        WatchedItem item = wait(m_svc.updateProgress(created.id, 1200, below));
        QCOMPARE(item.status, WatchedStatus::InProgress);
        item = wait(m_svc.updateProgress(created.id, 3000, at));
        QCOMPARE(item.status, WatchedStatus::Watched);
        // Becoming watched replaced the queued progress entries.
        QCOMPARE(queueOf(m_svc, created.id), QStringList{"watched"});

        // Later progress is stored but the status never goes back.
        item = wait(m_svc.updateProgress(created.id, 300, 0.10));
        QCOMPARE(item.status, WatchedStatus::Watched);
        item = wait(m_svc.updateProgress(created.id, std::nullopt, 0.12));
        // Read from the database and not from the returned value, to prove that the change was
        // written.
        const WatchedItem stored = *wait(m_svc.database().getWatchedItem(created.id));
        QCOMPARE(stored.status, WatchedStatus::Watched);
        QCOMPARE(stored.progress, 0.12);
        QCOMPARE(stored.watchedDuration, 300); // no position given: the stored one stays
        // A local change clears the mark, since Trakt does not know the new progress yet.
        QVERIFY(!stored.syncedToTrakt);
        // The updates to 0.10 and 0.12 follow within seconds and merge into one entry of 12
        // percent; the "watched" entry is left alone.
        QCOMPARE(queueOf(m_svc, created.id), (QStringList{"watched", "progress:12"}));

        // One signal for each of the four updates: below the limit, at it, 0.10 and 0.12.
        QCOMPARE(spy.size(), 4);
        QCOMPARE(spy.last().at(0).value<WatchedItem>().progress, 0.12);
    }

    void creationAndMarks()
    {
        // A new film at 1.0 is created watched, but queued as progress.
        WatchedItem film = wait(m_svc.createOrUpdateMovieItem("Pelíšky", 12103, "/p.jpg", 1.0));
        QCOMPARE(film.status, WatchedStatus::Watched);
        QCOMPARE(queueOf(m_svc, film.id), QStringList{"progress:100"});
        film = wait(m_svc.markAsWatched(film.id));
        QCOMPARE(film.progress, 1.0);
        QCOMPARE(queueOf(m_svc, film.id), QStringList{"watched"});
        wait(m_svc.markAsWatched(film.id));
        // Marking a second time must not queue a second entry.
        QCOMPARE(queueOf(m_svc, film.id), QStringList{"watched"});

        // An existing record keeps its title: only the progress changes.
        const WatchedItem again = wait(m_svc.createOrUpdateMovieItem("Other title", 12103, {}, 0.3));
        QCOMPARE(again.title, QStringLiteral("Pelíšky"));
        QCOMPARE(again.progress, 0.3);

        QCOMPARE(errorOf(m_svc.updateProgress("movie_1", 10, 0.5)), QStringLiteral("Watched item not found: movie_1"));
        QCOMPARE(errorOf(m_svc.markAsWatched("movie_1")), QStringLiteral("Watched item not found: movie_1"));
    }

    void changesFromTrakt()
    {
        const QJsonObject ids{{"trakt", 6031}, {"tmdb", 603}};
        // The last argument says that the change came from Trakt. It is stored as synchronised and
        // not queued, otherwise it would be sent straight back.
        WatchedItem fresh = wait(m_svc.createOrUpdateMovieItem("Matrix", 603, {}, 0.4, ids, true));
        QVERIFY(fresh.syncedToTrakt);
        QCOMPARE(fresh.status, WatchedStatus::InProgress);
        WatchedItem updated = wait(m_svc.createOrUpdateMovieItem("Matrix", 603, {}, 0.95, {}, true));
        QVERIFY(updated.syncedToTrakt);
        QCOMPARE(updated.status, WatchedStatus::Watched);
        // The second call passed an empty map, which must not wipe the ids already stored.
        QCOMPARE(*updated.traktIds, ids);
        QVERIFY(queueOf(m_svc).isEmpty());

        // Removal: only a synchronised record tells Trakt.
        wait(m_svc.createOrUpdateMovieItem("Kolja", 11230, {}, 0.5));
        // Creating this film queued a progress entry. It is cleared so that anything found next
        // can only come from the removal.
        wait(m_svc.database().clearSyncQueue());
        wait(m_svc.removeWatchedItem("movie_11230"));
        QVERIFY(queueOf(m_svc).isEmpty());
        wait(m_svc.removeWatchedItem("movie_603"));
        // The entry outlives the record it names, as it still has to be sent after the row is
        // gone.
        QCOMPARE(queueOf(m_svc), QStringList{"remove"});
        QVERIFY(!wait(m_svc.getMovieWatchedItem(603)));
        // An exception would be rethrown by wait() and fail the slot, so a repeated removal has to
        // end quietly.
        wait(m_svc.removeWatchedItem("movie_603")); // gone: logs only
    }

    void attachTraktIds()
    {
        wait(m_svc.createOrUpdateEpisodeItem(2, 0, 1, "Breaking Bad", 1396, "Ep 2"));
        // Here the order is number, season, show, while the getter below takes show, season,
        // number.
        wait(m_svc.attachTraktIdsToEpisode(2, 1, 1396, QJsonObject{{"trakt", 13962}}));
        QCOMPARE(wait(m_svc.getEpisodeWatchedItem(1396, 1, 2))->traktIds->value("trakt").toInt(), 13962);
        wait(m_svc.attachTraktIdsToEpisode(2, 1, 1396, QJsonObject{{"trakt", 1}}));
        // Ids are attached only where none are stored: the 1 does not replace 13962.
        QCOMPARE(wait(m_svc.getEpisodeWatchedItem(1396, 1, 2))->traktIds->value("trakt").toInt(), 13962);
        wait(m_svc.attachTraktIdsToEpisode(9, 9, 1396, QJsonObject{{"trakt", 1}})); // no record: nothing
    }

    // Progress entries of one record within 20 seconds are merged.
    void progressDeduplication_data()
    {
        QTest::addColumn<QVariant>("oldPercent");
        QTest::addColumn<int>("ageSeconds");
        QTest::addColumn<double>("newProgress");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("10 s, higher replaces") << QVariant(30) << 10 << 0.45 << QStringList{"progress:45"};
        QTest::newRow("10 s, lower skipped") << QVariant(45) << 10 << 0.30 << QStringList{"progress:45"};
        QTest::newRow("10 s, equal skipped") << QVariant(45) << 10 << 0.45 << QStringList{"progress:45"};
        QTest::newRow("30 s, both stay") << QVariant(30) << 30 << 0.45 << QStringList{"progress:30", "progress:45"};
        QTest::newRow("30 s, lower stays too") << QVariant(45) << 30 << 0.30 << QStringList{"progress:45", "progress:30"};
        // One second short of the limit, because the entry keeps ageing while the test runs.
        QTest::newRow("19 s is still recent") << QVariant(45) << 19 << 0.30 << QStringList{"progress:45"};
        // The text "30" is read as a number and loses to 45.
        QTest::newRow("text percentage") << QVariant(QStringLiteral("30")) << 5 << 0.45 << QStringList{"progress:45"};
        // "abc" gives nothing to compare with, so it is neither replaced nor does it hold back the
        // new entry.
        QTest::newRow("unreadable stays") << QVariant(QStringLiteral("abc")) << 5 << 0.45
                                          << QStringList{"progress:abc", "progress:45"};
    }

    void progressDeduplication()
    {
        QFETCH(QVariant, oldPercent);
        QFETCH(int, ageSeconds);
        QFETCH(double, newProgress);
        QFETCH(QStringList, expected);
        // Created as a change from Trakt, so the queue starts empty and the entry added below is
        // the only older one.
        const WatchedItem item = wait(m_svc.createOrUpdateMovieItem("Matrix", 603, {}, 0.0, {}, true));
        SyncQueueItem old;
        old.id = "old";
        old.watchedItemId = item.id;
        old.operation = SyncOperation::Progress;
        old.payload = QJsonObject{{"progress", QJsonValue::fromVariant(oldPercent)}};
        // The entry is written directly to the database to give it a creation time in the past.
        old.createdAt = QDateTime::currentDateTime().addSecs(-ageSeconds);
        wait(m_svc.database().addToSyncQueue(old));
        wait(m_svc.updateProgress(item.id, 100, newProgress));
        QCOMPARE(queueOf(m_svc), expected);
    }

    void payloads()
    {
        const WatchedItem ep = wait(
            m_svc.createOrUpdateEpisodeItem(4, 77, 2, "Breaking Bad", 1396, "Ep", {}, 0.456, QJsonObject{{"trakt", 13962}}));
        const SyncQueueItem entry = wait(m_svc.getSyncQueue()).first();
        // 0.456 is 45.6 percent and is rounded to 46, not cut to 45.
        QCOMPARE(entry.payload.value("progress").toInt(), 46);
        QCOMPARE(entry.payload.value("season").toInt(), 2);
        QCOMPARE(entry.payload.value("number").toInt(), 4);
        QCOMPARE(entry.payload.value("ids").toObject(), (QJsonObject{{"trakt", 13962}}));
        QVERIFY(QDateTime::fromString(entry.payload.value("watched_at").toString(), Qt::ISODateWithMs).isValid());
        const QJsonObject film = WatchedService::createSyncPayload(
            WatchedItem::movie(603, "M", {}, WatchedStatus::Watched, 1.0), SyncOperation::Watched);
        // Without Trakt ids the film is named by its TMDB id, whereas the episode above sent only
        // its Trakt id.
        QCOMPARE(film.value("ids").toObject(), (QJsonObject{{"tmdb", 603}}));
        QVERIFY(!film.contains("progress") && !film.contains("season"));
        Q_UNUSED(ep);
    }

    void profileSwitch()
    {
        wait(m_svc.createOrUpdateMovieItem("Matrix", 603, {}, 0.5));
        const QString first = m_svc.database().filePath();
        wait(m_svc.switchProfile(m_dir.filePath("other")));
        QVERIFY(m_svc.database().filePath() != first);
        QVERIFY(!wait(m_svc.getMovieWatchedItem(603)));
        QVERIFY(wait(m_svc.getSyncQueue()).isEmpty());
        // filePath() names the database file but switchProfile() takes a directory, so the file
        // name is stripped. Coming back must find the record and its queued entry again.
        wait(m_svc.switchProfile(QFileInfo(first).absolutePath()));
        QCOMPARE(wait(m_svc.getMovieWatchedItem(603))->progress, 0.5);
        QCOMPARE(queueOf(m_svc).size(), 1);
        wait(m_svc.clearAllWatchedData());
        QVERIFY(wait(m_svc.getAllWatchedItems()).isEmpty());
        QVERIFY(queueOf(m_svc).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestWatchedService)
#include "tst_watched_service.moc"
