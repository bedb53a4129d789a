// The road from a poster to the player against the sandbox, in the real
// window, driven by keys:
//  1. activating a poster (a recommendation on Kolja's page) until the film
//     page it opens is drawn with its details, its logo and the colours of
//     its poster: five different films on their first visit, then one film
//     five times more (its answers and pictures cached);
//  2. "Přehrát" until the stream selection is drawn in place (the film's
//     details, the file host's search, the ranking, the panel's slide), the
//     stream cache emptied before each run, for each file host;
//  3. the first stream chosen until its first video frame is on screen
//     (the link, the resume check, the watched record, the player page, the
//     engine), for each file host.
// Each figure is the median of 5 runs (the stream runs after one that is
// left out), with the median of each step and its share.
// Run: tests/harness/run-test.sh --sandbox --xvfb -- build/bench/media/media_bench
#include "InterfaceRenderer.h"
#include "BenchFrames.h"
#include "MpvPlayer.h"
#include "PlayRoad.h"
#include "PlayerManager.h"
#include "PlayerProgressTracker.h"
#include "ProfileService.h"
#include "SettingsService.h"
#include "StreamSearchService.h"
#include "TestMedia.h"
#include "UiTestSupport.h"
#include "VideoSurface.h"
#include "WatchedService.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QLoggingCategory>

#include <cstdio>
#include <functional>
#include <map>
#include <vector>

namespace {
using bench::findIn;
using bench::median;
using bench::nextFrame;

// Measures how long a user waits between a film's poster and moving video, by sending keys to the
// real window and polling the interface until each expected change has come. A Bench method
// describes its wait as an ordered list of steps, Run stamps the moment each one holds, and Figure
// collects the runs and prints medians and shares. The order of calls matters: frameRun starts
// from the stream dialog that dialogRun leaves open, and has to return to the film page before the
// next round. Polling happens on the thread that also runs the interface's events.
QString loadAverage()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    // Without a readable load file the report shows a question mark instead, so the bench itself
    // still runs.
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("?");
    // Keeps the first three space-separated fields: "0.52 0.58 0.59 1/389 4211" becomes "0.52 0.58
    // 0.59".
    return QString::fromLatin1(f.readAll()).section(QLatin1Char(' '), 0, 2);
}

// Spins the event loop by hand until done() holds. The condition is tested before the clock, so
// one that already holds returns true without processing an event. False means the time ran out,
// and the caller decides whether that matters.
bool waitFor(const std::function<bool()> &done, int timeoutMs = 30000)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > timeoutMs)
            return false;
        // This call handles what is pending for at most about 5 ms and does not sleep when nothing
        // is, so a change is noticed soon after the event that caused it.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// One timed run: named steps, each done when its condition first holds
// (checked in order, every few milliseconds), then the next swapped frame.
struct Run
{
    struct Step
    {
        Step(const char *n, std::function<bool()> d) : name(QString::fromUtf8(n)), done(std::move(d)) {}
        QString name;
        std::function<bool()> done;
        // Milliseconds since the run's start, not since the step before; -1 until the step is
        // reached. Figure::add turns these stamps into durations.
        double at = -1;
    };
    std::vector<Step> steps;
    double total = -1;

    // Runs start() and waits for the steps in turn, all within one shared timeout. Returns false,
    // with total still -1, when a step does not come; such a run must not be added to a Figure.
    bool measure(QQuickWindow *window, const std::function<void()> &start, int timeoutMs = 30000)
    {
        QElapsedTimer clock;
        clock.start();
        // The clock is already running here, so work done directly inside the key press counts
        // towards the first step.
        start();
        size_t next = 0;
        const bool ok = waitFor([&] {
            // A step's condition is not called before the steps ahead of it have held, so it may
            // use what they stored. Several steps can pass in one poll, and the later ones then
            // show a duration near zero.
            while (next < steps.size() && steps[next].done())
                steps[next++].at = clock.nsecsElapsed() / 1e6;
            return next == steps.size();
        }, timeoutMs);
        if (!ok) {
            // After a timeout next is still below steps.size(), because reaching the end would
            // have made the wait succeed; the index is therefore valid.
            std::fprintf(stderr, "media_bench: step \"%s\" did not come\n", qPrintable(steps[next].name));
            return false;
        }
        // The last condition only says that the state is right. Waiting for a frame afterwards
        // puts the drawing of that state into the total.
        nextFrame(window);
        total = clock.nsecsElapsed() / 1e6;
        return true;
    }
};

