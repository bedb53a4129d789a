#include "ShellEngine.h"

#include "Navigation.h"
#include "UiEngine.h"

namespace lumovka::shell {
namespace {
struct Route
{
    const char *name;
    const char *page;
    // Shown as a modal layer above the page that opened it, which stays
    // visible beneath (dialogs); Back closes it.
    bool overlay = false;
};

// Every page of the application. Screens of later features add their routes
// here; a route that is missing is reported by Navigation.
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
    {"/play", "qrc:/qt/qml/Lumovka/Media/qml/PlayScreen.qml", true},
    {"/search", "qrc:/qt/qml/Lumovka/Search/qml/SearchScreen.qml"},
    // {kind: "movies"|"shows", tmdbId, title, year}
    {"/trakt-lists", "qrc:/qt/qml/Lumovka/Search/qml/TraktListManagerDialog.qml", true},
    // {videoKey}
    {"/trailer", "qrc:/qt/qml/Lumovka/Search/qml/TrailerDialog.qml", true},
    // The settings pages of the "Možnosti" tab.
    {"/settings/app", "qrc:/qt/qml/Lumovka/Options/qml/AppSettingsPage.qml"},
    {"/settings/player", "qrc:/qt/qml/Lumovka/Options/qml/PlayerSettingsPage.qml"},
    {"/settings/subtitles", "qrc:/qt/qml/Lumovka/Options/qml/SubtitleSettingsPage.qml"},
    {"/settings/storage", "qrc:/qt/qml/Lumovka/Options/qml/StorageSettingsPage.qml"},
    {"/settings/data", "qrc:/qt/qml/Lumovka/Options/qml/DataSettingsPage.qml"},
    {"/settings/trakt", "qrc:/qt/qml/Lumovka/Options/qml/TraktSettingsPage.qml"},
    {"/settings/livetv", "qrc:/qt/qml/Lumovka/Options/qml/LiveTvSettingsPage.qml"},
};
} // namespace

void registerRoutes()
{
    Navigation &navigation = Navigation::instance();
    for (const Route &route : kRoutes)
        navigation.setRoute(QString::fromLatin1(route.name), QUrl(QString::fromLatin1(route.page)), route.overlay);
}

void prepareEngine(QQmlEngine &engine)
{
    lumovka::ui::prepareEngine(engine);
    registerRoutes();
}

QUrl mainUrl() { return QUrl(QStringLiteral("qrc:/qt/qml/Lumovka/Shell/qml/Main.qml")); }
} // namespace lumovka::shell
