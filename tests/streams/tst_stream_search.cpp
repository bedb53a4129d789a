// The stream search: queries, early stop, merging, the 24-hour cache, the
// provider registry, and the whole road from settings to a playable address
// against the sandbox.
#include "Http.h"
#include "PreferenceStore.h"
#include "SettingsService.h"
#include "StorageProvider.h"
#include "StreamSearchService.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>
#include <functional>

namespace {
// A provider whose answers the test decides; it remembers every query.
class FakeProvider : public AbstractStorageProvider
{
public:
    // The default id is the one the manager gives its own first provider, so a registered fake
    // takes that place.
    explicit FakeProvider(QString id = QStringLiteral("webshare")) : m_id(std::move(id)) {}
    QString id() const override { return m_id; }
    QString name() const override { return QStringLiteral("Fake ") + m_id; }
    // The query is noted before the answer is asked for, so a query whose answer throws still
    // counts in queries. It is taken by value, which lets the coroutine keep its own copy while
    // suspended.
    QCoro::Task<QList<RawStreamItem>> search(QString query) override
    {
        queries.append(query);
        // Calling an empty std::function throws std::bad_function_call, so a test that sets no
        // answer gets an empty list instead.
        if (answer)
            co_return answer(query);
        co_return QList<RawStreamItem>{};
    }
    QCoro::Task<std::optional<QString>> getStreamUrl(QString link) override { co_return link; }

    // Holds the queries in the order they arrived and grows until a test clears it or init() makes
    // a new fake.
    QStringList queries;
    // May throw: the exception then comes out where the search awaits the task, which is how a
    // failing host is played.
    std::function<QList<RawStreamItem>(const QString &)> answer;

private:
    QString m_id;
};

QList<RawStreamItem> hits(const QString &prefix, int count, const QString &linkPrefix = {})
{
    QList<RawStreamItem> out;
    for (int i = 0; i < count; ++i) {
        RawStreamItem item;
        item.name = QStringLiteral("%1.%2.mkv").arg(prefix).arg(i);
        // Item 0 has 1000 MiB, item 1 has 1001 MiB and so on. Widening to qint64 before the
        // product matters from 2048 MiB, where an int would overflow.
        item.sizeBytes = qint64(1000 + i) * 1048576;
        item.link = QStringLiteral("fake://%1%2").arg(linkPrefix.isEmpty() ? prefix : linkPrefix).arg(i);
        item.sourceId = QStringLiteral("webshare");
        out.append(item);
    }
    return out;
}

// Writes a cache entry straight into the store in the shape the search itself saves: "ts" in
// milliseconds since the epoch and "data" with the list. This lets a test choose the age of an
// entry without waiting.
void storeEntry(const QString &key, qint64 ts, const QJsonArray &data)
{
    PreferenceStore::instance().setString(
        key, QString::fromUtf8(QJsonDocument(QJsonObject{{"ts", ts}, {"data", data}}).toJson(QJsonDocument::Compact)));
}

// A list of one stream. Its name differs from those the fake returns, so a result shows whether it
// was cached or searched.
QJsonArray cachedList(const QString &name)
{
    return QJsonArray{QJsonObject{{"url", "fake://cached"}, {"quality", "1080p"}, {"size", 1}, {"name", name}, {"language", "CZ"}, {"isMkv", true}}};
}

// The error a film search fails with (QCoro::waitFor does not pass
// exceptions on, so the test awaits inside a coroutine of its own).
QCoro::Task<QString> movieSearchError(QString title, QString year)
{
    // The stored exception is thrown again at the co_await, so the try block has to stand around
    // it. Only StreamFormatError is turned into text; another exception would stay in this task.
    try {
        co_await StreamSearchService::searchMovie(title, year);
    } catch (const StreamFormatError &e) {
        co_return QString::fromUtf8(e.what());
    }
    // An empty string means the search ended without a format error.
    co_return QString();
}

qint64 now()
{
    return QDateTime::currentMSecsSinceEpoch();
}
} // namespace

