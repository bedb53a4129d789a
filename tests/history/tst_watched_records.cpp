/*
 * Checks the value types behind the watch history: how records and queue entries become rows and
 * come back, which rows are refused and which Trakt ids are accepted. Most slots build a value in
 * memory, send it through toMap() and fromMap() and compare. The search history slot alone uses
 * storage, a preference file in a temporary directory that goes away with the slot. No state is
 * shared between slots, so each can run alone. A slot ending in _data fills the table that its
 * namesake fetches row by row.
 */
#include "HistoryService.h"
#include "PreferenceStore.h"
#include "SyncQueueItem.h"
#include "TraktIds.h"
#include "WatchedItem.h"

#include "TestSupport.h"

using TestSupport::wait;
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

class TestWatchedRecords : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void identifiers()
    {
        QCOMPARE(WatchedItem::generateId(603, WatchedType::Movie), QStringLiteral("movie_603"));
        // The leading 0 leaves no trace in the id: an episode is keyed by show, season and number,
        // so it has a stable key even while its own id is unknown.
        QCOMPARE(WatchedItem::generateId(0, WatchedType::Episode, 1399, 1, 3), QStringLiteral("episode_1399_1_3"));
        // These two differ in the fourth argument, 0 against 63058, which separates what the key
        // depends on from what equality depends on.
        const WatchedItem a = WatchedItem::episode(1399, 1, 3, 0, "E3", "GoT", std::nullopt, WatchedStatus::InProgress, 0.1);
        const WatchedItem b = WatchedItem::episode(1399, 1, 3, 63058, "E3", "GoT", std::nullopt, WatchedStatus::InProgress, 0.1);
        QCOMPARE(a.id, b.id);
        QVERIFY(!(a == b)); // the episode's own id takes part in equality
        const WatchedItem c = b.copyWith({.progress = 0.9, .status = WatchedStatus::Watched});
        QVERIFY(b == c); // progress and status do not
        // Equal values must hash alike or QHash and QSet lookups would miss them, so the hash has
        // to leave out progress and status as well.
        QCOMPARE(qHash(b), qHash(c));
        // Both stamps must come from one reading of the clock; two readings could fall on
        // different milliseconds and fail this now and then.
        QCOMPARE(a.createdAt, a.updatedAt);
    }

    void rowRoundTrip()
    {
        // The episode id 5001396085 exceeds a 32-bit int (2147483647), so narrowing it while
        // reading the row would show up in the map comparison.
        WatchedItem item = WatchedItem::episode(1396, 2, 5, 5001396085, "Ep", "Breaking Bad", QStringLiteral("/p.jpg"),
                                                WatchedStatus::Watched, 0.97,
                                                QJsonObject{{"trakt", 13962}, {"slug", "breaking-bad"}, {"tmdb", 1396}});
        item.watchedDuration = 2710;
        item.syncedToTrakt = true;
        const WatchedItem back = WatchedItem::fromMap(item.toMap());
        // The maps are compared instead of the records, because equality ignores progress and
        // status and would miss a loss there.
        QCOMPARE(back.toMap(), item.toMap());
        QCOMPARE(back.createdAt.toMSecsSinceEpoch(), item.createdAt.toMSecsSinceEpoch());
        QCOMPARE(*back.traktIds, *item.traktIds);
        // The duration was never set; it has to stay absent and not come back as 0.
        QVERIFY(!back.duration);
        // The JSON text keeps the row order.
        QVERIFY(item.toJson().startsWith(QStringLiteral("{\"id\":\"episode_1396_2_5\",\"type\":\"episode\",\"tmdb_id\":")));
        QCOMPARE(QJsonDocument::fromJson(item.toJson().toUtf8()).object().value("show_title").toString(),
                 QStringLiteral("Breaking Bad"));

        // Copies change only what is given.
        const WatchedItem same = item.copyWith();
        QCOMPARE(same.toMap(), item.toMap());
    }

    void rowReading_data()
    {
        // A QVariant can hold an integer, a real, text or null, so the flag is tried as each. Only
        // a number equal to 1 counts: 2 and the text "1" read as false, although
        // QVariant::toBool() would give true for both.
        QTest::addColumn<QVariant>("synced");
        QTest::addColumn<bool>("expected");
        QTest::newRow("one") << QVariant(1) << true;
        QTest::newRow("one as real") << QVariant(1.0) << true;
        QTest::newRow("zero") << QVariant(0) << false;
        QTest::newRow("two") << QVariant(2) << false;
        QTest::newRow("null") << QVariant() << false;
        QTest::newRow("text") << QVariant(QStringLiteral("1")) << false;
    }

    void rowReading()
    {
        QFETCH(QVariant, synced);
        QFETCH(bool, expected);
        QVariantMap row = WatchedItem::movie(603, "Matrix", std::nullopt, WatchedStatus::InProgress, 0.5).toMap();
        row.insert("synced_to_trakt", synced);
        // These keys are taken out, not set to null. The row must still be readable, with no ids
        // and a TMDB id of 0.
        row.remove("trakt_ids");
        row.remove("tmdb_id");
        const WatchedItem item = WatchedItem::fromMap(row);
        QCOMPARE(item.syncedToTrakt, expected);
        QVERIFY(!item.traktIds);
        QCOMPARE(item.tmdbId, 0);
    }

    void unreadableRows()
    {
        const QVariantMap good = WatchedItem::movie(603, "Matrix", std::nullopt, WatchedStatus::InProgress, 0.5).toMap();
        for (const auto &[key, value] : std::initializer_list<std::pair<const char *, QVariant>>{
                 {"type", QStringLiteral("film")},
                 {"status", QStringLiteral("finished")},
                 {"created_at", QVariant()}}) {
            // Each pass spoils one column of a fresh copy of the good row, so the exception can
            // only come from that column.
            QVariantMap row = good;
            row.insert(QLatin1String(key), value);
            QVERIFY_THROWS_EXCEPTION(std::invalid_argument, WatchedItem::fromMap(row));
        }
    }

    void queueRows()
    {
        SyncQueueItem e;
        e.id = "a";
        e.watchedItemId = "movie_603";
        e.operation = SyncOperation::Watched;
        e.payload = QJsonObject{{"watched_at", "2026-01-01T00:00:00Z"}, {"ids", QJsonObject{{"tmdb", 603}}}};
        e.createdAt = QDateTime::fromMSecsSinceEpoch(1700000000123);
        e.retryCount = 2;
        const SyncQueueItem back = SyncQueueItem::fromMap(e.toMap());
        QCOMPARE(back.toMap(), e.toMap());
        QVariantMap row = e.toMap();
        row.remove("retry_count");
        // A row without the counter reads as zero retries, whereas an unknown operation has no
        // default and throws below.
        QCOMPARE(SyncQueueItem::fromMap(row).retryCount, 0);
        row.insert("operation", "rate");
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, SyncQueueItem::fromMap(row));
    }

    void searchHistory()
    {
        QTemporaryDir dir;
        PreferenceStore store(dir.filePath("prefs.json"));
        // The service keeps working through this pointer, so the store is declared first: locals
        // are destroyed in reverse order and it outlives the service.
        HistoryService history(&store);
        auto queries = [&] {
            QStringList out;
            for (const QJsonObject &e : wait(history.getSearchHistory()))
                out << e.value("query").toString() + "/" + e.value("type").toString();
            return out;
        };
        // Older versions stored plain text; other JSON reads as that text too.
        store.setStringList("search_history", {"Pelíšky", "42", "[1,2]"});
        // Plain text carries no type, so "movie" is filled in. "42" and "[1,2]" parse as JSON but
        // are not objects, hence they stay queries.
        QCOMPARE(queries(), (QStringList{"Pelíšky/movie", "42/movie", "[1,2]/movie"}));
        wait(history.addSearchQuery("PELÍŠKY", "tv"));
        // Repeating a query in another case moves it to the front with the new spelling and type:
        // three entries, not four. The match has to fold í and š too, not just ASCII letters.
        QCOMPARE(queries(), (QStringList{"PELÍŠKY/tv", "42/movie", "[1,2]/movie"}));
        wait(history.addSearchQuery("   ", "movie"));
        wait(history.addSearchQuery(" Kolja ", "movie"));
        // The query is stored as typed, outer spaces included.
        QCOMPARE(queries().first(), QStringLiteral(" Kolja /movie"));
        for (int i = 0; i < 60; ++i)
            wait(history.addSearchQuery(QStringLiteral("q%1").arg(i), "movie"));
        const QStringList all = queries();
        // Newest first with a limit of 50: after q0 to q59 the last 50 are q59 down to q10, and
        // the earlier entries have dropped off.
        QCOMPARE(all.size(), 50);
        QCOMPARE(all.first(), QStringLiteral("q59/movie"));
        QCOMPARE(all.last(), QStringLiteral("q10/movie"));
        wait(history.clearSearchHistory());
        // Clearing removes the key itself instead of storing an empty list, and reading a missing
        // key gives no entries.
        QVERIFY(!store.contains("search_history"));
        QVERIFY(queries().isEmpty());
    }
    void traktIds_data()
    {
        // The "trakt" entry of a map as Trakt, old rows or a hostile reply
        // may carry it, and what a report then names the title by (the
        // record's TMDB id is 603).
        QTest::addColumn<QJsonObject>("ids");
        // Zero can stand for "none" here because 0 is itself refused as an id.
        QTest::addColumn<qint64>("trakt"); // 0: none
        QTest::addColumn<QJsonObject>("reported");
        const QJsonObject byTmdb{{"tmdb", 603}};
        QTest::newRow("number") << QJsonObject{{"trakt", 6031}, {"slug", "the-matrix-1999"}} << qint64(6031)
                                << QJsonObject{{"trakt", 6031}};
        QTest::newRow("digits as text") << QJsonObject{{"trakt", "6031"}} << qint64(6031) << QJsonObject{{"trakt", 6031}};
        // The limit passes through a double in the JSON and must come back as exactly the same
        // integer.
        QTest::newRow("largest exact") << QJsonObject{{"trakt", double(TraktIds::kMaxId)}} << TraktIds::kMaxId
                                       << QJsonObject{{"trakt", double(TraktIds::kMaxId)}};
        QTest::newRow("null") << QJsonObject{{"trakt", QJsonValue()}, {"tmdb", 603}} << qint64(0) << byTmdb;
        QTest::newRow("missing") << QJsonObject{{"slug", "x"}} << qint64(0) << byTmdb;
        QTest::newRow("zero") << QJsonObject{{"trakt", 0}} << qint64(0) << byTmdb;
        QTest::newRow("negative") << QJsonObject{{"trakt", -5}} << qint64(0) << byTmdb;
        QTest::newRow("fraction") << QJsonObject{{"trakt", 12.5}} << qint64(0) << byTmdb;
        // A qint64 ends near 9.2e18, and casting a larger double to it is undefined, so the range
        // has to be tested before the cast.
        QTest::newRow("beyond 2^53") << QJsonObject{{"trakt", 1e19}} << qint64(0) << byTmdb;
        QTest::newRow("huge") << QJsonObject{{"trakt", 1e300}} << qint64(0) << byTmdb;
        // The whole text must be a number; reading just the leading 6031 would name another title.
        QTest::newRow("text not a number") << QJsonObject{{"trakt", "6031x"}} << qint64(0) << byTmdb;
        QTest::newRow("object") << QJsonObject{{"trakt", QJsonObject{}}} << qint64(0) << byTmdb;
    }

    void traktIds()
    {
        QFETCH(QJsonObject, ids);
        QFETCH(qint64, trakt);
        QFETCH(QJsonObject, reported);
        const TraktIds value(ids);
        QCOMPARE(value.trakt().value_or(0), trakt);
        QCOMPARE(value.hasTrakt(), trakt != 0);
        // The report names the title by one id: Trakt's if it is usable, otherwise the TMDB id
        // passed in. In the "missing" row the map has no TMDB id, so 603 comes from the argument.
        QCOMPARE(value.preferred(603), reported);
        QCOMPARE(value.json(), ids); // the map itself travels unchanged
    }
};

QTEST_GUILESS_MAIN(TestWatchedRecords)
#include "tst_watched_records.moc"
