// The TMDB API v3 stand-in: lists, search, details, seasons, recommendations
// and images of the sandbox catalogue, in Czech or English, behind the same
// bearer-token check as the real service.

#include "TmdbArtwork.h"
#include "TmdbCatalogue.h"
#include "core/SandboxServer.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <functional>

using namespace TmdbCatalogue;
using TmdbArtwork::Kind;

namespace {

// Sets the page length in paged() and caps recommendations, so a recommendation list fills at most
// one page.
constexpr int kPageSize = 20;

// ---- replies -------------------------------------------------------------

SandboxResponse tmdbStatus(int httpStatus, int code, const QString &message)
{
    // The HTTP status travels on the response, while status_code in the body is TMDB's own
    // numbering; a 404, for instance, carries code 34.
    return SandboxResponse::json(QJsonObject{{QStringLiteral("success"), false},
                                             {QStringLiteral("status_code"), code},
                                             {QStringLiteral("status_message"), message}},
                                 httpStatus);
}

// Answers unknown ids as well as paths that no handler recognises, so a client sees the same body
// for both.
SandboxResponse notFound()
{
    return tmdbStatus(404, 34, QStringLiteral("The resource you requested could not be found."));
}

// handleApi returns this before it looks at the path, so a wrong token gives 401 even where the
// path would give 404.
SandboxResponse unauthorized()
{
    return tmdbStatus(401, 7, QStringLiteral("Invalid API key: You must be granted a valid key."));
}

// The range in the message is the one pageOf() enforces; change both together.
SandboxResponse invalidPage()
{
    return tmdbStatus(400, 22, QStringLiteral("Invalid page: Pages start at 1 and max at 500. They are expected to be an integer."));
}

// Takes the first hex digits of a SHA-1 over the seed, so the same seed gives the same id in every
// run. SHA-1 has 40 hex digits, so a longer length still yields 40.
QString hexId(const QString &seed, int length = 24)
{
    return QString::fromLatin1(QCryptographicHash::hash(seed.toUtf8(), QCryptographicHash::Sha1).toHex().left(length));
}

// Builds an 11-character key from the first 11 of the 16 MD5 bytes of the seed, each byte picking
// one character. The key depends on the seed alone and stays the same between runs.
QString youtubeKey(const QString &seed)
{
    // Must hold exactly 64 characters (26 + 26 + 10 + 2), because the loop below indexes it with a
    // byte modulo 64. The cast to quint8 there keeps bytes above 127 from becoming negative
    // indexes where char is signed.
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    const QByteArray digest = QCryptographicHash::hash(seed.toUtf8(), QCryptographicHash::Md5);
    QString key;
    for (int i = 0; i < 11; ++i)
        key += QLatin1Char(alphabet[static_cast<quint8>(digest[i]) % 64]);
    return key;
}

// Derives a person's id from the name alone, so an actor has the same id in every cast. Three
// digest bytes form a number up to 16777215, which is folded into 10000 to 3009999: bytes 0x30
// 0x00 0x00 make 3145728, modulo 3000000 is 145728, and the id is 155728. Different names can in
// principle share an id.
int personId(const QString &name)
{
    const QByteArray digest = QCryptographicHash::hash(name.toUtf8(), QCryptographicHash::Md5);
    return 10000 + int((static_cast<quint8>(digest[0]) << 16 | static_cast<quint8>(digest[1]) << 8
                        | static_cast<quint8>(digest[2]))
                       % 3000000);
}

// Turns an empty path into JSON null, which is how TMDB marks a missing image.
QJsonValue nullable(const QString &text)
{
    return text.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(text);
}

// ---- artwork paths -------------------------------------------------------

QString posterOf(const Film &f)
{
    // An empty result means the film has no artwork: movieItem() sends it as null and
    // imagesReply() leaves the image out. The Czech title is passed whatever language was
    // requested, so both languages get the same path.
    return f.hasArtwork ? TmdbArtwork::filePath(Kind::Poster, QStringLiteral("movie/%1").arg(f.tmdbId), f.titleCs,
                                                QString::number(f.year()))
                        : QString();
}

QString backdropOf(const Film &f)
{
    return f.hasArtwork ? TmdbArtwork::filePath(Kind::Backdrop, QStringLiteral("movie/%1").arg(f.tmdbId), f.titleCs,
                                                QString::number(f.year()))
                        : QString();
}

// Series have no artwork flag like the one on films, so a path is requested for each of them and
// tvItem() inserts it without nullable().
QString posterOf(const Series &s)
{
    return TmdbArtwork::filePath(Kind::Poster, QStringLiteral("tv/%1").arg(s.tmdbId), s.nameCs,
                                 QString::number(s.year()));
}

QString backdropOf(const Series &s)
{
    return TmdbArtwork::filePath(Kind::Backdrop, QStringLiteral("tv/%1").arg(s.tmdbId), s.nameCs,
                                 QString::number(s.year()));
}

// The season number is part of the key, so seasons of one series do not share a poster. Season 0
// holds the specials. The label is Czech even in English replies, where only the name from
// seasonName() changes.
QString seasonPosterOf(const Series &s, int season)
{
    return TmdbArtwork::filePath(Kind::Poster, QStringLiteral("tv/%1/season/%2").arg(s.tmdbId).arg(season), s.nameCs,
                                 season == 0 ? QStringLiteral("Speciály") : QStringLiteral("Série %1").arg(season));
}

// Returns an empty path for season 0, episode 1 of any series, ended or not; episodeObject() turns
// that into null. Later specials do get a still.
QString stillOf(const Series &s, int season, int episode)
{
    // Specials of a finished series have no stills, as often on TMDB.
    if (season == 0 && episode == 1)
        return {};
    // The episode name is requested in Czech regardless of the request, which keeps the path the
    // same in both languages. Season and episode are padded to two digits, so season 1, episode 5
    // reads S01E05.
    return TmdbArtwork::filePath(Kind::Still, QStringLiteral("tv/%1/%2/%3").arg(s.tmdbId).arg(season).arg(episode),
                                 s.episodeName(season, episode, true),
                                 QStringLiteral("%1 · S%2E%3")
                                     .arg(s.nameCs)
                                     .arg(season, 2, 10, QLatin1Char('0'))
                                     .arg(episode, 2, 10, QLatin1Char('0')));
}

// Whether a person has a photo follows from the id, so it does not change between runs: id 10003
// is 7 * 1429 and has none, while 10004 has one. The empty result becomes null in credits().
QString profileOf(const QString &name)
{
    // Every seventh person has no photo.
    if (personId(name) % 7 == 0)
        return {};
    return TmdbArtwork::filePath(Kind::Profile, QStringLiteral("person/%1").arg(personId(name)), name);
}

// One logo before filtering. The language is kept as a JSON value, null for a logo without one, so
// imagesReply() can both test it and copy it into iso_639_1.
struct LogoEntry
{
    QJsonValue language;
    QString path;
};

// Expands a catalogue setting into concrete logos. The order of the returned list matters because
// imagesReply() keeps it: CsAndEn and EnThenCs yield the same two logos and differ only in which
// comes first.
QList<LogoEntry> logosOf(Logos set, const QString &key, const QString &titleCs, const QString &titleEn,
                         const QString &originalTitle, const QString &originalLanguage)
{
    // The language is added to the key, so the Czech and the English logo of one title get
    // separate keys. An empty language leaves the key ending in a slash and becomes null in the
    // entry.
    const auto logo = [&](const QString &language, const QString &title, const QString &extension) {
        return LogoEntry{language.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(language),
                         TmdbArtwork::filePath(Kind::Logo, key + QLatin1Char('/') + language, title, {}, extension)};
    };
    // Picks a language that is neither Czech nor English for OtherLanguage: a Japanese title keeps
    // "ja", while an English or Czech one falls back to "de".
    const QString foreign = (originalLanguage == QLatin1String("cs") || originalLanguage == QLatin1String("en"))
                                ? QStringLiteral("de")
                                : originalLanguage;
    switch (set) {
    case Logos::None: return {};
    case Logos::CsAndEn:
        return {logo(QStringLiteral("cs"), titleCs, QStringLiteral("svg")),
                logo(QStringLiteral("en"), titleEn, QStringLiteral("png"))};
    case Logos::EnThenCs:
        return {logo(QStringLiteral("en"), titleEn, QStringLiteral("png")),
                logo(QStringLiteral("cs"), titleCs, QStringLiteral("svg"))};
    case Logos::EnOnly: return {logo(QStringLiteral("en"), titleEn, QStringLiteral("png"))};
    case Logos::NoLanguage: return {logo(QString(), originalTitle, QStringLiteral("svg"))};
    case Logos::OtherLanguage: return {logo(foreign, originalTitle, QStringLiteral("png"))};
    }
    // Reached only if the value matches none of the cases above. With no default label, compilers
    // can warn when a new enumerator is left out of the switch.
    return {};
}

// ---- shared members ------------------------------------------------------

QJsonArray genreIdList(const QList<int> &ids)
{
    // List items carry bare genre ids; details replies use genreObjects() instead.
    QJsonArray array;
    for (int id : ids)
        array.append(id);
    return array;
}

// Details replies name their genres, so unlike genreIdList() this needs the requested language.
QJsonArray genreObjects(const QList<int> &ids, bool czech)
{
    QJsonArray array;
    for (int id : ids)
        array.append(QJsonObject{{QStringLiteral("id"), id}, {QStringLiteral("name"), genreName(id, czech)}});
    return array;
}

// Builds the cast in catalogue order; order counts from 0 and cast_id from 1. The filler values
// come from the person's id and so stay stable: id 10004 gives gender 2 (10004 % 3) and popularity
// 9.0 (5.0 + 10004 % 40). Character names and crew are left empty.
QJsonObject credits(int id, const QStringList &cast)
{
    QJsonArray members;
    int order = 0;
    for (const QString &name : cast) {
        const int person = personId(name);
        members.append(QJsonObject{{QStringLiteral("adult"), false},
                                   {QStringLiteral("gender"), person % 3},
                                   {QStringLiteral("id"), person},
                                   {QStringLiteral("known_for_department"), QStringLiteral("Acting")},
                                   {QStringLiteral("name"), name},
                                   {QStringLiteral("original_name"), name},
                                   {QStringLiteral("popularity"), 5.0 + person % 40},
                                   {QStringLiteral("profile_path"), nullable(profileOf(name))},
                                   {QStringLiteral("cast_id"), order + 1},
                                   {QStringLiteral("character"), QString()},
                                   {QStringLiteral("credit_id"), hexId(QStringLiteral("credit/%1/%2").arg(id).arg(person))},
                                   {QStringLiteral("order"), order}});
        ++order;
    }
    return {{QStringLiteral("id"), id}, {QStringLiteral("cast"), members}, {QStringLiteral("crew"), QJsonArray()}};
}

// The languages whose videos a details request gets: those named in
// "include_video_language" ("null" for videos without one), otherwise only
// the request language's own, as TMDB filters them.
QStringList videoLanguages(const SandboxRequest &request)
{
    // Empty parts are dropped, so a missing or blank parameter gives an empty list and falls
    // through to the request language. Items are not trimmed: "cs, en" would yield " en", which
    // matches no video.
    const QStringList include = request.queryValue(QStringLiteral("include_video_language"))
                                    .split(QLatin1Char(','), Qt::SkipEmptyParts);
    if (!include.isEmpty())
        return include;
    // Only the part before the hyphen counts, so "cs-CZ" becomes "cs". Without a language the
    // result is "en".
    const QString language = request.queryValue(QStringLiteral("language")).section(QLatin1Char('-'), 0, 0);
    return {language.isEmpty() ? QStringLiteral("en") : language};
}

// Every title with artwork has an English trailer and teaser and a language-less clip;
// Czech films, and a third of the others, also a Czech trailer (listed first).
QJsonObject videos(int tmdbId, const QString &key, const QString &czechTitle, const QString &originalLanguage,
                   const QString &date, const QStringList &languages)
{
    // The YouTube key and the id are hashed from the same seed, title key plus language plus type,
    // for example "movie/600/enTrailer". The pair of language and type must therefore stay unique
    // within one title, or two videos would share both values.
    const auto video = [&](const QString &language, const QString &country, const QString &name, const QString &type) {
        return QJsonObject{{QStringLiteral("iso_639_1"), language.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(language)},
                           {QStringLiteral("iso_3166_1"), country},
                           {QStringLiteral("name"), name},
                           {QStringLiteral("key"), youtubeKey(key + QLatin1Char('/') + language + type)},
                           {QStringLiteral("site"), QStringLiteral("YouTube")},
                           {QStringLiteral("size"), 1080},
                           {QStringLiteral("type"), type},
                           {QStringLiteral("official"), true},
                           {QStringLiteral("published_at"), date + QStringLiteral("T09:00:00.000Z")},
                           {QStringLiteral("id"), hexId(key + QLatin1Char('/') + language + type)}};
    };
    // All candidates are built first and filtered afterwards, so the kept videos stay in this
    // order.
    QList<QJsonObject> all;
    // The id decides for films and series that are not Czech: 600 is divisible by 3 and gets a
    // Czech trailer, 601 does not.
    if (originalLanguage == QLatin1String("cs") || tmdbId % 3 == 0)
        all.append(video(QStringLiteral("cs"), QStringLiteral("CZ"), czechTitle + QStringLiteral(" – oficiální trailer"),
                         QStringLiteral("Trailer")));
    all.append(video(QStringLiteral("en"), QStringLiteral("US"), QStringLiteral("Official Trailer"), QStringLiteral("Trailer")));
    all.append(video(QStringLiteral("en"), QStringLiteral("US"), QStringLiteral("Teaser"), QStringLiteral("Teaser")));
    all.append(video(QString(), QStringLiteral("US"), QStringLiteral("Behind the Scenes"), QStringLiteral("Featurette")));
    QJsonArray results;
    // A video without a language is matched by the literal word "null". A request with
    // language=cs-CZ and no include list keeps only Czech videos, so a title without a Czech
    // trailer gets an empty results array.
    for (const QJsonObject &v : all) {
        const QJsonValue iso = v.value(QStringLiteral("iso_639_1"));
        if (languages.contains(iso.isNull() ? QStringLiteral("null") : iso.toString()))
            results.append(v);
    }
    return {{QStringLiteral("results"), results}};
}

// ---- films ---------------------------------------------------------------

QJsonObject movieItem(const Film &f, bool czech)
{
    // Serves both as a list entry and as the base that movieDetails() extends. Only the title and
    // the overview depend on the requested language; a change here shows up in popular, search,
    // trending, recommendations and details alike.
    return {{QStringLiteral("adult"), false},
            {QStringLiteral("backdrop_path"), nullable(backdropOf(f))},
            {QStringLiteral("genre_ids"), genreIdList(f.genreIds)},
            {QStringLiteral("id"), f.tmdbId},
            {QStringLiteral("original_language"), f.originalLanguage},
            {QStringLiteral("original_title"), f.originalTitle},
            {QStringLiteral("overview"), czech ? f.overviewCs : f.overviewEn},
            {QStringLiteral("popularity"), f.popularity},
            {QStringLiteral("poster_path"), nullable(posterOf(f))},
            {QStringLiteral("release_date"), f.releaseDate},
            {QStringLiteral("title"), czech ? f.titleCs : f.titleEn},
            {QStringLiteral("video"), false},
            {QStringLiteral("vote_average"), f.voteAverage},
            {QStringLiteral("vote_count"), f.voteCount}};
}

// Used for the external_ids endpoint and for the appended section, so both have the same members.
// Services other than IMDb are sent as null rather than left out.
QJsonObject externalIds(const QString &imdbId)
{
    return {{QStringLiteral("imdb_id"), imdbId},
            {QStringLiteral("wikidata_id"), QJsonValue::Null},
            {QStringLiteral("facebook_id"), QJsonValue::Null},
            {QStringLiteral("instagram_id"), QJsonValue::Null},
            {QStringLiteral("twitter_id"), QJsonValue::Null}};
}

// Starts from the list entry and adds the details-only members. Videos, credits and external ids
// go in only when named in append; languages affects nothing but the videos.
QJsonObject movieDetails(const Film &f, bool czech, const QSet<QString> &append, const QStringList &languages)
{
    QJsonObject json = movieItem(f, czech);
    // Details carry full genre objects under "genres" instead of the bare ids of a list entry.
    json.remove(QStringLiteral("genre_ids"));
    json.insert(QStringLiteral("belongs_to_collection"), QJsonValue::Null);
    json.insert(QStringLiteral("budget"), 0);
    json.insert(QStringLiteral("genres"), genreObjects(f.genreIds, czech));
    json.insert(QStringLiteral("homepage"), QString());
    json.insert(QStringLiteral("imdb_id"), f.imdbId);
    // Derived from the original language alone: "cs" gives CZ and every other language gives US.
    json.insert(QStringLiteral("origin_country"), QJsonArray{f.originalLanguage == QLatin1String("cs")
                                                                 ? QStringLiteral("CZ")
                                                                 : QStringLiteral("US")});
    json.insert(QStringLiteral("production_companies"), QJsonArray());
    json.insert(QStringLiteral("production_countries"), QJsonArray());
    json.insert(QStringLiteral("revenue"), 0);
    json.insert(QStringLiteral("runtime"), f.runtime);
    json.insert(QStringLiteral("spoken_languages"), QJsonArray());
    json.insert(QStringLiteral("status"), QStringLiteral("Released"));
    json.insert(QStringLiteral("tagline"), QString());
    // A film without artwork (a student film) has no videos either.
    if (append.contains(QStringLiteral("videos")))
        json.insert(QStringLiteral("videos"), f.hasArtwork ? videos(f.tmdbId, QStringLiteral("movie/%1").arg(f.tmdbId), f.titleCs,
                                                                    f.originalLanguage, f.releaseDate, languages)
                                                           : QJsonObject{{QStringLiteral("results"), QJsonArray()}});
    // Appended sections sit under the same name the client put in append_to_response.
    if (append.contains(QStringLiteral("credits")))
        json.insert(QStringLiteral("credits"), credits(f.tmdbId, f.cast));
    if (append.contains(QStringLiteral("external_ids")))
        json.insert(QStringLiteral("external_ids"), externalIds(f.imdbId));
    return json;
}

// ---- series --------------------------------------------------------------

int episodeCount(const Series &s)
{
    // Counts regular seasons only, as TMDB leaves specials out of the total: 3 specials and
    // seasons of 10 and 8 episodes give 18.
    int count = 0;
    for (const Season &season : s.seasons) {
        if (season.number > 0)
            count += season.episodeCount;
    }
    return count;
}

// Uses the last season in the list, so the series needs at least one season, and the list order
// decides which counts as latest. Episodes are numbered from 1, so the episode count is also the
// number of the last episode.
QString lastAirDate(const Series &s)
{
    const Season &last = s.seasons.constLast();
    return s.episodeAirDate(last.number, last.episodeCount);
}

// The series counterpart of movieItem(), shared by the lists and tvDetails(). Only name and
// overview follow the requested language.
QJsonObject tvItem(const Series &s, bool czech)
{
    return {{QStringLiteral("adult"), false},
            {QStringLiteral("backdrop_path"), backdropOf(s)},
            {QStringLiteral("first_air_date"), s.firstAirDate},
            {QStringLiteral("genre_ids"), genreIdList(s.genreIds)},
            {QStringLiteral("id"), s.tmdbId},
            {QStringLiteral("name"), czech ? s.nameCs : s.nameEn},
            {QStringLiteral("origin_country"), QJsonArray{s.originCountry}},
            {QStringLiteral("original_language"), s.originalLanguage},
            {QStringLiteral("original_name"), s.originalName},
            {QStringLiteral("overview"), czech ? s.overviewCs : s.overviewEn},
            {QStringLiteral("popularity"), s.popularity},
            {QStringLiteral("poster_path"), posterOf(s)},
            {QStringLiteral("vote_average"), s.voteAverage},
            {QStringLiteral("vote_count"), s.voteCount}};
}

// Season 0 is the specials and has a name of its own instead of a number.
QString seasonName(int number, bool czech)
{
    if (number == 0)
        return czech ? QStringLiteral("Speciály") : QStringLiteral("Specials");
    return czech ? QStringLiteral("Série %1").arg(number) : QStringLiteral("Season %1").arg(number);
}

// Reserves 20 consecutive ids per series, so ids stay distinct while season numbers are 0 to 19:
// series 1000, season 2 gives 3000000 + 20000 + 2 = 3020002. tvDetails() and seasonDetails() both
// call this, so a season has the same id in either reply.
int seasonId(const Series &s, int number)
{
    return 3000000 + s.tmdbId * 20 + number;
}

// Extends the list entry in the same way as movieDetails(). The series must have at least one
// season because lastAirDate() reads the last one.
QJsonObject tvDetails(const Series &s, bool czech, const QSet<QString> &append, const QStringList &languages)
{
    QJsonObject json = tvItem(s, czech);
    json.remove(QStringLiteral("genre_ids"));
    QJsonArray seasons;
    // Specials are listed here like any other season, although the two totals further down leave
    // them out.
    for (const Season &season : s.seasons) {
        seasons.append(QJsonObject{{QStringLiteral("air_date"), season.airDate},
                                   {QStringLiteral("episode_count"), season.episodeCount},
                                   {QStringLiteral("id"), seasonId(s, season.number)},
                                   {QStringLiteral("name"), seasonName(season.number, czech)},
                                   {QStringLiteral("overview"), QString()},
                                   {QStringLiteral("poster_path"), seasonPosterOf(s, season.number)},
                                   {QStringLiteral("season_number"), season.number},
                                   {QStringLiteral("vote_average"), 0.0}});
    }
    // Counts seasons numbered above 0, so specials plus two seasons give number_of_seasons 2 while
    // the seasons array has three entries.
    int regularSeasons = 0;
    for (const Season &season : s.seasons)
        regularSeasons += season.number > 0 ? 1 : 0;
    json.insert(QStringLiteral("created_by"), QJsonArray());
    json.insert(QStringLiteral("episode_run_time"), QJsonArray{s.episodeRuntime});
    json.insert(QStringLiteral("genres"), genreObjects(s.genreIds, czech));
    json.insert(QStringLiteral("homepage"), QString());
    json.insert(QStringLiteral("in_production"), !s.ended);
    json.insert(QStringLiteral("languages"), QJsonArray{s.originalLanguage});
    json.insert(QStringLiteral("last_air_date"), lastAirDate(s));
    json.insert(QStringLiteral("number_of_episodes"), episodeCount(s));
    json.insert(QStringLiteral("number_of_seasons"), regularSeasons);
    json.insert(QStringLiteral("seasons"), seasons);
    json.insert(QStringLiteral("status"), s.ended ? QStringLiteral("Ended") : QStringLiteral("Returning Series"));
    json.insert(QStringLiteral("tagline"), QString());
    // The size includes season 0, so a single season accompanied by specials is reported as
    // Scripted.
    json.insert(QStringLiteral("type"), s.seasons.size() == 1 ? QStringLiteral("Miniseries") : QStringLiteral("Scripted"));
    // There is no case without artwork here as there is for films, so the videos are always built
    // when asked for.
    if (append.contains(QStringLiteral("videos")))
        json.insert(QStringLiteral("videos"), videos(s.tmdbId, QStringLiteral("tv/%1").arg(s.tmdbId), s.nameCs,
                                                     s.originalLanguage, s.firstAirDate, languages));
    if (append.contains(QStringLiteral("credits")))
        json.insert(QStringLiteral("credits"), credits(s.tmdbId, s.cast));
    if (append.contains(QStringLiteral("external_ids")))
        json.insert(QStringLiteral("external_ids"), externalIds(s.imdbId));
    return json;
}

QJsonObject episodeObject(const Series &s, const Season &season, int episode, bool czech)
{
    // The list of episodes in the catalogue may be shorter than episodeCount. Episodes beyond its
    // end are still sent, but with an empty overview.
    const bool named = episode <= season.episodes.size();
    // Episode 3 of season 2 reads "3. díl 2. série seriálu ..." in Czech and "Episode 3 of Season
    // 2, ..." in English. The last two texts are passed in one arg() call, which fills both places
    // in a single pass, so a percent sign in a title is not taken for a placeholder. The English
    // branch asks seasonName() for English explicitly.
    const QString overview =
        !named ? QString()
        : czech
            ? QStringLiteral("%1. díl %2 seriálu %3.").arg(episode).arg(season.number == 0 ? QStringLiteral("speciálů")
                                                                                             : QStringLiteral("%1. série").arg(season.number),
                                                         s.nameCs)
            : QStringLiteral("Episode %1 of %2, %3.").arg(episode).arg(seasonName(season.number, false), s.nameEn);
    // Only the last episode of a regular season gets a special type. In an ended series with three
    // seasons, the last episode of season 3 is "finale" and that of season 1 is "mid_season";
    // while a series is still running, each of its season endings is "mid_season". Specials stay
    // "standard".
    QString type = QStringLiteral("standard");
    if (season.number > 0 && episode == season.episodeCount)
        type = (s.ended && season.number == s.seasons.constLast().number) ? QStringLiteral("finale")
                                                                         : QStringLiteral("mid_season");
    // The episode id combines series, season and episode: series 1000, season 2, episode 5 gives
    // 5000000 + 1000000 + 80 + 5 = 6000085. The modulo keeps the product within int. Seasons must
    // not exceed 40 episodes for ids to stay distinct: episode 41 of season 1 would equal episode
    // 1 of season 2. Vote averages cycle from 7.0 to 8.2 every five episodes.
    return {{QStringLiteral("air_date"), s.episodeAirDate(season.number, episode)},
            {QStringLiteral("episode_number"), episode},
            {QStringLiteral("episode_type"), type},
            {QStringLiteral("id"), 5000000 + (s.tmdbId % 100000) * 1000 + season.number * 40 + episode},
            {QStringLiteral("name"), s.episodeName(season.number, episode, czech)},
            {QStringLiteral("overview"), overview},
            {QStringLiteral("production_code"), QString()},
            {QStringLiteral("runtime"), s.episodeRuntime},
            {QStringLiteral("season_number"), season.number},
            {QStringLiteral("show_id"), s.tmdbId},
            {QStringLiteral("still_path"), nullable(stillOf(s, season.number, episode))},
            {QStringLiteral("vote_average"), 7.0 + (episode % 5) * 0.3},
            {QStringLiteral("vote_count"), 10 + episode},
            {QStringLiteral("crew"), QJsonArray()},
            {QStringLiteral("guest_stars"), QJsonArray()}};
}

// Episodes are generated from 1 up to episodeCount, not from the list of named ones, so the array
// length agrees with episode_count in tvDetails(). A season without episodes gives an empty array.
QJsonObject seasonDetails(const Series &s, const Season &season, bool czech)
{
    QJsonArray episodes;
    for (int e = 1; e <= season.episodeCount; ++e)
        episodes.append(episodeObject(s, season, e, czech));
    return {{QStringLiteral("_id"), hexId(QStringLiteral("season/%1/%2").arg(s.tmdbId).arg(season.number))},
            {QStringLiteral("air_date"), season.airDate},
            {QStringLiteral("episodes"), episodes},
            {QStringLiteral("name"), seasonName(season.number, czech)},
            {QStringLiteral("overview"), QString()},
            {QStringLiteral("id"), seasonId(s, season.number)},
            {QStringLiteral("poster_path"), seasonPosterOf(s, season.number)},
            {QStringLiteral("season_number"), season.number},
            {QStringLiteral("vote_average"), 0.0}};
}

// ---- images --------------------------------------------------------------

QJsonObject imagesReply(int id, const QString &poster, const QString &backdrop, const QList<LogoEntry> &logos,
                        const SandboxRequest &request)
{
    // The filter has three cases. An explicit include list is used as it is; otherwise a request
    // language selects that language plus images without one; with neither parameter every image
    // passes.
    QStringList include = request.queryValue(QStringLiteral("include_image_language"))
                              .split(QLatin1Char(','), Qt::SkipEmptyParts);
    const QString language = request.queryValue(QStringLiteral("language")).section(QLatin1Char('-'), 0, 0);
    if (include.isEmpty() && !language.isEmpty())
        include = {language, QStringLiteral("null")};
    // As in videos(), the word "null" in the list stands for images without a language.
    const auto wanted = [&include](const QJsonValue &iso) {
        return include.isEmpty() || include.contains(iso.isNull() ? QStringLiteral("null") : iso.toString());
    };
    // The cast to double matters: 1000 / 1500 in integers would be 0 instead of about 0.667.
    const auto image = [](const QJsonValue &iso, const QString &path, int width, int height) {
        return QJsonObject{{QStringLiteral("aspect_ratio"), double(width) / height},
                           {QStringLiteral("height"), height},
                           {QStringLiteral("iso_639_1"), iso},
                           {QStringLiteral("file_path"), path},
                           {QStringLiteral("vote_average"), 5.3},
                           {QStringLiteral("vote_count"), 4},
                           {QStringLiteral("width"), width}};
    };
    QJsonArray posters, backdrops, logoList;
    // The poster is always tagged English. A request with only language=cs-CZ therefore filters it
    // out, while the backdrop, which has no language, remains.
    if (!poster.isEmpty() && wanted(QStringLiteral("en")))
        posters.append(image(QStringLiteral("en"), poster, 1000, 1500));
    if (!backdrop.isEmpty() && wanted(QJsonValue::Null))
        backdrops.append(image(QJsonValue::Null, backdrop, 1920, 1080));
    // Keeps the order set by logosOf(), so a client that takes the first logo gets the one the
    // catalogue put first.
    for (const LogoEntry &logo : logos) {
        if (wanted(logo.language))
            logoList.append(image(logo.language, logo.path, 800, 200));
    }
    return {{QStringLiteral("backdrops"), backdrops},
            {QStringLiteral("id"), id},
            {QStringLiteral("logos"), logoList},
            {QStringLiteral("posters"), posters}};
}

// Shared by the images reply and registerArtwork(), so the keys registered at start are the ones
// requested later. seriesLogos() does the same for series.
QList<LogoEntry> filmLogos(const Film &f)
{
    return logosOf(f.logos, QStringLiteral("movie/%1").arg(f.tmdbId), f.titleCs, f.titleEn, f.originalTitle,
                   f.originalLanguage);
}

QList<LogoEntry> seriesLogos(const Series &s)
{
    return logosOf(s.logos, QStringLiteral("tv/%1").arg(s.tmdbId), s.nameCs, s.nameEn, s.originalName,
                   s.originalLanguage);
}

// ---- lists ---------------------------------------------------------------

// Folds case and diacritics; other characters become single spaces.
QString fold(const QString &text)
{
    // Compatibility decomposition splits an accented letter into its base and a combining mark,
    // and the loop then drops the mark: "Pelíšky!" becomes "pelisky". Letters that have no
    // decomposition, such as "ł", are kept as they are.
    const QString decomposed = text.normalized(QString::NormalizationForm_KD).toLower();
    QString out;
    out.reserve(decomposed.size());
    for (const QChar c : decomposed) {
        if (c.category() == QChar::Mark_NonSpacing)
            continue;
        // Punctuation turns into a space instead of vanishing, so "Spider-Man" folds to "spider
        // man" and both words can be found. simplified() then trims the ends and collapses runs of
        // spaces.
        out += c.isLetterOrNumber() ? c : QLatin1Char(' ');
    }
    return out.simplified();
}

// 0 = no match; higher is better.
int matchScore(const QString &query, const QStringList &titles)
{
    // The query goes through the same folding as the titles. A query of nothing but punctuation
    // folds to an empty text and matches nothing, whereas an empty text would otherwise count as a
    // prefix of every title.
    const QString q = fold(query);
    if (q.isEmpty())
        return 0;
    const QStringList words = q.split(QLatin1Char(' '));
    int best = 0;
    for (const QString &title : titles) {
        const QString t = fold(title);
        // For the title "Star Wars", "star wars" scores 4 as an exact match, "star" 3 as a prefix,
        // "war" 2 because it begins at a word, and "ar tar" 1 because each word occurs somewhere.
        // The spaces added around the title are what tie score 2 to the start of a word.
        int score = 0;
        if (t == q)
            score = 4;
        else if (t.startsWith(q))
            score = 3;
        else if ((QLatin1Char(' ') + t + QLatin1Char(' ')).contains(QLatin1Char(' ') + q))
            score = 2;
        else if (std::all_of(words.begin(), words.end(), [&t](const QString &w) { return t.contains(w); }))
            score = 1;
        // The best title counts, so a film is found by its Czech, English or original title
        // whatever language the reply uses.
        best = qMax(best, score);
    }
    return best;
}

// Returns 1 when the parameter is missing or empty, and nothing when it is not an integer or lies
// outside 1 to 500; paged() answers the latter with invalidPage().
std::optional<int> pageOf(const SandboxRequest &request)
{
    const QString text = request.queryValue(QStringLiteral("page"));
    if (text.isEmpty())
        return 1;
    bool ok = false;
    const int page = text.toInt(&ok);
    if (!ok || page < 1 || page > 500)
        return std::nullopt;
    return page;
}

// Takes the complete result list and cuts one page out of it, so callers must not page beforehand
// or total_results would be wrong.
SandboxResponse paged(const QJsonArray &all, const SandboxRequest &request)
{
    const std::optional<int> page = pageOf(request);
    if (!page)
        return invalidPage();
    QJsonArray results;
    // With 45 items, page 2 covers indexes 20 to 39 and page 3 covers 40 to 44. A valid page past
    // the end runs no iteration and returns empty results with status 200.
    for (int i = (*page - 1) * kPageSize; i < qMin(int(all.size()), *page * kPageSize); ++i)
        results.append(all.at(i));
    // Rounds up: 45 items give (45 + 19) / 20 = 3 pages. An empty list still reports one page.
    const int totalPages = qMax(1, int((all.size() + kPageSize - 1) / kPageSize));
    return SandboxResponse::json(QJsonObject{{QStringLiteral("page"), *page},
                                             {QStringLiteral("results"), results},
                                             {QStringLiteral("total_pages"), totalPages},
                                             {QStringLiteral("total_results"), int(all.size())}});
}

// Sorts pointers from the highest score down, without copying or reordering the items. The
// pointers refer into the given list, which must outlive the result. Callers write the type out,
// as in sortedBy<Film>, because it cannot be deduced from a lambda passed as std::function.
template <typename T>
QList<const T *> sortedBy(const QList<T> &items, const std::function<double(const T &)> &score)
{
    QList<const T *> sorted;
    for (const T &item : items)
        sorted << &item;
    // The sort is stable, so equal scores keep catalogue order and pages do not shift between
    // requests. The score is computed anew for each comparison and must return the same value each
    // time.
    std::stable_sort(sorted.begin(), sorted.end(), [&score](const T *a, const T *b) { return score(*a) > score(*b); });
    return sorted;
}

// The factor grows by one for every 12 years after 1990: 1990 and earlier give 1, 2002 gives 2 and
// 2020 gives 3.5.
double trendScore(double popularity, int year)
{
    // Recent titles trend more than their all-time popularity suggests.
    return popularity * (1.0 + qMax(0, year - 1990) / 12.0);
}

// Counts the genre ids of the first title that the second one also has. It works for films and
// series because both have genreIds.
template <typename T>
int genreOverlap(const T &a, const T &b)
{
    int overlap = 0;
    for (int id : a.genreIds)
        overlap += b.genreIds.contains(id) ? 1 : 0;
    return overlap;
}

// ---- request handling ----------------------------------------------------

bool czechRequested(const SandboxRequest &request)
{
    // Both "cs" and "cs-CZ" select Czech; any other value, or none, gives English.
    return request.queryValue(QStringLiteral("language")).startsWith(QLatin1String("cs"));
}

// Items are trimmed, so "videos, credits" works. A missing parameter leaves a single empty item in
// the set, which equals no section name.
QSet<QString> appended(const SandboxRequest &request)
{
    QSet<QString> set;
    for (const QString &item : request.queryValue(QStringLiteral("append_to_response")).split(QLatin1Char(',')))
        set.insert(item.trimmed());
    return set;
}

// Accepts only a whole positive number; "0", "-5" and "12abc" all fail, and the handlers answer
// them with a 404.
std::optional<int> numericId(const QString &text)
{
    bool ok = false;
    const int id = text.toInt(&ok);
    return ok && id > 0 ? std::optional<int>(id) : std::nullopt;
}

SandboxResponse handleMovies(const QStringList &parts, const SandboxRequest &request, bool czech)
{
    // parts: ["movie", "popular"] / ["movie", id, ...]
    if (parts.size() == 2 && parts[1] == QLatin1String("popular")) {
        // This check has to come before the id is parsed, since "popular" is not a number and
        // would end as not found.
        QJsonArray all;
        for (const Film *f : sortedBy<Film>(films(), [](const Film &f) { return f.popularity; }))
            all.append(movieItem(*f, czech));
        return paged(all, request);
    }
    // value(1) gives an empty string when the path is just "movie", where parts[1] would be out of
    // range. The empty text then fails in numericId().
    const std::optional<int> id = numericId(parts.value(1));
    const Film *f = id ? film(*id) : nullptr;
    if (!f)
        return notFound();
    if (parts.size() == 2)
        return SandboxResponse::json(movieDetails(*f, czech, appended(request), videoLanguages(request)));
    if (parts.size() == 3 && parts[2] == QLatin1String("recommendations")) {
        QJsonArray all;
        // Each shared genre weighs 1000, so overlap comes before popularity as long as
        // popularities differ by less than that: two shared genres with popularity 10 score 2010
        // and beat one shared genre with popularity 900, which scores 1900.
        for (const Film *other : sortedBy<Film>(films(), [f](const Film &o) {
                 return genreOverlap(*f, o) * 1000.0 + o.popularity;
             })) {
            // The film shares all its genres with itself and has to be excluded explicitly. The
            // test compares addresses, so it relies on film() pointing into the same list as
            // films(). Titles without a shared genre are dropped even if the page is not full.
            if (other != f && genreOverlap(*f, *other) > 0 && all.size() < kPageSize)
                all.append(movieItem(*other, czech));
        }
        return paged(all, request);
    }
    if (parts.size() == 3 && parts[2] == QLatin1String("images"))
        return SandboxResponse::json(imagesReply(f->tmdbId, posterOf(*f), backdropOf(*f), filmLogos(*f), request));
    if (parts.size() == 3 && parts[2] == QLatin1String("external_ids"))
        return SandboxResponse::json(externalIds(f->imdbId));
    return notFound();
}

// Follows the same steps as handleMovies(), with one more route for a single season.
SandboxResponse handleTv(const QStringList &parts, const SandboxRequest &request, bool czech)
{
    if (parts.size() == 2 && parts[1] == QLatin1String("popular")) {
        QJsonArray all;
        for (const Series *s : sortedBy<Series>(series(), [](const Series &s) { return s.popularity; }))
            all.append(tvItem(*s, czech));
        return paged(all, request);
    }
    const std::optional<int> id = numericId(parts.value(1));
    const Series *s = id ? show(*id) : nullptr;
    if (!s)
        return notFound();
    if (parts.size() == 2)
        return SandboxResponse::json(tvDetails(*s, czech, appended(request), videoLanguages(request)));
    if (parts.size() == 4 && parts[2] == QLatin1String("season")) {
        // numericId() would not do here because it refuses 0, and season 0 is the valid number of
        // the specials.
        bool ok = false;
        const int number = parts[3].toInt(&ok);
        const Season *season = ok ? s->season(number) : nullptr;
        if (!season)
            return notFound();
        return SandboxResponse::json(seasonDetails(*s, *season, czech));
    }
    if (parts.size() == 3 && parts[2] == QLatin1String("recommendations")) {
        QJsonArray all;
        // Uses the same weighting as for films: 1000 per shared genre, then popularity.
        for (const Series *other : sortedBy<Series>(series(), [s](const Series &o) {
                 return genreOverlap(*s, o) * 1000.0 + o.popularity;
             })) {
            if (other != s && genreOverlap(*s, *other) > 0 && all.size() < kPageSize)
                all.append(tvItem(*other, czech));
        }
        return paged(all, request);
    }
    if (parts.size() == 3 && parts[2] == QLatin1String("images"))
        return SandboxResponse::json(imagesReply(s->tmdbId, posterOf(*s), backdropOf(*s), seriesLogos(*s), request));
    if (parts.size() == 3 && parts[2] == QLatin1String("external_ids"))
        return SandboxResponse::json(externalIds(s->imdbId));
    return notFound();
}

// Scores every title in the catalogue, sorts the hits and pages them last. A query that matches
// nothing is a normal reply with empty results, not an error.
SandboxResponse handleSearch(const QString &kind, const SandboxRequest &request, bool czech)
{
    const QString query = request.queryValue(QStringLiteral("query"));
    QJsonArray all;
    if (kind == QLatin1String("movie")) {
        // "year" wins when both parameters are given; "primary_release_year" is read only when it
        // is empty.
        const QString yearText = request.queryValue(QStringLiteral("year")).isEmpty()
                                     ? request.queryValue(QStringLiteral("primary_release_year"))
                                     : request.queryValue(QStringLiteral("year"));
        // toInt() returns 0 for missing or unreadable text, and 0 means no year filter below.
        const int year = yearText.toInt();
        QList<QPair<int, const Film *>> hits;
        for (const Film &f : films()) {
            const int score = matchScore(query, {f.titleCs, f.titleEn, f.originalTitle});
            if (score > 0 && (year == 0 || f.year() == year))
                hits.append({score, &f});
        }
        // A better match comes first and popularity only decides between equal scores, so an exact
        // title is not pushed down by a better-known film that merely contains the words.
        std::stable_sort(hits.begin(), hits.end(), [](const auto &a, const auto &b) {
            return a.first != b.first ? a.first > b.first : a.second->popularity > b.second->popularity;
        });
        for (const auto &hit : hits)
            all.append(movieItem(*hit.second, czech));
    } else if (kind == QLatin1String("tv")) {
        // Works like the film year: 0, also the result of unreadable text, switches the filter
        // off.
        const int year = request.queryValue(QStringLiteral("first_air_date_year")).toInt();
        QList<QPair<int, const Series *>> hits;
        for (const Series &s : series()) {
            const int score = matchScore(query, {s.nameCs, s.nameEn, s.originalName});
            if (score > 0 && (year == 0 || s.year() == year))
                hits.append({score, &s});
        }
        std::stable_sort(hits.begin(), hits.end(), [](const auto &a, const auto &b) {
            return a.first != b.first ? a.first > b.first : a.second->popularity > b.second->popularity;
        });
        for (const auto &hit : hits)
            all.append(tvItem(*hit.second, czech));
    } else {
        // Only film and series searches exist here; any other kind gets a 404.
        return notFound();
    }
    return paged(all, request);
}

// Relies on handleApi() having limited kind to "movie" or "tv", since everything other than
// "movie" is treated as series here.
SandboxResponse handleTrending(const QString &kind, const SandboxRequest &request, bool czech)
{
    QJsonArray all;
    if (kind == QLatin1String("movie")) {
        for (const Film *f :
             sortedBy<Film>(films(), [](const Film &f) { return trendScore(f.popularity, f.year()); })) {
            QJsonObject item = movieItem(*f, czech);
            // Only trending entries carry media_type, so it is added here and not in movieItem()
            // or tvItem().
            item.insert(QStringLiteral("media_type"), QStringLiteral("movie"));
            all.append(item);
        }
    } else {
        for (const Series *s :
             sortedBy<Series>(series(), [](const Series &s) { return trendScore(s.popularity, s.year()); })) {
            QJsonObject item = tvItem(*s, czech);
            item.insert(QStringLiteral("media_type"), QStringLiteral("tv"));
            all.append(item);
        }
    }
    return paged(all, request);
}

SandboxResponse handleApi(const SandboxRequest &request)
{
    // The header must equal "Bearer " plus the token exactly. This runs before any routing, so
    // every API path is covered.
    if (request.header("authorization") != "Bearer " + readAccessToken().toUtf8())
        return unauthorized();
    const bool czech = czechRequested(request);
    // Strips the fixed prefix, so "/tmdb/3/tv/10/season/1" becomes "tv", "10", "season", "1".
    // Skipping empty parts makes a trailing slash irrelevant to the size checks in the handlers.
    const QStringList parts = request.path.mid(QStringLiteral("/tmdb/3/").size()).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    const QString head = parts.value(0);
    if (head == QLatin1String("movie"))
        return handleMovies(parts, request, czech);
    if (head == QLatin1String("tv"))
        return handleTv(parts, request, czech);
    if (head == QLatin1String("search") && parts.size() == 2)
        return handleSearch(parts[1], request, czech);
    // The time window is checked but not passed on, so "day" and "week" return the same list.
    if (head == QLatin1String("trending") && parts.size() == 3
        && (parts[1] == QLatin1String("movie") || parts[1] == QLatin1String("tv"))
        && (parts[2] == QLatin1String("day") || parts[2] == QLatin1String("week")))
        return handleTrending(parts[1], request, czech);
    return notFound();
}

// Every artwork file is known from the start, so images of an earlier run
// stay valid after a restart.
void registerArtwork()
{
    // The results are dropped on purpose; the calls are made for what the artwork code records
    // about each path. They must go through the same helpers as the replies, so a new kind of
    // image needs a call here too.
    for (const Film &f : films()) {
        posterOf(f);
        backdropOf(f);
        filmLogos(f);
        for (const QString &name : f.cast)
            profileOf(name);
    }
    for (const Series &s : series()) {
        posterOf(s);
        backdropOf(s);
        seriesLogos(s);
        for (const QString &name : s.cast)
            profileOf(name);
        for (const Season &season : s.seasons) {
            seasonPosterOf(s, season.number);
            // Runs over the same episode numbers as seasonDetails(), so each still that a season
            // reply can name has been registered.
            for (int e = 1; e <= season.episodeCount; ++e)
                stillOf(s, season.number, e);
        }
    }
}

// Connects the handlers above to the sandbox server and tells the application under which
// addresses and with which token to reach them.
class TmdbModule : public SandboxModule
{
public:
    QString name() const override { return QStringLiteral("tmdb"); }

