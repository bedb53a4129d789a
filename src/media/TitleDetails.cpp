/*
 * Loads the details of a film or a series from TMDB and keeps its watched marks in step with
 * WatchedService. Setting the id starts the main record, the logo and the recommendations as
 * separate coroutines, which may finish in any order. They reach the object through a QPointer,
 * which must be tested after a co_await before members are touched again. Watched state is not
 * patched in place after a change but read again from the service. For a series, a generation
 * counter drops late answers for a season that is no longer the current load.
 */
#include "TitleDetails.h"

#include "CatalogueError.h"
#include "MediaText.h"
#include "NetworkFailure.h"
#include "Tasks.h"
#include "TmdbService.h"
#include "UiKit.h"
#include "WatchedService.h"

#include <QDebug>

TitleDetails::TitleDetails(QObject *parent) : QObject(parent) {}

// The id can be set once. After 550, a later 551 is ignored, so one object never mixes the answers
// for two titles, and load() runs a single time from here.
void TitleDetails::setTmdbId(int id)
{
    if (m_tmdbId == id || m_tmdbId != 0)
        return;
    m_tmdbId = id;
    Q_EMIT tmdbIdChanged();
    load();
}

QString TitleDetails::posterUrl() const
{
    return m_posterPath.isEmpty() ? QString() : TmdbService::imageUrl(m_posterPath, QStringLiteral("w780"));
}

QString TitleDetails::backdropUrl() const
{
    return m_backdropPath.isEmpty() ? QString() : TmdbService::imageUrl(m_backdropPath, QStringLiteral("original"));
}

QString TitleDetails::artworkUrl() const
{
    const QString poster = posterUrl();
    return poster.isEmpty() ? backdropUrl() : poster;
}

int TitleDetails::traktYear() const { return MediaText::leadingYear(m_date); }

// Ends the loading state and leaves m_loaded alone, so the view can tell a failure from a finished
// load.
void TitleDetails::setFailed(const std::exception &error)
{
    m_loading = false;
    // A status from TMDB is told by what it means; a failed transfer's text
    // already starts with its Czech reason.
    const auto *tmdb = dynamic_cast<const TmdbError *>(&error);
    // A TmdbError without a positive status has no HTTP answer to explain, so it falls back to its
    // own text like other exceptions.
    m_errorText = tmdb && tmdb->status() > 0 ? Http::statusText(tmdb->status()) : QString::fromUtf8(error.what());
    Q_EMIT detailsChanged();
}

// A missing path and an empty one both give an empty URL. The pending flag drops either way, so
// the view stops waiting for a logo.
void TitleDetails::setLogo(const std::optional<QString> &path)
{
    m_logoPending = false;
    m_logoUrl = path && !path->isEmpty() ? TmdbService::imageUrl(*path, QStringLiteral("w780")) : QString();
    Q_EMIT logoChanged();
}

void TitleDetails::setRecommendations(QList<PosterItem> items)
{
    m_recommendations.setItems(std::move(items));
    m_recommendationsLoading = false;
    Q_EMIT recommendationsChanged();
}

// Leaves the list as it is and ends the loading state with the same signal that a success sends.
void TitleDetails::setRecommendationsFailed()
{
    m_recommendationsLoading = false;
    Q_EMIT recommendationsChanged();
}

namespace {
PosterItem posterOf(int id, const QString &title, const std::optional<QString> &poster, const QString &type)
{
    PosterItem item;
    item.id = QString::number(id);
    item.title = title;
    item.posterPath = poster.value_or(QString());
    item.type = type;
    item.tmdbId = id;
    return item;
}

// TMDB numbers films and series separately, so one id can exist in both; the type text has to
// travel with it.
PosterItem posterOf(const Movie &m) { return posterOf(m.id, m.title, m.posterPath, QStringLiteral("movie")); }
PosterItem posterOf(const TvShow &s) { return posterOf(s.id, s.name, s.posterPath, QStringLiteral("tv")); }
} // namespace

// The name and the date are passed in because Movie and TvShow call those fields differently. The
// fields are all set before the single detailsChanged, so a handler never sees a half-filled
// title.
template <typename Title>
void TitleDetails::setDetails(const Title &title, const QString &name, const std::optional<QString> &date)
{
    m_title = name;
    m_posterPath = title.posterPath.value_or(QString());
    m_backdropPath = title.backdropPath.value_or(QString());
    m_date = date.value_or(QString());
    m_vote = title.voteAverage;
    m_genres = title.genres;
    m_overview = title.overview;
    m_trailerKey = TmdbService::trailerKey(title.videos).value_or(QString());
    m_cast.setCast(title.cast);
    m_loading = false;
    m_loaded = true;
    Q_EMIT detailsChanged();
}

