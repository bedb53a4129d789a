/*
 * Leads one film or episode from a request to a playback request. start() launches run(), which
 * looks up titles, searches streams and offers a choice; choose() continues in resolve(), which
 * obtains a playable address and may ask about resuming; answerResume(), or resolve() itself, goes
 * on to launch(), which emits playRequested. Between these steps no coroutine is waiting, and only
 * the members carry the state. finish() is the common end, and m_generation tells a resumed
 * coroutine whether its run is still the current one.
 */
#include "PlayRoad.h"

#include "MediaText.h"
#include "PlayerProgressTracker.h"
#include "SettingsService.h"
#include "StorageProvider.h"
#include "StreamSearchService.h"
#include "Tasks.h"
#include "TmdbService.h"
#include "TraktService.h"
#include "UiKit.h"
#include "WatchedService.h"
#include "WebshareProvider.h"

#include <QDebug>

namespace {
// The result points into the given list, so that list has to outlive it. Null means that no entry
// carries this number.
const QJsonObject *episodeOf(const QList<QJsonObject> &episodes, int number)
{
    for (const QJsonObject &e : episodes)
        if (e.value(QLatin1String("episode_number")).toInt() == number)
            return &e;
    return nullptr;
}

std::optional<QString> nonEmpty(const QString &text)
{
    if (text.isEmpty())
        return std::nullopt;
    return text;
}
} // namespace

PlayRoad::PlayRoad(QObject *parent) : QObject(parent) {}

// The request setters only store and signal; they neither start nor stop a run. resolve() and
// launch() read the id, season and episode from the members again, so these have to stay unchanged
// until the road ends.
void PlayRoad::setKind(const QString &kind)
{
    if (m_kind == kind)
        return;
    m_kind = kind;
    Q_EMIT requestChanged();
}

void PlayRoad::setTmdbId(int id)
{
    if (m_tmdbId == id)
        return;
    m_tmdbId = id;
    Q_EMIT requestChanged();
}

void PlayRoad::setSeason(int season)
{
    if (m_season == season)
        return;
    m_season = season;
    Q_EMIT requestChanged();
}

void PlayRoad::setEpisode(int episode)
{
    if (m_episode == episode)
        return;
    m_episode = episode;
    Q_EMIT requestChanged();
}

void PlayRoad::setBusy(bool busy)
{
    if (m_busy == busy)
        return;
    m_busy = busy;
    Q_EMIT busyChanged();
}

// Ends the current run, whether it led to playback or not. State is cleared before the signals go
// out, and stopped() is emitted only when nothing will be played.
void PlayRoad::finish(bool played)
{
    // Makes alive() false in each coroutine still waiting on this run, so it returns at its next
    // check without touching anything.
    ++m_generation;
    setBusy(false);
    // deleteLater() rather than delete, because choose() can arrive here while the caller is still
    // using that very object.
    if (m_choice)
        m_choice->deleteLater();
    m_choice = nullptr;
    if (m_running) {
        m_running = false;
        Q_EMIT runningChanged();
    }
    if (!played)
        Q_EMIT stopped();
}

void PlayRoad::start()
{
    if (m_running)
        return;
    // Set before the coroutine starts, so a second start() made from a runningChanged handler is
    // ignored.
    m_running = true;
    Q_EMIT runningChanged();
    ++m_generation;
    // A QCoro task runs at once up to its first suspension, so run() reads the generation just
    // set.
    fireAndForget(run(QPointer<PlayRoad>(this)), "PlayRoad");
}

void PlayRoad::cancel()
{
    if (m_running)
        finish(false);
}

