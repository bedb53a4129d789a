// An empty Qt Quick window, started the way `lumovka` starts its window
// (OpenGL, shared contexts, full screen): prints the wall-clock instant of
// its first frame, the peak memory and the processor time used then, in the
// application's log form,
//   [yyyy-MM-ddTHH:mm:ss.zzz000] First frame rendered (peak memory N KiB, processor time M ms)
// and quits.
#include "InterfaceRenderer.h"
#include <QDateTime>
#include <QFile>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>

#include <cstdio>
#include <ctime>

namespace {
qint64 peakMemoryKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return 0;
}

qint64 processorTimeMs()
{
    timespec spent {};
    if (clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &spent) != 0)
        return 0;
    return qint64(spent.tv_sec) * 1000 + spent.tv_nsec / 1000000;
}
} // namespace

int main(int argc, char **argv)
{
    // Set up like the application's window: the same renderer on this computer.
    lumovka::ui::setUpInterfaceRenderer();
    QGuiApplication app(argc, argv);
    QQmlApplicationEngine engine;
    engine.loadData("import QtQuick\n"
                    "Window { width: 1280; height: 800; color: \"black\"; visibility: Window.FullScreen\n"
                    "  Text { anchors.centerIn: parent; color: \"white\"; font.pixelSize: 40; text: \"Lumovka\" } }");
    auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().value(0));
    if (!window)
        return 1;
    QObject::connect(window, &QQuickWindow::frameSwapped, &app, [] {
        const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
        std::printf("[%s000] First frame rendered (peak memory %lld KiB, processor time %lld ms)\n", qPrintable(stamp),
                    peakMemoryKiB(), processorTimeMs());
        std::fflush(stdout);
        QCoreApplication::quit();
    });
    return app.exec();
}
