#include "AppConfig.h"
#include "CacheService.h"
#include "Http.h"
#include "TestSupport.h"
#include "TmdbService.h"

#include <QCoro/QCoroTask>
#include <QImage>
#include <QJsonDocument>
#include <QtTest>
#include <algorithm>

namespace {

QString sandbox()
{
    return qEnvironmentVariable("LUMOVKA_SANDBOX_BASE");
}

Http::Reply call(Http::Method method, const QString &path, const QByteArray &body = {})
{
    QNetworkRequest request(QUrl(sandbox() + path));
    if (!body.isEmpty())
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    return TestSupport::wait(Http::send(method, request, body));
}

QJsonArray requests(const QString &pathFilter)
{
    const Http::Reply reply =
        call(Http::Method::Get, "/admin/requests?path=" + QUrl::toPercentEncoding(pathFilter));
    return QJsonDocument::fromJson(reply.body).array();
}

void clearRequests()
{
    call(Http::Method::Post, "/admin/requests/clear");
}

void injectFault(const QString &path, int status)
{
    call(Http::Method::Post, "/admin/fault",
         QJsonDocument(QJsonObject{{"path", path}, {"status", status}, {"count", 1}}).toJson());
}

// Runs the task and gives the TmdbError/CatalogueError message it failed with.
template <typename T>
QString failureOf(QCoro::Task<T> task)
{
    try {
        TestSupport::wait(std::move(task));
    } catch (const CatalogueError &e) {
        return e.message();
    }
    return QStringLiteral("<no error>");
}

} // namespace

class TestTmdbService : public QObject
{
    Q_OBJECT

    TmdbService cs{"cs-CZ"};
    TmdbService en{"en-US"};

private slots:
    void initTestCase()
    {
        if (sandbox().isEmpty())
            QSKIP("needs the sandbox");
        AppConfig::reload();
    }

    void init()
    {
        CacheService::instance().clearAll();
        clearRequests();
    }

    void detailsCarryLanguageHeadersAndAppendedParts()
    {
        const Movie movie = TestSupport::wait(cs.fetchMovieDetails(12103));
        QCOMPARE(movie.id, 12103);
        QCOMPARE(movie.title, QStringLiteral("Pelíšky"));
        QCOMPARE(movie.releaseDate, std::optional<QString>("1999-04-01"));
        QCOMPARE(movie.runtime, std::optional<int>(116));
        QCOMPARE(movie.genres, (QStringList{"Komedie", "Drama"}));
        QVERIFY(!movie.videos.isEmpty());
        QCOMPARE(movie.videos.first().value("site").toString(), QStringLiteral("YouTube"));
        QVERIFY(movie.cast.size() >= 3);
        QVERIFY(movie.posterPath && movie.posterPath->startsWith('/'));

        const QJsonArray log = requests("^/tmdb/3/movie/12103$");
        QCOMPARE(log.size(), 1);
        const QJsonObject request = log.first().toObject();
        QCOMPARE(request.value("query").toString(),
                 QStringLiteral("language=cs-CZ&append_to_response=videos,credits&include_video_language=cs,en,null"));
        QCOMPARE(request.value("headers").toObject().value("Authorization").toString(),
                 "Bearer " + AppConfig::instance().tmdbReadAccessToken);
        QCOMPARE(request.value("headers").toObject().value("Accept").toString(), QStringLiteral("application/json"));
        const QJsonArray order = request.value("headerOrder").toArray();
        int authorization = -1, accept = -1;
        for (int i = 0; i < order.size(); ++i) {
            if (order[i].toString() == QLatin1String("Authorization"))
                authorization = i;
            if (order[i].toString() == QLatin1String("Accept"))
                accept = i;
        }
        QVERIFY(authorization >= 0 && accept > authorization);

        const TvShow english = TestSupport::wait(en.fetchTvDetails(1396));
        QCOMPARE(english.name, QStringLiteral("Breaking Bad"));
        const TvShow czech = TestSupport::wait(cs.fetchTvDetails(1396));
        QCOMPARE(czech.name, QStringLiteral("Perníkový táta"));
        QCOMPARE(czech.originalName, QStringLiteral("Breaking Bad"));
        QCOMPARE(czech.seasons.size(), 5);
    }

