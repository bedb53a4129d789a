/*
 * Exercises the watch history database through its own asynchronous calls, each run to its end
 * with wait, and looks at the files on disk through a separate SQLite connection or a hash. One
 * database object and one temporary folder serve all tests. Before each test function the object
 * is opened in a subfolder named after that function, so rows of one test don't show up in
 * another. Tests that need a different file call init again on the same object.
 */
#include "WatchedDatabase.h"

#include "TestSupport.h"

using TestSupport::wait;
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <sqlite3.h>

namespace {
// Returns the first column of every row as text, read over a second, read-only connection while
// the database under test may still be open. A failed open or a bad statement gives an empty list,
// which then fails the caller's comparison; finalize and close both accept null.
QStringList column(const QString &file, const char *sql)
{
    sqlite3 *db = nullptr;
    sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *stmt = nullptr;
    QStringList out;
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK)
        while (sqlite3_step(stmt) == SQLITE_ROW)
            out << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)));
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return out;
}

// Hashes the whole content, so a change of a single byte shows. A file that can't be opened hashes
// like an empty one.
QByteArray digest(const QString &file)
{
    QFile f(file);
    f.open(QIODevice::ReadOnly);
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// The number also decides the row's id: movie(603, 0.3) is stored and looked up as "movie_603".
WatchedItem movie(qint64 id, double progress, WatchedStatus status = WatchedStatus::InProgress)
{
    return WatchedItem::movie(id, QStringLiteral("Film %1").arg(id), std::nullopt, status, progress);
}
} // namespace

class TestWatchedDatabase : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    // Stays the same object across tests; opening another location closes the previous one.
    WatchedDatabase m_db;

