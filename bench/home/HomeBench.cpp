// The dashboard against the sandbox (a Trakt login, a watch history):
//  1. from selecting "Domů" to the first frame with every row drawn (header,
//     continue watching, both recommendation rows, both popular rows, every
//     friend's activity), median of 5;
//  2. frame times while arrow-keying down the dashboard and along a row.
// Run: tests/harness/run-test.sh --sandbox --xvfb -- build/bench/home/home_bench
#include "InterfaceRenderer.h"
#include "AppWiring.h"
#include "BenchFrames.h"
#include "DashboardController.h"
#include "FriendsFeed.h"
#include "Navigation.h"
#include "ProfileService.h"
#include "SettingsService.h"
#include "ShellEngine.h"
#include "TraktService.h"
#include "UiTestSupport.h"
#include "UpNextController.h"
#include "WatchedService.h"

#include <QCoro/QCoroTask>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <cstdio>

namespace {
using bench::FrameStats;
using bench::findIn;
using bench::median;
using bench::recordFrames;

// Every row of the dashboard has its answer.
bool allRowsLoaded(QQuickItem *page)
{
    // Looked up anew on each call, because main polls this while the page is still being built. A
    // controller that doesn't exist yet counts as not loaded.
    auto *dashboard = page->findChild<DashboardController *>();
    auto *upNext = page->findChild<UpNextController *>();
    auto *feed = page->findChild<FriendsFeedController *>();
    return dashboard && upNext && feed && dashboard->pending() == 0 && !upNext->loading() && !feed->loading();
}

// Every friend card (at the end of the page) shows its finished text.
bool feedDrawn(QQuickItem *page)
{
    auto *feed = page->findChild<FriendsFeedController *>();
    if (!feed || feed->loading())
        return false;
    // With no friends the loop doesn't run and the feed counts as drawn. A card that isn't found
    // gives an empty text and so counts as unfinished, which is why main scrolls to the end of the
    // page before it polls this.
    for (int i = 0; i < feed->friends()->count(); ++i) {
        QQuickItem *card = findIn(page, QStringLiteral("friendCard_%1").arg(i));
        const QString text = card ? card->property("activityText").toString() : QString();
        if (text.isEmpty() || text.contains(QLatin1String("...")))
            return false;
    }
    return true;
}

// Returns only after a swap, so the window must be exposed. bench::nextFrame isn't among the using
// declarations above, so the calls in main mean this one.
void nextFrame(QQuickWindow *window)
{
    bool swapped = false;
    // Connected before the update is asked for, so the swap that answers it can't be missed.
    auto c = QObject::connect(window, &QQuickWindow::frameSwapped, [&] { swapped = true; });
    window->update();
    while (!swapped)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    // The lambda holds a reference to a local variable. Left connected, the next swap would write
    // to it after this function has returned.
    QObject::disconnect(c);
}

// Prints one line of key=value pairs. The processor time comes separately because recordFrames
// measures it, while FrameStats is worked out from the intervals alone.
void printStats(const char *name, const FrameStats &s, double cpuPerFrame)
{
    std::printf("%s frames=%d mean_ms=%.2f p95_ms=%.2f max_ms=%.2f over33=%d cpu_ms_per_frame=%.1f\n", name, s.frames,
                s.mean, s.p95, s.max, s.over33, cpuPerFrame);
}
} // namespace

