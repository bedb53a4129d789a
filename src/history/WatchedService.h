#pragma once

#include "SyncQueueItem.h"
#include "WatchedDatabase.h"
#include "WatchedItem.h"
#include "WatchedTraktClient.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QTimer>
#include <chrono>
#include <optional>

// The one way the application reads and changes watch history. Decides when
// a title counts as watched, publishes every written record, and queues the
// changes Trakt should learn about (sent by the queue run every 300 s and on
// forceSyncNow).
class WatchedService : public QObject
{
    Q_OBJECT
public:
    static constexpr double kMovieWatchedThreshold = 0.92;
    static constexpr double kEpisodeWatchedThreshold = 0.95;
    static constexpr double kManualWatchedProgress = 1.0;
    static constexpr std::chrono::seconds kSyncInterval{300};
    // Progress entries of one record closer together than this are merged.
    static constexpr std::chrono::seconds kProgressDedupWindow{20};
    static constexpr int kMaxSyncAttempts = 3;

    static WatchedService &instance();
    explicit WatchedService(WatchedDatabase *database = nullptr, QObject *parent = nullptr);

    // The Trakt client that sends the queue; the Trakt module registers it.
    void setTraktClient(WatchedTraktClient *client) { m_trakt = client; }
    WatchedTraktClient *traktClient() const { return m_trakt; }
    WatchedDatabase &database() const { return *m_db; }

    QCoro::Task<void> init();
    bool isInitialized() const { return m_initialized; }
    QCoro::Task<void> switchProfile(QString folder);

    QCoro::Task<WatchedItem> updateProgress(QString itemId, std::optional<qint64> position, double progress);
    QCoro::Task<WatchedItem> createOrUpdateMovieItem(QString title, qint64 tmdbId,
                                                     std::optional<QString> posterPath = std::nullopt,
                                                     double progress = 0.0,
                                                     std::optional<QJsonObject> traktIds = std::nullopt,
                                                     bool externalSync = false);
    QCoro::Task<WatchedItem> createOrUpdateEpisodeItem(int episodeNumber, qint64 tmdbId, int seasonNumber,
                                                       QString showTitle, qint64 showTmdbId, QString title,
                                                       std::optional<QString> posterPath = std::nullopt,
                                                       double progress = 0.0,
                                                       std::optional<QJsonObject> traktIds = std::nullopt,
                                                       bool externalSync = false);
    QCoro::Task<WatchedItem> addOrUpdateWatchedItem(WatchedItem item);
    QCoro::Task<WatchedItem> markAsWatched(QString itemId);
    QCoro::Task<void> removeWatchedItem(QString itemId);
    QCoro::Task<void> attachTraktIdsToEpisode(int episodeNumber, int seasonNumber, qint64 showTmdbId,
                                              QJsonObject ids);
    QCoro::Task<std::optional<QJsonObject>> getEpisodeIdsForItem(WatchedItem item);

    QCoro::Task<QList<WatchedItem>> getAllWatchedItems(std::optional<int> limit = std::nullopt,
                                                       std::optional<WatchedStatus> status = std::nullopt,
                                                       std::optional<WatchedType> type = std::nullopt);
    QCoro::Task<QList<WatchedItem>> getInProgressItems();
    QCoro::Task<QList<WatchedItem>> getSeasonWatchedItems(qint64 showTmdbId, int seasonNumber);
    QCoro::Task<std::optional<WatchedItem>> getMovieWatchedItem(qint64 tmdbId);
    QCoro::Task<std::optional<WatchedItem>> getEpisodeWatchedItem(qint64 showTmdbId, int seasonNumber,
                                                                  int episodeNumber);
    QCoro::Task<QList<SyncQueueItem>> getSyncQueue();
    QCoro::Task<void> clearAllWatchedData();

    QCoro::Task<void> forceSyncNow();
    // One run over the outbound queue (also what the timer starts).
    QCoro::Task<void> processSyncQueue();
    void stopPeriodicSync();
    bool isPeriodicSyncActive() const { return m_timer.isActive(); }

    static double watchedThreshold(WatchedType type)
    {
        return type == WatchedType::Episode ? kEpisodeWatchedThreshold : kMovieWatchedThreshold;
    }
    // The queue payload of a record (watched_at now, ids, progress, season, number).
    static QJsonObject createSyncPayload(const WatchedItem &item, SyncOperation operation);

Q_SIGNALS:
    // Every record this service writes, after the write.
    void itemUpdated(const WatchedItem &item);
    void syncRunFinished();

private:
    enum class EntryOutcome { Done, Transient, Refused };
    struct EntryResult
    {
        EntryOutcome outcome = EntryOutcome::Done;
        int status = 0;
    };

    QCoro::Task<void> ensureInitialized();
    void startPeriodicSync();
    QCoro::Task<WatchedItem> createOrUpdate(WatchedItem fresh, std::optional<WatchedItem> existing, double progress,
                                            std::optional<QJsonObject> traktIds, bool externalSync);
    QCoro::Task<void> addToSyncQueue(WatchedItem item, SyncOperation operation);
    QCoro::Task<void> runSyncQueue();
    QCoro::Task<EntryResult> processSyncQueueItem(SyncQueueItem entry);
    QCoro::Task<TraktWriteResult> syncWatchedToTrakt(WatchedItem item, QJsonObject payload);
    QCoro::Task<std::optional<TraktWriteResult>> syncProgressToTrakt(WatchedItem item);
    QCoro::Task<std::optional<QJsonObject>> lookupEpisodeIds(const WatchedItem &item, const QString &context);

    WatchedDatabase *m_db;
    WatchedTraktClient *m_trakt = nullptr;
    bool m_initialized = false;
    bool m_syncRunning = false;
    QTimer m_timer;
};