private Q_SLOTS:
    // Qt Test calls this before every test function and every data row, so both rows of the
    // foreign file test start from the same subfolder.
    void init() { wait(m_db.init(m_dir.filePath(QString::fromLatin1(QTest::currentTestFunction())))); }

    void freshSchema()
    {
        const QString file = m_db.filePath();
        QVERIFY(file.endsWith("/freshSchema/watched.db"));
        QCOMPARE(column(file, "PRAGMA user_version"), QStringList{"1"});
        QCOMPARE(column(file, "PRAGMA journal_mode"), QStringList{"wal"});
        // The name filter leaves out the tables SQLite keeps for itself.
        QCOMPARE(column(file, "SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite_%' ORDER BY name"),
                 (QStringList{"sync_queue", "watched_items"}));
        // Indexes that SQLite creates for UNIQUE and PRIMARY KEY have no SQL text and are skipped.
        // Ordering by rowid makes the expected list depend on the order of creation.
        QCOMPARE(column(file, "SELECT name FROM sqlite_master WHERE type='index' AND sql IS NOT NULL ORDER BY rowid"),
                 (QStringList{"idx_watched_items_tmdb_id", "idx_watched_items_show_id", "idx_watched_items_status",
                              "idx_watched_items_updated_at", "idx_sync_queue_operation"}));
        const QString table = column(file, "SELECT sql FROM sqlite_master WHERE name='watched_items'").value(0);
        QVERIFY(table.contains("UNIQUE(tmdb_id, show_tmdb_id, season_number, episode_number)"));
        QVERIFY(column(file, "SELECT sql FROM sqlite_master WHERE name='sync_queue'")
                    .value(0)
                    .contains("FOREIGN KEY(watched_item_id) REFERENCES watched_items(id)"));
    }

    void locations()
    {
        // A path ending in .db is taken as the file itself, while a plain folder such as profileB
        // gets a watched.db inside. The folder "elsewhere" doesn't exist yet, so init has to
        // create it.
        const QString dbFile = m_dir.filePath("elsewhere/custom.db");
        wait(m_db.init(dbFile));
        QCOMPARE(m_db.filePath(), dbFile);
        wait(m_db.insertWatchedItem(movie(1, 0.5)));
        QVERIFY(QFile::exists(dbFile));
        // A second init closes the first file: nothing of it is visible.
        wait(m_db.init(m_dir.filePath("profileB")));
        QCOMPARE(m_db.filePath(), QDir(m_dir.filePath("profileB")).filePath("watched.db"));
        QVERIFY(wait(m_db.getAllWatchedItems()).isEmpty());
        wait(m_db.init(dbFile));
        QCOMPARE(wait(m_db.getAllWatchedItems()).size(), 1);
    }

    void queries()
    {
        // 130 films one second apart, all stamped in the past, exceed the 100 rows that the
        // in-progress list may return.
        for (int i = 0; i < 130; ++i) {
            WatchedItem item = movie(1000 + i, 0.5);
            item.updatedAt = QDateTime::fromMSecsSinceEpoch(1700000000000 + i * 1000);
            wait(m_db.insertWatchedItem(item));
        }
        // These three probe the filter: 0.05 is still too little to count as in progress, 0.051 is
        // enough, and a watched film is out whatever its progress. They are newer than the 130
        // above, so a missing movie_1 is due to the filter and not to the limit.
        wait(m_db.insertWatchedItem(movie(1, 0.05)));
        wait(m_db.insertWatchedItem(movie(2, 0.051)));
        wait(m_db.insertWatchedItem(movie(3, 0.99, WatchedStatus::Watched)));
        const auto inProgress = wait(m_db.getInProgressItems());
        QCOMPARE(inProgress.size(), 100);
        QCOMPARE(inProgress.first().id, QStringLiteral("movie_2")); // newest change first
        for (const WatchedItem &i : inProgress)
            QVERIFY(i.id != QLatin1String("movie_1") && i.id != QLatin1String("movie_3"));

        const auto limited = wait(m_db.getAllWatchedItems(100));
        QCOMPARE(limited.size(), 100);
        for (int i = 1; i < limited.size(); ++i)
            QVERIFY(limited[i - 1].updatedAt >= limited[i].updatedAt);
        QCOMPARE(wait(m_db.getAllWatchedItems(std::nullopt, WatchedStatus::Watched)).size(), 1);
        // Must run before the episodes are inserted below, as it expects none.
        QCOMPARE(wait(m_db.getAllWatchedItems(std::nullopt, std::nullopt, WatchedType::Episode)).size(), 0);

        // Inserted out of order, so the sorted result can't come from insertion order. The episode
        // of season 2 checks that the season query leaves other seasons out.
        for (int e : {3, 1, 2})
            wait(m_db.insertWatchedItem(WatchedItem::episode(1399, 1, e, 0, "E", "GoT", std::nullopt,
                                                                       WatchedStatus::InProgress, 0.3)));
        wait(m_db.insertWatchedItem(WatchedItem::episode(1399, 2, 1, 0, "E", "GoT", std::nullopt,
                                                                   WatchedStatus::InProgress, 0.3)));
        const auto season = wait(m_db.getSeasonWatchedItems(1399, 1));
        QCOMPARE(season.size(), 3);
        QCOMPARE(season[0].episodeNumber, 1);
        QCOMPARE(season[2].episodeNumber, 3);
        QVERIFY(wait(m_db.getEpisodeWatchedItem(1399, 2, 1)));
        QVERIFY(!wait(m_db.getEpisodeWatchedItem(1399, 2, 2)));
        QCOMPARE(wait(m_db.getMovieWatchedItem(3))->status, WatchedStatus::Watched);
    }

    void writes()
    {
        // The old fixed time shows who sets the stamp: an insert keeps the one it is given, an
        // update replaces it with a newer one.
        WatchedItem item = movie(603, 0.3);
        item.updatedAt = QDateTime::fromMSecsSinceEpoch(1600000000000);
        wait(m_db.insertWatchedItem(item));
        QCOMPARE(wait(m_db.getWatchedItem("movie_603"))->updatedAt, item.updatedAt);
        // Same id replaces the row.
        wait(m_db.insertWatchedItem(item.copyWith({.progress = 0.6})));
        QCOMPARE(wait(m_db.getAllWatchedItems()).size(), 1);
        QCOMPARE(wait(m_db.getWatchedItem("movie_603"))->progress, 0.6);
        // Update stamps the time even without other changes.
        QCOMPARE(wait(m_db.updateWatchedItem(item)), 1);
        QVERIFY(wait(m_db.getWatchedItem("movie_603"))->updatedAt > item.updatedAt);
        // Updating an unknown id changes 0 rows and does not insert it.
        QCOMPARE(wait(m_db.updateWatchedItem(movie(9, 0.1))), 0);

        SyncQueueItem entry;
        entry.id = "q1";
        entry.watchedItemId = "movie_603";
        entry.payload = QJsonObject{{"progress", 30}};
        entry.createdAt = QDateTime::currentDateTime();
        wait(m_db.addToSyncQueue(entry));
        // The queue entry refers to this film, yet the delete succeeds and the entry stays, so a
        // pending change outlives its item despite the foreign key in the schema.
        QCOMPARE(wait(m_db.deleteWatchedItem("movie_603")), 1);
        QCOMPARE(wait(m_db.getSyncQueue()).size(), 1);
        QCOMPARE(wait(m_db.updateSyncQueueRetryCount("q1", 2)), 1);
        QCOMPARE(wait(m_db.getSyncQueue()).first().retryCount, 2);
        QCOMPARE(wait(m_db.clearSyncQueue()), 1);
    }

    void foreignFilesAreLeftAlone_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("not a database") << "garbage";
        QTest::newRow("newer schema") << "newer";
    }

    void foreignFilesAreLeftAlone()
    {
        QFETCH(QString, kind);
        // Lets go of the database that init opened, so the refused file is the only one in play
        // and isOpen below speaks for it alone.
        m_db.close();
        const QString file = m_dir.filePath(kind + ".db");
        if (kind == "garbage") {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QByteArray("This is my diary, not a database.\n").repeated(200));
        } else {
            sqlite3 *db = nullptr;
            sqlite3_open(file.toUtf8().constData(), &db);
            // Version 2 is one above the 1 that a fresh database gets. The table has the familiar
            // name but other columns, so any attempt to adapt it would alter the file.
            sqlite3_exec(db, "CREATE TABLE watched_items(id TEXT PRIMARY KEY, future TEXT); "
                             "INSERT INTO watched_items VALUES('movie_1', 'x'); PRAGMA user_version=2;",
                         nullptr, nullptr, nullptr);
            sqlite3_close(db);
        }
        // Taken after the file is closed, when its content is complete.
        const QByteArray before = digest(file);
        // Stays empty if init doesn't throw, and the check for the expected text then fails.
        QString message;
        try {
            wait(m_db.init(file));
        } catch (const WatchedDatabaseError &e) {
            message = QString::fromUtf8(e.what());
        }
        QVERIFY2(message.contains(kind == "garbage" ? "not a readable watch history database" : "newer version"),
                 qPrintable(message));
        QVERIFY(!m_db.isOpen());
        // Every later use reports the same and still leaves the file alone.
        QVERIFY_THROWS_EXCEPTION(WatchedDatabaseError, wait(m_db.getAllWatchedItems()));
        QCOMPARE(digest(file), before);
        // A -wal file would mean that the foreign file had been opened in write-ahead mode, which
        // the hash of the main file alone might not reveal.
        QVERIFY(!QFile::exists(file + "-wal"));
    }
};

QTEST_GUILESS_MAIN(TestWatchedDatabase)
#include "tst_watched_database.moc"
