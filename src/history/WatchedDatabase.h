#pragma once

#include "WatchedStore.h"

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>
#include <QFuture>
#include <QObject>
#include <QString>
#include <QThreadPool>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

// The active profile's "watched.db": watched records and the outbound Trakt
// queue. One connection for the whole process, reopened per profile.
//
// SQLite is only ever called on the history's own worker thread, never on
// the caller's: a save that waits for a file another program keeps locked
// (see WatchedStore) leaves the interface running. The calls run one at a
// time in the order they were made, so a read made after a save sees it, and
// a profile switch lands after the previous profile's saves.
class WatchedDatabase : public QObject
{
    Q_OBJECT
public:
    static constexpr int kSchemaVersion = WatchedStore::kSchemaVersion;

    static WatchedDatabase &instance();
    explicit WatchedDatabase(QObject *parent = nullptr);
    // Waits for the calls still queued, then closes the file.
    ~WatchedDatabase() override;

    // Closes the open file (if any) and opens the one at path: a ".db" file
    // itself, or "watched.db" inside the folder path.
    QCoro::Task<void> init(QString path);
    // Opens the file unless it is open.
    QCoro::Task<void> ensureOpen();
    bool isOpen() const { return m_store->isOpen(); }
    // The file in use (or about to be used).
    QString filePath() const;
    static QString defaultFilePath();
    static QString resolvePath(const QString &path);
    // Waits for the calls still queued, then closes the file.
    void close();
    // Waits up to msecs for the calls still queued (when quitting); false
    // when some are still waiting.
    bool finishPending(int msecs);
    // How long a change waits for a lock another program holds before it is
    // refused (two minutes unless set).
    void setLockPatience(std::chrono::milliseconds patience);

    QCoro::Task<QList<WatchedItem>> getAllWatchedItems(std::optional<int> limit = std::nullopt,
                                                       std::optional<WatchedStatus> status = std::nullopt,
                                                       std::optional<WatchedType> type = std::nullopt);
    QCoro::Task<std::optional<WatchedItem>> getWatchedItem(QString id);
    QCoro::Task<std::optional<WatchedItem>> getMovieWatchedItem(qint64 tmdbId);
    QCoro::Task<std::optional<WatchedItem>> getEpisodeWatchedItem(qint64 showTmdbId, int seasonNumber,
                                                                  int episodeNumber);
    QCoro::Task<QList<WatchedItem>> getSeasonWatchedItems(qint64 showTmdbId, int seasonNumber);
    QCoro::Task<QList<WatchedItem>> getInProgressItems();
    QCoro::Task<qint64> insertWatchedItem(WatchedItem item);
    QCoro::Task<int> updateWatchedItem(WatchedItem item);
    QCoro::Task<int> deleteWatchedItem(QString id);
    QCoro::Task<int> clearAllWatchedItems();

    QCoro::Task<qint64> addToSyncQueue(SyncQueueItem entry);
    QCoro::Task<QList<SyncQueueItem>> getSyncQueue();
    QCoro::Task<int> removeFromSyncQueue(QString id);
    QCoro::Task<int> updateSyncQueueRetryCount(QString id, int count);
    QCoro::Task<int> clearSyncQueue();

    // Refreshes the query planner's statistics (after large imports).
    QCoro::Task<void> optimize();

    // "ok" for a sound file, otherwise SQLite's list of problems.
    QCoro::Task<QString> integrityCheck();

    // Runs job on the worker thread with the store, after every call made
    // before it: several reads and writes that belong together (one
    // WatchedStore::Transaction) with nothing else in between. An exception
    // job throws is thrown here.
    template <typename R>
    QCoro::Task<R> withStore(std::function<R(WatchedStore &)> job)
    {
        auto outcome = std::make_shared<Outcome<R>>();
        std::function<void()> wrapped = [job = std::move(job), outcome, store = m_store.get()] {
            try {
                if constexpr (std::is_void_v<R>)
                    job(*store);
                else
                    outcome->value.emplace(job(*store));
            } catch (...) {
                outcome->error = std::current_exception();
            }
        };
        QFuture<void> done = post(std::move(wrapped));
        co_await done;
        if (outcome->error)
            std::rethrow_exception(outcome->error);
        if constexpr (!std::is_void_v<R>)
            co_return std::move(*outcome->value);
    }

private:
    template <typename R>
    struct Outcome
    {
        std::optional<std::conditional_t<std::is_void_v<R>, bool, R>> value;
        std::exception_ptr error;
    };
    QFuture<void> post(std::function<void()> job);

    QString m_path;
    std::unique_ptr<WatchedStore> m_store;
    // One thread that never retires: the calls run in order, on the thread
    // that opened the connection.
    QThreadPool m_worker;
};
