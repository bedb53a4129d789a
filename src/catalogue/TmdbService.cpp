/*
 * Fetches films, shows, episodes and logos from TMDB as coroutines. A public operation picks a
 * path and a query, then a shared chain sends the GET, checks the status, takes the list or object
 * out of the body and builds records from it. Trending lists also pass through the expiring cache
 * before the network is tried. Failures reach the awaiting caller as exceptions, except that a
 * logo lookup treats an error status as no logo.
 */
#include "TmdbService.h"

#include "AppConfig.h"
#include "CacheService.h"
#include "Http.h"

#include <QJsonDocument>
#include <QNetworkRequest>
#include <QUrl>

namespace {

using Query = TmdbService::Query;

// The path must bring its own leading slash, as it is appended directly to the API base.
QNetworkRequest buildRequest(const QString &path, const Query &query)
{
    const AppConfig &config = AppConfig::instance();
    QUrl url(config.tmdbApiBase + path);
    QByteArray encoded;
    for (const auto &[key, value] : query) {
        if (!encoded.isEmpty())
            encoded += '&';
        // Keys and values are encoded one by one, so a search for "a&b" becomes "a%26b" and cannot
        // split the query. Commas stay literal for list values such as "videos,credits".
        encoded += QUrl::toPercentEncoding(key) + '=' + QUrl::toPercentEncoding(value, ",");
    }
    // The text is already percent-encoded, and strict mode takes it as such.
    url.setQuery(QString::fromLatin1(encoded), QUrl::StrictMode);
    QNetworkRequest request(url);
    request.setRawHeader("Authorization", "Bearer " + config.tmdbReadAccessToken.toUtf8());
    request.setRawHeader("Accept", "application/json");
    return request;
}

// The body stays empty unless the status is 200, so check the status before reading it.
struct Fetched
{
    int status = 0;
    QJsonObject body;
};

// One GET; a network failure throws, any status comes back to the caller,
// a 200 reply must be a JSON object.
QCoro::Task<Fetched> fetch(QString path, Query query)
{
    const Http::Reply reply = co_await Http::get(buildRequest(path, query));
    // Status 0 marks that no HTTP answer arrived, which lets callers tell this from an error
    // status.
    if (reply.networkFailed())
        throw TmdbError(QStringLiteral("TMDb network error: %1").arg(reply.errorString), 0);
    Fetched result;
    result.status = reply.status;
    if (reply.status != 200)
        co_return result;
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(reply.body, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        throw CatalogueError(QStringLiteral("Malformed TMDb reply for %1").arg(path));
    result.body = doc.object();
    co_return result;
}

// For callers that can use nothing but a 200 reply: a 404 becomes a TmdbError whose status() is
// 404.
QCoro::Task<QJsonObject> fetchOk(QString path, Query query)
{
    Fetched fetched = co_await fetch(path, std::move(query));
    if (fetched.status != 200)
        throw TmdbError(QStringLiteral("TMDb error: %1").arg(fetched.status), fetched.status);
    co_return fetched.body;
}

// Stricter than JsonFields::objectList(): an absent or null list is an error here, since the reply
// is useless without it. An empty list is fine.
QJsonArray listMember(const QJsonObject &body, const QString &key, const QString &path)
{
    const QJsonValue value = body.value(key);
    if (!value.isArray())
        throw CatalogueError(QStringLiteral("Malformed TMDb reply for %1: no \"%2\" list").arg(path, key));
    return value.toArray();
}

Query languageOnly(const QString &language)
{
    return {{QStringLiteral("language"), language}};
}

// Details with videos and cast. Videos are filtered by "language" unless
// asked otherwise: most titles have no Czech-tagged trailer, so English and
// language-less videos are asked for too.
Query withCredits(const QString &language)
{
    // The appended parts arrive inside the same reply as "videos" and "credits", the members
    // Movie::fromJson() reads, so details need one request.
    return {{QStringLiteral("language"), language},
            {QStringLiteral("append_to_response"), QStringLiteral("videos,credits")},
            {QStringLiteral("include_video_language"), TmdbService::kVideoLanguages}};
}

// All or nothing: one item that is not an object, or that fromJson() rejects, fails the whole
// list. The order of the reply is kept.
template <typename Record>
QList<Record> buildRecords(const QJsonArray &items)
{
    QList<Record> records;
    records.reserve(items.size());
    for (const QJsonValue &item : items) {
        if (!item.isObject())
            throw CatalogueError(QStringLiteral("Malformed TMDb reply: a result is not an object"));
        records << Record::fromJson(item.toObject());
    }
    return records;
}

template <typename Record>
QCoro::Task<QList<Record>> fetchList(QString path, Query query)
{
    // The path is copied, not moved, because the error text of listMember() needs it afterwards.
    const QJsonObject body = co_await fetchOk(path, std::move(query));
    co_return buildRecords<Record>(listMember(body, QStringLiteral("results"), path));
}

// Caches the raw JSON list, not the records, so a hit is built by the same code as a fresh reply
// and fromJson() can change without a new cache format.
template <typename Record>
QCoro::Task<QList<Record>> fetchTrending(QString path, QString language, QString cacheKey)
{
    CacheService &cache = CacheService::instance();
    if (const std::optional<QJsonArray> cached = cache.getArray(cacheKey)) {
        try {
            co_return buildRecords<Record>(*cached);
        } catch (const CatalogueError &) {
            // An entry that no longer builds is as good as none.
        }
    }
    // Reached on a miss and after a cached list failed to build. It stands outside the handler
    // because C++ forbids co_await inside a catch block.
    const QJsonObject body = co_await fetchOk(path, languageOnly(language));
    const QJsonArray results = listMember(body, QStringLiteral("results"), path);
    // Built before the cache is written, so a list that cannot be built is not stored.
    QList<Record> records = buildRecords<Record>(results);
    cache.set(cacheKey, results, TmdbService::kTrendingTtlSeconds);
    co_return records;
}

// Uses fetch() rather than fetchOk() so that an error status means no logo. A network failure or
// an unreadable 200 reply still throws.
QCoro::Task<std::optional<QString>> fetchClearLogo(QString path)
{
    Query query;
    // The same three choices that selectClearLogo() ranks; "null" asks for images without a
    // language.
    query.append({QStringLiteral("include_image_language"), QStringLiteral("cs,en,null")});
    const Fetched fetched = co_await fetch(path, std::move(query));
    if (fetched.status != 200)
        co_return std::nullopt;
    const QJsonValue logos = fetched.body.value(QStringLiteral("logos"));
    if (!logos.isArray())
        co_return std::nullopt;
    co_return TmdbService::selectClearLogo(logos.toArray());
}

QCoro::Task<Movie> movieDetails(int id, QString language)
{
    const QJsonObject body = co_await fetchOk(QStringLiteral("/movie/%1").arg(id), withCredits(language));
    co_return Movie::fromJson(body);
}

QCoro::Task<TvShow> tvDetails(int id, QString language)
{
    const QJsonObject body = co_await fetchOk(QStringLiteral("/tv/%1").arg(id), withCredits(language));
    co_return TvShow::fromJson(body);
}

// Episodes stay the objects TMDB delivered. Show 5, season 2 asks for "/tv/5/season/2".
QCoro::Task<QList<QJsonObject>> seasonEpisodes(int tvId, int season, QString language)
{
    const QString path = QStringLiteral("/tv/%1/season/%2").arg(tvId).arg(season);
    const QJsonObject body = co_await fetchOk(path, languageOnly(language));
    QList<QJsonObject> episodes;
    for (const QJsonValue &episode : listMember(body, QStringLiteral("episodes"), path)) {
        if (!episode.isObject())
            throw CatalogueError(QStringLiteral("Malformed TMDb reply for %1: an episode is not an object").arg(path));
        episodes << episode.toObject();
    }
    co_return episodes;
}

// Only the first page is requested, so a list holds at most what TMDB puts on one page.
Query paged(const QString &language)
{
    return {{QStringLiteral("language"), language}, {QStringLiteral("page"), QStringLiteral("1")}};
}

Query searched(const QString &language, const QString &text)
{
    return {{QStringLiteral("language"), language}, {QStringLiteral("query"), text}};
}

} // namespace

TmdbService::TmdbService(QString language)
    : m_language(std::move(language))
{
}

// The public operations hand everything they need to free coroutines by
// value, so a task stays valid even when the service object is gone.

QCoro::Task<Movie> TmdbService::fetchMovieDetails(int id) const
{
    return movieDetails(id, m_language);
}

QCoro::Task<TvShow> TmdbService::fetchTvDetails(int id) const
{
    return tvDetails(id, m_language);
}

QCoro::Task<QList<Movie>> TmdbService::fetchMovieRecommendations(int id) const
{
    return fetchList<Movie>(QStringLiteral("/movie/%1/recommendations").arg(id), paged(m_language));
}

QCoro::Task<QList<TvShow>> TmdbService::fetchTvRecommendations(int id) const
{
    return fetchList<TvShow>(QStringLiteral("/tv/%1/recommendations").arg(id), paged(m_language));
}

// Served from the cache while the entry is fresh; the popular and search lists below go to the
// network on each call.
QCoro::Task<QList<Movie>> TmdbService::fetchTrendingMovies() const
{
    return fetchTrending<Movie>(QStringLiteral("/trending/movie/day"), m_language, kTrendingMoviesKey);
}

QCoro::Task<QList<TvShow>> TmdbService::fetchTrendingTv() const
{
    return fetchTrending<TvShow>(QStringLiteral("/trending/tv/day"), m_language, kTrendingTvKey);
}

QCoro::Task<QList<Movie>> TmdbService::fetchPopularMovies() const
{
    return fetchList<Movie>(QStringLiteral("/movie/popular"), paged(m_language));
}

QCoro::Task<QList<TvShow>> TmdbService::fetchPopularTv() const
{
    return fetchList<TvShow>(QStringLiteral("/tv/popular"), paged(m_language));
}

// The text is copied into the query list before the coroutine is entered, so the caller's string
// need not outlive the call.
QCoro::Task<QList<Movie>> TmdbService::searchMovies(const QString &query) const
{
    return fetchList<Movie>(QStringLiteral("/search/movie"), searched(m_language, query));
}

QCoro::Task<QList<TvShow>> TmdbService::searchTv(const QString &query) const
{
    return fetchList<TvShow>(QStringLiteral("/search/tv"), searched(m_language, query));
}

QCoro::Task<QList<QJsonObject>> TmdbService::fetchSeasonEpisodes(int tvId, int season) const
{
    return seasonEpisodes(tvId, season, m_language);
}

QCoro::Task<std::optional<QString>> TmdbService::fetchMovieClearLogo(int id) const
{
    return fetchClearLogo(QStringLiteral("/movie/%1/images").arg(id));
}

QCoro::Task<std::optional<QString>> TmdbService::fetchTvClearLogo(int id) const
{
    return fetchClearLogo(QStringLiteral("/tv/%1/images").arg(id));
}

// The three parts are joined with no separators added: size "w500" and path "/a.jpg" give the base
// followed by "w500/a.jpg". An empty path gives an empty URL instead of one that points at no
// picture.
QString TmdbService::imageUrl(const QString &path, const QString &size)
{
    if (path.isEmpty())
        return {};
    return AppConfig::instance().tmdbImageBase + size + path;
}

QString TmdbService::imageUrl(const std::optional<QString> &path, const QString &size)
{
    return path ? imageUrl(*path, size) : QString();
}

// Czech wins over English, and English over a logo without a language; within a language the first
// in the list wins. For en A, null B, cs C, cs D the result is C.
std::optional<QString> TmdbService::selectClearLogo(const QJsonArray &logos)
{
    // The first match ends the search even without a "file_path"; the result is then "" rather
    // than none, which imageUrl() maps to an empty URL.
    const auto firstWhere = [&logos](auto predicate) -> std::optional<QString> {
        for (const QJsonValue &logo : logos) {
            const QJsonObject object = logo.toObject();
            if (predicate(object.value(QStringLiteral("iso_639_1"))))
                return object.value(QStringLiteral("file_path")).toString();
        }
        return std::nullopt;
    };
    if (auto cs = firstWhere([](const QJsonValue &v) { return v.toString() == QLatin1String("cs"); }))
        return cs;
    if (auto en = firstWhere([](const QJsonValue &v) { return v.toString() == QLatin1String("en"); }))
        return en;
    // Matches an explicit JSON null only. A logo lacking the member altogether has an undefined
    // value and is passed over.
    return firstWhere([](const QJsonValue &v) { return v.isNull(); });
}

// Takes the first fitting video in list order, whatever its language. Type and site are compared
// case-sensitively, and a trailer with an empty or missing key is skipped so that a later one can
// still be used.
std::optional<QString> TmdbService::trailerKey(const QList<QJsonObject> &videos)
{
    for (const QJsonObject &video : videos) {
        if (video.value(QStringLiteral("type")).toString() == QLatin1String("Trailer")
            && video.value(QStringLiteral("site")).toString() == QLatin1String("YouTube")) {
            const QString key = video.value(QStringLiteral("key")).toString();
            if (!key.isEmpty())
                return key;
        }
    }
    return std::nullopt;
}
