// Binds the screens to the Trakt client and the synchronisation service when
// the Trakt module is part of the build.
#include "UiBackends.h"

#ifdef LUMOVKA_HAVE_TRAKT
#include "TraktService.h"
#include "TraktSyncService.h"

namespace {
// Forwards to the Trakt singletons and turns their result structs into maps with text keys, so
// that the screens need no Trakt header. It holds no state of its own.
class TraktServiceGateway final : public TraktGateway
{
public:
    QCoro::Task<std::optional<QJsonObject>> startDeviceFlow() override
    {
        co_return co_await TraktService::instance().startDeviceFlow();
    }
    QCoro::Task<std::optional<QJsonObject>> pollDeviceFlow(QString deviceCode, int interval, int expiresIn) override
    {
        co_return co_await TraktService::instance().pollDeviceFlow(deviceCode, interval, expiresIn);
    }
    QCoro::Task<QVariantMap> importFromTrakt() override
    {
        const auto result = co_await TraktSyncService::instance().importFromTrakt();
        co_return QVariantMap{{"success", result.success}, {"message", result.message}};
    }
    std::optional<QVariantMap> currentSyncProgress() const override
    {
        const auto progress = TraktSyncService::instance().currentProgress();
        // Idle is passed on as nullopt and not as zero counts, so it differs from a run that has
        // imported nothing yet.
        if (!progress)
            return std::nullopt;
        return QVariantMap{{"phase", progress->phase},
                           {"importedMovies", progress->importedMovies},
                           {"importedEpisodes", progress->importedEpisodes}};
    }
};
} // namespace

TraktGateway *defaultTraktGateway()
{
    // Built on the first call and kept until the program ends; callers must not delete it.
    static TraktServiceGateway gateway;
    return &gateway;
}
#else
// Without the module trakt() gives null unless a gateway was installed, so callers have to check.
TraktGateway *defaultTraktGateway() { return nullptr; }
#endif
