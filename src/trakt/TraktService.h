#pragma once

#include "TraktAccount.h"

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

    bool ok() const { return outcome == Outcome::Sent; }
    static TraktWriteResult fromStatus(int status, bool networkError = false);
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
    QCoro::Task<TraktWriteResult> updatePlaybackProgress(QJsonObject ids, QString kind, double percent);
    QCoro::Task<TraktWriteResult> pauseScrobble(QJsonObject ids, QString kind, double percent);
    QCoro::Task<TraktWriteResult> stopScrobble(QJsonObject ids, QString kind, double percent);

    // Reads.
    QCoro::Task<std::optional<QJsonArray>> getHistory(QString kind) override;
    QCoro::Task<std::optional<QJsonArray>> getWatchlist(QString kind) override;
    QCoro::Task<std::optional<QJsonArray>> getRecommendations(QString kind) override;
    QCoro::Task<QJsonArray> getWatchedMovies();
    QCoro::Task<QJsonArray> getWatchedShows();
    QCoro::Task<QJsonArray> getPlaybackProgress(QString kind);
    // The episode's own ids ("trakt", "tmdb", ...), found through the show's
    // Trakt id, or its TMDB id when the Trakt id is not known.
    QCoro::Task<std::optional<QJsonObject>> getEpisodeIds(int episodeNumber, int seasonNumber,
                                                          std::optional<qint64> showTmdbId,
                                                          std::optional<qint64> showTraktId);
    QCoro::Task<std::optional<QJsonObject>> getUserProfileByUsername(QString username);
    QCoro::Task<QJsonArray> getFriends();
    QCoro::Task<std::optional<QJsonArray>> getUserHistoryByUsername(QString username);
    QCoro::Task<std::optional<QJsonObject>> getUserWatching(QString username);
    QCoro::Task<std::optional<QString>> getShowTitleByIds(QJsonObject ids);
    QCoro::Task<QJsonArray> getLists();
    QCoro::Task<QJsonArray> getListItems(QString listId);
    QCoro::Task<bool> createList(QString name);
    QCoro::Task<bool> deleteList(QString listId);
    QCoro::Task<bool> addToList(QString listId, QJsonObject item, QString kind);
    QCoro::Task<bool> removeFromList(QString listId, QJsonObject item, QString kind);
    QCoro::Task<std::optional<QJsonObject>> searchMovieOnTrakt(QString title, std::optional<int> year);
    QCoro::Task<std::optional<QJsonObject>> searchShowOnTrakt(QString title, std::optional<int> year);

    // Request plumbing (also used by tools): method "GET", "POST" or "DELETE";
    // path relative to the API base, or a full address.
    QCoro::Task<Response> authorizedRequest(QByteArray method, QString path,
                                            std::optional<QJsonValue> body = std::nullopt);

    static QJsonObject scrobbleBody(const QJsonObject &ids, const QString &kind, double percent);
    static QJsonObject listItemBody(const QJsonObject &item, const QString &kind);
    static QString userAgent();

Q_SIGNALS:
    void refreshFinished();

private:
    QString apiUrl(const QString &path) const;
    QList<QPair<QByteArray, QByteArray>> headers() const;
    QCoro::Task<Response> sendOnce(QByteArray method, QString url, std::optional<QJsonValue> body);
    QCoro::Task<Response> sendOAuth(QString path, QJsonObject body);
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
};
