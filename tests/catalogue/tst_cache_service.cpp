/*
 * Checks the expiring cache that CacheService keeps as JSON text in PreferenceStore: values come
 * back in the kind they were stored in, expired or unreadable entries count as misses and are
 * deleted, and a bulk clear spares other preferences. The tests write through set() or, to get a
 * chosen expiry or broken content, straight into the store. They then read through the getters and
 * look into the store to see what is left. Both objects are singletons, so the store is emptied
 * before each test.
 */
#include "CacheService.h"
#include "PreferenceStore.h"

#include <QJsonDocument>
#include <QRegularExpression>
#include <QtTest>

class TestCacheService : public QObject
{
    Q_OBJECT

    PreferenceStore &prefs() { return PreferenceStore::instance(); }
    CacheService &cache() { return CacheService::instance(); }

    // Bypasses CacheService::set(), which takes a lifetime in seconds, so that a test can choose
    // the expiry text itself. A failing QVERIFY returns from this helper only: the test is marked
    // as failed, but its caller carries on.
    void putRaw(const QString &key, const QString &expiry, const QJsonValue &data)
    {
        const QJsonObject entry{{"expiry", expiry}, {"data", data}};
        QVERIFY(prefs().setString(key, QString::fromUtf8(QJsonDocument(entry).toJson(QJsonDocument::Compact))));
    }

private slots:
    // QtTest calls a slot of this name before every test function and every data row, so no row
    // sees an entry left by the one before.
    void init()
    {
        for (const QString &key : prefs().keys())
            prefs().remove(key);
    }

    void roundTripKeepsKindsAndWritesLocalExpiry()
    {
        const QJsonArray list{QJsonObject{{"id", 603}, {"title", "Matrix"}}};
        cache().set("tmdb_trending_movies_day", list, 21600);
        cache().set("trakt_user_profile", QJsonObject{{"username", "jana"}}, 60);
        cache().set("cache_text", "Pelíšky", 60);
        cache().set("cache_number", 7.5, 60);

        QCOMPARE(cache().getArray("tmdb_trending_movies_day"), std::optional<QJsonArray>(list));
        QCOMPARE(cache().getObject("trakt_user_profile")->value("username").toString(), QStringLiteral("jana"));
        QCOMPARE(cache().getString("cache_text"), std::optional<QString>("Pelíšky"));
        QCOMPARE(cache().getNumber("cache_number"), std::optional<double>(7.5));

        // The stored form: {"expiry": "YYYY-MM-DDTHH:MM:SS.mmm", "data": ...}, local time, no zone.
        const QJsonObject stored =
            QJsonDocument::fromJson(prefs().getString("tmdb_trending_movies_day")->toUtf8()).object();
        const QString expiry = stored.value("expiry").toString();
        // Anchored at both ends, so a trailing Z, an offset or a fraction longer than three digits
        // would fail.
        QVERIFY2(QRegularExpression("^\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2}\\.\\d{3}$").match(expiry).hasMatch(),
                 qPrintable(expiry));
        // Some time has passed since set(), so slightly less than 21600 s remains. A read 50 ms
        // later gives about 21599950, inside the limits; the lower limit allows a slow run 10 s.
        const qint64 ahead = QDateTime::currentDateTime().msecsTo(*CacheService::parseExpiry(expiry));
        QVERIFY2(ahead > 21590 * 1000LL && ahead <= 21600 * 1000LL, qPrintable(QString::number(ahead)));
        QCOMPARE(stored.value("data").toArray(), list);
    }

