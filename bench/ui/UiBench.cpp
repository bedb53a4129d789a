// Interface timings in a real window:
//  1. start-up to the first interactive frame of the profile selection
//     (median of 5), against an empty window loaded the same way;
//  2. frame times while arrow-keying along a row of 40 posters, against the
//     same window animating one rectangle.
// Run under a display: xvfb-run -a -s "-screen 0 1280x800x24" ui_bench
#include "InterfaceRenderer.h"
#include "BenchFrames.h"
#include "ProfileService.h"
#include "SettingsService.h"
#include "ShellEngine.h"

#include <QCoro/QCoroTask>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QLoggingCategory>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {
using bench::FrameStats;
using bench::findIn;
using bench::median;
using bench::recordFrames;
using bench::stats;

// Milliseconds until the first frame after `ready` holds.
template <typename Ready>
double timeToInteractiveFrame(QQuickWindow *window, QElapsedTimer &clock, Ready ready)
{
    // Each call handles the pending events for at most 5 ms and returns early when none are left,
    // so this polls `ready` between short slices instead of blocking in an event loop.
    while (!ready())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    // Listening starts only after `ready` holds, so frames swapped earlier, while the page was
    // still loading, do not count.
    bool swapped = false;
    auto c = QObject::connect(window, &QQuickWindow::frameSwapped, [&] { swapped = true; });
    // A still scene may have nothing left to draw; without this request no further swap need come
    // and the loop below would keep waiting.
    window->update();
    while (!swapped)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    // The lambda refers to the local `swapped`, and the window outlives this call, so the
    // connection must go before returning.
    QObject::disconnect(c);
    // The caller started the clock before building its engine, so the result covers the whole
    // start: 250,000,000 ns gives 250.0 ms.
    return clock.nsecsElapsed() / 1e6;
}

// Each run builds its own engine and window. The result is computed before the locals are
// destroyed, so tearing them down is not part of the time.
double startProfiles()
{
    QElapsedTimer clock;
    clock.start();
    QQmlApplicationEngine engine;
    lumovka::shell::prepareEngine(engine);
    // Initial properties are applied while the root object is being created, so they have to be
    // set before load().
    engine.setInitialProperties({{"firstScreen", "/profiles"}, {"startupError", ""}});
    engine.load(lumovka::shell::mainUrl());
    auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().first());
    return timeToInteractiveFrame(window, clock, [&] {
        QQuickItem *card = findIn(window->contentItem(), "addProfileCard");
        QQuickItem *page = findIn(window->contentItem(), "profileSelectionScreen");
        return card && page && !page->property("loading").toBool() && card->isVisible();
    });
}

// Takes the same steps as startProfiles(), including prepareEngine(), so the two times differ by
// the content loaded and not by the engine's set-up.
double startEmptyWindow()
{
    QElapsedTimer clock;
    clock.start();
    QQmlApplicationEngine engine;
    lumovka::shell::prepareEngine(engine);
    engine.loadData("import QtQuick\nWindow { visible: true; width: 1280; height: 800; color: \"black\"\n"
                    "  Rectangle { objectName: \"ready\"; width: 100; height: 100 } }");
    auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().first());
    return timeToInteractiveFrame(window, clock, [&] { return findIn(window->contentItem(), "ready") != nullptr; });
}

const char *kRowPage = R"(
import QtQuick
import Lumovka.Ui
FocusScope {
    objectName: "benchRow"
    Rectangle { anchors.fill: parent; color: "black" }
    // Keeps the render loop busy, so every interval is a real frame time.
    Rectangle { width: 2; height: 2; color: "#010101"; NumberAnimation on rotation { from: 0; to: 360; duration: 1000; loops: Animation.Infinite } }
    HorizontalPosterList {
        objectName: "row"
        y: 200; x: 32; width: parent.width - 64
        posters: PosterListModel {
            Component.onCompleted: { const l = []; for (let i = 0; i < 40; ++i) l.push({ id: "m" + i, title: "Film " + i, posterPath: "", type: "show" }); setFromVariantList(l) }
        }
    }
})";

// The yardstick for the poster row: one rectangle moving 1000 px in 3 s, about 5.6 px per frame at
// 60 Hz.
const char *kAnimatedPage = R"(
import QtQuick
Item {
    objectName: "benchAnimated"
    Rectangle { anchors.fill: parent; color: "black" }
    Rectangle { width: 140; height: 280; y: 200; color: "teal"
        NumberAnimation on x { from: 0; to: 1000; duration: 3000; loops: Animation.Infinite } }
})";
} // namespace