class StreamSearchTest : public QObject
{
    Q_OBJECT

    std::shared_ptr<FakeProvider> m_fake;

private slots:
    void initTestCase()
    {
        // waitFor turns an event loop until the task is done, so the settings are loaded before
        // the first case runs.
        QCoro::waitFor(SettingsService::instance().init());
    }

    // Qt Test calls this before each case. earlyStop() also calls it by hand to get an empty cache
    // and a new fake between its parts.
    void init()
    {
        // Each case starts with a fresh registry holding the fake as "webshare".
        ProviderRegistry::instance().clear();
        // Registry and manager are singletons that live through the whole run, so both are put
        // back, or the provider chosen in one case would reach the next.
        StorageManager::instance().reset();
        // A new object rather than a cleaned one: no queries noted, no answer set.
        m_fake = std::make_shared<FakeProvider>();
        ProviderRegistry::instance().registerProvider(m_fake);
        // Film and episode entries share this prefix. Without the removal a search could be served
        // from an entry of an earlier case and the fake would never be asked.
        for (const QString &key : PreferenceStore::instance().keys())
            if (key.startsWith(QStringLiteral("stream_cache_")))
                PreferenceStore::instance().remove(key);
    }

    void registry()
    {
        StorageManager &manager = StorageManager::instance();
        // Called twice on purpose: the second call must not add providers, and neither may push
        // out the fake already registered under "webshare".
        manager.initialize(QStringLiteral("u"), QStringLiteral("p"));
        manager.initialize(QStringLiteral("u"), QStringLiteral("p"));
        const auto all = ProviderRegistry::instance().getAll();
        QCOMPARE(all.size(), 2);
        QCOMPARE(all.at(0)->id(), QStringLiteral("webshare"));
        QCOMPARE(all.at(1)->id(), QStringLiteral("prehrajto"));
        // The same object is expected, not just the same id. The cast gives both sides of QCOMPARE
        // one type.
        QCOMPARE(manager.currentProvider(), std::static_pointer_cast<AbstractStorageProvider>(m_fake));
        // An unknown id leaves the current choice as it was.
        manager.setCurrentProvider(QStringLiteral("nothing"));
        QCOMPARE(manager.currentProvider()->id(), QStringLiteral("webshare"));
        manager.setCurrentProvider(QStringLiteral("prehrajto"));
        QCOMPARE(manager.currentProvider()->id(), QStringLiteral("prehrajto"));
        // Registering an id again replaces the provider in place.
        auto other = std::make_shared<FakeProvider>();
        ProviderRegistry::instance().registerProvider(other);
        // Still two: the id is the key, so the new fake takes the place of the old one.
        QCOMPARE(ProviderRegistry::instance().getAll().size(), 2);
        QCOMPARE(ProviderRegistry::instance().getProvider(QStringLiteral("webshare")), std::static_pointer_cast<AbstractStorageProvider>(other));

        // With nothing registered beforehand, initialize() has to create both providers itself.
        // The name tells the real one from the fake, which would be called "Fake webshare".
        ProviderRegistry::instance().clear();
        manager.reset();
        manager.initialize(QStringLiteral("u"), QStringLiteral("p"));
        QCOMPARE(manager.currentProvider()->name(), QStringLiteral("Webshare"));
        QCOMPARE(ProviderRegistry::instance().getProvider(QStringLiteral("prehrajto"))->name(), QStringLiteral("Přehraj.to"));
    }

