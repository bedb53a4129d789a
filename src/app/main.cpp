#include "AppLogger.h"
#include "Startup.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QTimer>

int main(int argc, char **argv)
{
    // The trailer dialog's web view (created only when a trailer opens)
    // shares the window's OpenGL context; this must be said before the
    // application object exists and costs nothing at start-up.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QGuiApplication app(argc, argv);
    // The video surface renders through OpenGL on the scene graph's context.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    QCoreApplication::setApplicationName(QStringLiteral("lumovka"));
    QCoreApplication::setApplicationVersion(QStringLiteral(LUMOVKA_VERSION));
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Lumovka"));

    return AppLogger::bootstrap([&] {
        QQmlApplicationEngine engine;
        Startup startup(engine);
        QTimer::singleShot(0, &startup, [&] { startup.run(); });
        return app.exec();
    });
}
