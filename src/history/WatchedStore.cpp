/*
 * Keeps watch records and a queue of outbound sync entries in one SQLite file. Public reads and
 * writes build SQL and hand it to query() or execute(), which take a cached statement from
 * prepare(), bind values by position and step it; prepare() opens the file if needed, so callers
 * have no setup step. First steps and exec() run through whileLocked(), which repeats them while
 * another program holds the lock. Connection, statement cache and transaction depth are shared
 * without a mutex, so calls must come one at a time; close() resets them together.
 */
#include "WatchedStore.h"

#include "Paths.h"
#include "StorageNotices.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMutex>
#include <QSet>
#include <QStandardPaths>
#include <sqlite3.h>

namespace {
// Run in order by createSchema(), tables before the indexes that name them. Just a file whose
// user_version is 0 gets this list, so an edit here changes nothing in existing files; those need
// a higher kSchemaVersion and an upgrade step in open().
const char *const kSchema[] = {
    "CREATE TABLE watched_items ("
    "id TEXT PRIMARY KEY, "
    "type TEXT NOT NULL, "
    "tmdb_id INTEGER NOT NULL, "
    "title TEXT NOT NULL, "
    "poster_path TEXT, "
    "created_at INTEGER NOT NULL, "
    "updated_at INTEGER NOT NULL, "
    "status TEXT NOT NULL, "
    "progress REAL NOT NULL DEFAULT 0.0, "
    "duration INTEGER, "
    "watched_duration INTEGER, "
    "synced_to_trakt INTEGER DEFAULT 0, "
    "trakt_ids TEXT, "
    "show_tmdb_id INTEGER, "
    "season_number INTEGER, "
    "episode_number INTEGER, "
    "show_title TEXT, "
    "UNIQUE(tmdb_id, show_tmdb_id, season_number, episode_number))",
    "CREATE TABLE sync_queue ("
    "id TEXT PRIMARY KEY, "
    "watched_item_id TEXT NOT NULL, "
    "operation TEXT NOT NULL, "
    "payload TEXT NOT NULL, "
    "created_at INTEGER NOT NULL, "
    "retry_count INTEGER DEFAULT 0, "
    "FOREIGN KEY(watched_item_id) REFERENCES watched_items(id))",
    "CREATE INDEX idx_watched_items_tmdb_id ON watched_items(tmdb_id)",
    "CREATE INDEX idx_watched_items_show_id ON watched_items(show_tmdb_id)",
    "CREATE INDEX idx_watched_items_status ON watched_items(status)",
    "CREATE INDEX idx_watched_items_updated_at ON watched_items(updated_at)",
    "CREATE INDEX idx_sync_queue_operation ON sync_queue(operation)",
};

QString placeholders(int n)
{
    QStringList q;
    for (int i = 0; i < n; ++i)
        q << QStringLiteral("?");
    return q.join(QStringLiteral(", "));
}

// Follows the order of columns, not the map's key order, because values are bound by position. A
// column missing from the map yields an invalid QVariant, which bindAll() turns into NULL.
QVariantList rowValues(const QVariantMap &map, const QStringList &columns)
{
    QVariantList values;
    values.reserve(columns.size());
    for (const QString &c : columns)
        values << map.value(c);
    return values;
}

const QStringList &queueColumns()
{
    static const QStringList cols = {QStringLiteral("id"),      QStringLiteral("watched_item_id"),
                                     QStringLiteral("operation"), QStringLiteral("payload"),
                                     QStringLiteral("created_at"), QStringLiteral("retry_count")};
    return cols;
}
} // namespace

// Resets a cached statement when a call is done with it.
struct WatchedStore::Statement
{
    sqlite3_stmt *stmt;
    ~Statement()
    {
        // The statement stays in m_statements, so it is reset and not finalized. Without the
        // reset, a SELECT left early by an exception would keep its read snapshot open, and SQLite
        // would refuse new bindings at the next use.
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
    }
};

