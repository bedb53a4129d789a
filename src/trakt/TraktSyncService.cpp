/*
 * Copies watched films, episodes and paused playback positions from Trakt into the local database,
 * and sends local watched records that are not yet synchronised back to Trakt. An import reads the
 * films, then the shows, then the playback positions, and finds the TMDB id of each new episode
 * through per-run caches before storing it. An export gathers records into one film batch and one
 * episode batch and marks as synchronised what was accepted. Both directions share one in-progress
 * flag, so a second run is turned away while one is active. Counters, timings and caches are
 * members that the interleaved import workers update together, and progress goes out by signal.
 */
#include "TraktSyncService.h"

#include "TraktIds.h"
#include "TraktService.h"
#include "WatchedService.h"

#include <QCoroTimer>
#include <QElapsedTimer>
#include <stdexcept>
#include <QJsonDocument>

namespace {
// noquote keeps Qt from wrapping the line in quotation marks and escaping its characters, so Czech
// text and messages stay readable in the log.
void log(const QString &line)
{
    qInfo().noquote() << QStringLiteral("[TraktSyncService] ") + line;
}

// Converts to UTC before formatting, so the text ends in "Z" and does not depend on the local time
// zone. The export uses it for the watched_at value.
QString utcIso(const QDateTime &time)
{
    return time.toUTC().toString(Qt::ISODateWithMs);
}

// True when the key exists and is not JSON null: value() gives Undefined for a missing key. A 0 or
// an empty string counts as present, which matters because toInt() would turn a missing number
// into 0, a valid season number.
bool has(const QJsonObject &o, const char *key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    return !v.isNull() && !v.isUndefined();
}

// Adds the elapsed time to a counter when the scope ends.
struct Stopwatch
{
    // A reference, so the counter must outlive the scope. Time spent suspended in co_await is
    // counted too; when several workers run a timed scope at once their times add up, and a sum
    // can exceed the run's real duration.
    qint64 &target;
    QElapsedTimer timer;
    explicit Stopwatch(qint64 &t) : target(t) { timer.start(); }
    ~Stopwatch() { target += timer.elapsed(); }
};
} // namespace

// Returns a changed copy. The phase is replaced in all cases, a count only when one is given:
// nullopt keeps the old value, while 0 overwrites it. The exported counts are carried over as they
// are.
SyncProgress SyncProgress::copyWith(const QString &newPhase, std::optional<int> movies, std::optional<int> episodes,
                                    std::optional<int> skipped) const
{
    SyncProgress p = *this;
    p.phase = newPhase;
    if (movies)
        p.importedMovies = *movies;
    if (episodes)
        p.importedEpisodes = *episodes;
    if (skipped)
        p.skippedItems = *skipped;
    return p;
}

// One-line form for logs, with films as M and episodes as E: 3 films and 12 episodes imported read
// "imported: 3M/12E".
QString TraktSyncResult::toString() const
{
    return QStringLiteral("TraktSyncResult(success: %1, message: %2, imported: %3M/%4E, exported: %5M/%6E, "
                          "skipped: %7)")
        .arg(success ? QStringLiteral("true") : QStringLiteral("false"), message)
        .arg(importedMovies)
        .arg(importedEpisodes)
        .arg(exportedMovies)
        .arg(exportedEpisodes)
        .arg(skipped);
}

// Created on the first call and kept on the heap without a delete, so its destructor does not run
// during static destruction at exit, when other objects it uses may be gone.
TraktSyncService &TraktSyncService::instance()
{
    static TraktSyncService *service = new TraktSyncService;
    return *service;
}

// A null service means the application-wide one; passing others lets a caller run the sync against
// its own database or client.
TraktSyncService::TraktSyncService(WatchedService *watched, TraktService *trakt, QObject *parent)
    : QObject(parent),
      m_watched(watched ? watched : &WatchedService::instance()),
      m_trakt(trakt ? trakt : &TraktService::instance())
{
}

// The value is stored before the signal goes out, so a slot that reads the progress sees the new
// state.
void TraktSyncService::publish(const SyncProgress &progress)
{
    m_progress = progress;
    Q_EMIT progressChanged();
}

// Rebuilds the progress from m_counts, the running totals of the import, so callers must raise
// their counter first. With no progress published yet it starts from a default one.
void TraktSyncService::publishImport(const QString &phase)
{
    publish(m_progress.value_or(SyncProgress{}).copyWith(phase, m_counts.movies, m_counts.episodes,
                                                         m_counts.skipped));
}

