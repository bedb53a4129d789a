#include "WatchedService.h"

#include <QCoroSignal>
#include <QCoroTimer>
#include <QJsonDocument>
#include <QUuid>
#include <cmath>
#include <typeinfo>

namespace {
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

int percentOf(double progress)
{
    return int(std::clamp<long>(std::lround(progress * 100.0), 0, 100));
}

// A payload's "progress" as a whole number: integers directly, anything else
// through its text form, -1 when that is not a number.
int payloadPercent(const QJsonValue &v)
{
    if (v.isDouble()) {
        const double d = v.toDouble();
        if (d == std::floor(d))
            return int(d);
        bool ok = false;
        const int parsed = QString::number(d).toInt(&ok);
        return ok ? parsed : -1;
    }
    bool ok = false;
    const int parsed = v.toVariant().toString().toInt(&ok);
    return ok ? parsed : -1;
}
} // namespace

WatchedService &WatchedService::instance()
{
    static WatchedService *service = new WatchedService;
    return *service;
}

WatchedService::WatchedService(WatchedDatabase *database, QObject *parent)
    : QObject(parent), m_db(database ? database : &WatchedDatabase::instance())
{
    qRegisterMetaType<WatchedItem>();
    m_timer.setInterval(std::chrono::duration_cast<std::chrono::milliseconds>(kSyncInterval));
    connect(&m_timer, &QTimer::timeout, this, [this] { processSyncQueue(); });
}

QCoro::Task<void> WatchedService::init()
{
    if (m_initialized)
        co_return;
    log(QStringLiteral("Initializing..."));
    log(QStringLiteral("Initializing database..."));
    try {
        co_await m_db->database();
        log(QStringLiteral("Database initialized successfully: ") + m_db->filePath());
        log(QStringLiteral("Starting periodic sync..."));
        startPeriodicSync();
        m_initialized = true;
        log(QStringLiteral("Initialized successfully"));
    } catch (const std::exception &e) {
        log(QStringLiteral("Initialization failed: ") + QString::fromUtf8(e.what()));
        log(QStringLiteral("Stack trace: ") + QString::fromUtf8(typeid(e).name()));
        throw;
    }
}

QCoro::Task<void> WatchedService::ensureInitialized()
{
    if (!m_initialized)
        co_await init();
}

void WatchedService::startPeriodicSync()
{
    m_timer.stop();
    m_timer.start();
}

void WatchedService::stopPeriodicSync()
{
    m_timer.stop();
}

QCoro::Task<void> WatchedService::switchProfile(QString folder)
{
    log(QStringLiteral("Switching profile to: ") + folder);
    stopPeriodicSync();
    co_await m_db->init(folder);
    startPeriodicSync();
}

QCoro::Task<WatchedItem> WatchedService::updateProgress(QString itemId, std::optional<qint64> position,
                                                        double progress)
{
    co_await ensureInitialized();
    const std::optional<WatchedItem> stored = co_await m_db->getWatchedItem(itemId);
    if (!stored)
        throw std::runtime_error(("Watched item not found: " + itemId).toStdString());
    const double threshold = watchedThreshold(stored->type);
    const bool becameWatched = progress >= threshold && stored->status != WatchedStatus::Watched;

    WatchedItem updated = stored->copyWith({
        .progress = progress,
        .status = becameWatched ? WatchedStatus::Watched : stored->status,
        .syncedToTrakt = false,
        .updatedAt = QDateTime::currentDateTime(),
    });
    updated.watchedDuration = position ? position : stored->watchedDuration;

    {
        WatchedDatabase::Transaction tx(*m_db);
        co_await m_db->updateWatchedItem(updated);
        try {
            co_await addToSyncQueue(updated, becameWatched ? SyncOperation::Watched : SyncOperation::Progress);
        } catch (...) {
            tx.commit(); // the record stays written
            throw;
        }
        tx.commit();
    }
    Q_EMIT itemUpdated(updated);
    log(QStringLiteral("Progress updated: %1 -> %2%").arg(itemId, QString::number(progress * 100.0, 'f', 1)));
    if (becameWatched)
        log(QStringLiteral("Item marked as watched: ") + itemId);
    co_return updated;
}