// Runs two independent coroutines, so a failed logo does not hold up the recommendations. Title is
// deduced from the recommendations method and decides which posterOf() overload builds the items.
template <typename Title>
void TitleDetails::loadLogoAndRecommendations(LogoMethod logo, RecommendationsMethod<Title> recommendations)
{
    // Captures are copied into the coroutines before they first suspend.
    startForOwner(this, "TitleDetails", [logo_ = logo](QPointer<TitleDetails> self) -> QCoro::Task<> {
        const LogoMethod logo = logo_;
        std::optional<QString> path;
        try {
            const TmdbService tmdb(QStringLiteral("cs-CZ"));
            // If this throws, path stays empty and setLogo() below still runs, which ends the
            // pending state.
            path = co_await (tmdb.*logo)(self->m_tmdbId);
        } catch (const std::exception &) {
        }
        if (self)
            self->setLogo(path);
    });
    startForOwner(this, "TitleDetails", [recommendations_ = recommendations](QPointer<TitleDetails> self) -> QCoro::Task<> {
        const RecommendationsMethod<Title> recommendations = recommendations_;
        QList<PosterItem> items;
        try {
            const TmdbService tmdb(QStringLiteral("cs-CZ"));
            const QList<Title> titles = co_await (tmdb.*recommendations)(self->m_tmdbId);
            for (const Title &title : titles)
                items.append(posterOf(title));
        } catch (const std::exception &) {
            // The exception may arrive after the page is gone, so self is tested here as well.
            if (self)
                self->setRecommendationsFailed();
            co_return;
        }
        if (self)
            self->setRecommendations(std::move(items));
    });
}

// ---- film ------------------------------------------------------------------

MovieDetails::MovieDetails(QObject *parent) : TitleDetails(parent)
{
    // The signal is not filtered by title; refreshWatched() looks up this film's own record each
    // time and emits only if the state changed.
    connect(&WatchedService::instance(), &WatchedService::itemUpdated, this, [this] { refreshWatched(); });
}

void MovieDetails::load()
{
    startForOwner(this, "MovieDetails", [](QPointer<MovieDetails> self) -> QCoro::Task<> {
        const int id = self->m_tmdbId;
        const TmdbService tmdb(QStringLiteral("cs-CZ"));
        try {
            const Movie movie = co_await tmdb.fetchMovieDetails(id);
            if (!self)
                co_return;
            // The runtime is set before setDetails(), whose detailsChanged tells the view about
            // both. An unknown runtime becomes 0.
            self->m_runtime = movie.runtime.value_or(0);
            self->setDetails(movie, movie.title, movie.releaseDate);
        } catch (const std::exception &e) {
            if (self)
                self->setFailed(e);
            co_return;
        }
        self->refreshWatched();
    });
    loadLogoAndRecommendations(&TmdbService::fetchMovieClearLogo, &TmdbService::fetchMovieRecommendations);
}

void MovieDetails::refreshWatched()
{
    // An update from the service can come before the page has been given its id.
    if (m_tmdbId == 0)
        return;
    startForOwner(this, "MovieDetails", [](QPointer<MovieDetails> self) -> QCoro::Task<> {
        WatchedService &watched = WatchedService::instance();
        co_await watched.init();
        if (!self)
            co_return;
        const std::optional<WatchedItem> item = co_await watched.getMovieWatchedItem(self->m_tmdbId);
        if (!self)
            co_return;
        const bool now = item && item->status == WatchedStatus::Watched;
        // The record id is stored even when the flag stays the same, because toggleWatched() needs
        // it for the removal. A film that was started but not finished has an id while m_watched
        // is false.
        self->m_watchedId = item ? item->id : QString();
        if (now != self->m_watched) {
            self->m_watched = now;
            Q_EMIT self->watchedChanged();
        }
    });
}

void MovieDetails::toggleWatched()
{
    startForOwner(this, "MovieDetails", [](QPointer<MovieDetails> self) -> QCoro::Task<> {
        WatchedService &watched = WatchedService::instance();
        co_await watched.init();
        if (!self)
            co_return;
        // The direction is chosen after init(), from the flag as it stands at that moment.
        if (!self->m_watched) {
            const QString title = self->m_title;
            const std::optional<QString> poster =
                self->m_posterPath.isEmpty() ? std::nullopt : std::optional<QString>(self->m_posterPath);
            // The record has to exist before it can be marked, as markAsWatched() takes the id
            // that this call returns.
            const WatchedItem item = co_await watched.createOrUpdateMovieItem(title, self->m_tmdbId, poster, 1.0);
            co_await watched.markAsWatched(item.id);
        } else if (!self->m_watchedId.isEmpty()) {
            // A local copy, since a refresh may overwrite the member or the page may close while
            // the removal runs.
            const QString id = self->m_watchedId;
            co_await watched.removeWatchedItem(id);
        }
        if (self)
            self->refreshWatched();
    });
}

