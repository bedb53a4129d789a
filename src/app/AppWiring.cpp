#include "AppWiring.h"

#include "LiveTvService.h"
#include "ProfileService.h"
#include "SettingsService.h"
#include "TraktService.h"
#include "WatchedService.h"

#include <QDir>

namespace AppWiring {
void wire()
{
    static bool wired = false;
    if (wired)
        return;
    wired = true;

    TraktService &trakt = TraktService::instance();
    ProfileService &profiles = ProfileService::instance();

    // The watched service sends its outbound queue through the shared client.
    WatchedService::instance().setTraktClient(&trakt);
    SettingsService::instance().setTraktAccount(&trakt);
    // The Trakt tokens are the last step of a switch (ProfileService hands
    // them to its account after the handlers below).
    profiles.setTraktAccount(&trakt);

    // Switch steps after the settings, in order.
    profiles.addSwitchHandler([](const QString &folder) -> QCoro::Task<void> {
        co_await WatchedService::instance().switchProfile(folder);
    });
    profiles.addSwitchHandler([](const QString &folder) -> QCoro::Task<void> {
        // Each profile keeps its own guide: a guide already open moves to
        // the new profile's "epg.db"; otherwise it opens on first use.
        LiveTvService &liveTv = LiveTvService::instance();
        if (liveTv.isDatabaseOpen()) {
            QDir().mkpath(folder);
            liveTv.openDatabase(QDir(folder).filePath(QStringLiteral("epg.db")));
        }
        co_return;
    });
}
} // namespace AppWiring
