/*
 * Searches the active provider for one film or episode and keeps the ranked result in the
 * preference store. Both searches prepare the provider first, then try the cache unless a refresh
 * is forced, then run several spellings of the query in turn and merge the hits by link.
 * StreamProcessingService tags, filters and scores the merged hits, and its result replaces the
 * cache entry. A failing query costs its own hits, not the search. On a malformed cache entry the
 * film search throws, while the episode search carries on as if nothing were stored.
 */
#include "StreamSearchService.h"

#include "PreferenceStore.h"
#include "StorageProvider.h"
#include "StreamProcessingService.h"

using namespace Qt::StringLiterals;

#include "TmdbService.h"

#include <QDateTime>
#include <QDebug>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <cmath>

namespace {
qint64 nowMs()
{
    return QDateTime::currentMSecsSinceEpoch();
}

// Folds case and spaces so that "The Matrix" and "the matrix" share one entry as "the_matrix".
// Diacritics and punctuation stay, so differently accented spellings get separate entries.
QString keyPart(const QString &name)
{
    QString s = name.toLower();
    s.replace(QLatin1Char(' '), QLatin1Char('_'));
    return s;
}

QString twoDigits(int n)
{
    return u"%1"_s.arg(n, 2, 10, QLatin1Char('0'));
}

void appendUnique(QStringList &list, const QString &item)
{
    if (!list.contains(item))
        list.append(item);
}

// Adds the hits whose link has not been seen yet, in their order.
void appendNewHits(QList<RawStreamItem> &hits, QSet<QString> &seenLinks, const QList<RawStreamItem> &found)
{
    for (const RawStreamItem &item : found) {
        // The caller passes the same set for all its queries, so a file found by several of them
        // keeps the place of its first appearance. Files with equal names but different links both
        // stay.
        if (seenLinks.contains(item.link))
            continue;
        seenLinks.insert(item.link);
        hits.append(item);
    }
}

QString errorText(const std::exception &e)
{
    return QString::fromUtf8(e.what());
}

// Decodes a cache entry; throws StreamFormatError on a malformed one.
// Gives none when the entry is stale.
std::optional<QList<StreamInfo>> decodeCacheEntry(const QString &text, qint64 now)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        throw StreamFormatError("stream cache entry is not a JSON object: " + error.errorString().toStdString());
    const QJsonObject obj = doc.object();
    const QJsonValue ts = obj.value(u"ts"_s);
    if (!ts.isDouble() || std::trunc(ts.toDouble()) != ts.toDouble())
        throw StreamFormatError("stream cache entry has no integer \"ts\"");
    // An entry exactly 86400000 ms old is already stale, and one stamped in the future counts as
    // fresh because its age is negative. The age is tested before "data" is looked at, so a stale
    // entry with a broken list is passed over without throwing.
    if (now - ts.toInteger() >= StreamSearchService::kCacheLifetimeMs)
        return std::nullopt;
    const QJsonValue data = obj.value(u"data"_s);
    if (!data.isArray())
        throw StreamFormatError("stream cache entry has no \"data\" list");
    return streamInfosFromJson(data.toArray());
}

// English series details by "en-US:<id>", for the whole process.
QHash<QString, TvShow> &tvDetailsCache()
{
    static QHash<QString, TvShow> cache;
    return cache;
}
} // namespace

QString StreamSearchService::movieCacheKey(const QString &title, const QString &year)
{
    return u"stream_cache_movie_"_s + keyPart(title) + QLatin1Char('_') + year;
}

QString StreamSearchService::episodeCacheKey(const QString &showName, int season, int episode)
{
    // The numbers are not padded here, unlike in the queries: season 1, episode 2 ends in
    // "_s1_e2". Changing the form would orphan the entries already stored.
    return u"stream_cache_episode_%1_s%2_e%3"_s.arg(keyPart(showName)).arg(season).arg(episode);
}