// ---- series ----------------------------------------------------------------

SeriesDetails::SeriesDetails(QObject *parent) : TitleDetails(parent)
{
    // Reacts just to episodes of this series that carry a season number; refreshMarks() then drops
    // a season that is not on screen.
    connect(&WatchedService::instance(), &WatchedService::itemUpdated, this, [this](const WatchedItem &item) {
        if (item.type == WatchedType::Episode && item.showTmdbId && *item.showTmdbId == m_tmdbId && item.seasonNumber)
            refreshMarks(*item.seasonNumber);
    });
}

void SeriesDetails::load()
{
    startForOwner(this, "SeriesDetails", [](QPointer<SeriesDetails> self) -> QCoro::Task<> {
        const TmdbService tmdb(QStringLiteral("cs-CZ"));
        try {
            const TvShow show = co_await tmdb.fetchTvDetails(self->m_tmdbId);
            if (!self)
                co_return;
            // The seasons go in before setDetails(), so they are in place when detailsChanged is
            // emitted.
            self->m_seasons.setSeasons(show.seasons);
            self->setDetails(show, show.name, show.firstAirDate);
        } catch (const std::exception &e) {
            if (self)
                self->setFailed(e);
            co_return;
        }
        // A negative selection means no season has been chosen yet. If selectSeason() was called
        // while the details were loading, that choice stands.
        if (self->m_selected < 0 && !self->m_seasons.numbers().isEmpty())
            self->loadSeason(self->m_seasons.numbers().first());
    });
    loadLogoAndRecommendations(&TmdbService::fetchTvClearLogo, &TmdbService::fetchTvRecommendations);
}

void SeriesDetails::selectSeason(int season)
{
    if (season != m_selected)
        loadSeason(season);
}

// Splits the records into finished episodes and percentages. With episode 1 watched and episode 2
// partly seen, watched holds 1 and progress gets an entry for 2. A watched episode gets no
// percentage, and records without an episode number or a usable percentage are skipped.
SeasonMarks SeriesDetails::marksOf(const QList<WatchedItem> &items)
{
    SeasonMarks marks;
    for (const WatchedItem &item : items) {
        if (!item.episodeNumber)
            continue;
        if (item.status == WatchedStatus::Watched) {
            marks.watched.insert(*item.episodeNumber);
        } else if (const auto percent = MediaText::progressPercent(item.progress)) {
            marks.progress.insert(*item.episodeNumber, *percent);
        }
    }
    return marks;
}

void SeriesDetails::loadSeason(int season)
{
    m_selected = season;
    m_episodesLoading = true;
    // Stamps this load. If season 1 starts as generation 1 and season 2 is picked before it
    // answers, the counter is 2, and the answer still holding 1 is dropped.
    const quint64 generation = ++m_seasonGeneration;
    Q_EMIT selectedSeasonChanged();
    Q_EMIT episodesLoadingChanged();
    // Captures are copied into the coroutine before it first suspends (the
    // lambda object itself is gone by then).
    startForOwner(this, "SeriesDetails", [season_ = season, generation_ = generation](QPointer<SeriesDetails> self) -> QCoro::Task<> {
        const int season = season_;
        const quint64 generation = generation_;
        QList<QJsonObject> episodes;
        try {
            // The temporary service lives in the coroutine frame until the whole expression is
            // done, so it outlasts the wait.
            episodes = co_await TmdbService(QStringLiteral("cs-CZ")).fetchSeasonEpisodes(self->m_tmdbId, season);
        } catch (const std::exception &e) {
            // The grid keeps its progress indicator until another season loads.
            qInfo().noquote() << QStringLiteral("[SeriesDetails] Season failed: ") + QString::fromUtf8(e.what());
            co_return;
        }
        if (!self || self->m_seasonGeneration != generation)
            co_return;
        // Stays empty if the watched records cannot be read; the episodes are then shown without
        // marks.
        std::optional<SeasonMarks> marks;
        try {
            WatchedService &watched = WatchedService::instance();
            co_await watched.init();
            if (!self)
                co_return;
            marks = marksOf(co_await watched.getSeasonWatchedItems(self->m_tmdbId, season));
        } catch (const std::exception &) {
        }
        // Tested a second time, because another season may have been picked while the watched
        // records were being read.
        if (!self || self->m_seasonGeneration != generation)
            co_return;
        self->m_episodes.setEpisodes(episodes);
        self->m_episodes.setMarks(marks.value_or(SeasonMarks{}));
        self->m_episodesLoading = false;
        Q_EMIT self->episodesLoadingChanged();
    });
}

