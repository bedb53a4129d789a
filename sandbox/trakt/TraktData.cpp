#include "TraktData.h"

#include <QDateTime>

namespace TraktData {

qint64 catalogueEpisodeTmdbId(qint64 showTmdbId, int season, int episode)
{
    // The numbering of the sandbox TMDB catalogue's episodes.
    return 5000000 + (showTmdbId % 100000) * 1000 + season * 40 + episode;
}

namespace {
QJsonValue optId(const std::optional<qint64> &v)
{
    return v ? QJsonValue(*v) : QJsonValue();
}

QString stamp(int daysAgo, int hour = 20)
{
    const QDateTime t(QDate(2026, 11, 30).addDays(-daysAgo), QTime(hour, 15), Qt::UTC);
    return t.toString(Qt::ISODateWithMs);
}

QString slugify(const QString &title)
{
    QString s = title.normalized(QString::NormalizationForm_D).toLower();
    QString out;
    for (const QChar c : s) {
        if (c.isLetterOrNumber() && c.unicode() < 128)
            out += c;
        else if (c.category() == QChar::Mark_NonSpacing)
            continue;
        else if (!out.endsWith(QLatin1Char('-')))
            out += QLatin1Char('-');
    }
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

QJsonObject Show::ids() const
{
    return {{QStringLiteral("trakt"), trakt}, {QStringLiteral("slug"), slug}, {QStringLiteral("imdb"), imdb},
            {QStringLiteral("tmdb"), optId(tmdb)}, {QStringLiteral("tvdb"), QJsonValue()}};
}

QJsonObject Show::json() const
{
    return {{QStringLiteral("title"), title}, {QStringLiteral("year"), year}, {QStringLiteral("ids"), ids()}};
}

bool Show::hasEpisode(int season, int number) const
{
    return seasons.contains(season) && number >= 1 && number <= seasons.value(season);
}

QJsonObject Show::episodeIds(int season, int number) const
{
    qint64 episodeTmdb = 0;
    if (synthetic)
        episodeTmdb = 70000000 + (*tmdb - 8000000) * 100 + season * 40 + number;
    else if (tmdb)
        episodeTmdb = catalogueEpisodeTmdbId(*tmdb, season, number);
    return {{QStringLiteral("trakt"), trakt * 1000 + season * 40 + number},
            {QStringLiteral("tvdb"), QJsonValue()},
            {QStringLiteral("imdb"), QJsonValue()},
            {QStringLiteral("tmdb"), episodeTmdb ? QJsonValue(episodeTmdb) : QJsonValue()}};
}

QJsonObject Show::episodeJson(int season, int number) const
{
    return {{QStringLiteral("season"), season},
            {QStringLiteral("number"), number},
            {QStringLiteral("title"), QStringLiteral("Episode %1").arg(number)},
            {QStringLiteral("ids"), episodeIds(season, number)}};
}

QJsonObject Account::userJson(bool full) const
{
    QJsonObject user{{QStringLiteral("username"), username},
                     {QStringLiteral("private"), false},
                     {QStringLiteral("name"), name.isEmpty() ? QJsonValue() : QJsonValue(name)},
                     {QStringLiteral("vip"), false},
                     {QStringLiteral("vip_ep"), false},
                     {QStringLiteral("ids"), QJsonObject{{QStringLiteral("slug"), username}}}};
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

void Store::addCatalogue()
{
    struct F { qint64 tmdb; const char *imdb; const char *title; int year; };
    const F films[] = {
        {550, "tt0137523", "Fight Club", 1999},         {603, "tt0133093", "The Matrix", 1999},
        {27205, "tt1375666", "Inception", 2010},        {157336, "tt0816692", "Interstellar", 2014},
        {155, "tt0468569", "The Dark Knight", 2008},    {13, "tt0109830", "Forrest Gump", 1994},
        {680, "tt0110912", "Pulp Fiction", 1994},       {238, "tt0068646", "The Godfather", 1972},
        {12103, "tt0167331", "Cosy Dens", 1999},        {11230, "tt0116790", "Kolya", 1996},
        {3145, "tt0060802", "Closely Watched Trains", 1966}, {496243, "tt6751668", "Parasite", 2019},
        {275, "tt0116282", "Fargo", 1996},              {597, "tt0120338", "Titanic", 1997},
    };
    qint64 trakt = 50001;
    for (const F &f : films)
        m_films.append(Film{trakt++, slugify(QString::fromUtf8(f.title)) + QStringLiteral("-%1").arg(f.year), f.tmdb,
                            QString::fromLatin1(f.imdb), QString::fromUtf8(f.title), f.year});
    // Titles Trakt knows without a TMDB id.
    m_films.append(Film{59001, QStringLiteral("the-matrix-making-of-1999"), std::nullopt, QStringLiteral("tt0438231"),
                        QStringLiteral("The Matrix Making Of"), 1999});
    m_films.append(Film{59002, QStringLiteral("the-matrix-1993"), std::nullopt, QStringLiteral("tt9900001"),
                        QStringLiteral("The Matrix"), 1993});

    struct S { qint64 tmdb; const char *imdb; const char *title; int year; QMap<int, int> seasons; };
    const S shows[] = {
        {1396, "tt0903747", "Breaking Bad", 2008, {{1, 7}, {2, 13}, {3, 13}, {4, 13}, {5, 16}}},
        {1399, "tt0944947", "Game of Thrones", 2011,
         {{1, 10}, {2, 10}, {3, 10}, {4, 10}, {5, 10}, {6, 10}, {7, 7}, {8, 6}}},
        {66732, "tt4574334", "Stranger Things", 2016, {{1, 8}, {2, 9}, {3, 8}, {4, 9}}},
        {87108, "tt7366338", "Chernobyl", 2019, {{1, 5}}},
        {60622, "tt2802850", "Fargo", 2014, {{1, 10}, {2, 10}}},
    };
    qint64 showTrakt = 60001;
    for (const S &s : shows)
        m_shows.append(Show{showTrakt++, slugify(QString::fromUtf8(s.title)), s.tmdb, QString::fromLatin1(s.imdb),
                            QString::fromUtf8(s.title), s.year, s.seasons, false});
    // A show Trakt has without a TMDB id.
    m_shows.append(Show{69001, QStringLiteral("pisecek"), std::nullopt, QStringLiteral("tt9900002"),
                        QStringLiteral("Písečék"), 2003, {{1, 3}}, false});

    for (int i = 1; i <= 2000; ++i)
        m_films.append(Film{1000000 + i, QStringLiteral("film-%1").arg(i), 9000000 + i,
                            QStringLiteral("tt9%1").arg(i, 7, 10, QLatin1Char('0')), QStringLiteral("Film %1").arg(i),
                            1950 + i % 70});
    for (int i = 1; i <= 300; ++i)
        m_shows.append(Show{2000000 + i, QStringLiteral("serial-%1").arg(i), 8000000 + i,
                            QStringLiteral("tt8%1").arg(i, 7, 10, QLatin1Char('0')),
                            QStringLiteral("Seriál %1").arg(i), 1990 + i % 30, {{1, 10}, {2, 10}}, true});
}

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
                m_episodeByTrakt.insert(qint64(ids.value(QStringLiteral("trakt")).toDouble()), {i, it.key(), e});
                if (!ids.value(QStringLiteral("tmdb")).isNull())
                    m_episodeByTmdb.insert(qint64(ids.value(QStringLiteral("tmdb")).toDouble()), {i, it.key(), e});
            }
        }
    }
}