    void install(SandboxServer &server) override
    {
        // Artwork is registered before the routes exist, so the first image request already finds
        // its file known.
        registerArtwork();
        // One pattern covers the whole API; handleApi() splits the path itself.
        server.route("GET", QStringLiteral("/tmdb/3/.*"), handleApi);
        // The two groups capture the size and the file name, and neither can contain a slash.
        // Images do not pass through handleApi(), so no token is needed for them, as on TMDB's
        // image host.
        server.route("GET", QStringLiteral("/tmdb-images/t/p/([^/]+)/([^/]+)"), [](const SandboxRequest &request) {
            const std::optional<TmdbArtwork::Rendered> image =
                TmdbArtwork::render(request.match.captured(1), request.match.captured(2));
            if (!image)
                return SandboxResponse::text("Not Found", "text/plain; charset=utf-8", 404);
            SandboxResponse response = SandboxResponse::text(image->body, image->contentType);
            // 31536000 seconds are 365 days. Such long caching fits because the path of an image
            // does not change between runs.
            response.headers.append(qMakePair(QByteArray("Cache-Control"), QByteArray("public, max-age=31536000")));
            return response;
        });
    }

    QList<QPair<QString, QString>> environment(const QString &base) const override
    {
        // The paths must match the routes in install(). The image base ends with a slash and the
        // API base does not, so whoever joins paths to them has to keep to that. The token is the
        // same one handleApi() compares with.
        return {{QStringLiteral("LUMOVKA_TMDB_API_BASE"), base + QStringLiteral("/tmdb/3")},
                {QStringLiteral("LUMOVKA_TMDB_IMAGE_BASE"), base + QStringLiteral("/tmdb-images/t/p/")},
                {QStringLiteral("LUMOVKA_TMDB_READ_ACCESS_TOKEN"), readAccessToken()}};
    }
};

} // namespace

// Stands outside the anonymous namespace; the class is still visible here because it is in the
// same translation unit.
LUMOVKA_SANDBOX_MODULE(TmdbModule)