// Reads the marks again without reloading the episodes. If the read fails, the old marks stay.
void SeriesDetails::refreshMarks(int season)
{
    startForOwner(this, "SeriesDetails", [season_ = season](QPointer<SeriesDetails> self) -> QCoro::Task<> {
        const int season = season_;
        try {
            WatchedService &watched = WatchedService::instance();
            co_await watched.init();
            if (!self)
                co_return;
            const SeasonMarks marks = marksOf(co_await watched.getSeasonWatchedItems(self->m_tmdbId, season));
            // The season is compared after the wait, so marks of season 1 cannot land on the
            // episodes of season 2. While episodes are loading, loadSeason() brings the marks
            // itself.
            if (self && self->m_selected == season && !self->m_episodesLoading)
                self->m_episodes.setMarks(marks);
        } catch (const std::exception &) {
        }
    });
}

void SeriesDetails::markEpisode(int row)
{
    if (row < 0 || row >= m_episodes.count())
        return;
    // The episode is copied out now, because the row may mean another episode once a different
    // season has loaded.
    const QJsonObject episode = m_episodes.episodes().at(row);
    startForOwner(this, "SeriesDetails", [episode_ = episode](QPointer<SeriesDetails> self) -> QCoro::Task<> {
        const QJsonObject episode = episode_;
        const int number = episode.value(QLatin1String("episode_number")).toInt();
        // Season, show title and show id are taken before the first co_await, since the selection
        // may change or the page may close while the record is written. A negative selection
        // counts as season 0.
        const int season = qMax(0, self->m_selected);
        const qint64 episodeId = episode.value(QLatin1String("id")).toInteger();
        QString title = episode.value(QLatin1String("name")).toString();
        // An episode without a name is stored under its number, for example "Episode 7".
        if (title.isEmpty())
            title = QStringLiteral("Episode ") + QString::number(number);
        const QString showTitle = self->m_title;
        const qint64 showId = self->m_tmdbId;
        try {
            // From here to the end of the block just locals and singletons are used, so the mark
            // is still saved when the page closes in the meantime.
            WatchedService &watched = WatchedService::instance();
            co_await watched.init();
            const WatchedItem item =
                co_await watched.createOrUpdateEpisodeItem(number, episodeId, season, showTitle, showId, title, std::nullopt, 1.0);
            co_await watched.markAsWatched(item.id);
        } catch (const std::exception &e) {
            UiKit::instance().showMessage(QStringLiteral("Nepodařilo se označit epizodu: ") + QString::fromUtf8(e.what()));
            co_return;
        }
        if (!self)
            co_return;
        self->refreshMarks(season);
        // The numbers are not padded: season 2, episode 5 reads S2·E5.
        UiKit::instance().showMessage(QStringLiteral("Epizoda S%1·E%2 označena jako shlédnutá.").arg(season).arg(number));
    });
}

// The reverse of markEpisode(), with the same copies taken up front for the same reasons.
void SeriesDetails::unmarkEpisode(int row)
{
    if (row < 0 || row >= m_episodes.count())
        return;
    const QJsonObject episode = m_episodes.episodes().at(row);
    startForOwner(this, "SeriesDetails", [episode_ = episode](QPointer<SeriesDetails> self) -> QCoro::Task<> {
        const QJsonObject episode = episode_;
        const int number = episode.value(QLatin1String("episode_number")).toInt();
        const int season = qMax(0, self->m_selected);
        const qint64 showId = self->m_tmdbId;
        try {
            WatchedService &watched = WatchedService::instance();
            co_await watched.init();
            // Removal goes by record id, so the record is looked up first. An episode without one
            // needs no removal, and the flow goes on to the refresh.
            const std::optional<WatchedItem> item = co_await watched.getEpisodeWatchedItem(showId, season, number);
            if (item)
                co_await watched.removeWatchedItem(item->id);
        } catch (const std::exception &e) {
            UiKit::instance().showMessage(QStringLiteral("Nepodařilo se odznačit epizodu: ") + QString::fromUtf8(e.what()));
            co_return;
        }
        if (!self)
            co_return;
        // Reading the season again takes the removed mark off the grid, provided that season is
        // still selected.
        self->refreshMarks(season);
        UiKit::instance().showMessage(QStringLiteral("Epizoda S%1·E%2 odznačena.").arg(season).arg(number));
    });
}