    void queriesAndKeys()
    {
        // The title as given comes first, with and then without the year. The lower-case form
        // without accents follows in the opposite order, so the last query holds the year again.
        QCOMPARE(StreamSearchService::movieQueries(QStringLiteral("Pelíšky"), QStringLiteral("1999")),
                 (QStringList{"Pelíšky 1999", "Pelíšky", "pelisky", "pelisky 1999"}));
        // The key is lower-cased but keeps its accents, unlike the simplified query.
        QCOMPARE(StreamSearchService::movieCacheKey(QStringLiteral("Pelíšky"), QStringLiteral("1999")), QStringLiteral("stream_cache_movie_pelíšky_1999"));
        // Spaces become underscores, and a missing year still leaves its separator at the end.
        QCOMPARE(StreamSearchService::movieCacheKey(QStringLiteral("Vratné lahve"), QString()), QStringLiteral("stream_cache_movie_vratné_lahve_"));
        // With no year the first query ends in a space and so differs from the bare title. The
        // title is already in its simplified form, so the other two would be repeats and are
        // dropped.
        QCOMPARE(StreamSearchService::movieQueries(QStringLiteral("cats"), QString()), (QStringList{"cats ", "cats"}));
        // Each title gives a padded S01E05 and a plain 1x5. The simplified form also loses the
        // dot, "Dr. House" becoming "dr house". The English title comes last and only as given.
        QCOMPARE(StreamSearchService::episodeQueries(QStringLiteral("Dr. House"), QStringLiteral("House"), 1, 5),
                 (QStringList{"Dr. House S01E05", "Dr. House 1x5", "dr house S01E05", "dr house 1x5", "House S01E05", "House 1x5"}));
        // The title equals its simplified form, so one pair is left. Two-digit numbers need no
        // padding.
        QCOMPARE(StreamSearchService::episodeQueries(QStringLiteral("house"), std::nullopt, 12, 10),
                 (QStringList{"house S12E10", "house 12x10"}));
        // The key keeps the dot and does not pad the numbers. It has no part for the English
        // title.
        QCOMPARE(StreamSearchService::episodeCacheKey(QStringLiteral("Dr. House"), 1, 5), QStringLiteral("stream_cache_episode_dr._house_s1_e5"));
    }

    void movieSearchOrderAndCache()
    {
        // Counted by new links, the four queries bring 2, 3, 1 and 0 items, which makes the six
        // expected below.
        m_fake->answer = [](const QString &q) {
            if (q == QLatin1String("Pelíšky"))
                return hits(QStringLiteral("Pelisky.1999.1080p.CZ"), 3);
            if (q == QLatin1String("pelisky"))
                return hits(QStringLiteral("Pelisky.1999.1080p.CZ"), 4); // three seen already
            // Serves the first and the last query alike, so the last one adds nothing new.
            return hits(QStringLiteral("Pelisky.1999.720p"), 2);
        };
        const auto result = QCoro::waitFor(StreamSearchService::searchMovie(QStringLiteral("Pelíšky"), QStringLiteral("1999")));
        QCOMPARE(m_fake->queries, (QStringList{"Pelíšky 1999", "Pelíšky", "pelisky", "pelisky 1999"}));
        QCOMPARE(result.size(), 6); // 2 + 4 distinct links (the 720p ones twice)
        // The 720p items arrived first, so a 1080p item at the top shows that the list is sorted
        // by quality and not by arrival.
        QVERIFY(result.first().quality.startsWith(QStringLiteral("1080p")));
        const auto stored = PreferenceStore::instance().getString(QStringLiteral("stream_cache_movie_pelíšky_1999"));
        QVERIFY(stored.has_value());
        const QJsonObject entry = QJsonDocument::fromJson(stored->toUtf8()).object();
        // The time of writing is not known exactly, so a minute of difference is allowed.
        QVERIFY(qAbs(entry.value("ts").toInteger() - now()) < 60000);
        QCOMPARE(entry.value("data").toArray().size(), 6);
        // The list is stored already sorted, which lets a cached answer keep the order of the
        // first one.
        QCOMPARE(entry.value("data").toArray().first().toObject().value("name").toString(), result.first().name);

        // The second search is served from the cache.
        m_fake->queries.clear();
        // Comparing whole lists also checks that the streams come through JSON unchanged.
        QCOMPARE(QCoro::waitFor(StreamSearchService::searchMovie(QStringLiteral("Pelíšky"), QStringLiteral("1999"))), result);
        QVERIFY(m_fake->queries.isEmpty());
        // A forced refresh asks again; an empty result removes the entry.
        m_fake->answer = nullptr;
        // The last argument skips reading the cache; the entry stored above would otherwise be
        // returned.
        QVERIFY(QCoro::waitFor(StreamSearchService::searchMovie(QStringLiteral("Pelíšky"), QStringLiteral("1999"), true)).isEmpty());
        // No hits means the stop is never reached, so the full set of queries goes out.
        QCOMPARE(m_fake->queries.size(), 4);
        QVERIFY(!PreferenceStore::instance().contains(QStringLiteral("stream_cache_movie_pelíšky_1999")));
    }

