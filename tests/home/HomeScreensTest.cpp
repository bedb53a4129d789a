// The home tabs in the real window against the sandbox: the dashboard's
// header, rows, up-next cards and friends feed, the library's rows with
// their states, and the keyboard paths through them.
#include "UiTestSupport.h"

#include "DashboardController.h"
#include "LibraryController.h"
#include "TmdbService.h"
#include "TraktService.h"
#include "UpNextController.h"
#include "WatchedService.h"

using namespace uitest;

namespace {

// Records the up-next row reads: a film at a position, an episode at a
// position, or a finished episode.
void filmAt(int tmdbId, qint64 position, double progress)
{
    WatchedService &watched = WatchedService::instance();
    const WatchedItem item = QCoro::waitFor(watched.createOrUpdateMovieItem(QStringLiteral("Film"), tmdbId));
    QCoro::waitFor(watched.updateProgress(item.id, position > 0 ? std::optional<qint64>(position) : std::nullopt, progress));
}
void episodeAt(int show, int season, int episode, qint64 position, double progress)
{
    WatchedService &watched = WatchedService::instance();
    const WatchedItem item = QCoro::waitFor(watched.createOrUpdateEpisodeItem(
        episode, show * 1000 + season * 100 + episode, season, QStringLiteral("Seriál"), show, QStringLiteral("Díl")));
    QCoro::waitFor(watched.updateProgress(item.id, position > 0 ? std::optional<qint64>(position) : std::nullopt, progress));
}

int runtimeOf(int filmId)
{
    return QCoro::waitFor(TmdbService().fetchMovieDetails(filmId)).runtime.value_or(0);
}

} // namespace

class HomeScreensTest : public QObject
{
    Q_OBJECT

    Window w;
    QQuickItem *find(const QString &name) const { return w.find(name); }
    void key(Qt::Key k, Qt::KeyboardModifiers mods = Qt::NoModifier) const { w.key(k, mods); }

    void logIn()
    {
        const std::optional<QJsonObject> tokens = sandboxAdminReply("/admin/trakt/tokens", {{"username", "jana_novakova"}});
        QVERIFY(tokens);
        TraktService::instance().setTokens(tokens->value("access_token").toString(),
                                           tokens->value("refresh_token").toString());
    }

    void openHome(int tab, int width = 1280, int height = 800)
    {
        w.load("/home");
        // The pages these screens open are stand-ins here that only record
        // what was asked for; loading the window registered the real ones.
        const QString stubs = qEnvironmentVariable("LUMOVKA_SOURCE_DIR") + "/tests/";
        Navigation::instance().setRoute("/movie", QUrl::fromLocalFile(stubs + "ui/qml/DetailStub.qml"));
        Navigation::instance().setRoute("/series", QUrl::fromLocalFile(stubs + "ui/qml/DetailStub.qml"));
        Navigation::instance().setRoute("/play", QUrl::fromLocalFile(stubs + "home/qml/PlayStub.qml"));
        w.window->setVisibility(QWindow::Windowed);
        w.window->resize(width, height);
        QTRY_COMPARE(w.topName(), QStringLiteral("homeScreen"));
        w.top()->setProperty("selectedTab", tab);
        QTRY_VERIFY(find(QStringLiteral("tabPage_%1").arg(tab)));
    }

    UpNextController *upNext() const
    {
        QQuickItem *row = find("upNextRow");
        return row ? row->property("controller").value<UpNextController *>() : nullptr;
    }

    QStringList upNextCards() const
    {
        QStringList out;
        for (const UpNextCard &c : upNext()->cards()->cards())
            out << QStringLiteral("%1 %2 S%3E%4 %5%6").arg(c.kind).arg(c.tmdbId).arg(c.season).arg(c.episode)
                       .arg(c.next ? "next" : "resume").arg(c.next ? QString() : QStringLiteral(" %1").arg(c.progress, 0, 'f', 3));
        return out;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(prepareSandboxServices());
        const QString stubs = qEnvironmentVariable("LUMOVKA_SOURCE_DIR") + "/tests/";
        Navigation::instance().setRoute("/test/ordered-rows", QUrl::fromLocalFile(stubs + "home/qml/OrderedRows.qml"));
        writeProfiles(1);
        ProfileService &profiles = ProfileService::instance();
        QCoro::waitFor(profiles.init());
        QCoro::waitFor(profiles.selectProfile(profiles.profiles().first()));
        QCoro::waitFor(WatchedService::instance().init());
        // Window widths are layout widths.
        QCoro::waitFor(SettingsService::instance().setAutoUiScale(false));
    }