// The runs of one measurement. All runs added to the same Figure need the same steps in the same
// order, since times are matched to names by index.
struct Figure
{
    explicit Figure(QString n = {}) : name(std::move(n)) {}
    QString name;
    std::vector<double> totals;
    std::vector<QString> stepNames;
    std::vector<std::vector<double>> stepTimes; // per step, its own duration per run

    void add(const Run &run)
    {
        // The first run supplies the names and fixes the number of rows, with one more for the
        // closing frame that has no Step of its own.
        if (stepNames.empty()) {
            for (const auto &s : run.steps)
                stepNames.push_back(s.name);
            stepNames.push_back(QStringLiteral("frame on screen"));
            stepTimes.resize(stepNames.size());
        }
        // Turns stamps into durations by subtracting the previous stamp. Stamps of 40, 100 and 130
        // ms with a total of 146 ms give 40, 60, 30 and, for the frame, 16 ms.
        double before = 0;
        for (size_t i = 0; i < run.steps.size(); ++i) {
            stepTimes[i].push_back(run.steps[i].at - before);
            before = run.steps[i].at;
        }
        stepTimes.back().push_back(run.total - before);
        totals.push_back(run.total);
    }

    void print() const
    {
        std::printf("%s: median %.0f ms, runs [", qPrintable(name), median(totals));
        for (double v : totals)
            std::printf(" %.0f", v);
        std::printf(" ]\n");
        // Shares are taken of the sum of the step medians, not of the median total. The two can
        // differ, because each median may come from another run; using the sum makes the shares
        // add up to 100 % apart from rounding. Medians of 30 and 90 ms print as 25 % and 75 %.
        double sum = 0;
        for (const auto &t : stepTimes)
            sum += median(t);
        for (size_t i = 0; i < stepNames.size(); ++i) {
            const double m = median(stepTimes[i]);
            std::printf("    %-44s %7.0f ms  %3.0f %%\n", qPrintable(stepNames[i]), m, sum > 0 ? 100.0 * m / sum : 0.0);
        }
        // The same median as a tab-separated line. The dashes and "n/a" fill the columns for a
        // reference, its value, a limit and a verdict, which this figure does not have.
        std::printf("FIGURE\t%s\t%.0f\tms\t-\t-\t-\tn/a\n", qPrintable(name), median(totals));
        std::fflush(stdout);
    }
};

// Drives the window and reads its state. The window must be set before any other member is used.
// The page on top is looked up anew at each call, since every navigation changes it, so a caller
// that needs a certain page keeps its pointer.
class Bench
{
public:
    QQmlApplicationEngine engine;
    QQuickWindow *window = nullptr;

    QObject *navigator() const { return window->property("navigator").value<QObject *>(); }
    QQuickItem *top() const { return navigator()->property("currentItem").value<QQuickItem *>(); }
    QQuickItem *find(const QString &name) const { return top() ? findIn(top(), name) : nullptr; }
    bool busy() const { return navigator()->property("busy").toBool(); }
    void key(Qt::Key k) const { QTest::keyClick(window, k); }

    // The innermost stream selection level (null when none is open).
    QQuickItem *streamDialog() const
    {
        // The walk visits a parent before its children and overwrites the match each time, so a
        // level nested inside another one wins. It is a std::function because the lambda has to
        // call itself.
        QQuickItem *last = nullptr;
        std::function<void(QQuickItem *)> walk = [&](QQuickItem *i) {
            if (i->objectName() == QLatin1String("streamSelectDialog"))
                last = i;
            for (QQuickItem *c : i->childItems())
                walk(c);
        };
        walk(window->contentItem());
        return last;
    }

    bool openFilm(int id)
    {
        // A refused navigation is reported at once instead of using up the timeout below.
        if (!Navigation::instance().open(QStringLiteral("/movie"), {{"tmdbId", id}}))
            return false;
        return waitFor([&] {
            // There may be no page on top, or one without details, while the navigation is under
            // way; both count as not ready yet.
            QObject *d = top() ? top()->property("details").value<QObject *>() : nullptr;
            return !busy() && d && d->property("loaded").toBool();
        });
    }

