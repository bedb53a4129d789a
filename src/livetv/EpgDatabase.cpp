/*
 * Keeps the TV guide in an SQLite file and answers time-based queries for one channel. open()
 * checks the file's schema version, switches it to WAL and recreates the table if the layout is
 * older; only then is the connection kept. The channel queries go through select(), which reuses
 * the prepared statements in m_statements until close() finalizes them. Without an open database,
 * queries give empty results. Times are milliseconds since the epoch.
 */
#include "EpgDatabase.h"

#include "Paths.h"

#include <sqlite3.h>

namespace {
// ensureSchema() leaves files already at kSchemaVersion alone, so a change to the table or its
// indexes reaches existing files only with a higher version.
constexpr const char *kCreateTable =
    "CREATE TABLE epg (id INTEGER PRIMARY KEY AUTOINCREMENT, channel_id_norm TEXT, title TEXT, "
    "description TEXT, start_time INTEGER, stop_time INTEGER)";
constexpr const char *kCreateChannelIndex = "CREATE INDEX idx_epg_channel_norm ON epg (channel_id_norm)";
constexpr const char *kCreateTimeIndex = "CREATE INDEX idx_epg_time ON epg (start_time, stop_time)";

QString columnText(sqlite3_stmt *st, int col)
{
    // The text is fetched before its length, since this call does the conversion to UTF-16 whose
    // bytes are then counted: 12 bytes / 2 = 6 characters. The QString copies them because the
    // pointer does not outlive the next step. NULL gives a null pointer and length 0, hence a null
    // string.
    const void *p = sqlite3_column_text16(st, col);
    const int bytes = sqlite3_column_bytes16(st, col);
    return QString(reinterpret_cast<const QChar *>(p), bytes / 2);
}
} // namespace

EpgDatabase::~EpgDatabase()
{
    close();
}

QString EpgDatabase::lastError(sqlite3 *db)
{
    return db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("database not open");
}

bool EpgDatabase::exec(sqlite3 *db, const char *sql, QString *error)
{
    char *msg = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &msg) == SQLITE_OK)
        return true;
    // `error` may be null, as for the ROLLBACK, which must not overwrite the message of the
    // statement that failed.
    if (error)
        *error = QString::fromUtf8(msg ? msg : sqlite3_errmsg(db));
    sqlite3_free(msg);
    return false;
}

// The caller owns the returned connection. NOMUTEX turns off SQLite's own locking of it, so two
// threads must not use it at the same time.
sqlite3 *EpgDatabase::openConnection(const QString &path, QString *error)
{
    sqlite3 *db = nullptr;
    Paths::preparePrivateFile(path); // the guide names the user's channels
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &db,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        // A failed open usually still yields a handle that holds the error text, so the text is
        // read first and the handle closed afterwards.
        if (error)
            *error = lastError(db);
        sqlite3_close(db);
        return nullptr;
    }
    sqlite3_busy_timeout(db, 10000);
    // A file that is not a guide database, or one from a newer version, is
    // refused before anything below writes to it.
    sqlite3_stmt *st = nullptr;
    int rc2 = sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &st, nullptr);
    if (rc2 == SQLITE_OK)
        rc2 = sqlite3_step(st);
    // A new, empty file reads as 0 and passes; -1 marks a file whose version could not be read.
    const int version = rc2 == SQLITE_ROW ? sqlite3_column_int(st, 0) : -1;
    sqlite3_finalize(st);
    if (version < 0 || version > kSchemaVersion) {
        if (error)
            *error = version < 0 ? lastError(db)
                                 : QStringLiteral("schema %1 is newer than this version's %2").arg(version).arg(kSchemaVersion);
        sqlite3_close(db);
        return nullptr;
    }
    // WAL lets the screens keep reading the current guide while an import
    // writes the next one.
    if (!exec(db, "PRAGMA journal_mode=WAL", error) || !exec(db, "PRAGMA synchronous=NORMAL", error)) {
        sqlite3_close(db);
        return nullptr;
    }
    return db;
}