    void earlyStop()
    {
        // 25 hits from the first query, which holds the year: nothing more is asked.
        m_fake->answer = [](const QString &) { return hits(QStringLiteral("Kolja.1996"), 25); };
        // The result is above the limit of 20 after one query, and that query holds the year, so
        // both conditions for stopping are met.
        QCOMPARE(QCoro::waitFor(StreamSearchService::searchMovie(QStringLiteral("Kolja"), QStringLiteral("1996"))).size(), 25);
        QCOMPARE(m_fake->queries, QStringList{"Kolja 1996"});

        // 25 hits after the bare title: the next query still goes out, the
        // stop comes with the next one holding the year.
        init();
        // The running total is 0, 25, 25, 25. Queries two and three lack the year and cannot stop
        // the search; the fourth can, but it is the last anyway.
        m_fake->answer = [](const QString &q) {
            return q == QLatin1String("Vratné lahve") ? hits(QStringLiteral("Vratne.lahve.2007"), 25) : QList<RawStreamItem>{};
        };
        QCoro::waitFor(StreamSearchService::searchMovie(QStringLiteral("Vratné lahve"), QStringLiteral("2007")));
        QCOMPARE(m_fake->queries, (QStringList{"Vratné lahve 2007", "Vratné lahve", "vratne lahve", "vratne lahve 2007"}));

        // Without a year every query holds it: the first one above 20 stops.
        init();
        // The first query, with its trailing space, brings 10 hits and the search goes on. The
        // second brings 21 more, 31 in all, so the two simplified queries are not asked.
        m_fake->answer = [](const QString &q) {
            return q == QLatin1String("Cats") ? hits(QStringLiteral("Cats"), 21) : hits(QStringLiteral("Cats.x"), 10);
        };
        QCoro::waitFor(StreamSearchService::searchMovie(QStringLiteral("Cats"), QString()));
        QCOMPARE(m_fake->queries, (QStringList{"Cats ", "Cats"}));
    }

    void failingQueries()
    {
        m_fake->answer = [](const QString &q) -> QList<RawStreamItem> {
            if (q == QLatin1String("Kolja 1996"))
                throw std::runtime_error("host down");
            // The query becomes part of the link, so the three successful queries return six items
            // with six links but only two pairs of name and size.
            return hits(QStringLiteral("Kolja.1996.CZ"), 2, q);
        };
        // Has to be set before the search. Qt Test also fails the case if this message never
        // comes, so the line checks the logging too.
        QTest::ignoreMessage(QtInfoMsg, "Search error for query \"Kolja 1996\": host down");
        const auto result = QCoro::waitFor(StreamSearchService::searchMovie(QStringLiteral("Kolja"), QStringLiteral("1996")));
        // The failed query is counted as well, and the three after it still go out.
        QCOMPARE(m_fake->queries.size(), 4);
        QCOMPARE(result.size(), 2); // same names and sizes under other links count once
    }

