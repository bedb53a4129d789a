#include "AppWiring.h"

#include "CacheService.h"
#include "HistoryService.h"
#include "LiveTvService.h"
#include "ProfileService.h"
#include "SettingsService.h"
#include "TraktQueueSender.h"
#include "TraktService.h"
#include "WatchedService.h"

namespace AppWiring {
void wire()
{
    static bool wired = false;
    if (wired)
        return;
    wired = true;

    TraktService &trakt = TraktService::instance();
    ProfileService &profiles = ProfileService::instance();

    // Watch changes queued for Trakt are sent every 300 s (and whenever the
    // player flushes them).
    TraktQueueSender::instance().attach();
    SettingsService::instance().setTraktAccount(&trakt);
    // The Trakt tokens are the last step of a switch (ProfileService hands
    // them to its account after the handlers below).
    profiles.setTraktAccount(&trakt);

    // Switch steps after the settings, in order.
    profiles.addSwitchHandler([](const QString &folder) -> QCoro::Task<void> {
        // A history that cannot open (damaged, from a newer version, held
        // by another program) has told the user so; the profile still opens,
        // and the history keeps pointing at this profile's file.
        try {
            co_await WatchedService::instance().switchProfile(folder);
        } catch (const std::exception &e) {
            qWarning().noquote() << "[Profiles] Watch history unavailable: " + QString::fromUtf8(e.what());
        }
    });
    profiles.addSwitchHandler([](const QString &folder) -> QCoro::Task<void> {
        // Each profile keeps its own guide: a guide already open moves to
        // the new profile's "epg.db"; otherwise it opens on first use.
        LiveTvService &liveTv = LiveTvService::instance();
        if (liveTv.isDatabaseOpen())
            liveTv.openProfileDatabase(folder);
        co_return;
    });

    // Factory reset, before the settings store clears itself: the active
    // profile's watch history and Trakt queue, the response cache, the
    // search history, and the active profile's guide file.
    SettingsService &settings = SettingsService::instance();
    settings.addResetStep([]() -> QCoro::Task<void> { co_await WatchedService::instance().clearAllWatchedData(); });
    settings.addResetStep([]() -> QCoro::Task<void> {
        CacheService::instance().clearAll();
        co_return;
    });
    settings.addResetStep([]() -> QCoro::Task<void> { co_await HistoryService::instance().clearSearchHistory(); });
    settings.addResetStep([]() -> QCoro::Task<void> {
        const std::optional<QString> folder = co_await ProfileService::instance().currentProfilePath();
        if (folder)
            LiveTvService::instance().deleteGuide(*folder);
    });
}
} // namespace AppWiring