    // Escape until the page on top is `page` again.
    bool backTo(QQuickItem *page)
    {
        // A single Escape is sent, so one key press must be enough to leave the page on top.
        key(Qt::Key_Escape);
        // Waiting for the navigator to be idle as well keeps the next run from starting in the
        // middle of this transition.
        return waitFor([&] { return top() == page && !busy(); }, 15000);
    }

    // 1. A poster of the recommendation row until the page it opens is drawn.
    bool posterRun(QQuickItem *opener, int card, Figure &figure)
    {
        QQuickItem *poster = findIn(opener, QStringLiteral("posterCard_%1").arg(card));
        if (!poster)
            return false;
        // Return goes to the item with focus, so the poster needs it before the run, and the
        // navigator should be idle. Both happen before the clock starts and are not measured.
        poster->forceActiveFocus();
        waitFor([&] { return !busy(); });
        // The steps share these pointers: the first step fills them in and the later ones use them
        // without a check, which the fixed order of the steps allows.
        QQuickItem *page = nullptr;
        QObject *details = nullptr;
        QObject *colors = nullptr;
        Run run;
        run.steps = {
            {"page pushed", [&] {
                 // The opener stays on top until the navigation takes effect, so it is ruled out
                 // explicitly; it is a film page too and would pass the name test.
                 page = top() != opener && top() && top()->objectName() == QLatin1String("movieDetailScreen") ? top() : nullptr;
                 if (page) {
                     details = page->property("details").value<QObject *>();
                     colors = page->property("colors").value<QObject *>();
                 }
                 return page != nullptr;
             }},
            {"details", [&] { return details->property("loaded").toBool(); }},
            {"logo", [&] {
                 // Three outcomes end this step: the film has no logo, its picture is loaded, or
                 // loading it failed. Counting the failure keeps a broken picture from running
                 // into the timeout.
                 if (details->property("logoPending").toBool())
                     return false;
                 if (details->property("logoUrl").toString().isEmpty())
                     return true;
                 QQuickItem *logo = findIn(page, QStringLiteral("titleLogo"));
                 const int status = logo ? logo->property("status").toInt() : 0;
                 return status == 1 || status == 3; // Image.Ready, Image.Error
             }},
            {"colours", [&] {
                 // Without artwork there is nothing to take colours from, so the step passes
                 // without them.
                 return colors->property("valid").toBool() || details->property("artworkUrl").toString().isEmpty();
             }},
        };
        if (!run.measure(window, [&] { key(Qt::Key_Return); }))
            return false;
        figure.add(run);
        return backTo(opener);
    }

    // 2. "Přehrát" until the first stream selection level is drawn in place.
    bool dialogRun(QQuickItem *page, const QString &title, const QString &year, Figure &figure)
    {
        StreamSearchService::clearMovieCache(title, year);
        QQuickItem *play = findIn(page, QStringLiteral("playButton"));
        auto *road = page->property("flow").value<QObject *>()->property("road").value<PlayRoad *>();
        if (!play || !road)
            return false;
        // Focus is set before the clock starts, so that Return presses this button.
        play->forceActiveFocus();
        bool found = false;
        // Connected before the key is sent, so the signal cannot be missed however early it comes.
        auto c = QObject::connect(road, &PlayRoad::choiceReady, [&] { found = true; });
        QQuickItem *dialog = nullptr;
        Run run;
        run.steps = {
            {"film details and file search", [&] { return found; }},
            {"ranking", [&] {
                 // Looked up at each poll, because the dialog may not exist yet. The next step
                 // searches inside the item found here.
                 dialog = streamDialog();
                 return dialog && dialog->property("shown").toBool();
             }},
            {"panel slid in", [&] {
                 QQuickItem *panel = findIn(dialog, QStringLiteral("streamPanel"));
                 // The scene position includes transforms still in effect, while x() does not.
                 // They agree within half a pixel once nothing shifts the panel: with x() at 880
                 // and a shift of 120 left, the scene says 1000 and the step waits.
                 return panel && qAbs(panel->mapToScene(QPointF(0, 0)).x() - panel->x()) < 0.5;
             }},
        };
        const bool ok = run.measure(window, [&] { key(Qt::Key_Return); });
        // The lambda refers to a local variable, so the connection has to end before this method
        // returns, whether the run succeeded or not.
        QObject::disconnect(c);
        if (ok)
            figure.add(run);
        return ok;
    }

