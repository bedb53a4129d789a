/*
 * Turns playback progress, manual marks and history from outside into stored watch records, and
 * queues the matching changes for Trakt. The coroutines that read or change history first go
 * through ensureInitialized; a change is then packed as a std::function and handed to
 * WatchedDatabase::withStore. Inside that job the static helpers ending in "In" read the record,
 * decide its status and write it, and local changes pass on to addToSyncQueueIn, which weighs them
 * against entries already waiting. Being static, the helpers work only on the store they are given
 * and cannot touch the service's own members from the worker. Where a job goes through published,
 * itemUpdated is emitted once the written record comes back.
 */
#include "WatchedService.h"

#include <QJsonDocument>
#include <QUuid>
#include <cmath>
#include <typeinfo>

namespace {
void log(const QString &line)
{
    // noquote keeps QDebug from wrapping the QString in quotation marks and escaping its contents.
    qInfo().noquote() << QStringLiteral("[WatchedService] ") + line;
}

QString jsonText(const QJsonObject &o)
{
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

QString isoUtcNow()
{
    return QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
}

// Rounds to the nearest whole percent and clamps to 0..100, so 0.954 gives 95 and 1.2 gives 100.
// The result is never negative, which lets addToSyncQueueIn tell it apart from the -1 of
// payloadPercent.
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
        // QString::number keeps six significant digits, so 41.9999999 becomes "42" and parses,
        // while 42.5 stays "42.5" and yields -1.
        const int parsed = QString::number(d).toInt(&ok);
        return ok ? parsed : -1;
    }
    bool ok = false;
    // A missing key arrives here as an undefined value, whose text is empty and does not parse, so
    // it also ends as -1.
    const int parsed = v.toVariant().toString().toInt(&ok);
    return ok ? parsed : -1;
}
} // namespace

// The instance is created on first use and never deleted, so its destructor does not run during
// static teardown at exit.
WatchedService &WatchedService::instance()
{
    static WatchedService *service = new WatchedService;
    return *service;
}

// Without a database argument the shared WatchedDatabase is used. The pointer is only borrowed:
// nothing here deletes it, so a database passed in must outlive the service. The metatype is
// registered so that itemUpdated can carry a WatchedItem through queued connections.
WatchedService::WatchedService(WatchedDatabase *database, QObject *parent)
    : QObject(parent), m_db(database ? database : &WatchedDatabase::instance())
{
    qRegisterMetaType<WatchedItem>();
}

