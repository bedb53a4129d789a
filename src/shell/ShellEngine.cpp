#include "ShellEngine.h"

#include "Navigation.h"
#include "UiEngine.h"

namespace lumovka::shell {
namespace {
struct Route
{
    const char *name;
    const char *page;
};

// Every full-screen page of the application. Screens of later features add
// their routes here; a route that is missing is reported by Navigation.
constexpr Route kRoutes[] = {
    {"/welcome", "qrc:/qt/qml/Lumovka/Profiles/qml/WelcomeScreen.qml"},
    {"/profiles", "qrc:/qt/qml/Lumovka/Profiles/qml/ProfileSelectionScreen.qml"},
    {"/profile-setup", "qrc:/qt/qml/Lumovka/Profiles/qml/ProfileSetupScreen.qml"},
    {"/home", "qrc:/qt/qml/Lumovka/Shell/qml/HomeScreen.qml"},
    {"/info", "qrc:/qt/qml/Lumovka/Shell/qml/InfoPage.qml"},
    {"/debug", "qrc:/qt/qml/Lumovka/Shell/qml/DebugMenuScreen.qml"},
    // Opened with {request: PlaybackRequest}, the one way to start playback.
    {"/player", "qrc:/qt/qml/Lumovka/Playback/qml/PlayerScreen.qml"},
    // {tmdbId}: the film and series pages.
    {"/movie", "qrc:/qt/qml/Lumovka/Media/qml/MovieDetailScreen.qml"},
    {"/series", "qrc:/qt/qml/Lumovka/Media/qml/SeriesDetailScreen.qml"},
    // {kind: "movie"|"episode", tmdbId, season, episode}: the play road over
    // the opening page; it replaces itself with "/player".
    {"/play", "qrc:/qt/qml/Lumovka/Media/qml/PlayScreen.qml"},
};
} // namespace

void registerRoutes()
{
    Navigation &navigation = Navigation::instance();
    for (const Route &route : kRoutes)
        navigation.setRoute(QString::fromLatin1(route.name), QUrl(QString::fromLatin1(route.page)));
}

void prepareEngine(QQmlEngine &engine)
{
    lumovka::ui::prepareEngine(engine);
    registerRoutes();
}

QUrl mainUrl() { return QUrl(QStringLiteral("qrc:/qt/qml/Lumovka/Shell/qml/Main.qml")); }
} // namespace lumovka::shell
