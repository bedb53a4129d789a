/*
 * Tests the Trakt client against the sandbox, checking both what the client returns and what the
 * server logged. Each case starts from a reset server, an empty log and a fresh login on one
 * shared client. Limits, expired tokens and refusals are set through admin routes before the call
 * under test. Tokens met on the way are collected, and the end of the run checks that none was
 * written to the captured log.
 */
#include "AppConfig.h"
#include "SettingsService.h"
#include "TraktService.h"
#include "TraktTestSupport.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <cmath>

namespace {
// Counts the logged requests whose path matches, since the log was last cleared. The sandbox does
// not list its own admin calls there.
int count(const QString &pattern)
{
    return int(Sandbox::requests(pattern).size());
}
} // namespace

class TestTraktClient : public QObject
{
    Q_OBJECT
    TraktService m_trakt;
    // Each token pair a case puts to use is added here, so that cleanupTestCase() can look for it
    // in the log.
    QStringList m_secrets;

    // Gets a new token pair for the user and gives it to the shared client in place of the old
    // one.
    void login(const QString &user = QStringLiteral("jana_novakova"))
    {
        const QJsonObject t = Sandbox::tokens(user);
        m_secrets << t.value("access_token").toString() << t.value("refresh_token").toString();
        m_trakt.setTokens(t.value("access_token").toString(), t.value("refresh_token").toString());
    }

private Q_SLOTS:
    void initTestCase()
    {
        // A failure here, and not a skip: Qt Test then runs none of the cases.
        QVERIFY2(!Sandbox::base().isEmpty(), "needs the sandbox");
        // The capture starts before the first login, so no line with a token could be missed.
        TestSupport::LogCapture::start();
        m_secrets << AppConfig::instance().traktClientSecret;
    }

    void init()
    {
        // Takes back what the last case left on the server, such as limits, lists and expired
        // tokens. It has to come before login(), which needs tokens valid after the reset.
        Sandbox::call("POST", "/admin/trakt/reset");
        Sandbox::clearRequests();
        login();
    }

