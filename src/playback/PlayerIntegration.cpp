/*
 * Converts between the player's variant maps and the typed guide and Discord data. The guide
 * lookup is a coroutine that stands alone; publishing goes through one shared client pointer and
 * does nothing until that pointer is set.
 */
#include "PlayerIntegration.h"

#include "DiscordPresence.h"
#include "LiveTvService.h"

#include <QDebug>

namespace PlayerIntegration {

QCoro::Task<QVariantMap> nowPlaying(QString epgId)
{
    const std::optional<EpgProgram> programme = co_await LiveTvService::instance().getNowPlaying(epgId);
    if (!programme)
        co_return QVariantMap{};
    // A programme without a description still gets the key, with an empty string, so only an
    // entirely empty map means nothing is on air.
    co_return QVariantMap{{"title", programme->title},
                          {"description", programme->description.value_or(QString())},
                          {"start", programme->startTime.toMSecsSinceEpoch()},
                          {"end", programme->endTime.toMSecsSinceEpoch()},
                          {"progress", programme->progress()}};
}

// Not owned: nothing here deletes it, so it must be reset to null before the client is destroyed.
static DiscordPresence *g_presence = nullptr;

void setPresenceClient(DiscordPresence *client)
{
    g_presence = client;
}

DiscordPresence *presenceClient()
{
    return g_presence;
}

void publishPresence(const QVariantMap &activity)
{
    if (!g_presence)
        return;
    DiscordActivity a;
    a.details = activity.value("details").toString();
    a.state = activity.value("state").toString();
    // Without this check a missing key would convert to 0, a start time in 1970.
    if (activity.contains("startTimestamp"))
        a.startTimestampMs = activity.value("startTimestamp").toLongLong();
    if (activity.contains("largeImage") && !activity.value("largeImage").toString().isEmpty())
        a.largeImage = activity.value("largeImage").toString();
    a.largeText = activity.value("largeText").toString();
    if (activity.contains("smallImage"))
        a.smallImage = activity.value("smallImage").toString();
    a.smallText = activity.value("smallText").toString();
    g_presence->setActivity(a);
}

} // namespace PlayerIntegration