QString WatchedStore::defaultFilePath()
{
    const QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (docs.isEmpty())
        return QDir::current().filePath(QStringLiteral("watched.db"));
    return QDir(docs).filePath(QStringLiteral("watched.db"));
}

QString WatchedStore::resolvePath(const QString &path)
{
    if (path.isEmpty())
        return defaultFilePath();
    // The test is case-sensitive: "/data/old.db" is the file itself, while "/data/old.DB" counts
    // as a folder and gives "/data/old.DB/watched.db".
    if (path.endsWith(QLatin1String(".db")))
        return path;
    return QDir(path).filePath(QStringLiteral("watched.db"));
}

WatchedStore::~WatchedStore()
{
    close();
}

void WatchedStore::close()
{
    // sqlite3_close() refuses to close a connection that still has unfinalized statements, so the
    // cache is emptied first.
    for (sqlite3_stmt *stmt : std::as_const(m_statements))
        sqlite3_finalize(stmt);
    m_statements.clear();
    if (m_db) {
        sqlite3_close(m_db);
        m_db = nullptr;
    }
    m_open = false;
    m_transactionDepth = 0;
    m_transactionFailed = false;
}

void WatchedStore::init(const QString &file)
{
    close();
    m_file = file;
    open();
}

void WatchedStore::fail(const QString &what) const
{
    // SQLite's message describes the connection's latest failed call, so fail() has to run before
    // anything else uses the connection. The text is copied before a Statement's destructor resets
    // the statement.
    const QString message = m_db ? what + QStringLiteral(": ") + QString::fromUtf8(sqlite3_errmsg(m_db)) : what;
    throw WatchedDatabaseError(message.toStdString());
}

sqlite3 *WatchedStore::open()
{
    if (m_db)
        return m_db;
    if (m_file.isEmpty())
        m_file = defaultFilePath();
    const QString file = m_file;
    qInfo().noquote() << "[WatchedDatabase] Initializing database at: " + file;
    // Each problem is told once per file: every later use of a history
    // that cannot open would otherwise repeat it.
    bool reported = false;
    const auto notify = [&reported](const QString &path, const QString &text) {
        static QMutex guard;
        static QSet<QString> told;
        // Set even when the text was told before, so the catch block below does not add its
        // general notice. The mutex is needed because the static set is shared by all stores in
        // the process.
        reported = true;
        QMutexLocker lock(&guard);
        if (!told.contains(path + QLatin1Char('\n') + text)) {
            told.insert(path + QLatin1Char('\n') + text);
            StorageNotices::instance().report(text);
        }
    };
    try {
        // Watch history is private: folder 0700, database 0600.
        Paths::ensurePrivateDir(QFileInfo(file).absolutePath());
        Paths::preparePrivateFile(file);
        sqlite3 *db = nullptr;
        const int rc = sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                                       nullptr);
        if (rc != SQLITE_OK) {
            // SQLite usually gives out a connection even when opening fails. Its message must be
            // copied before the close frees it, and m_db does not hold it yet, so close() in the
            // catch block could not reach it.
            const QString msg = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
            sqlite3_close(db);
            throw WatchedDatabaseError(("Cannot open " + file + ": " + msg).toStdString());
        }
        m_db = db;
        m_open = true;
        // SQLite's own wait for a lock; whileLocked() waits on in rounds of it.
        sqlite3_busy_timeout(m_db, 500);
        // With extended codes on, a result carries detail above its low byte, hence the 0xff masks
        // here and in whileLocked(). SQLITE_CORRUPT_INDEX, 779, becomes 11, which is
        // SQLITE_CORRUPT.
        sqlite3_extended_result_codes(m_db, 1);

        // Read the version before anything may write: a foreign or newer
        // file must stay exactly as it is.
        int version = 0;
        {
            // sqlite3_open_v2() does not read the file's header, so a file that is no database
            // shows up here, at the first real read. A new, empty file answers 0.
            sqlite3_stmt *stmt = nullptr;
            int prc = sqlite3_prepare_v2(m_db, "PRAGMA user_version", -1, &stmt, nullptr);
            if (prc == SQLITE_OK)
                prc = sqlite3_step(stmt);
            if (prc == SQLITE_ROW)
                version = sqlite3_column_int(stmt, 0);
            const int primary = prc & 0xff;
            sqlite3_finalize(stmt);
            if (primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT) {
                // Somebody's file, or a damaged history: nothing here writes
                // to it, so whatever it holds can still be recovered.
                notify(file, QStringLiteral("Soubor historie sledování (%1) je poškozený nebo to není databáze. "
                                            "Zůstal beze změny; historie teď nebude k dispozici.")
                                 .arg(file));
                throw WatchedDatabaseError(("The file " + file + " is not a readable watch history database; "
                                            "it was left untouched").toStdString());
            }
            if (prc != SQLITE_ROW)
                fail(QStringLiteral("Cannot read the schema version of ") + file);
        }
        if (version > kSchemaVersion) {
            notify(file, QStringLiteral("Historie sledování pochází z novější verze aplikace. Zůstala beze změny; "
                                        "v této verzi teď nebude k dispozici."));
            throw WatchedDatabaseError(QStringLiteral("The watch history %1 was written by a newer version of "
                                                      "Lumovka (schema %2, this version knows %3); it was left "
                                                      "untouched")
                                           .arg(file)
                                           .arg(version)
                                           .arg(kSchemaVersion)
                                           .toStdString());
        }

        // Switching to WAL writes to the file, so it comes after the version has been accepted.
        // The WAL mode stays with the file, whereas synchronous belongs to the connection and must
        // be set at each open.
        exec("PRAGMA journal_mode=WAL");
        exec("PRAGMA synchronous=FULL");
        if (version == 0)
            createSchema();
        // Versions between 0 and the current one need no upgrade step yet.
        refreshStatistics();
        return m_db;
    } catch (const std::exception &e) {
        qInfo().noquote() << "[WatchedDatabase] Error initializing database: " + QString::fromUtf8(e.what());
        if (!reported)
            notify(file, QStringLiteral("Historii sledování nelze otevřít (%1).").arg(file));
        // Leaves m_db null, so the next call opens from the start instead of using a half-prepared
        // connection.
        close();
        throw;
    }
}

