// "lumovka-cli tmdb ...": the catalogue as the application sees it, for
// checking a TMDB configuration or the sandbox by hand.
#include "CacheService.h"
#include "CliCommand.h"
#include "TmdbService.h"

#include <QJsonArray>
#include <QJsonObject>

namespace {

// Translates one request word and its arguments into a TmdbService call and prints the records it
// returns. run() strips the language option, then tries the requests in order; a branch that
// matches returns at once, and whatever matches none reaches the failure at the end. The helpers
// above it turn records into JSON, with null for absent optional values so that the set of keys
// stays the same.
QJsonValue optionalText(const std::optional<QString> &text)
{
    return text ? QJsonValue(*text) : QJsonValue(QJsonValue::Null);
}

// The items are already JSON objects and are copied unchanged, in order.
QJsonArray objects(const QList<QJsonObject> &list)
{
    QJsonArray array;
    for (const QJsonObject &object : list)
        array.append(object);
    return array;
}

// Image paths leave as the result of imageUrl(), the poster in size w342 and the backdrop in its
// original size. An unknown runtime is null, which keeps it apart from 0.
QJsonObject toJson(const Movie &m)
{
    return {{"id", m.id},
            {"title", m.title},
            {"release_date", optionalText(m.releaseDate)},
            {"vote_average", m.voteAverage},
            {"runtime", m.runtime ? QJsonValue(*m.runtime) : QJsonValue(QJsonValue::Null)},
            {"genres", QJsonArray::fromStringList(m.genres)},
            {"poster", TmdbService::imageUrl(m.posterPath, QStringLiteral("w342"))},
            {"backdrop", TmdbService::imageUrl(m.backdropPath, QStringLiteral("original"))},
            {"overview", m.overview},
            {"videos", objects(m.videos)},
            {"cast", objects(m.cast)}};
}

// Follows the film version for the keys they share, so a script can read overview, poster or cast
// the same way from both.
QJsonObject toJson(const TvShow &s)
{
    return {{"id", s.id},
            {"name", s.name},
            {"original_name", s.originalName},
            {"first_air_date", optionalText(s.firstAirDate)},
            {"vote_average", s.voteAverage},
            {"genres", QJsonArray::fromStringList(s.genres)},
            {"poster", TmdbService::imageUrl(s.posterPath, QStringLiteral("w342"))},
            {"backdrop", TmdbService::imageUrl(s.backdropPath, QStringLiteral("original"))},
            {"overview", s.overview},
            {"seasons", objects(s.seasons)},
            {"videos", objects(s.videos)},
            {"cast", objects(s.cast)}};
}

// The call inside picks the overload for the record type. Those overloads stand above the template
// so that the lookup finds them; one for a new record type belongs there too.
template <typename Record>
QJsonArray toJson(const QList<Record> &records)
{
    QJsonArray array;
    for (const Record &record : records)
        array.append(toJson(record));
    return array;
}

// Clears *ok on failure but never sets it, so one flag can cover several calls. The caller has to
// start it at true. A missing argument reads as empty text and fails as well. With "x" and "3",
// the first call clears the flag and the second leaves it cleared although 3 parses.
int number(const QStringList &args, int index, bool *ok)
{
    bool parsed = false;
    const int value = args.value(index).toInt(&parsed);
    *ok = *ok && parsed;
    return value;
}

QCoro::Task<int> run(QStringList args)
{
    QString language = QStringLiteral("cs-CZ");
    // The option and its value are removed wherever they stand, so that the request word is at
    // index 0: "--lang en-US movie 5" becomes "movie 5". A last --lang with no value stays in the
    // list and counts in the size checks.
    const int langAt = args.indexOf(QStringLiteral("--lang"));
    if (langAt >= 0 && langAt + 1 < args.size()) {
        language = args.at(langAt + 1);
        args.remove(langAt, 2);
    }
    const TmdbService tmdb(language);
    const QString what = args.value(0);
    bool ok = true;
    // The four list requests do not check the argument count, so extra words after them are
    // ignored.
    if (what == QLatin1String("trending-movies"))
        co_return Cli::printJson(toJson(co_await tmdb.fetchTrendingMovies()));
    if (what == QLatin1String("trending-tv"))
        co_return Cli::printJson(toJson(co_await tmdb.fetchTrendingTv()));
    if (what == QLatin1String("popular-movies"))
        co_return Cli::printJson(toJson(co_await tmdb.fetchPopularMovies()));
    if (what == QLatin1String("popular-tv"))
        co_return Cli::printJson(toJson(co_await tmdb.fetchPopularTv()));
    // The query must be one argument; a title with spaces needs quoting, or the size check fails
    // and the request ends as unknown.
    if (what == QLatin1String("search-movie") && args.size() == 2)
        co_return Cli::printJson(toJson(co_await tmdb.searchMovies(args.at(1))));
    if (what == QLatin1String("search-tv") && args.size() == 2)
        co_return Cli::printJson(toJson(co_await tmdb.searchTv(args.at(1))));
    if (what == QLatin1String("movie") && args.size() == 2) {
        const int id = number(args, 1, &ok);
        // An id that does not parse is not reported here. Control runs on past the other requests,
        // none of which match, to the general failure.
        if (ok)
            co_return Cli::printJson(toJson(co_await tmdb.fetchMovieDetails(id)));
    }
    if (what == QLatin1String("tv") && args.size() == 2) {
        const int id = number(args, 1, &ok);
        if (ok)
            co_return Cli::printJson(toJson(co_await tmdb.fetchTvDetails(id)));
    }
    // Both numbers share the flag, so the fetch runs only if the two of them parsed.
    if (what == QLatin1String("season") && args.size() == 3) {
        const int id = number(args, 1, &ok);
        const int season = number(args, 2, &ok);
        if (ok)
            co_return Cli::printJson(objects(co_await tmdb.fetchSeasonEpisodes(id, season)));
    }
    if (what == QLatin1String("recommendations") && args.size() == 3) {
        const int id = number(args, 2, &ok);
        // The kind is checked together with the id; a kind other than movie or tv also falls
        // through to the general failure.
        if (ok && args.at(1) == QLatin1String("movie"))
            co_return Cli::printJson(toJson(co_await tmdb.fetchMovieRecommendations(id)));
        if (ok && args.at(1) == QLatin1String("tv"))
            co_return Cli::printJson(toJson(co_await tmdb.fetchTvRecommendations(id)));
    }
    // Unlike the requests above, a bad id or kind gets a usage message of its own.
    if (what == QLatin1String("logo") && args.size() == 3) {
        const int id = number(args, 2, &ok);
        std::optional<QString> path;
        if (ok && args.at(1) == QLatin1String("movie"))
            path = co_await tmdb.fetchMovieClearLogo(id);
        else if (ok && args.at(1) == QLatin1String("tv"))
            path = co_await tmdb.fetchTvClearLogo(id);
        else
            co_return Cli::fail(QStringLiteral("usage: tmdb logo movie|tv <id>"));
        // Having no logo is a valid answer: it prints null and exits with 0.
        co_return Cli::printJson(path ? QJsonValue(TmdbService::imageUrl(*path, QStringLiteral("original")))
                                      : QJsonValue(QJsonValue::Null));
    }
    if (what == QLatin1String("clear-cache"))
        co_return Cli::printJson(QJsonObject{{"removed", CacheService::instance().clearAll()}});
    co_return Cli::fail(QStringLiteral("unknown tmdb request; see \"lumovka-cli help\""));
}

} // namespace

LUMOVKA_CLI_COMMAND(QStringLiteral("tmdb"),
                    QStringLiteral("tmdb [--lang cs-CZ|en-US] trending-movies|trending-tv|popular-movies|popular-tv|"
                                   "search-movie <q>|search-tv <q>|movie <id>|tv <id>|season <tvId> <n>|"
                                   "recommendations movie|tv <id>|logo movie|tv <id>|clear-cache"),
                    run)
