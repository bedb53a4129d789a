#pragma once

#include "StreamRecords.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// Finds the playable files of one film or one episode on the active
// provider: several queries, merged hits, tagging, filtering and ranking,
// and a 24-hour cache in the preference store.
class StreamSearchService
{
public:
    static constexpr qint64 kCacheLifetimeMs = 86400000;
    static constexpr int kEarlyStopHits = 20;

    // Throws when a cached entry cannot be decoded (a forced refresh skips
    // and rewrites it) or when no provider exists.
    static QCoro::Task<QList<StreamInfo>> searchMovie(QString title, QString year, bool forceRefresh = false);
    static QCoro::Task<QList<StreamInfo>> searchEpisode(int episode, std::optional<QString> episodeTitleCz,
                                                        std::optional<QString> episodeTitleEn, int season,
                                                        QString showName, std::optional<QString> showNameEn,
                                                        std::optional<int> tmdbId = std::nullopt,
                                                        bool forceRefresh = false);

    // The fresh cached list of an episode, or empty (missing, stale, unreadable).
    static QList<StreamInfo> readEpisodeCache(const QString &showName, int season, int episode);
    static void clearMovieCache(const QString &title, const QString &year);
    static void clearEpisodeCache(const QString &showName, int season, int episode);

    static QString movieCacheKey(const QString &title, const QString &year);
    static QString episodeCacheKey(const QString &showName, int season, int episode);
    static QStringList movieQueries(const QString &title, const QString &year);
    static QStringList episodeQueries(const QString &showName, const std::optional<QString> &showNameEn, int season,
                                      int episode);

private:
    static QCoro::Task<std::optional<QString>> findEnglishShowName(QString showName, std::optional<int> tmdbId);
    static void storeCache(const QString &key, const QList<StreamInfo> &streams);
};