namespace {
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
    auto f = [this](qint64 tmdb) -> const Film & { return *filmByTmdb(tmdb); };
    auto s = [this](qint64 tmdb) -> const Show & { return *showByTmdb(tmdb); };

    Account jana;
    jana.username = QStringLiteral("jana_novakova");
    jana.name = QStringLiteral("Jana Nováková");
    jana.avatar = QStringLiteral("https://walter-r2.trakt.tv/images/users/jana_novakova/avatar.jpg");
    jana.watchedMovies = {watchedMovie(f(603), 2, 3), watchedMovie(f(550), 1, 10), watchedMovie(f(12103), 1, 30),
                          watchedMovie(*film(QJsonObject{{QStringLiteral("trakt"), 59001}}), 1, 40)};
    jana.watchedShows = {watchedShow(s(1396), {{1, 3}}, 5), watchedShow(s(87108), {{1, 5}}, 60),
                         watchedShow(*showByKey(QStringLiteral("69001")), {{1, 1}}, 80)};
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
    jana.playbackEpisodes = {QJsonObject{{QStringLiteral("progress"), 25.0},
                                         {QStringLiteral("paused_at"), stamp(1, 21)},
                                         {QStringLiteral("id"), 7101},
                                         {QStringLiteral("type"), QStringLiteral("episode")},
                                         {QStringLiteral("episode"), s(1399).episodeJson(1, 1)},
                                         {QStringLiteral("show"), s(1399).json()}}};
    qint64 historyId = 900000;
    for (const QJsonValue &v : std::as_const(jana.watchedMovies)) {
        const QJsonObject m = v.toObject();
        jana.history.append(QJsonObject{{QStringLiteral("id"), historyId++},
                                        {QStringLiteral("watched_at"), m.value(QStringLiteral("last_watched_at"))},
                                        {QStringLiteral("action"), QStringLiteral("watch")},
                                        {QStringLiteral("type"), QStringLiteral("movie")},
                                        {QStringLiteral("movie"), m.value(QStringLiteral("movie"))}});
    }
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
    jana.nextListId = 2;
    jana.friends = {QStringLiteral("petr_svoboda"), QStringLiteral("eva_dvorakova")};
    m_accounts.insert(jana.username, jana);

