/*
 * Turns the player's state into Discord activities and hands them to the client. publish() and
 * restoreMenu() each build an activity with a static builder and pass it to send(), the one place
 * that checks the user's setting, remembers the activity and forwards it.
 */
#include "PresencePublisher.h"

#include "SettingsService.h"

#include <QDateTime>

PresencePublisher::PresencePublisher(DiscordPresence *client) : m_client(client) {}

DiscordActivity PresencePublisher::watchingActivity(const Watching &state, qint64 nowMs)
{
    DiscordActivity a;
    a.details = state.title;
    // Live wins over the episode numbers. Season 1, episode 2 without an episode title gives
    // "S01E02".
    if (state.live)
        a.state = QStringLiteral("Živé vysílání");
    else if (state.seasonNumber >= 0 && state.episodeNumber >= 0)
        a.state = !state.episodeTitle.isEmpty() ? state.episodeTitle
                                                : QStringLiteral("S%1E%2")
                                                      .arg(state.seasonNumber, 2, 10, QLatin1Char('0'))
                                                      .arg(state.episodeNumber, 2, 10, QLatin1Char('0'));
    else
        a.state = QStringLiteral("Film");
    // Back-dates the start so that the elapsed time matches the position: at 90.5 s it is nowMs -
    // 90500. While paused no start is set.
    if (state.playing)
        a.startTimestampMs = nowMs - qint64(state.positionSeconds * 1000.0);
    if (!state.posterUrl.isEmpty())
        a.largeImage = state.posterUrl;
    a.largeText = state.title;
    a.smallImage = state.playing ? QStringLiteral("play_icon") : QStringLiteral("pause_icon");
    a.smallText = state.playing ? QStringLiteral("Přehrává") : QStringLiteral("Pozastaveno");
    return a;
}

DiscordActivity PresencePublisher::leftPlayerActivity()
{
    DiscordActivity a;
    a.details = QStringLiteral("Sleduje Lumovka");
    a.state = QStringLiteral("Prochází menu");
    return a;
}

void PresencePublisher::publish(const Watching &state)
{
    send(watchingActivity(state, QDateTime::currentMSecsSinceEpoch()));
}

void PresencePublisher::restoreMenu()
{
    send(leftPlayerActivity());
}

void PresencePublisher::send(const DiscordActivity &activity)
{
    if (!SettingsService::instance().discordRpcEnabled())
        return;
    // Kept even when setActivity() then returns false, so it does not prove delivery.
    m_last = activity;
    if (m_client)
        m_client->setActivity(activity);
}