void WatchedStore::refreshStatistics()
{
    // Without statistics SQLite reads every in-progress row through the
    // status index and sorts them for the continue-watching row; knowing that
    // a status matches a large share of the rows, it walks the updated_at
    // index and stops after 100 rows (240 ms -> 1 ms at 100,000 records).
    // Only the status index needs counting: the others are near-unique.
    sqlite3_exec(m_db, "ANALYZE idx_watched_items_status", nullptr, nullptr, nullptr);
    // Cached statements may hold plans chosen before the new statistics; dropping them makes
    // prepare() plan anew. Pointers handed out earlier are dead after this, so no statement may be
    // in use here. The ANALYZE result is not checked, as a failure costs speed, not data.
    for (sqlite3_stmt *stmt : std::as_const(m_statements))
        sqlite3_finalize(stmt);
    m_statements.clear();
}

void WatchedStore::optimize()
{
    open();
    if (m_transactionDepth == 0)
        refreshStatistics();
}

void WatchedStore::createSchema()
{
    // Tables and version number are committed together, so a failure midway leaves a file that
    // still reads 0 and is built from scratch at the next open.
    exec("BEGIN IMMEDIATE");
    try {
        for (const char *sql : kSchema)
            exec(sql);
        exec(QStringLiteral("PRAGMA user_version=%1").arg(kSchemaVersion).toUtf8().constData());
        exec("COMMIT");
    } catch (...) {
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

// Runs a step that may find the file locked by another program, again and
// again while it does (each try already waits up to SQLite's busy timeout),
// until the patience runs out. Gives the last try's result code; a lock that
// outlasted the patience is told to the user.
template <typename Step>
int WatchedStore::whileLocked(Step step, bool writing)
{
    // The patience is checked after a try, so the step runs at least once even with zero patience.
    // At the default 120000 ms and up to 500 ms a try, that is about 240 rounds.
    QElapsedTimer waited;
    waited.start();
    for (bool told = false;; told = true) {
        const int rc = step();
        // The mask catches extended forms too: SQLITE_BUSY_SNAPSHOT, 517, gives 5, which is
        // SQLITE_BUSY. Other results, errors included, go straight back for the caller to judge.
        if ((rc & 0xff) != SQLITE_BUSY)
            return rc;
        if (waited.elapsed() >= m_patience.count()) {
            qInfo().noquote() << QStringLiteral("[WatchedDatabase] Gave up waiting for the lock after %1 ms")
                                     .arg(waited.elapsed());
            StorageNotices::instance().report(
                writing ? QStringLiteral("Historii sledování teď používá jiný program; změnu nelze uložit.")
                        : QStringLiteral("Historii sledování teď používá jiný program; nelze ji přečíst."));
            return rc;
        }
        if (!told)
            qInfo().noquote() << "[WatchedDatabase] The file is locked by another program; waiting for it";
    }
}

void WatchedStore::exec(const char *sql)
{
    char *err = nullptr;
    const int rc = whileLocked([&] {
        // Each retry frees the previous try's message and nulls the pointer, leaving just the last
        // one for the throw below.
        sqlite3_free(std::exchange(err, nullptr));
        return sqlite3_exec(m_db, sql, nullptr, nullptr, &err);
    });
    if (rc != SQLITE_OK) {
        const QString message = QString::fromUtf8(err ? err : "unknown error");
        sqlite3_free(err);
        throw WatchedDatabaseError((QString::fromUtf8(sql).left(60) + ": " + message).toStdString());
    }
}

// The reset makes the statement runnable again after a busy try and leaves the bound values in
// place, so bindAll() need not be repeated.
int WatchedStore::firstStep(sqlite3_stmt *stmt, bool writing)
{
    return whileLocked(
        [stmt] {
            sqlite3_reset(stmt);
            return sqlite3_step(stmt);
        },
        writing);
}

sqlite3_stmt *WatchedStore::prepare(const QString &sql)
{
    open();
    // The key is the full SQL text, so values belong in ? parameters; written into the text, each
    // value would leave its own statement in the cache. The cache owns the statement, and callers
    // must not finalize it.
    if (sqlite3_stmt *cached = m_statements.value(sql))
        return cached;
    sqlite3_stmt *stmt = nullptr;
    const QByteArray utf8 = sql.toUtf8();
    if (sqlite3_prepare_v3(m_db, utf8.constData(), int(utf8.size()), SQLITE_PREPARE_PERSISTENT, &stmt, nullptr)
        != SQLITE_OK)
        fail(QStringLiteral("Cannot prepare \"%1\"").arg(sql));
    m_statements.insert(sql, stmt);
    return stmt;
}

namespace {
void bindAll(sqlite3_stmt *stmt, const QVariantList &args)
{
    for (int i = 0; i < args.size(); ++i) {
        const QVariant &v = args.at(i);
        const int idx = i + 1;
        if (!v.isValid() || v.isNull()) {
            sqlite3_bind_null(stmt, idx);
            continue;
        }
        // Booleans are stored as 0 or 1. Types not listed go in as text, and SQLITE_TRANSIENT
        // makes SQLite copy it, since the buffer is gone before the statement is stepped.
        switch (v.typeId()) {
        case QMetaType::Bool: case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong:
        case QMetaType::ULongLong: case QMetaType::Long: case QMetaType::ULong: case QMetaType::Short:
        case QMetaType::UShort:
            sqlite3_bind_int64(stmt, idx, v.toLongLong());
            break;
        case QMetaType::Double: case QMetaType::Float:
            sqlite3_bind_double(stmt, idx, v.toDouble());
            break;
        default: {
            const QByteArray text = v.toString().toUtf8();
            sqlite3_bind_text(stmt, idx, text.constData(), int(text.size()), SQLITE_TRANSIENT);
        }
        }
    }
}

QVariant columnValue(sqlite3_stmt *stmt, int col)
{
    switch (sqlite3_column_type(stmt, col)) {
    case SQLITE_INTEGER: return QVariant::fromValue<qint64>(sqlite3_column_int64(stmt, col));
    case SQLITE_FLOAT: return sqlite3_column_double(stmt, col);
    case SQLITE_TEXT:
        return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, col)),
                                 sqlite3_column_bytes(stmt, col));
    case SQLITE_BLOB:
        return QByteArray(reinterpret_cast<const char *>(sqlite3_column_blob(stmt, col)),
                          sqlite3_column_bytes(stmt, col));
    default: return QVariant();
    }
}
} // namespace

