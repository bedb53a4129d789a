#include "TraktQueueSender.h"

#include "TraktIds.h"
#include "WatchedService.h"

#include <QCoroSignal>
#include <QDateTime>
#include <QJsonDocument>
#include <cmath>

namespace {
// The queue's log lines keep the watched service's tag: they tell the story
// of its entries.
void log(const QString &line)
{
    qInfo().noquote() << QStringLiteral("[WatchedService] ") + line;
}

QString jsonText(const QJsonObject &o)
{
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

QString jsonText(const std::optional<QJsonObject> &o)
{
    return o ? jsonText(*o) : QStringLiteral("null");
}

template <typename T>
QString optText(const std::optional<T> &v)
{
    return v ? QString::number(*v) : QStringLiteral("null");
}

QString isoUtcNow()
{
    return QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
}
} // namespace

TraktQueueSender &TraktQueueSender::instance()
{
    static TraktQueueSender *sender = new TraktQueueSender;
    return *sender;
}

TraktQueueSender::TraktQueueSender(WatchedService *watched, TraktService *trakt, QObject *parent)
    : QObject(parent),
      m_watched(watched ? watched : &WatchedService::instance()),
      m_trakt(trakt ? trakt : &TraktService::instance())
{
    m_timer.setInterval(std::chrono::duration_cast<std::chrono::milliseconds>(kSyncInterval));
    connect(&m_timer, &QTimer::timeout, this, [this] { processSyncQueue(); });
}

void TraktQueueSender::attach()
{
    m_timer.start();
}

void TraktQueueSender::stopPeriodicSync()
{
    m_timer.stop();
}

QCoro::Task<void> TraktQueueSender::forceSyncNow()
{
    log(QStringLiteral("Force syncing with Trakt..."));
    co_await processSyncQueue();
}

QCoro::Task<std::optional<QJsonObject>> TraktQueueSender::getEpisodeIdsForItem(WatchedItem item)
{
    if (item.isMovie())
        co_return std::nullopt;
    try {
        co_return co_await m_trakt->getEpisodeIds(item.episodeNumber.value_or(0), item.seasonNumber.value_or(0),
                                                  item.showTmdbId, TraktIds(item.traktIds).trakt());
    } catch (const std::exception &e) {
        log(QStringLiteral("getEpisodeIdsForItem ERROR: ") + QString::fromUtf8(e.what()));
        co_return std::nullopt;
    }
}

QCoro::Task<void> TraktQueueSender::processSyncQueue()
{
    // One run at a time: a second caller waits for the running one and then
    // runs again, so no entry is sent twice and every caller's changes are
    // covered when it resumes.
    while (m_syncRunning)
        co_await qCoro(this, &TraktQueueSender::syncRunFinished);
    m_syncRunning = true;
    try {
        co_await runSyncQueue();
    } catch (...) {
    }
    m_syncRunning = false;
    Q_EMIT syncRunFinished();
}

QCoro::Task<void> TraktQueueSender::runSyncQueue()
{
    log(QStringLiteral("_processSyncQueue called"));
    if (!m_trakt->isAuthenticated())
        co_return;
    try {
        const QList<SyncQueueItem> queue = co_await m_watched->getSyncQueue();
        if (queue.isEmpty())
            co_return;
        log(QStringLiteral("Processing %1 sync queue items").arg(queue.size()));
        for (const SyncQueueItem &e : queue)
            qInfo().noquote() << QStringLiteral("[WatchedService][SYNC QUEUE] id=%1, op=%2, watchedItemId=%3, payload=%4")
                                     .arg(e.id, syncOperationName(e.operation), e.watchedItemId, jsonText(e.payload));
        for (const SyncQueueItem &entry : queue) {
            QString failure;
            try {
                const EntryResult result = co_await processSyncQueueItem(entry);
                if (result.outcome == EntryOutcome::Done) {
                    co_await m_watched->database().removeFromSyncQueue(entry.id);
                    continue;
                }
                if (result.outcome == EntryOutcome::Transient) {
                    // Not Trakt's answer to this change: keep it (and the
                    // rest, in order) for the next run without using up an
                    // attempt.
                    log(QStringLiteral("Trakt not reachable for %1 (HTTP %2); the queue waits for the next run")
                            .arg(entry.id)
                            .arg(result.status));
                    co_return;
                }
                failure = QStringLiteral("Trakt refused the change (HTTP %1)").arg(result.status);
            } catch (const std::exception &e) {
                failure = QString::fromUtf8(e.what());
            }
            log(QStringLiteral("Sync failed for %1: %2").arg(entry.id, failure));
            const int retries = entry.retryCount + 1;
            if (retries < kMaxSyncAttempts) {
                co_await m_watched->database().updateSyncQueueRetryCount(entry.id, retries);
            } else {
                co_await m_watched->database().removeFromSyncQueue(entry.id);
                log(QStringLiteral("Removed from sync queue after 3 failed attempts: ") + entry.id);
            }
        }
    } catch (const std::exception &e) {
        log(QStringLiteral("Error processing sync queue: ") + QString::fromUtf8(e.what()));
    }
}

QCoro::Task<TraktQueueSender::EntryResult> TraktQueueSender::processSyncQueueItem(SyncQueueItem entry)
{
    log(QStringLiteral("_processSyncQueueItem: %1, operation=%2").arg(entry.id, syncOperationName(entry.operation)));
    std::optional<WatchedItem> item = co_await m_watched->database().getWatchedItem(entry.watchedItemId);
    if (!item) {
        log(QStringLiteral("Watched item not found for sync: ") + entry.watchedItemId);
        co_return EntryResult{};
    }
    if (entry.operation == SyncOperation::Progress && item->progress < 0.9
        && !TraktIds(item->traktIds).hasTrakt()) {
        const int failedStatus = co_await completeTraktIds(*item);
        if (failedStatus != 0)
            co_return EntryResult{EntryOutcome::Transient, failedStatus};
    }
    // A mark an export has already taken to Trakt (the record is
    // synchronised and still watched) would be a second play there.
    if (entry.operation == SyncOperation::Watched && item->syncedToTrakt && item->status == WatchedStatus::Watched) {
        log(QStringLiteral("Already on Trakt, not sent again: ") + item->id);
        co_return EntryResult{};
    }
    std::optional<TraktWriteResult> sent;
    switch (entry.operation) {
    case SyncOperation::Remove:
        log(QStringLiteral("Syncing removal from Trakt: ") + item->id);
        break;
    case SyncOperation::Watched:
        sent = co_await syncWatchedToTrakt(*item, entry.payload);
        break;
    case SyncOperation::Progress:
        sent = co_await syncProgressToTrakt(*item);
        break;
    }
    if (sent && !sent->ok())
        co_return EntryResult{sent->outcome == TraktWriteResult::Outcome::Refused ? EntryOutcome::Refused
                                                                                  : EntryOutcome::Transient,
                              sent->status};

    // Mark the record synchronised, unless it changed while the request was
    // under way: that newer state has its own queue entry, and writing the
    // copy loaded above would put the older position back. The whole row is
    // compared: two saves can fall within the same millisecond.
    // The check and the write are one job on the history's worker: a save
    // between them would otherwise be written over.
    std::function<void(WatchedStore &)> markSynced = [loaded = *item](WatchedStore &store) {
        const std::optional<WatchedItem> current = store.getWatchedItem(loaded.id);
        if (current && current->toMap() == loaded.toMap() && !current->syncedToTrakt)
            store.updateWatchedItem(current->copyWith({.syncedToTrakt = true}));
    };
    co_await m_watched->database().withStore(std::move(markSynced));
    co_return EntryResult{};
}

QCoro::Task<int> TraktQueueSender::completeTraktIds(WatchedItem &item)
{
    // An episode's record carries its series' ids.
    const std::optional<qint64> tmdb = item.isMovie() ? std::optional<qint64>(item.tmdbId) : item.showTmdbId;
    if (!tmdb || *tmdb <= 0)
        co_return 0;
    int failedStatus = 0;
    std::optional<QJsonObject> ids;
    if (item.isMovie())
        ids = co_await m_trakt->movieIdsByTmdb(*tmdb, &failedStatus);
    else
        ids = co_await m_trakt->showIdsByTmdb(*tmdb, &failedStatus);
    if (!ids || !TraktIds(*ids).hasTrakt()) {
        // A definite "not known" is final; anything else is asked again.
        if (failedStatus != 0
            && TraktWriteResult::fromStatus(failedStatus).outcome == TraktWriteResult::Outcome::Transient)
            co_return failedStatus;
        log(QStringLiteral("No Trakt title for TMDB id %1 of %2 (HTTP %3)").arg(*tmdb).arg(item.id).arg(failedStatus));
        co_return 0;
    }
    log(QStringLiteral("Trakt ids of %1 looked up by TMDB id %2: %3").arg(item.id).arg(*tmdb).arg(jsonText(*ids)));
    // Read, write and read back in one job on the history's worker, with no
    // save in between.
    std::function<std::optional<WatchedItem>(WatchedStore &)> attach =
        [loaded = item, found = *ids](WatchedStore &store) -> std::optional<WatchedItem> {
        const std::optional<WatchedItem> current = store.getWatchedItem(loaded.id);
        if (current && !TraktIds(current->traktIds).hasTrakt())
            store.updateWatchedItem(current->copyWith({.traktIds = found}));
        // Unchanged since the entry's run loaded it: go on with the stored
        // row, so that it can be marked synchronised after the send.
        if (current && current->toMap() == loaded.toMap())
            return store.getWatchedItem(loaded.id);
        return std::nullopt;
    };
    const std::optional<WatchedItem> stored = co_await m_watched->database().withStore(std::move(attach));
    if (stored)
        item = *stored;
    else
        item.traktIds = *ids;
    co_return 0;
}

QCoro::Task<std::optional<QJsonObject>> TraktQueueSender::lookupEpisodeIds(const WatchedItem &item,
                                                                         const QString &context)
{
    try {
        co_return co_await m_trakt->getEpisodeIds(item.episodeNumber.value_or(0), item.seasonNumber.value_or(0),
                                                  item.showTmdbId, TraktIds(item.traktIds).trakt());
    } catch (const std::exception &e) {
        log(QStringLiteral("getEpisodeIds failed%1: %2").arg(context, QString::fromUtf8(e.what())));
        co_return std::nullopt;
    }
}

QCoro::Task<TraktWriteResult> TraktQueueSender::syncWatchedToTrakt(WatchedItem item, QJsonObject payload)
{
    log(QStringLiteral("_syncWatchedToTrakt: itemId=%1, title=%2, traktIds=%3, type=%4, season=%5, episode=%6")
            .arg(item.id, item.title, jsonText(item.traktIds), watchedTypeName(item.type),
                 optText(item.seasonNumber), optText(item.episodeNumber)));
    const QJsonValue watchedAtValue = payload.value(QStringLiteral("watched_at"));
    const QString watchedAt = watchedAtValue.isString() ? watchedAtValue.toString() : isoUtcNow();
    const QString kind = item.isMovie() ? QStringLiteral("movie") : QStringLiteral("episode");

    // A viewing the player finished ends as a scrobble stop: that records
    // its one play, and the player's own stop report of the same viewing is
    // then a duplicate Trakt refuses. A hand mark goes to the history.
    if (payload.value(QLatin1String(WatchedService::kFinishedViewingKey)).toBool()) {
        std::optional<qint64> trakt;
        if (item.isEpisode()) {
            const std::optional<QJsonObject> episodeIds = co_await lookupEpisodeIds(item, QString::fromLatin1(" (watched)"));
            trakt = episodeIds ? TraktIds(*episodeIds).trakt() : std::nullopt;
        } else {
            trakt = TraktIds(item.traktIds).trakt();
        }
        if (trakt || item.isMovie()) {
            // Named first: GCC 12 may destroy a temporary inside a braced
            // initialiser of a coroutine twice.
            const QJsonObject ids = TraktIds::preferred(trakt, item.tmdbId);
            const QJsonObject body{{QLatin1String("ids"), ids}};
            const double percent = item.progress >= 0.8 ? std::clamp(item.progress * 100.0, 80.0, 100.0) : 100.0;
            log(QString::fromUtf8("Odesílám na Trakt (scrobble stop): type=%1, %2, progress=%3")
                    .arg(kind, jsonText(body), QString::number(percent)));
            co_return co_await m_trakt->stopScrobble(body, kind, percent);
        }
        log(QStringLiteral("No Trakt id of the episode; the play goes to the history: ") + item.id);
    }
    if (item.isEpisode()) {
        QList<TraktService::EpisodePlay> plays;
        plays.append(TraktService::episodePlay(item, watchedAt));
        const QJsonArray shows = TraktService::showsHistory(plays);
        log(QString::fromUtf8("Odesílám na Trakt (watched episode): %1").arg(jsonText(shows.first().toObject())));
        co_return co_await m_trakt->markShowsWatched(shows);
    }
    const QJsonObject movieIds = TraktIds(item.traktIds).preferred(item.tmdbId);
    const QJsonObject historyItem{
        {QLatin1String("watched_at"), watchedAt},
        {QLatin1String("ids"), movieIds},
    };
    log(QString::fromUtf8("Odesílám na Trakt (watched movie): %1 (pouze trakt ID)").arg(jsonText(historyItem)));
    QJsonArray items;
    items.append(historyItem);
    co_return co_await m_trakt->markMovieWatched(items);
}

QCoro::Task<std::optional<TraktWriteResult>> TraktQueueSender::syncProgressToTrakt(WatchedItem item)
{
    log(QStringLiteral("_syncProgressToTrakt: itemId=%1, title=%2, traktIds=%3, progress=%4, type=%5, season=%6, "
                       "episode=%7")
            .arg(item.id, item.title, jsonText(item.traktIds), QString::number(item.progress),
                 watchedTypeName(item.type), optText(item.seasonNumber), optText(item.episodeNumber)));
    if (item.progress >= 0.9) {
        log(QString::fromUtf8("Progress >= 90 %, nescrobblím na Trakt"));
        co_return std::nullopt;
    }
    const TraktIds known(item.traktIds);
    if (!known.hasTrakt()) {
        log(QString::fromUtf8("Není k dispozici Trakt ID, nescrobblím"));
        co_return std::nullopt;
    }
    QJsonValue ids;
    if (item.isMovie()) {
        ids = known.preferred(item.tmdbId);
    } else {
        const std::optional<QJsonObject> episodeIds = co_await lookupEpisodeIds(item, QString());
        const std::optional<qint64> episodeTrakt = episodeIds ? TraktIds(*episodeIds).trakt() : std::nullopt;
        if (episodeTrakt) {
            ids = TraktIds::preferred(episodeTrakt, item.tmdbId);
        } else if (item.tmdbId != 0) {
            ids = QJsonObject{{QLatin1String("tmdb"), item.tmdbId}};
            log(QStringLiteral("Using fallback TMDB episode id for scrobble: ") + item.id);
        }
    }
    double percent;
    if (!item.duration || *item.duration < 1 || !item.watchedDuration || *item.watchedDuration < 0)
        percent = std::clamp(item.progress * 100.0, 0.0, 100.0);
    else
        percent = std::clamp(double(*item.watchedDuration) / double(*item.duration) * 100.0, 0.0, 100.0);
    const QString kind = item.isMovie() ? QStringLiteral("movie") : QStringLiteral("episode");
    const QJsonObject body{{QLatin1String("ids"), ids}};
    log(QStringLiteral("Odesílám na Trakt (scrobble): type=%1, ids=%2, progress=%3, pausedAt=%4, traktPayload=%5 "
                       "(EPISODE ids)")
            .arg(kind, ids.isObject() ? jsonText(ids.toObject()) : QStringLiteral("null"), QString::number(percent),
                 optText(item.watchedDuration), jsonText(body)));
    // Only the title on screen is "watching now"; any other progress (a
    // paused title, an entry left from an earlier session) is a pause, which
    // saves the position to resume from without claiming it is being watched.
    if (!m_nowPlaying.isEmpty() && item.id == m_nowPlaying)
        co_return co_await m_trakt->startScrobble(body, kind, percent);
    co_return co_await m_trakt->pauseScrobble(body, kind, percent);
}
