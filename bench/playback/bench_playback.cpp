// Playback benchmark. Prints, for the player screen with the shared engine:
//  - time from opening the screen to the first rendered frame, local file
//    and HTTP (the sandbox's media server), median of several runs, against
//    the engine alone (no video output) opening the same file;
//  - the UI thread's longest stall while playback starts;
//  - frames dropped during 30 s of 720p playback (mpv's own counters).
#include "InterfaceRenderer.h"
#include "MpvPlayer.h"
#include "PlaybackRequest.h"
#include "PlayerController.h"
#include "PlayerManager.h"
#include "SettingsService.h"
#include "TestMedia.h"
#include "UiEngine.h"
#include "PlaybackTimeline.h"
#include "VideoSurface.h"

#include <QCoro/QCoroTask>
#include <QBackingStore>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPainter>
#include <QGuiApplication>
#include <QProcess>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickView>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <mpv/render.h>

namespace {
// The bench plays files of this computer.
PlaybackRequest localFile(const QString &path, const QString &title)
{
    // Compares how soon the player screen shows a film's first frame with how soon the bare engine
    // does, then plays a longer clip and counts the frames that were drawn. For each source the
    // same clip goes through engineDecodeOnly, engineFirstFramePresented and openScreen in turn,
    // and main reduces the collected times to medians and a ratio. The page openings share the
    // engine held by PlayerManager, whose frame counter runs on, so frames are counted as
    // differences and each opening waits for the previous file to be unloaded.
    PlaybackRequest r;
    r.url = path;
    r.title = title;
    r.localFile = true;
    return r;
}
} // namespace