bool EpgDatabase::ensureSchema(sqlite3 *db, QString *error)
{
    sqlite3_stmt *st = nullptr;
    int version = 0;
    if (sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
        version = sqlite3_column_int(st, 0);
    sqlite3_finalize(st);
    if (version == kSchemaVersion)
        return true;
    if (version > kSchemaVersion) // refused when the connection opened
        return false;
    // Created fresh or upgraded from an older layout: the guide is rebuilt by
    // the next import anyway.
    if (!exec(db, "BEGIN IMMEDIATE", error))
        return false;
    const bool ok = exec(db, "DROP TABLE IF EXISTS epg", error) && exec(db, kCreateTable, error)
        && exec(db, kCreateChannelIndex, error) && exec(db, kCreateTimeIndex, error)
        && exec(db, "PRAGMA user_version = 3", error);
    if (!ok) {
        exec(db, "ROLLBACK", nullptr);
        return false;
    }
    return exec(db, "COMMIT", error);
}

bool EpgDatabase::open(const QString &path, QString *error)
{
    // The previous database is closed first, so a failed open leaves none open.
    close();
    sqlite3 *db = openConnection(path, error);
    if (!db)
        return false;
    if (!ensureSchema(db, error)) {
        sqlite3_close(db);
        return false;
    }
    m_db = db;
    m_path = path;
    return true;
}

void EpgDatabase::close()
{
    // Statements go first, since sqlite3_close_v2() keeps the connection alive until the last one
    // is finalized.
    for (sqlite3_stmt *st : std::as_const(m_statements))
        sqlite3_finalize(st);
    m_statements.clear();
    if (m_db)
        sqlite3_close_v2(m_db);
    m_db = nullptr;
    m_path.clear();
}

QList<EpgProgram> EpgDatabase::select(const char *sql, const QString &channelNorm,
                                      std::initializer_list<qint64> params) const
{
    QList<EpgProgram> out;
    if (!m_db)
        return out;
    // The screens ask these few queries over and over: each is prepared once
    // (a swapped-in guide recompiles them on the next step).
    sqlite3_stmt *&st = m_statements[sql];
    if (!st && sqlite3_prepare_v3(m_db, sql, -1, SQLITE_PREPARE_PERSISTENT, &st, nullptr) != SQLITE_OK) {
        qWarning().noquote() << "[EPG] Query failed:" << lastError(m_db);
        sqlite3_finalize(st);
        st = nullptr;
        return out;
    }
    // SQLITE_STATIC lets SQLite read channelNorm's buffer without a copy; the buffer outlives the
    // use because the bindings are cleared before returning. The values in `params` fill ?2, ?3
    // and so on in order.
    sqlite3_bind_text16(st, 1, channelNorm.utf16(), int(channelNorm.size() * 2), SQLITE_STATIC);
    int index = 2;
    for (qint64 v : params)
        sqlite3_bind_int64(st, index++, v);
    while (sqlite3_step(st) == SQLITE_ROW) {
        EpgProgram p;
        // Relies on each query selecting title, description, start_time and stop_time in this
        // order.
        p.title = columnText(st, 0);
        if (sqlite3_column_type(st, 1) != SQLITE_NULL)
            p.description = columnText(st, 1);
        p.startTime = QDateTime::fromMSecsSinceEpoch(sqlite3_column_int64(st, 2));
        p.endTime = QDateTime::fromMSecsSinceEpoch(sqlite3_column_int64(st, 3));
        out.append(std::move(p));
    }
    // Ends the read, so the idle statement does not hold on to an old snapshot of the guide.
    sqlite3_reset(st);
    sqlite3_clear_bindings(st);
    return out;
}

std::optional<EpgProgram> EpgDatabase::nowPlaying(const QString &channelNorm, qint64 nowMs) const
{
    const auto rows = select("SELECT title, description, start_time, stop_time FROM epg "
                             "WHERE channel_id_norm = ?1 AND start_time <= ?2 AND stop_time >= ?3 LIMIT 1",
                             channelNorm, {nowMs, nowMs});
    if (rows.isEmpty())
        return std::nullopt;
    return rows.first();
}

QList<EpgProgram> EpgDatabase::schedule(const QString &channelNorm, qint64 nowMs) const
{
    // At 20:15, programmes at 20:00–20:30 and 20:30–21:00 give the running one and its successor.
    // In a gap, both rows lie ahead. One that ends exactly now is left out.
    return select("SELECT title, description, start_time, stop_time FROM epg "
                  "WHERE channel_id_norm = ?1 AND stop_time > ?2 ORDER BY start_time ASC LIMIT 2",
                  channelNorm, {nowMs});
}

QList<EpgProgram> EpgDatabase::programsForRange(const QString &channelNorm, qint64 fromMs, qint64 toMs) const
{
    // Selects by overlap: for 18:00–20:00, a programme at 17:30–18:15 is included, and so is one
    // that starts exactly at 20:00.
    return select("SELECT title, description, start_time, stop_time FROM epg "
                  "WHERE channel_id_norm = ?1 AND stop_time >= ?2 AND start_time <= ?3 ORDER BY start_time ASC",
                  channelNorm, {fromMs, toMs});
}

// Counts the rows of all channels; 0 can also mean that the database is closed or the query
// failed.
qint64 EpgDatabase::programmeCount() const
{
    if (!m_db)
        return 0;
    sqlite3_stmt *st = nullptr;
    qint64 n = 0;
    if (sqlite3_prepare_v2(m_db, "SELECT COUNT(*) FROM epg", -1, &st, nullptr) == SQLITE_OK
        && sqlite3_step(st) == SQLITE_ROW)
        n = sqlite3_column_int64(st, 0);
    sqlite3_finalize(st);
    return n;
}
