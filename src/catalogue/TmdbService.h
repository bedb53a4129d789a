#pragma once

#include "CatalogueError.h"
#include "Movie.h"
#include "TvShow.h"

#include <QCoro/QCoroTask>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>
#include <optional>

// Client of the TMDB API v3. A small value: each user makes its own with the
// language it wants ("cs-CZ" for the catalogue, "en-US" for English names).
// Addresses and the read-access token come from AppConfig.
//
// Every operation except the two logo look-ups throws TmdbError with
// "TMDb error: <status>" when the reply status is not 200; network failures
// (TmdbError with status 0) and malformed replies (CatalogueError) propagate
// from all of them.
class TmdbService
{
public:
    explicit TmdbService(QString language = QStringLiteral("cs-CZ"));

    QString language() const { return m_language; }

    QCoro::Task<Movie> fetchMovieDetails(int id) const;
    QCoro::Task<TvShow> fetchTvDetails(int id) const;
    QCoro::Task<QList<Movie>> fetchMovieRecommendations(int id) const;
    QCoro::Task<QList<TvShow>> fetchTvRecommendations(int id) const;
    // Both trending lists are cached for six hours (language not part of the key).
    QCoro::Task<QList<Movie>> fetchTrendingMovies() const;
    QCoro::Task<QList<TvShow>> fetchTrendingTv() const;
    QCoro::Task<QList<Movie>> fetchPopularMovies() const;
    QCoro::Task<QList<TvShow>> fetchPopularTv() const;
    QCoro::Task<QList<Movie>> searchMovies(const QString &query) const;
    QCoro::Task<QList<TvShow>> searchTv(const QString &query) const;
    // The raw "episodes" list of one season.
    QCoro::Task<QList<QJsonObject>> fetchSeasonEpisodes(int tvId, int season) const;
    // The clear logo's "file_path": Czech, else English, else language-less.
    QCoro::Task<std::optional<QString>> fetchMovieClearLogo(int id) const;
    QCoro::Task<std::optional<QString>> fetchTvClearLogo(int id) const;

    // tmdbImageBase + size + path, or "" for an empty path.
    static QString imageUrl(const QString &path, const QString &size = QStringLiteral("w500"));
    static QString imageUrl(const std::optional<QString> &path, const QString &size = QStringLiteral("w500"));
    static QString imageUrl(const char *path, const QString &size = QStringLiteral("w500"))
    {
        return imageUrl(QString::fromUtf8(path), size);
    }

    // The logo choice on a "logos" list (exposed for tests).
    static std::optional<QString> selectClearLogo(const QJsonArray &logos);

    // The languages of the videos that come with details.
    static inline const QString kVideoLanguages = QStringLiteral("cs,en,null");
    // The key of the first YouTube "Trailer" among a title's videos.
    static std::optional<QString> trailerKey(const QList<QJsonObject> &videos);

    static constexpr qint64 kTrendingTtlSeconds = 21600;
    static inline const QString kTrendingMoviesKey = QStringLiteral("tmdb_trending_movies_day");
    static inline const QString kTrendingTvKey = QStringLiteral("tmdb_trending_tv_day");

    using Query = QList<QPair<QString, QString>>;

private:
    QString m_language;
};