    // 3. The first stream until its first video frame is on screen; then
    // back to the page.
    bool frameRun(QQuickItem *page, Figure &figure)
    {
        QQuickItem *dialog = streamDialog();
        QQuickItem *row = dialog ? findIn(dialog, QStringLiteral("streamRow_0")) : nullptr;
        if (!row)
            return false;
        row->forceActiveFocus();
        bool engineFrame = false, surfaceFrame = false;
        QMetaObject::Connection engine, surface;
        // An engine left from an earlier run can be connected now. Before the first playback there
        // may be none, and the engine step below connects as soon as there is one.
        if (MpvPlayer *p = PlayerManager::instance().isInitialized() ? PlayerManager::instance().player() : nullptr)
            engine = QObject::connect(p, &MpvPlayer::firstFrameShown, [&] { engineFrame = true; });
        // A handed-over frame counts only once the engine has reported its first one. Since
        // engineFrame stays true from then on, later frames cannot reset the result.
        surface = QObject::connect(SurfaceNotifier::instance(), &SurfaceNotifier::frameAvailable,
                                   [&] { surfaceFrame = engineFrame; });
        Run run;
        run.steps = {
            {"link, resume check, record, player page", [&] {
                 // Nothing here answers a resume dialog, so a visible one holds this step until
                 // the timeout. The caller removes the film's watched record before each round for
                 // that reason.
                 if (QQuickItem *dlg = findIn(page, QStringLiteral("resumeDialog")); dlg && dlg->isVisible())
                     return false;
                 return top() && top()->objectName() == QLatin1String("playerScreen");
             }},
            {"engine: first frame decoded", [&] {
                 if (!engine && PlayerManager::instance().isInitialized())
                     engine = QObject::connect(PlayerManager::instance().player(), &MpvPlayer::firstFrameShown,
                                               [&] { engineFrame = true; });
                 return engineFrame;
             }},
            {"surface: frame handed over", [&] { return surfaceFrame; }},
        };
        const bool ok = run.measure(window, [&] { key(Qt::Key_Return); });
        // Both lambdas refer to locals of this method, so they are disconnected before any of the
        // returns below.
        QObject::disconnect(engine);
        QObject::disconnect(surface);
        if (!ok)
            return false;
        figure.add(run);
        if (!backTo(page))
            return false;
        // The next round starts by deleting this film's watched record; waiting for the tracker to
        // stop keeps that from happening while playback is still being tracked.
        return waitFor([] { return !PlayerProgressTracker::instance().isTracking(); }, 15000);
    }
};

// Removes the film's watched record if it has one, and blocks until that is done. A film without a
// record is left as it is.
void forgetFilm(int id)
{
    WatchedService &watched = WatchedService::instance();
    if (const auto item = QCoro::waitFor(watched.getMovieWatchedItem(id)))
        QCoro::waitFor(watched.removeWatchedItem(item->id));
}
} // namespace