QCoro::Task<WatchedItem> WatchedService::createOrUpdateMovieItem(QString title, qint64 tmdbId,
                                                                 std::optional<QString> posterPath, double progress,
                                                                 std::optional<QJsonObject> traktIds,
                                                                 bool externalSync)
{
    co_await ensureInitialized();
    const std::optional<WatchedItem> existing = co_await m_db->getMovieWatchedItem(tmdbId);
    const WatchedStatus status =
        progress >= kMovieWatchedThreshold ? WatchedStatus::Watched : WatchedStatus::InProgress;
    co_return co_await createOrUpdate(WatchedItem::movie(tmdbId, title, posterPath, status, progress, traktIds),
                                      existing, progress, traktIds, externalSync);
}

QCoro::Task<WatchedItem> WatchedService::createOrUpdateEpisodeItem(int episodeNumber, qint64 tmdbId,
                                                                   int seasonNumber, QString showTitle,
                                                                   qint64 showTmdbId, QString title,
                                                                   std::optional<QString> posterPath,
                                                                   double progress,
                                                                   std::optional<QJsonObject> traktIds,
                                                                   bool externalSync)
{
    co_await ensureInitialized();
    const std::optional<WatchedItem> existing =
        co_await m_db->getEpisodeWatchedItem(showTmdbId, seasonNumber, episodeNumber);
    const WatchedStatus status =
        progress >= kEpisodeWatchedThreshold ? WatchedStatus::Watched : WatchedStatus::InProgress;
    co_return co_await createOrUpdate(WatchedItem::episode(showTmdbId, seasonNumber, episodeNumber, tmdbId, title,
                                                           showTitle, posterPath, status, progress, traktIds),
                                      existing, progress, traktIds, externalSync);
}

QCoro::Task<WatchedItem> WatchedService::createOrUpdate(WatchedItem fresh, std::optional<WatchedItem> existing,
                                                        double progress, std::optional<QJsonObject> traktIds,
                                                        bool externalSync)
{
    if (!existing) {
        if (externalSync)
            fresh.syncedToTrakt = true;
        co_return co_await addOrUpdateWatchedItem(fresh);
    }
    if (externalSync) {
        const bool reaches = progress >= watchedThreshold(existing->type);
        WatchedItem updated = existing->copyWith({
            .progress = progress,
            .status = reaches ? WatchedStatus::Watched : existing->status,
            .syncedToTrakt = true,
            .traktIds = traktIds ? traktIds : existing->traktIds,
            .updatedAt = QDateTime::currentDateTime(),
        });
        co_await m_db->updateWatchedItem(updated);
        Q_EMIT itemUpdated(updated);
        co_return updated;
    }
    co_return co_await updateProgress(existing->id, std::nullopt, progress);
}

QCoro::Task<WatchedItem> WatchedService::addOrUpdateWatchedItem(WatchedItem item)
{
    co_await ensureInitialized();
    log(QStringLiteral("addOrUpdateWatchedItem: %1, status=%2, progress=%3")
            .arg(item.id, watchedStatusName(item.status))
            .arg(item.progress));
    item.updatedAt = QDateTime::currentDateTime();
    {
        WatchedDatabase::Transaction tx(*m_db);
        co_await m_db->insertWatchedItem(item);
        if (!item.syncedToTrakt) {
            try {
                co_await addToSyncQueue(item, SyncOperation::Progress);
            } catch (...) {
                tx.commit();
                throw;
            }
        }
        tx.commit();
    }
    Q_EMIT itemUpdated(item);
    log(QStringLiteral("Item saved: ") + item.id);
    co_return item;
}

