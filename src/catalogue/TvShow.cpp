#include "TvShow.h"

#include "JsonFields.h"

using namespace JsonFields;

TvShow TvShow::fromJson(const QJsonObject &json)
{
    static constexpr const char *kRecord = "TMDb series";
    TvShow show;
    show.id = requiredInt(json, QStringLiteral("id"), kRecord);
    show.name = textEither(json, QStringLiteral("name"), QStringLiteral("title"));
    show.originalName = text(json, QStringLiteral("original_name"));
    show.posterPath = optionalText(json, QStringLiteral("poster_path"));
    show.backdropPath = optionalText(json, QStringLiteral("backdrop_path"));
    show.overview = text(json, QStringLiteral("overview"));
    show.firstAirDate = optionalText(json, QStringLiteral("first_air_date"));
    show.voteAverage = number(json, QStringLiteral("vote_average"));
    show.genres = genreNames(json, kRecord);
    show.videos = nestedObjectList(json, QStringLiteral("videos"), QStringLiteral("results"), kRecord);
    show.seasons = objectList(json, QStringLiteral("seasons"), kRecord);
    show.cast = nestedObjectList(json, QStringLiteral("credits"), QStringLiteral("cast"), kRecord);
    return show;
}
