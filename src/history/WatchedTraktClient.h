#pragma once

#include <QCoro/QCoroTask>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <optional>

// The outcome of a Trakt write (history, scrobble).
struct TraktWriteResult
{
    enum class Outcome {
        Sent,       // 2xx: Trakt took it
        Transient,  // offline, 5xx, 429 after its retry, 401 after a failed refresh, logged out
        Refused,    // any other 4xx: Trakt will not take it as it is
    };
    Outcome outcome = Outcome::Transient;
    int status = 0;

    bool ok() const { return outcome == Outcome::Sent; }
    static TraktWriteResult fromStatus(int status, bool networkError = false);
};

inline TraktWriteResult TraktWriteResult::fromStatus(int status, bool networkError)
{
    TraktWriteResult r;
    r.status = status;
    if (networkError || status <= 0 || status >= 500 || status == 401 || status == 408 || status == 429)
        r.outcome = Outcome::Transient;
    else if (status >= 200 && status < 300)
        r.outcome = Outcome::Sent;
    else
        r.outcome = Outcome::Refused;
    return r;
}

// What the watched service needs of the Trakt client to send its outbound
// queue. The Trakt client registers itself with the watched service when it
// is created (WatchedService::setTraktClient).
class WatchedTraktClient
{
public:
    virtual ~WatchedTraktClient() = default;
    virtual bool isAuthenticated() const = 0;
    virtual QCoro::Task<std::optional<QJsonObject>> getEpisodeIds(int episodeNumber, int seasonNumber,
                                                                  std::optional<qint64> showTmdbId,
                                                                  std::optional<QJsonValue> showTraktId) = 0;
    virtual QCoro::Task<TraktWriteResult> markMovieWatched(QJsonArray items) = 0;
    virtual QCoro::Task<TraktWriteResult> markEpisodeWatched(QJsonArray items) = 0;
    // A scrobble start: {"ids": {...}}, "movie" or "episode", percent.
    virtual QCoro::Task<TraktWriteResult> updatePlaybackProgress(QJsonObject ids, QString kind, double percent) = 0;
};
