#pragma once

#include "DiscordPresence.h"

#include <optional>

// What the player tells Discord: the title being watched while the player is
// open, and the menu again when it closes. Nothing is published while the
// user has switched the presence off.
class PresencePublisher
{
public:
    // The state the presence describes.
    struct Watching
    {
        QString title;
        QString posterUrl;
        bool live = false;
        int seasonNumber = -1;   // -1: not an episode
        int episodeNumber = -1;
        QString episodeTitle;
        bool playing = false;
        double positionSeconds = 0;
    };

    // client: where activities go; none publishes nothing (still computing
    // the activity).
    explicit PresencePublisher(DiscordPresence *client = &DiscordPresence::instance());

    // The activity for the state; `nowMs` is the current time in ms since 1970.
    static DiscordActivity watchingActivity(const Watching &state, qint64 nowMs);
    // "Sleduje Lumovka" / "Prochází menu", without a time or images.
    static DiscordActivity leftPlayerActivity();

    // Publishes the watching activity (when the setting is on).
    void publish(const Watching &state);
    // Publishes the menu texts after the player closed (when the setting is on).
    void restoreMenu();

    // The last activity published, none before the first one.
    const std::optional<DiscordActivity> &lastActivity() const { return m_last; }

private:
    void send(const DiscordActivity &activity);

    DiscordPresence *m_client;
    std::optional<DiscordActivity> m_last;
};