namespace {

// Works on its own copy, so the caller's list keeps its order. An empty list gives 0, and an even
// count gives the upper of the two middle values: 4, 5, 7, 9 gives 7.
double median(QList<double> v)
{
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? 0 : v[v.size() / 2];
}

// Runs the event loop (sleeping between events, so the engine's and the
// scene graph's threads keep the cores) until done() or the timeout.
void waitUntil(const std::function<bool()> &done, int timeoutMs)
{
    // A condition that already holds returns at once. Nothing tells the caller whether the
    // condition or the timeout ended the wait, so callers look at their own variables afterwards.
    if (done())
        return;
    QEventLoop loop;
    QTimer check;
    check.setTimerType(Qt::PreciseTimer);
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    // The loop is also the timer's context object, so a timeout that has not fired yet is dropped
    // when the loop goes out of scope.
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    // The condition is tested about once a millisecond. Where that would blur a figure, the time
    // is taken inside the callback and not after the wait.
    check.start(1);
    loop.exec();
}

// openScreen subtracts this clock's value from the player's own marks, so both have to count from
// the same origin.
qint64 monotonicNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

struct StartFigures
{
    double firstFrameMs = -1;
    double longestStallMs = 0;
    double creationMs = 0; // pushing the page: building its QML objects
    QList<QPair<QString, double>> steps; // the player's own stamps, ms since the push
};

// The engine decoding alone (no video output, no audio): when mpv has the
// first frame decoded. Shown for comparison with earlier runs.
double engineDecodeOnly(const QString &url, bool localFile)
{
    MpvOptions options;
    options.videoOutput = QStringLiteral("null");
    options.extra = {{"ao", "null"}};
    MpvPlayer player(options);
    // No render context is made here, as the null output draws nothing; the player is told that
    // one is ready all the same.
    player.setRenderContextReady(true);
    bool shown = false;
    // Connected before open(), so a first frame that comes while opening is still noticed.
    QObject::connect(&player, &MpvPlayer::firstFrameShown, [&] { shown = true; });
    QElapsedTimer t;
    t.start();
    QCoro::waitFor(player.open(url, localFile));
    waitUntil([&] { return shown; }, 10000);
    // The figure includes the opening itself; -1 means that no frame came within 10 seconds.
    return shown ? double(t.nsecsElapsed()) / 1e6 : -1;
}

// The engine alone to its first frame on screen: the same engine and
// software renderer the player uses, driven directly, the frame put into a
// plain window (no Qt Quick, no page) and flushed to the X server. No audio
// output. The same end point as the player's figure.
struct EngineWindow
{
    QWindow window;
    // The store is bound to the window above it. Members are built in order and destroyed in
    // reverse, so the window exists for as long as the store does; keep this order.
    QBackingStore store{&window};
};

// Returns the milliseconds from open() to the flushed frame, or -1 if the context cannot be made
// or no frame arrives within 10 seconds. The window belongs to the caller and is reused from run
// to run.
double engineFirstFramePresented(const QString &url, bool localFile, EngineWindow &out)
{
    MpvOptions options;
    options.extra = {{"ao", "null"}};
    MpvPlayer player(options);
    mpv_render_context *ctx = nullptr;
    mpv_render_param create[] = {{MPV_RENDER_PARAM_API_TYPE, const_cast<char *>(MPV_RENDER_API_TYPE_SW)},
                                 {MPV_RENDER_PARAM_INVALID, nullptr}};
    if (mpv_render_context_create(&ctx, player.handle(), create) < 0)
        return -1;
    // mpv takes a plain function pointer, so the lambda cannot capture and the flag has to be
    // static. It is atomic because mpv may call from a thread of its own, and the callback only
    // sets it because the render API must not be called from there.
    static std::atomic_bool wake;
    // The flag outlives a call, so a wake-up left from the previous run is cleared.
    wake = false;
    mpv_render_context_set_update_callback(ctx, [](void *) { wake = true; }, nullptr);
    player.setRenderContextReady(true);

    QElapsedTimer t;
    t.start();
    // Started but not awaited, so that frames can be drawn while the file is still opening.
    // Waiting here would move the first drawing to after the end of the opening.
    QCoro::Task<void> opening = player.open(url, localFile);
    double presented = -1;
    waitUntil([&] {
        // Taking the flag resets it, so the context is queried once per wake-up. A wake-up can
        // also come without a new picture, and only the frame bit leads to drawing.
        if (!wake.exchange(false) || !(mpv_render_context_update(ctx) & MPV_RENDER_UPDATE_FRAME))
            return false;
        const QSize box = out.window.size();
        const QSize video = player.videoSize();
        // The frame is rendered at window size at most and never above the video's own size. In a
        // 960x540 box, a 1280x720 video is rendered at 960x540 and a 640x480 one stays 640x480.
        // While the size is unknown, the box is used.
        const QSize target = video.isEmpty() ? box : video.scaled(box, Qt::KeepAspectRatio).boundedTo(video);
        QImage frame(target, QImage::Format_RGBX8888);
        int size[2] = {target.width(), target.height()};
        // The row length comes from the image, since it may be padded. Format_RGBX8888 and "rgb0"
        // both mean four bytes per pixel, the last one unused, so the two must be changed
        // together.
        size_t stride = size_t(frame.bytesPerLine());
        // Zero tells mpv not to wait for the frame's display time; such a wait would be added to
        // the measured start.
        int block = 0;
        mpv_render_param params[] = {{MPV_RENDER_PARAM_SW_SIZE, size},
                                     {MPV_RENDER_PARAM_SW_FORMAT, const_cast<char *>("rgb0")},
                                     {MPV_RENDER_PARAM_SW_STRIDE, &stride},
                                     {MPV_RENDER_PARAM_SW_POINTER, frame.bits()},
                                     {MPV_RENDER_PARAM_BLOCK_FOR_TARGET_TIME, &block},
                                     {MPV_RENDER_PARAM_INVALID, nullptr}};
        // A failed render leaves the wait running, and the next wake-up tries again.
        if (mpv_render_context_render(ctx, params) < 0)
            return false;
        const QRect all(QPoint(), box);
        out.store.resize(box);
        out.store.beginPaint(all);
        {
            QPainter painter(out.store.paintDevice());
            painter.fillRect(all, Qt::black);
            // Smaller videos are enlarged only here, while painting: 640x480 becomes 720x540 in a
            // 960x540 box, with a black bar of 120 pixels on either side.
            const QSize shown = target.scaled(box, Qt::KeepAspectRatio);
            painter.drawImage(QRect(QPoint((box.width() - shown.width()) / 2, (box.height() - shown.height()) / 2), shown),
                              frame);
        }
        out.store.endPaint();
        out.store.flush(all);
        // Taken right after the flush, so the polling interval of the wait adds nothing at the
        // end.
        presented = double(t.nsecsElapsed()) / 1e6;
        return true;
    }, 10000);
    // The opening must have finished before the context goes, and the context must be freed before
    // the player, which is destroyed on return.
    QCoro::waitFor(std::move(opening));
    mpv_render_context_free(ctx);
    return presented;
}

// The player as the user opens it: the page pushed onto a page stack with
// the shell's page transition, over the page that opened it.
const char *const kStack = R"(
import QtQuick
import QtQuick.Controls
StackView {
    anchors.fill: parent
    initialItem: Rectangle { color: "#1c1b1f" }
    readonly property var easeInOut: [0.42, 0.0, 0.58, 1.0, 1.0, 1.0]
    pushEnter: Transition {
        NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 400; easing.type: Easing.BezierSpline; easing.bezierCurve: easeInOut }
        NumberAnimation { property: "scale"; from: 0.92; to: 1; duration: 400; easing.type: Easing.BezierSpline; easing.bezierCurve: easeInOut }
    }
    pushExit: Transition { PauseAnimation { duration: 400 } }
    function openPlayer(request) {
        return push("qrc:/qt/qml/Lumovka/Playback/qml/PlayerScreen.qml", { request: request })
    }
    function closePlayer() { pop(null, StackView.Immediate) }
}
)";

