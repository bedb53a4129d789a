#pragma once

#include "EpgDatabase.h"
#include "GuideImporter.h"
#include "LiveTvModels.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <QThreadPool>
#include <memory>
#include <optional>
#include <stdexcept>

class SettingsService;

// What a channel card shows: the programme on now and the one after it.
struct ChannelNowNext
{
    std::optional<EpgProgram> now;
    std::optional<EpgProgram> next;
};

// A guide refresh that changed nothing: the previous guide is still in place.
class EpgRefreshError : public std::runtime_error
{
public:
    explicit EpgRefreshError(const QString &message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromUtf8(what()); }
};

// Channels of the configured playlists and the programme guide ("epg.db" in
// the active profile's folder).
class LiveTvService : public QObject
{
    Q_OBJECT
public:
    static LiveTvService &instance();
    // Tests and tools may build a private instance over their own settings.
    explicit LiveTvService(SettingsService *settings = nullptr, QObject *parent = nullptr);
    ~LiveTvService() override;

    // Opens the guide database of the active profile once; nothing without one.
    QCoro::Task<void> init();
    // Opens a guide database at an explicit path (tools, tests).
    bool openDatabase(const QString &path);
    bool isDatabaseOpen() const { return m_db.isOpen(); }
    // Opens "epg.db" in a profile's folder (made private when new).
    void openProfileDatabase(const QString &folder);
    QString databasePath() const { return m_db.path(); }

    // The configured sources ("live_tv_sources"); empty, with a log line,
    // when the stored list is malformed.
    QList<LiveTvSource> sources() const;
    QCoro::Task<void> setSources(QList<LiveTvSource> sources);

    QCoro::Task<QList<LiveChannel>> fetchChannels();
    // Imports every guide source and replaces the guide when at least one
    // imported. Throws EpgRefreshError when nothing could be imported (the old
    // guide stays), when no guide source or no channel is configured, or when
    // an import is already running.
    QCoro::Task<GuideImportReport> refreshEpg();
    bool isRefreshing() const { return m_refreshing; }

    QCoro::Task<std::optional<EpgProgram>> getNowPlaying(QString epgId, QDateTime now = {});
    QCoro::Task<QList<EpgProgram>> getSchedule(QString epgId, QDateTime now = {});
    QCoro::Task<QList<EpgProgram>> getProgramsForRange(QString epgId, QDateTime from, QDateTime to);

    // The same queries for many channels at once, read on a worker thread
    // through a connection of its own (the screens ask for every channel
    // that scrolls into view). Keyed by the epgId as given; channels without
    // programmes have no entry.
    QCoro::Task<QHash<QString, ChannelNowNext>> readNowAndNext(QStringList epgIds, QDateTime now = {});
    QCoro::Task<QHash<QString, QList<EpgProgram>>> readProgramsForRange(QStringList epgIds, QDateTime from,
                                                                        QDateTime to);

    // Building blocks, also used by the command-line tool.
    struct PlaylistLoad
    {
        QList<LiveChannel> channels;
        QStringList announcedGuides; // in playlist order, duplicates kept
    };
    static QCoro::Task<PlaylistLoad> loadPlaylists(QList<LiveTvSource> playlists);
    // The text of one playlist, or none when it cannot be read or decoded.
    static QCoro::Task<std::optional<QString>> readPlaylist(LiveTvSource source);
    // Imports the guides into the open database on a worker thread and logs
    // the outcome of every source.
    QCoro::Task<GuideImportReport> importGuides(QSet<QString> monitored, QList<LiveTvSource> guides);
    static QString autoSourceId(const QString &url);

    // Deletes "epg.db" (with its journal files) in a profile's folder. A
    // guide database open on that file is closed first and opened again,
    // empty, afterwards. Failures are logged and ignored.
    void deleteGuide(const QString &folder);
    static QSet<QString> monitoredIds(const QList<LiveChannel> &channels);

Q_SIGNALS:
    void refreshingChanged();
    void guideUpdated();
    void sourcesChanged();

private:
    QCoro::Task<void> addAnnouncedGuide(QString url);
    SettingsService &settings() const;

    SettingsService *m_settings = nullptr;
    EpgDatabase m_db;
    bool m_refreshing = false;
    // The worker's connection, used by one pool thread at a time; the pool
    // goes first on destruction and waits for a running read.
    std::unique_ptr<EpgDatabase> m_reader;
    QThreadPool m_readPool;
};