// Reads the rows into memory before returning, so the cached statement is reset and free for the
// next call with the same SQL.
QList<QVariantMap> WatchedStore::query(const QString &sql, const QVariantList &args)
{
    Statement s{prepare(sql)};
    bindAll(s.stmt, args);
    QList<QVariantMap> rows;
    const int columns = sqlite3_column_count(s.stmt);
    QStringList names;
    for (int c = 0; c < columns; ++c)
        names << QString::fromUtf8(sqlite3_column_name(s.stmt, c));
    // Only the first step can meet a lock: a read that has begun holds its
    // snapshot to the end.
    int rc = firstStep(s.stmt, false);
    for (; rc == SQLITE_ROW; rc = sqlite3_step(s.stmt)) {
        QVariantMap row;
        for (int c = 0; c < columns; ++c)
            row.insert(names.at(c), columnValue(s.stmt, c));
        rows << row;
    }
    // The loop also ends on an error midway. Rows read until then go with the exception, so a
    // caller gets the full result or none.
    if (rc != SQLITE_DONE)
        fail(QStringLiteral("Query failed"));
    return rows;
}

int WatchedStore::execute(const QString &sql, const QVariantList &args)
{
    Statement s{prepare(sql)};
    bindAll(s.stmt, args);
    // A write gives SQLITE_DONE on its first step; a statement that returns rows would count as
    // failed and belongs in query(). The count returned is 0 when no row matched, as when deleting
    // an unknown id.
    if (firstStep(s.stmt, true) != SQLITE_DONE)
        fail(QStringLiteral("Statement failed"));
    return sqlite3_changes(m_db);
}