QCoro::Task<WatchedItem> WatchedService::markAsWatched(QString itemId)
{
    co_await ensureInitialized();
    const std::optional<WatchedItem> stored = co_await m_db->getWatchedItem(itemId);
    if (!stored)
        throw std::runtime_error(("Watched item not found: " + itemId).toStdString());
    const WatchedItem updated = stored->copyWith({
        .progress = kManualWatchedProgress,
        .status = WatchedStatus::Watched,
        .syncedToTrakt = false,
        .updatedAt = QDateTime::currentDateTime(),
    });
    {
        WatchedDatabase::Transaction tx(*m_db);
        co_await m_db->updateWatchedItem(updated);
        try {
            co_await addToSyncQueue(updated, SyncOperation::Watched);
        } catch (...) {
            tx.commit();
            throw;
        }
        tx.commit();
    }
    Q_EMIT itemUpdated(updated);
    log(QStringLiteral("Manually marked as watched: ") + itemId);
    co_return updated;
}

QCoro::Task<void> WatchedService::removeWatchedItem(QString itemId)
{
    co_await ensureInitialized();
    const std::optional<WatchedItem> stored = co_await m_db->getWatchedItem(itemId);
    if (!stored) {
        log(QStringLiteral("Item not found for removal: ") + itemId);
        co_return;
    }
    {
        WatchedDatabase::Transaction tx(*m_db);
        if (stored->syncedToTrakt)
            co_await addToSyncQueue(*stored, SyncOperation::Remove);
        co_await m_db->deleteWatchedItem(itemId);
        tx.commit();
    }
    log(QStringLiteral("Removed watched item: ") + itemId);
}

QCoro::Task<void> WatchedService::attachTraktIdsToEpisode(int episodeNumber, int seasonNumber, qint64 showTmdbId,
                                                          QJsonObject ids)
{
    try {
        co_await ensureInitialized();
        const std::optional<WatchedItem> stored =
            co_await m_db->getEpisodeWatchedItem(showTmdbId, seasonNumber, episodeNumber);
        if (!stored)
            co_return;
        if (stored->traktIds && stored->traktIds->contains(QStringLiteral("trakt"))
            && !stored->traktIds->value(QStringLiteral("trakt")).isNull())
            co_return;
        const WatchedItem updated = stored->copyWith({.traktIds = ids, .updatedAt = QDateTime::currentDateTime()});
        co_await m_db->updateWatchedItem(updated);
        Q_EMIT itemUpdated(updated);
        log(QStringLiteral("Attached Trakt IDs to %1: %2").arg(updated.id, jsonText(ids)));
    } catch (const std::exception &e) {
        log(QStringLiteral("attachTraktIdsToEpisode ERROR: ") + QString::fromUtf8(e.what()));
    }
}

QCoro::Task<std::optional<QJsonObject>> WatchedService::getEpisodeIdsForItem(WatchedItem item)
{
    if (item.isMovie() || !m_trakt)
        co_return std::nullopt;
    try {
        std::optional<QJsonValue> showTrakt;
        if (item.traktIds && item.traktIds->contains(QStringLiteral("trakt")))
            showTrakt = item.traktIds->value(QStringLiteral("trakt"));
        co_return co_await m_trakt->getEpisodeIds(item.episodeNumber.value_or(0), item.seasonNumber.value_or(0),
                                                  item.showTmdbId, showTrakt);
    } catch (const std::exception &e) {
        log(QStringLiteral("getEpisodeIdsForItem ERROR: ") + QString::fromUtf8(e.what()));
        co_return std::nullopt;
    }
}

QCoro::Task<QList<WatchedItem>> WatchedService::getAllWatchedItems(std::optional<int> limit,
                                                                   std::optional<WatchedStatus> status,
                                                                   std::optional<WatchedType> type)
{
    co_await ensureInitialized();
    co_return co_await m_db->getAllWatchedItems(limit, status, type);
}

QCoro::Task<QList<WatchedItem>> WatchedService::getInProgressItems()
{
    co_await ensureInitialized();
    co_return co_await m_db->getInProgressItems();
}

