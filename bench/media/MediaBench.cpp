// Timings of the road from a poster to the player, in the application's
// window against a private sandbox (median of 5, each on another film so
// no reply or image comes from a cache):
//  1. opening the film page until it is drawn with details, logo and the
//     colours of its poster (with when each of the three arrived);
//  2. "Přehrát" until the stream dialog shows its list, for each provider
//     (the search of the file host with an empty cache);
//  3. choosing a stream until the player shows its first video frame (with
//     when the player page took over).
#include "AppWiring.h"
#include "Navigation.h"
#include "PlayerController.h"
#include "PlayerManager.h"
#include "SettingsService.h"
#include "ShellEngine.h"
#include "StreamSearchService.h"
#include "TestMedia.h"
#include "WatchedService.h"

#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

bool waitUntil(const std::function<bool()> &done, int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
    }
    return true;
}

QQuickItem *findIn(QQuickItem *root, const QString &name)
{
    if (root->objectName() == name)
        return root;
    for (QQuickItem *c : root->childItems())
        if (QQuickItem *hit = findIn(c, name))
            return hit;
    return nullptr;
}

// Starts the sandbox and takes over its addresses.
bool startSandbox(QProcess &sandbox, const QString &dir)
{
    const QString envFile = dir + "/sandbox.env";
    sandbox.setProgram(QStringLiteral(LUMOVKA_SANDBOX_PATH));
    sandbox.setArguments({"--env-file", envFile, "--media-dir", QStringLiteral(LUMOVKA_BUILD_PATH) + "/sandbox-media"});
    sandbox.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    sandbox.start();
    if (!waitUntil([&] { return QFileInfo(envFile).size() > 0; }, 120000))
        return false;
    QFile f(envFile);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray &line : f.readAll().split('\n')) {
        const int eq = line.indexOf('=');
        if (eq > 0)
            qputenv(line.left(eq).constData(), QByteArray(line.mid(eq + 1)).replace('"', "").replace('\'', "").trimmed());
    }
    return true;
}

struct Window
{
    QQmlApplicationEngine engine;
    QQuickWindow *window = nullptr;
    QObject *stack() const { return window->property("navigator").value<QObject *>(); }
    QQuickItem *top() const { return stack()->property("currentItem").value<QQuickItem *>(); }
    QString topName() const { return top() ? top()->objectName() : QString(); }
    // Milliseconds of `clock` at the first frame swapped after now.
    double nextFrame(const QElapsedTimer &clock)
    {
        bool swapped = false;
        auto c = QObject::connect(window, &QQuickWindow::frameSwapped, [&] { swapped = true; });
        window->update();
        waitUntil([&] { return swapped; }, 5000);
        QObject::disconnect(c);
        return clock.nsecsElapsed() / 1e6;
    }
};

QQuickItem *innermostDialog(QQuickItem *root)
{
    QList<QQuickItem *> found;
    std::function<void(QQuickItem *)> walk = [&](QQuickItem *i) {
        if (i->objectName() == QLatin1String("streamSelectDialog"))
            found.append(i);
        for (QQuickItem *c : i->childItems())
            walk(c);
    };
    walk(root);
    return found.isEmpty() ? nullptr : found.last();
}
} // namespace