    void expiryIsExactToTheMillisecond()
    {
        const QDateTime now = QDateTime::currentDateTime();
        // One millisecond back is already past when get() runs, so the test needs no waiting.
        putRaw("cache_stale", CacheService::formatExpiry(now.addMSecs(-1)), 1);
        putRaw("cache_fresh", CacheService::formatExpiry(now.addSecs(60)), 2);
        // set() writes three fraction digits, but reading must also accept six, or none as in the
        // next entry.
        putRaw("cache_micro", "2099-01-01T00:00:00.123456", 3);
        putRaw("cache_whole_seconds", "2099-01-01T00:00:00", 4);

        QVERIFY(!cache().get("cache_stale"));
        // The read that found the entry expired has also deleted it.
        QVERIFY(!prefs().contains("cache_stale"));
        QCOMPARE(cache().getNumber("cache_fresh"), std::optional<double>(2));
        QCOMPARE(cache().getNumber("cache_micro"), std::optional<double>(3));
        QCOMPARE(cache().getNumber("cache_whole_seconds"), std::optional<double>(4));
        QVERIFY(prefs().contains("cache_fresh"));
    }

    void corruptEntriesAreMissesAndRemoved_data()
    {
        QTest::addColumn<QString>("raw"); // empty: stored as an integer instead of text
        QTest::newRow("plain text") << "není to JSON";
        QTest::newRow("json list") << "[1,2]";
        QTest::newRow("no expiry") << R"({"data":[1]})";
        QTest::newRow("expiry not a date") << R"({"expiry":"zítra","data":[1]})";
        // The date lies far ahead, so this row is refused for its zone and not for its age.
        QTest::newRow("expiry with zone") << R"({"expiry":"2099-01-01T00:00:00.000Z","data":[1]})";
        QTest::newRow("expiry a number") << R"({"expiry":4102444800000,"data":[1]})";
        QTest::newRow("no data") << R"({"expiry":"2099-01-01T00:00:00.000"})";
        // The entry is well formed and still valid; it is a miss because getArray() meets an
        // object under data.
        QTest::newRow("wrong data kind") << R"({"expiry":"2099-01-01T00:00:00.000","data":{"a":1}})";
        QTest::newRow("not text") << QString();
    }

    void corruptEntriesAreMissesAndRemoved()
    {
        QFETCH(QString, raw);
        // The null QString of the last row counts as empty and selects the integer branch.
        if (raw.isEmpty())
            QVERIFY(prefs().setInt("tmdb_trending_tv_day", 5));
        else
            QVERIFY(prefs().setString("tmdb_trending_tv_day", raw));
        QVERIFY(!cache().getArray("tmdb_trending_tv_day"));
        QVERIFY(!prefs().contains("tmdb_trending_tv_day"));
        QVERIFY(!cache().getArray("tmdb_trending_tv_day")); // absent stays a quiet miss
    }

    void clearAllRemovesOnlyCacheFamilies()
    {
        QVERIFY(prefs().setBool("welcome_verified", true));
        QVERIFY(prefs().setDouble("ui_scale", 1.25));
        QVERIFY(prefs().setStringList("search_history", {"pelíšky"}));
        cache().set("trakt_user_profile", QJsonObject{{"username", "jana"}}, 60);
        cache().set("tmdb_trending_tv_day", QJsonArray{}, 60);
        cache().set("tmdb_trending_movies_day", QJsonArray{}, 60);
        cache().set("cache_misc", 1, 60);
        // This text has no expiry, yet the key is still cleared and counted, so clearing does not
        // depend on a readable entry.
        QVERIFY(prefs().setString("stream_cache_movie_pelisky_1999", "{}"));
        QVERIFY(prefs().setString("stream_cache_episode_sherlock_s1_e2", "{}"));

        // Two tmdb_trending keys, cache_misc and two stream_cache keys make five. The key
        // trakt_user_profile stays although set() wrote it.
        QCOMPARE(cache().clearAll(), 5);
        QStringList left = prefs().keys();
        left.sort();
        QCOMPARE(left, (QStringList{"search_history", "trakt_user_profile", "ui_scale", "welcome_verified"}));
    }
};

QTEST_GUILESS_MAIN(TestCacheService)
#include "tst_cache_service.moc"
