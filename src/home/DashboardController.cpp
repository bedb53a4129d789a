/*
 * Fills the home screen's lists: a header of trending titles, Trakt recommendations and popular
 * titles, and looks up the clear logo of a single title. load() starts five independent tasks;
 * each writes its own model when its answer comes and then reports to finishOne(), which counts
 * down to loaded(). Controller and logo both stamp requests with a generation number, and a task
 * whose stamp is no longer current, or whose object is gone, ends without touching anything.
 */
#include "DashboardController.h"

#include "HomeMappers.h"
#include "SettingsService.h"
#include "Tasks.h"
#include "TmdbService.h"

#include <QDebug>

namespace {

QStringList firstThree(const QStringList &genres)
{
    // mid() stops at the end of the list, so two genres give two and an empty list stays empty.
    return genres.mid(0, 3);
}

template <typename T>
PosterItem popularItem(const T &title, const QString &name, const QString &type)
{
    // The name is an argument because films keep it in title and series in name. tmdbId is set
    // just for a positive id, the text id in either case.
    PosterItem item;
    item.id = QString::number(title.id);
    item.title = name;
    item.posterPath = title.posterPath.value_or(QString());
    item.type = type;
    if (title.id > 0)
        item.tmdbId = title.id;
    return item;
}

} // namespace

HeroItem HeroItem::fromMovie(const Movie &movie)
{
    HeroItem item;
    item.type = QStringLiteral("movie");
    item.title = movie.title;
    item.tmdbId = movie.id;
    // Without a backdrop the field stays unset, and data() gives an invalid QVariant for that
    // role.
    if (movie.backdropPath)
        item.backdrop = TmdbService::imageUrl(*movie.backdropPath, QStringLiteral("original"));
    item.overview = movie.overview;
    item.genres = firstThree(movie.genres);
    return item;
}

HeroItem HeroItem::fromShow(const TvShow &show)
{
    HeroItem item;
    item.type = QStringLiteral("tv");
    item.title = show.name;
    item.tmdbId = show.id;
    if (show.backdropPath)
        item.backdrop = TmdbService::imageUrl(*show.backdropPath, QStringLiteral("original"));
    item.overview = show.overview;
    item.genres = firstThree(show.genres);
    return item;
}

int HeroListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_items.size());
}

QVariant HeroListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const HeroItem &item = m_items.at(index.row());
    switch (role) {
    case TypeRole: return item.type;
    case Qt::DisplayRole:
    case TitleRole: return item.title;
    case TmdbIdRole: return item.tmdbId;
    case BackdropRole: return item.backdrop ? QVariant(*item.backdrop) : QVariant();
    case OverviewRole: return item.overview;
    case GenresRole: return item.genres;
    }
    return {};
}

QHash<int, QByteArray> HeroListModel::roleNames() const
{
    return {{TypeRole, "type"}, {TitleRole, "title"}, {TmdbIdRole, "tmdbId"},
            {BackdropRole, "backdrop"}, {OverviewRole, "overview"}, {GenresRole, "genres"}};
}

void HeroListModel::setItems(QList<HeroItem> items)
{
    // countChanged() goes out after the reset, so listeners already see the new rows; it is sent
    // even when the number stays the same.
    beginResetModel();
    m_items = std::move(items);
    endResetModel();
    Q_EMIT countChanged();
}

QVariantMap HeroListModel::get(int row) const
{
    QVariantMap map;
    if (row < 0 || row >= m_items.size())
        return map;
    // Built from roleNames(), so a role added there appears here as well. A row out of range has
    // already returned an empty map.
    const auto roles = roleNames();
    for (auto it = roles.begin(); it != roles.end(); ++it)
        map.insert(QString::fromUtf8(it.value()), data(index(row), it.key()));
    return map;
}

DashboardController::DashboardController(QObject *parent) : QObject(parent) {}

// Takes up to two of each kind in turn, film first. The pair holds whether it is a film and the
// index in its own list: 1 film and 3 shows give film 0, show 0, show 1.
QList<QPair<bool, int>> DashboardController::heroOrder(qsizetype films, qsizetype shows)
{
    QList<QPair<bool, int>> order;
    for (int i = 0; i < 2; ++i) {
        if (i < films)
            order.append({true, i});
        if (i < shows)
            order.append({false, i});
    }
    return order;
}

void DashboardController::finishOne(int generation)
{
    // A late task of an earlier load() must not lower the count, which by then belongs to the
    // newer one.
    if (generation != m_generation)
        return;
    --m_pending;
    Q_EMIT changed();
    if (m_pending == 0)
        Q_EMIT loaded();
}