// ---------------------------------------------------------------------------
// Worker pool

struct ForEachState
{
    // A single copy of the list, shared by all workers through the shared_ptr and kept alive until
    // the last of them finishes.
    QJsonArray items;
    TraktSyncService::Action action;
    std::chrono::milliseconds pause;
    // Index of the next item nobody has taken; every worker draws from it, so a slow item holds up
    // one worker and not the others.
    qsizetype next = 0;
};

// Takes items until the list is used up. The shared_ptr is passed by value so that the coroutine's
// own frame keeps the state alive across suspensions.
QCoro::Task<void> TraktSyncService::worker(std::shared_ptr<ForEachState> state)
{
    while (state->next < state->items.size()) {
        // The index moves on before the first co_await, so workers interleaving on one event loop
        // do not take the same item twice.
        const QJsonValue item = state->items.at(state->next++);
        // An exception from one item is logged and the worker goes on to the next; without this
        // the rest of its share would be lost and the error would surface in forEachConcurrent.
        try {
            co_await state->action(item);
        } catch (const std::exception &e) {
            log(QStringLiteral("_forEachConcurrent worker error: ") + QString::fromUtf8(e.what()));
        }
        // Outside the try, so the pause also follows a failed item. It spaces out the requests
        // each worker causes.
        co_await QCoro::sleepFor(state->pause);
    }
}

// Runs the action on each item with at most `workers` of them in flight, and finishes when all are
// done. Items start in list order but may end in any order. `workers` must be at least 1,
// otherwise no item is handled. Item errors stay inside worker and do not reach the caller.
QCoro::Task<void> TraktSyncService::forEachConcurrent(QJsonArray items, Action action, int workers,
                                                      std::chrono::milliseconds pause)
{
    auto state = std::make_shared<ForEachState>();
    state->items = items;
    state->action = std::move(action);
    state->pause = pause;
    std::vector<QCoro::Task<void>> running;
    running.reserve(size_t(workers));
    // A QCoro task starts running as soon as it is created, up to its first suspension, so this
    // loop already sets the workers going side by side.
    for (int i = 0; i < workers; ++i)
        running.push_back(worker(state));
    // Awaiting them one after another does not serialise the work; it only holds this coroutine
    // back until the slowest worker has ended.
    for (auto &task : running)
        co_await task;
}

// ---------------------------------------------------------------------------
// Import

QCoro::Task<TraktSyncResult> TraktSyncService::importFromTrakt()
{
    // The test and the setting of the flag have no co_await between them, so two calls cannot both
    // pass. An export in progress blocks an import as well, and the refused call leaves the
    // counters of the running one alone.
    if (m_inProgress)
        co_return TraktSyncResult{false, QStringLiteral("Sync already in progress"), 0, 0, 0, 0, 0};
    m_inProgress = true;
    // Counters, timings and id caches belong to one run and start empty, so ids learnt earlier are
    // asked for again.
    m_counts = {};
    m_timings = {};
    m_showEpisodeIds.clear();
    m_tmdbSeasons.clear();
    QElapsedTimer total;
    total.start();
    log(QStringLiteral("Starting import from Trakt..."));
    TraktSyncResult result;
    // Errors are turned into a failed result here instead of leaving the coroutine, because the
    // clean-up below must run in either case: a flag left set would refuse every later sync.
    try {
        // The database has to be ready before runImport reads or writes through m_watched.
        co_await m_watched->init();
        co_await runImport();
        co_await m_watched->database().optimize();
        log(QStringLiteral("Import completed: %1 movies, %2 episodes, %3 skipped")
                .arg(m_counts.movies)
                .arg(m_counts.episodes)
                .arg(m_counts.skipped));
        result = TraktSyncResult{true,
                                 QStringLiteral("Imported %1 movies and %2 episodes from Trakt")
                                     .arg(m_counts.movies)
                                     .arg(m_counts.episodes),
                                 m_counts.movies,
                                 m_counts.episodes,
                                 0,
                                 0,
                                 m_counts.skipped};
    } catch (const std::exception &e) {
        log(QStringLiteral("Import failed: ") + QString::fromUtf8(e.what()));
        result = TraktSyncResult{false, QStringLiteral("Import failed: ") + QString::fromUtf8(e.what()), 0, 0, 0, 0, 0};
    }
    m_timings.totalMs = total.elapsed();
    log(QStringLiteral("Import timings: total %1 ms, Trakt collections %2 ms, episode id lookups %3 ms (%4 Trakt "
                       "season lists, %5 TMDB seasons), database %6 ms, pauses %7 ms")
            .arg(m_timings.totalMs)
            .arg(m_timings.traktFetchMs)
            .arg(m_timings.episodeLookupMs)
            .arg(m_timings.showSeasonRequests)
            .arg(m_timings.tmdbSeasonRequests)
            .arg(m_timings.databaseMs)
            .arg(m_timings.pauseMs));
    // The workers have all ended by now, so nothing still uses the caches and their memory can go.
    m_showEpisodeIds.clear();
    m_tmdbSeasons.clear();
    // Progress and flag are cleared before the signal, so listeners see the run as over and a slot
    // may start the next one.
    m_progress.reset();
    m_inProgress = false;
    Q_EMIT progressChanged();
    co_return result;
}