    void trailersInCzechEnglishOrNone()
    {
        // TMDB filters videos by the request language: most films have no
        // Czech-tagged trailer, and an English one must still be found.
        const Movie english = TestSupport::wait(cs.fetchMovieDetails(550));
        const std::optional<QString> key = TmdbService::trailerKey(english.videos);
        QVERIFY(key.has_value());
        const auto trailer = std::find_if(english.videos.cbegin(), english.videos.cend(), [&key](const QJsonObject &v) {
            return v.value("key").toString() == *key;
        });
        QCOMPARE(trailer->value("iso_639_1").toString(), QStringLiteral("en"));
        QVERIFY(std::any_of(english.videos.cbegin(), english.videos.cend(),
                            [](const QJsonObject &v) { return v.value("iso_639_1").isNull(); }));
        // A Czech trailer, where there is one, still comes first.
        const Movie dubbed = TestSupport::wait(cs.fetchMovieDetails(603));
        QCOMPARE(dubbed.videos.first().value("iso_639_1").toString(), QStringLiteral("cs"));
        QCOMPARE(TmdbService::trailerKey(dubbed.videos), std::optional<QString>(dubbed.videos.first().value("key").toString()));
        QCOMPARE(TmdbService::trailerKey({QJsonObject{{"type", "Trailer"}, {"site", "Vimeo"}, {"key", "v"}},
                                          QJsonObject{{"type", "Teaser"}, {"site", "YouTube"}, {"key", "t"}}}),
                 std::nullopt);
    }

    void listsAndSearch()
    {
        const QList<Movie> popular = TestSupport::wait(cs.fetchPopularMovies());
        QCOMPARE(popular.size(), 20);
        QCOMPARE(requests("^/tmdb/3/movie/popular$").first().toObject().value("query").toString(),
                 QStringLiteral("language=cs-CZ&page=1"));
        QVERIFY(TestSupport::wait(cs.fetchPopularTv()).size() >= 10);

        const QList<Movie> found = TestSupport::wait(cs.searchMovies("pelisky"));
        QVERIFY(!found.isEmpty());
        QCOMPARE(found.first().id, 12103);

        // The query goes out exactly as typed (percent-encoded) and comes back decoded.
        const QString typed = QStringLiteral("Jáchyme, hoď ho do stroje!");
        const QList<Movie> exact = TestSupport::wait(cs.searchMovies(typed));
        QCOMPARE(exact.size(), 1);
        QCOMPARE(exact.first().title, typed);
        QCOMPARE(requests("^/tmdb/3/search/movie$").last().toObject().value("query").toString(),
                 "language=cs-CZ&query=" + typed);

        // One name, two kinds of title.
        QCOMPARE(TestSupport::wait(cs.searchMovies("Fargo")).first().id, 275);
        QCOMPARE(TestSupport::wait(cs.searchTv("Fargo")).first().id, 60622);
        QCOMPARE(TestSupport::wait(en.searchTv("perníkový táta")).first().name, QStringLiteral("Breaking Bad"));
        QVERIFY(TestSupport::wait(cs.searchTv("zzzz nic takového")).isEmpty());

        const QList<Movie> recommended = TestSupport::wait(cs.fetchMovieRecommendations(603));
        QVERIFY(!recommended.isEmpty());
        for (const Movie &m : recommended)
            QVERIFY(m.id != 603);
        QVERIFY(!TestSupport::wait(cs.fetchTvRecommendations(1399)).isEmpty());
    }

    void seasonEpisodesIncludingSpecials()
    {
        const TvShow sherlock = TestSupport::wait(cs.fetchTvDetails(19885));
        QCOMPARE(sherlock.seasons.first().value("season_number").toInt(), 0);
        QCOMPARE(sherlock.seasons.first().value("name").toString(), QStringLiteral("Speciály"));

        const QList<QJsonObject> specials = TestSupport::wait(cs.fetchSeasonEpisodes(19885, 0));
        QCOMPARE(specials.size(), 2);
        QCOMPARE(specials[1].value("name").toString(), QStringLiteral("Přízračná nevěsta"));
        QCOMPARE(specials[1].value("season_number").toInt(), 0);
        QCOMPARE(specials[1].value("episode_number").toInt(), 2);

        const QList<QJsonObject> english = TestSupport::wait(en.fetchSeasonEpisodes(19885, 1));
        QCOMPARE(english.first().value("name").toString(), QStringLiteral("A Study in Pink"));
        QCOMPARE(TestSupport::wait(cs.fetchSeasonEpisodes(1668, 3)).size(), 25);
        QCOMPARE(failureOf(cs.fetchSeasonEpisodes(19885, 9)), QStringLiteral("TMDb error: 404"));
    }