// Members are read through this only before the first co_await. After a suspension the object may
// be gone, so everything goes through self, and only once alive() has confirmed it.
QCoro::Task<> PlayRoad::run(QPointer<PlayRoad> self)
{
    const quint64 generation = m_generation;
    const bool episode = isEpisode();
    const int id = m_tmdbId, season = m_season, number = m_episode;
    // self is a parameter held in the coroutine frame, so capturing it by reference stays valid
    // across suspensions. A deleted object and a finished run both give false.
    auto alive = [&self, generation] { return self && self->m_generation == generation; };

    if (!episode) {
        self->setBusy(true);
        QList<StreamInfo> candidates;
        try {
            const TmdbService tmdb(QStringLiteral("cs-CZ"));
            const Movie movie = co_await tmdb.fetchMovieDetails(id);
            if (!alive())
                co_return;
            self->m_title = movie.title;
            self->m_date = movie.releaseDate.value_or(QString());
            self->m_posterPath = movie.posterPath.value_or(QString());
            self->m_overview = movie.overview;
            // Local copies live in this frame, so the search arguments do not refer to members of
            // an object that may be deleted meanwhile.
            const QString year = MediaText::searchYear(self->m_date);
            const QString title = self->m_title;
            candidates = co_await StreamSearchService::searchMovie(title, year);
        } catch (const std::exception &e) {
            // Not final by itself: candidates stays empty, so a failed lookup or search ends below
            // just like a search without results.
            qInfo().noquote() << QStringLiteral("[PlayRoad] Film search failed: ") + QString::fromUtf8(e.what());
        }
        // Needed after the catch as well, since an exception can arrive after the run was
        // cancelled.
        if (!alive())
            co_return;
        self->setBusy(false);
        if (candidates.isEmpty()) {
            Q_EMIT self->alert(QStringLiteral("Nenalezeno"), QStringLiteral("Pro tento film nebyly nalezeny žádné streamy."));
            self->finish(false);
            co_return;
        }
        StreamSearchContext context;
        context.title = self->m_title;
        context.year = MediaText::searchYear(self->m_date);
        // m_choice is null at this point: a new run can begin only after finish() has cleared the
        // one before.
        self->m_choice = new StreamChoice(candidates, context, std::nullopt, false, self);
        Q_EMIT self->choiceReady(self->m_choice);
        // The coroutine ends but the road stays running, until choose() or cancel() is called.
        co_return;
    }

    // An episode: English names first; a failure there ends the road quietly.
    std::optional<QString> englishEpisode, showNameEn;
    try {
        const TmdbService english(QStringLiteral("en-US"));
        const QList<QJsonObject> episodes = co_await english.fetchSeasonEpisodes(id, season);
        // An episode that is not in the list, or has an empty name, is no failure; the search then
        // gets an empty English title.
        if (const QJsonObject *e = episodeOf(episodes, number))
            englishEpisode = nonEmpty(e->value(QLatin1String("name")).toString());
        const TvShow show = co_await english.fetchTvDetails(id);
        showNameEn = show.name;
    } catch (const std::exception &e) {
        qInfo().noquote() << QStringLiteral("[PlayRoad] English names failed: ") + QString::fromUtf8(e.what());
        // Without this test a late failure of a cancelled run would end the run that was started
        // after it.
        if (alive())
            self->finish(false);
        co_return;
    }
    // One check is enough for both requests above, because between them only locals were written.
    if (!alive())
        co_return;
    self->setBusy(true);
    QList<StreamInfo> candidates;
    StreamSearchContext context;
    try {
        const TmdbService czech(QStringLiteral("cs-CZ"));
        const TvShow show = co_await czech.fetchTvDetails(id);
        const QList<QJsonObject> episodes = co_await czech.fetchSeasonEpisodes(id, season);
        if (!alive())
            co_return;
        self->m_title = show.name;
        self->m_date = show.firstAirDate.value_or(QString());
        self->m_originalName = show.originalName;
        self->m_posterPath = show.posterPath.value_or(QString());
        self->m_overview = show.overview;
        // Cleared first because the episode may be missing from the Czech list; otherwise the name
        // and overview from an earlier run would remain.
        self->m_episodeName.clear();
        self->m_episodeOverview.clear();
        if (const QJsonObject *e = episodeOf(episodes, number)) {
            self->m_episodeName = e->value(QLatin1String("name")).toString();
            self->m_episodeOverview = e->value(QLatin1String("overview")).toString();
        }
        context.title = show.name;
        context.isEpisode = true;
        context.season = season;
        context.episode = number;
        context.showNameEn = showNameEn;
        context.episodeTitleCz = self->m_episodeName;
        context.episodeTitleEn = englishEpisode.value_or(QString());
        candidates = co_await StreamSearchService::searchEpisode(number, context.episodeTitleCz,
                                                                 context.episodeTitleEn, season, context.title,
                                                                 showNameEn);
    } catch (const std::exception &e) {
        if (!alive())
            co_return;
        // Unlike the film branch, an error here is reported with its text, while an empty result
        // is not treated as an error.
        UiKit::instance().showMessage(QStringLiteral("Chyba při vyhledávání: ") + QString::fromUtf8(e.what()));
        self->finish(false);
        co_return;
    }
    if (!alive())
        co_return;
    self->setBusy(false);
    // Handed over even when candidates is empty; the film branch ends the road in that case.
    self->m_choice = new StreamChoice(candidates, context, std::nullopt, false, self);
    Q_EMIT self->choiceReady(self->m_choice);
}

