#pragma once

#include "TraktAccount.h"
#include "WatchedItem.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>
#include <optional>

// The outcome of a Trakt write (history, scrobble).
struct TraktWriteResult
{
    enum class Outcome {
        Sent,       // 2xx: Trakt took it
        Transient,  // offline, 5xx, 429 after its retries, 401 after a failed refresh, logged out
        Refused,    // any other 4xx: Trakt will not take it as it is
    };
    Outcome outcome = Outcome::Transient;
    int status = 0;
    QString reason;  // why it was not sent, in Czech for the user; empty when sent

    bool ok() const { return outcome == Outcome::Sent; }
    static TraktWriteResult fromStatus(int status, bool networkError = false);
};

// The outcome of a list or watchlist change.
struct TraktListResult
{
    bool ok = false;
    int status = 0;

    explicit operator bool() const { return ok; }
    // A free account over its list or item limit (Trakt answers 420).
    bool accountLimit() const { return status == 420; }
    // The text for the user: the account-limit message, else `generic`.
    QString message(const QString &generic) const;
    static const char *const kAccountLimitText;
};

// The application's Trakt API v2 client: tokens of the active profile,
// device-code login, token refresh, and one operation per endpoint in use.
// No operation throws; failures give none, an empty list or false and a log
// line. Tokens are never logged.
class TraktService : public TraktAccount
{
    Q_OBJECT
public:
    static constexpr const char *kAppVersion = "lumovka-1.0";
    static constexpr int kMaxPages = 1000;
    // Trakt allows 1,000 authenticated GET requests per 5 minutes; bulk runs
    // stay within it and wait out a 429 (at most this many times per request,
    // and never longer than the longest sane Retry-After).
    static constexpr int kGetLimit = 1000;
    static constexpr std::chrono::seconds kGetWindow{300};
    static constexpr int kMaxRateLimitRetries = 3;
    static constexpr std::chrono::seconds kMaxRetryAfter{300};
    // Device polling interval bounds.
    static constexpr int kMinPollInterval = 1;
    static constexpr int kMaxPollInterval = 60;

    struct Response
    {
        int status = 0;
        QByteArray body;
        QList<QPair<QByteArray, QByteArray>> headers;
        bool networkError = false;
        QByteArray header(const QByteArray &name) const;
        bool ok() const { return status >= 200 && status < 300; }
    };

    static TraktService &instance();
    explicit TraktService(QObject *parent = nullptr);

    // TraktAccount
    void setTokens(const std::optional<QString> &accessToken, const std::optional<QString> &refreshToken) override;
    QCoro::Task<std::optional<QJsonObject>> getUserProfile() override;

    bool isAuthenticated() const override { return m_accessToken.has_value(); }

    // Device login and refresh.
    QCoro::Task<std::optional<QJsonObject>> startDeviceFlow() override;
    QCoro::Task<std::optional<QJsonObject>> pollDeviceFlow(QString deviceCode, int interval, int expiresIn) override;
    QCoro::Task<std::optional<QJsonObject>> refreshToken();

    // Writes: Sent on 2xx; see TraktWriteResult for the failure kinds.
    QCoro::Task<TraktWriteResult> markMovieWatched(QJsonArray items);
    QCoro::Task<TraktWriteResult> markEpisodeWatched(QJsonArray items);
    // Episodes nested under their show: [{"ids", "seasons": [{"number",
    // "episodes": [{"number", "watched_at"}]}]}] (see showsHistory).
    QCoro::Task<TraktWriteResult> markShowsWatched(QJsonArray shows);
    QCoro::Task<TraktWriteResult> updatePlaybackProgress(QJsonObject ids, QString kind, double percent);
    // "Watching now" (start), resumable progress (pause), a finished or
    // abandoned viewing (stop; from 80 % Trakt records a play).
    QCoro::Task<TraktWriteResult> startScrobble(QJsonObject ids, QString kind, double percent);
    QCoro::Task<TraktWriteResult> pauseScrobble(QJsonObject ids, QString kind, double percent);
    QCoro::Task<TraktWriteResult> stopScrobble(QJsonObject ids, QString kind, double percent);

