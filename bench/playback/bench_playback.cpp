// Playback benchmark. Prints, for the player screen with the shared engine:
//  - time from opening the screen to the first rendered frame, local file
//    and HTTP (the sandbox's media server), median of several runs, against
//    the engine alone (no video output) opening the same file;
//  - the UI thread's longest stall while playback starts;
//  - frames dropped during 30 s of 720p playback (mpv's own counters).
#include "MpvPlayer.h"
#include "PlaybackRequest.h"
#include "PlayerController.h"
#include "PlayerManager.h"
#include "SettingsService.h"
#include "TestMedia.h"
#include "UiEngine.h"
#include "VideoSurface.h"

#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickView>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <cstdio>

namespace {
// The bench plays files of this computer.
PlaybackRequest localFile(const QString &path, const QString &title)
{
    PlaybackRequest r;
    r.url = path;
    r.title = title;
    r.localFile = true;
    return r;
}
} // namespace

namespace {

double median(QList<double> v)
{
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? 0 : v[v.size() / 2];
}

void waitUntil(const std::function<bool()> &done, int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

struct StartFigures
{
    double firstFrameMs = -1;
    double longestStallMs = 0;
    double creationMs = 0; // building the screen's QML objects
};

// The engine alone (no video, no audio): when mpv has the first frame decoded.
double engineOnlyFirstFrame(const QString &url)
{
    MpvOptions options;
    options.videoOutput = QStringLiteral("null");
    options.extra = {{"ao", "null"}};
    MpvPlayer player(options);
    player.setRenderContextReady(true);
    bool shown = false;
    QObject::connect(&player, &MpvPlayer::firstFrameShown, [&] { shown = true; });
    QElapsedTimer t;
    t.start();
    QCoro::waitFor(player.open(url));
    waitUntil([&] { return shown; }, 10000);
    return shown ? double(t.nsecsElapsed()) / 1e6 : -1;
}

StartFigures openScreen(QQuickView &view, const QString &url)
{
    StartFigures f;
    auto *surface = qobject_cast<SoftwareVideoSurface *>(PlayerManager::instance().isInitialized()
                                                             ? PlayerManager::instance().controller()
                                                             : nullptr);
    const quint64 before = surface ? surface->framesRendered() : 0;
    std::atomic<qint64> firstFrameNs{-1};
    QElapsedTimer t;

    // The UI thread's stalls: gaps between ticks of a 2 ms timer.
    QElapsedTimer tick;
    qint64 lastTick = 0;
    qint64 longest = 0;
    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    probe.setInterval(2);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        const qint64 now = tick.nsecsElapsed();
        longest = std::max(longest, now - lastTick);
        lastTick = now;
    });

    QQmlComponent component(view.engine());
    component.setData("import QtQuick\nimport Lumovka.Playback\nPlayerScreen { anchors.fill: parent }\n",
                      QUrl("qrc:/bench/screen.qml"));
    auto conn = QObject::connect(&view, &QQuickWindow::frameSwapped, &view, [&] {
        auto *s = qobject_cast<SoftwareVideoSurface *>(PlayerManager::instance().isInitialized()
                                                           ? PlayerManager::instance().controller()
                                                           : nullptr);
        if (s && s->framesRendered() > before && firstFrameNs.load() < 0)
            firstFrameNs = t.nsecsElapsed();
    }, Qt::DirectConnection);

    t.start();
    tick.start();
    probe.start();
    std::unique_ptr<QQuickItem> screen(qobject_cast<QQuickItem *>(
        component.createWithInitialProperties({{"request", QVariant::fromValue(localFile(url, "Bench"))}})));
    screen->setParentItem(view.contentItem());
    f.creationMs = double(t.nsecsElapsed()) / 1e6;
    waitUntil([&] { return firstFrameNs.load() >= 0; }, 15000);
    probe.stop();
    QObject::disconnect(conn);
    f.firstFrameMs = double(firstFrameNs.load()) / 1e6;
    f.longestStallMs = double(longest) / 1e6;
    screen.reset();
    MpvPlayer *p = PlayerManager::instance().player();
    waitUntil([&] { return !p->fileLoaded(); }, 5000);
    return f;
}

