#pragma once

#include "SyncQueueItem.h"
#include "TraktService.h"
#include "WatchedItem.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QObject>
#include <QTimer>
#include <chrono>
#include <optional>

class WatchedService;

// Sends the outbound queue of the watched service to Trakt: one run at a
// time, in creation order, with up to three attempts per entry. Runs every
// 300 s once attached, and on forceSyncNow (the player flushes it while it
// plays).
class TraktQueueSender : public QObject
{
    Q_OBJECT
public:
    static constexpr std::chrono::seconds kSyncInterval{300};
    static constexpr int kMaxSyncAttempts = 3;

    static TraktQueueSender &instance();
    explicit TraktQueueSender(WatchedService *watched = nullptr, TraktService *trakt = nullptr,
                              QObject *parent = nullptr);

    // Starts the periodic runs; the application wiring calls it once.
    void attach();
    void stopPeriodicSync();
    bool isPeriodicSyncActive() const { return m_timer.isActive(); }

    // The record the player is playing right now (empty: none). Its
    // progress goes to Trakt as "watching now"; every other progress entry
    // only saves a position to resume from.
    void setNowPlaying(const QString &itemId) { m_nowPlaying = itemId; }
    QString nowPlaying() const { return m_nowPlaying; }

    QCoro::Task<void> forceSyncNow();
    // One run over the queue (also what the timer starts).
    QCoro::Task<void> processSyncQueue();

    // The episode's own Trakt ids for a record (none for a film or when
    // Trakt does not know the episode).
    QCoro::Task<std::optional<QJsonObject>> getEpisodeIdsForItem(WatchedItem item);

Q_SIGNALS:
    void syncRunFinished();

private:
    enum class EntryOutcome { Done, Transient, Refused };
    struct EntryResult
    {
        EntryOutcome outcome = EntryOutcome::Done;
        int status = 0;
    };

    QCoro::Task<void> runSyncQueue();
    QCoro::Task<EntryResult> processSyncQueueItem(SyncQueueItem entry);
    QCoro::Task<TraktWriteResult> syncWatchedToTrakt(WatchedItem item, QJsonObject payload);
    QCoro::Task<std::optional<TraktWriteResult>> syncProgressToTrakt(WatchedItem item);
    // Looks up the Trakt ids of a record saved without them (Trakt was not
    // reachable when the viewing started) and stores them on it. Returns the
    // status of a failure to ask again later (Trakt unreachable, 5xx, 429),
    // else 0, with `item` holding the ids when Trakt knows the title.
    QCoro::Task<int> completeTraktIds(WatchedItem &item);
    QCoro::Task<std::optional<QJsonObject>> lookupEpisodeIds(const WatchedItem &item, const QString &context);

    WatchedService *m_watched;
    TraktService *m_trakt;
    bool m_syncRunning = false;
    QString m_nowPlaying;
    QTimer m_timer;
};