// Imports in three steps: films one by one, shows through the worker pool, then playback
// positions. If only one of the two watched collections fails, the other is still imported; if
// both fail it throws, and importFromTrakt reports the failure.
QCoro::Task<void> TraktSyncService::runImport()
{
    // 1. Films.
    QJsonArray movies;
    // Stays 0 when the list was read and becomes the HTTP status on failure. An empty array alone
    // could not tell "nothing watched" from "no answer".
    int moviesFailed = 0;
    {
        Stopwatch sw(m_timings.traktFetchMs);
        movies = co_await m_trakt->getWatchedMovies(&moviesFailed);
    }
    log(QStringLiteral("Found %1 watched movies on Trakt").arg(movies.size()));
    publish(SyncProgress{}.copyWith(QStringLiteral("import_movies")));
    for (const QJsonValue &value : std::as_const(movies)) {
        // Per film, so that one bad record or failed write counts as skipped and the loop goes on.
        try {
            const QJsonObject element = value.toObject();
            const QJsonValue movieValue = element.value(QStringLiteral("movie"));
            if (!movieValue.isObject())
                continue;
            const QJsonObject movie = movieValue.toObject();
            const QJsonObject ids = movie.value(QStringLiteral("ids")).toObject();
            const std::optional<qint64> tmdb = TraktIds(ids).tmdb();
            // Local records are looked up by TMDB id, so a film without one cannot be matched or
            // stored.
            if (!tmdb) {
                ++m_counts.skipped;
                continue;
            }
            const qint64 tmdbId = *tmdb;
            Stopwatch sw(m_timings.databaseMs);
            // A film already watched here is left untouched and counted neither as imported nor as
            // skipped, which makes a repeated import add only what is new.
            const std::optional<WatchedItem> local = co_await m_watched->getMovieWatchedItem(tmdbId);
            if (local && local->isWatched())
                continue;
            const QString title = has(movie, "title") ? movie.value(QStringLiteral("title")).toString()
                                                      : QStringLiteral("Unknown Movie");
            // Progress is a fraction, so 1.0 means seen to the end.
            co_await m_watched->createOrUpdateMovieItem(title, tmdbId, std::nullopt, 1.0, ids, true);
            ++m_counts.movies;
            publishImport(QStringLiteral("import_movies"));
        } catch (const std::exception &e) {
            log(QStringLiteral("Error importing movie: ") + QString::fromUtf8(e.what()));
            ++m_counts.skipped;
            publishImport(QStringLiteral("import_movies"));
        }
    }

    // 2. Episodes.
    QJsonArray shows;
    // Same meaning as moviesFailed; the two are checked together after this read.
    int showsFailed = 0;
    {
        Stopwatch sw(m_timings.traktFetchMs);
        shows = co_await m_trakt->getWatchedShows(&showsFailed);
    }
    // Trakt gave neither collection: nothing was imported, and saying
    // otherwise would hide the failure.
    if (moviesFailed != 0 && showsFailed != 0)
        throw std::runtime_error(QStringLiteral("Trakt did not give the watched history (HTTP %1)")
                                     .arg(showsFailed)
                                     .toStdString());
    log(QStringLiteral("Found %1 watched shows on Trakt").arg(shows.size()));
    publishImport(QStringLiteral("import_episodes"));
    // Shows go through the worker pool, each show's episodes one after
    // another: the episode ids of a show come from one season list.
    m_timings.pauseMs += (shows.size() + kWorkers - 1) / kWorkers * kPause.count();
    // The lambda is not a coroutine itself: it only hands back importShow's task, so no suspended
    // frame depends on its captures. `this` must stay alive until the pool has finished.
    const Action showAction = [this](QJsonValue element) { return importShow(element); };
    QCoro::Task<void> showPool = forEachConcurrent(shows, showAction);
    co_await showPool;

    // 3. Paused playback positions.
    publishImport(QStringLiteral("import_progress"));
    co_await importPlaybackProgress();
}

