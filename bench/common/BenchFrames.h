#pragma once

// Helpers of the interface benchmarks: items by name, medians and frame
// intervals recorded while a scenario drives the window.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QQuickItem>
#include <QQuickWindow>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <sys/resource.h>
#include <vector>

namespace bench {

inline double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

inline QQuickItem *findIn(QQuickItem *root, const QString &name)
{
    if (root->objectName() == name)
        return root;
    for (QQuickItem *c : root->childItems())
        if (QQuickItem *hit = findIn(c, name))
            return hit;
    return nullptr;
}

struct FrameStats { double mean = 0, p95 = 0, max = 0; int over33 = 0; int frames = 0; };

// `skipFirst`: leave the first interval out (it may be slow by design).
inline FrameStats stats(std::vector<double> intervals, bool skipFirst = false)
{
    FrameStats s;
    if (skipFirst && !intervals.empty())
        intervals.erase(intervals.begin());
    if (intervals.empty())
        return s;
    std::sort(intervals.begin(), intervals.end());
    double sum = 0;
    for (double v : intervals) {
        sum += v;
        if (v > 33.0)
            ++s.over33;
    }
    s.frames = int(intervals.size());
    s.mean = sum / intervals.size();
    s.p95 = intervals[size_t(intervals.size() * 0.95)];
    s.max = intervals.back();
    return s;
}

// Processor time of the whole process so far (every thread, the software
// renderer's included), in milliseconds. Unlike frame intervals it hardly
// depends on what else the machine runs.
inline double processCpuMs()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3
        + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

// Milliseconds between the frames swapped while `drive` runs; with
// `cpuPerFrame`, also the process's processor time per frame drawn.
inline std::vector<double> recordFrames(QQuickWindow *window, const std::function<void()> &drive,
                                        double *cpuPerFrame = nullptr)
{
    std::vector<double> intervals;
    QElapsedTimer clock;
    clock.start();
    qint64 last = -1;
    auto c = QObject::connect(window, &QQuickWindow::frameSwapped, [&] {
        const qint64 now = clock.nsecsElapsed();
        if (last >= 0)
            intervals.push_back((now - last) / 1e6);
        last = now;
    });
    const double cpuBefore = processCpuMs();
    drive();
    QObject::disconnect(c);
    if (cpuPerFrame)
        *cpuPerFrame = (processCpuMs() - cpuBefore) / double(std::max<size_t>(1, intervals.size() + 1));
    return intervals;
}

// One figure for bench/run: value and unit, the reference measured in the
// same run (a negative value for none), the goal and the verdict ("ok",
// "ABOVE" or "n/a").
inline const char *verdict(bool met) { return met ? "ok" : "ABOVE"; }

inline void figure(const char *name, double value, const char *unit, const char *referenceName,
                   double reference, const char *goal, const char *verdict)
{
    std::printf("FIGURE\t%s\t%.1f\t%s\t%s\t", name, value, unit, referenceName);
    if (reference < 0)
        std::printf("-");
    else
        std::printf("%.1f", reference);
    std::printf("\t%s\t%s\n", goal, verdict);
    std::fflush(stdout);
}

// The slowest frame while keys were pressed (after the first), against the
// same window's slowest frame doing nothing but an animation; no frame may
// take over 33 ms.
inline void frameFigure(const char *name, const FrameStats &s, const char *referenceName, const FrameStats &reference)
{
    figure(name, s.max, "ms", referenceName, reference.max, "no frame > 33 ms", verdict(s.frames > 0 && s.over33 == 0));
}

// Asks for a frame and waits until it is on screen (5 s at most).
inline void nextFrame(QQuickWindow *window)
{
    bool swapped = false;
    auto c = QObject::connect(window, &QQuickWindow::frameSwapped, [&] { swapped = true; });
    window->update();
    QElapsedTimer t;
    t.start();
    while (!swapped && t.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QObject::disconnect(c);
}

} // namespace bench
