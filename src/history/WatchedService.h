#pragma once

#include "SyncQueueItem.h"
#include "TraktIds.h"
#include "WatchedDatabase.h"
#include "WatchedItem.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <chrono>
#include <optional>

// The one way the application reads and changes watch history. Decides when
// a title counts as watched, publishes every written record, and queues the
// changes Trakt should learn about in the profile's "sync_queue" table (the
// Trakt module sends them).
class WatchedService : public QObject
{
    Q_OBJECT
public:
    static constexpr double kMovieWatchedThreshold = 0.92;
    static constexpr double kEpisodeWatchedThreshold = 0.95;
    static constexpr double kManualWatchedProgress = 1.0;
    // Progress entries of one record closer together than this are merged.
    static constexpr std::chrono::seconds kProgressDedupWindow{20};

    static WatchedService &instance();
    explicit WatchedService(WatchedDatabase *database = nullptr, QObject *parent = nullptr);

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

    static double watchedThreshold(WatchedType type)
    {
        return type == WatchedType::Episode ? kEpisodeWatchedThreshold : kMovieWatchedThreshold;
    }
    // A "watched" entry made because playback crossed the threshold carries
    // this key: the play is reported as the end of a viewing, not added to
    // the history a second time.
    static constexpr const char *kFinishedViewingKey = "finished_viewing";
    // The queue payload of a record (watched_at now, ids, progress, season,
    // number, and the key above when it applies).
    static QJsonObject createSyncPayload(const WatchedItem &item, SyncOperation operation,
                                         bool finishedViewing = false);

Q_SIGNALS:
    // Every record this service writes, after the write.
    void itemUpdated(const WatchedItem &item);

private:
    QCoro::Task<void> ensureInitialized();
    // Runs a change on the history's worker, then tells about the record it wrote.
    QCoro::Task<WatchedItem> published(std::function<WatchedItem(WatchedStore &)> job);
    // The changes themselves, made on the worker thread.
    static WatchedItem updateProgressIn(WatchedStore &store, const QString &itemId, std::optional<qint64> position,
                                        double progress);
    static WatchedItem createOrUpdateIn(WatchedStore &store, WatchedItem fresh,
                                        const std::optional<WatchedItem> &existing, double progress,
                                        const std::optional<QJsonObject> &traktIds, bool externalSync);
    static WatchedItem addOrUpdateIn(WatchedStore &store, WatchedItem item);
    static void addToSyncQueueIn(WatchedStore &store, const WatchedItem &item, SyncOperation operation,
                                 bool finishedViewing = false);

    WatchedDatabase *m_db;
    bool m_initialized = false;
};
