/*
 * Assembles the continue-watching row from local watch records and TMDB catalogue data. load()
 * runs buildCards(), which works in two passes: records in progress give resume cards or a
 * follow-up episode, then series with finished episodes give their next unwatched one through
 * findNextEpisode(). The requests run one after another, so the cards follow the order of the
 * records and the work stops at kMaxCards. The result replaces the model's content in one step,
 * unless a newer load() has started meanwhile. Changes in the watch history only set a flag, which
 * reloadIfChanged() turns into a new load.
 */
#include "UpNextController.h"

#include "Tasks.h"
#include "TmdbService.h"
#include "WatchedService.h"

#include <QDebug>
#include <QHash>
#include <QJsonObject>
#include <QSet>
#include <algorithm>

namespace {

// Gives nothing for a missing key, null or text, so callers can tell an absent number from 0. A
// fraction is cut off: 42.7 gives 42.
std::optional<int> intField(const QJsonObject &o, const char *key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isDouble())
        return int(v.toDouble());
    return std::nullopt;
}

std::optional<QJsonObject> episodeNumbered(const QList<QJsonObject> &episodes, int number)
{
    // An entry without a number compares unequal to every `number` and is passed over.
    for (const QJsonObject &e : episodes)
        if (intField(e, "episode_number") == number)
            return e;
    return std::nullopt;
}

struct NextEpisode
{
    QJsonObject episode;
    int season = 0;
};

QString imageOr(const std::optional<QString> &path, const QString &size)
{
    return path && !path->isEmpty() ? TmdbService::imageUrl(*path, size) : QString();
}

// Serves both kinds of episode card: one to resume, with its position in seconds, and one to start
// next, called with position 0 and `next` true. The season passed in is used only when the episode
// carries none.
UpNextCard episodeCard(const TvShow &show, const QJsonObject &episode, int season, qint64 position, bool next)
{
    UpNextCard card;
    card.kind = QStringLiteral("episode");
    card.tmdbId = show.id;
    card.season = intField(episode, "season_number").value_or(season);
    card.episode = intField(episode, "episode_number").value_or(0);
    card.title = show.name;
    card.subtitle = UpNextController::episodeSubtitle(episode);
    const QString still = episode.value(QStringLiteral("still_path")).toString();
    // The episode's own still is preferred, then the series backdrop; without either the URL stays
    // empty.
    card.imageUrl = !still.isEmpty() ? TmdbService::imageUrl(still, QStringLiteral("w780"))
                                     : imageOr(show.backdropPath, QStringLiteral("w780"));
    // The runtime comes in minutes, the position in seconds: 50 minutes become 3000 s, so position
    // 750 gives 0.25. An unknown runtime gives progress 0 instead of a division by zero.
    const int runtime = intField(episode, "runtime").value_or(0) * 60;
    card.progress = runtime > 0 ? double(position) / runtime : 0.0;
    card.next = next;
    return card;
}

// The first episode of the list after episode `after` (all of them when
// `after` is negative) without a finished record.
QCoro::Task<std::optional<QJsonObject>> firstUnwatched(qint64 showId, QList<QJsonObject> episodes, int season,
                                                       int after)
{
    const QList<WatchedItem> records = co_await WatchedService::instance().getSeasonWatchedItems(showId, season);
    QSet<int> finished;
    for (const WatchedItem &r : records)
        if (r.isWatched() && r.episodeNumber)
            finished.insert(*r.episodeNumber);
    // With `after` 3, episodes 1 to 6 and a finished record for 4, the loop passes over 1 to 3,
    // skips 4 and returns 5. The list is walked in the order given, and if it holds no episode
    // numbered `after`, nothing is returned.
    bool past = after < 0;
    for (const QJsonObject &e : episodes) {
        const std::optional<int> n = intField(e, "episode_number");
        if (!past) {
            past = n == after;
            continue;
        }
        // An episode without a number cannot be matched to a record, so it counts as unwatched.
        if (!n || !finished.contains(*n))
            co_return e;
    }
    co_return std::nullopt;
}