    void cacheFreshness()
    {
        // The service builds the key, so the entries written by hand land where the search looks.
        const QString key = StreamSearchService::movieCacheKey(QStringLiteral("Kolja"), QStringLiteral("1996"));
        m_fake->answer = [](const QString &) { return hits(QStringLiteral("Kolja.1996"), 1); };

        // One minute short of 24 hours: 86,340 s, or 86,340,000 ms. The minute leaves room for the
        // time the test itself takes.
        storeEntry(key, now() - (24 * 3600 - 60) * 1000, cachedList(QStringLiteral("cached.mkv")));
        auto result = QCoro::waitFor(StreamSearchService::searchMovie(QStringLiteral("Kolja"), QStringLiteral("1996")));
        QCOMPARE(result.size(), 1);
        QCOMPARE(result.first().name, QStringLiteral("cached.mkv"));
        QVERIFY(m_fake->queries.isEmpty());

        // By the time it is read the entry is 24 hours old or a little more, and that already
        // counts as stale.
        storeEntry(key, now() - 24 * 3600 * 1000, cachedList(QStringLiteral("cached.mkv")));
        result = QCoro::waitFor(StreamSearchService::searchMovie(QStringLiteral("Kolja"), QStringLiteral("1996")));
        QCOMPARE(result.first().name, QStringLiteral("Kolja.1996.0.mkv"));
        QVERIFY(!m_fake->queries.isEmpty());

        // Episodes: the same edge, and unreadable entries give nothing.
        const QString ekey = StreamSearchService::episodeCacheKey(QStringLiteral("Dr. House"), 1, 5);
        // The episode cache has a reader of its own, so the edge can be tested without a search.
        storeEntry(ekey, now() - (24 * 3600 - 60) * 1000, cachedList(QStringLiteral("ep.mkv")));
        QCOMPARE(StreamSearchService::readEpisodeCache(QStringLiteral("Dr. House"), 1, 5).size(), 1);
        storeEntry(ekey, now() - 24 * 3600 * 1000, cachedList(QStringLiteral("ep.mkv")));
        QVERIFY(StreamSearchService::readEpisodeCache(QStringLiteral("Dr. House"), 1, 5).isEmpty());
        // Text that is not JSON, and below an object without "ts", both read as an empty list and
        // not as an error. The film search is stricter.
        PreferenceStore::instance().setString(ekey, QStringLiteral("{broken"));
        QVERIFY(StreamSearchService::readEpisodeCache(QStringLiteral("Dr. House"), 1, 5).isEmpty());
        PreferenceStore::instance().setString(ekey, QStringLiteral("{\"data\":[]}"));
        QVERIFY(StreamSearchService::readEpisodeCache(QStringLiteral("Dr. House"), 1, 5).isEmpty());
        // Clearing works by key and does not need a readable entry.
        StreamSearchService::clearEpisodeCache(QStringLiteral("Dr. House"), 1, 5);
        QVERIFY(!PreferenceStore::instance().contains(ekey));

        // A broken film entry fails the search; a forced refresh rewrites it.
        PreferenceStore::instance().setString(key, QStringLiteral("{\"ts\":\"x\",\"data\":[]}"));
        // "ts" holds text instead of a number, so the search throws StreamFormatError before it
        // gives any result.
        QVERIFY(!QCoro::waitFor(movieSearchError(QStringLiteral("Kolja"), QStringLiteral("1996"))).isEmpty());
        // The forced search does not read the broken entry. All queries bring the same link, so
        // one stream is left.
        QCOMPARE(QCoro::waitFor(StreamSearchService::searchMovie(QStringLiteral("Kolja"), QStringLiteral("1996"), true)).size(), 1);
        QVERIFY(PreferenceStore::instance().getString(key)->contains(QStringLiteral("\"ts\":")));
        StreamSearchService::clearMovieCache(QStringLiteral("Kolja"), QStringLiteral("1996"));
        QVERIFY(!PreferenceStore::instance().contains(key));
    }