QStringList StreamSearchService::movieQueries(const QString &title, const QString &year)
{
    // For "Amélie" and "2001" the queries are "Amélie 2001", "Amélie", "amelie" and "amelie 2001".
    // Duplicates are compared with case, so a title that is already plain lower case gives just
    // two. The order matters because searchMovie may stop after an early query.
    const QString normalized = StreamProcessingService::normalize(title);
    QStringList queries;
    appendUnique(queries, title + QLatin1Char(' ') + year);
    appendUnique(queries, title);
    appendUnique(queries, normalized);
    appendUnique(queries, normalized + QLatin1Char(' ') + year);
    return queries;
}

QStringList StreamSearchService::episodeQueries(const QString &showName, const std::optional<QString> &showNameEn,
                                                int season, int episode)
{
    // "Dark", season 1, episode 2 gives "Dark S01E02", "Dark 1x2", "dark S01E02" and "dark 1x2".
    // An English name equal to one of the first two bases adds nothing, since its queries are
    // duplicates.
    QStringList bases{showName, StreamProcessingService::normalize(showName)};
    if (showNameEn)
        bases.append(*showNameEn);
    const QString marker = u" S"_s + twoDigits(season) + QLatin1Char('E') + twoDigits(episode);
    const QString shortMarker = u" %1x%2"_s.arg(season).arg(episode);
    QStringList queries;
    for (const QString &base : bases) {
        appendUnique(queries, base + marker);
        appendUnique(queries, base + shortMarker);
    }
    return queries;
}

void StreamSearchService::storeCache(const QString &key, const QList<StreamInfo> &streams)
{
    PreferenceStore &store = PreferenceStore::instance();
    // An empty result is not stored, and it also drops the previous entry. The next search
    // therefore asks the provider again.
    if (streams.isEmpty()) {
        store.remove(key);
        return;
    }
    const QJsonObject entry{{u"ts"_s, nowMs()}, {u"data"_s, streamInfosToJson(streams)}};
    if (!store.setString(key, QString::fromUtf8(QJsonDocument(entry).toJson(QJsonDocument::Compact))))
        qInfo().noquote() << u"StreamSearchService: Could not store cache entry "_s + key;
}

QCoro::Task<QList<StreamInfo>> StreamSearchService::searchMovie(QString title, QString year, bool forceRefresh)
{
    qInfo().noquote() << u"StreamSearchService: Searching for movie: %1 (%2)"_s.arg(title, year);
    // This comes before the cache lookup, so a failure to get a provider ends the search even when
    // a fresh entry exists.
    const std::shared_ptr<AbstractStorageProvider> provider = co_await prepareStorageProvider();

    const QString key = movieCacheKey(title, year);
    if (!forceRefresh) {
        if (const auto cached = PreferenceStore::instance().getString(key)) {
            if (auto fresh = decodeCacheEntry(*cached, nowMs()))
                co_return *fresh;
        }
    }

    QList<RawStreamItem> hits;
    QSet<QString> seenLinks;
    for (const QString &query : movieQueries(title, year)) {
        // A title made up of punctuation alone normalises to blank, which would be a query without
        // any words.
        if (query.trimmed().isEmpty())
            continue;
        try {
            const QList<RawStreamItem> found = co_await provider->search(query);
            appendNewHits(hits, seenLinks, found);
            // From 21 distinct hits on, the remaining spellings are skipped, but only after a
            // query that contains the year. If "Amélie 2001" brings 15 hits and "Amélie" raises
            // them to 40, the loop still goes on, because hits for the bare title may belong to
            // other films.
            if (hits.size() > kEarlyStopHits && query.contains(year))
                break;
        } catch (const std::exception &e) {
            qInfo().noquote() << u"Search error for query \"%1\": %2"_s.arg(query, errorText(e));
        }
    }

    const QList<StreamInfo> result = StreamProcessingService::filterAndSort(
        false, StreamProcessingService::process(hits), title, year);
    // If every query failed, the result is empty and this call removes the stored entry.
    storeCache(key, result);
    co_return result;
}