// Continues the road after the selection. A null choice, or an index for which streamAt() gives
// nothing, counts as giving up and ends the road with stopped().
void PlayRoad::choose(StreamChoice *choice, int index)
{
    if (!m_running)
        return;
    const std::optional<StreamInfo> stream = choice ? choice->streamAt(index) : std::nullopt;
    if (!stream) {
        finish(false);
        return;
    }
    // The stream is passed by value, so it lives in the coroutine frame independently of the
    // choice object.
    fireAndForget(resolve(QPointer<PlayRoad>(this), *stream), "PlayRoad");
}

QCoro::Task<> PlayRoad::resolve(QPointer<PlayRoad> self, StreamInfo stream)
{
    const quint64 generation = m_generation;
    auto alive = [&self, generation] { return self && self->m_generation == generation; };
    // Read once, so that all branches below agree on the kind even if it is changed during a wait.
    const bool episode = isEpisode();
    self->setBusy(true);
    QString address = stream.url;
    std::shared_ptr<AbstractStorageProvider> provider;
    try {
        provider = co_await prepareStorageProvider();
    } catch (const std::exception &e) {
        // Not fatal: without a provider both branches below are skipped and the stream's own
        // address is kept.
        qInfo().noquote() << QStringLiteral("[PlayRoad] No provider: ") + QString::fromUtf8(e.what());
    }
    if (!alive())
        co_return;
    const QString providerId = provider ? provider->id() : QString();
    // Null for another kind of provider or none at all. The shared pointer in this frame keeps the
    // object alive while the raw one is used.
    auto *webshare = dynamic_cast<WebshareProvider *>(provider.get());

    if (providerId == QLatin1String("prehrajto")) {
        std::optional<QString> resolved;
        try {
            resolved = co_await provider->getStreamUrl(address);
        } catch (const std::exception &e) {
            qInfo().noquote() << QStringLiteral("[PlayRoad] Prehrajto failed: ") + QString::fromUtf8(e.what());
        }
        if (!alive())
            co_return;
        // When nothing was resolved, a film goes on with its original address, while an episode
        // ends with a message.
        if (resolved) {
            address = *resolved;
        } else if (episode) {
            UiKit::instance().showMessage(QStringLiteral("Nepodařilo se získat stream z ") + provider->name()
                                          + QLatin1Char('.'));
            self->finish(false);
            co_return;
        }
    } else if (address.startsWith(QLatin1String("webshare://")) && provider) {
        // Only an episode logs in here, and only without a valid token; a film goes straight to
        // the link request. An exception during login leaves loggedIn false and so ends the road
        // like a refused login.
        if (episode && webshare && !webshare->hasValidToken()) {
            bool loggedIn = false;
            try {
                SettingsService &settings = SettingsService::instance();
                const QString user = co_await settings.getWebshareUsername();
                const QString password = co_await settings.getWebsharePassword();
                loggedIn = co_await webshare->login(user, password);
            } catch (const std::exception &e) {
                qInfo().noquote() << QStringLiteral("[PlayRoad] Webshare login failed: ") + QString::fromUtf8(e.what());
            }
            if (!alive())
                co_return;
            if (!loggedIn) {
                UiKit::instance().showMessage(QStringLiteral("Nepodařilo se přihlásit k Webshare."));
                self->finish(false);
                co_return;
            }
        }
        std::optional<QString> resolved;
        // A film asks for a link only from a Webshare provider. With another one resolved stays
        // empty and the alert below follows.
        if (episode || webshare) {
            try {
                resolved = co_await provider->getStreamUrl(address);
            } catch (const std::exception &e) {
                qInfo().noquote() << QStringLiteral("[PlayRoad] Webshare link failed: ") + QString::fromUtf8(e.what());
            }
        }
        if (!alive())
            co_return;
        if (!resolved) {
            if (episode)
                UiKit::instance().showMessage(QStringLiteral("Nepodařilo se získat stream."));
            else
                Q_EMIT self->alert(QStringLiteral("Chyba"),
                                   QStringLiteral("Nepodařilo se získat přímý streamovací odkaz z Webshare."));
            self->finish(false);
            co_return;
        }
        address = *resolved;
    }
    // Kept in a member because the coroutine may end before launch() runs; answerResume() then
    // starts from it.
    self->m_address = address;

    std::optional<qint64> resume;
    try {
        // A film is looked up by its own id, an episode by the show's id together with season and
        // episode number.
        if (episode)
            resume = co_await PlayerProgressTracker::instance().getResumePosition(std::nullopt, qint64(self->m_tmdbId),
                                                                                 self->m_season, self->m_episode);
        else
            resume = co_await PlayerProgressTracker::instance().getResumePosition(qint64(self->m_tmdbId));
    } catch (const std::exception &e) {
        qInfo().noquote() << QStringLiteral("[PlayRoad] Resume position failed: ") + QString::fromUtf8(e.what());
    }
    if (!alive())
        co_return;
    self->setBusy(false);
    // A stored 754 asks about "12:34" and waits for answerResume(); a stored 10, or none, goes
    // straight to launch() at 0. A failed lookup counts as none.
    if (MediaText::offersResume(resume)) {
        self->m_pendingResume = int(*resume);
        Q_EMIT self->resumeAsked(int(*resume), QStringLiteral("Chcete pokračovat od času ")
                                                   + MediaText::resumeTime(*resume) + QLatin1Char('?'));
        co_return;
    }
    co_await self->launch(self, 0);
}

