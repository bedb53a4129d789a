#pragma once

#include "WatchedItem.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QJsonObject>
#include <QObject>
#include <QTimer>
#include <chrono>
#include <functional>
#include <optional>

// Turns a running playback of a film or an episode into watch history:
// periodic saves through the watched service, periodic Trakt flushes, and
// start, pause and stop scrobbles. Live channels are never tracked.
class PlayerProgressTracker : public QObject
{
    Q_OBJECT
public:
    // Seconds of the playing stream (whole seconds are taken by truncation).
    using Source = std::function<double()>;
    using Callback = std::function<void()>;

    static PlayerProgressTracker &instance();
    explicit PlayerProgressTracker(std::chrono::milliseconds saveInterval = std::chrono::seconds(10),
                                   std::chrono::milliseconds syncInterval = std::chrono::seconds(30),
                                   QObject *parent = nullptr);

    void setIntervals(std::chrono::milliseconds save, std::chrono::milliseconds sync);

    QCoro::Task<void> startTrackingMovie(qint64 tmdbId, QString title, std::optional<QString> posterPath,
                                         Source position, Source duration, Callback onWatched = {});
    QCoro::Task<void> startTrackingEpisode(qint64 showTmdbId, int seasonNumber, int episodeNumber,
                                           QString episodeTitle, QString showTitle,
                                           std::optional<QString> posterPath, std::optional<QJsonObject> traktIds,
                                           Source position, Source duration, Callback onWatched = {});
    QCoro::Task<void> pauseTracking();
    void resumeTracking();
    QCoro::Task<void> onSeek(double positionSeconds);
    QCoro::Task<void> immediateSyncNow();
    QCoro::Task<void> stopTracking(bool skipSync = false);
    // Where a title should resume, or none.
    QCoro::Task<std::optional<qint64>> getResumePosition(std::optional<qint64> movieTmdbId,
                                                         std::optional<qint64> showTmdbId = std::nullopt,
                                                         std::optional<int> seasonNumber = std::nullopt,
                                                         std::optional<int> episodeNumber = std::nullopt);

    bool isTracking() const { return m_tracking; }
    std::optional<WatchedItem> currentItem() const { return m_item; }
    bool timersActive() const { return m_saveTimer.isActive(); }

    // The percent reported by a stop at the given progress (the watched
    // threshold and above count as 95).
    static double stopPercent(double progress, bool episode);

Q_SIGNALS:
    void progressSaved();
    // The final save and stop report of a session are done.
    void trackingStopped();

private:
    void startTimers();
    QCoro::Task<void> primeScrobbleStart();
    QCoro::Task<void> updateProgress();
    QCoro::Task<void> syncProgressToTrakt();
    QCoro::Task<QJsonObject> scrobbleIds(WatchedItem item);
    void clear();

    std::optional<WatchedItem> m_item;
    bool m_tracking = false;
    qint64 m_lastPosition = 0;
    qint64 m_lastDuration = 0;
    std::optional<QDateTime> m_trackingStart;
    Source m_positionSource;
    Source m_durationSource;
    Callback m_onWatched;
    QTimer m_saveTimer;
    QTimer m_syncTimer;
};