// Opens the player page once, times it, closes it again and returns once the file is unloaded. The
// first call in a process may also create the shared engine, which is why main keeps that one
// apart.
StartFigures openScreen(QQuickView &view, QQuickItem *stack, const PlaybackRequest &request)
{
    StartFigures f;
    // Before the first opening there is no engine and therefore no surface; the count below then
    // starts at 0.
    auto *surface = qobject_cast<SoftwareVideoSurface *>(PlayerManager::instance().isInitialized()
                                                             ? PlayerManager::instance().controller()
                                                             : nullptr);
    // The surface counts across openings, so a new frame shows as a count above this value, not
    // above zero.
    const quint64 before = surface ? surface->framesRendered() : 0;
    // Qt Quick can emit frameSwapped on its render thread, and the direct connection below runs
    // the lambda there, while this thread reads the value.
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
        // A busy thread delays the tick, which widens the gap: ticks at 2, 4 and 39 ms give a
        // longest stall of 35 ms. The timer's own interval is included, so about 2 ms is the
        // floor.
        longest = std::max(longest, now - lastTick);
        lastTick = now;
    });

    auto conn = QObject::connect(&view, &QQuickWindow::frameSwapped, &view, [&] {
        // Looked up at each frame, because the engine may come into being during this opening.
        auto *s = qobject_cast<SoftwareVideoSurface *>(PlayerManager::instance().isInitialized()
                                                           ? PlayerManager::instance().controller()
                                                           : nullptr);
        // A swapped window frame counts only when the video surface has rendered something new, so
        // the page's own frames before the video are passed over. The test for a negative value
        // keeps the first match.
        if (s && s->framesRendered() > before && firstFrameNs.load() < 0)
            firstFrameNs = t.nsecsElapsed();
    }, Qt::DirectConnection);

    // The player's marks are absolute times and need this start point; the other figures use the
    // relative timer started next to it.
    const qint64 pushedAt = monotonicNs();
    t.start();
    tick.start();
    probe.start();
    QVariant page;
    // Runs the stack's function directly and comes back when the page has been built and pushed.
    // No timer tick can arrive meanwhile, so the building time is part of the first gap the probe
    // sees.
    QMetaObject::invokeMethod(stack, "openPlayer", Q_RETURN_ARG(QVariant, page),
                              Q_ARG(QVariant, QVariant::fromValue(request)));
    f.creationMs = double(t.nsecsElapsed()) / 1e6;
    waitUntil([&] { return firstFrameNs.load() >= 0; }, 15000);
    probe.stop();
    QObject::disconnect(conn);
    f.firstFrameMs = double(firstFrameNs.load()) / 1e6;
    f.longestStallMs = double(longest) / 1e6;
    // Turns absolute marks into times since the push: a mark 85,000,000 ns after pushedAt becomes
    // 85 ms.
    for (const auto &[step, ns] : PlaybackTimeline::marks())
        f.steps.append({step, double(ns - pushedAt) / 1e6});
    QMetaObject::invokeMethod(stack, "closePlayer");
    MpvPlayer *p = PlayerManager::instance().player();
    // The engine is shared, so the next measurement should not begin while this file is still
    // loaded.
    waitUntil([&] { return !p->fileLoaded(); }, 5000);
    return f;
}

// Starts the sandbox and returns its base address, or an empty string if none can be read. The
// process writes its settings into the given file, and the wait ends when that file has content or
// after two minutes. Process and directory belong to the caller and have to outlive the use of the
// server.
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
        // The prefix is 21 characters long, including the equals sign. Quotes around the value are
        // removed, so it can be joined with a path directly.
        if (line.startsWith("LUMOVKA_SANDBOX_BASE="))
            return QString::fromUtf8(line.mid(21)).remove('"').remove('\'').trimmed();
    }
    return {};
}

} // namespace

