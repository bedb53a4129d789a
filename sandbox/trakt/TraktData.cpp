/*
 * Builds a fixed in-memory set of films, shows and user accounts shaped like Trakt's JSON, and
 * resolves ids to them. Store fills two title lists, then hash maps from each kind of id to a
 * position in those lists, and then accounts whose JSON is made from titles found through the
 * maps. Film and Show turn themselves into JSON, and episodes are not stored: their ids are
 * computed from the show, season and number. Lookups return pointers into the Store, so a pointer
 * must not be kept across reset().
 */
#include "TraktData.h"

#include "tmdb/TmdbCatalogue.h"

#include <QDateTime>

namespace TraktData {

// Show 1396, season 1, episode 3 gives 5000000 + 1396000 + 40 + 3 = 6396043. A season has room for
// 40 episodes: episode 41 of season 1 would get the id of season 2, episode 1. Shows whose ids
// differ by a multiple of 100000 would also share numbers.
qint64 catalogueEpisodeTmdbId(qint64 showTmdbId, int season, int episode)
{
    // The numbering of the sandbox TMDB catalogue's episodes.
    return 5000000 + (showTmdbId % 100000) * 1000 + season * 40 + episode;
}

namespace {
// A missing id becomes JSON null instead of being left out, so the key is there in each reply.
QJsonValue optId(const std::optional<qint64> &v)
{
    return v ? QJsonValue(*v) : QJsonValue();
}

// Counts back from a fixed day, not from the clock, so the data is the same on every run. stamp(1)
// is 2026-11-29T20:15:00.000Z, and a negative count gives a later day: stamp(-1) is 2026-12-01.
QString stamp(int daysAgo, int hour = 20)
{
    const QDateTime t(QDate(2026, 11, 30).addDays(-daysAgo), QTime(hour, 15), Qt::UTC);
    return t.toString(Qt::ISODateWithMs);
}

// Makes a lower-case ASCII slug: "Písečék" becomes "pisecek".
QString slugify(const QString &title)
{
    // Decomposing first splits "č" into "c" and a combining mark, so the loop can keep the letter
    // and drop the mark. Without it the whole letter would fail the ASCII test and turn into a
    // hyphen.
    QString s = title.normalized(QString::NormalizationForm_D).toLower();
    QString out;
    for (const QChar c : s) {
        // Three cases: ASCII letters and digits are kept, combining marks vanish, and anything
        // else becomes a hyphen unless one was just written, so ": " gives a single hyphen.
        if (c.isLetterOrNumber() && c.unicode() < 128)
            out += c;
        else if (c.category() == QChar::Mark_NonSpacing)
            continue;
        else if (!out.endsWith(QLatin1Char('-')))
            out += QLatin1Char('-');
    }
    // Punctuation at the end of a title has left a hyphen that does not belong in the slug.
    while (out.endsWith(QLatin1Char('-')))
        out.chop(1);
    return out;
}
} // namespace

QJsonObject Film::ids() const
{
    return {{QStringLiteral("trakt"), trakt}, {QStringLiteral("slug"), slug}, {QStringLiteral("imdb"), imdb},
            {QStringLiteral("tmdb"), optId(tmdb)}};
}

QJsonObject Film::json() const
{
    return {{QStringLiteral("title"), title}, {QStringLiteral("year"), year}, {QStringLiteral("ids"), ids()}};
}

// Same shape as a film's ids plus "tvdb", which is null for every show here.
QJsonObject Show::ids() const
{
    return {{QStringLiteral("trakt"), trakt}, {QStringLiteral("slug"), slug}, {QStringLiteral("imdb"), imdb},
            {QStringLiteral("tmdb"), optId(tmdb)}, {QStringLiteral("tvdb"), QJsonValue()}};
}

QJsonObject Show::json() const
{
    return {{QStringLiteral("title"), title}, {QStringLiteral("year"), year}, {QStringLiteral("ids"), ids()}};
}

// Episodes count from 1 up to the number stored for the season. Season 0 passes if the show has it
// in its map.
bool Show::hasEpisode(int season, int number) const
{
    return seasons.contains(season) && number >= 1 && number <= seasons.value(season);
}

// Computes the ids without checking that the episode exists; hasEpisode() is the test for that.
// index() calls this too, so the ids sent out and the ids looked up come from one formula.
QJsonObject Show::episodeIds(int season, int number) const
{
    // Zero stands for "no TMDB id" and is turned into null below.
    qint64 episodeTmdb = 0;
    // Generated shows use a number range of their own. The first one (8000001), season 1, episode
    // 1, gives 70000000 + 100 + 40 + 1 = 70000141. The step of 100 per show is enough because
    // their last episode, season 2 episode 10, adds only 90. A synthetic show must have a TMDB id,
    // since it is dereferenced unchecked.
    if (synthetic)
        episodeTmdb = 70000000 + (*tmdb - 8000000) * 100 + season * 40 + number;
    else if (tmdb)
        episodeTmdb = catalogueEpisodeTmdbId(*tmdb, season, number);
    // Show 13962, season 1, episode 1 becomes 13962041. For generated shows the result passes 32
    // bits, so the arithmetic has to stay in qint64.
    return {{QStringLiteral("trakt"), trakt * 1000 + season * 40 + number},
            {QStringLiteral("tvdb"), QJsonValue()},
            {QStringLiteral("imdb"), QJsonValue()},
            {QStringLiteral("tmdb"), episodeTmdb ? QJsonValue(episodeTmdb) : QJsonValue()}};
}

// The title is made from the number alone, and the episode is not checked against the show's
// seasons.
QJsonObject Show::episodeJson(int season, int number) const
{
    return {{QStringLiteral("season"), season},
            {QStringLiteral("number"), number},
            {QStringLiteral("title"), QStringLiteral("Episode %1").arg(number)},
            {QStringLiteral("ids"), episodeIds(season, number)}};
}

// The short form is the base of both replies, and full adds the profile fields to it. The slug is
// the username unchanged.
QJsonObject Account::userJson(bool full) const
{
    QJsonObject user{{QStringLiteral("username"), username},
                     {QStringLiteral("private"), false},
                     {QStringLiteral("name"), name.isEmpty() ? QJsonValue() : QJsonValue(name)},
                     {QStringLiteral("vip"), vip},
                     {QStringLiteral("vip_ep"), false},
                     {QStringLiteral("ids"), QJsonObject{{QStringLiteral("slug"), username}}}};
    // The avatar goes out as stored, so an account without a picture gets an empty string here,
    // not null.
    if (full) {
        user.insert(QStringLiteral("joined_at"), stamp(900));
        user.insert(QStringLiteral("location"), QStringLiteral("Praha"));
        user.insert(QStringLiteral("about"), QString());
        user.insert(QStringLiteral("images"),
                    QJsonObject{{QStringLiteral("avatar"), QJsonObject{{QStringLiteral("full"), avatar}}}});
    }
    return user;
}

Store::Store()
{
    reset();
}

// Drops every change made to accounts and rebuilds the data. The order matters: index() needs the
// titles, and addAccounts() finds its titles through the maps that index() fills. The maps are not
// cleared, which relies on addCatalogue() producing the same titles in the same order each time.
void Store::reset()
{
    m_films.clear();
    m_shows.clear();
    m_accounts.clear();
    addCatalogue();
    index();
    addAccounts();
    addLargeAccount();
}

// The last digit of the Trakt id keeps a film and a series with the same TMDB number apart: film
// 603 gets 6031, series 1396 gets 13962. The ids are widened to qint64 before multiplying.
void Store::addCatalogue()
{
    // Every title of the sandbox TMDB catalogue, under its English name as
    // Trakt gives it. Trakt ids: films tmdb*10+1, series tmdb*10+2.
    for (const TmdbCatalogue::Film &f : TmdbCatalogue::films())
        m_films.append(Film{qint64(f.tmdbId) * 10 + 1, slugify(f.titleEn) + QStringLiteral("-%1").arg(f.year()),
                            f.tmdbId, f.imdbId, f.titleEn, f.year()});
    // Only the episode count of each season is kept, as episodes are derived from it when needed.
    // Show slugs carry no year, unlike film slugs.
    for (const TmdbCatalogue::Series &sr : TmdbCatalogue::series()) {
        QMap<int, int> seasons;
        for (const TmdbCatalogue::Season &season : sr.seasons)
            seasons.insert(season.number, season.episodeCount);
        m_shows.append(Show{qint64(sr.tmdbId) * 10 + 2, slugify(sr.nameEn), sr.tmdbId, sr.imdbId, sr.nameEn,
                            sr.year(), seasons, false});
    }
    // Titles Trakt knows without a TMDB id.
    m_films.append(Film{80000001, QStringLiteral("the-matrix-making-of-1999"), std::nullopt, QStringLiteral("tt0438231"),
                        QStringLiteral("The Matrix Making Of"), 1999});
    // Shares its title with no year in common with the entry above; without a TMDB id it can be
    // found by Trakt id, IMDb id or slug.
    m_films.append(Film{80000002, QStringLiteral("the-matrix-1993"), std::nullopt, QStringLiteral("tt9900001"),
                        QStringLiteral("The Matrix"), 1993});
    // One season of three episodes. Its episodes have Trakt ids but a null TMDB id, so index()
    // puts them in just one of the two episode maps.
    m_shows.append(Show{80000003, QStringLiteral("pisecek"), std::nullopt, QStringLiteral("tt9900002"),
                        QStringLiteral("Písečék"), 2003, {{1, 3}}, false});

    // The large account's generated titles.
    for (int i = 1; i <= 2000; ++i)
        m_films.append(Film{90000000 + i, QStringLiteral("film-%1").arg(i), 9000000 + i,
                            QStringLiteral("tt9%1").arg(i, 7, 10, QLatin1Char('0')), QStringLiteral("Film %1").arg(i),
                            1950 + i % 70});
    // Two seasons of ten episodes each. The final true marks the show as synthetic, which selects
    // the id formula in episodeIds() and puts the show into the large account.
    for (int i = 1; i <= 300; ++i)
        m_shows.append(Show{91000000 + i, QStringLiteral("serial-%1").arg(i), 8000000 + i,
                            QStringLiteral("tt8%1").arg(i, 7, 10, QLatin1Char('0')),
                            QStringLiteral("Seriál %1").arg(i), 1990 + i % 30, {{1, 10}, {2, 10}}, true});
}

// The maps hold list positions, so the title lists must not be reordered or shortened afterwards.
// If two titles share a key, the later one replaces the earlier.
void Store::index()
{
    for (int i = 0; i < m_films.size(); ++i) {
        const Film &f = m_films[i];
        m_filmByTrakt.insert(f.trakt, i);
        if (f.tmdb)
            m_filmByTmdb.insert(*f.tmdb, i);
        m_filmBySlug.insert(f.slug, i);
        m_filmByImdb.insert(f.imdb, i);
    }
    for (int i = 0; i < m_shows.size(); ++i) {
        const Show &s = m_shows[i];
        m_showByTrakt.insert(s.trakt, i);
        if (s.tmdb)
            m_showByTmdb.insert(*s.tmdb, i);
        m_showBySlug.insert(s.slug, i);
        for (auto it = s.seasons.begin(); it != s.seasons.end(); ++it) {
            for (int e = 1; e <= it.value(); ++e) {
                const QJsonObject ids = s.episodeIds(it.key(), e);
                // Reading the id back through a double is exact, as these ids are far below 2^53.
                m_episodeByTrakt.insert(qint64(ids.value(QStringLiteral("trakt")).toDouble()), {i, it.key(), e});
                if (!ids.value(QStringLiteral("tmdb")).isNull())
                    m_episodeByTmdb.insert(qint64(ids.value(QStringLiteral("tmdb")).toDouble()), {i, it.key(), e});
            }
        }
    }
    // Trakt numbers shows and episodes in separate sequences, so a show's id
    // read as an episode id names some unrelated episode: here the first
    // episode of the next catalogue show.
    for (int i = 0; i < m_shows.size(); ++i) {
        // The modulo pairs the last show with the first one.
        const int other = (i + 1) % int(m_shows.size());
        // Falls back to the lowest season number when there is no season 1, so each show needs at
        // least one season.
        const int season = m_shows[other].seasons.contains(1) ? 1 : m_shows[other].seasons.firstKey();
        // Real episode ids win, which is why this loop runs after every episode has been entered.
        if (!m_episodeByTrakt.contains(m_shows[i].trakt))
            m_episodeByTrakt.insert(m_shows[i].trakt, {other, season, 1});
    }
}

namespace {
// Accepts a number or a string of digits, so 603 and "603" are equal. A missing key, null or other
// text gives -1, which callers treat as "not given" by testing for >= 0.
qint64 idOf(const QJsonObject &ids, const char *key)
{
    const QJsonValue v = ids.value(QLatin1String(key));
    if (v.isDouble())
        return qint64(v.toDouble());
    if (v.isString()) {
        bool ok = false;
        const qint64 n = v.toString().toLongLong(&ok);
        return ok ? n : -1;
    }
    return -1;
}
} // namespace

// Tries trakt, tmdb, imdb and slug in that order, and an id that matches nothing falls through to
// the next. {"trakt": 999, "tmdb": 603} still finds film 603, while if two ids name different
// films the earlier kind decides. Returns null when none match.
const Film *Store::film(const QJsonObject &ids) const
{
    int idx = -1;
    if (const qint64 t = idOf(ids, "trakt"); t >= 0)
        idx = m_filmByTrakt.value(t, -1);
    if (idx < 0)
        if (const qint64 t = idOf(ids, "tmdb"); t >= 0)
            idx = m_filmByTmdb.value(t, -1);
    if (idx < 0 && ids.contains(QStringLiteral("imdb")))
        idx = m_filmByImdb.value(ids.value(QStringLiteral("imdb")).toString(), -1);
    if (idx < 0 && ids.contains(QStringLiteral("slug")))
        idx = m_filmBySlug.value(ids.value(QStringLiteral("slug")).toString(), -1);
    return idx < 0 ? nullptr : &m_films[idx];
}

// Works like film() but has no imdb step, so an IMDb id alone finds no show.
const Show *Store::show(const QJsonObject &ids) const
{
    int idx = -1;
    if (const qint64 t = idOf(ids, "trakt"); t >= 0)
        idx = m_showByTrakt.value(t, -1);
    if (idx < 0)
        if (const qint64 t = idOf(ids, "tmdb"); t >= 0)
            idx = m_showByTmdb.value(t, -1);
    if (idx < 0 && ids.contains(QStringLiteral("slug")))
        idx = m_showBySlug.value(ids.value(QStringLiteral("slug")).toString(), -1);
    return idx < 0 ? nullptr : &m_shows[idx];
}

const Film *Store::filmByTmdb(qint64 tmdb) const
{
    const int idx = m_filmByTmdb.value(tmdb, -1);
    return idx < 0 ? nullptr : &m_films[idx];
}

// A key that parses as a number is tried as a Trakt id only, never as a slug: "13962" goes to the
// id map, "pisecek" to the slug map.
const Show *Store::showByKey(const QString &key) const
{
    bool numeric = false;
    const qint64 n = key.toLongLong(&numeric);
    const int idx = numeric ? m_showByTrakt.value(n, -1) : m_showBySlug.value(key, -1);
    return idx < 0 ? nullptr : &m_shows[idx];
}

const Show *Store::showByTmdb(qint64 tmdb) const
{
    const int idx = m_showByTmdb.value(tmdb, -1);
    return idx < 0 ? nullptr : &m_shows[idx];
}

// The Trakt id is tried first, and an unknown one falls back to the TMDB id. The Trakt map also
// holds show ids pointing at another show's episode, so a show id passed here can succeed. On
// false the output arguments are left untouched.
bool Store::findEpisode(const QJsonObject &ids, const Show **show, int *season, int *number) const
{
    std::optional<std::tuple<int, int, int>> hit;
    if (const qint64 t = idOf(ids, "trakt"); t >= 0 && m_episodeByTrakt.contains(t))
        hit = m_episodeByTrakt.value(t);
    else if (const qint64 m = idOf(ids, "tmdb"); m >= 0 && m_episodeByTmdb.contains(m))
        hit = m_episodeByTmdb.value(m);
    if (!hit)
        return false;
    *show = &m_shows[std::get<0>(*hit)];
    *season = std::get<1>(*hit);
    *number = std::get<2>(*hit);
    return true;
}

// Returns the stored account itself, so changes through the pointer last until reset(). The name
// must match exactly, including case; an unknown one gives null.
Account *Store::account(const QString &username)
{
    const auto it = m_accounts.find(username);
    return it == m_accounts.end() ? nullptr : &it.value();
}

namespace {
QJsonObject watchedMovie(const Film &f, int plays, int daysAgo)
{
    return {{QStringLiteral("plays"), plays},
            {QStringLiteral("last_watched_at"), stamp(daysAgo)},
            {QStringLiteral("last_updated_at"), stamp(daysAgo)},
            {QStringLiteral("movie"), f.json()}};
}

// upTo maps a season to the last episode seen, and each episode up to it counts as one play. {{0,
// 1}, {1, 2}} gives two season elements and 3 plays. The counts are not compared with the show's
// real seasons.
QJsonObject watchedShow(const Show &s, const QMap<int, int> &upTo, int daysAgo)
{
    QJsonArray seasons;
    int plays = 0;
    for (auto it = upTo.begin(); it != upTo.end(); ++it) {
        QJsonArray episodes;
        for (int e = 1; e <= it.value(); ++e) {
            episodes.append(QJsonObject{{QStringLiteral("number"), e},
                                        {QStringLiteral("plays"), 1},
                                        {QStringLiteral("last_watched_at"), stamp(daysAgo)}});
            ++plays;
        }
        seasons.append(QJsonObject{{QStringLiteral("number"), it.key()}, {QStringLiteral("episodes"), episodes}});
    }
    return {{QStringLiteral("plays"), plays},
            {QStringLiteral("last_watched_at"), stamp(daysAgo)},
            {QStringLiteral("last_updated_at"), stamp(daysAgo)},
            {QStringLiteral("reset_at"), QJsonValue()},
            {QStringLiteral("show"), s.json()},
            {QStringLiteral("seasons"), seasons}};
}

// The caller names the time field, and both strings are read as Latin-1.
QJsonObject movieEntry(const char *type, qint64 id, const Film &f, const char *timeKey, int daysAgo)
{
    return {{QStringLiteral("id"), id},
            {QLatin1String(timeKey), stamp(daysAgo)},
            {QStringLiteral("type"), QLatin1String(type)},
            {QStringLiteral("movie"), f.json()}};
}
} // namespace

void Store::addAccounts()
{
    // Both helpers dereference without a null check, so every TMDB id used below has to exist in
    // the catalogue.
    auto f = [this](qint64 tmdb) -> const Film & { return *filmByTmdb(tmdb); };
    auto s = [this](qint64 tmdb) -> const Show & { return *showByTmdb(tmdb); };

    Account jana;
    jana.username = QStringLiteral("jana_novakova");
    jana.name = QStringLiteral("Jana Nováková");
    jana.avatar = QStringLiteral("/trakt-images/users/jana_novakova/avatar.jpg");
    // The last film has no TMDB id, so it is fetched by its Trakt id instead of through f().
    jana.watchedMovies = {watchedMovie(f(603), 2, 3), watchedMovie(f(550), 1, 10), watchedMovie(f(12103), 1, 30),
                          watchedMovie(*film(QJsonObject{{QStringLiteral("trakt"), 80000001}}), 1, 40)};
    jana.watchedShows = {watchedShow(s(1396), {{1, 3}}, 5), watchedShow(s(87108), {{1, 5}}, 60),
                         watchedShow(*showByKey(QStringLiteral("80000003")), {{1, 1}}, 80),
                         watchedShow(s(19885), {{0, 1}, {1, 2}}, 15)}; // with a special
    jana.playbackMovies = {
        QJsonObject{{QStringLiteral("progress"), 40.0}, {QStringLiteral("paused_at"), stamp(1)},
                    {QStringLiteral("id"), 7001}, {QStringLiteral("type"), QStringLiteral("movie")},
                    {QStringLiteral("movie"), f(27205).json()}},
        QJsonObject{{QStringLiteral("progress"), 40.0}, {QStringLiteral("paused_at"), stamp(2)},
                    {QStringLiteral("id"), 7002}, {QStringLiteral("type"), QStringLiteral("movie")},
                    {QStringLiteral("movie"), f(157336).json()}},
        QJsonObject{{QStringLiteral("progress"), 40.0}, {QStringLiteral("paused_at"), stamp(4)},
                    {QStringLiteral("id"), 7003}, {QStringLiteral("type"), QStringLiteral("movie")},
                    {QStringLiteral("movie"), f(155).json()}},
    };
    // Paused at 21:15, one hour after the first film above on the same day, which makes this the
    // most recent pause.
    jana.playbackEpisodes = {QJsonObject{{QStringLiteral("progress"), 25.0},
                                         {QStringLiteral("paused_at"), stamp(1, 21)},
                                         {QStringLiteral("id"), 7101},
                                         {QStringLiteral("type"), QStringLiteral("episode")},
                                         {QStringLiteral("episode"), s(1399).episodeJson(1, 1)},
                                         {QStringLiteral("show"), s(1399).json()}}};
    // Ids run on across both loops: the four films take 900000 to 900003, the three episodes
    // 900004 to 900006.
    qint64 historyId = 900000;
    for (const QJsonValue &v : std::as_const(jana.watchedMovies)) {
        const QJsonObject m = v.toObject();
        // Time and film are copied from the watched entry, so the two lists agree.
        jana.history.append(QJsonObject{{QStringLiteral("id"), historyId++},
                                        {QStringLiteral("watched_at"), m.value(QStringLiteral("last_watched_at"))},
                                        {QStringLiteral("action"), QStringLiteral("watch")},
                                        {QStringLiteral("type"), QStringLiteral("movie")},
                                        {QStringLiteral("movie"), m.value(QStringLiteral("movie"))}});
    }
    // Counts down so that the latest episode comes first. The three episodes and the five days
    // match the watched entry for show 1396 above.
    for (int e = 3; e >= 1; --e)
        jana.history.append(QJsonObject{{QStringLiteral("id"), historyId++},
                                        {QStringLiteral("watched_at"), stamp(5)},
                                        {QStringLiteral("action"), QStringLiteral("watch")},
                                        {QStringLiteral("type"), QStringLiteral("episode")},
                                        {QStringLiteral("episode"), s(1396).episodeJson(1, e)},
                                        {QStringLiteral("show"), s(1396).json()}});
    jana.watchlistMovies = {movieEntry("movie", 8001, f(157336), "listed_at", 20),
                            movieEntry("movie", 8002, f(496243), "listed_at", 22)};
    jana.watchlistShows = {QJsonObject{{QStringLiteral("id"), 8003},
                                       {QStringLiteral("listed_at"), stamp(25)},
                                       {QStringLiteral("type"), QStringLiteral("show")},
                                       {QStringLiteral("show"), s(66732).json()}}};
    // item_count is written by hand and has to equal the number of entries in "_items".
    jana.lists = {QJsonObject{{QStringLiteral("name"), QStringLiteral("Na víkend")},
                              {QStringLiteral("description"), QString()},
                              {QStringLiteral("privacy"), QStringLiteral("private")},
                              {QStringLiteral("display_numbers"), false},
                              {QStringLiteral("allow_comments"), true},
                              {QStringLiteral("sort_by"), QStringLiteral("rank")},
                              {QStringLiteral("sort_how"), QStringLiteral("asc")},
                              {QStringLiteral("created_at"), stamp(50)},
                              {QStringLiteral("updated_at"), stamp(12)},
                              {QStringLiteral("item_count"), 2},
                              {QStringLiteral("ids"), QJsonObject{{QStringLiteral("trakt"), 1},
                                                                  {QStringLiteral("slug"), QStringLiteral("na-vikend")}}},
                              {QStringLiteral("_items"),
                               QJsonArray{movieEntry("movie", 1, f(155), "listed_at", 12),
                                          movieEntry("movie", 2, f(13), "listed_at", 12)}}}};
    // Id 1 is taken by the list above.
    jana.nextListId = 2;
    // Friends are usernames, the same strings that account() takes. The accounts they name are
    // added below.
    jana.friends = {QStringLiteral("petr_svoboda"), QStringLiteral("eva_dvorakova"), QStringLiteral("martin_kral")};
    // The map stores a copy, so the account must be complete before this line.
    m_accounts.insert(jana.username, jana);

    Account petr;
    petr.username = QStringLiteral("petr_svoboda");
    petr.name = QStringLiteral("Petr Svoboda");
    petr.avatar = QStringLiteral("/trakt-images/users/petr_svoboda/avatar.jpg");
    petr.watchedMovies = {watchedMovie(f(238), 1, 2)};
    petr.history = {QJsonObject{{QStringLiteral("id"), 910000},
                                {QStringLiteral("watched_at"), stamp(2)},
                                {QStringLiteral("action"), QStringLiteral("watch")},
                                {QStringLiteral("type"), QStringLiteral("movie")},
                                {QStringLiteral("movie"), f(238).json()}}};
    // Started on the reference day and expires 24 hours later, since stamp(-1) lies one day ahead.
    petr.watching = QJsonObject{{QStringLiteral("expires_at"), stamp(-1)},
                                {QStringLiteral("started_at"), stamp(0)},
                                {QStringLiteral("action"), QStringLiteral("scrobble")},
                                {QStringLiteral("type"), QStringLiteral("episode")},
                                {QStringLiteral("episode"), s(1399).episodeJson(1, 2)},
                                {QStringLiteral("show"), s(1399).json()}};
    petr.friends = {QStringLiteral("jana_novakova")};
    m_accounts.insert(petr.username, petr);

    Account eva;
    // No name is set, so userJson() sends null for it.
    eva.username = QStringLiteral("eva_dvorakova");
    eva.avatar = QStringLiteral("/trakt-images/users/eva_dvorakova/avatar.jpg");
    eva.friends = {QStringLiteral("jana_novakova")};
    m_accounts.insert(eva.username, eva);

    // A friend without a picture whose last play was an episode of the show
    // Petr is watching now.
    Account martin;
    martin.username = QStringLiteral("martin_kral");
    martin.name = QStringLiteral("Martin Král");
    // Written newest first by hand: one day ago, then three, with the higher id on the newer
    // entry.
    martin.history = {QJsonObject{{QStringLiteral("id"), 920001},
                                  {QStringLiteral("watched_at"), stamp(1)},
                                  {QStringLiteral("action"), QStringLiteral("watch")},
                                  {QStringLiteral("type"), QStringLiteral("episode")},
                                  {QStringLiteral("episode"), s(1399).episodeJson(1, 5)},
                                  {QStringLiteral("show"), s(1399).json()}},
                      QJsonObject{{QStringLiteral("id"), 920000},
                                  {QStringLiteral("watched_at"), stamp(3)},
                                  {QStringLiteral("action"), QStringLiteral("watch")},
                                  {QStringLiteral("type"), QStringLiteral("movie")},
                                  {QStringLiteral("movie"), f(238).json()}}};
    martin.friends = {QStringLiteral("jana_novakova")};
    m_accounts.insert(martin.username, martin);

    // Has just a username and a name; its lists, history and friends stay empty.
    Account empty;
    empty.username = QStringLiteral("novy_divak");
    empty.name = QStringLiteral("Nový divák");
    m_accounts.insert(empty.username, empty);

    // A VIP account without lists, for managing many personal lists.
    Account vip;
    vip.username = QStringLiteral("vip_divak");
    vip.name = QStringLiteral("VIP divák");
    vip.vip = true;
    m_accounts.insert(vip.username, vip);
}

// Gives one account all the generated titles: 2000 films and 300 shows.
void Store::addLargeAccount()
{
    Account big;
    big.username = QStringLiteral("velky_divak");
    big.name = QStringLiteral("Velký divák");
    // Generated films start at Trakt id 90000001. The test holds as long as catalogue films,
    // numbered tmdb*10+1, have TMDB ids below 9000000. The remainder spreads the dates over 0 to
    // 364 days back; the first film lands on 126.
    for (const Film &f : std::as_const(m_films))
        if (f.trakt > 90000000)
            big.watchedMovies.append(watchedMovie(f, 1, int(f.trakt % 365)));
    // Passing the show's own season map marks every episode as watched, 20 plays per show.
    for (const Show &s : std::as_const(m_shows))
        if (s.synthetic)
            big.watchedShows.append(watchedShow(s, s.seasons, int(s.trakt % 365)));
    m_accounts.insert(big.username, big);
}

} // namespace TraktData
