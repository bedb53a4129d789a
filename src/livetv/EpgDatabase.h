#pragma once

#include "LiveTvModels.h"

#include <QHash>
#include <QList>
#include <QString>
#include <initializer_list>
#include <optional>

struct sqlite3;
struct sqlite3_stmt;

// The programme guide database ("epg.db", schema version 3): one table of
// programmes keyed by the normalised channel id, times in milliseconds since
// the epoch.
class EpgDatabase
{
public:
    static constexpr int kSchemaVersion = 3;

    EpgDatabase() = default;
    ~EpgDatabase();
    EpgDatabase(const EpgDatabase &) = delete;
    EpgDatabase &operator=(const EpgDatabase &) = delete;

    // Opens (creating or upgrading) the database; false with a message on failure.
    bool open(const QString &path, QString *error = nullptr);
    void close();
    bool isOpen() const { return m_db != nullptr; }
    QString path() const { return m_path; }

    // Queries take the normalised channel id and milliseconds since the epoch.
    std::optional<EpgProgram> nowPlaying(const QString &channelNorm, qint64 nowMs) const;
    QList<EpgProgram> schedule(const QString &channelNorm, qint64 nowMs) const;
    QList<EpgProgram> programsForRange(const QString &channelNorm, qint64 fromMs, qint64 toMs) const;
    qint64 programmeCount() const;

    // Shared with the guide importer, which writes through its own connection.
    static sqlite3 *openConnection(const QString &path, QString *error);
    static bool exec(sqlite3 *db, const char *sql, QString *error);
    static bool ensureSchema(sqlite3 *db, QString *error);
    static QString lastError(sqlite3 *db);

private:
    QList<EpgProgram> select(const char *sql, const QString &channelNorm, std::initializer_list<qint64> params) const;

    sqlite3 *m_db = nullptr;
    mutable QHash<const char *, sqlite3_stmt *> m_statements;
    QString m_path;
};
