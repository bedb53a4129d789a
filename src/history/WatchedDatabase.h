#pragma once

#include "SyncQueueItem.h"
#include "WatchedItem.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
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

// The active profile's "watched.db": watched records and the outbound Trakt
// queue. One connection for the whole process, reopened per profile.
//
// The file runs in WAL mode with synchronous=FULL: a commit is one append
// and one flush of the log (a rollback journal needs two flushes and
// rewrites pages in place), readers such as lumovka-cli never block the
// application's writes, and a committed transaction survives both a killed
// process and a power cut. A file that is not a SQLite database, or that a
// newer version of the application has written, is reported and left
// exactly as it is.
class WatchedDatabase : public QObject
{
    Q_OBJECT
public:
    static constexpr int kSchemaVersion = 1;

    static WatchedDatabase &instance();
    explicit WatchedDatabase(QObject *parent = nullptr);
    ~WatchedDatabase() override;

    // Closes the open file (if any) and opens the one at path: a ".db" file
    // itself, or "watched.db" inside the folder path.
    QCoro::Task<void> init(QString path);
    // The connection, opened on first use.
    QCoro::Task<sqlite3 *> database();
    bool isOpen() const { return m_db != nullptr; }
    // The file in use (or about to be used).
    QString filePath() const;
    static QString defaultFilePath();
    static QString resolvePath(const QString &path);
    void close();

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

    // Groups several writes into one commit. Nested scopes join the outer
    // one. Without commit() the scope rolls back.
    class Transaction
    {
    public:
        explicit Transaction(WatchedDatabase &db);
        ~Transaction();
        void commit();
        Transaction(const Transaction &) = delete;
        Transaction &operator=(const Transaction &) = delete;

    private:
        WatchedDatabase &m_db;
        bool m_done = false;
    };

private:
    friend class Transaction;
    struct Statement;

    sqlite3 *open();
    void createSchema();
    void refreshStatistics();
    void exec(const char *sql);
    sqlite3_stmt *prepare(const QString &sql);
    QList<QVariantMap> query(const QString &sql, const QVariantList &args);
    int execute(const QString &sql, const QVariantList &args);
    QList<WatchedItem> readItems(const QString &sql, const QVariantList &args);
    [[noreturn]] void fail(const QString &what) const;

    QString m_path;
    sqlite3 *m_db = nullptr;
    QHash<QString, sqlite3_stmt *> m_statements;
    int m_transactionDepth = 0;
    bool m_transactionFailed = false;
};
