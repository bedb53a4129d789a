/*
 * Turns a friend's Trakt activity into the text and poster of a card, and keeps the friends list
 * those cards are drawn from. A card's restart() asks for current activity and history, lets
 * FriendActivityPlan choose between them, and shows a provisional text at once. The poster and the
 * show title then arrive separately, the title through the feed's cache that cards share. Each
 * continuation checks a QPointer and, in the cards, a generation number after waiting, because the
 * object may be gone or may have moved on to another request.
 */
#include "FriendsFeed.h"

#include "Tasks.h"

#include <QCoro/QCoroSignal>
#include "TmdbService.h"
#include "TraktService.h"

#include <QDebug>

namespace {

// A missing value stays distinct from 0, so season 0 reads "S00" while an absent season reads
// "S--".
std::optional<int> number(const QJsonValue &v)
{
    if (v.isDouble())
        return int(v.toDouble());
    return std::nullopt;
}

// Returns 0 when there is no positive numeric id; callers take 0 to mean that no poster can be
// fetched.
int tmdbOf(const QJsonObject &object)
{
    const QJsonValue v = object.value(QStringLiteral("ids")).toObject().value(QStringLiteral("tmdb"));
    return v.isDouble() && v.toDouble() > 0 ? int(v.toDouble()) : 0;
}

QString idText(const QJsonValue &v)
{
    // Going through qint64 keeps all digits: 1234567 becomes "1234567", where formatting the
    // double directly would give "1.23457e+06".
    if (v.isDouble())
        return QString::number(qint64(v.toDouble()));
    return v.isString() ? v.toString() : QString();
}

// Episodes and films get `prefix` plus details; any other type gets `otherText` as its entire
// text, with no poster. A poster kind is set only along with a positive id, so the two agree.
FriendActivityPlan describe(const QJsonObject &activity, const QString &prefix, const QString &otherText)
{
    FriendActivityPlan plan;
    const QString type = activity.value(QStringLiteral("type")).toString();
    if (type == QLatin1String("episode")) {
        const QJsonObject show = activity.value(QStringLiteral("show")).toObject();
        const QJsonObject episode = activity.value(QStringLiteral("episode")).toObject();
        plan.prefix = prefix;
        plan.show = show;
        plan.season = number(episode.value(QStringLiteral("season")));
        plan.number = number(episode.value(QStringLiteral("number")));
        plan.posterTmdbId = tmdbOf(show);
        plan.posterKind = plan.posterTmdbId > 0 ? QStringLiteral("tv") : QString();
    } else if (type == QLatin1String("movie")) {
        const QJsonObject movie = activity.value(QStringLiteral("movie")).toObject();
        plan.prefix = prefix;
        const QJsonValue title = movie.value(QStringLiteral("title"));
        plan.movieTitle = title.isString() ? title.toString() : QStringLiteral("film");
        plan.posterTmdbId = tmdbOf(movie);
        plan.posterKind = plan.posterTmdbId > 0 ? QStringLiteral("movie") : QString();
    } else {
        plan.prefix = otherText;
    }
    return plan;
}

} // namespace

QString FriendActivityPlan::episodeCode(std::optional<int> season, std::optional<int> number)
{
    // Two digits is a minimum width, not a limit: season 1, episode 100 gives " S01E100", and
    // season 12 without an episode number gives " S12E--".
    auto two = [](std::optional<int> n) {
        return n ? QStringLiteral("%1").arg(*n, 2, 10, QLatin1Char('0')) : QStringLiteral("--");
    };
    return QStringLiteral(" S") + two(season) + QStringLiteral("E") + two(number);
}

QString FriendActivityPlan::text(const QString &showTitle) const
{
    if (isEpisode())
        return prefix + showTitle + episodeCode(season, number);
    // For plans that are neither episode nor film, movieTitle is empty, so the prefix alone is the
    // text.
    return prefix + movieTitle;
}

FriendActivityPlan FriendActivityPlan::from(const std::optional<QJsonObject> &watching,
                                            const std::optional<QJsonArray> &history)
{
    // Current activity wins over history. An empty object counts as no activity and falls through
    // to the first history entry; without one, the card reads "offline".
    if (watching && !watching->isEmpty())
        return describe(*watching, QStringLiteral("sleduje "), QStringLiteral("je online"));
    if (history && !history->isEmpty())
        return describe(history->first().toObject(), QStringLiteral("naposledy: "), QStringLiteral("offline"));
    FriendActivityPlan plan;
    plan.prefix = QStringLiteral("offline");
    return plan;
}

int FriendListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_friends.size());
}

QVariant FriendListModel::data(const QModelIndex &index, int role) const
{
    // Rejects foreign, out-of-range and child indexes, which keeps the at() below within the list.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Friend &f = m_friends.at(index.row());
    switch (role) {
    case UsernameRole: return f.username;
    case Qt::DisplayRole:
    case DisplayNameRole: return f.displayName;
    case AvatarUrlRole: return f.avatarUrl;
    case InitialRole: return initial(f.displayName, f.username);
    }
    return {};
}

QHash<int, QByteArray> FriendListModel::roleNames() const
{
    return {{UsernameRole, "username"}, {DisplayNameRole, "displayName"}, {AvatarUrlRole, "avatarUrl"},
            {InitialRole, "initial"}};
}

void FriendListModel::setFriends(QList<Friend> friends)
{
    beginResetModel();
    m_friends = std::move(friends);
    // The count signal follows the end of the reset, so its handlers already read the new size.
    endResetModel();
    Q_EMIT countChanged();
}

FriendListModel::Friend FriendListModel::fromJson(const QJsonObject &entry)
{
    // Absent nested objects read as empty ones, so an incomplete entry yields empty strings
    // instead of failing.
    const QJsonObject user = entry.value(QStringLiteral("user")).toObject();
    Friend f;
    f.username = user.value(QStringLiteral("username")).toString();
    const QString name = user.value(QStringLiteral("name")).toString();
    f.displayName = name.isEmpty() ? f.username : name;
    f.avatarUrl = user.value(QStringLiteral("images")).toObject().value(QStringLiteral("avatar")).toObject()
                      .value(QStringLiteral("full")).toString();
    return f;
}

QString FriendListModel::initial(const QString &displayName, const QString &username)
{
    const QString name = displayName.trimmed();
    if (!name.isEmpty())
        return name.left(1).toUpper();
    const QString user = username.trimmed();
    if (!user.isEmpty())
        return user.left(1).toUpper();
    return QStringLiteral("?");
}

FriendsFeedController::FriendsFeedController(QObject *parent) : QObject(parent) {}

void FriendsFeedController::load()
{
    // m_started is never cleared, so later calls do nothing, even after the list has arrived.
    if (m_started)
        return;
    m_started = true;
    m_loading = true;
    Q_EMIT loadingChanged();
    // The pointer is passed as a parameter, not captured: parameters are copied into the
    // coroutine's frame, while captures would die with the temporary lambda at the first
    // suspension.
    fireAndForget([](QPointer<FriendsFeedController> self) -> QCoro::Task<> {
        const QJsonArray friends = co_await TraktService::instance().getFriends();
        if (!self)
            co_return;
        QList<FriendListModel::Friend> list;
        for (const QJsonValue &v : friends)
            list.append(FriendListModel::fromJson(v.toObject()));
        self->m_friends.setFriends(list);
        self->m_loading = false;
        Q_EMIT self->loadingChanged();
    }(QPointer<FriendsFeedController>(this)), "TraktFeed");
}

QCoro::Task<QString> FriendsFeedController::showTitle(QJsonObject show)
{
    const QJsonValue idsValue = show.value(QStringLiteral("ids"));
    if (!idsValue.isObject())
        co_return QStringLiteral("neznámý seriál");
    const QJsonObject ids = idsValue.toObject();
    QString key = idText(ids.value(QStringLiteral("trakt")));
    if (key.isEmpty())
        key = idText(ids.value(QStringLiteral("tmdb")));
    QPointer<FriendsFeedController> self(this);
    // titleResolved fires for every show, so a woken waiter checks again whether its own key is
    // still being fetched. The feed may also have gone meanwhile, hence the test of self on each
    // round.
    while (self && self->m_resolving.contains(key))
        co_await qCoro(self.data(), &FriendsFeedController::titleResolved);
    if (!self)
        co_return QStringLiteral("neznámý seriál");
    if (const auto it = self->m_titles.constFind(key); it != self->m_titles.constEnd())
        co_return *it;
    self->m_resolving.insert(key);
    const std::optional<QString> title = co_await TraktService::instance().getShowTitleByIds(ids);
    // A failed or empty answer is stored under the key like a real title, so it is not requested
    // again.
    const QString resolved = title && !title->isEmpty() ? *title : QStringLiteral("neznámý seriál");
    if (!self)
        co_return resolved;
    // The key is released and the title stored before the signal, so that a resumed waiter leaves
    // its loop and finds the title in the cache instead of sending a second request.
    self->m_resolving.remove(key);
    self->m_titles.insert(key, resolved);
    Q_EMIT self->titleResolved(key);
    co_return resolved;
}