void DashboardController::load()
{
    const int generation = ++m_generation;
    m_heroesReady = false;
    m_popMoviesLoading = true;
    m_popShowsLoading = true;
    // One for the header, two for the recommendations, one each for popular films and series. Set
    // in full before the first task starts, so one that finishes at once cannot bring it to 0
    // early. A further task needs a higher number.
    m_pending = 5;
    m_recMovies.setItems({});
    m_recShows.setItems({});
    Q_EMIT changed();

    // The header: both trending lists, then the details one after another.
    fireAndForget([](QPointer<DashboardController> self, int generation) -> QCoro::Task<> {
        // Values reach the coroutine as parameters, which live in its frame; captures would sit in
        // the lambda object, which is gone once this statement ends.
        const TmdbService tmdb(QStringLiteral("cs-CZ"));
        QList<HeroItem> items;
        bool ok = true;
        try {
            const QList<Movie> films = co_await tmdb.fetchTrendingMovies();
            const QList<TvShow> shows = co_await tmdb.fetchTrendingTv();
            for (const auto &[film, index] : heroOrder(films.size(), shows.size())) {
                if (film) {
                    const Movie movie = co_await tmdb.fetchMovieDetails(films.at(index).id);
                    items.append(HeroItem::fromMovie(movie));
                } else {
                    const TvShow show = co_await tmdb.fetchTvDetails(shows.at(index).id);
                    items.append(HeroItem::fromShow(show));
                }
            }
        } catch (const std::exception &e) {
            qInfo().noquote() << QStringLiteral("[Dashboard] Trending failed: ") + QString::fromUtf8(e.what());
            // One failed request drops the whole header, titles already fetched included: the old
            // heroes stay in the model and m_heroesReady stays false. The task still counts as
            // finished.
            ok = false;
        }
        // Checked after the waiting and before self is used, since the controller may have been
        // deleted meanwhile or load() called again.
        if (!self || self->m_generation != generation)
            co_return;
        if (ok) {
            self->m_heroes.setItems(items);
            self->m_heroesReady = true;
        }
        self->finishOne(generation);
    }(QPointer<DashboardController>(this), generation), "Dashboard");

    for (const bool movies : {true, false}) {
        fireAndForget([](QPointer<DashboardController> self, int generation, bool movies) -> QCoro::Task<> {
            const QString kind = movies ? QStringLiteral("movies") : QStringLiteral("shows");
            const std::optional<QJsonArray> list = co_await SettingsService::instance().getTraktRecommendations(kind);
            if (!self || self->m_generation != generation)
                co_return;
            const auto mapped = HomeMappers::mapTitles(
                list, movies ? HomeMappers::TitleKind::Movies : HomeMappers::TitleKind::Shows);
            (movies ? self->m_recMovies : self->m_recShows).setItems(mapped);
            self->finishOne(generation);
        }(QPointer<DashboardController>(this), generation, movies), "Dashboard");
    }

    fireAndForget([](QPointer<DashboardController> self, int generation) -> QCoro::Task<> {
        const TmdbService tmdb(QStringLiteral("cs-CZ"));
        QList<PosterItem> items;
        try {
            const QList<Movie> films = co_await tmdb.fetchPopularMovies();
            for (const Movie &m : films)
                items.append(popularItem(m, m.title, QStringLiteral("movie")));
        } catch (const std::exception &e) {
            qInfo().noquote() << QStringLiteral("[Dashboard] Popular films failed: ") + QString::fromUtf8(e.what());
        }
        if (!self || self->m_generation != generation)
            co_return;
        // After a failed fetch items is empty, so the row is cleared, yet the loading flag still
        // goes down.
        self->m_popMovies.setItems(items);
        self->m_popMoviesLoading = false;
        self->finishOne(generation);
    }(QPointer<DashboardController>(this), generation), "Dashboard");
    fireAndForget([](QPointer<DashboardController> self, int generation) -> QCoro::Task<> {
        const TmdbService tmdb(QStringLiteral("cs-CZ"));
        QList<PosterItem> items;
        try {
            const QList<TvShow> shows = co_await tmdb.fetchPopularTv();
            for (const TvShow &s : shows)
                items.append(popularItem(s, s.name, QStringLiteral("tv")));
        } catch (const std::exception &e) {
            qInfo().noquote() << QStringLiteral("[Dashboard] Popular series failed: ") + QString::fromUtf8(e.what());
        }
        if (!self || self->m_generation != generation)
            co_return;
        self->m_popShows.setItems(items);
        self->m_popShowsLoading = false;
        self->finishOne(generation);
    }(QPointer<DashboardController>(this), generation), "Dashboard");
}

bool ClearLogo::isVectorAddress(const QString &url)
{
    // Looks at the end of the address: "logo.SVG" counts, "logo.svg?v=2" does not.
    return url.endsWith(QLatin1String(".svg"), Qt::CaseInsensitive);
}

void ClearLogo::setType(const QString &type)
{
    if (type == m_type)
        return;
    m_type = type;
    Q_EMIT requestChanged();
    restart();
}

void ClearLogo::setTmdbId(int id)
{
    if (id == m_id)
        return;
    m_id = id;
    Q_EMIT requestChanged();
    restart();
}

void ClearLogo::restart()
{
    // Raised before the early return below, so clearing the id or type also makes a request under
    // way drop its answer.
    const int generation = ++m_generation;
    // The old logo goes at once, so it does not stand beside the new title while the answer is
    // awaited.
    if (!m_url.isEmpty()) {
        m_url.clear();
        Q_EMIT urlChanged();
    }
    if (m_id <= 0 || m_type.isEmpty())
        return;
    // A type other than "movie" is looked up as a TV show.
    const bool movie = m_type == QLatin1String("movie");
    const int id = m_id;
    fireAndForget([](QPointer<ClearLogo> self, int generation, bool movie, int id) -> QCoro::Task<> {
        const TmdbService tmdb(QStringLiteral("cs-CZ"));
        std::optional<QString> path;
        if (movie)
            path = co_await tmdb.fetchMovieClearLogo(id);
        else
            path = co_await tmdb.fetchTvClearLogo(id);
        // When no logo is found the address stays empty, as cleared above, and no signal is sent.
        if (!self || self->m_generation != generation || !path || path->isEmpty())
            co_return;
        self->m_url = TmdbService::imageUrl(*path, QStringLiteral("w500"));
        Q_EMIT self->urlChanged();
    }(QPointer<ClearLogo>(this), generation, movie, id), "ClearLogo");
}