QCoro::Task<QList<WatchedItem>> WatchedService::getSeasonWatchedItems(qint64 showTmdbId, int seasonNumber)
{
    co_await ensureInitialized();
    co_return co_await m_db->getSeasonWatchedItems(showTmdbId, seasonNumber);
}

QCoro::Task<std::optional<WatchedItem>> WatchedService::getMovieWatchedItem(qint64 tmdbId)
{
    co_await ensureInitialized();
    co_return co_await m_db->getMovieWatchedItem(tmdbId);
}

QCoro::Task<std::optional<WatchedItem>> WatchedService::getEpisodeWatchedItem(qint64 showTmdbId, int seasonNumber,
                                                                              int episodeNumber)
{
    co_await ensureInitialized();
    co_return co_await m_db->getEpisodeWatchedItem(showTmdbId, seasonNumber, episodeNumber);
}

QCoro::Task<QList<SyncQueueItem>> WatchedService::getSyncQueue()
{
    co_await ensureInitialized();
    co_return co_await m_db->getSyncQueue();
}

QCoro::Task<void> WatchedService::clearAllWatchedData()
{
    co_await ensureInitialized();
    co_await m_db->clearAllWatchedItems();
    co_await m_db->clearSyncQueue();
    log(QStringLiteral("Cleared all watched data"));
}

// ---------------------------------------------------------------------------
// Outbound queue

QJsonObject WatchedService::createSyncPayload(const WatchedItem &item, SyncOperation operation)
{
    QJsonObject payload;
    payload.insert(QStringLiteral("watched_at"), isoUtcNow());
    payload.insert(QStringLiteral("ids"),
                   item.traktIds ? *item.traktIds : QJsonObject{{QLatin1String("tmdb"), item.tmdbId}});
    if (operation == SyncOperation::Progress)
        payload.insert(QStringLiteral("progress"), int(std::lround(item.progress * 100.0)));
    if (item.isEpisode()) {
        payload.insert(QStringLiteral("season"), item.seasonNumber ? QJsonValue(*item.seasonNumber) : QJsonValue());
        payload.insert(QStringLiteral("number"),
                       item.episodeNumber ? QJsonValue(*item.episodeNumber) : QJsonValue());
    }
    return payload;
}

QCoro::Task<void> WatchedService::addToSyncQueue(WatchedItem item, SyncOperation operation)
{
    const QString opName = syncOperationName(operation);
    log(QStringLiteral("_addToSyncQueue: %1, operation=%2").arg(item.id, opName));
    try {
        const QList<SyncQueueItem> queue = co_await m_db->getSyncQueue();
        if (operation == SyncOperation::Watched) {
            for (const SyncQueueItem &e : queue) {
                if (e.watchedItemId == item.id && e.operation == SyncOperation::Watched) {
                    log(QStringLiteral("Skipping duplicate watched op for ") + item.id);
                    co_return;
                }
            }
            for (const SyncQueueItem &e : queue) {
                if (e.watchedItemId == item.id && e.operation == SyncOperation::Progress) {
                    co_await m_db->removeFromSyncQueue(e.id);
                    log(QStringLiteral("Removed obsolete progress op %1 after watched for %2").arg(e.id, item.id));
                }
            }
        } else if (operation == SyncOperation::Progress) {
            const int newPercent = percentOf(item.progress);
            const QDateTime now = QDateTime::currentDateTime();
            for (const SyncQueueItem &e : queue) {
                if (e.watchedItemId != item.id || e.operation != SyncOperation::Progress)
                    continue;
                const int oldPercent = payloadPercent(e.payload.value(QStringLiteral("progress")));
                const bool recent = e.createdAt.msecsTo(now) <= qint64(kProgressDedupWindow.count()) * 1000;
                if (!recent)
                    continue;
                if (oldPercent >= newPercent) {
                    log(QStringLiteral("Skipping progress %1% for %2 due to recent %3%")
                            .arg(newPercent)
                            .arg(item.id)
                            .arg(oldPercent));
                    co_return;
                }
                if (oldPercent >= 0) {
                    co_await m_db->removeFromSyncQueue(e.id);
                    log(QStringLiteral("Removed older lower progress %1% (%2) for %3").arg(oldPercent).arg(e.id, item.id));
                }
            }
        }
    } catch (const std::exception &e) {
        log(QStringLiteral("_addToSyncQueue dedup check failed: ") + QString::fromUtf8(e.what()));
    }

    SyncQueueItem entry;
    entry.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    entry.watchedItemId = item.id;
    entry.operation = operation;
    entry.payload = createSyncPayload(item, operation);
    entry.createdAt = QDateTime::currentDateTime();
    entry.retryCount = 0;
    co_await m_db->addToSyncQueue(entry);
    log(QStringLiteral("Added to sync queue: %1 for %2").arg(opName, item.id));
}