void FriendActivity::setFeed(FriendsFeedController *feed)
{
    if (feed == m_feed)
        return;
    m_feed = feed;
    Q_EMIT requestChanged();
    restart();
}

void FriendActivity::setUsername(const QString &name)
{
    if (name == m_username)
        return;
    m_username = name;
    Q_EMIT requestChanged();
    restart();
}

// Both setters end here, and nothing starts until feed and user name are both set; QML may
// therefore assign them in either order.
void FriendActivity::restart()
{
    if (!m_feed || m_username.isEmpty())
        return;
    // Raising the number makes running requests stale: if the card goes from 1 to 2, the answers
    // carrying 1 no longer match and are dropped.
    const int generation = ++m_generation;
    m_text = QStringLiteral("Načítání...");
    m_plan = {};
    m_posterUrl.clear();
    Q_EMIT changed();
    fireAndForget([](QPointer<FriendActivity> self, int generation) -> QCoro::Task<> {
        TraktService &trakt = TraktService::instance();
        // The coroutine runs straight through to its first co_await, so self is still alive here
        // and needs no check.
        const QString user = self->m_username;
        // Both requests run at once; tasks start when made.
        QCoro::Task<std::optional<QJsonObject>> watchingTask = trakt.getUserWatching(user);
        QCoro::Task<std::optional<QJsonArray>> historyTask = trakt.getUserHistoryByUsername(user);
        const std::optional<QJsonObject> watching = co_await std::move(watchingTask);
        const std::optional<QJsonArray> history = co_await std::move(historyTask);
        if (!self || self->m_generation != generation)
            co_return;
        self->m_plan = FriendActivityPlan::from(watching, history);
        // Without a title argument an episode reads "sleduje ... S01E05" until the show's name is
        // known.
        self->m_text = self->m_plan.text();
        Q_EMIT self->changed();

        const QString kind = self->m_plan.posterKind;
        const int id = self->m_plan.posterTmdbId;
        // The poster has its own coroutine so that a slow or failed fetch does not hold back the
        // title below.
        if (id > 0) {
            // The poster, from the title's details.
            fireAndForget([](QPointer<FriendActivity> card, int gen, QString kind, int id) -> QCoro::Task<> {
                const TmdbService tmdb(QStringLiteral("cs-CZ"));
                std::optional<QString> path;
                try {
                    if (kind == QLatin1String("movie")) {
                        const Movie movie = co_await tmdb.fetchMovieDetails(id);
                        path = movie.posterPath;
                    } else {
                        const TvShow show = co_await tmdb.fetchTvDetails(id);
                        path = show.posterPath;
                    }
                } catch (const std::exception &e) {
                    // After a failure `path` is still unset, so the check below ends the coroutine
                    // and the card keeps its empty poster address.
                    qInfo().noquote() << QStringLiteral("[TraktFeed] Poster failed: ") + QString::fromUtf8(e.what());
                }
                if (!card || card->m_generation != gen || !path || path->isEmpty())
                    co_return;
                card->m_posterUrl = TmdbService::imageUrl(*path, QStringLiteral("w342"));
                Q_EMIT card->changed();
            }(self, generation, kind, id), "TraktFeed");
        }
        if (self->m_plan.isEpisode() && self->m_feed) {
            // A copy, since restart() can replace m_plan while the title is awaited.
            const QJsonObject show = *self->m_plan.show;
            const QString title = co_await self->m_feed->showTitle(show);
            // The wait may have outlasted the card or its request, so both are checked again
            // before the text is replaced.
            if (!self || self->m_generation != generation)
                co_return;
            self->m_text = self->m_plan.text(title);
            Q_EMIT self->changed();
        }
    }(QPointer<FriendActivity>(this), generation), "TraktFeed");
}