    void init()
    {
        QCoro::waitFor(WatchedService::instance().clearAllWatchedData());
        logIn();
    }

    void cleanup() { closeAndClearFaults(w); }

    // The header shows trending film 1, series 1, film 2, series 2 and
    // rotates; every row is filled; the friends feed describes each friend
    // and resolves a show title once for all cards; "Prohlédnout" opens the
    // title; the refresh button asks for the rows again.
    void dashboard()
    {
        const TmdbService tmdb;
        const QList<Movie> films = QCoro::waitFor(tmdb.fetchTrendingMovies());
        const QList<TvShow> shows = QCoro::waitFor(tmdb.fetchTrendingTv());
        QVERIFY(films.size() >= 2 && shows.size() >= 2);
        sandboxAdmin("/admin/requests/clear");
        openHome(0);

        QQuickItem *header = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((header = find("heroHeader")) && header->isVisible(), 15000);
        auto *heroes = header->property("heroes").value<HeroListModel *>();
        QStringList order;
        for (const HeroItem &h : heroes->items())
            order << h.type + ":" + QString::number(h.tmdbId);
        QCOMPARE(order, (QStringList{"movie:" + QString::number(films[0].id), "tv:" + QString::number(shows[0].id),
                                     "movie:" + QString::number(films[1].id), "tv:" + QString::number(shows[1].id)}));
        QCOMPARE(heroes->items()[0].genres.size() <= 3, true);
        QTRY_VERIFY_WITH_TIMEOUT(find("heroLogo")->isVisible() || find("heroTitle")->isVisible(), 5000);

        QQuickItem *page = find("tabPage_0");
        auto *dashboard = page->findChild<DashboardController *>();
        QVERIFY(dashboard);
        QTRY_COMPARE_WITH_TIMEOUT(dashboard->pending(), 0, 15000);
        QVERIFY(dashboard->recommendedMovies()->count() > 0);
        QVERIFY(dashboard->recommendedShows()->count() > 0);
        QVERIFY(dashboard->popularMovies()->count() > 0);
        QVERIFY(dashboard->popularShows()->count() > 0);

        // The feed sits at the end of the page: scroll there.
        QQuickItem *sections = find("dashboardSections");
        QMetaObject::invokeMethod(sections, "positionViewAtEnd");
        QTRY_VERIFY_WITH_TIMEOUT(find("friendCard_2"), 5000);
        // Scrolled past the header, the top bar covers the rows with the
        // page's surface; back at the top the header shows through again.
        QTRY_COMPARE(find("topBarSurface")->opacity(), 1.0);
        auto text = [&](int i) { return find(QStringLiteral("friendCard_%1").arg(i))->property("activityText").toString(); };
        QTRY_COMPARE_WITH_TIMEOUT(text(0), QStringLiteral("sleduje Game of Thrones S01E02"), 10000);
        QTRY_COMPARE(text(1), QStringLiteral("offline"));
        QTRY_COMPARE(text(2), QStringLiteral("naposledy: Game of Thrones S01E05"));
        QCOMPARE(sandboxRequests("^/trakt/shows/").size(), 1);
        QCOMPARE(findIn(find("friendCard_1"), "avatarInitial")->property("text").toString(), QStringLiteral("E"));
        QCOMPARE(findIn(find("friendCard_2"), "avatarInitial")->property("text").toString(), QStringLiteral("M"));
        w.shot("home-dashboard-feed-wide");

        // A friend's card opens the title; the offline one does nothing.
        find("friendCard_0")->forceActiveFocus();
        key(Qt::Key_Return);
        QTRY_COMPARE(w.topName(), QStringLiteral("detailStub"));
        QCOMPARE(w.top()->property("tmdbId").toInt(), 1399);
        key(Qt::Key_Escape);
        QTRY_COMPARE(w.topName(), QStringLiteral("homeScreen"));
        find("friendCard_1")->forceActiveFocus();
        key(Qt::Key_Return);
        QTest::qWait(300);
        QCOMPARE(w.topName(), QStringLiteral("homeScreen"));

        QMetaObject::invokeMethod(sections, "positionViewAtBeginning");
        QTRY_VERIFY(find("heroBrowseButton"));
        w.shot("home-dashboard-wide");
        // The header's own rotation (every 10 s) stays out of the steps
        // below, however slowly they run.
        header->setProperty("rotationInterval", 3600000);
        header->setProperty("currentIndex", 0);
        const int first = heroes->items()[0].tmdbId;
        QMetaObject::invokeMethod(header, "advance");
        QCOMPARE(header->property("currentIndex").toInt(), 1);
        find("heroBrowseButton")->forceActiveFocus();
        key(Qt::Key_Return);
        QTRY_COMPARE(w.topName(), QStringLiteral("detailStub"));
        QCOMPARE(w.top()->property("tmdbId").toInt(), shows[0].id);
        QVERIFY(first != shows[0].id);
        key(Qt::Key_Escape);
        QTRY_COMPARE(w.topName(), QStringLiteral("homeScreen"));
        // The bar's surface follows the scroll wherever the page comes back
        // to, and is gone again at the top.
        const auto scrolledShare = [&] {
            return std::clamp((sections->property("contentY").toReal() - sections->property("originY").toReal()) / 200.0, 0.0, 1.0);
        };
        QTRY_VERIFY(qAbs(find("topBarSurface")->opacity() - scrolledShare()) < 0.01);
        QMetaObject::invokeMethod(sections, "positionViewAtBeginning");
        QTRY_COMPARE(find("topBarSurface")->opacity(), 0.0);

        // "Obnovit" stands right of "Prohlédnout".
        sandboxAdmin("/admin/requests/clear");
        find("heroBrowseButton")->forceActiveFocus();
        key(Qt::Key_Right);
        QCOMPARE(w.focusedName(), QStringLiteral("heroRefresh"));
        key(Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(dashboard->pending(), 0, 15000);
        QCOMPARE(sandboxRequests("^/trakt/recommendations/").size(), 2);
        QCOMPARE(sandboxRequests("^/tmdb/3/(movie|tv)/popular").size(), 2);

        w.window->resize(799, 800);
        QTRY_COMPARE(w.top()->width(), 799.0);
        QTRY_VERIFY(!find("topBar")->isVisible());
        QTest::qWait(1500); // the backdrop at its new width
        w.shot("home-dashboard-compact");
    }

    // Continue watching: a film with 400 s left is offered, one with 200 s
    // left and one without a position are not; an episode in progress is
    // resumed; after the last episode of a season the next season's first
    // comes (specials left out), and a series in progress is not offered
    // twice. Cards open the play road.
    void upNextRow()
    {
        const int longFilm = 27205, shortLeft = 157336, noPosition = 155;
        const int runtime = runtimeOf(longFilm);
        QVERIFY(runtime > 10);
        filmAt(shortLeft, runtimeOf(shortLeft) * 60 - 200, 0.9);
        filmAt(noPosition, 0, 0.5);
        episodeAt(19885, 1, 3, 0, 1.0);    // Sherlock: the last of season 1, finished
        episodeAt(1399, 1, 1, 0, 1.0);     // Game of Thrones: finished...
        episodeAt(1399, 1, 3, 600, 0.2);   // ...and the third in progress
        filmAt(longFilm, runtime * 60 - 400, 0.9);
        openHome(0);
        QTRY_VERIFY_WITH_TIMEOUT(upNext() && !upNext()->loading(), 20000);
        const QString filmProgress = QString::number(double(runtime * 60 - 400) / (runtime * 60), 'f', 3);
        const QString episodeProgress = QString::number(600.0 / (57 * 60), 'f', 3);
        QCOMPARE(upNextCards(), (QStringList{"movie 27205 S0E0 resume " + filmProgress,
                                             "episode 1399 S1E3 resume " + episodeProgress,
                                             "episode 19885 S2E1 next"}));
        QQuickItem *nextCard = find("upNextCard_2");
        QVERIFY(findIn(nextCard, "nextBadge")->isVisible());
        QVERIFY(!findIn(nextCard, "progressBar")->isVisible());
        QCOMPARE(nextCard->property("subtitle").toString(), QStringLiteral("S2E1 • Skandál v Belgravii"));
        QVERIFY(findIn(find("upNextCard_0"), "progressBar")->isVisible());
        QCOMPARE(find("upNextCard_0")->property("subtitle").toString(), QStringLiteral("Film"));
        w.shot("home-up-next");

        nextCard->forceActiveFocus();
        key(Qt::Key_Return);
        QTRY_COMPARE(w.topName(), QStringLiteral("playStub"));
        QCOMPARE(w.top()->property("kind").toString(), QStringLiteral("episode"));
        QCOMPARE(w.top()->property("tmdbId").toInt(), 19885);
        QCOMPARE(w.top()->property("season").toInt(), 2);
        QCOMPARE(w.top()->property("episode").toInt(), 1);
    }

    // More than thirty candidates: the first thirty cards.
    void upNextCap()
    {
        for (int season = 1; season <= 4; ++season)
            for (int episode = 1; episode <= 9; ++episode)
                episodeAt(1399, season, episode, 300, 0.3);
        openHome(0);
        QTRY_VERIFY_WITH_TIMEOUT(upNext() && !upNext()->loading(), 30000);
        QCOMPARE(upNext()->cards()->count(), UpNextController::kMaxCards);
    }

    // Logged out, the library explains the film history and shows nothing
    // else.
    void libraryLoggedOut()
    {
        TraktService::instance().setTokens(std::nullopt, std::nullopt);
        openHome(2);
        auto *library = find("tabPage_2")->property("controller").value<LibraryController *>();
        QTRY_COMPARE_WITH_TIMEOUT(library->pending(), 0, 10000);
        QQuickItem *message = find("movieHistoryMessage");
        QTRY_VERIFY(message->isVisible());
        QCOMPARE(message->property("text").toString(), QStringLiteral("Nelze načíst historii filmů (chyba přihlášení)"));
        for (int order : {1, 2, 3, 4, 100, 101})
            QCOMPARE(find(QStringLiteral("libraryRow_%1").arg(order))->height(), 0.0);
        QCOMPARE(library->lists()->count(), 0);
        w.shot("home-library-logged-out");
    }

    // Logged in, every row is filled (a show watched three times is one
    // poster, list entries of kind "show" are series); a token refresh
    // requests all seven answers again.
    void libraryRows()
    {
        openHome(2);
        auto *library = find("tabPage_2")->property("controller").value<LibraryController *>();
        QTRY_COMPARE_WITH_TIMEOUT(library->pending(), 0, 15000);
        QVERIFY(!find("movieHistoryMessage")->isVisible());
        for (LibraryRow *row : {library->movieHistory(), library->showHistory(), library->movieWatchlist(),
                                library->showWatchlist(), library->movieRecommendations(), library->showRecommendations()}) {
            QCOMPARE(row->state(), LibraryRow::Ready);
            QVERIFY2(row->posters()->count() > 0, qPrintable(row->title()));
        }
        QStringList shows;
        for (const PosterItem &p : library->showHistory()->posters()->items())
            shows << p.id;
        QCOMPARE(shows.count("1396"), 1);
        QCOMPARE(library->lists()->count(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(find("traktList_na-vikend") && find("traktList_na-vikend")->height() > 0, 10000);
        w.shot("home-library-wide");

        // Tab starts at the refresh button, then the film history's cards.
        find("libraryRefresh")->forceActiveFocus();
        key(Qt::Key_Tab);
        QCOMPARE(w.focusedName(), QStringLiteral("posterCard_0"));
        QVERIFY(find("libraryRow_1")->isAncestorOf(w.focused()));
        key(Qt::Key_Tab);
        QCOMPARE(w.focusedName(), QStringLiteral("posterCard_1"));

        sandboxAdmin("/admin/requests/clear");
        QTest::ignoreMessage(QtInfoMsg, "TraktSection: Token refreshed, reloading...");
        QVERIFY(QCoro::waitFor(TraktService::instance().refreshToken()));
        QCOMPARE(library->pending(), 7);
        QTRY_COMPARE_WITH_TIMEOUT(library->pending(), 0, 15000);
        for (const char *path : {"^/trakt/sync/history/movies", "^/trakt/sync/history/shows", "^/trakt/sync/watchlist/movies",
                                 "^/trakt/sync/watchlist/shows", "^/trakt/recommendations/movies",
                                 "^/trakt/recommendations/shows", "^/trakt/users/me/lists$"})
            QVERIFY2(!sandboxRequests(path).isEmpty(), path);

        w.window->resize(799, 800);
        QTRY_COMPARE(w.top()->width(), 799.0);
        QTRY_VERIFY(!find("topBar")->isVisible());
        w.shot("home-library-compact");
    }

    // Tab visits rows by their order numbers, not by their places.
    void orderedTraversal()
    {
        w.load("/test/ordered-rows");
        QTRY_COMPARE(w.topName(), QStringLiteral("orderedRows"));
        QStringList visited;
        for (int i = 0; i < 4; ++i) {
            key(Qt::Key_Tab);
            visited << w.focusedName();
        }
        QCOMPARE(visited, (QStringList{"early_0", "early_1", "late_0", "late_1"}));
    }
};

QTEST_MAIN(HomeScreensTest)
#include "HomeScreensTest.moc"