QCoro::Task<void> WatchedService::forceSyncNow()
{
    log(QStringLiteral("Force syncing with Trakt..."));
    co_await processSyncQueue();
}

QCoro::Task<void> WatchedService::processSyncQueue()
{
    // One run at a time: a second caller waits for the running one and then
    // runs again, so no entry is sent twice and every caller's changes are
    // covered when it resumes.
    while (m_syncRunning)
        co_await qCoro(this, &WatchedService::syncRunFinished);
    m_syncRunning = true;
    try {
        co_await runSyncQueue();
    } catch (...) {
    }
    m_syncRunning = false;
    Q_EMIT syncRunFinished();
}

QCoro::Task<void> WatchedService::runSyncQueue()
{
    log(QStringLiteral("_processSyncQueue called"));
    if (!m_trakt || !m_trakt->isAuthenticated())
        co_return;
    try {
        const QList<SyncQueueItem> queue = co_await m_db->getSyncQueue();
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
                    co_await m_db->removeFromSyncQueue(entry.id);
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
                co_await m_db->updateSyncQueueRetryCount(entry.id, retries);
            } else {
                co_await m_db->removeFromSyncQueue(entry.id);
                log(QStringLiteral("Removed from sync queue after 3 failed attempts: ") + entry.id);
            }
        }
    } catch (const std::exception &e) {
        log(QStringLiteral("Error processing sync queue: ") + QString::fromUtf8(e.what()));
    }
}

