#pragma once

#include "TmdbService.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class TraktService;
class WatchedService;

// Live progress of a bulk run; a new record replaces the old at every step.
struct SyncProgress
{
    QString phase; // "import_movies", "import_episodes", "import_progress", "export_movies", "export_episodes"
    int importedMovies = 0;
    int importedEpisodes = 0;
    int exportedMovies = 0;
    int exportedEpisodes = 0;
    int skippedItems = 0;

    SyncProgress copyWith(const QString &newPhase, std::optional<int> movies = std::nullopt,
                          std::optional<int> episodes = std::nullopt,
                          std::optional<int> skipped = std::nullopt) const;
};

struct TraktSyncResult
{
    bool success = false;
    QString message;
    int importedMovies = 0;
    int importedEpisodes = 0;
    int exportedMovies = 0;
    int exportedEpisodes = 0;
    int skipped = 0;

    QString toString() const;
};

// Where the time of the last run went (summed over concurrent workers).
struct SyncTimings
{
    qint64 totalMs = 0;
    qint64 traktFetchMs = 0;     // watched collections and playback
    qint64 episodeLookupMs = 0;  // episode id resolution (Trakt season lists, then TMDB)
    qint64 databaseMs = 0;       // local reads and writes
    qint64 pauseMs = 0;          // wall-clock floor set by the workers' pauses
    int showSeasonRequests = 0;  // one per show whose episodes needed ids
    int tmdbSeasonRequests = 0;  // one per season Trakt gave no TMDB ids for
};

// Bulk copies of watch state between Trakt and the active profile's
// history: import (watched films, watched episodes, paused positions) and
// export (every watched record not yet synchronised).
class TraktSyncService : public QObject
{
    Q_OBJECT
public:
    static constexpr int kWorkers = 4;
    static constexpr std::chrono::milliseconds kPause{120};

    static TraktSyncService &instance();
    explicit TraktSyncService(WatchedService *watched = nullptr, TraktService *trakt = nullptr,
                              QObject *parent = nullptr);

    QCoro::Task<TraktSyncResult> importFromTrakt();
    QCoro::Task<TraktSyncResult> exportToTrakt();
    bool isInProgress() const { return m_inProgress; }
    std::optional<SyncProgress> currentProgress() const { return m_progress; }
    SyncTimings lastTimings() const { return m_timings; }

    // The episode's ids; "tmdb" is its TMDB id when it could be found.
    QCoro::Task<QJsonObject> resolveEpisodeIds(int episodeNumber, int seasonNumber, qint64 showTmdbId,
                                               std::optional<qint64> showTraktId);

    using Action = std::function<QCoro::Task<void>(QJsonValue)>;
    // Runs action over items with `workers` workers, each pausing after an item.
    static QCoro::Task<void> forEachConcurrent(QJsonArray items, Action action, int workers = kWorkers,
                                               std::chrono::milliseconds pause = kPause);

Q_SIGNALS:
    void progressChanged();

private:
    void publish(const SyncProgress &progress);
    struct Counters { int movies = 0; int episodes = 0; int skipped = 0; };
    void publishImport(const QString &phase);
    QCoro::Task<void> runImport();
    QCoro::Task<TraktSyncResult> runExport();
    QCoro::Task<void> importShow(QJsonValue element);
    QCoro::Task<void> importEpisode(QJsonValue episode, int seasonNumber, qint64 showTmdbId, QString showTitle,
                                    QJsonObject showIds);
    QCoro::Task<void> importPlaybackProgress();
    QCoro::Task<void> importPlaybackMovie(QJsonValue element);
    QCoro::Task<void> importPlaybackEpisode(QJsonValue element);
    QCoro::Task<QJsonArray> fetchSeasonEpisodes(qint64 showTmdbId, int seasonNumber);
    QCoro::Task<QJsonObject> traktEpisodeIds(int episodeNumber, int seasonNumber, qint64 showTmdbId,
                                             std::optional<qint64> showTraktId);
    static QCoro::Task<void> worker(std::shared_ptr<struct ForEachState> state);

    WatchedService *m_watched;
    TraktService *m_trakt;
    TmdbService m_tmdb{QStringLiteral("cs-CZ")}; // episode ids Trakt does not know
    bool m_inProgress = false;
    std::optional<SyncProgress> m_progress;
    SyncTimings m_timings;
    Counters m_counts;
    // Episode ids read during a run, so that every episode of a show costs
    // one Trakt request together, not one each: a show's season lists by its
    // Trakt id ("s<season>e<number>" -> ids; empty when Trakt had none), and
    // TMDB season lists by "<show TMDB id>/<season>".
    QHash<qint64, QHash<QString, QJsonObject>> m_showEpisodeIds;
    QHash<QString, QJsonArray> m_tmdbSeasons;
};