int main(int argc, char **argv)
{
    // Drawn the way the application draws on this computer.
    lumovka::ui::setUpInterfaceRenderer();
    QGuiApplication app(argc, argv);
    // Checked before any setting or profile is touched. A missing sandbox ends with code 2,
    // failures later on with 1.
    if (qEnvironmentVariable("LUMOVKA_SANDBOX_BASE").isEmpty()) {
        std::fprintf(stderr, "needs the sandbox: tests/harness/run-test.sh --sandbox --xvfb -- media_bench\n");
        return 2;
    }
    qSetMessagePattern("");
    QLoggingCategory::setFilterRules("*.info=false");
    std::printf("machine load (1, 5, 15 min) at the start: %s\n", qPrintable(loadAverage()));
    TestMedia::useSilentAudio();
    if (!uitest::prepareSandboxServices())
        { std::fprintf(stderr, "media_bench: no sandbox\n"); return 1; }
    SettingsService &settings = SettingsService::instance();
    QCoro::waitFor(settings.setWebshareCredentials("tester", "heslo123"));
    QCoro::waitFor(settings.setAutoUiScale(false));

    // The profile file has to be in place before ProfileService::init() below, as the bench then
    // selects the first profile the service reports. The watched records are initialised last,
    // with a profile already chosen.
    QJsonArray profiles{QJsonObject{{"id", "bench"}, {"name", "Divák"}, {"createdAt", "2026-01-01T10:00:00"}}};
    QFile f(ProfileService::instance().profilesFilePath());
    QDir().mkpath(QFileInfo(f).absolutePath());
    if (f.open(QIODevice::WriteOnly))
        f.write(QJsonDocument(profiles).toJson());
    f.close();
    ProfileService &profileService = ProfileService::instance();
    QCoro::waitFor(profileService.init());
    QCoro::waitFor(profileService.selectProfile(profileService.profiles().first()));
    QCoro::waitFor(WatchedService::instance().init());

    Bench b;
    lumovka::shell::prepareEngine(b.engine);
    // Initial properties apply when the root object is created, so they must be set before load().
    b.engine.setInitialProperties({{"firstScreen", "/home"}, {"startupError", ""}});
    b.engine.load(lumovka::shell::mainUrl());
    // If loading failed, the list of root objects is empty and value(0) gives null, which the
    // check below catches.
    b.window = qobject_cast<QQuickWindow *>(b.engine.rootObjects().value(0));
    if (!b.window || !QTest::qWaitForWindowExposed(b.window))
        { std::fprintf(stderr, "media_bench: no window\n"); return 1; }
    b.window->setVisibility(QWindow::Windowed);
    b.window->resize(1280, 800);
    b.window->requestActivate();
    // Only a warning: the runs go on with an inactive window.
    if (!QTest::qWaitForWindowActive(b.window))
        std::fprintf(stderr, "media_bench: the window is not active\n");

    // 1. Kolja's recommendations: five films on their first visit, then
    // the first of them again.
    if (!b.openFilm(11230))
        { std::fprintf(stderr, "media_bench: Kolja's page did not load\n"); return 1; }
    // This page stays below the film pages opened from it, and each poster run ends by checking
    // that this very item is on top again.
    QQuickItem *kolja = b.top();
    // Card 4 is the highest index the loop below uses.
    if (!waitFor([&] { return findIn(kolja, QStringLiteral("posterCard_4")) != nullptr; }))
        { std::fprintf(stderr, "media_bench: no recommendations\n"); return 1; }
    Figure firstVisit{QStringLiteral("poster to film page drawn, first visit")};
    Figure again{QStringLiteral("poster to film page drawn, again")};
    for (int card = 0; card < 5; ++card)
        if (!b.posterRun(kolja, card, firstVisit))
            { std::fprintf(stderr, "media_bench: poster %d failed\n", card); return 1; }
    // Card 0 was opened in the loop above, so its data has been fetched once before these runs.
    for (int i = 0; i < 5; ++i)
        if (!b.posterRun(kolja, 0, again))
            { std::fprintf(stderr, "media_bench: poster again failed\n"); return 1; }
    firstVisit.print();
    again.print();

    // 2 and 3, for each file host, on Pelíšky.
    if (!b.openFilm(12103))
        { std::fprintf(stderr, "media_bench: Pelíšky's page did not load\n"); return 1; }
    QQuickItem *film = b.top();
    const std::pair<StorageProvider, const char *> hosts[] = {{StorageProvider::Webshare, "Webshare"},
                                                              {StorageProvider::Prehrajto, "Prehrajto"}};
    for (const auto &[provider, name] : hosts) {
        QCoro::waitFor(settings.setActiveProvider(provider));
        Figure dialog{QStringLiteral("Přehrát to stream dialog drawn, %1").arg(QLatin1String(name))};
        Figure frame{QStringLiteral("stream chosen to first video frame, %1").arg(QLatin1String(name))};
        Figure warmDialog, warmFrame; // the first run (left out) warms the engine up
        // Round 0 goes into the figures that are not printed; rounds 1 to 5 give the five runs of
        // each median.
        for (int i = 0; i < 6; ++i) {
            forgetFilm(12103);
            Figure &d = i == 0 ? warmDialog : dialog;
            Figure &fr = i == 0 ? warmFrame : frame;
            if (!b.dialogRun(film, QStringLiteral("Pelíšky"), QStringLiteral("1999"), d))
                { std::fprintf(stderr, "media_bench: %s: no stream dialog\n", name); return 1; }
            if (!b.frameRun(film, fr))
                { std::fprintf(stderr, "media_bench: %s: no first frame\n", name); return 1; }
        }
        dialog.print();
        frame.print();
    }
    // The last round leaves a watched record behind too.
    forgetFilm(12103);
    std::printf("machine load (1, 5, 15 min) at the end: %s\n", qPrintable(loadAverage()));
    // Shut down while the window and the application object still exist, not during their
    // destruction.
    PlayerManager::instance().shutdown();
    return 0;
}