// The first episode after (season, number) without a finished record:
// later in the same season, else in the following seasons (specials left
// out).
QCoro::Task<std::optional<NextEpisode>> findNextEpisode(const TmdbService &tmdb, qint64 showId, int season,
                                                        int number)
{
    // `tmdb` is used by reference across the awaits, so the caller has to keep it alive until this
    // task ends; buildCards() does so by awaiting the result.
    const QList<QJsonObject> current = co_await tmdb.fetchSeasonEpisodes(int(showId), season);
    // Without the starting episode in the list there is no place to continue from, and the search
    // moves on to other seasons.
    if (episodeNumbered(current, number)) {
        const std::optional<QJsonObject> hit = co_await firstUnwatched(showId, current, season, number);
        if (hit)
            co_return NextEpisode{*hit, season};
    }
    const TvShow show = co_await tmdb.fetchTvDetails(int(showId));
    QList<int> seasons;
    for (const QJsonObject &s : show.seasons) {
        const std::optional<int> n = intField(s, "season_number");
        if (n && *n > 0)
            seasons.append(*n);
    }
    // The first hit wins, so the seasons have to be in ascending order whatever order the
    // catalogue gave.
    std::sort(seasons.begin(), seasons.end());
    // From season 2 of 1 to 4, only 3 and 4 are searched. A season that is not in the list, such
    // as the specials in season 0, makes the search start at the lowest regular season.
    const bool known = seasons.contains(season);
    for (const int s : seasons) {
        if (known && s <= season)
            continue;
        const QList<QJsonObject> episodes = co_await tmdb.fetchSeasonEpisodes(int(showId), s);
        const std::optional<QJsonObject> hit = co_await firstUnwatched(showId, episodes, s, -1);
        if (hit)
            co_return NextEpisode{*hit, s};
    }
    co_return std::nullopt;
}

QCoro::Task<QList<UpNextCard>> buildCards()
{
    const TmdbService tmdb(QStringLiteral("cs-CZ"));
    WatchedService &watched = WatchedService::instance();
    co_await watched.init();
    QList<UpNextCard> cards;
    QSet<qint64> handled;
    const int max = UpNextController::kMaxCards;

    const QList<WatchedItem> inProgress = co_await watched.getInProgressItems();
    for (const WatchedItem &record : inProgress) {
        // A full row returns at once, which skips the second pass as well.
        if (cards.size() >= max)
            co_return cards;
        const qint64 position = record.watchedDuration.value_or(0);
        if (record.isMovie()) {
            const Movie movie = co_await tmdb.fetchMovieDetails(int(record.tmdbId));
            // A film needs a known runtime, a started position and more than 240 s left. At 100
            // minutes, or 6000 s, position 5759 leaves 241 and is offered, while 5760 leaves 240
            // and is not.
            if (!movie.runtime || position < 1
                || qint64(*movie.runtime) * 60 - position <= UpNextController::kMinRemainingSeconds)
                continue;
            UpNextCard card;
            card.kind = QStringLiteral("movie");
            card.tmdbId = movie.id;
            card.title = movie.title;
            card.subtitle = QStringLiteral("Film");
            card.imageUrl = imageOr(movie.backdropPath, QStringLiteral("w780"));
            card.progress = *movie.runtime >= 1 ? double(position) / (*movie.runtime * 60) : 0.0;
            cards.append(card);
            continue;
        }
        if (!record.showTmdbId || !record.seasonNumber || !record.episodeNumber)
            continue;
        const qint64 showId = *record.showTmdbId;
        // Marked before the requests, so the second pass leaves this series out even when no card
        // comes of the record here.
        handled.insert(showId);
        const TvShow show = co_await tmdb.fetchTvDetails(int(showId));
        const QList<QJsonObject> episodes = co_await tmdb.fetchSeasonEpisodes(int(showId), *record.seasonNumber);
        const std::optional<QJsonObject> episode = episodeNumbered(episodes, *record.episodeNumber);
        if (!episode)
            continue;
        const int runtime = intField(*episode, "runtime").value_or(0) * 60;
        // A stored position means resume. Without one, a record at 90 % or more counts as seen and
        // the following episode is offered instead. With an unknown runtime neither applies.
        if (runtime > 0 && position >= 1) {
            cards.append(episodeCard(show, *episode, *record.seasonNumber, position, false));
        } else if (runtime > 0 && record.progress >= 0.9) {
            const std::optional<NextEpisode> next =
                co_await findNextEpisode(tmdb, showId, *record.seasonNumber, *record.episodeNumber);
            if (next)
                cards.append(episodeCard(show, next->episode, next->season, 0, true));
        }
    }

    // Series finished lately: the newest watched episode of each.
    const QList<WatchedItem> finished =
        co_await watched.getAllWatchedItems(500, WatchedStatus::Watched, WatchedType::Episode);
    // `order` keeps the series in the sequence in which the query first names them, which a hash
    // cannot do, while `latest` ends up with the record of the highest updatedAt for each.
    QList<qint64> order;
    QHash<qint64, WatchedItem> latest;
    for (const WatchedItem &record : finished) {
        if (!record.showTmdbId)
            continue;
        const qint64 showId = *record.showTmdbId;
        auto it = latest.find(showId);
        if (it == latest.end()) {
            order.append(showId);
            latest.insert(showId, record);
        } else if (record.updatedAt > it->updatedAt) {
            *it = record;
        }
    }
    for (const qint64 showId : order) {
        if (cards.size() >= max)
            break;
        if (handled.contains(showId))
            continue;
        const WatchedItem &record = latest[showId];
        const std::optional<NextEpisode> next =
            co_await findNextEpisode(tmdb, showId, record.seasonNumber.value_or(1), record.episodeNumber.value_or(0));
        if (!next)
            continue;
        const TvShow show = co_await tmdb.fetchTvDetails(int(showId));
        cards.append(episodeCard(show, next->episode, next->season, 0, true));
    }
    if (cards.size() > max)
        cards.resize(max);
    co_return cards;
}

} // namespace

int UpNextModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_cards.size());
}

QVariant UpNextModel::data(const QModelIndex &index, int role) const
{
    // The model is flat, so child indexes are refused along with rows outside the list.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const UpNextCard &c = m_cards.at(index.row());
    switch (role) {
    case KindRole: return c.kind;
    case TmdbIdRole: return c.tmdbId;
    case SeasonRole: return c.season;
    case EpisodeRole: return c.episode;
    case Qt::DisplayRole:
    case TitleRole: return c.title;
    case SubtitleRole: return c.subtitle;
    case ImageUrlRole: return c.imageUrl;
    case ProgressRole: return c.progress;
    case NextRole: return c.next;
    }
    return {};
}

QHash<int, QByteArray> UpNextModel::roleNames() const
{
    // These replace the default role names, so QML finds the title as "title"; Qt::DisplayRole
    // answers with the same text for C++ callers.
    return {{KindRole, "kind"}, {TmdbIdRole, "tmdbId"}, {SeasonRole, "season"}, {EpisodeRole, "episode"},
            {TitleRole, "title"}, {SubtitleRole, "subtitle"}, {ImageUrlRole, "image"},
            {ProgressRole, "progress"}, {NextRole, "next"}};
}

void UpNextModel::setCards(QList<UpNextCard> cards)
{
    // The reset makes attached views read everything again, and countChanged() follows once the
    // new size can be read.
    beginResetModel();
    m_cards = std::move(cards);
    endResetModel();
    Q_EMIT countChanged();
}

UpNextController::UpNextController(QObject *parent) : QObject(parent)
{
    // Only a flag is set, so repeated writes to the history do not each cause a rebuild with its
    // many requests.
    connect(&WatchedService::instance(), &WatchedService::itemUpdated, this, [this] { m_historyChanged = true; });
}

void UpNextController::reloadIfChanged()
{
    if (m_historyChanged)
        load();
}

QString UpNextController::episodeSubtitle(const QJsonObject &episode)
{
    auto number = [](const QJsonValue &v) { return v.isDouble() ? QString::number(qint64(v.toDouble())) : QString(); };
    // `season_number` wins and `season` is the fallback. Numbers 2 and 5 with the name "Pilot"
    // give "S2E5 • Pilot".
    QString season = number(episode.value(QStringLiteral("season_number")));
    if (season.isEmpty())
        season = number(episode.value(QStringLiteral("season")));
    return QStringLiteral("S") + season + QStringLiteral("E") + number(episode.value(QStringLiteral("episode_number")))
         + QStringLiteral(" • ") + episode.value(QStringLiteral("name")).toString();
}

void UpNextController::load()
{
    const int generation = ++m_generation;
    // Cleared before the records are read, so a write during the build sets it again and the next
    // reloadIfChanged() builds anew.
    m_historyChanged = false;
    m_loading = true;
    Q_EMIT loadingChanged();
    fireAndForget([](QPointer<UpNextController> self, int generation) -> QCoro::Task<> {
        QList<UpNextCard> cards;
        try {
            cards = co_await buildCards();
        } catch (const std::exception &e) {
            qInfo().noquote() << QStringLiteral("[UpNext] Building the list failed: ") + QString::fromUtf8(e.what());
            co_return; // stays loading
        }
        // If a newer load() has overtaken this one, the model and the loading flag are left to it.
        if (!self || self->m_generation != generation)
            co_return;
        self->m_cards.setCards(cards);
        self->m_loading = false;
        Q_EMIT self->loadingChanged();
        Q_EMIT self->loaded();
    }(QPointer<UpNextController>(this), generation), "UpNext");
}
