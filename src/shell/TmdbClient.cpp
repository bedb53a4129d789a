#include "TmdbClient.h"

#include "TmdbService.h"

void TmdbClient::setLanguage(const QString &language)
{
    if (language == m_language)
        return;
    m_language = language;
    Q_EMIT languageChanged();
}

QCoro::Task<std::optional<PosterArt>> TmdbClient::posterArt(QString type, int tmdbId)
{
    // Only values are used after the first await: the client may be gone by
    // the time the reply arrives.
    TmdbService tmdb(m_language);
    try {
        if (type == QLatin1String("movie")) {
            const auto movie = co_await tmdb.fetchMovieDetails(tmdbId);
            co_return PosterArt{movie.posterPath.value_or(QString()), movie.title};
        }
        const auto show = co_await tmdb.fetchTvDetails(tmdbId);
        co_return PosterArt{show.posterPath.value_or(QString()), show.name};
    } catch (const std::exception &e) {
        qInfo().noquote() << "[TmdbClient] Poster of " + type + " " + QString::number(tmdbId) + " failed: " + e.what();
        co_return std::nullopt;
    }
}
