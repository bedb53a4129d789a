#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <QVariantMap>
#include <optional>

class DiscordPresence;

// The player's links to the live TV guide and to the Discord presence.
namespace PlayerIntegration {

// The programme on air for a guide id: {"title", "description", "start",
// "end" (ms since epoch), "progress" (0..1)}; empty when none.
QCoro::Task<QVariantMap> nowPlaying(QString epgId);

// The presence client the player publishes to (set by the application;
// none means presence is not published).
void setPresenceClient(DiscordPresence *client);
DiscordPresence *presenceClient();

// Publishes a watching activity; activity is {"details", "state",
// "startTimestamp" (optional ms), "largeImage", "largeText", "smallImage",
// "smallText"}.
void publishPresence(const QVariantMap &activity);

} // namespace PlayerIntegration