    void episodeSearch()
    {
        m_fake->answer = [](const QString &q) -> QList<RawStreamItem> {
            // The third query fails, and the rest must still give a complete result.
            if (q == QLatin1String("dr house S01E05"))
                throw std::runtime_error("ignored");
            QList<RawStreamItem> out;
            // Five candidates, three to be kept. The second is another episode, and the fourth has
            // foreign text before the series name. The last has no series name at all, yet is
            // accepted for its episode mark.
            for (const char *name : {"Dr.House.S01E05.1080p.CZ.mkv", "Dr.House.S01E04.1080p.CZ.mkv", "House.S01E05.720p.EN.mkv",
                                        "Foo.Dr.House.S01E05.mkv", "S01E05.CZ.dabing.mkv"}) {
                // The fields are filled by position. The link is made from the name, so the same
                // file found by several queries merges into one.
                out.append(RawStreamItem{QString::fromUtf8(name), 700 * 1048576, "700 MB", "fake://" + QString::fromUtf8(name), "webshare"});
            }
            return out;
        };
        // The episode number comes first and the season fourth, so 5 and 1 stand for S01E05.
        const auto result = QCoro::waitFor(StreamSearchService::searchEpisode(5, std::nullopt, std::nullopt, 1, QStringLiteral("Dr. House"),
                                                                              QStringLiteral("House")));
        QCOMPARE(m_fake->queries, (QStringList{"Dr. House S01E05", "Dr. House 1x5", "dr house S01E05", "dr house 1x5", "House S01E05", "House 1x5"}));
        QStringList names;
        for (const StreamInfo &s : result)
            names.append(s.name);
        // The order is 1080p, 720p, then the name that states no resolution.
        QCOMPARE(names, (QStringList{"Dr.House.S01E05.1080p.CZ.mkv", "House.S01E05.720p.EN.mkv", "S01E05.CZ.dabing.mkv"}));
        QCOMPARE(StreamSearchService::readEpisodeCache(QStringLiteral("Dr. House"), 1, 5), result);
        m_fake->queries.clear();
        // The English title is left out this time and the entry is still found, because the key is
        // built from the series title, season and episode alone.
        QCOMPARE(QCoro::waitFor(StreamSearchService::searchEpisode(5, std::nullopt, std::nullopt, 1, QStringLiteral("Dr. House"), std::nullopt)), result);
        QVERIFY(m_fake->queries.isEmpty());
    }

    // The English series name comes from TMDB in "en-US" when not given.
    void englishNameLookup()
    {
        if (qEnvironmentVariable("LUMOVKA_SANDBOX_BASE").isEmpty())
            QSKIP("needs the sandbox");
        QCoro::waitFor(StreamSearchService::searchEpisode(1, std::nullopt, std::nullopt, 1, QStringLiteral("Přátelé"), std::nullopt, 1668));
        // The first four queries come from the Czech title and its simplified form, so mid(4)
        // leaves those of the looked-up name. The fake has no answer set, so all of them are sent.
        QCOMPARE(m_fake->queries.mid(4), (QStringList{"Friends S01E01", "Friends 1x1"}));

        // Without an id the first result of a TV search is taken.
        m_fake->queries.clear();
        QCoro::waitFor(StreamSearchService::searchEpisode(2, std::nullopt, std::nullopt, 1, QStringLiteral("Perníkový táta"), std::nullopt));
        QCOMPARE(m_fake->queries.mid(4), (QStringList{"Breaking Bad S01E02", "Breaking Bad 1x2"}));

        // A failing lookup leaves the English queries out.
        m_fake->queries.clear();
        // Asks the sandbox to answer the next ten requests under /tmdb/ with status 500.
        QNetworkRequest fault(QUrl(qEnvironmentVariable("LUMOVKA_SANDBOX_BASE") + QStringLiteral("/admin/fault")));
        fault.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
        QVERIFY(QCoro::waitFor(Http::send(Http::Method::Post, fault, R"({"path": "^/tmdb/", "status": 500, "count": 10})")).ok());
        QCoro::waitFor(StreamSearchService::searchEpisode(3, std::nullopt, std::nullopt, 1, QStringLiteral("Hra o trůny"), std::nullopt, 1399));
        // The whole list is compared here, since nothing may follow the four Czech queries.
        QCOMPARE(m_fake->queries, (QStringList{"Hra o trůny S01E03", "Hra o trůny 1x3", "hra o truny S01E03", "hra o truny 1x3"}));
        // Part of the ten faults may be unused, and they would hit later requests to TMDB.
        fault.setUrl(QUrl(qEnvironmentVariable("LUMOVKA_SANDBOX_BASE") + QStringLiteral("/admin/fault/clear")));
        QVERIFY(QCoro::waitFor(Http::send(Http::Method::Post, fault, "{}")).ok());
    }