    void trendingIsCachedForSixHoursWhateverTheLanguage()
    {
        const QList<Movie> first = TestSupport::wait(cs.fetchTrendingMovies());
        QVERIFY(first.size() >= 10);
        const QList<Movie> second = TestSupport::wait(en.fetchTrendingMovies());
        QCOMPARE(requests("^/tmdb/3/trending/movie/day$").size(), 1);
        QCOMPARE(second.size(), first.size());
        QCOMPARE(second.first().title, first.first().title); // served in the language that filled it

        const auto stored = CacheService::instance().getArray(TmdbService::kTrendingMoviesKey);
        QVERIFY(stored && stored->size() == first.size());

        TestSupport::wait(cs.fetchTrendingTv());
        TestSupport::wait(cs.fetchTrendingTv());
        QCOMPARE(requests("^/tmdb/3/trending/tv/day$").size(), 1);

        CacheService::instance().clearAll();
        TestSupport::wait(cs.fetchTrendingMovies());
        QCOMPARE(requests("^/tmdb/3/trending/movie/day$").size(), 2);
    }

    void failures()
    {
        QCOMPARE(failureOf(cs.fetchMovieDetails(999999)), QStringLiteral("TMDb error: 404"));
        try {
            TestSupport::wait(cs.fetchTvDetails(999999));
            QFAIL("expected an error");
        } catch (const TmdbError &e) {
            QCOMPARE(e.status(), 404);
        }

        injectFault("^/tmdb/3/trending/tv/day$", 503);
        QCOMPARE(failureOf(cs.fetchTrendingTv()), QStringLiteral("TMDb error: 503"));
        QVERIFY(!CacheService::instance().get(TmdbService::kTrendingTvKey)); // failures are not cached

        // A 200 reply of the wrong shape fails as a whole.
        injectFault("^/tmdb/3/movie/popular$", 200);
        QVERIFY(failureOf(cs.fetchPopularMovies()).startsWith("Malformed TMDb reply"));
        injectFault("^/tmdb/3/movie/603$", 200);
        QVERIFY(failureOf(cs.fetchMovieDetails(603)).startsWith("Malformed"));

        const QByteArray token = qgetenv("LUMOVKA_TMDB_READ_ACCESS_TOKEN");
        qputenv("LUMOVKA_TMDB_READ_ACCESS_TOKEN", "eyJ.wrong.token");
        AppConfig::reload();
        QCOMPARE(failureOf(cs.searchMovies("Matrix")), QStringLiteral("TMDb error: 401"));
        QCOMPARE(TestSupport::wait(cs.fetchMovieClearLogo(12103)), std::optional<QString>());
        qputenv("LUMOVKA_TMDB_READ_ACCESS_TOKEN", token);

        const QByteArray base = qgetenv("LUMOVKA_TMDB_API_BASE");
        qputenv("LUMOVKA_TMDB_API_BASE", "http://127.0.0.1:9/tmdb/3");
        AppConfig::reload();
        try {
            TestSupport::wait(cs.fetchMovieDetails(603));
            QFAIL("expected a network error");
        } catch (const TmdbError &e) {
            QCOMPARE(e.status(), 0);
            QVERIFY(e.message().startsWith("TMDb network error: "));
        }
        QVERIFY_THROWS_EXCEPTION(TmdbError, TestSupport::wait(cs.fetchMovieClearLogo(603)));
        qputenv("LUMOVKA_TMDB_API_BASE", base);
        AppConfig::reload();
    }