// Walks one show's seasons and episodes in sequence. An entry without a show object or a season
// list is passed over uncounted; a show without a TMDB id counts as a single skipped item, however
// many episodes it has. The parameter is by value because the coroutine reads it after its caller
// has moved on.
QCoro::Task<void> TraktSyncService::importShow(QJsonValue value)
{
    try {
        const QJsonObject element = value.toObject();
        const QJsonValue showValue = element.value(QStringLiteral("show"));
        const QJsonValue seasonsValue = element.value(QStringLiteral("seasons"));
        if (!showValue.isObject() || !seasonsValue.isArray())
            co_return;
        const QJsonObject show = showValue.toObject();
        const QJsonObject showIds = show.value(QStringLiteral("ids")).toObject();
        const std::optional<qint64> showTmdb = TraktIds(showIds).tmdb();
        if (!showTmdb) {
            ++m_counts.skipped;
            co_return;
        }
        const qint64 showTmdbId = *showTmdb;
        const QString showTitle = has(show, "title") ? show.value(QStringLiteral("title")).toString()
                                                     : QStringLiteral("Unknown Show");
        const QJsonArray seasons = seasonsValue.toArray();
        for (const QJsonValue &seasonValue : seasons) {
            const QJsonObject season = seasonValue.toObject();
            // Season 0 holds the specials, so a missing number must not slip through as 0.
            if (!has(season, "number") || !season.value(QStringLiteral("episodes")).isArray())
                continue;
            const int seasonNumber = season.value(QStringLiteral("number")).toInt();
            const QJsonArray episodes = season.value(QStringLiteral("episodes")).toArray();
            for (const QJsonValue &episode : episodes) {
                // One episode's failure is logged and not counted; the show goes on.
                try {
                    co_await importEpisode(episode, seasonNumber, showTmdbId, showTitle, showIds);
                } catch (const std::exception &e) {
                    log(QStringLiteral("Error importing episode: ") + QString::fromUtf8(e.what()));
                }
            }
        }
    } catch (const std::exception &e) {
        log(QStringLiteral("Error importing show: ") + QString::fromUtf8(e.what()));
        ++m_counts.skipped;
        publishImport(QStringLiteral("import_episodes"));
    }
}

// Imports one watched episode, cheapest step first: the local lookup, then the id lookup that may
// need the network, then the write. An episode whose TMDB id cannot be found counts as skipped.
// Exceptions go up to importShow, which logs them.
QCoro::Task<void> TraktSyncService::importEpisode(QJsonValue value, int seasonNumber, qint64 showTmdbId,
                                                  QString showTitle, QJsonObject showIds)
{
    const QJsonObject episode = value.toObject();
    if (!has(episode, "number"))
        co_return;
    const int number = episode.value(QStringLiteral("number")).toInt();
    {
        // Each step has its own block so that its stopwatch stops there and network time is not
        // booked as database time.
        Stopwatch sw(m_timings.databaseMs);
        const std::optional<WatchedItem> local =
            co_await m_watched->getEpisodeWatchedItem(showTmdbId, seasonNumber, number);
        // Leaving here spares an episode that is already watched the lookup at Trakt or TMDB.
        if (local && local->isWatched())
            co_return;
    }
    QJsonObject ids;
    {
        Stopwatch sw(m_timings.episodeLookupMs);
        // The show's Trakt id may be absent; traktEpisodeIds then tries to find it through the
        // TMDB id.
        ids = co_await resolveEpisodeIds(number, seasonNumber, showTmdbId, TraktIds(showIds).trakt());
    }
    const std::optional<qint64> episodeTmdb = TraktIds(ids).tmdb();
    if (!episodeTmdb) {
        ++m_counts.skipped;
        publishImport(QStringLiteral("import_episodes"));
        co_return;
    }
    const qint64 episodeTmdbId = *episodeTmdb;
    {
        Stopwatch sw(m_timings.databaseMs);
        // The episode's own TMDB id goes in as its id, while the ids object is the show's. The
        // title is built from the number, so episode 7 is stored as "Episode 7".
        co_await m_watched->createOrUpdateEpisodeItem(number, episodeTmdbId, seasonNumber, showTitle, showTmdbId,
                                                      QStringLiteral("Episode %1").arg(number), std::nullopt, 1.0,
                                                      showIds, true);
    }
    ++m_counts.episodes;
    publishImport(QStringLiteral("import_episodes"));
}

