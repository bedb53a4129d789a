/*
 * Runs store calls on one worker thread and hands each result back to the awaiting caller. The
 * coroutines wrap a WatchedStore method in a job and pass it to withStore(), which queues it
 * through post(), suspends, and then returns the value or rethrows the job's exception. QCoro
 * tasks start running when called, so a job takes its place in the queue at the call, not at the
 * co_await on it. close() and finishPending() bypass the queue and wait on the pool itself.
 */
#include "WatchedDatabase.h"

#include <QtConcurrent/QtConcurrentRun>

WatchedDatabase &WatchedDatabase::instance()
{
    // Never deleted, so no destructor runs for it at exit; saves still queued then need
    // finishPending() or close() to be waited for.
    static WatchedDatabase *db = new WatchedDatabase;
    return *db;
}

WatchedDatabase::WatchedDatabase(QObject *parent) : QObject(parent), m_store(std::make_unique<WatchedStore>())
{
    // One thread makes the pool a strict queue, and an expiry of -1 keeps that thread alive while
    // idle; otherwise a later call could run on a new thread, away from the one that opened the
    // connection.
    m_worker.setMaxThreadCount(1);
    m_worker.setExpiryTimeout(-1);
}

WatchedDatabase::~WatchedDatabase()
{
    close();
}

QString WatchedDatabase::defaultFilePath()
{
    return WatchedStore::defaultFilePath();
}

QString WatchedDatabase::resolvePath(const QString &path)
{
    return WatchedStore::resolvePath(path);
}

QString WatchedDatabase::filePath() const
{
    return resolvePath(m_path);
}

QFuture<void> WatchedDatabase::post(std::function<void()> job)
{
    return QtConcurrent::run(&m_worker, std::move(job));
}

void WatchedDatabase::close()
{
    // Not through the queue: waiting on a queued future may run it at once
    // on this thread, ahead of the calls before it.
    m_worker.waitForDone();
    m_store->close();
}

bool WatchedDatabase::finishPending(int msecs)
{
    // Jobs that miss the deadline are not cancelled; they stay in the pool and go on.
    return m_worker.waitForDone(msecs);
}

void WatchedDatabase::setLockPatience(std::chrono::milliseconds patience)
{
    // Takes its turn in the queue, so calls already made keep the old patience. The plain pointer
    // stays valid because the destructor waits for the pool before the store goes away.
    post([store = m_store.get(), patience] { store->setLockPatience(patience); });
}

QCoro::Task<void> WatchedDatabase::init(QString path)
{
    // Set at once, while the file is opened only when the job's turn comes: filePath() can name
    // the new file before the store has switched to it.
    m_path = path;
    // The path is resolved here and copied, so the worker never reads m_path. Spelling out the
    // std::function type, here and below, lets withStore() deduce its result type, which it cannot
    // do from a bare lambda.
    std::function<void(WatchedStore &)> job = [file = filePath()](WatchedStore &store) { store.init(file); };
    co_await withStore(std::move(job));
}

QCoro::Task<void> WatchedDatabase::ensureOpen()
{
    std::function<void(WatchedStore &)> job = [](WatchedStore &store) { store.open(); };
    co_await withStore(std::move(job));
}

// Each call below is the store's own, made on the worker thread.
QCoro::Task<QList<WatchedItem>> WatchedDatabase::getAllWatchedItems(std::optional<int> limit, std::optional<WatchedStatus> status,
                                                                    std::optional<WatchedType> type)
{
    std::function<QList<WatchedItem>(WatchedStore &)> job = [=](WatchedStore &store) { return store.getAllWatchedItems(limit, status, type); };
    co_return co_await withStore(std::move(job));
}

QCoro::Task<std::optional<WatchedItem>> WatchedDatabase::getWatchedItem(QString id)
{
    std::function<std::optional<WatchedItem>(WatchedStore &)> job = [id](WatchedStore &store) { return store.getWatchedItem(id); };
    co_return co_await withStore(std::move(job));
}

QCoro::Task<std::optional<WatchedItem>> WatchedDatabase::getMovieWatchedItem(qint64 tmdbId)
{
    std::function<std::optional<WatchedItem>(WatchedStore &)> job = [tmdbId](WatchedStore &store) { return store.getMovieWatchedItem(tmdbId); };
    co_return co_await withStore(std::move(job));
}

