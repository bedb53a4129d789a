/*
 * Turns one TMDB object into a Movie, whether a short list item or a full detail reply. Only "id"
 * must be there; members a list item lacks end up empty, zero or absent, while a malformed id,
 * genre, video or cast list throws and no Movie is returned.
 */
#include "Movie.h"

#include "JsonFields.h"

using namespace JsonFields;

Movie Movie::fromJson(const QJsonObject &json)
{
    static constexpr const char *kRecord = "TMDb movie";
    Movie movie;
    movie.id = requiredInt(json, QStringLiteral("id"), kRecord);
    movie.title = textEither(json, QStringLiteral("title"), QStringLiteral("name"));
    movie.posterPath = optionalText(json, QStringLiteral("poster_path"));
    movie.backdropPath = optionalText(json, QStringLiteral("backdrop_path"));
    movie.overview = text(json, QStringLiteral("overview"));
    movie.releaseDate = optionalText(json, QStringLiteral("release_date"));
    movie.voteAverage = number(json, QStringLiteral("vote_average"));
    movie.genres = genreNames(json, kRecord);
    movie.videos = nestedObjectList(json, QStringLiteral("videos"), QStringLiteral("results"), kRecord);
    movie.runtime = optionalInt(json, QStringLiteral("runtime"));
    movie.cast = nestedObjectList(json, QStringLiteral("credits"), QStringLiteral("cast"), kRecord);
    return movie;
}