// Brings in unfinished viewings: the film pool is finished before the episodes are requested. An
// error here is logged and does not fail the import, whose watched items are already stored.
QCoro::Task<void> TraktSyncService::importPlaybackProgress()
{
    try {
        QJsonArray movies;
        {
            Stopwatch sw(m_timings.traktFetchMs);
            movies = co_await m_trakt->getPlaybackProgress(QString::fromLatin1("movies"));
        }
        // Estimates the waiting time as rounds of the pool, rounded up: 10 items over 4 workers
        // give (10 + 3) / 4 = 3 rounds of one pause each. An empty list adds nothing.
        m_timings.pauseMs += (movies.size() + kWorkers - 1) / kWorkers * kPause.count();
        const Action movieAction = [this](QJsonValue v) { return importPlaybackMovie(v); };
        QCoro::Task<void> moviePool = forEachConcurrent(movies, movieAction);
        co_await moviePool;
        QJsonArray episodes;
        {
            Stopwatch sw(m_timings.traktFetchMs);
            episodes = co_await m_trakt->getPlaybackProgress(QString::fromLatin1("episodes"));
        }
        m_timings.pauseMs += (episodes.size() + kWorkers - 1) / kWorkers * kPause.count();
        const Action episodeAction = [this](QJsonValue v) { return importPlaybackEpisode(v); };
        QCoro::Task<void> episodePool = forEachConcurrent(episodes, episodeAction);
        co_await episodePool;
    } catch (const std::exception &e) {
        log(QStringLiteral("Error importing playback progress: ") + QString::fromUtf8(e.what()));
    }
}

// Stores a paused film's position, but only forwards: a local record is changed only when Trakt is
// further along. Entries lacking the film, a numeric progress or a TMDB id are passed over without
// being counted.
QCoro::Task<void> TraktSyncService::importPlaybackMovie(QJsonValue value)
{
    const QJsonObject element = value.toObject();
    const QJsonValue movieValue = element.value(QStringLiteral("movie"));
    const QJsonValue progressValue = element.value(QStringLiteral("progress"));
    if (!movieValue.isObject() || !progressValue.isDouble())
        co_return;
    const QJsonObject movie = movieValue.toObject();
    const QJsonObject ids = movie.value(QStringLiteral("ids")).toObject();
    const std::optional<qint64> tmdb = TraktIds(ids).tmdb();
    if (!tmdb)
        co_return;
    const qint64 tmdbId = *tmdb;
    // Trakt gives percent, the local records hold a fraction: 42.5 becomes 0.425.
    const double fraction = progressValue.toDouble() / 100.0;
    Stopwatch sw(m_timings.databaseMs);
    const std::optional<WatchedItem> local = co_await m_watched->getMovieWatchedItem(tmdbId);
    // With no local record the film is created from Trakt's data. Otherwise the local title and
    // ids are kept, and a local 0.6 against Trakt's 0.425 is left alone.
    if (!local) {
        const QString title = has(movie, "title") ? movie.value(QStringLiteral("title")).toString()
                                                  : QStringLiteral("Unknown Movie");
        co_await m_watched->createOrUpdateMovieItem(title, tmdbId, std::nullopt, fraction, ids, true);
    } else if (local->progress < fraction) {
        co_await m_watched->createOrUpdateMovieItem(local->title, local->tmdbId, std::nullopt, fraction,
                                                    local->traktIds ? *local->traktIds : ids, true);
    }
}

