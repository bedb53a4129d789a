#include "AppLogger.h"
#include "Startup.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QTimer>

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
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