    void clearLogoChoice_data()
    {
        QTest::addColumn<QByteArray>("logos");
        QTest::addColumn<QString>("expected");
        QTest::newRow("cs before en") << QByteArray(R"([{"iso_639_1":"en","file_path":"/en.png"},
                                                      {"iso_639_1":"cs","file_path":"/cs.svg"}])")
                                      << "/cs.svg";
        QTest::newRow("first cs wins") << QByteArray(R"([{"iso_639_1":"cs","file_path":"/a.svg"},
                                                       {"iso_639_1":"cs","file_path":"/b.svg"}])")
                                       << "/a.svg";
        QTest::newRow("en before null") << QByteArray(R"([{"iso_639_1":null,"file_path":"/n.svg"},
                                                        {"iso_639_1":"en","file_path":"/en.png"}])")
                                        << "/en.png";
        QTest::newRow("null only") << QByteArray(R"([{"iso_639_1":null,"file_path":"/n.svg"}])") << "/n.svg";
        QTest::newRow("other language") << QByteArray(R"([{"iso_639_1":"de","file_path":"/de.png"}])") << "";
        QTest::newRow("empty") << QByteArray("[]") << "";
    }

    void clearLogoChoice()
    {
        QFETCH(QByteArray, logos);
        QFETCH(QString, expected);
        const std::optional<QString> chosen = TmdbService::selectClearLogo(QJsonDocument::fromJson(logos).array());
        QCOMPARE(chosen.value_or(QString()), expected);
    }

    void clearLogosFromTheService()
    {
        const std::optional<QString> pelisky = TestSupport::wait(cs.fetchMovieClearLogo(12103));
        QVERIFY(pelisky && pelisky->endsWith(".svg"));
        const QJsonObject request = requests("^/tmdb/3/movie/12103/images$").first().toObject();
        QCOMPARE(request.value("query").toString(), QStringLiteral("include_image_language=cs,en,null"));

        QVERIFY(TestSupport::wait(cs.fetchMovieClearLogo(11230)).value_or("").endsWith(".svg")); // en listed first
        QVERIFY(TestSupport::wait(cs.fetchMovieClearLogo(19490)));                               // language-less logo
        QVERIFY(!TestSupport::wait(cs.fetchMovieClearLogo(52817)));                              // only a German one
        QVERIFY(!TestSupport::wait(cs.fetchMovieClearLogo(980011)));                             // no logos
        QVERIFY(!TestSupport::wait(cs.fetchMovieClearLogo(999999)));                             // 404 gives none
        QVERIFY(TestSupport::wait(cs.fetchTvClearLogo(1396)).value_or("").endsWith(".svg"));
        QVERIFY(TestSupport::wait(cs.fetchTvClearLogo(1668)).value_or("").endsWith(".png"));
    }

    void imageAddresses()
    {
        QCOMPARE(TmdbService::imageUrl(QString()), QString());
        QCOMPARE(TmdbService::imageUrl(std::optional<QString>()), QString());
        QCOMPARE(TmdbService::imageUrl("/x.jpg"), AppConfig::instance().tmdbImageBase + "w500/x.jpg");

        const Movie matrix = TestSupport::wait(cs.fetchMovieDetails(603));
        const Http::Reply poster = TestSupport::wait(Http::get(QNetworkRequest(QUrl(TmdbService::imageUrl(matrix.posterPath, "w342")))));
        QCOMPARE(poster.status, 200);
        QCOMPARE(poster.header("Content-Type"), QByteArray("image/jpeg"));
        const QImage image = QImage::fromData(poster.body);
        QCOMPARE(image.width(), 342);
        QCOMPARE(image.height(), 513);

        const Http::Reply logo = TestSupport::wait(Http::get(QNetworkRequest(
            QUrl(TmdbService::imageUrl(TestSupport::wait(cs.fetchMovieClearLogo(603)), "original")))));
        QCOMPARE(logo.status, 200);
        QCOMPARE(logo.header("Content-Type"), QByteArray("image/svg+xml"));
        QVERIFY(logo.body.contains("<svg"));

        const Movie withoutArt = TestSupport::wait(cs.fetchMovieDetails(980011));
        QVERIFY(!withoutArt.posterPath && !withoutArt.backdropPath);
        QCOMPARE(TestSupport::wait(Http::get(QNetworkRequest(QUrl(AppConfig::instance().tmdbImageBase + "w500/missing.jpg")))).status,
                 404);
    }
};

QTEST_MAIN(TestTmdbService)
#include "tst_tmdb_service.moc"