int main(int argc, char **argv)
{
    // Declared first, so the folder is removed last, after the engine and application that use it.
    // The variables below must be set before anything looks up its paths, or the run would touch
    // the user's own settings and profiles.
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8());
    qputenv("XDG_CACHE_HOME", (home.path() + "/cache").toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + "/data").toUtf8());
    qputenv("DBUS_SESSION_BUS_ADDRESS", "disabled:");
    // Drawn the way the application draws on this computer.
    lumovka::ui::setUpInterfaceRenderer();
    QGuiApplication app(argc, argv);
    qSetMessagePattern("");
    QLoggingCategory::setFilterRules("*.info=false");

    // Runs an event loop until the coroutine finishes, which is why the application object has to
    // exist already.
    QCoro::waitFor(SettingsService::instance().init());
    QJsonArray profiles;
    for (int i = 0; i < 3; ++i)
        profiles.append(QJsonObject{{"id", QString::number(i)}, {"name", QStringLiteral("Divák %1").arg(i)},
                                    {"createdAt", "2026-01-01T10:00:00"}, {"traktUsername", QStringLiteral("u%1").arg(i)}});
    QFile f(ProfileService::instance().profilesFilePath());
    // Opening a file for writing does not create its folders, and the temporary home starts out
    // empty.
    QDir().mkpath(QFileInfo(f).absolutePath());
    if (f.open(QIODevice::WriteOnly))
        f.write(QJsonDocument(profiles).toJson());
    f.close();

    // 1. Start-up.
    std::vector<double> ours, reference;
    // The two kinds of start alternate, so a slow spell of the machine falls on both. The empty
    // window goes first and bears the one-time costs of the process's first engine; the median
    // keeps one such outlier from deciding: 300, 210, 205, 215, 208 gives 210.
    for (int i = 0; i < 5; ++i) {
        reference.push_back(startEmptyWindow());
        ours.push_back(startProfiles());
    }
    std::printf("startup_to_interactive_profiles_ms median=%.1f runs=[", median(ours));
    for (double v : ours)
        std::printf(" %.1f", v);
    // The lower bound of 0.001 keeps the division away from zero; medians of 300 and 200 ms print
    // a ratio of 1.50.
    std::printf(" ]\nstartup_empty_window_ms median=%.1f\nstartup_ratio=%.2f\n", median(reference),
                median(ours) / std::max(0.001, median(reference)));

    // 2. Frame times along a 40-poster row.
    QQmlApplicationEngine engine;
    lumovka::shell::prepareEngine(engine);
    engine.setInitialProperties({{"firstScreen", "/profiles"}, {"startupError", ""}});
    engine.load(lumovka::shell::mainUrl());
    auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().first());
    // A window that is not exposed draws no frames, so there would be nothing to measure.
    if (!QTest::qWaitForWindowExposed(window))
        return 1;
    window->requestActivate();
    QObject *nav = window->property("navigator").value<QObject *>();
    auto pushPage = [&](const char *qml) {
        QQmlComponent component(&engine);
        // The text comes from `qml`; the URL only serves as the base against which its names and
        // relative paths are resolved.
        component.setData(qml, QUrl("qrc:/qt/qml/Lumovka/Ui/qml/Bench.qml"));
        auto *page = qobject_cast<QQuickItem *>(component.create());
        // StackView.push is a script function (no meta-method taking a
        // QVariant): called through the engine.
        QJSValue stack = engine.toScriptValue(nav);
        // The stack is passed as `this`, which a plain call() would not do.
        const QJSValue pushed = stack.property(QStringLiteral("push")).callWithInstance(stack, {engine.toScriptValue(page)});
        // Gives the stack time to finish its transition and size the page, so neither the check
        // below nor the recording sees a page in motion.
        QTest::qWait(600);
        // `page` is tested first because it is null when the QML fails to compile or its root is
        // not an item. A parent and a width show that the stack really took the page.
        if (!page || pushed.isError() || !page->parentItem() || page->width() <= 0) {
            std::fprintf(stderr, "the benchmark page could not be shown: %s\n", qPrintable(pushed.toString()));
            std::exit(1);
        }
        return page;
    };

    pushPage(kAnimatedPage);
    double animatedCpu = 0, rowCpu = 0;
    const FrameStats animated = stats(recordFrames(window, [] { QTest::qWait(2000); }, &animatedCpu));

    pushPage(kRowPage);
    // The intervals are kept, since the verbose listing needs them one by one. Presses come 60 ms
    // apart, and the final 300 ms catches frames still caused by the last one.
    const std::vector<double> rowIntervals = recordFrames(window, [&] {
        for (int i = 0; i < 40; ++i) {
            QTest::keyClick(window, Qt::Key_Right);
            QTest::qWait(60);
        }
        QTest::qWait(300);
    }, &rowCpu);
    const FrameStats row = stats(rowIntervals, true);
    // Setting the variable is enough, even to an empty value.
    if (qEnvironmentVariableIsSet("UI_BENCH_VERBOSE")) {
        for (size_t i = 0; i < rowIntervals.size(); ++i)
            if (rowIntervals[i] > 33)
                std::printf("slow frame %zu: %.1f ms\n", i, rowIntervals[i]);
    }
    std::printf("row40_arrow_frames=%d mean_ms=%.2f p95_ms=%.2f max_ms=%.2f over33=%d cpu_ms_per_frame=%.1f\n",
                row.frames, row.mean, row.p95, row.max, row.over33, rowCpu);
    std::printf("reference_animation_frames=%d mean_ms=%.2f p95_ms=%.2f max_ms=%.2f over33=%d cpu_ms_per_frame=%.1f\n",
                animated.frames, animated.mean, animated.p95, animated.max, animated.over33, animatedCpu);
    std::printf("row40_p95_ratio=%.2f\n", row.p95 / std::max(0.001, animated.p95));
    // With a reference of 200 ms the limit is 300 ms: 290 meets it and 310 does not. The verdict
    // is only passed on for the report; the return value below does not depend on it.
    bench::figure("start-up to first interactive frame (in-process)", median(ours), "ms", "empty Qt Quick window",
                  median(reference), "<= 1.5x", bench::verdict(median(ours) <= 1.5 * median(reference)));
    bench::frameFigure("poster row, arrow keys: slowest frame", row, "one animated rectangle", animated);
    return 0;
}