QList<WatchedItem> WatchedStore::readItems(const QString &sql, const QVariantList &args)
{
    const QList<QVariantMap> rows = query(sql, args);
    QList<WatchedItem> items;
    items.reserve(rows.size());
    // A std::invalid_argument from fromMap() becomes the store's own error type. One such row
    // fails the whole list.
    try {
        for (const QVariantMap &row : rows)
            items << WatchedItem::fromMap(row);
    } catch (const std::invalid_argument &e) {
        throw WatchedDatabaseError(std::string("Unreadable watched record: ") + e.what());
    }
    return items;
}

QList<WatchedItem> WatchedStore::getAllWatchedItems(std::optional<int> limit,
                                                                    std::optional<WatchedStatus> status,
                                                                    std::optional<WatchedType> type)
{
    QString sql = QStringLiteral("SELECT * FROM watched_items");
    // Conditions and args grow side by side, since each ? takes the value at its position. Both
    // filters give WHERE status = ? AND type = ?.
    QStringList where;
    QVariantList args;
    if (status) {
        where << QStringLiteral("status = ?");
        args << watchedStatusName(*status);
    }
    if (type) {
        where << QStringLiteral("type = ?");
        args << watchedTypeName(*type);
    }
    if (!where.isEmpty())
        sql += QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
    sql += QStringLiteral(" ORDER BY updated_at DESC");
    // The limit is part of the text, so each distinct number gets its own cached statement. Zero
    // gives no rows, and SQLite takes a negative number as no limit.
    if (limit)
        sql += QStringLiteral(" LIMIT %1").arg(*limit);
    return readItems(sql, args);
}

