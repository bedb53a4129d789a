/*
 * Follows one playback session at a time from start to stop and reports it to the watched history
 * and to Trakt. A start call stores the position and duration callbacks, finds or creates the
 * history item and starts two timers, one that saves progress and one that flushes to Trakt.
 * Pausing halts the timers but keeps the session, which resuming relies on. Stopping moves the
 * session out of the members before its last save, because other calls can run whenever a
 * coroutine here is suspended.
 */
#include "PlayerProgressTracker.h"

#include "TraktIds.h"
#include "TraktQueueSender.h"
#include "TraktService.h"
#include "WatchedService.h"

#include <QDebug>
#include <QJsonDocument>
#include <QPointer>
#include <cmath>

namespace {
qint64 wholeSeconds(double seconds)
{
    // Converting NaN or infinity to an integer is undefined, so such values become 0, which the
    // callers treat as an unknown duration. A finite 59.9 becomes 59.
    if (!std::isfinite(seconds))
        return 0;
    return qint64(std::trunc(seconds));
}

QString percentText(double percent)
{
    return QString::number(percent, 'f', 1) + QLatin1Char('%');
}

// Hours appear only when there are some: 3725 seconds give "1:02:05" and 125 seconds give "02:05".
QString sessionLength(qint64 totalSeconds)
{
    const qint64 h = totalSeconds / 3600;
    const qint64 m = (totalSeconds % 3600) / 60;
    const qint64 s = totalSeconds % 60;
    const auto two = [](qint64 v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
    if (h > 0)
        return QStringLiteral("%1:%2:%3").arg(h).arg(two(m), two(s));
    return QStringLiteral("%1:%2").arg(two(m), two(s));
}

QString kindOf(const WatchedItem &item)
{
    return item.isEpisode() ? QStringLiteral("episode") : QStringLiteral("movie");
}
} // namespace

PlayerProgressTracker &PlayerProgressTracker::instance()
{
    // The instance is allocated once and not deleted, so its timers are not torn down during
    // static destruction at exit.
    static PlayerProgressTracker *tracker = new PlayerProgressTracker;
    return *tracker;
}

PlayerProgressTracker::PlayerProgressTracker(std::chrono::milliseconds saveInterval,
                                             std::chrono::milliseconds syncInterval, QObject *parent)
    : QObject(parent)
{
    m_saveTimer.setInterval(saveInterval);
    m_syncTimer.setInterval(syncInterval);
    // The returned tasks are dropped on purpose: a QCoro task starts at once and runs on after its
    // handle is gone. Nobody can receive an exception from it then, which is why both coroutines
    // catch and log their own errors.
    connect(&m_saveTimer, &QTimer::timeout, this, [this] { updateProgress(); });
    connect(&m_syncTimer, &QTimer::timeout, this, [this] { syncProgressToTrakt(); });
}

void PlayerProgressTracker::setIntervals(std::chrono::milliseconds save, std::chrono::milliseconds sync)
{
    // On a running timer a new interval takes effect at once and begins a fresh period.
    m_saveTimer.setInterval(save);
    m_syncTimer.setInterval(sync);
}

double PlayerProgressTracker::stopPercent(double progress, bool episode)
{
    // Takes progress as a fraction and returns a percent. A progress of 0.4 below the threshold
    // gives 40, while anything from the threshold up to 1.0 gives exactly 95.
    const double threshold = episode ? WatchedService::kEpisodeWatchedThreshold : WatchedService::kMovieWatchedThreshold;
    return progress >= threshold ? 95.0 : progress * 100.0;
}

QCoro::Task<void> PlayerProgressTracker::startTrackingMovie(qint64 tmdbId, QString title,
                                                            std::optional<QString> posterPath, Source position,
                                                            Source duration, Callback onWatched)
{
    qInfo().noquote() << QStringLiteral("[PlayerProgressTracker] startTrackingMovie: tmdbId=%1, title=%2")
                             .arg(tmdbId)
                             .arg(title);
    auto &watched = WatchedService::instance();
    // The service is initialised before the lookup below, here as in the other entry points that
    // read the history.
    co_await watched.init();
    m_positionSource = std::move(position);
    m_durationSource = std::move(duration);
    m_onWatched = std::move(onWatched);

    auto item = co_await watched.getMovieWatchedItem(tmdbId);
    // An existing item is taken as it is, so starting a film again does not overwrite its saved
    // progress with 0.0.
    if (!item)
        item = co_await watched.createOrUpdateMovieItem(title, tmdbId, posterPath, 0.0);
    m_item = item;
    m_trackingStart = QDateTime::currentDateTime();
    startTimers();
    qInfo().noquote() << "[PlayerProgressTracker] Movie tracking started:" << tmdbId;
}

QCoro::Task<void> PlayerProgressTracker::startTrackingEpisode(qint64 showTmdbId, int seasonNumber, int episodeNumber,
                                                              QString episodeTitle, QString showTitle,
                                                              std::optional<QString> posterPath,
                                                              std::optional<QJsonObject> traktIds, Source position,
                                                              Source duration, Callback onWatched)
{
    qInfo().noquote() << QStringLiteral("[PlayerProgressTracker] startTrackingEpisode: showTmdbId=%1, season=%2, "
                                        "episode=%3, title=%4, traktIds=%5")
                             .arg(showTmdbId)
                             .arg(seasonNumber)
                             .arg(episodeNumber)
                             .arg(episodeTitle,
                                  traktIds ? QString::fromUtf8(QJsonDocument(*traktIds).toJson(QJsonDocument::Compact))
                                           : QStringLiteral("null"));
    auto &watched = WatchedService::instance();
    co_await watched.init();
    m_positionSource = std::move(position);
    m_durationSource = std::move(duration);
    m_onWatched = std::move(onWatched);

    auto item = co_await watched.getEpisodeWatchedItem(showTmdbId, seasonNumber, episodeNumber);
    if (item && traktIds) {
        // An item stored without a Trakt id gets the ids supplied by the caller. It is then read
        // again, because m_item should be the version that carries them and the local copy does
        // not change by itself.
        if (!TraktIds(item->traktIds).hasTrakt()) {
            co_await watched.attachTraktIdsToEpisode(episodeNumber, seasonNumber, showTmdbId, *traktIds);
            item = co_await watched.getEpisodeWatchedItem(showTmdbId, seasonNumber, episodeNumber);
        }
    }
    // Reached with an empty item when the episode has no history yet; the new entry starts at
    // progress 0.0 and takes the Trakt ids, if given, straight away.
    if (!item)
        item = co_await watched.createOrUpdateEpisodeItem(episodeNumber, 0, seasonNumber, showTitle, showTmdbId,
                                                          episodeTitle, posterPath, 0.0, traktIds);
    m_item = item;
    m_trackingStart = QDateTime::currentDateTime();
    startTimers();
    qInfo().noquote() << "[PlayerProgressTracker] Episode tracking started:" << item->id;
}

void PlayerProgressTracker::startTimers()
{
    // m_tracking stays true through a pause, so a session passes this point once; resumeTracking
    // restarts the timers itself.
    if (m_tracking)
        return;
    m_tracking = true;
    TraktQueueSender::instance().setNowPlaying(m_item ? m_item->id : QString());
    m_saveTimer.start();
    m_syncTimer.start();
    qInfo().noquote() << "[PlayerProgressTracker] Progress tracking timers started";
    // Not awaited, so the start call does not wait for the network. Failures are logged inside the
    // coroutine.
    primeScrobbleStart();
}

// Saves a first progress and flushes the queue right after a start or resume, instead of waiting
// for the first tick of the two timers.
QCoro::Task<void> PlayerProgressTracker::primeScrobbleStart()
{
    if (!m_item)
        co_return;
    try {
        qint64 position = m_positionSource ? wholeSeconds(m_positionSource()) : 0;
        const qint64 length = m_durationSource ? wholeSeconds(m_durationSource()) : 0;
        double percent;
        // With a known duration the percent is exact: 300 of 6000 seconds give 5. Without one the
        // division is impossible, so a position above 0 counts as 1 percent and anything else as
        // 0.
        if (length >= 1 && position >= 0) {
            percent = std::clamp(double(position) / double(length) * 100.0, 0.0, 100.0);
        } else {
            percent = position > 0 ? 1.0 : 0.0;
        }
        // The percent is already fixed at this point, so a start from the very beginning is saved
        // as second 1 with progress 0.
        if (position == 0)
            position = 1;
        auto &watched = WatchedService::instance();
        // The service takes a fraction from 0 to 1, hence the division by 100.
        co_await watched.updateProgress(m_item->id, position, percent / 100.0);
        co_await TraktQueueSender::instance().forceSyncNow();
        qInfo().noquote() << "[PlayerProgressTracker] _primeScrobbleStart: sent initial scrobble with progress="
                                 + percentText(percent);
    } catch (const std::exception &e) {
        qInfo().noquote() << "[PlayerProgressTracker] _primeScrobbleStart ERROR:" << e.what();
    }
}

// Body of the save timer, also run by immediateSyncNow. It saves only when item, sources and a
// plausible duration are present; otherwise it logs the reason and leaves the last known values
// untouched.
QCoro::Task<void> PlayerProgressTracker::updateProgress()
{
    try {
        if (!m_item || !m_positionSource || !m_durationSource) {
            qInfo().noquote() << "[PlayerProgressTracker] _updateProgress: missing data, skipping";
            co_return;
        }
        const qint64 position = wholeSeconds(m_positionSource());
        const qint64 length = wholeSeconds(m_durationSource());
        if (length < 1) {
            qInfo().noquote() << "[PlayerProgressTracker] _updateProgress: invalid duration";
            co_return;
        }
        // A position beyond the duration is dropped here, since clamping it would store full
        // progress and could mark the title as watched. Equal values pass and give 1.0.
        if (length < position) {
            qInfo().noquote() << "[PlayerProgressTracker] _updateProgress: position > duration, skipping";
            co_return;
        }
        // Kept for onSeek, which needs a duration, and for pauseTracking, which falls back on both
        // values when a source is missing.
        m_lastPosition = position;
        m_lastDuration = length;
        const double progress = std::clamp(double(position) / double(length), 0.0, 1.0);
        // The watched state and the id are read before the co_await, because m_item may be cleared
        // or replaced while the save is running.
        const bool wasWatched = m_item->isWatched();
        const QString id = m_item->id;
        const WatchedItem updated = co_await WatchedService::instance().updateProgress(id, position, progress);
        // The result is written back only if the same item is still current. Without this check a
        // stop during the save would be undone and the old item would reappear.
        if (m_item && m_item->id == id)
            m_item = updated;
        // Compares the state before and after the save, so the callback fires on the change to
        // watched and not again on later saves of an already watched item. The callback itself is
        // optional.
        if (!wasWatched && updated.isWatched()) {
            qInfo().noquote() << "[PlayerProgressTracker] _updateProgress: item marked as watched!";
            if (m_onWatched)
                m_onWatched();
        }
        Q_EMIT progressSaved();
    } catch (const std::exception &e) {
        qInfo().noquote() << "[PlayerProgressTracker] Error updating progress:" << e.what();
    }
}

QCoro::Task<void> PlayerProgressTracker::syncProgressToTrakt()
{
    try {
        if (!m_item) {
            qInfo().noquote() << "[PlayerProgressTracker] _syncProgressToTrakt: no current item, skipping";
            co_return;
        }
        // Without a Trakt login the flush is left out, while the saves of the other timer go on.
        if (TraktService::instance().isAuthenticated()) {
            qInfo().noquote() << "[PlayerProgressTracker] _syncProgressToTrakt: syncing now";
            co_await TraktQueueSender::instance().forceSyncNow();
        } else {
            qInfo().noquote() << "[PlayerProgressTracker] _syncProgressToTrakt: not logged in to Trakt";
        }
    } catch (const std::exception &e) {
        qInfo().noquote() << "[PlayerProgressTracker] Error syncing to Trakt:" << e.what();
    }
}

// Builds the body shared by the pause and stop reports. An episode's Trakt id is looked up through
// the queue sender, a film's is read from the item, and a missing id is passed on as nullopt
// together with the TMDB id. The item is taken by value so that it stays alive across the
// co_await.
QCoro::Task<QJsonObject> PlayerProgressTracker::scrobbleIds(WatchedItem item)
{
    std::optional<qint64> trakt;
    if (item.isEpisode()) {
        const auto episodeIds = co_await TraktQueueSender::instance().getEpisodeIdsForItem(item);
        trakt = episodeIds ? TraktIds(*episodeIds).trakt() : std::nullopt;
    } else {
        trakt = TraktIds(item.traktIds).trakt();
    }
    const QJsonObject ids = TraktIds::preferred(trakt, item.tmdbId);
    co_return QJsonObject{{QStringLiteral("ids"), ids}};
}

QCoro::Task<void> PlayerProgressTracker::pauseTracking()
{
    // m_tracking and m_item are left set below, because resumeTracking needs both to continue the
    // session.
    if (!m_tracking)
        co_return;
    qInfo().noquote() << "[PlayerProgressTracker] pauseTracking called";
    TraktQueueSender::instance().setNowPlaying(QString());
    m_saveTimer.stop();
    m_syncTimer.stop();
    if (m_item) {
        // A missing source is replaced by the last recorded value. The results are stored again,
        // so a seek while paused has a current duration to work with.
        const qint64 position = m_positionSource ? wholeSeconds(m_positionSource()) : m_lastPosition;
        const qint64 length = m_durationSource ? wholeSeconds(m_durationSource()) : m_lastDuration;
        m_lastPosition = position;
        m_lastDuration = length;
        if (length > 0) {
            // The lower bound is 1 here, not 0: a pause at 10 of 6000 seconds would be about 0.17
            // percent and is reported as 1. The check above keeps the division away from a zero
            // duration.
            const double percent = std::clamp(double(position) / double(length) * 100.0, 1.0, 100.0);
            // A copy, because a stop during the awaits below may reset m_item while its kind is
            // still needed.
            const WatchedItem item = *m_item;
            // A failed report is only logged; the timers are already stopped, so the local pause
            // holds either way.
            try {
                const QJsonObject body = co_await scrobbleIds(item);
                co_await TraktService::instance().pauseScrobble(body, kindOf(item), percent);
            } catch (const std::exception &e) {
                qInfo().noquote() << "[PlayerProgressTracker] pauseTracking scrobble/pause ERROR:" << e.what();
            }
        }
    }
    qInfo().noquote() << "[PlayerProgressTracker] Tracking paused";
}

void PlayerProgressTracker::resumeTracking()
{
    // Nothing happens without a running session and its item, so a resume after stopTracking
    // cannot start the timers again.
    if (!m_tracking || !m_item)
        return;
    qInfo().noquote() << "[PlayerProgressTracker] resumeTracking called";
    TraktQueueSender::instance().setNowPlaying(m_item->id);
    m_saveTimer.start();
    m_syncTimer.start();
    // A resume is reported in the same way as a start, with the position read anew from the
    // source.
    primeScrobbleStart();
    qInfo().noquote() << "[PlayerProgressTracker] Tracking resumed";
}

QCoro::Task<void> PlayerProgressTracker::onSeek(double positionSeconds)
{
    // The duration comes from the last periodic save or pause, not from the source. Until one of
    // them has recorded at least one second, a seek is not saved.
    if (!m_item || m_lastDuration < 1)
        co_return;
    // A target before the beginning counts as 0. The progress below is limited to 1.0 for a target
    // past the end.
    const qint64 position = qMax<qint64>(0, wholeSeconds(positionSeconds));
    qInfo().noquote() << "[PlayerProgressTracker] onSeek: position=" + QString::number(position) + "s";
    m_lastPosition = position;
    const double progress = std::clamp(double(position) / double(m_lastDuration), 0.0, 1.0);
    co_await WatchedService::instance().updateProgress(m_item->id, position, progress);
    qInfo().noquote() << "[PlayerProgressTracker] Progress updated on seek:" << percentText(progress * 100.0);
}

QCoro::Task<void> PlayerProgressTracker::immediateSyncNow()
{
    try {
        // The order matters: the save comes first, so that the flush after it can include the
        // newest position.
        co_await updateProgress();
        co_await syncProgressToTrakt();
        qInfo().noquote() << "[PlayerProgressTracker] immediateSyncNow: forced update + trakt sync";
    } catch (const std::exception &e) {
        qInfo().noquote() << "[PlayerProgressTracker] immediateSyncNow ERROR:" << e.what();
    }
}

QCoro::Task<void> PlayerProgressTracker::stopTracking(bool skipSync)
{
    if (!m_tracking)
        co_return;
    qInfo().noquote() << QStringLiteral("[PlayerProgressTracker] stopTracking called (skipSync=%1)")
                             .arg(skipSync ? "true" : "false");
    // Cleared before the first co_await, so a second stop arriving during the final save returns
    // at the check above and the session is not reported twice.
    m_tracking = false;
    TraktQueueSender::instance().setNowPlaying(QString());
    m_saveTimer.stop();
    m_syncTimer.stop();

    // Take the session over, so that a new tracking started while the final
    // save runs is not cleared by it.
    const std::optional<WatchedItem> item = m_item;
    // Copies of the callbacks are needed because clear() empties the members, while the final
    // position and duration are read after it.
    const Source positionSource = m_positionSource;
    const Source durationSource = m_durationSource;
    const std::optional<QDateTime> started = m_trackingStart;
    clear();

    // skipSync leaves out the final history save as well as the Trakt calls; the session is still
    // cleared and trackingStopped is still emitted.
    if (!skipSync && item && positionSource && durationSource) {
        const qint64 position = wholeSeconds(positionSource());
        const qint64 length = wholeSeconds(durationSource());
        qInfo().noquote() << QStringLiteral("[PlayerProgressTracker] stopTracking: position=%1s, duration=%2s")
                                 .arg(position)
                                 .arg(length);
        if (length < 1) {
            qInfo().noquote() << "[PlayerProgressTracker] stopTracking: invalid duration, skipping final update";
        } else {
            // Unlike the periodic save, a position past the end is accepted and limited: 6005 of
            // 6000 seconds give 1.0, so a playback that ran out still counts as finished.
            const double progress = std::clamp(double(position) / double(length), 0.0, 1.0);
            qInfo().noquote() << "[PlayerProgressTracker] stopTracking: finalProgress=" + percentText(progress * 100.0);
            auto &watched = WatchedService::instance();
            // The progress is saved and the queue flushed before the stop report goes out. The
            // report uses the item returned by this save, not the older copy taken above.
            const WatchedItem updated = co_await watched.updateProgress(item->id, position, progress);
            co_await TraktQueueSender::instance().forceSyncNow();
            // A failure of the stop report is caught separately, so the session is still closed
            // with its log lines and the trackingStopped signal.
            try {
                const QJsonObject body = co_await scrobbleIds(updated);
                co_await TraktService::instance().stopScrobble(body, kindOf(updated), stopPercent(progress, updated.isEpisode()));
            } catch (const std::exception &e) {
                qInfo().noquote() << "[PlayerProgressTracker] stopTracking scrobble/stop ERROR:" << e.what();
            }
        }
    }
    if (started)
        qInfo().noquote() << "[PlayerProgressTracker] Session ended after"
                          << sessionLength(started->secsTo(QDateTime::currentDateTime()));
    qInfo().noquote() << "[PlayerProgressTracker] stopTracking finished";
    Q_EMIT trackingStopped();
}

// Resets the session data but neither m_tracking nor the timers; stopTracking has dealt with those
// before it calls this.
void PlayerProgressTracker::clear()
{
    m_item.reset();
    m_positionSource = {};
    m_durationSource = {};
    m_onWatched = {};
    m_trackingStart.reset();
    m_lastPosition = 0;
    m_lastDuration = 0;
}

// A film id takes precedence when given; an episode is looked up only if show, season and episode
// are all present. With neither, the item stays empty and the answer is none.
QCoro::Task<std::optional<qint64>> PlayerProgressTracker::getResumePosition(std::optional<qint64> movieTmdbId,
                                                                            std::optional<qint64> showTmdbId,
                                                                            std::optional<int> seasonNumber,
                                                                            std::optional<int> episodeNumber)
{
    auto &watched = WatchedService::instance();
    co_await watched.init();
    std::optional<WatchedItem> item;
    if (movieTmdbId)
        item = co_await watched.getMovieWatchedItem(*movieTmdbId);
    else if (showTmdbId && seasonNumber && episodeNumber)
        item = co_await watched.getEpisodeWatchedItem(*showTmdbId, *seasonNumber, *episodeNumber);
    // Only a title in progress with a saved position and at least 5 percent is resumed. A progress
    // of 0.04 gives none, so playback begins at the start, while 0.05 returns watchedDuration.
    if (item && item->status == WatchedStatus::InProgress && item->watchedDuration && item->progress >= 0.05)
        co_return *item->watchedDuration;
    co_return std::nullopt;
}