QCoro::Task<std::optional<QString>> StreamSearchService::findEnglishShowName(QString showName, std::optional<int> tmdbId)
{
    try {
        TmdbService tmdb(u"en-US"_s);
        int id = 0;
        if (tmdbId) {
            id = *tmdbId;
        } else {
            const QList<TvShow> found = co_await tmdb.searchTv(showName);
            if (found.isEmpty())
                co_return std::nullopt;
            // Without a known id the first search result is taken as the series, with no further
            // comparison of names.
            id = found.first().id;
        }
        const QString cacheKey = u"en-US:"_s + QString::number(id);
        auto &cache = tvDetailsCache();
        if (!cache.contains(cacheKey)) {
            TvShow show = co_await tmdb.fetchTvDetails(id);
            cache.insert(cacheKey, show);
        }
        const QString name = cache.value(cacheKey).name;
        // An empty name becomes none, otherwise episodeQueries would build queries holding just
        // the episode marker.
        co_return name.isEmpty() ? std::nullopt : std::optional<QString>(name);
    } catch (const std::exception &e) {
        qInfo().noquote() << u"StreamSearchService: English name lookup failed: "_s + errorText(e);
        co_return std::nullopt;
    }
}

QCoro::Task<QList<StreamInfo>> StreamSearchService::searchEpisode(int episode, std::optional<QString> episodeTitleCz,
                                                                  std::optional<QString> episodeTitleEn, int season,
                                                                  QString showName, std::optional<QString> showNameEn,
                                                                  std::optional<int> tmdbId, bool forceRefresh)
{
    qInfo().noquote() << u"StreamSearchService: Searching for episode: %1 S%2E%3"_s
                             .arg(showName).arg(season).arg(episode);
    const std::shared_ptr<AbstractStorageProvider> provider = co_await prepareStorageProvider();

    if (!forceRefresh) {
        // Empty can stand for "nothing usable" because storeCache does not write empty lists.
        QList<StreamInfo> cached = readEpisodeCache(showName, season, episode);
        if (!cached.isEmpty())
            co_return cached;
    }

    // Looked up after the cache, so a cached episode costs no TMDB request. The name serves twice,
    // as a further query base and as a second title for the filter. If the lookup fails, the
    // search goes on with the original name alone.
    if (!showNameEn)
        showNameEn = co_await findEnglishShowName(showName, tmdbId);

    QList<RawStreamItem> hits;
    QSet<QString> seenLinks;
    // Unlike the film search, this runs all the queries, however many hits the first ones bring.
    for (const QString &query : episodeQueries(showName, showNameEn, season, episode)) {
        try {
            const QList<RawStreamItem> found = co_await provider->search(query);
            appendNewHits(hits, seenLinks, found);
        } catch (const std::exception &) {
            // A failing query is skipped; the others still count.
        }
    }

    const QList<StreamInfo> result = StreamProcessingService::filterAndSort(
        true, StreamProcessingService::process(hits), showName, QString(), season, episode, showNameEn,
        episodeTitleCz, episodeTitleEn);
    storeCache(episodeCacheKey(showName, season, episode), result);
    co_return result;
}

QList<StreamInfo> StreamSearchService::readEpisodeCache(const QString &showName, int season, int episode)
{
    const auto text = PreferenceStore::instance().getString(episodeCacheKey(showName, season, episode));
    if (!text)
        return {};
    try {
        QJsonParseError error{};
        const QJsonDocument doc = QJsonDocument::fromJson(text->toUtf8(), &error);
        if (error.error != QJsonParseError::NoError || !doc.isObject())
            return {};
        const QJsonValue ts = doc.object().value(u"ts"_s);
        if (!ts.isDouble())
            return {};
        // For whole milliseconds this is the same limit as in decodeCacheEntry: an age of 86400000
        // is stale, 86399999 is fresh. A fractional "ts" reads as 0 and so ends up stale.
        if (nowMs() - ts.toInteger() > kCacheLifetimeMs - 1)
            return {};
        // A "data" member that is not an array reads as an empty list, while a bad element throws
        // and is turned into an empty list below.
        return streamInfosFromJson(doc.object().value(u"data"_s).toArray());
    } catch (const std::exception &) {
        return {};
    }
}

void StreamSearchService::clearMovieCache(const QString &title, const QString &year)
{
    PreferenceStore::instance().remove(movieCacheKey(title, year));
}

void StreamSearchService::clearEpisodeCache(const QString &showName, int season, int episode)
{
    PreferenceStore::instance().remove(episodeCacheKey(showName, season, episode));
}