// The episode counterpart of importPlaybackMovie, with the same forward-only rule. It needs the
// show's TMDB id plus season and number, since those three identify the local record.
QCoro::Task<void> TraktSyncService::importPlaybackEpisode(QJsonValue value)
{
    const QJsonObject element = value.toObject();
    const QJsonValue episodeValue = element.value(QStringLiteral("episode"));
    const QJsonValue showValue = element.value(QStringLiteral("show"));
    const QJsonValue progressValue = element.value(QStringLiteral("progress"));
    if (!episodeValue.isObject() || !showValue.isObject() || !progressValue.isDouble())
        co_return;
    const QJsonObject episode = episodeValue.toObject();
    const QJsonObject show = showValue.toObject();
    const QJsonObject showIds = show.value(QStringLiteral("ids")).toObject();
    const std::optional<qint64> showTmdb = TraktIds(showIds).tmdb();
    if (!showTmdb || !has(episode, "season") || !has(episode, "number"))
        co_return;
    const qint64 showTmdbId = *showTmdb;
    const int season = episode.value(QStringLiteral("season")).toInt();
    const int number = episode.value(QStringLiteral("number")).toInt();
    const double fraction = progressValue.toDouble() / 100.0;
    const QString title = has(episode, "title") ? episode.value(QStringLiteral("title")).toString()
                                                : QStringLiteral("Episode %1").arg(number);
    const QString showTitle = has(show, "title") ? show.value(QStringLiteral("title")).toString()
                                                 : QStringLiteral("Unknown Show");
    const std::optional<WatchedItem> local = co_await m_watched->getEpisodeWatchedItem(showTmdbId, season, number);
    // Only a new record needs the episode's ids looked up; an existing one already carries its
    // TMDB id, which the other branch reuses.
    if (!local) {
        QJsonObject ids;
        {
            Stopwatch sw(m_timings.episodeLookupMs);
            ids = co_await resolveEpisodeIds(number, season, showTmdbId, TraktIds(showIds).trakt());
        }
        const std::optional<qint64> episodeTmdb = TraktIds(ids).tmdb();
        // Without a TMDB id the position is dropped, and the skipped count does not change.
        if (!episodeTmdb)
            co_return;
        co_await m_watched->createOrUpdateEpisodeItem(number, *episodeTmdb,
                                                      season, showTitle, showTmdbId, title, std::nullopt, fraction,
                                                      showIds, true);
    } else if (local->progress < fraction) {
        co_await m_watched->createOrUpdateEpisodeItem(number, local->tmdbId, season, showTitle, showTmdbId, title,
                                                      std::nullopt, fraction,
                                                      local->traktIds ? *local->traktIds : showIds, true);
    }
}

// Asks Trakt first and falls back to TMDB's season list when that gave no TMDB id. Errors from
// either side are logged, not thrown, so the result may be empty or lack "tmdb"; callers must
// check before storing.
QCoro::Task<QJsonObject> TraktSyncService::resolveEpisodeIds(int episodeNumber, int seasonNumber,
                                                             qint64 showTmdbId,
                                                             std::optional<qint64> showTraktId)
{
    QJsonObject ids;
    try {
        ids = co_await traktEpisodeIds(episodeNumber, seasonNumber, showTmdbId, showTraktId);
    } catch (const std::exception &e) {
        log(QStringLiteral("_resolveEpisodeIds trakt lookup error: ") + QString::fromUtf8(e.what()));
    }
    if (!TraktIds(ids).tmdb()) {
        try {
            // One entry per show and season: show 500, season 2 gives "500/2". All the episodes of
            // that season are then answered from a single request.
            const QString key = QStringLiteral("%1/%2").arg(showTmdbId).arg(seasonNumber);
            QJsonArray episodes;
            if (const auto known = m_tmdbSeasons.constFind(key); known != m_tmdbSeasons.cend()) {
                episodes = *known;
            } else {
                ++m_timings.tmdbSeasonRequests;
                episodes = co_await fetchSeasonEpisodes(showTmdbId, seasonNumber);
                // An empty list is remembered too and not asked for again in this run. If the
                // request throws, nothing is stored and the next episode tries again.
                m_tmdbSeasons.insert(key, episodes);
            }
            for (const QJsonValue &v : std::as_const(episodes)) {
                const QJsonObject e = v.toObject();
                // The default of -1 keeps an entry without a number from matching episode 0.
                if (e.value(QStringLiteral("episode_number")).toInt(-1) == episodeNumber) {
                    // Adds to whatever Trakt returned, so its other ids are kept beside the TMDB
                    // one.
                    if (const std::optional<qint64> id = TraktIds::readId(e.value(QStringLiteral("id"))))
                        ids.insert(QStringLiteral("tmdb"), *id);
                    break;
                }
            }
        } catch (const std::exception &e) {
            log(QStringLiteral("_resolveEpisodeIds tmdb fallback error: ") + QString::fromUtf8(e.what()));
        }
    }
    co_return ids;
}