QCoro::Task<WatchedService::EntryResult> WatchedService::processSyncQueueItem(SyncQueueItem entry)
{
    log(QStringLiteral("_processSyncQueueItem: %1, operation=%2").arg(entry.id, syncOperationName(entry.operation)));
    const std::optional<WatchedItem> item = co_await m_db->getWatchedItem(entry.watchedItemId);
    if (!item) {
        log(QStringLiteral("Watched item not found for sync: ") + entry.watchedItemId);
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
    const std::optional<WatchedItem> current = co_await m_db->getWatchedItem(item->id);
    if (current && current->toMap() == item->toMap() && !current->syncedToTrakt) {
        const WatchedItem synced = current->copyWith({.syncedToTrakt = true});
        co_await m_db->updateWatchedItem(synced);
    }
    co_return EntryResult{};
}

QCoro::Task<std::optional<QJsonObject>> WatchedService::lookupEpisodeIds(const WatchedItem &item,
                                                                         const QString &context)
{
    try {
        std::optional<QJsonValue> showTrakt;
        if (item.traktIds && item.traktIds->contains(QStringLiteral("trakt")))
            showTrakt = item.traktIds->value(QStringLiteral("trakt"));
        co_return co_await m_trakt->getEpisodeIds(item.episodeNumber.value_or(0), item.seasonNumber.value_or(0),
                                                  item.showTmdbId, showTrakt);
    } catch (const std::exception &e) {
        log(QStringLiteral("getEpisodeIds failed%1: %2").arg(context, QString::fromUtf8(e.what())));
        co_return std::nullopt;
    }
}

QCoro::Task<TraktWriteResult> WatchedService::syncWatchedToTrakt(WatchedItem item, QJsonObject payload)
{
    log(QStringLiteral("_syncWatchedToTrakt: itemId=%1, title=%2, traktIds=%3, type=%4, season=%5, episode=%6")
            .arg(item.id, item.title, jsonText(item.traktIds), watchedTypeName(item.type),
                 optText(item.seasonNumber), optText(item.episodeNumber)));
    QJsonObject ids;
    if (item.isEpisode()) {
        const std::optional<QJsonObject> episodeIds = co_await lookupEpisodeIds(item, QString::fromLatin1(" (watched)"));
        if (episodeIds && episodeIds->contains(QStringLiteral("trakt"))
            && !episodeIds->value(QStringLiteral("trakt")).isNull()) {
            ids.insert(QStringLiteral("trakt"), episodeIds->value(QStringLiteral("trakt")));
        } else {
            ids.insert(QStringLiteral("tmdb"), item.tmdbId);
            log(QStringLiteral("Using fallback TMDB episode id for watched: ") + item.id);
        }
    } else if (item.traktIds && item.traktIds->contains(QStringLiteral("trakt"))
               && !item.traktIds->value(QStringLiteral("trakt")).isNull()) {
        ids.insert(QStringLiteral("trakt"), item.traktIds->value(QStringLiteral("trakt")));
    } else {
        ids.insert(QStringLiteral("tmdb"), item.tmdbId);
    }
    const QJsonValue watchedAt = payload.value(QStringLiteral("watched_at"));
    QJsonObject historyItem{
        {QLatin1String("watched_at"), watchedAt.isString() ? watchedAt : QJsonValue(isoUtcNow())},
        {QLatin1String("ids"), ids},
    };
    QJsonArray items;
    items.append(historyItem);
    if (item.isEpisode()) {
        log(QString::fromUtf8("Odesílám na Trakt (watched episode): %1 (EPISODE ids)").arg(jsonText(historyItem)));
        co_return co_await m_trakt->markEpisodeWatched(items);
    }
    log(QString::fromUtf8("Odesílám na Trakt (watched movie): %1 (pouze trakt ID)").arg(jsonText(historyItem)));
    co_return co_await m_trakt->markMovieWatched(items);
}

QCoro::Task<std::optional<TraktWriteResult>> WatchedService::syncProgressToTrakt(WatchedItem item)
{
    log(QStringLiteral("_syncProgressToTrakt: itemId=%1, title=%2, traktIds=%3, progress=%4, type=%5, season=%6, "
                       "episode=%7")
            .arg(item.id, item.title, jsonText(item.traktIds), QString::number(item.progress),
                 watchedTypeName(item.type), optText(item.seasonNumber), optText(item.episodeNumber)));
    if (item.progress >= 0.9) {
        log(QString::fromUtf8("Progress >= 90 %, nescrobblím na Trakt"));
        co_return std::nullopt;
    }
    if (!item.traktIds || !item.traktIds->contains(QStringLiteral("trakt"))
        || item.traktIds->value(QStringLiteral("trakt")).isNull()) {
        log(QString::fromUtf8("Není k dispozici Trakt ID, nescrobblím"));
        co_return std::nullopt;
    }
    QJsonValue ids;
    if (item.isMovie()) {
        ids = QJsonObject{{QLatin1String("trakt"), item.traktIds->value(QStringLiteral("trakt"))}};
    } else {
        const std::optional<QJsonObject> episodeIds = co_await lookupEpisodeIds(item, QString());
        if (episodeIds && episodeIds->contains(QStringLiteral("trakt"))
            && !episodeIds->value(QStringLiteral("trakt")).isNull()) {
            ids = QJsonObject{{QLatin1String("trakt"), episodeIds->value(QStringLiteral("trakt"))}};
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
    co_return co_await m_trakt->updatePlaybackProgress(body, kind, percent);
}