    void headersAndLoggedOut()
    {
        QVERIFY(wait(m_trakt.getWatchlist("movies")).has_value());
        const QJsonObject request = Sandbox::requests("/trakt/sync/watchlist/movies").first().toObject();
        QStringList order;
        for (const QJsonValue &h : request.value("headerOrder").toArray())
            order << h.toString().toLower();
        // Only the order among these five is fixed; other headers may stand between them.
        const QStringList expected{"content-type", "trakt-api-version", "trakt-api-key", "authorization", "user-agent"};
        // Starting at -1 makes a missing header fail too: indexOf() gives -1, which is not greater
        // than any earlier position.
        int last = -1;
        for (const QString &name : expected) {
            QVERIFY2(order.indexOf(name) > last, qPrintable(order.join(",")));
            last = int(order.indexOf(name));
        }
        const QJsonObject headers = request.value("headers").toObject();
        // JSON keys are compared by case, header names are not, so the object is searched by hand.
        auto header = [&](const char *name) {
            for (auto it = headers.begin(); it != headers.end(); ++it)
                if (it.key().compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
                    return it.value().toString();
            return QString();
        };
        QVERIFY(header("User-Agent").startsWith("Lumovka/"));
        QCOMPARE(header("trakt-api-version"), QStringLiteral("2"));
        // The caller gave no limit, so 50 is the client's default.
        QCOMPARE(request.value("query").toString(), QStringLiteral("limit=50"));

        // Logged out: nothing is sent, except the public show title.
        m_trakt.setTokens(std::nullopt, std::nullopt);
        // Cleared after logging out, so the count below covers only the calls made without a
        // token.
        Sandbox::clearRequests();
        QVERIFY(wait(m_trakt.getWatchedMovies()).isEmpty());
        QVERIFY(!wait(m_trakt.getHistory("movies")));
        QVERIFY(!wait(m_trakt.createList("x")));
        // Trakt never judged this write, so it counts as Transient and not as Refused.
        QCOMPARE(wait(m_trakt.markMovieWatched(QJsonArray{QJsonObject{}})).outcome,
                 TraktWriteResult::Outcome::Transient);
        QCOMPARE(count(".*"), 0);
        // The title of a show is public, so this lookup works without a token and takes either
        // kind of id.
        QCOMPARE(wait(m_trakt.getShowTitleByIds(QJsonObject{{"tmdb", 1396}})), QStringLiteral("Breaking Bad"));
        QCOMPARE(wait(m_trakt.getShowTitleByIds(QJsonObject{{"trakt", 13992}})), QStringLiteral("Game of Thrones"));
    }

    void refreshOnUnauthorized()
    {
        // Counts refreshes from the client's side; the signal carries the new tokens.
        QSignalSpy refreshed(&m_trakt, &TraktAccount::tokenRefreshed);
        Sandbox::call("POST", "/admin/trakt/expire");
        // Two requests meet the 401 at once and share one refresh.
        auto first = m_trakt.getLists();
        // Both calls are started before either is awaited, so both go out with the expired token.
        auto second = m_trakt.getWatchlist("shows");
        QCOMPARE(wait(std::move(first)).size(), 1);
        QCOMPARE(wait(std::move(second))->size(), 1);
        QCOMPARE(count("^/trakt/oauth/token$"), 1);
        // One request that met the 401 and one repeated with the new token.
        QCOMPARE(count("^/trakt/users/me/lists$"), 2);
        QCOMPARE(refreshed.size(), 1);
        const QJsonObject tokens = refreshed.first().first().toJsonObject();
        // The refreshed pair was not issued through login(), so it has to be added to the secrets
        // here.
        m_secrets << tokens.value("access_token").toString() << tokens.value("refresh_token").toString();
        const QJsonArray lists = Sandbox::requests("^/trakt/users/me/lists$");
        // The repeated request must carry the token from the signal and not the expired one.
        QCOMPARE(lists.last().toObject().value("headers").toObject().value("Authorization").toString(),
                 "Bearer " + tokens.value("access_token").toString());
        // Trakt refuses a refresh without the registered redirect address.
        const QJsonObject refreshBody = QJsonDocument::fromJson(
            Sandbox::requests("^/trakt/oauth/token$").first().toObject().value("body").toString().toUtf8()).object();
        QCOMPARE(refreshBody.value("redirect_uri").toString(), QStringLiteral("urn:ietf:wg:oauth:2.0:oob"));

        // A refused refresh hands the 401 back and keeps the tokens.
        Sandbox::call("POST", "/admin/trakt/expire");
        // Now the refresh itself will be refused, so the 401 cannot be repaired.
        Sandbox::call("POST", "/admin/trakt/revoke-refresh");
        Sandbox::clearRequests();
        QVERIFY(wait(m_trakt.getLists()).isEmpty());
        // Without a new token the request is not repeated.
        QCOMPARE(count("^/trakt/users/me/lists$"), 1);
        // A write that ends in a 401 is Transient: the item itself was not refused.
        QCOMPARE(wait(m_trakt.markMovieWatched(QJsonArray{QJsonObject{{"ids", QJsonObject{{"trakt", 6031}}}}})).outcome,
                 TraktWriteResult::Outcome::Transient);
        // Still the one signal from the first half, so the failed refresh announced nothing.
        QCOMPARE(refreshed.size(), 1);
    }

    void rateLimit_data()
    {
        QTest::addColumn<QJsonValue>("retryAfter");
        QTest::addColumn<int>("limited");
        QTest::addColumn<int>("minWaitMs");
        QTest::addColumn<bool>("succeeds");
        QTest::addColumn<int>("requests");
        // The first request plus the allowed repeats.
        const int tries = 1 + TraktService::kMaxRateLimitRetries;
        // One 429 asking for 2 s: at least 2000 ms of waiting and two requests in all.
        QTest::newRow("retry-after 2") << QJsonValue(2) << 1 << 2000 << true << 2;
        // With no time given the client still waits, for at least a second.
        QTest::newRow("no retry-after") << QJsonValue() << 1 << 1000 << true << 2;
        // Two 429 answers and the third request served. A Retry-After of 0 asks for no pause.
        QTest::newRow("busy twice, then served") << QJsonValue(0) << 2 << 0 << true << 3;
        // As many 429 answers as there are tries: the client gives up and the list is empty.
        QTest::newRow("429 on every try returned") << QJsonValue(0) << tries << 0 << false << tries;
        // 400,000 s is more than four and a half days, so the client gives up at once after a
        // single request.
        QTest::newRow("retry-after of days not waited") << QJsonValue(400000) << 1 << 0 << false << 1;
    }

    void rateLimit()
    {
        QFETCH(QJsonValue, retryAfter);
        QFETCH(int, limited);
        QFETCH(int, minWaitMs);
        QFETCH(bool, succeeds);
        QFETCH(int, requests);
        // The limit covers only the path of the lists, so no other request can use up the count.
        Sandbox::call("POST", "/admin/trakt/rate-limit",
                      {{"count", limited}, {"retry_after", retryAfter}, {"path", "^/trakt/users/me/lists$"}});
        QElapsedTimer timer;
        timer.start();
        const QJsonArray lists = wait(m_trakt.getLists());
        QVERIFY(timer.elapsed() >= minWaitMs);
        // The upper bound catches needless waiting: the first row has to end between 2000 and 3500
        // ms.
        QVERIFY(timer.elapsed() < minWaitMs + 1500);
        // The user has one list; a call that failed gives an empty array.
        QCOMPARE(lists.size(), succeeds ? 1 : 0);
        QCOMPARE(count("^/trakt/users/me/lists$"), requests);
    }

    // Trakt counts a user's authenticated GETs whatever the token (a new
    // token does not start a new count) and answers 429 with Retry-After and
    // X-Ratelimit once the window is full; writes and other users are apart.
    void getLimitPerUser()
    {
        Sandbox::call("POST", "/admin/trakt/get-limit", {{"limit", 2}, {"window_seconds", 60}});
        // Goes past the client, which would repeat a 429 by itself and hide it. It also lets the
        // test pick the token for each request.
        const auto get = [](const QJsonObject &tokens) {
            QNetworkRequest request{QUrl(AppConfig::instance().traktApiBase + "/users/me/lists")};
            request.setRawHeader("trakt-api-version", "2");
            request.setRawHeader("trakt-api-key", AppConfig::instance().traktClientId.toUtf8());
            request.setRawHeader("Authorization", "Bearer " + tokens.value("access_token").toString().toUtf8());
            return wait(Http::send(Http::Method::Get, request, {}));
        };
        // Two different tokens of the same user, to show that they share one count.
        const QJsonObject first = Sandbox::tokens("jana_novakova");
        const QJsonObject second = Sandbox::tokens("jana_novakova");
        QCOMPARE(get(first).status, 200);
        QCOMPARE(get(second).status, 200);
        // The third GET with a limit of two: one was made with each token before it.
        const Http::Reply limited = get(first);
        QCOMPARE(limited.status, 429);
        const int retryAfter = limited.header("Retry-After").toInt();
        // The wait cannot be longer than the window of 60 s.
        QVERIFY2(retryAfter >= 1 && retryAfter <= 60, limited.header("Retry-After").constData());
        // The value of this header is itself a JSON object.
        const QJsonObject rate = QJsonDocument::fromJson(limited.header("X-Ratelimit")).object();
        QCOMPARE(rate.value("name").toString(), QStringLiteral("AUTHED_API_GET_LIMIT"));
        QCOMPARE(rate.value("limit").toInt(), 2);
        QCOMPARE(rate.value("remaining").toInt(), 0);
        // The second token has made only one request so far and is limited all the same.
        QCOMPARE(get(second).status, 429);
        QCOMPARE(get(Sandbox::tokens("martin_kral")).status, 200);
        const QJsonArray movie{QJsonObject{{"ids", QJsonObject{{"trakt", 6031}}}}};
        // The window is full for this user's reads, yet the write goes through.
        QCOMPARE(wait(m_trakt.markMovieWatched(movie)).outcome, TraktWriteResult::Outcome::Sent);

        // A reset restores Trakt's own limit.
        Sandbox::call("POST", "/admin/trakt/reset");
        // The loop makes three GETs, one more than the limit set above would have allowed.
        const QJsonObject fresh = Sandbox::tokens("jana_novakova");
        for (int i = 0; i < 3; ++i)
            QCOMPARE(get(fresh).status, 200);
    }

    void deviceFlow()
    {
        // An interval of one second keeps the polling short enough for a test.
        Sandbox::call("POST", "/admin/trakt/device-settings", {{"interval", 1}, {"expires_in", 600}});
        const std::optional<QJsonObject> code = wait(m_trakt.startDeviceFlow());
        QVERIFY(code);
        QCOMPARE(code->value("interval").toInt(), 1);
        QVERIFY(code->value("verification_url").toString().endsWith("/trakt/activate"));
        // Kept for the end of the case, where the code has been used and must be refused.
        const QString device = code->value("device_code").toString();

        // Expires-in 0 sends nothing.
        QVERIFY(!wait(m_trakt.pollDeviceFlow(device, 1, 0)));
        // The arguments after the code are the interval and the lifetime, both in seconds. With no
        // lifetime left not even the first poll is sent.
        QCOMPARE(count("/oauth/device/token"), 0);

        // Pending (400) keeps polling every interval until approved.
        QTimer::singleShot(1500, this, [code] {
            // Runs from the event loop while the polling below is being awaited, so the approval
            // comes between the polls at 1 s and 2 s.
            Sandbox::call("POST", "/admin/trakt/approve",
                          {{"user_code", code->value("user_code")}, {"username", "petr_svoboda"}});
        });
        QElapsedTimer timer;
        timer.start();
        const std::optional<QJsonObject> tokens = wait(m_trakt.pollDeviceFlow(device, 1, 30));
        QVERIFY(tokens);
        m_secrets << tokens->value("access_token").toString() << tokens->value("refresh_token").toString();
        QVERIFY(timer.elapsed() >= 1500);
        QCOMPARE(count("/oauth/device/token"), 3); // at 0 s, 1 s and 2 s
        m_trakt.setTokens(tokens->value("access_token").toString(), tokens->value("refresh_token").toString());
        // The login in init() was for another user, so this name proves that the new tokens are in
        // use.
        QCOMPARE(wait(m_trakt.getUserProfile())->value("username").toString(), QStringLiteral("petr_svoboda"));

        // Never approved: polling stops when the time is up.
        Sandbox::clearRequests();
        // Nobody approves this code, so the polling can only end by time.
        const QString pending = wait(m_trakt.startDeviceFlow())->value("device_code").toString();
        timer.restart();
        QVERIFY(!wait(m_trakt.pollDeviceFlow(pending, 1, 2)));
        // Polling lasts the full two seconds; the upper bound leaves room for a slow machine.
        QVERIFY(timer.elapsed() >= 2000 && timer.elapsed() < 4000);
        // Polls at 0 s and 1 s. None is sent once the two seconds are over.
        QCOMPARE(count("/oauth/device/token"), 2);

        // "Slow down" (429) keeps polling, less often.
        const QJsonObject slowed = *wait(m_trakt.startDeviceFlow());
        // The first poll gets the 429. It must not be taken for a refusal, or no tokens would come
        // back.
        Sandbox::call("POST", "/admin/trakt/rate-limit", {{"count", 1}, {"path", "^/trakt/oauth/device/token$"}});
        QTimer::singleShot(1000, this, [slowed] {
            Sandbox::call("POST", "/admin/trakt/approve", {{"user_code", slowed.value("user_code")}});
        });
        const std::optional<QJsonObject> late = wait(m_trakt.pollDeviceFlow(slowed.value("device_code").toString(), 1, 30));
        QVERIFY(late);
        m_secrets << late->value("access_token").toString() << late->value("refresh_token").toString();

        // An interval of 0 does not poll without pause.
        Sandbox::clearRequests();
        const QJsonObject eager = *wait(m_trakt.startDeviceFlow());
        timer.restart();
        QVERIFY(!wait(m_trakt.pollDeviceFlow(eager.value("device_code").toString(), 0, 2)));
        QVERIFY(timer.elapsed() >= 2000);
        // Without a pause there would be far more requests in two seconds. With a second between
        // them they fall at 0 s, 1 s and at most 2 s.
        QVERIFY(count("/oauth/device/token") <= 3);

        // The activation address is opened by the user: only https, or the
        // configured page.
        for (const QString &hostile : {QStringLiteral("file:///etc/passwd"), QStringLiteral("javascript:alert(1)"),
                                       QStringLiteral("http://trakt.tv.example/activate")}) {
            // A local file, a script and plain http on another host. For each of them the client
            // returns the configured page instead.
            Sandbox::call("POST", "/admin/trakt/device-settings", {{"verification_url", hostile}});
            QCOMPARE(wait(m_trakt.startDeviceFlow())->value("verification_url").toString(),
                     AppConfig::instance().traktActivationUrl);
        }
        // An https address is passed on as it came.
        Sandbox::call("POST", "/admin/trakt/device-settings", {{"verification_url", "https://trakt.tv/activate"}});
        QCOMPARE(wait(m_trakt.startDeviceFlow())->value("verification_url").toString(),
                 QStringLiteral("https://trakt.tv/activate"));

        // A refusal (418) or a used code (409) ends polling at once.
        const QJsonObject denied = *wait(m_trakt.startDeviceFlow());
        Sandbox::call("POST", "/admin/trakt/deny", {{"user_code", denied.value("user_code")}});
        timer.restart();
        // With an interval of 5 s, the bound of 2 s below shows that no second poll was waited
        // for.
        QVERIFY(!wait(m_trakt.pollDeviceFlow(denied.value("device_code").toString(), 5, 60)));
        // This code was exchanged for tokens earlier in the case, so the server reports it as
        // used.
        QVERIFY(!wait(m_trakt.pollDeviceFlow(device, 5, 60)));
        QVERIFY(timer.elapsed() < 2000);
    }

    void settingsStoreForwards()
    {
        // An instance of its own and not the singleton, so it starts without a Trakt account.
        SettingsService settings;
        // No client yet: logged out, nothing sent.
        QVERIFY(!settings.isTraktLoggedIn());
        QVERIFY(!wait(settings.getTraktWatchlist("movies")));
        // From here on the settings pass each Trakt call to the shared client.
        settings.setTraktAccount(&m_trakt);
        QVERIFY(settings.isTraktLoggedIn());
        QCOMPARE(wait(settings.getTraktStatus()), QStringLiteral("Přihlášen k Trakt"));
        // The same question is asked directly and through the settings, and both answers must be
        // equal.
        QCOMPARE(wait(settings.getTraktWatchlist("movies")), wait(m_trakt.getWatchlist("movies")));
        QCOMPARE(wait(settings.getTraktHistory("shows")), wait(m_trakt.getHistory("shows")));
        QVERIFY(wait(settings.getTraktRecommendations("movies")).has_value());
        // Forwarding may not double the request.
        QCOMPARE(count("/trakt/recommendations/movies"), 1);
        QVERIFY(wait(settings.startTraktDeviceFlow())->contains("user_code"));

        settings.logoutTrakt();
        // The logout has to reach the client itself, not just the state of the settings.
        QVERIFY(!m_trakt.isAuthenticated());
        QCOMPARE(wait(settings.getTraktStatus()), QStringLiteral("Nepřihlášen"));
    }

    void collectionsFollowPages()
    {
        // This user has a collection too large for one page.
        login("velky_divak");
        const QJsonArray movies = wait(m_trakt.getWatchedMovies());
        QCOMPARE(movies.size(), 2000);
        // Eight requests for 2000 films make 250 to a page.
        QCOMPARE(count("/trakt/sync/watched/movies"), 8);
        QCOMPARE(wait(m_trakt.getWatchedShows()).size(), 300);
        // A failing page gives nothing rather than part of the collection.
        Sandbox::call("POST", "/admin/fault", {{"path", "/trakt/sync/watched/movies"}, {"status", 500}, {"count", 2}});
        Sandbox::call("POST", "/admin/trakt/rate-limit", {{"count", 0}});
        Sandbox::clearRequests();
        // A partial list would look like a complete one to the caller, so the pages already read
        // are dropped as well.
        QVERIFY(wait(m_trakt.getWatchedMovies()).isEmpty());
    }

    void writesTellOutcome()
    {
        // Progress is kept between 1 and 100, so 0 becomes 1 and, below, 250 becomes 100.
        const QJsonObject body = TraktService::scrobbleBody(QJsonObject{{"ids", QJsonObject{{"trakt", 1}}}}, "movie", 0);
        QCOMPARE(body.value("progress").toDouble(), 1.0);
        QCOMPARE(TraktService::scrobbleBody({}, "movie", 250).value("progress").toDouble(), 100.0);
        // NaN is neither below 1 nor above 100, so comparing with the bounds alone would let it
        // through. It has to end as 1.
        QCOMPARE(TraktService::scrobbleBody({}, "movie", std::nan("")).value("progress").toDouble(), 1.0);

        const QJsonObject ids{{"ids", QJsonObject{{"trakt", 6031}}}};
        QCOMPARE(wait(m_trakt.updatePlaybackProgress(ids, "movie", 42.5)).outcome, TraktWriteResult::Outcome::Sent);
        QCOMPARE(wait(m_trakt.stopScrobble(ids, "movie", 99)).outcome, TraktWriteResult::Outcome::Sent);
        const QJsonObject unknown{{"ids", QJsonObject{{"trakt", 424242}}}};
        // Trakt does not know this id. The 404 is a final answer, so the outcome is Refused, and
        // the status is kept for the caller.
        const TraktWriteResult refused = wait(m_trakt.pauseScrobble(unknown, "movie", 10));
        QCOMPARE(refused.outcome, TraktWriteResult::Outcome::Refused);
        QCOMPARE(refused.status, 404);
        const QJsonArray scrobbles = Sandbox::received().value("scrobble").toArray();
        // The refused pause was received too, so start, stop and pause are all there.
        QCOMPARE(scrobbles.size(), 3);
        const QJsonObject first = scrobbles.first().toObject();
        QCOMPARE(first.value("path").toString(), QStringLiteral("/trakt/scrobble/start"));
        const QJsonObject sent = first.value("body").toObject();
        // The ids are sent under the name of the media type exactly as they were given.
        QCOMPARE(sent.value("movie").toObject(), ids);
        QCOMPARE(sent.value("progress").toDouble(), 42.5);
        QCOMPARE(sent.value("app_version").toString(), QStringLiteral("lumovka-1.0"));
        // The date is taken in UTC, so the time zone of the machine does not matter.
        QCOMPARE(sent.value("app_date").toString(), QDateTime::currentDateTimeUtc().date().toString(Qt::ISODate));

        // History: none recognised is a refusal even though Trakt says 201.
        QCOMPARE(wait(m_trakt.markMovieWatched(QJsonArray{QJsonObject{{"ids", QJsonObject{{"tmdb", 1}}}}})).outcome,
                 TraktWriteResult::Outcome::Refused);
        // One entry with a known episode id is enough for Sent.
        QCOMPARE(wait(m_trakt.markEpisodeWatched(QJsonArray{QJsonObject{
                          {"watched_at", "2026-01-01T10:00:00.000Z"},
                          {"ids", QJsonObject{{"trakt", 13962}, {"tmdb", 6396041}}},
                          {"season", 1},
                          {"number", 1}}}))
                     .outcome,
                 TraktWriteResult::Outcome::Sent);

        // Offline: a synthetic 500, told apart from Trakt's answers.
        const QByteArray saved = qgetenv("LUMOVKA_TRAKT_API_BASE");
        // A local port where no server is expected, so the connection fails. The reload is needed
        // for the client to see the changed variable.
        qputenv("LUMOVKA_TRAKT_API_BASE", "http://127.0.0.1:9/trakt");
        AppConfig::reload();
        const TraktWriteResult offline = wait(m_trakt.markMovieWatched(QJsonArray{QJsonObject{}}));
        // Restored before the checks, because a failing QCOMPARE leaves the function at once and
        // later cases would keep the dead address.
        qputenv("LUMOVKA_TRAKT_API_BASE", saved);
        AppConfig::reload();
        QCOMPARE(offline.outcome, TraktWriteResult::Outcome::Transient);
        // The same number as a real server error, so the outcome has to be read along with it.
        QCOMPARE(offline.status, 500);
    }

    void lookups()
    {
        // Case does not matter in a title, but as the lines below show, the year and the whole
        // title do.
        QCOMPARE(wait(m_trakt.searchMovieOnTrakt("the MATRIX", 1999))->value("trakt").toInt(), 6031);
        // Another film with the same title; the year alone decides between them.
        QCOMPARE(wait(m_trakt.searchMovieOnTrakt("The Matrix", 1993))->value("trakt").toInt(), 80000002);
        QVERIFY(!wait(m_trakt.searchMovieOnTrakt("The Matrix", 2003)));
        QVERIFY(!wait(m_trakt.searchMovieOnTrakt("The Matr", 1999)));
        QCOMPARE(wait(m_trakt.searchShowOnTrakt("Fargo", 2014))->value("tmdb").toInt(), 60622);
        // The show of that name and year exists, but a film search must not return it.
        QVERIFY(!wait(m_trakt.searchMovieOnTrakt("Fargo", 2014)));

        // The episode comes first, then the season, then the show by its TMDB or its Trakt id.
        const std::optional<QJsonObject> episode = wait(m_trakt.getEpisodeIds(2, 1, 1396, std::nullopt));
        QVERIFY(episode);
        // 5,000,000 + 1,396,000 + 42 = 6,396,042, the id the sandbox gives the second episode of
        // season 1.
        QCOMPARE(qint64(episode->value("tmdb").toDouble()), 5000000 + 1396 * 1000 + 40 + 2);
        QCOMPARE(qint64(wait(m_trakt.getEpisodeIds(2, 1, std::nullopt, 13962))->value("trakt").toDouble()),
                 13962LL * 1000 + 42);
        // There is no episode 99, so nothing is returned.
        QVERIFY(!wait(m_trakt.getEpisodeIds(99, 1, 1396, std::nullopt)));
        // A TMDB id must not be put into the path of a show; it has to be turned into a Trakt id
        // by another route.
        QCOMPARE(count("^/trakt/shows/tmdb/"), 0);
        // Titles by their TMDB id, not by a (Czech) title.
        QCOMPARE(wait(m_trakt.movieIdsByTmdb(603))->value("trakt").toInt(), 6031);
        QCOMPARE(wait(m_trakt.showIdsByTmdb(1396))->value("trakt").toInt(), 13962);
        // 1396 belongs to a show. Films and shows are numbered apart, so the film lookup finds
        // nothing.
        QVERIFY(!wait(m_trakt.movieIdsByTmdb(1396)));
        // The first search of this case was for the film of 1999, so the year has to be part of
        // the query sent.
        QVERIFY(Sandbox::requests("^/trakt/search/movie$").first().toObject().value("query").toString().contains("years=1999"));

        // Nothing being watched is an empty answer, not an empty object.
        QVERIFY(!wait(m_trakt.getUserWatching("eva_dvorakova")));
        QCOMPARE(wait(m_trakt.getUserWatching("petr_svoboda"))->value("type").toString(), QStringLiteral("episode"));
        QCOMPARE(wait(m_trakt.getUserHistoryByUsername("petr_svoboda"))->size(), 1);
        const QJsonArray friends = wait(m_trakt.getFriends());
        QCOMPARE(friends.size(), 3);
        // The friends come with their pictures.
        QVERIFY(friends.first().toObject().value("user").toObject().contains("images"));
        Sandbox::clearRequests();
        QCOMPARE(wait(m_trakt.getFriends()), friends); // cached
        QCOMPARE(count(".*"), 0);
    }

    void cachedProfileBelongsToItsAccount()
    {
        // The first call fetches the record and fills the cache.
        QCOMPARE(wait(m_trakt.getUserProfile())->value("username").toString(), QStringLiteral("jana_novakova"));
        Sandbox::clearRequests();
        QCOMPARE(wait(m_trakt.getUserProfile())->value("name").toString(), QStringLiteral("Jana Nováková"));
        // The second call was answered without a request.
        QCOMPARE(count(".*"), 0);
        // Another account's login must not get Jana's cached record.
        login("eva_dvorakova");
        const QJsonObject eva = *wait(m_trakt.getUserProfile());
        QCOMPARE(eva.value("username").toString(), QStringLiteral("eva_dvorakova"));
        // This user has no name, so Jana's record would show here. The key must be present with
        // the value null, as a missing one would be undefined and fail isNull().
        QVERIFY(eva.value("name").isNull());
    }

    void lists()
    {
        const QJsonObject film{{"ids", QJsonObject{{"tmdb", 155}}}, {"title", "The Dark Knight"}, {"year", 2008}};
        // The word "watchlist" in place of a list id leads to the route of the watchlist.
        QVERIFY(wait(m_trakt.addToList("watchlist", film, "movies")));
        const QJsonObject posted =
            QJsonDocument::fromJson(Sandbox::requests("^/trakt/sync/watchlist$").first().toObject().value("body").toString().toUtf8())
                .object();
        // The film is sent unchanged in an array named after the type, with nothing else in the
        // body.
        QCOMPARE(posted, (QJsonObject{{"movies", QJsonArray{film}}}));
        // Two films were there from the start and the new one makes three.
        QCOMPARE(wait(m_trakt.getWatchlist("movies"))->size(), 3);
        QVERIFY(wait(m_trakt.removeFromList("watchlist", film, "movies")));

        QVERIFY(wait(m_trakt.createList("Na Vánoce")));
        const QJsonArray lists = wait(m_trakt.getLists());
        // One list from the reset account and the new one, which comes last.
        QCOMPARE(lists.size(), 2);
        // Trakt gives the id as a number, while the list calls take it as text because "watchlist"
        // is allowed there too.
        const QString id = QString::number(lists.last().toObject().value("ids").toObject().value("trakt").toInteger());
        QVERIFY(wait(m_trakt.addToList(id, QJsonObject{{"ids", QJsonObject{{"tmdb", 1399}}}}, "shows")));
        QCOMPARE(wait(m_trakt.getListItems(id)).size(), 1);
        QVERIFY(wait(m_trakt.removeFromList(id, QJsonObject{{"ids", QJsonObject{{"tmdb", 1399}}}}, "shows")));
        QCOMPARE(count("/trakt/users/me/lists/" + id + "/items/remove"), 1);
        QVERIFY(wait(m_trakt.deleteList(id)));
        // The list is already gone, so a second deletion reports failure.
        QVERIFY(!wait(m_trakt.deleteList(id)));

        // A free account has two lists: the third is refused with its own text.
        QVERIFY(wait(m_trakt.createList("Druhý")));
        // One list is left from the start and "Druhý" is the second, so this one goes over the
        // limit.
        const TraktListResult third = wait(m_trakt.createList("Třetí"));
        QVERIFY(!third);
        QVERIFY(third.accountLimit());
        // When the account limit is the cause, its own text wins over the one passed in.
        QCOMPARE(third.message("Chyba při vytváření seznamu."), QString::fromUtf8(TraktListResult::kAccountLimitText));
        // Any other failure gives the caller's text, shown here with a 500. The extra parentheses
        // keep the macro from splitting at the comma inside the braces.
        QCOMPARE((TraktListResult{false, 500}.message("Chyba při přidávání.")), QStringLiteral("Chyba při přidávání."));
        QCOMPARE(wait(m_trakt.getRecommendations("movies"))->size(), 4);
        QCOMPARE(wait(m_trakt.getHistory("movies"))->size(), 4);
    }

    void cleanupTestCase()
    {
        // Stopped first, so that the checks do not add lines while the captured ones are read.
        TestSupport::LogCapture::stop();
        for (const QString &secret : std::as_const(m_secrets)) {
            // Each line contains the empty string, so an empty entry would fail the check without
            // any leak.
            if (secret.isEmpty())
                continue;
            // The failure message shows at most the first 80 characters of the line.
            for (const QString &line : std::as_const(TestSupport::LogCapture::lines()))
                QVERIFY2(!line.contains(secret), qPrintable("a secret reached the log: " + line.left(80)));
        }
    }
};

// No window is needed, only the event loop that timers and requests run on.
QTEST_GUILESS_MAIN(TestTraktClient)
#include "tst_trakt_client.moc"