// Second entry to launch(), for the case where resumeAsked() was emitted. Declining starts from
// the beginning.
void PlayRoad::answerResume(bool resume)
{
    if (!m_running || m_address.isEmpty())
        return;
    const int start = resume ? m_pendingResume : 0;
    fireAndForget(launch(QPointer<PlayRoad>(this), start), "PlayRoad");
}

// Collects what the player needs and hands it over. The Trakt ids and the watched record are
// extras: a failure there is logged and playback still follows.
QCoro::Task<> PlayRoad::launch(QPointer<PlayRoad> self, int startPosition)
{
    const quint64 generation = m_generation;
    auto alive = [&self, generation] { return self && self->m_generation == generation; };
    const bool episode = isEpisode();
    self->setBusy(true);

    QJsonObject traktIds;
    try {
        TraktService &trakt = TraktService::instance();
        if (trakt.isAuthenticated()) {
            const int year = MediaText::dateYear(self->m_date);
            std::optional<QJsonObject> ids;
            if (episode) {
                // A show is searched only with a known year: "2019-04-14" gives 2019, while an
                // empty date gives 0 and leaves the ids empty. A film is searched even with year
                // 0.
                if (year > 0) {
                    // The original name is preferred, since m_title holds the Czech one.
                    const QString name = self->m_originalName.isEmpty() ? self->m_title : self->m_originalName;
                    ids = co_await trakt.searchShowOnTrakt(name, year);
                }
            } else {
                const QString title = self->m_title;
                ids = co_await trakt.searchMovieOnTrakt(title, year);
            }
            if (ids)
                traktIds = *ids;
        }
    } catch (const std::exception &e) {
        qInfo().noquote() << QStringLiteral("[PlayRoad] Trakt ids failed: ") + QString::fromUtf8(e.what());
    }
    if (!alive())
        co_return;

    // A film is recorded here, before playback starts; an episode has no such step in this method.
    if (!episode) {
        try {
            WatchedService &watched = WatchedService::instance();
            co_await watched.init();
            const QString title = self->m_title;
            const std::optional<QString> poster = nonEmpty(self->m_posterPath);
            // An empty object means no ids were found and is passed on as no value, like an empty
            // poster path.
            const std::optional<QJsonObject> ids = traktIds.isEmpty() ? std::nullopt : std::optional(traktIds);
            co_await watched.createOrUpdateMovieItem(title, self->m_tmdbId, poster, 0.0, ids);
        } catch (const std::exception &e) {
            qInfo().noquote() << QStringLiteral("[PlayRoad] Watched record failed: ") + QString::fromUtf8(e.what());
        }
        if (!alive())
            co_return;
    }

    PlaybackRequest request;
    request.url = self->m_address;
    request.title = self->m_title;
    request.startPosition = startPosition;
    request.posterUrl = self->m_posterPath.isEmpty() ? QString() : TmdbService::imageUrl(self->m_posterPath, QStringLiteral("w342"));
    request.traktIds = traktIds;
    if (episode) {
        request.seasonNumber = self->m_season;
        request.episodeNumber = self->m_episode;
        request.episodeTitle = self->m_episodeName;
        request.showTmdbId = self->m_tmdbId;
        // An episode without a text of its own gets the show's overview.
        request.overview = self->m_episodeOverview.isEmpty() ? self->m_overview : self->m_episodeOverview;
    } else {
        request.movieTmdbId = self->m_tmdbId;
        request.overview = self->m_overview;
    }
    // The request is complete by now and holds all that is needed from the members. finish() comes
    // first, so a playRequested handler finds the road no longer running and can call start()
    // again; it also makes alive() false, so nothing that depends on it may follow.
    self->finish(true);
    Q_EMIT self->playRequested(request);
}