// The flag is set only after ensureOpen has succeeded. A failure is logged and rethrown with the
// flag still false, so the next call that needs the database tries to open it again.
QCoro::Task<void> WatchedService::init()
{
    if (m_initialized)
        co_return;
    log(QStringLiteral("Initializing..."));
    log(QStringLiteral("Initializing database..."));
    try {
        co_await m_db->ensureOpen();
        log(QStringLiteral("Database initialized successfully: ") + m_db->filePath());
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

// Goes straight to the database and leaves m_initialized as it is. The folder is taken by value,
// as are the arguments of the other coroutines, because a reference could dangle once the
// coroutine is suspended.
QCoro::Task<void> WatchedService::switchProfile(QString folder)
{
    log(QStringLiteral("Switching profile to: ") + folder);
    co_await m_db->init(folder);
}

// Each change below reads what it needs and writes in one job on the
// history's worker thread: nothing else runs in between, and once asked for,
// the change is made even if the caller goes away.

WatchedItem WatchedService::updateProgressIn(WatchedStore &store, const QString &itemId,
                                             std::optional<qint64> position, double progress)
{
    const std::optional<WatchedItem> stored = store.getWatchedItem(itemId);
    if (!stored)
        throw std::runtime_error(("Watched item not found: " + itemId).toStdString());
    const double threshold = watchedThreshold(stored->type);
    // True only on the step from not watched to watched, with the threshold itself included. A
    // film in progress that reaches 0.92 is queued as Watched; if it is later replayed to 0.10, it
    // keeps the Watched status and queues a Progress entry instead.
    const bool becameWatched = progress >= threshold && stored->status != WatchedStatus::Watched;

    WatchedItem updated = stored->copyWith({
        .progress = progress,
        .status = becameWatched ? WatchedStatus::Watched : stored->status,
        .syncedToTrakt = false,
        .updatedAt = QDateTime::currentDateTime(),
    });
    // Without a position the stored duration is kept; createOrUpdateIn relies on this when it
    // passes nullopt.
    updated.watchedDuration = position ? position : stored->watchedDuration;

    {
        // The record and its queue entry share one transaction. If queueing throws, the handler
        // commits first and then rethrows, so the progress is kept while the caller still learns
        // of the failure.
        WatchedStore::Transaction tx(store);
        store.updateWatchedItem(updated);
        try {
            addToSyncQueueIn(store, updated, becameWatched ? SyncOperation::Watched : SyncOperation::Progress,
                             becameWatched);
        } catch (...) {
            tx.commit(); // the record stays written
            throw;
        }
        tx.commit();
    }
    log(QStringLiteral("Progress updated: %1 -> %2%").arg(itemId, QString::number(progress * 100.0, 'f', 1)));
    if (becameWatched)
        log(QStringLiteral("Item marked as watched: ") + itemId);
    return updated;
}

QCoro::Task<WatchedItem> WatchedService::updateProgress(QString itemId, std::optional<qint64> position,
                                                        double progress)
{
    co_await ensureInitialized();
    // The arguments are captured by value because the job runs on the worker thread and must not
    // depend on this coroutine's frame.
    std::function<WatchedItem(WatchedStore &)> job = [itemId, position, progress](WatchedStore &store) {
        return updateProgressIn(store, itemId, position, progress);
    };
    co_return co_await published(std::move(job));
}

// Emits after the write and before the awaiting caller receives the record. If the awaited job
// throws, the emit is skipped and the exception goes on to the caller.
QCoro::Task<WatchedItem> WatchedService::published(std::function<WatchedItem(WatchedStore &)> job)
{
    const WatchedItem written = co_await m_db->withStore(std::move(job));
    Q_EMIT itemUpdated(written);
    co_return written;
}

QCoro::Task<WatchedItem> WatchedService::createOrUpdateMovieItem(QString title, qint64 tmdbId,
                                                                 std::optional<QString> posterPath, double progress,
                                                                 std::optional<QJsonObject> traktIds,
                                                                 bool externalSync)
{
    co_await ensureInitialized();
    // The lookup happens inside the job, so no other job can add or change the film between the
    // check and the write. The record built here, with its status, is used only when the lookup
    // finds nothing.
    std::function<WatchedItem(WatchedStore &)> job = [=](WatchedStore &store) {
        const WatchedStatus status =
            progress >= kMovieWatchedThreshold ? WatchedStatus::Watched : WatchedStatus::InProgress;
        return createOrUpdateIn(store, WatchedItem::movie(tmdbId, title, posterPath, status, progress, traktIds),
                                store.getMovieWatchedItem(tmdbId), progress, traktIds, externalSync);
    };
    co_return co_await published(std::move(job));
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
    std::function<WatchedItem(WatchedStore &)> job = [=](WatchedStore &store) {
        // Episodes have a higher bar than films: 0.94 leaves an episode in progress but would make
        // a film watched.
        const WatchedStatus status =
            progress >= kEpisodeWatchedThreshold ? WatchedStatus::Watched : WatchedStatus::InProgress;
        return createOrUpdateIn(store,
                                WatchedItem::episode(showTmdbId, seasonNumber, episodeNumber, tmdbId, title,
                                                     showTitle, posterPath, status, progress, traktIds),
                                store.getEpisodeWatchedItem(showTmdbId, seasonNumber, episodeNumber), progress,
                                traktIds, externalSync);
    };
    co_return co_await published(std::move(job));
}

// Chooses between three paths. An unknown title is inserted from fresh; a known title with
// externalSync is updated without queueing; a known title changed locally goes through
// updateProgressIn, where only the progress is applied and the title, poster and ids passed in are
// not used.
WatchedItem WatchedService::createOrUpdateIn(WatchedStore &store, WatchedItem fresh,
                                             const std::optional<WatchedItem> &existing, double progress,
                                             const std::optional<QJsonObject> &traktIds, bool externalSync)
{
    if (!existing) {
        // Marking the record as synced makes addOrUpdateIn skip the queue, so a change that came
        // from outside is not sent back.
        if (externalSync)
            fresh.syncedToTrakt = true;
        return addOrUpdateIn(store, fresh);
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
        store.updateWatchedItem(updated);
        return updated;
    }
    return updateProgressIn(store, existing->id, std::nullopt, progress);
}

// Takes the item by value so it can stamp updatedAt and return exactly what was stored. An
// unsynced record is queued as Progress whatever its status, and as in updateProgressIn a queueing
// failure still commits the record before it is rethrown.
WatchedItem WatchedService::addOrUpdateIn(WatchedStore &store, WatchedItem item)
{
    log(QStringLiteral("addOrUpdateWatchedItem: %1, status=%2, progress=%3")
            .arg(item.id, watchedStatusName(item.status))
            .arg(item.progress));
    item.updatedAt = QDateTime::currentDateTime();
    {
        WatchedStore::Transaction tx(store);
        store.insertWatchedItem(item);
        if (!item.syncedToTrakt) {
            try {
                addToSyncQueueIn(store, item, SyncOperation::Progress);
            } catch (...) {
                tx.commit();
                throw;
            }
        }
        tx.commit();
    }
    log(QStringLiteral("Item saved: ") + item.id);
    return item;
}

QCoro::Task<WatchedItem> WatchedService::addOrUpdateWatchedItem(WatchedItem item)
{
    co_await ensureInitialized();
    std::function<WatchedItem(WatchedStore &)> job = [item](WatchedStore &store) {
        return addOrUpdateIn(store, item);
    };
    co_return co_await published(std::move(job));
}

// Sets progress to 1.0 without consulting the thresholds. The queue entry is made without
// finishedViewing, so its payload lacks kFinishedViewingKey and differs from one made by playback
// reaching the end.
QCoro::Task<WatchedItem> WatchedService::markAsWatched(QString itemId)
{
    co_await ensureInitialized();
    std::function<WatchedItem(WatchedStore &)> job = [itemId](WatchedStore &store) {
        const std::optional<WatchedItem> stored = store.getWatchedItem(itemId);
        if (!stored)
            throw std::runtime_error(("Watched item not found: " + itemId).toStdString());
        const WatchedItem updated = stored->copyWith({
            .progress = kManualWatchedProgress,
            .status = WatchedStatus::Watched,
            .syncedToTrakt = false,
            .updatedAt = QDateTime::currentDateTime(),
        });
        WatchedStore::Transaction tx(store);
        store.updateWatchedItem(updated);
        try {
            addToSyncQueueIn(store, updated, SyncOperation::Watched);
        } catch (...) {
            tx.commit();
            throw;
        }
        tx.commit();
        log(QStringLiteral("Manually marked as watched: ") + itemId);
        return updated;
    };
    co_return co_await published(std::move(job));
}

// An unknown id is logged and otherwise ignored. This job returns no record, so it bypasses
// published and itemUpdated is not emitted for a removal.
QCoro::Task<void> WatchedService::removeWatchedItem(QString itemId)
{
    co_await ensureInitialized();
    std::function<void(WatchedStore &)> job = [itemId](WatchedStore &store) {
        const std::optional<WatchedItem> stored = store.getWatchedItem(itemId);
        if (!stored) {
            log(QStringLiteral("Item not found for removal: ") + itemId);
            return;
        }
        WatchedStore::Transaction tx(store);
        // Only a record marked as synced queues a Remove. There is no handler around this call, so
        // an exception leaves before the delete and the commit.
        if (stored->syncedToTrakt)
            addToSyncQueueIn(store, *stored, SyncOperation::Remove);
        store.deleteWatchedItem(itemId);
        tx.commit();
        log(QStringLiteral("Removed watched item: ") + itemId);
    };
    co_await m_db->withStore(std::move(job));
}

// Fills in ids for an episode already in the history, without queueing anything or changing
// syncedToTrakt. Errors are logged and swallowed, so callers cannot tell from the result whether
// the ids were stored.
QCoro::Task<void> WatchedService::attachTraktIdsToEpisode(int episodeNumber, int seasonNumber, qint64 showTmdbId,
                                                          QJsonObject ids)
{
    try {
        co_await ensureInitialized();
        std::function<std::optional<WatchedItem>(WatchedStore &)> job =
            [=](WatchedStore &store) -> std::optional<WatchedItem> {
            const std::optional<WatchedItem> stored =
                store.getEpisodeWatchedItem(showTmdbId, seasonNumber, episodeNumber);
            // Ids that already include a Trakt one are never overwritten. The empty result also
            // tells the code after the await to send no signal.
            if (!stored || TraktIds(stored->traktIds).hasTrakt())
                return std::nullopt;
            const WatchedItem updated =
                stored->copyWith({.traktIds = ids, .updatedAt = QDateTime::currentDateTime()});
            store.updateWatchedItem(updated);
            return updated;
        };
        const std::optional<WatchedItem> updated = co_await m_db->withStore(std::move(job));
        if (!updated)
            co_return;
        Q_EMIT itemUpdated(*updated);
        log(QStringLiteral("Attached Trakt IDs to %1: %2").arg(updated->id, jsonText(ids)));
    } catch (const std::exception &e) {
        log(QStringLiteral("attachTraktIdsToEpisode ERROR: ") + QString::fromUtf8(e.what()));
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
    std::function<void(WatchedStore &)> job = [](WatchedStore &store) {
        // One transaction covers both tables, so the records and their waiting queue entries
        // disappear together. No itemUpdated is emitted for the cleared records.
        WatchedStore::Transaction tx(store);
        store.clearAllWatchedItems();
        store.clearSyncQueue();
        tx.commit();
    };
    co_await m_db->withStore(std::move(job));
    log(QStringLiteral("Cleared all watched data"));
}

// ---------------------------------------------------------------------------
// Outbound queue

QJsonObject WatchedService::createSyncPayload(const WatchedItem &item, SyncOperation operation, bool finishedViewing)
{
    QJsonObject payload;
    // This is the moment the payload is built, not the record's updatedAt.
    payload.insert(QStringLiteral("watched_at"), isoUtcNow());
    // A record without stored ids is identified by a single "tmdb" key holding its own tmdbId.
    payload.insert(QStringLiteral("ids"),
                   item.traktIds ? *item.traktIds : QJsonObject{{QLatin1String("tmdb"), item.tmdbId}});
    if (operation == SyncOperation::Progress)
        payload.insert(QStringLiteral("progress"), int(std::lround(item.progress * 100.0)));
    if (item.isEpisode()) {
        // An absent season or number is written as JSON null, so both keys exist in every episode
        // payload.
        payload.insert(QStringLiteral("season"), item.seasonNumber ? QJsonValue(*item.seasonNumber) : QJsonValue());
        payload.insert(QStringLiteral("number"),
                       item.episodeNumber ? QJsonValue(*item.episodeNumber) : QJsonValue());
    }
    if (operation == SyncOperation::Watched && finishedViewing)
        payload.insert(QLatin1String(kFinishedViewingKey), true);
    return payload;
}

// Drops or replaces waiting entries of the same record before adding a new one. Watched and
// Progress have their own merging rules; a Remove matches neither branch and is added as it is.
// Callers that write a record run this inside their transaction, so removals and the addition are
// committed together with it.
void WatchedService::addToSyncQueueIn(WatchedStore &store, const WatchedItem &item, SyncOperation operation,
                                      bool finishedViewing)
{
    const QString opName = syncOperationName(operation);
    log(QStringLiteral("_addToSyncQueue: %1, operation=%2").arg(item.id, opName));
    try {
        const QList<SyncQueueItem> queue = store.getSyncQueue();
        if (operation == SyncOperation::Watched) {
            for (const SyncQueueItem &e : queue) {
                // The whole queue is searched for a Watched entry before any Progress entry is
                // removed, so a duplicate leaves the queue untouched.
                if (e.watchedItemId == item.id && e.operation == SyncOperation::Watched) {
                    log(QStringLiteral("Skipping duplicate watched op for ") + item.id);
                    return;
                }
            }
            for (const SyncQueueItem &e : queue) {
                if (e.watchedItemId == item.id && e.operation == SyncOperation::Progress) {
                    store.removeFromSyncQueue(e.id);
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
                // The window is 20 s, or 20000 ms, inclusive. An entry dated later than now gives
                // a negative difference and counts as recent as well.
                const bool recent = e.createdAt.msecsTo(now) <= qint64(kProgressDedupWindow.count()) * 1000;
                if (!recent)
                    continue;
                // With 40% queued ten seconds ago, a new 38% or 40% is dropped, while 43% removes
                // the old entry and takes its place. Had the 40% been queued 25 seconds ago, both
                // would stay.
                if (oldPercent >= newPercent) {
                    log(QStringLiteral("Skipping progress %1% for %2 due to recent %3%")
                            .arg(newPercent)
                            .arg(item.id)
                            .arg(oldPercent));
                    return;
                }
                // An unreadable percentage is -1: it cannot block the new entry above, and this
                // check leaves it in the queue.
                if (oldPercent >= 0) {
                    store.removeFromSyncQueue(e.id);
                    log(QStringLiteral("Removed older lower progress %1% (%2) for %3").arg(oldPercent).arg(e.id, item.id));
                }
            }
        }
    } catch (const std::exception &e) {
        // A failed check does not stop the new entry from being added below, so the cost is a
        // possible duplicate, not a lost change.
        log(QStringLiteral("_addToSyncQueue dedup check failed: ") + QString::fromUtf8(e.what()));
    }

    SyncQueueItem entry;
    entry.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    entry.watchedItemId = item.id;
    entry.operation = operation;
    entry.payload = createSyncPayload(item, operation, finishedViewing);
    entry.createdAt = QDateTime::currentDateTime();
    entry.retryCount = 0;
    // This call is outside the try block, so a failure here reaches the caller, whose handler
    // decides what to commit.
    store.addToSyncQueue(entry);
    log(QStringLiteral("Added to sync queue: %1 for %2").arg(opName, item.id));
}
