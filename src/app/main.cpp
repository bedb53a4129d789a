#include "AppLogger.h"
#include "DesktopIntegration.h"
#include "InterfaceRenderer.h"
#include "MemoryRelief.h"
#include "Navigation.h"
#include "Paths.h"
#include "SingleInstance.h"
#include "Startup.h"
#include "WatchedDatabase.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QTimer>

#include <memory>

int main(int argc, char **argv)
{
    MemoryRelief::limitArenas();
    // The scene graph packs small pictures (icons, posters) into shared
    // textures sized after the screen: 2048 x 2048 (16 MiB, allocated whole)
    // on a full-HD screen before the first icon is drawn. Smaller ones are
    // added as pictures fill them.
    for (const char *side : {"QSG_ATLAS_WIDTH", "QSG_ATLAS_HEIGHT"}) {
        if (!qEnvironmentVariableIsSet(side))
            qputenv(side, "1024");
    }
    // OpenGL on a graphics device, Qt Quick's own renderer without one.
    const auto renderer = lumovka::ui::setUpInterfaceRenderer();
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("lumovka"));
    QCoreApplication::setApplicationVersion(QStringLiteral(LUMOVKA_VERSION));
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Lumovka"));
    // Matches the installed desktop entry (window icon, grouping, app id).
    QGuiApplication::setDesktopFileName(QStringLiteral("cz.lumovka.Lumovka"));

    // One running Lumovka per data folder: a second start brings the first
    // one's window to the front and leaves before it touches any file.
    SingleInstance instance(Paths::dataRootLocation());
    if (!instance.claim()) {
        qInfo().noquote() << "[Main] Lumovka is already running: its window was brought to the front";
        return 0;
    }

    return AppLogger::bootstrap([&] {
        qInfo().noquote() << (renderer == lumovka::ui::InterfaceRenderer::Software
                                  ? "[Main] The interface is drawn by Qt Quick's software renderer"
                                  : "[Main] The interface is drawn through OpenGL");
        QQmlApplicationEngine engine;
        Startup startup(engine);
        std::unique_ptr<DesktopIntegration> desktop;
        // Game controllers, media keys and the screensaver inhibit wait for
        // the first screen: none of them is needed to draw it.
        QObject::connect(&startup, &Startup::firstScreenShown, &startup,
                         [&](QQuickWindow *window) {
                             desktop = std::make_unique<DesktopIntegration>(window);
                             // What start-up and each page loaded is freed
                             // memory once the page has settled.
                             MemoryRelief::releaseSoon();
                             QObject::connect(&Navigation::instance(), &Navigation::pageChanged, &startup,
                                              &MemoryRelief::releaseSoon);
                         });
        QObject::connect(&instance, &SingleInstance::activationRequested, &startup, [&] {
            qInfo().noquote() << "[Main] Second start: window brought to the front";
            // A window still starting is shown with its first screen.
            if (startup.window() && startup.window()->isVisible())
                raiseWindow(startup.window());
        });
        QTimer::singleShot(0, &startup, [&] { startup.run(); });
        const int code = app.exec();
        desktop.reset();
        // History saves made while closing (the player's last position) run
        // on the history's worker: they land before the process goes.
        if (!WatchedDatabase::instance().finishPending(15000))
            qInfo().noquote() << "[Main] The watch history is still waiting for a lock; quitting without it";
        return code;
    });
}