    Account petr;
    petr.username = QStringLiteral("petr_svoboda");
    petr.name = QStringLiteral("Petr Svoboda");
    petr.avatar = QStringLiteral("https://walter-r2.trakt.tv/images/users/petr_svoboda/avatar.jpg");
    petr.watchedMovies = {watchedMovie(f(238), 1, 2)};
    petr.history = {QJsonObject{{QStringLiteral("id"), 910000},
                                {QStringLiteral("watched_at"), stamp(2)},
                                {QStringLiteral("action"), QStringLiteral("watch")},
                                {QStringLiteral("type"), QStringLiteral("movie")},
                                {QStringLiteral("movie"), f(238).json()}}};
    petr.watching = QJsonObject{{QStringLiteral("expires_at"), stamp(-1)},
                                {QStringLiteral("started_at"), stamp(0)},
                                {QStringLiteral("action"), QStringLiteral("scrobble")},
                                {QStringLiteral("type"), QStringLiteral("episode")},
                                {QStringLiteral("episode"), s(1399).episodeJson(1, 2)},
                                {QStringLiteral("show"), s(1399).json()}};
    petr.friends = {QStringLiteral("jana_novakova")};
    m_accounts.insert(petr.username, petr);

    Account eva;
    eva.username = QStringLiteral("eva_dvorakova");
    eva.avatar = QStringLiteral("https://walter-r2.trakt.tv/images/users/eva_dvorakova/avatar.jpg");
    eva.friends = {QStringLiteral("jana_novakova")};
    m_accounts.insert(eva.username, eva);

    Account empty;
    empty.username = QStringLiteral("novy_divak");
    empty.name = QStringLiteral("Nový divák");
    m_accounts.insert(empty.username, empty);
}

void Store::addLargeAccount()
{
    Account big;
    big.username = QStringLiteral("velky_divak");
    big.name = QStringLiteral("Velký divák");
    for (const Film &f : std::as_const(m_films))
        if (f.trakt > 1000000)
            big.watchedMovies.append(watchedMovie(f, 1, int(f.trakt % 365)));
    for (const Show &s : std::as_const(m_shows))
        if (s.synthetic)
            big.watchedShows.append(watchedShow(s, s.seasons, int(s.trakt % 365)));
    m_accounts.insert(big.username, big);
}

} // namespace TraktData