    // Reads.
    QCoro::Task<std::optional<QJsonArray>> getHistory(QString kind) override;
    QCoro::Task<std::optional<QJsonArray>> getWatchlist(QString kind) override;
    QCoro::Task<std::optional<QJsonArray>> getRecommendations(QString kind) override;
    // Empty on failure; `failedStatus`, when given, becomes the failed
    // reply's status (500 for no answer), or 0 when the list was read (or
    // nothing was asked because no one is logged in).
    QCoro::Task<QJsonArray> getWatchedMovies(int *failedStatus = nullptr);
    QCoro::Task<QJsonArray> getWatchedShows(int *failedStatus = nullptr);
    QCoro::Task<QJsonArray> getPlaybackProgress(QString kind);
    // The episode's own ids ("trakt", "tmdb", ...), found through the show's
    // Trakt id, or its TMDB id when the Trakt id is not known.
    QCoro::Task<std::optional<QJsonObject>> getEpisodeIds(int episodeNumber, int seasonNumber,
                                                          std::optional<qint64> showTmdbId,
                                                          std::optional<qint64> showTraktId);
    // A show's seasons with their episodes and the episodes' own ids, in one
    // request: [{"number", "ids", "episodes": [{"season", "number", "title",
    // "ids"}]}]; none when Trakt does not answer with a list.
    QCoro::Task<std::optional<QJsonArray>> getShowSeasons(qint64 showTraktId);
    QCoro::Task<std::optional<QJsonObject>> getUserProfileByUsername(QString username);
    QCoro::Task<QJsonArray> getFriends();
    QCoro::Task<std::optional<QJsonArray>> getUserHistoryByUsername(QString username);
    QCoro::Task<std::optional<QJsonObject>> getUserWatching(QString username);
    QCoro::Task<std::optional<QString>> getShowTitleByIds(QJsonObject ids);
    QCoro::Task<QJsonArray> getLists();
    QCoro::Task<QJsonArray> getListItems(QString listId);
    QCoro::Task<TraktListResult> createList(QString name);
    QCoro::Task<bool> deleteList(QString listId);
    QCoro::Task<TraktListResult> addToList(QString listId, QJsonObject item, QString kind);
    QCoro::Task<bool> removeFromList(QString listId, QJsonObject item, QString kind);
    QCoro::Task<std::optional<QJsonObject>> searchMovieOnTrakt(QString title, std::optional<int> year);
    QCoro::Task<std::optional<QJsonObject>> searchShowOnTrakt(QString title, std::optional<int> year);
    // A title's Trakt object ({"title", "year", "ids"}) by its TMDB id; type
    // is "movie" or "show". Works logged out. `failedStatus`, when given,
    // tells none apart: the failed reply's status (500 for no answer), or 0
    // when Trakt answered and does not know the title.
    QCoro::Task<std::optional<QJsonObject>> findByTmdb(QString type, qint64 tmdbId, int *failedStatus = nullptr);
    QCoro::Task<std::optional<QJsonObject>> movieIdsByTmdb(qint64 tmdbId, int *failedStatus = nullptr);
    QCoro::Task<std::optional<QJsonObject>> showIdsByTmdb(qint64 tmdbId, int *failedStatus = nullptr);

    // Request plumbing (also used by tools): method "GET", "POST" or "DELETE";
    // path relative to the API base, or a full address.
    QCoro::Task<Response> authorizedRequest(QByteArray method, QString path,
                                            std::optional<QJsonValue> body = std::nullopt);

    static QJsonObject scrobbleBody(const QJsonObject &ids, const QString &kind, double percent);
    static QJsonObject listItemBody(const QJsonObject &item, const QString &kind);
    // One watched episode for showsHistory.
    struct EpisodePlay
    {
        QJsonObject showIds;
        int season = 0;
        int number = 0;
        QString watchedAt;
    };
    // An episode record's play: its series' ids (with the series' TMDB id)
    // and its season and number.
    static EpisodePlay episodePlay(const WatchedItem &episode, const QString &watchedAt);
    // Groups episodes by show (equal ids) and season, in the order given.
    static QJsonArray showsHistory(const QList<EpisodePlay> &plays);
    // The activation address to show and open: the server's when it is
    // https (or the configured one), otherwise the configured one.
    static QString safeActivationUrl(const QString &fromServer);
    static QString userAgent();

Q_SIGNALS:
    void refreshFinished();

private:
    QString apiUrl(const QString &path) const;
    QList<QPair<QByteArray, QByteArray>> headers() const;
    QCoro::Task<Response> sendOnce(QByteArray method, QString url, std::optional<QJsonValue> body);
    QCoro::Task<Response> sendOAuth(QString path, QJsonObject body);
    QCoro::Task<void> throttleGet();
    static std::optional<std::chrono::seconds> retryAfter(const Response &r, int fallback);
    QCoro::Task<std::optional<QJsonObject>> doRefresh();
    QCoro::Task<std::optional<QJsonArray>> getAllPages(QString path, int *status = nullptr);
    QCoro::Task<std::optional<QJsonObject>> searchOnTrakt(QString type, QString title, std::optional<int> year);
    QCoro::Task<TraktWriteResult> scrobble(QString action, QJsonObject ids, QString kind, double percent);
    QCoro::Task<TraktWriteResult> postHistory(QString key, QJsonArray items);
    QString cacheOwner() const;
    std::optional<QJsonValue> ownedCacheEntry(const QString &key) const;
    void setOwnedCacheEntry(const QString &key, const QJsonValue &value, std::chrono::seconds ttl);

    std::optional<QString> m_accessToken;
    std::optional<QString> m_refreshToken;
    bool m_refreshing = false;
    std::optional<QJsonObject> m_lastRefresh;
    QList<qint64> m_getTimes; // send times of the recent authenticated GETs
};