// Returns the episode's ids from the show's season list, or an empty object when the show's Trakt
// id is unknown or the episode is not listed. The first episode of a show loads the whole list;
// later ones read it from m_showEpisodeIds.
QCoro::Task<QJsonObject> TraktSyncService::traktEpisodeIds(int episodeNumber, int seasonNumber, qint64 showTmdbId,
                                                           std::optional<qint64> showTraktId)
{
    std::optional<qint64> traktId = showTraktId;
    // The search by TMDB id is tried only when logged in; otherwise the empty result sends
    // resolveEpisodeIds to TMDB.
    if (!traktId && m_trakt->isAuthenticated()) {
        const std::optional<QJsonObject> show = co_await m_trakt->findByTmdb(QStringLiteral("show"), showTmdbId);
        if (show)
            traktId = TraktIds(show->value(QStringLiteral("ids")).toObject()).trakt();
    }
    if (!traktId)
        co_return QJsonObject();
    // Builds the lookup key, season 2 episode 5 giving "s2e5". Filling and reading must both go
    // through it, or the entries will not be found.
    const auto key = [](int season, int number) { return QStringLiteral("s%1e%2").arg(season).arg(number); };
    if (!m_showEpisodeIds.contains(*traktId)) {
        // Asked once per show and run; a show Trakt did not list is
        // remembered as empty (its episodes then come from TMDB).
        ++m_timings.showSeasonRequests;
        const std::optional<QJsonArray> seasons = co_await m_trakt->getShowSeasons(*traktId);
        QHash<QString, QJsonObject> byNumber;
        for (const QJsonValue &seasonValue : seasons.value_or(QJsonArray())) {
            const QJsonArray episodes = seasonValue.toObject().value(QStringLiteral("episodes")).toArray();
            for (const QJsonValue &episodeValue : episodes) {
                const QJsonObject episode = episodeValue.toObject();
                const QJsonValue episodeIds = episode.value(QStringLiteral("ids"));
                // An incomplete episode is left out; read as 0, a missing season or number could
                // take the place of a real entry.
                if (has(episode, "season") && has(episode, "number") && episodeIds.isObject())
                    byNumber.insert(key(episode.value(QStringLiteral("season")).toInt(),
                                        episode.value(QStringLiteral("number")).toInt()),
                                    episodeIds.toObject());
            }
        }
        m_showEpisodeIds.insert(*traktId, byNumber);
    }
    // value() yields an empty hash or object when there is no entry, so an unlisted episode needs
    // no separate check.
    co_return m_showEpisodeIds.value(*traktId).value(key(seasonNumber, episodeNumber));
}

// Repackages the list from m_tmdb as a JSON array, the form kept in m_tmdbSeasons.
QCoro::Task<QJsonArray> TraktSyncService::fetchSeasonEpisodes(qint64 showTmdbId, int seasonNumber)
{
    const QList<QJsonObject> episodes = co_await m_tmdb.fetchSeasonEpisodes(int(showTmdbId), seasonNumber);
    QJsonArray out;
    for (const QJsonObject &e : episodes)
        out.append(e);
    co_return out;
}

// ---------------------------------------------------------------------------
// Export

QCoro::Task<TraktSyncResult> TraktSyncService::exportToTrakt()
{
    // The same flag as in importFromTrakt, so the two directions exclude each other.
    if (m_inProgress)
        co_return TraktSyncResult{false, QStringLiteral("Sync already in progress"), 0, 0, 0, 0, 0};
    m_inProgress = true;
    m_progress.reset();
    log(QStringLiteral("Starting export to Trakt..."));
    TraktSyncResult result;
    // As in the import, failures become a result so that the flag is released on every path.
    try {
        co_await m_watched->init();
        result = co_await runExport();
    } catch (const std::exception &e) {
        log(QStringLiteral("Export failed: ") + QString::fromUtf8(e.what()));
        result = TraktSyncResult{false, QStringLiteral("Export failed: ") + QString::fromUtf8(e.what()), 0, 0, 0, 0, 0};
    }
    m_progress.reset();
    m_inProgress = false;
    Q_EMIT progressChanged();
    co_return result;
}