    // From the stored settings to a playable address, on both providers.
    void sandboxRoad()
    {
        if (qEnvironmentVariable("LUMOVKA_SANDBOX_BASE").isEmpty())
            QSKIP("needs the sandbox");
        // The fake has to go, or it would keep its place as "webshare" and answer instead of the
        // real provider.
        ProviderRegistry::instance().clear();
        StorageManager::instance().reset();
        SettingsService &settings = SettingsService::instance();
        // The test never calls initialize() itself: the providers have to come into use from these
        // stored settings.
        QCoro::waitFor(settings.setWebshareCredentials(QStringLiteral("tester"), QStringLiteral("heslo123")));
        QCoro::waitFor(settings.setActiveProvider(StorageProvider::Webshare));

        const auto films = QCoro::waitFor(StreamSearchService::searchMovie(QStringLiteral("Pelíšky"), QStringLiteral("1999")));
        QVERIFY(films.size() >= 5);
        // The best quality has to lead, as the first entry is the one resolved below.
        QVERIFY2(films.first().quality.startsWith(QStringLiteral("2160p BluRay")), qPrintable(films.first().quality));
        for (const StreamInfo &s : films) {
            // Files of another year, archives and subtitles may not get through the filter.
            QVERIFY2(s.name.contains(QStringLiteral("1999")), qPrintable(s.name));
            QVERIFY(!s.name.endsWith(QStringLiteral(".rar")) && !s.name.endsWith(QStringLiteral(".srt")));
        }
        auto provider = StorageManager::instance().currentProvider();
        QCOMPARE(provider->id(), QStringLiteral("webshare"));
        // The url of a found stream is the link its provider resolves, so the same provider has to
        // be asked.
        const auto address = QCoro::waitFor(provider->getStreamUrl(films.first().url));
        QVERIFY(address.has_value());
        QVERIFY(address->contains(QStringLiteral("wst=")));

        const auto episodes = QCoro::waitFor(StreamSearchService::searchEpisode(5, std::nullopt, std::nullopt, 1, QStringLiteral("Dr. House"),
                                                                                QStringLiteral("House")));
        QVERIFY(!episodes.isEmpty());
        // Either notation is fine, as the queries use both.
        for (const StreamInfo &s : episodes)
            QVERIFY2(s.name.contains(QStringLiteral("S01E05")) || s.name.contains(QStringLiteral("1x5")), qPrintable(s.name));

        QCoro::waitFor(settings.setActiveProvider(StorageProvider::Prehrajto));
        // The refresh is forced because the cache key does not name the provider: the list just
        // stored by the Webshare search would be returned otherwise.
        const auto pages = QCoro::waitFor(StreamSearchService::searchMovie(QStringLiteral("Pelíšky"), QStringLiteral("1999"), true));
        QVERIFY(!pages.isEmpty());
        QCOMPARE(StorageManager::instance().currentProvider()->id(), QStringLiteral("prehrajto"));
        // The start of the address proves that the streams come from the newly chosen provider.
        QVERIFY(pages.first().url.startsWith(qEnvironmentVariable("LUMOVKA_PREHRAJTO_BASE")));
        QVERIFY(QCoro::waitFor(StorageManager::instance().currentProvider()->getStreamUrl(pages.first().url)).has_value());
    }
};

// Runs the cases with a QCoreApplication, so there is an event loop for the tasks but no need of a
// display.
QTEST_GUILESS_MAIN(StreamSearchTest)
#include "tst_stream_search.moc"
