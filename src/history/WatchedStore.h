#pragma once

#include "SyncQueueItem.h"
#include "WatchedItem.h"

#include <QHash>
#include <QList>
#include <QString>
#include <atomic>
#include <chrono>
#include <optional>
#include <stdexcept>

struct sqlite3;
struct sqlite3_stmt;

// A failure of the watched database: opening, a statement or a row that
// cannot be read back.
class WatchedDatabaseError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The SQLite connection behind the watch history and everything done on it.
// Every call blocks until SQLite is done, so the store is used only on the
// history's own worker thread (WatchedDatabase), one call at a time.
//
// The file runs in WAL mode with synchronous=FULL: a commit is one append
// and one flush of the log (a rollback journal needs two flushes and
// rewrites pages in place), readers such as lumovka-cli never block the
// application's writes, and a committed transaction survives both a killed
// process and a power cut. A file that is not a SQLite database, or that a
// newer version of the application has written, is reported and left
// exactly as it is.
//
// Another program holding the file's write lock (a backup, a second copy of
// the application, lumovka-cli) makes a change wait: it is tried again until
// the lock goes or the patience runs out, and only then refused, with a
// notice for the user.
class WatchedStore
{
public:
    static constexpr int kSchemaVersion = 1;
    static constexpr std::chrono::milliseconds kDefaultLockPatience{120000};

    WatchedStore() = default;
    ~WatchedStore();
    WatchedStore(const WatchedStore &) = delete;
    WatchedStore &operator=(const WatchedStore &) = delete;

    static QString defaultFilePath();
    // The database file for a path: a ".db" file itself, or "watched.db"
    // inside the folder path; the default one for an empty path.
    static QString resolvePath(const QString &path);

    // Closes the open file (if any) and opens the one at file.
    void init(const QString &file);
    // The connection, opened on first use (the default file unless init()
    // named another).
    sqlite3 *open();
    bool isOpen() const { return m_open; }
    void close();
    // How long a change waits for a lock another program holds.
    void setLockPatience(std::chrono::milliseconds patience) { m_patience = patience; }

    QList<WatchedItem> getAllWatchedItems(std::optional<int> limit = std::nullopt,
                                          std::optional<WatchedStatus> status = std::nullopt,
                                          std::optional<WatchedType> type = std::nullopt);
    std::optional<WatchedItem> getWatchedItem(const QString &id);
    std::optional<WatchedItem> getMovieWatchedItem(qint64 tmdbId);
    std::optional<WatchedItem> getEpisodeWatchedItem(qint64 showTmdbId, int seasonNumber, int episodeNumber);
    QList<WatchedItem> getSeasonWatchedItems(qint64 showTmdbId, int seasonNumber);
    QList<WatchedItem> getInProgressItems();
    qint64 insertWatchedItem(const WatchedItem &item);
    int updateWatchedItem(WatchedItem item);
    int deleteWatchedItem(const QString &id);
    int clearAllWatchedItems();

    qint64 addToSyncQueue(const SyncQueueItem &entry);
    QList<SyncQueueItem> getSyncQueue();
    int removeFromSyncQueue(const QString &id);
    int updateSyncQueueRetryCount(const QString &id, int count);
    int clearSyncQueue();

    // Refreshes the query planner's statistics (after large imports).
    void optimize();
    // "ok" for a sound file, otherwise SQLite's list of problems.
    QString integrityCheck();

    // Groups several writes into one commit. Nested scopes join the outer
    // one. Without commit() the scope rolls back.
    class Transaction
    {
    public:
        explicit Transaction(WatchedStore &store);
        ~Transaction();
        void commit();
        Transaction(const Transaction &) = delete;
        Transaction &operator=(const Transaction &) = delete;

    private:
        WatchedStore &m_store;
        bool m_done = false;
    };

private:
    struct Statement;

    void createSchema();
    void refreshStatistics();
    void exec(const char *sql);
    template <typename Step>
    int whileLocked(Step step, bool writing = true);
    int firstStep(sqlite3_stmt *stmt, bool writing);
    sqlite3_stmt *prepare(const QString &sql);
    QList<QVariantMap> query(const QString &sql, const QVariantList &args);
    int execute(const QString &sql, const QVariantList &args);
    QList<WatchedItem> readItems(const QString &sql, const QVariantList &args);
    [[noreturn]] void fail(const QString &what) const;

    QString m_file;
    sqlite3 *m_db = nullptr;
    std::atomic<bool> m_open = false;
    std::chrono::milliseconds m_patience = kDefaultLockPatience;
    QHash<QString, sqlite3_stmt *> m_statements;
    int m_transactionDepth = 0;
    bool m_transactionFailed = false;
};