QCoro::Task<std::optional<WatchedItem>> WatchedDatabase::getEpisodeWatchedItem(qint64 showTmdbId, int seasonNumber, int episodeNumber)
{
    std::function<std::optional<WatchedItem>(WatchedStore &)> job = [=](WatchedStore &store) { return store.getEpisodeWatchedItem(showTmdbId, seasonNumber, episodeNumber); };
    co_return co_await withStore(std::move(job));
}

QCoro::Task<QList<WatchedItem>> WatchedDatabase::getSeasonWatchedItems(qint64 showTmdbId, int seasonNumber)
{
    std::function<QList<WatchedItem>(WatchedStore &)> job = [=](WatchedStore &store) { return store.getSeasonWatchedItems(showTmdbId, seasonNumber); };
    co_return co_await withStore(std::move(job));
}

QCoro::Task<QList<WatchedItem>> WatchedDatabase::getInProgressItems()
{
    std::function<QList<WatchedItem>(WatchedStore &)> job = [](WatchedStore &store) { return store.getInProgressItems(); };
    co_return co_await withStore(std::move(job));
}

QCoro::Task<qint64> WatchedDatabase::insertWatchedItem(WatchedItem item)
{
    std::function<qint64(WatchedStore &)> job = [item](WatchedStore &store) { return store.insertWatchedItem(item); };
    co_return co_await withStore(std::move(job));
}

QCoro::Task<int> WatchedDatabase::updateWatchedItem(WatchedItem item)
{
    std::function<int(WatchedStore &)> job = [item](WatchedStore &store) { return store.updateWatchedItem(item); };
    co_return co_await withStore(std::move(job));
}

QCoro::Task<int> WatchedDatabase::deleteWatchedItem(QString id)
{
    std::function<int(WatchedStore &)> job = [id](WatchedStore &store) { return store.deleteWatchedItem(id); };
    co_return co_await withStore(std::move(job));
}

QCoro::Task<int> WatchedDatabase::clearAllWatchedItems()
{
    std::function<int(WatchedStore &)> job = [](WatchedStore &store) { return store.clearAllWatchedItems(); };
    co_return co_await withStore(std::move(job));
}

QCoro::Task<qint64> WatchedDatabase::addToSyncQueue(SyncQueueItem entry)
{
    // A record change and its queue entry made by two calls are two jobs, and another caller's job
    // may run between them; one withStore() job keeps such steps together.
    std::function<qint64(WatchedStore &)> job = [entry](WatchedStore &store) { return store.addToSyncQueue(entry); };
    co_return co_await withStore(std::move(job));
}

QCoro::Task<QList<SyncQueueItem>> WatchedDatabase::getSyncQueue()
{
    // The list is a snapshot of the moment the job ran; entries added by later calls are not in
    // it.
    std::function<QList<SyncQueueItem>(WatchedStore &)> job = [](WatchedStore &store) { return store.getSyncQueue(); };
    co_return co_await withStore(std::move(job));
}

QCoro::Task<int> WatchedDatabase::removeFromSyncQueue(QString id)
{
    std::function<int(WatchedStore &)> job = [id](WatchedStore &store) { return store.removeFromSyncQueue(id); };
    co_return co_await withStore(std::move(job));
}

QCoro::Task<int> WatchedDatabase::updateSyncQueueRetryCount(QString id, int count)
{
    std::function<int(WatchedStore &)> job = [id, count](WatchedStore &store) { return store.updateSyncQueueRetryCount(id, count); };
    co_return co_await withStore(std::move(job));
}

QCoro::Task<int> WatchedDatabase::clearSyncQueue()
{
    std::function<int(WatchedStore &)> job = [](WatchedStore &store) { return store.clearSyncQueue(); };
    co_return co_await withStore(std::move(job));
}

QCoro::Task<void> WatchedDatabase::optimize()
{
    // A long run holds up the calls queued behind it, though not the calling thread; the same goes
    // for integrityCheck().
    std::function<void(WatchedStore &)> job = [](WatchedStore &store) { return store.optimize(); };
    co_await withStore(std::move(job));
}

QCoro::Task<QString> WatchedDatabase::integrityCheck()
{
    std::function<QString(WatchedStore &)> job = [](WatchedStore &store) { return store.integrityCheck(); };
    co_return co_await withStore(std::move(job));
}