std::optional<WatchedItem> WatchedStore::getWatchedItem(const QString &id)
{
    const auto items = readItems(QStringLiteral("SELECT * FROM watched_items WHERE id = ?"), {id});
    return items.isEmpty() ? std::nullopt : std::optional<WatchedItem>(items.first());
}

std::optional<WatchedItem> WatchedStore::getMovieWatchedItem(qint64 tmdbId)
{
    // tmdb_id alone would not do: TMDB numbers films and episodes separately, so an episode row
    // can carry the same number.
    const auto items = readItems(QStringLiteral("SELECT * FROM watched_items WHERE type = ? AND tmdb_id = ?"),
                                 {QStringLiteral("movie"), tmdbId});
    return items.isEmpty() ? std::nullopt : std::optional<WatchedItem>(items.first());
}

std::optional<WatchedItem> WatchedStore::getEpisodeWatchedItem(qint64 showTmdbId, int seasonNumber,
                                                                               int episodeNumber)
{
    const auto items = readItems(QStringLiteral("SELECT * FROM watched_items WHERE type = ? AND show_tmdb_id = ? "
                                                "AND season_number = ? AND episode_number = ?"),
                                 {QStringLiteral("episode"), showTmdbId, seasonNumber, episodeNumber});
    return items.isEmpty() ? std::nullopt : std::optional<WatchedItem>(items.first());
}

QList<WatchedItem> WatchedStore::getSeasonWatchedItems(qint64 showTmdbId, int seasonNumber)
{
    return readItems(QStringLiteral("SELECT * FROM watched_items WHERE type = ? AND show_tmdb_id = ? AND "
                                       "season_number = ? ORDER BY episode_number ASC"),
                        {QStringLiteral("episode"), showTmdbId, seasonNumber});
}

QList<WatchedItem> WatchedStore::getInProgressItems()
{
    // The comparison is strict: progress 0.05 is left out, 0.06 is in.
    return readItems(QStringLiteral("SELECT * FROM watched_items WHERE status = ? AND progress > ? "
                                       "ORDER BY updated_at DESC LIMIT 100"),
                        {QStringLiteral("in_progress"), 0.05});
}

qint64 WatchedStore::insertWatchedItem(const WatchedItem &item)
{
    // REPLACE first deletes rows that clash on id or on the UNIQUE columns, so a record with a new
    // id can take the place of an older one. The return value is SQLite's row number, not the text
    // id.
    static const QString sql = QStringLiteral("INSERT OR REPLACE INTO watched_items (%1) VALUES (%2)")
                                   .arg(WatchedItem::columns().join(QStringLiteral(", ")),
                                        placeholders(int(WatchedItem::columns().size())));
    execute(sql, rowValues(item.toMap(), WatchedItem::columns()));
    return sqlite3_last_insert_rowid(m_db);
}

int WatchedStore::updateWatchedItem(WatchedItem item)
{
    static const QString sql = [] {
        QStringList sets;
        for (const QString &c : WatchedItem::columns())
            sets << c + QStringLiteral(" = ?");
        return QStringLiteral("UPDATE watched_items SET %1 WHERE id = ?").arg(sets.join(QStringLiteral(", ")));
    }();
    item.updatedAt = QDateTime::currentDateTime();
    QVariantList args = rowValues(item.toMap(), WatchedItem::columns());
    // The id follows the column values because WHERE holds the last ? of the statement.
    args << item.id;
    return execute(sql, args);
}

int WatchedStore::deleteWatchedItem(const QString &id)
{
    return execute(QStringLiteral("DELETE FROM watched_items WHERE id = ?"), {id});
}

int WatchedStore::clearAllWatchedItems()
{
    return execute(QStringLiteral("DELETE FROM watched_items"), {});
}