int main(int argc, char **argv)
{
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    QGuiApplication app(argc, argv);
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + "/data").toUtf8());
    qputenv("XDG_CACHE_HOME", (home.path() + "/cache").toUtf8());
    qputenv("LUMOVKA_TEST_ROOT", home.path().toUtf8());
    TestMedia::useSilentAudio();
    QProcess sandbox;
    if (!startSandbox(sandbox, home.path())) {
        std::fprintf(stderr, "the sandbox did not start\n");
        return 1;
    }
    AppWiring::wire();
    QCoro::waitFor(SettingsService::instance().init());
    QCoro::waitFor(SettingsService::instance().setWebshareCredentials("tester", "heslo123"));
    QCoro::waitFor(WatchedService::instance().switchProfile(home.path() + "/profile"));

    Window w;
    lumovka::shell::prepareEngine(w.engine);
    w.engine.setInitialProperties({{"firstScreen", QString()}, {"startupError", QString()}});
    w.engine.load(lumovka::shell::mainUrl());
    w.window = qobject_cast<QQuickWindow *>(w.engine.rootObjects().value(0));
    if (!w.window)
        return 1;
    w.window->setVisibility(QWindow::Windowed);
    w.window->resize(1280, 800);
    QTest::qWaitForWindowExposed(w.window);
    Navigation::instance().reset("/info");
    waitUntil([&] { return !w.stack()->property("busy").toBool(); }, 5000);

    const QList<QPair<int, QString>> films{{12103, "Pelíšky"}, {11230, "Kolja"}, {19481, "Obecná škola"},
                                           {20536, "Musíme si pomáhat"}, {13078, "Vratné lahve"}};

    // 1. The film page.
    std::vector<double> drawn, detailsAt, logoAt, colorsAt;
    for (const auto &[id, title] : films) {
        QElapsedTimer clock;
        clock.start();
        Navigation::instance().open("/movie", {{"tmdbId", id}});
        QQuickItem *page = w.top();
        QObject *details = page->property("details").value<QObject *>();
        QObject *colors = page->property("colors").value<QObject *>();
        double d = -1, l = -1, c = -1;
        waitUntil([&] {
            if (d < 0 && details->property("loaded").toBool())
                d = clock.nsecsElapsed() / 1e6;
            if (l < 0 && !details->property("logoPending").toBool())
                l = clock.nsecsElapsed() / 1e6;
            if (c < 0 && colors->property("valid").toBool())
                c = clock.nsecsElapsed() / 1e6;
            QQuickItem *logo = findIn(page, "titleLogo");
            const bool logoShown = details->property("logoUrl").toString().isEmpty()
                                   || (logo && logo->property("status").toInt() == 1);
            return d >= 0 && l >= 0 && c >= 0 && logoShown;
        }, 20000);
        drawn.push_back(w.nextFrame(clock));
        detailsAt.push_back(d);
        logoAt.push_back(l);
        colorsAt.push_back(c);
        Navigation::instance().back();
        waitUntil([&] { return !w.stack()->property("busy").toBool(); }, 5000);
    }
    std::printf("Film page, open -> drawn with details, logo and colours (median of 5): %.0f ms\n", median(drawn));
    std::printf("  details at %.0f ms, logo address at %.0f ms, colours at %.0f ms\n", median(detailsAt),
                median(logoAt), median(colorsAt));

    // 2. and 3. "Přehrát" -> stream dialog -> first frame.
    for (const StorageProvider provider : {StorageProvider::Webshare, StorageProvider::Prehrajto}) {
        QCoro::waitFor(SettingsService::instance().setActiveProvider(provider));
        std::vector<double> dialog, playerPage, firstFrame;
        for (const auto &[id, title] : films) {
            Navigation::instance().open("/movie", {{"tmdbId", id}});
            waitUntil([&] { return !w.stack()->property("busy").toBool(); }, 5000);
            QQuickItem *page = w.top();
            QObject *details = page->property("details").value<QObject *>();
            waitUntil([&] { return details->property("loaded").toBool(); }, 20000);
            StreamSearchService::clearMovieCache(title, details->property("yearText").toString());
            QObject *flow = page->property("flow").value<QObject *>();

            QElapsedTimer clock;
            clock.start();
            QMetaObject::invokeMethod(flow, "start");
            QQuickItem *dlg = nullptr;
            waitUntil([&] {
                dlg = innermostDialog(page);
                return dlg && dlg->property("shown").toBool();
            }, 30000);
            dialog.push_back(w.nextFrame(clock));

            // The best-ranked file.
            QQuickItem *row = findIn(dlg, "streamRow_0");
            clock.restart();
            QMetaObject::invokeMethod(row, "activate");
            waitUntil([&] { return w.topName() == QLatin1String("playerScreen"); }, 30000);
            playerPage.push_back(clock.nsecsElapsed() / 1e6);
            auto *ctl = w.top()->property("controller").value<PlayerController *>();
            waitUntil([&] { return ctl && ctl->position() > 0.0; }, 30000);
            firstFrame.push_back(w.nextFrame(clock));
            QMetaObject::invokeMethod(w.top(), "closed");
            waitUntil([&] { return w.topName() == QLatin1String("movieDetailScreen"); }, 10000);
            waitUntil([&] { return !PlayerManager::instance().player()->fileLoaded(); }, 10000);
            Navigation::instance().back();
            waitUntil([&] { return !w.stack()->property("busy").toBool(); }, 5000);
        }
        const char *name = provider == StorageProvider::Webshare ? "Webshare" : "Prehrajto";
        std::printf("%s: \"Přehrát\" -> stream dialog shown (empty cache, median of 5): %.0f ms\n", name, median(dialog));
        std::printf("%s: stream chosen -> first video frame (median of 5): %.0f ms (player page at %.0f ms)\n", name,
                    median(firstFrame), median(playerPage));
    }
    PlayerManager::instance().shutdown();
    sandbox.terminate();
    sandbox.waitForFinished(3000);
    return 0;
}