// Prepares a profile and its history, loads the interface, then measures tab visits and key
// presses in the same window. Exit code 2 means that there is no sandbox and 1 that a step of the
// preparation or a wait failed. Otherwise it is 0, whatever the verdicts say.
int main(int argc, char **argv)
{
    // Drawn the way the application draws on this computer.
    lumovka::ui::setUpInterfaceRenderer();
    QGuiApplication app(argc, argv);
    // Checked before anything is stored, so a start without the sandbox leaves the profile file as
    // it is.
    if (qEnvironmentVariable("LUMOVKA_SANDBOX_BASE").isEmpty()) {
        std::fprintf(stderr, "needs the sandbox: tests/harness/run-test.sh --sandbox --xvfb -- home_bench\n");
        return 2;
    }
    qSetMessagePattern("");
    QLoggingCategory::setFilterRules("*.info=false");
    AppWiring::wire();
    QCoro::waitFor(SettingsService::instance().init());

    // A profile logged in to the sandbox's Trakt with a short history.
    QJsonArray profiles{QJsonObject{{"id", "bench"}, {"name", "Divák"}, {"createdAt", "2026-01-01T10:00:00"},
                                    {"traktUsername", "jana_novakova"}}};
    QFile f(ProfileService::instance().profilesFilePath());
    // Opening a file for writing doesn't create its directory, which may be absent on a first
    // start.
    QDir().mkpath(QFileInfo(f).absolutePath());
    if (f.open(QIODevice::WriteOnly))
        f.write(QJsonDocument(profiles).toJson());
    // Flushes the profile to disk before ProfileService::init() below, whose list must hold it:
    // first() needs at least one entry.
    f.close();
    ProfileService &profileService = ProfileService::instance();
    QCoro::waitFor(profileService.init());
    QCoro::waitFor(profileService.selectProfile(profileService.profiles().first()));
    // The same user as in the profile above, so login and profile belong together.
    const std::optional<QJsonObject> tokens = uitest::sandboxAdminReply("/admin/trakt/tokens", {{"username", "jana_novakova"}});
    if (!tokens)
        { std::fprintf(stderr, "home_bench: no Trakt login\n"); return 1; }
    TraktService::instance().setTokens(tokens->value("access_token").toString(), tokens->value("refresh_token").toString());
    WatchedService &watched = WatchedService::instance();
    // Two films are left part-way, at 0.3. Each call is awaited because the save needs the id of
    // the item just created.
    for (const int film : {27205, 603}) {
        const WatchedItem item = QCoro::waitFor(watched.createOrUpdateMovieItem("Film", film));
        QCoro::waitFor(watched.updateProgress(item.id, 1800, 0.3));
    }
    // These three episodes get no later progress save, unlike the episode of another series below,
    // which is left at 0.3.
    for (int e = 1; e <= 3; ++e) {
        const WatchedItem item = QCoro::waitFor(
            watched.createOrUpdateEpisodeItem(e, 1000 + e, 1, "Sherlock", 19885, "Díl", std::nullopt, 1.0));
        Q_UNUSED(item);
    }
    const WatchedItem episode =
        QCoro::waitFor(watched.createOrUpdateEpisodeItem(4, 2004, 1, "Hra o trůny", 1399, "Díl"));
    QCoro::waitFor(watched.updateProgress(episode.id, 900, 0.3));

    // Built after login and history are in place, so the dashboard's first load already finds
    // them.
    QQmlApplicationEngine engine;
    lumovka::shell::prepareEngine(engine);
    // Initial properties take effect only for objects created later, so this must come before
    // load().
    engine.setInitialProperties({{"firstScreen", "/home"}, {"startupError", ""}});
    engine.load(lumovka::shell::mainUrl());
    auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().first());
    if (!QTest::qWaitForWindowExposed(window))
        { std::fprintf(stderr, "home_bench: no window\n"); return 1; }
    window->requestActivate();
    QQuickItem *home = nullptr;
    if (!QTest::qWaitFor([&] { return (home = findIn(window->contentItem(), "homeScreen")) != nullptr; }, 10000))
        { std::fprintf(stderr, "home_bench: no home screen\n"); return 1; }

    // 1. "Domů" selected until every row is drawn (the library in between):
    // the rows in view with all their answers, then, scrolled to the end,
    // every friend's card.
    std::vector<double> loaded, drawn;
    // Six visits of which the first isn't counted leave five values, and the median is the third
    // smallest.
    for (int i = 0; i < 6; ++i) {
        // Leaves the dashboard first, so that setting tab 0 below is a real change. The 600 ms let
        // the other tab settle outside the measured time.
        home->setProperty("selectedTab", 2);
        QTest::qWait(600);
        QElapsedTimer clock;
        clock.start();
        home->setProperty("selectedTab", 0);
        QQuickItem *page = nullptr;
        // Polls `done` between short slices of event handling, then waits for one more frame, so
        // the measured time includes drawing what has just become ready. The 30 s limit counts
        // from the tab change and is shared by both waits of a visit.
        auto waitFor = [&](const std::function<bool()> &done) {
            while (!done()) {
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
                if (clock.elapsed() > 30000)
                    return false;
            }
            nextFrame(window);
            return true;
        };
        // The page is searched for in each poll, as it may not exist right after the tab change.
        // Once the wait succeeds, `page` is set and the steps below can use it.
        if (!waitFor([&] { return (page = findIn(window->contentItem(), "tabPage_0")) && allRowsLoaded(page); }))
            { std::fprintf(stderr, "home_bench: the rows did not load\n"); return 1; }
        const double rows = clock.nsecsElapsed() / 1e6;
        QMetaObject::invokeMethod(findIn(page, "dashboardSections"), "positionViewAtEnd");
        if (!waitFor([&] { return feedDrawn(page); }))
            { std::fprintf(stderr, "home_bench: the feed did not draw\n"); return 1; }
        if (i > 0) { // the first visit fills the image and response caches
            loaded.push_back(rows);
            // Read from the same clock as `rows`, so it contains that time: 400 ms for the rows
            // and 650 ms here mean that the scroll and the feed took 250 ms.
            drawn.push_back(clock.nsecsElapsed() / 1e6);
        }
    }
    // Lists the runs in the order of the visits, because median sorts a copy of its own.
    auto printRuns = [](const char *name, const std::vector<double> &runs) {
        std::printf("%s median=%.1f runs=[", name, median(runs));
        for (double v : runs)
            std::printf(" %.1f", v);
        std::printf(" ]\n");
    };
    printRuns("home_rows_loaded_in_view_ms", loaded);
    printRuns("home_all_rows_drawn_incl_feed_ms", drawn);
    // The last visit left the page scrolled to its end. The key presses start from the header
    // button at the top.
    QMetaObject::invokeMethod(findIn(window->contentItem(), "dashboardSections"), "positionViewAtBeginning");

    // 2. Frames while arrow-keying down the page, then along a poster row.
    QTest::qWait(1500);
    QQuickItem *button = findIn(window->contentItem(), "heroBrowseButton");
    if (!button)
        { std::fprintf(stderr, "home_bench: no header button\n"); return 1; }
    // Keeps the render loop busy, so every interval is a real frame time.
    QQmlComponent ticker(&engine);
    ticker.setData("import QtQuick\nRectangle { width: 2; height: 2; color: \"#010101\"\n"
                   "  NumberAnimation on rotation { from: 0; to: 360; duration: 1000; loops: Animation.Infinite } }",
                   QUrl());
    auto *tick = qobject_cast<QQuickItem *>(ticker.create());
    // An item without a parent item isn't part of the scene: the animation would cause no frames.
    tick->setParentItem(window->contentItem());
    button->forceActiveFocus();
    QTest::qWait(600);
    // The same window doing nothing but the ticker: what this machine draws.
    double cpu = 0;
    // The page stands still for 2 s, apart from the ticker. `cpu` is overwritten by each
    // recording, so it is printed before the next one starts. The final `true` drops the first
    // interval.
    const FrameStats idle = bench::stats(recordFrames(window, [] { QTest::qWait(2000); }, &cpu), true);
    printStats("reference_idle_page", idle, cpu);
    // Eight presses 350 ms apart record about 2.8 s. qWait handles events meanwhile, so the
    // scrolling is drawn while it is being recorded.
    const FrameStats down = bench::stats(recordFrames(window, [&] {
        for (int i = 0; i < 8; ++i) {
            QTest::keyClick(window, Qt::Key_Down);
            QTest::qWait(350);
        }
    }, &cpu), true);
    printStats("dashboard_arrow_down", down, cpu);
    QQuickItem *row = findIn(window->contentItem(), "popularMoviesRow");
    // Searched inside the row rather than in the window, so that a card of this name in another
    // row can't be taken instead.
    QQuickItem *first = row ? findIn(row, "posterCard_0") : nullptr;
    if (!first)
        { std::fprintf(stderr, "home_bench: no popular row\n"); return 1; }
    first->forceActiveFocus();
    QTest::qWait(600);
    const FrameStats along = bench::stats(recordFrames(window, [&] {
        for (int i = 0; i < 30; ++i) {
            QTest::keyClick(window, Qt::Key_Right);
            QTest::qWait(120);
        }
        // Keeps recording after the last press, so the frames of its movement are counted too.
        QTest::qWait(300);
    }, &cpu), true);
    printStats("popular_row_arrow_right", along, cpu);
    // A negative reference is printed as "-". This figure has no goal, hence "n/a".
    bench::figure("dashboard: Domů to every row drawn", median(drawn), "ms", "-", -1, "-", "n/a");
    // Passes if intervals were recorded and none was over 33 ms. The idle page's slowest frame is
    // printed beside it, to tell a slow machine from a slow dashboard.
    bench::frameFigure("dashboard, arrow keys down: slowest frame", down, "idle dashboard", idle);
    bench::frameFigure("popular row, arrow keys: slowest frame", along, "idle dashboard", idle);
    return 0;
}