// Collects the unsynchronised watched records, sends films and episodes as one request each, then
// marks the accepted ones locally. A refused batch does not stop the other one from being sent.
QCoro::Task<TraktSyncResult> TraktSyncService::runExport()
{
    const QList<WatchedItem> watched = co_await m_watched->getAllWatchedItems(std::nullopt, WatchedStatus::Watched);
    QJsonArray movieItems;
    QList<TraktService::EpisodePlay> episodePlays;
    QList<WatchedItem> movies, episodes;
    int skipped = 0;
    for (const WatchedItem &item : watched) {
        if (item.syncedToTrakt)
            continue;
        // A record that cannot be prepared counts as skipped and stays unmarked; the others still
        // go out.
        try {
            QJsonObject historyItem;
            // The record's last update stands for the time of viewing.
            historyItem.insert(QStringLiteral("watched_at"), utcIso(item.updatedAt));
            if (item.isMovie()) {
                // Without stored Trakt ids the TMDB id alone identifies the film, as {"tmdb": id}.
                historyItem.insert(QStringLiteral("ids"), item.traktIds ? *item.traktIds
                                                                        : QJsonObject{{QLatin1String("tmdb"), item.tmdbId}});
                movieItems.append(historyItem);
                // Kept in step with movieItems: the JSON is what gets sent, this list is what gets
                // counted and marked afterwards.
                movies << item;
            } else {
                if (!item.seasonNumber || !item.episodeNumber || !item.showTmdbId)
                    throw std::runtime_error(("Episode without series, season or number: " + item.id).toStdString());
                // Under its series, by season and number: Trakt would read
                // the series' ids beside an episode as that episode's own.
                episodePlays << TraktService::episodePlay(item, utcIso(item.updatedAt));
                episodes << item;
            }
        } catch (const std::exception &e) {
            log(QStringLiteral("Error preparing item for export: ") + QString::fromUtf8(e.what()));
            ++skipped;
        }
    }

    // Only what Trakt took is marked as synchronised; the rest stays for the
    // next export (or the outbound queue).
    int exportedMovies = 0, exportedEpisodes = 0;
    QStringList failures;
    // Filled batch by batch after a successful reply, so a refused batch leaves its records
    // unmarked.
    QList<WatchedItem> accepted;
    // An empty batch causes no request and no progress signal.
    if (!movieItems.isEmpty()) {
        const TraktWriteResult r = co_await m_trakt->markMovieWatched(movieItems);
        // One reply covers the whole batch, so its records are counted and accepted together or
        // not at all.
        if (r.ok()) {
            exportedMovies = int(movies.size());
            accepted += movies;
        } else {
            failures << QStringLiteral("filmy: ") + r.reason;
        }
        SyncProgress p;
        p.phase = QStringLiteral("export_movies");
        p.exportedMovies = exportedMovies;
        p.skippedItems = skipped;
        publish(p);
    }
    if (!episodePlays.isEmpty()) {
        const TraktWriteResult r = co_await m_trakt->markShowsWatched(TraktService::showsHistory(episodePlays));
        if (r.ok()) {
            exportedEpisodes = int(episodes.size());
            accepted += episodes;
        } else {
            failures << QStringLiteral("epizody: ") + r.reason;
        }
        // Built afresh rather than from m_progress, so the film count has to be set again or it
        // would fall back to its default in this phase.
        SyncProgress p;
        p.phase = QStringLiteral("export_episodes");
        p.exportedMovies = exportedMovies;
        p.exportedEpisodes = exportedEpisodes;
        p.skippedItems = skipped;
        publish(p);
    }
    // Marking happens after the reply, since runExport passes over marked records: one marked
    // before a failed send would not be offered again.
    for (const WatchedItem &item : std::as_const(accepted))
        co_await m_watched->addOrUpdateWatchedItem(item.copyWith({.syncedToTrakt = true}));

    // A partial failure is reported as failure but keeps the real counts: 12 films accepted and
    // the episodes refused gives success false, 12 films, 0 episodes, and a message naming the
    // episodes with the reason.
    if (!failures.isEmpty()) {
        const QString error = QStringLiteral("Trakt nepřijal %1").arg(failures.join(QStringLiteral("; ")));
        log(QStringLiteral("Export failed: ") + error);
        co_return TraktSyncResult{false, QStringLiteral("Export failed: ") + error, 0, 0, exportedMovies,
                                  exportedEpisodes, skipped};
    }
    log(QStringLiteral("Export completed: %1 movies, %2 episodes, %3 skipped")
            .arg(exportedMovies)
            .arg(exportedEpisodes)
            .arg(skipped));
    co_return TraktSyncResult{true,
                              QStringLiteral("Exported %1 movies and %2 episodes to Trakt")
                                  .arg(exportedMovies)
                                  .arg(exportedEpisodes),
                              0,
                              0,
                              exportedMovies,
                              exportedEpisodes,
                              skipped};
}