qint64 WatchedStore::addToSyncQueue(const SyncQueueItem &entry)
{
    static const QString sql = QStringLiteral("INSERT OR REPLACE INTO sync_queue (%1) VALUES (%2)")
                                   .arg(queueColumns().join(QStringLiteral(", ")),
                                        placeholders(int(queueColumns().size())));
    execute(sql, rowValues(entry.toMap(), queueColumns()));
    return sqlite3_last_insert_rowid(m_db);
}

QList<SyncQueueItem> WatchedStore::getSyncQueue()
{
    const QList<QVariantMap> rows = query(QStringLiteral("SELECT * FROM sync_queue ORDER BY created_at ASC"), {});
    QList<SyncQueueItem> entries;
    entries.reserve(rows.size());
    try {
        for (const QVariantMap &row : rows)
            entries << SyncQueueItem::fromMap(row);
    } catch (const std::invalid_argument &e) {
        throw WatchedDatabaseError(std::string("Unreadable sync queue entry: ") + e.what());
    }
    return entries;
}

int WatchedStore::removeFromSyncQueue(const QString &id)
{
    return execute(QStringLiteral("DELETE FROM sync_queue WHERE id = ?"), {id});
}

int WatchedStore::updateSyncQueueRetryCount(const QString &id, int count)
{
    // Stores count as given and does not add to it; the caller works out the new number.
    return execute(QStringLiteral("UPDATE sync_queue SET retry_count = ? WHERE id = ?"), {count, id});
}

int WatchedStore::clearSyncQueue()
{
    return execute(QStringLiteral("DELETE FROM sync_queue"), {});
}

QString WatchedStore::integrityCheck()
{
    QStringList problems;
    for (const QVariantMap &row : query(QStringLiteral("PRAGMA integrity_check"), {}))
        problems << row.value(row.firstKey()).toString();
    return problems.join(QLatin1Char('\n'));
}

WatchedStore::Transaction::Transaction(WatchedStore &store) : m_store(store)
{
    // Opened before the depth goes up, because a failed open runs close(), which sets the depth to
    // 0.
    m_store.open();
    // The outermost scope, going from 0 to 1, starts the transaction; a nested one just goes from
    // 1 to 2. BEGIN IMMEDIATE takes the write lock at once, so waiting for another program happens
    // here and not halfway through the changes.
    if (m_store.m_transactionDepth++ == 0) {
        m_store.m_transactionFailed = false;
        try {
            m_store.exec("BEGIN IMMEDIATE");
        } catch (...) {
            // A constructor that throws gets no destructor call, so the depth is taken back here.
            --m_store.m_transactionDepth;
            throw;
        }
    }
}

void WatchedStore::Transaction::commit()
{
    if (m_done)
        return;
    // Set before anything can throw, so the destructor does not lower the depth a second time.
    m_done = true;
    // A nested commit ends here, going from 2 to 1, and saves nothing yet; its changes wait for
    // the outer scope.
    if (--m_store.m_transactionDepth > 0 || !m_store.m_db)
        return;
    if (m_store.m_transactionFailed) {
        sqlite3_exec(m_store.m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw WatchedDatabaseError("A nested change failed; nothing was saved");
    }
    try {
        m_store.exec("COMMIT");
    } catch (...) {
        // A failed COMMIT can leave the transaction open, and the next BEGIN would then fail.
        sqlite3_exec(m_store.m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

WatchedStore::Transaction::~Transaction()
{
    if (m_done)
        return;
    // A nested scope cannot undo its own part, so it marks the whole transaction. With two scopes
    // open, dropping the inner one gives depth 1 and the mark; the outer commit() then reaches 0,
    // rolls everything back and throws.
    if (--m_store.m_transactionDepth > 0) {
        m_store.m_transactionFailed = true;
        return;
    }
    // Goes around exec(), which can throw: this may run while another exception is already on its
    // way.
    if (m_store.m_db)
        sqlite3_exec(m_store.m_db, "ROLLBACK", nullptr, nullptr, nullptr);
}