QString startSandbox(QProcess &sandbox, QTemporaryDir &dir)
{
    const QString envFile = dir.filePath("sandbox.env");
    sandbox.setProgram(QStringLiteral(LUMOVKA_SANDBOX_PATH));
    sandbox.setArguments({"--env-file", envFile, "--media-dir", QStringLiteral(LUMOVKA_BUILD_PATH) + "/sandbox-media"});
    sandbox.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    sandbox.start();
    waitUntil([&] { return QFileInfo(envFile).size() > 0; }, 120000);
    QFile f(envFile);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    for (const QByteArray &line : f.readAll().split('\n')) {
        if (line.startsWith("LUMOVKA_SANDBOX_BASE="))
            return QString::fromUtf8(line.mid(21)).remove('"').remove('\'').trimmed();
    }
    return {};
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
    TestMedia::useSilentAudio();
    qputenv("LUMOVKA_TEST_ROOT", home.path().toUtf8());
    TestMedia::useSilentAudio();
    const QString local = TestMedia::chapteredClip();
    const QString hd = TestMedia::hdClip();
    if (local.isEmpty() || hd.isEmpty()) {
        std::fprintf(stderr, "ffmpeg could not make the clips\n");
        return 1;
    }
    QProcess sandbox;
    const QString base = startSandbox(sandbox, home);
    const QString http = base.isEmpty() ? QString() : base + "/media/lumovka-film.mkv";

    QCoro::waitFor(SettingsService::instance().init());
    QQuickView view;
    lumovka::ui::prepareEngine(*view.engine());
    view.resize(960, 540);
    view.show();
    waitUntil([&] { return view.isExposed(); }, 5000);

    const int runs = 7;
    std::printf("Playback start (median of %d runs; first run, which makes the engine, reported apart)\n", runs);
    for (const auto &[label, url] : {std::pair{QStringLiteral("local file"), local}, std::pair{QStringLiteral("HTTP (sandbox)"), http}}) {
        if (url.isEmpty()) {
            std::printf("  %-15s skipped (no sandbox)\n", qPrintable(label));
            continue;
        }
        QList<double> reference, screen, stalls, creation;
        double first = -1;
        for (int i = 0; i < runs; ++i) {
            reference.append(engineOnlyFirstFrame(url));
            const StartFigures f = openScreen(view, url);
            if (first < 0 && label == QLatin1String("local file"))
                first = f.firstFrameMs;
            screen.append(f.firstFrameMs);
            stalls.append(f.longestStallMs);
            creation.append(f.creationMs);
        }
        std::printf("  %-15s screen open -> first frame %7.1f ms | engine alone %7.1f ms | ratio %.2f\n",
                    qPrintable(label), median(screen), median(reference), median(screen) / median(reference));
        std::printf("  %-15s UI thread longest stall: median %.1f ms, worst %.1f ms (of which building the screen's QML: median %.1f ms)\n", "",
                    median(stalls), *std::max_element(stalls.begin(), stalls.end()), median(creation));
        if (first >= 0)
            std::printf("  %-15s first run (engine creation included): %.1f ms\n", "", first);
        const QString name = QStringLiteral("player open to first frame, ") + label;
        std::printf("FIGURE\t%s\t%.1f\tms\tthe engine alone, same clip\t%.1f\t<= 1.3x\t%s\n", qPrintable(name),
                    median(screen), median(reference), median(screen) <= 1.3 * median(reference) ? "ok" : "ABOVE");
    }

    // 30 s of 720p in a 1280x720 window.
    view.resize(1280, 720);
    QCoreApplication::processEvents();
    QQmlComponent component(view.engine());
    component.setData("import QtQuick\nimport Lumovka.Playback\nPlayerScreen { anchors.fill: parent }\n",
                      QUrl("qrc:/bench/hd.qml"));
    std::unique_ptr<QQuickItem> screen(qobject_cast<QQuickItem *>(
        component.createWithInitialProperties({{"request", QVariant::fromValue(localFile(hd, "720p"))}})));
    screen->setParentItem(view.contentItem());
    MpvPlayer *p = PlayerManager::instance().player();
    auto *surface = qobject_cast<SoftwareVideoSurface *>(PlayerManager::instance().controller());
    waitUntil([&] { return p->fileLoaded() && p->playing(); }, 10000);
    const quint64 framesBefore = surface ? surface->framesRendered() : 0;
    QElapsedTimer playing;
    playing.start();
    waitUntil([&] { return p->completed() || playing.elapsed() > 32000; }, 33000);
    const double seconds = playing.elapsed() / 1000.0;
    const qint64 decoderDrops = p->getProperty("frame-drop-count").toLongLong();
    const qint64 voDrops = p->getProperty("vo-drop-frame-count").toLongLong();
    const qint64 delayed = p->getProperty("vo-delayed-frame-count").toLongLong();
    const qint64 mistimed = p->getProperty("mistimed-frame-count").toLongLong();
    const quint64 rendered = surface ? surface->framesRendered() - framesBefore : 0;
    const double expected = 30.0 * std::min(seconds, 30.0);
    std::printf("720p, 30 fps, %.1f s played in a 1280x720 window (software surface)\n", seconds);
    std::printf("  decoder drops %lld, output drops %lld, delayed %lld, mistimed %lld\n", decoderDrops, voDrops,
                delayed, mistimed);
    std::printf("  frames drawn %llu of %.0f in the clip (ratio %.3f)\n", (unsigned long long)rendered, expected,
                expected > 0 ? rendered / expected : 0.0);
    std::printf("FIGURE\t720p for 30 s: frames not drawn\t%.0f\tframes\t-\t-\t-\tn/a\n",
                std::max(0.0, expected - double(rendered)));
    screen.reset();
    waitUntil([&] { return !p->fileLoaded(); }, 5000);
    PlayerManager::instance().shutdown();
    sandbox.terminate();
    sandbox.waitForFinished(3000);
    return 0;
}