int main(int argc, char **argv)
{
    // Drawn the way the application draws on this computer.
    lumovka::ui::setUpInterfaceRenderer();
    QGuiApplication app(argc, argv);
    // The engine's and the app's own lines would bury the figures; QML
    // errors (a page that cannot be made) are shown.
    static const bool all = qEnvironmentVariableIsSet("BENCH_PLAYBACK_LOG");
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &text) {
        // Unless the log is asked for, a message must be a warning or worse and start with the
        // address of a QML source. "data:" is among them because the page stack below is loaded
        // from such an address.
        if (all || (type != QtDebugMsg && type != QtInfoMsg && (text.startsWith("qrc:") || text.startsWith("data:"))))
            std::fprintf(stderr, "%s\n", qPrintable(text));
    });
    // The home and settings paths are redirected before the first service is used, so the bench
    // works on a temporary directory and not on the user's own settings.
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
    // An empty address marks the HTTP source as unavailable; its rows are then skipped and the
    // local ones still run.
    const QString http = base.isEmpty() ? QString() : base + "/media/lumovka-film.mkv";

    QCoro::waitFor(SettingsService::instance().init());
    QQuickView view;
    lumovka::ui::prepareEngine(*view.engine());
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    // The QML text has to be percent-encoded: its colour "#1c1b1f" would otherwise start a
    // fragment and cut the source off there.
    view.setSource(QUrl(QStringLiteral("data:text/plain,") + QString::fromUtf8(QUrl::toPercentEncoding(kStack))));
    QQuickItem *stack = view.rootObject();
    if (!stack) {
        std::fprintf(stderr, "the page stack could not be made\n");
        return 1;
    }
    view.resize(960, 540);
    view.show();
    waitUntil([&] { return view.isExposed(); }, 5000);
    EngineWindow engineWindow;
    // The same size as the player's view, so both sides of the comparison scale the video to the
    // same area.
    engineWindow.window.resize(960, 540);
    engineWindow.window.show();
    // Both windows are waited for before timing, so that making them visible is not part of a
    // figure.
    waitUntil([&] { return engineWindow.window.isExposed(); }, 5000);

    // An odd number makes the median the time of an actual run, the fourth of seven after sorting.
    const int runs = 7;
    std::printf("Playback start (median of %d runs; the first opening, which makes the engine, reported apart)\n", runs);
    for (const auto &[label, url] : {std::pair{QStringLiteral("local file"), local}, std::pair{QStringLiteral("HTTP (sandbox)"), http}}) {
        if (url.isEmpty()) {
            std::printf("  %-15s skipped (no sandbox)\n", qPrintable(label));
            continue;
        }
        const bool isLocal = label == QLatin1String("local file");
        PlaybackRequest request;
        request.url = url;
        request.title = QStringLiteral("Bench");
        request.localFile = isLocal;
        QList<double> reference, decodeOnly, screen, stalls, creation;
        QStringList stepOrder;
        QHash<QString, QList<double>> steps;
        double first = -1;
        // The first opening makes the engine: reported apart, not counted.
        if (isLocal)
            first = openScreen(view, stack, request).firstFrameMs;
        for (int i = 0; i < runs; ++i) {
            // The three measurements alternate within each round, so a change in the machine's
            // load affects them alike instead of falling on one of them.
            decodeOnly.append(engineDecodeOnly(url, isLocal));
            reference.append(engineFirstFramePresented(url, isLocal, engineWindow));
            const StartFigures f = openScreen(view, stack, request);
            screen.append(f.firstFrameMs);
            stalls.append(f.longestStallMs);
            creation.append(f.creationMs);
            for (const auto &[step, ms] : f.steps) {
                // The hash has no useful order, so the names are also kept in a list, each once,
                // and sorted by their median time before printing.
                if (!stepOrder.contains(step))
                    stepOrder.append(step);
                steps[step].append(ms);
            }
        }
        std::printf("  %-15s screen open -> first frame %7.1f ms | engine alone to its first frame shown %7.1f ms | ratio %.2f\n",
                    qPrintable(label), median(screen), median(reference), median(screen) / median(reference));
        std::printf("  %-15s engine decoding alone (no output) %.1f ms\n", "", median(decodeOnly));
        std::printf("  %-15s UI thread longest stall: median %.1f ms, worst %.1f ms (pushing the page: median %.1f ms)\n", "",
                    median(stalls), *std::max_element(stalls.begin(), stalls.end()), median(creation));
        if (first >= 0)
            std::printf("  %-15s first run (engine creation included): %.1f ms\n", "", first);
        std::printf("  %-15s the player's steps, ms after the push (median):\n", "");
        std::sort(stepOrder.begin(), stepOrder.end(), [&](const QString &a, const QString &b) {
            return median(steps[a]) < median(steps[b]);
        });
        for (const QString &step : std::as_const(stepOrder))
            std::printf("  %-15s   %7.1f  %s\n", "", median(steps[step]), qPrintable(step));
        const QString name = QStringLiteral("player open to first frame, ") + label;
        // The verdict uses the unrounded medians: with a reference of 100 ms, 130 ms is still "ok"
        // and 131 ms is "ABOVE".
        std::printf("FIGURE\t%s\t%.1f\tms\tthe engine alone to its first frame shown, same clip\t%.1f\t<= 1.3x\t%s\n",
                    qPrintable(name), median(screen), median(reference),
                    median(screen) <= 1.3 * median(reference) ? "ok" : "ABOVE");
    }

    // 30 s of 720p in a 1280x720 window.
    view.resize(1280, 720);
    // Lets the new window size be handled before the page is built into it.
    QCoreApplication::processEvents();
    QQmlComponent component(view.engine());
    component.setData("import QtQuick\nimport Lumovka.Playback\nPlayerScreen { anchors.fill: parent }\n",
                      QUrl("qrc:/bench/hd.qml"));
    // The created object has no owner, so the smart pointer holds it. Giving it a parent item
    // below only places it in the scene.
    std::unique_ptr<QQuickItem> screen(qobject_cast<QQuickItem *>(
        component.createWithInitialProperties({{"request", QVariant::fromValue(localFile(hd, "720p"))}})));
    screen->setParentItem(view.contentItem());
    MpvPlayer *p = PlayerManager::instance().player();
    auto *surface = qobject_cast<SoftwareVideoSurface *>(PlayerManager::instance().controller());
    waitUntil([&] { return p->fileLoaded() && p->playing(); }, 10000);
    // The counter already holds the frames of the earlier openings and of this start, so only the
    // difference from here on is used.
    const quint64 framesBefore = surface ? surface->framesRendered() : 0;
    QElapsedTimer playing;
    playing.start();
    // Ends with the clip or after 32 seconds of waiting; the outer limit of 33 seconds lies above
    // that, so the inner condition decides.
    waitUntil([&] { return p->completed() || playing.elapsed() > 32000; }, 33000);
    const double seconds = playing.elapsed() / 1000.0;
    const qint64 decoderDrops = p->getProperty("frame-drop-count").toLongLong();
    const qint64 voDrops = p->getProperty("vo-drop-frame-count").toLongLong();
    const qint64 delayed = p->getProperty("vo-delayed-frame-count").toLongLong();
    const qint64 mistimed = p->getProperty("mistimed-frame-count").toLongLong();
    const quint64 rendered = surface ? surface->framesRendered() - framesBefore : 0;
    // The clip has 30 frames a second and the bench counts at most 30 seconds of it: 12.5 s
    // expects 375 frames, 31.2 s expects 900 and not 936.
    const double expected = 30.0 * std::min(seconds, 30.0);
    std::printf("720p, 30 fps, %.1f s played in a 1280x720 window (software surface)\n", seconds);
    std::printf("  decoder drops %lld, output drops %lld, delayed %lld, mistimed %lld\n", decoderDrops, voDrops,
                delayed, mistimed);
    std::printf("  frames drawn %llu of %.0f in the clip (ratio %.3f)\n", (unsigned long long)rendered, expected,
                expected > 0 ? rendered / expected : 0.0);
    // The surface may render more often than the clip has frames, so the difference is held at
    // zero: 893 of 900 gives 7, while 905 gives 0.
    std::printf("FIGURE\t720p for 30 s: frames not drawn\t%.0f\tframes\t-\t-\t-\tn/a\n",
                std::max(0.0, expected - double(rendered)));
    // The page goes first and its file is unloaded before the shared engine is shut down, so the
    // engine does not end beneath a page still using it. After the shutdown the player pointer
    // must not be used.
    screen.reset();
    waitUntil([&] { return !p->fileLoaded(); }, 5000);
    PlayerManager::instance().shutdown();
    sandbox.terminate();
    // Gives the sandbox up to three seconds to end before its process object is destroyed.
    sandbox.waitForFinished(3000);
    return 0;
}
