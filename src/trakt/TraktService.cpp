/*
 * Talks to the Trakt web API for one account at a time: device login, token refresh, history and
 * scrobble writes, lists and library reads. Account and library calls build a path and pass it to
 * authorizedRequest, which paces reads, waits out 429 replies and repeats a request once when a
 * 401 has led to a token refresh; login and refresh themselves go through sendOAuth. Both turn a
 * failed transfer into a Response with status 500 and a network flag, so callers test the status.
 * The coroutines share the token pair, the times of recent reads and the refresh flag. Changing
 * the access token also changes which cached profile and friends records are accepted.
 */
#include "TraktService.h"

#include "AppConfig.h"
#include "Http.h"
#include "NetworkFailure.h"
#include "TraktCache.h"
#include "TraktIds.h"

#include <QCoroSignal>
#include <QCoroTimer>
#include <QCryptographicHash>
#include <QDateTime>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>
#include <cmath>

namespace {
void log(const QString &line)
{
    qInfo().noquote() << QStringLiteral("[TraktService] ") + line;
}

void logTrakt(const QString &line)
{
    qInfo().noquote() << QStringLiteral("[Trakt] ") + line;
}

// Unreadable text, an empty body and a reply that is neither object nor array come back as a null
// value. Callers can chain toObject() or toArray() on it, which then give an empty container;
// those that must tell "empty" from "not the expected shape" check isObject() or isArray() first.
QJsonValue decode(const QByteArray &body)
{
    const QJsonDocument doc = QJsonDocument::fromJson(body);
    if (doc.isObject())
        return doc.object();
    if (doc.isArray())
        return doc.array();
    return QJsonValue();
}

// One path segment built from outside text (a user name, a list id).
QString segment(const QString &text)
{
    // Percent-encoding also covers the slash and the question mark, so "a/b" becomes "a%2Fb" and
    // stays one segment instead of adding a path level or starting a query.
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

// Waits at least the given time (a coarse timer may fire a little early,
// which would break a server's Retry-After).
QCoro::Task<void> sleepAtLeast(std::chrono::milliseconds duration)
{
    QTimer timer;
    // The precise type has to be set before the start. The timer lives in the coroutine frame, so
    // it survives the suspension and is destroyed when the wait ends.
    timer.setTimerType(Qt::PreciseTimer);
    timer.setSingleShot(true);
    timer.start(duration);
    co_await timer;
}

// The first lifetime is one day, the second six hours. doRefresh uses the same values when it
// stores these records again under a new token.
constexpr auto kProfileTtl = std::chrono::seconds(86400);
constexpr auto kFriendsTtl = std::chrono::seconds(21600);
const char *const kProfileKey = "trakt_user_profile";
const char *const kFriendsKey = "trakt_friends_list";
} // namespace

// Sorts a reply into three groups. Transient means the same write may succeed later: no usable
// answer, a server error, a lost login (401), a timeout (408) or rate limiting (429). Any 2xx is
// Sent. What is left, such as 404 or 422, is Refused, because repeating the same body would get
// the same answer.
TraktWriteResult TraktWriteResult::fromStatus(int status, bool networkError)
{
    TraktWriteResult r;
    r.status = status;
    // This test comes before the 2xx one so that a failed transfer counts as Transient whatever
    // number stands in its status.
    if (networkError || status <= 0 || status >= 500 || status == 401 || status == 408 || status == 429)
        r.outcome = Outcome::Transient;
    else if (status >= 200 && status < 300)
        r.outcome = Outcome::Sent;
    else
        r.outcome = Outcome::Refused;
    return r;
}

namespace {
// Made by a plain function: GCC 12 may destroy a temporary built in a
// braced initialiser inside a coroutine twice.
TraktWriteResult notLoggedIn()
{
    TraktWriteResult r;
    r.reason = QStringLiteral("Nejste přihlášeni k Trakt");
    return r;
}

// Why a write did not go through, for the user: a failed transfer's text
// starts with its Czech reason; a 401 is what is left after the refresh of
// the login failed too.
QString failureReason(const TraktService::Response &r)
{
    if (r.networkError)
        return QString::fromUtf8(r.body).remove(QStringLiteral("Network Error: "));
    if (r.ok())
        return {};
    if (r.status == 401)
        return QStringLiteral("Přihlášení k Trakt vypršelo a nepodařilo se ho obnovit (HTTP 401)");
    return Http::statusText(r.status);
}
} // namespace

const char *const TraktListResult::kAccountLimitText =
    "Bezplatný účet Trakt dosáhl limitu seznamů nebo položek. Uvolněte místo, nebo přejděte na Trakt VIP.";

// The generic text comes from the caller, who knows which action failed. It gives way to the fixed
// text when the account limit was the cause, since the user can act on that.
QString TraktListResult::message(const QString &generic) const
{
    return accountLimit() ? QString::fromUtf8(kAccountLimitText) : generic;
}

// HTTP header names ignore case, so "retry-after" also finds "Retry-After". The first match wins,
// and a missing header gives an empty array, which the numeric callers then fail to parse and
// treat as absent.
QByteArray TraktService::Response::header(const QByteArray &name) const
{
    for (const auto &h : headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    return {};
}

TraktService &TraktService::instance()
{
    // Created on the first call and not deleted, so the object outlives whatever still refers to
    // it while the program shuts down.
    static TraktService *service = new TraktService;
    return *service;
}

TraktService::TraktService(QObject *parent) : TraktAccount(parent) {}

QString TraktService::userAgent()
{
    return QStringLiteral("Lumovka/%1").arg(QStringLiteral(LUMOVKA_VERSION));
}

// Replaces both tokens together. This has two effects elsewhere: cacheOwner changes with the
// access token, so records cached under the old one stop matching, and a refresh still in flight
// notices the different refresh token and drops its result.
void TraktService::setTokens(const std::optional<QString> &accessToken, const std::optional<QString> &refreshToken)
{
    m_accessToken = accessToken;
    m_refreshToken = refreshToken;
}

QString TraktService::apiUrl(const QString &path) const
{
    // A path that is already a full address is used as it stands, without the configured base.
    if (path.startsWith(QLatin1String("http://")) || path.startsWith(QLatin1String("https://")))
        return path;
    QString base = AppConfig::instance().traktApiBase;
    // Paths here begin with a slash, so trailing slashes of the base are removed, however many
    // there are, to avoid a double slash at the joint.
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return base + path;
}

QList<QPair<QByteArray, QByteArray>> TraktService::headers() const
{
    QList<QPair<QByteArray, QByteArray>> h{
        {"Content-Type", "application/json"},
        {"trakt-api-version", "2"},
        {"trakt-api-key", AppConfig::instance().traktClientId.toUtf8()},
    };
    // The token is read at the moment of the call. sendOnce builds the headers anew for each
    // attempt, which is how the repeat after a refresh carries the new token. Without a token the
    // request goes out with the client key alone.
    if (m_accessToken)
        h.append({"Authorization", "Bearer " + m_accessToken->toUtf8()});
    h.append({"User-Agent", userAgent().toUtf8()});
    return h;
}

// Makes one attempt, with no pacing and no retry. An HTTP error status is returned like any other
// reply; a transfer that failed is thrown, and authorizedRequest catches it. The arguments are
// taken by value because they must live on in the coroutine frame while the reply is awaited.
QCoro::Task<TraktService::Response> TraktService::sendOnce(QByteArray method, QString url,
                                                           std::optional<QJsonValue> body)
{
    QNetworkRequest request{QUrl(url)};
    for (const auto &h : headers())
        request.setRawHeader(h.first, h.second);
    Http::Method m = Http::Method::Get;
    QByteArray payload;
    if (method == "POST") {
        m = Http::Method::Post;
        // A JSON document holds either an array or an object, so the two kinds need separate
        // construction. A POST without a body sends an empty payload.
        if (body)
            payload = body->isArray() ? QJsonDocument(body->toArray()).toJson(QJsonDocument::Compact)
                                      : QJsonDocument(body->toObject()).toJson(QJsonDocument::Compact);
    } else if (method == "DELETE") {
        m = Http::Method::Delete;
    }
    const Http::Reply reply = co_await Http::send(m, request, payload);
    if (reply.networkFailed())
        throw std::runtime_error(reply.errorString.toStdString());
    co_return Response{reply.status, reply.body, reply.headers, false};
}

// Reads the header as whole seconds: "30" gives 30. A missing, negative or non-numeric value, a
// date for example, gives the caller's fallback. An empty result is different from the fallback
// and means that the caller should stop retrying.
std::optional<std::chrono::seconds> TraktService::retryAfter(const Response &r, int fallback)
{
    bool ok = false;
    const qint64 seconds = QString::fromLatin1(r.header("retry-after")).trimmed().toLongLong(&ok);
    if (!ok || seconds < 0)
        return std::chrono::seconds(fallback);
    // A wait beyond any real rate window is not waited out.
    if (seconds > kMaxRetryAfter.count())
        return std::nullopt;
    return std::chrono::seconds(seconds);
}

// A sliding window over the times of recent reads, oldest first. It returns once the current read
// fits under the limit and has been recorded, so a caller must send one request for each call it
// makes here.
QCoro::Task<void> TraktService::throttleGet()
{
    const qint64 window = std::chrono::duration_cast<std::chrono::milliseconds>(kGetWindow).count();
    // The count is taken again after each sleep, because several coroutines may have waited for
    // the same slot and another may have claimed it first. Nothing is awaited between the size
    // test and the append, so no other coroutine of the same thread can slip in between them.
    for (;;) {
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        while (!m_getTimes.isEmpty() && m_getTimes.first() <= now - window)
            m_getTimes.removeFirst();
        if (m_getTimes.size() < kGetLimit) {
            m_getTimes.append(now);
            co_return;
        }
        // The time until the oldest entry leaves the window, plus one millisecond. With a window
        // of 300000 ms, an oldest entry at 1000 and the clock at 200000, the wait is 101001 ms; at
        // 301001 the cutoff is 1001 and the entry is dropped.
        const qint64 wait = m_getTimes.first() + window - now + 1;
        log(QStringLiteral("%1 requests in 5 minutes: waiting %2 ms").arg(kGetLimit).arg(wait));
        co_await sleepAtLeast(std::chrono::milliseconds(wait));
    }
}

// The common path for calls made with the account's headers. It does not let transfer errors
// escape as exceptions, and the Response it returns can still be a 429 or a 401 when the retries
// or the refresh did not help.
QCoro::Task<TraktService::Response> TraktService::authorizedRequest(QByteArray method, QString path,
                                                                    std::optional<QJsonValue> body)
{
    // A method other than POST and DELETE is sent as GET, and below a body is kept for POST alone.
    // The later comparisons with "GET" rely on this normalisation.
    if (method != "POST" && method != "DELETE")
        method = "GET";
    if (method != "POST")
        body.reset();
    const QString url = apiUrl(path);
    try {
        log(QStringLiteral("Request: %1 %2").arg(QString::fromLatin1(method), url));
        // Pacing covers reads made while logged in; writes and anonymous lookups go straight out.
        if (method == "GET" && isAuthenticated())
            co_await throttleGet();
        Response response = co_await sendOnce(method, url, body);
        log(QStringLiteral("Response: %1 for %2").arg(response.status).arg(url));
        // A 429 is waited out and retried a few times: a bulk run must not
        // lose what it reads to a busy moment.
        for (int retry = 0; response.status == 429 && retry < kMaxRateLimitRetries; ++retry) {
            // A 429 without a readable wait is retried after one second. Leaving the loop early
            // keeps the 429 in the response, so the caller sees the rate limit as the final
            // status.
            const std::optional<std::chrono::seconds> wait = retryAfter(response, 1);
            if (!wait) {
                log(QStringLiteral("429 Too Many Requests at %1 with an unreasonable Retry-After; giving up").arg(url));
                break;
            }
            log(QStringLiteral("429 Too Many Requests at %1. Waiting %2s before retry...").arg(url).arg(wait->count()));
            co_await sleepAtLeast(*wait);
            // A retry is a further request to the server, so it takes its own place in the window.
            if (method == "GET" && isAuthenticated())
                co_await throttleGet();
            response = co_await sendOnce(method, url, body);
            log(QStringLiteral("Retry Response: %1 for %2").arg(response.status).arg(url));
        }
        // This runs once and not in a loop: if the repeated request meets a 401 again, that reply
        // goes back to the caller instead of starting another refresh. It comes after the 429
        // handling because a retried request may be the one that reports the expired login.
        if (response.status == 401) {
            log(QStringLiteral("401 Unauthorized at %1. Attempting refresh...").arg(url));
            const std::optional<QJsonObject> refreshed = co_await refreshToken();
            if (!refreshed) {
                log(QStringLiteral("Refresh failed. Returning 401."));
                co_return response;
            }
            log(QStringLiteral("Refresh successful. Retrying request..."));
            response = co_await sendOnce(method, url, body);
        }
        co_return response;
    } catch (const std::exception &e) {
        const QString error = QString::fromUtf8(e.what());
        log(QStringLiteral("Network Error: ") + error);
        // The status 500 makes a plain status test fail, and the last flag tells a broken
        // connection from a real server error. failureReason shows the body text to the user.
        co_return Response{500, ("Network Error: " + error).toUtf8(), {}, true};
    }
}

// Used for login and refresh instead of authorizedRequest. These calls carry neither the bearer
// token nor the API key headers, and a 401 here must not trigger a refresh: the refresh itself is
// sent this way and would end up waiting for its own end.
QCoro::Task<TraktService::Response> TraktService::sendOAuth(QString path, QJsonObject body)
{
    QNetworkRequest request{QUrl(apiUrl(path))};
    request.setRawHeader("Content-Type", "application/json");
    request.setRawHeader("User-Agent", userAgent().toUtf8());
    const Http::Reply reply =
        co_await Http::send(Http::Method::Post, request, QJsonDocument(body).toJson(QJsonDocument::Compact));
    if (reply.networkFailed()) {
        log(QStringLiteral("Network Error: ") + reply.errorString);
        co_return Response{500, ("Network Error: " + reply.errorString).toUtf8(), {}, true};
    }
    co_return Response{reply.status, reply.body, reply.headers, false};
}

// ---------------------------------------------------------------------------
// Device login and refresh

QCoro::Task<std::optional<QJsonObject>> TraktService::startDeviceFlow()
{
    QJsonObject body;
    body.insert(QStringLiteral("client_id"), AppConfig::instance().traktClientId);
    const Response r = co_await sendOAuth(QString::fromLatin1("/oauth/device/code"), body);
    if (r.status != 200) {
        log(QStringLiteral("Device code request failed: %1").arg(r.status));
        co_return std::nullopt;
    }
    // The server's object is passed on whole, with the codes and timings that the login needs; the
    // address shown to the user is the one field that may be replaced.
    QJsonObject reply = decode(r.body).toObject();
    const QString url = reply.value(QStringLiteral("verification_url")).toString();
    const QString safe = safeActivationUrl(url);
    if (safe != url) {
        log(QStringLiteral("Device activation address refused; showing the configured one"));
        reply.insert(QStringLiteral("verification_url"), safe);
    }
    co_return reply;
}

// Chooses the address to show to the user. The server's one is kept if it equals the configured
// one, or if it parses strictly, uses https, names a host and has no user info; text in front of
// an "@" could make one host look like another. An empty or malformed address yields the
// configured one.
QString TraktService::safeActivationUrl(const QString &fromServer)
{
    const QString configured = AppConfig::instance().traktActivationUrl;
    const QUrl url(fromServer, QUrl::StrictMode);
    if (fromServer == configured
        || (url.isValid() && url.scheme() == QLatin1String("https") && !url.host().isEmpty() && url.userInfo().isEmpty()))
        return fromServer;
    return configured;
}

// Asks until the user has approved the code, the server ends the login or the code expires. The
// result is the token reply as received; this method does not store the tokens, so the caller has
// to hand them to setTokens.
QCoro::Task<std::optional<QJsonObject>> TraktService::pollDeviceFlow(QString deviceCode, int interval, int expiresIn)
{
    // An interval of 0 (or a huge one) from the server is no reason to
    // hammer it or to stall.
    interval = std::clamp(interval, kMinPollInterval, kMaxPollInterval);
    // A monotonic timer, so a change of the system clock during the login neither shortens nor
    // prolongs it.
    QElapsedTimer elapsed;
    elapsed.start();
    QJsonObject body;
    body.insert(QStringLiteral("code"), deviceCode);
    body.insert(QStringLiteral("client_id"), AppConfig::instance().traktClientId);
    body.insert(QStringLiteral("client_secret"), AppConfig::instance().traktClientSecret);
    // The age is checked before each request and the pause comes at the end of the loop. The first
    // request therefore goes out at once, and a pause that runs past the expiry is followed by the
    // exit, not by one more request.
    while (elapsed.elapsed() / 1000 < expiresIn) {
        const Response r = co_await sendOAuth(QString::fromLatin1("/oauth/device/token"), body);
        if (r.status == 200)
            co_return decode(r.body).toObject();
        if (r.status == 429) {
            // "Slow down": keep polling, less often.
            interval = std::min(interval * 2, kMaxPollInterval);
            log(QStringLiteral("Device polling too fast; polling every %1 s").arg(interval));
        } else if (r.status != 400) {
            log(QStringLiteral("Device authorization ended: %1").arg(r.status));
            co_return std::nullopt;
        }
        co_await sleepAtLeast(std::chrono::seconds(interval));
    }
    log(QStringLiteral("Device code expired"));
    co_return std::nullopt;
}

// Makes sure that one refresh runs at a time. The first caller does the work through doRefresh;
// those arriving meanwhile wait for the signal and take the same result, a failure included. An
// empty result means that the old tokens are still in place or that the account was changed.
QCoro::Task<std::optional<QJsonObject>> TraktService::refreshToken()
{
    if (!m_refreshToken)
        co_return std::nullopt;
    // Requests that meet a 401 while a refresh is under way share it: Trakt
    // accepts each refresh token once.
    if (m_refreshing) {
        co_await qCoro(this, &TraktService::refreshFinished);
        // Every waiter gets its own copy (co_return of a member moves from it).
        co_return std::optional<QJsonObject>(m_lastRefresh);
    }
    // Set before the first suspension, so that a caller arriving during the request finds it and
    // waits.
    m_refreshing = true;
    std::optional<QJsonObject> result;
    try {
        result = co_await doRefresh();
    } catch (...) {
        result.reset();
    }
    // The order matters. Waiters resume on the signal and read m_lastRefresh, so the result has to
    // be stored first, and the flag has to be down in case one of them needs a new refresh.
    m_refreshing = false;
    m_lastRefresh = result;
    Q_EMIT refreshFinished();
    co_return result;
}

// Expects a refresh token to be present, which refreshToken checks first. On success it installs
// the new pair, carries the cached records over and announces the change; on failure the tokens
// stay as they are.
QCoro::Task<std::optional<QJsonObject>> TraktService::doRefresh()
{
    // A copy, because setTokens may replace the member while the request is awaited. It is
    // compared with the member afterwards.
    const QString usedRefreshToken = *m_refreshToken;
    QJsonObject body;
    body.insert(QStringLiteral("refresh_token"), usedRefreshToken);
    body.insert(QStringLiteral("client_id"), AppConfig::instance().traktClientId);
    body.insert(QStringLiteral("client_secret"), AppConfig::instance().traktClientSecret);
    // Trakt requires the registered redirect address on a refresh as well.
    body.insert(QStringLiteral("redirect_uri"), AppConfig::instance().traktRedirectUri);
    body.insert(QStringLiteral("grant_type"), QStringLiteral("refresh_token"));
    Response r = co_await sendOAuth(QString::fromLatin1("/oauth/token"), body);
    if (r.status == 429) {
        // One retry, with two seconds as the fallback wait. If the requested wait is too long, the
        // 429 stays in the response and the status check below reports a failure.
        if (const std::optional<std::chrono::seconds> wait = retryAfter(r, 2)) {
            log(QStringLiteral("429 at oauth/token. Waiting %1s...").arg(wait->count()));
            co_await sleepAtLeast(*wait);
            r = co_await sendOAuth(QString::fromLatin1("/oauth/token"), body);
        }
    }
    if (r.status != 200) {
        log(QStringLiteral("Token refresh failed: %1").arg(r.status));
        co_return std::nullopt;
    }
    const QJsonObject reply = decode(r.body).toObject();
    // A logout counts as well: an empty optional is unequal to the token that was used.
    if (m_refreshToken != usedRefreshToken) {
        // Another profile's tokens were set meanwhile; these belong to the
        // previous one and must not replace them.
        log(QStringLiteral("Token refresh finished after a profile change; result dropped"));
        co_return std::nullopt;
    }
    const QString access = reply.value(QStringLiteral("access_token")).toString();
    const QString refresh = reply.value(QStringLiteral("refresh_token")).toString();
    // Both records must be read before setTokens. Their owner mark is derived from the old access
    // token, so after the switch ownedCacheEntry would no longer accept them.
    const std::optional<QJsonValue> friends = ownedCacheEntry(QString::fromLatin1(kFriendsKey));
    const std::optional<QJsonValue> profile = ownedCacheEntry(QString::fromLatin1(kProfileKey));
    setTokens(access, refresh);
    // The same account: its cached replies stay valid under the new token.
    if (profile)
        setOwnedCacheEntry(QString::fromLatin1(kProfileKey), *profile, kProfileTtl);
    if (friends)
        setOwnedCacheEntry(QString::fromLatin1(kFriendsKey), *friends, kFriendsTtl);
    QJsonObject event;
    event.insert(QStringLiteral("access_token"), access);
    event.insert(QStringLiteral("refresh_token"), refresh);
    // Sent after the new tokens are installed, so a listener that makes a request at once already
    // uses them.
    Q_EMIT tokenRefreshed(event);
    co_return reply;
}

// ---------------------------------------------------------------------------
// Cached replies belong to the account whose token fetched them, so a
// profile switch never shows (or binds a new profile to) another account's
// user record. The owner is a short one-way fingerprint of the token.

QString TraktService::cacheOwner() const
{
    if (!m_accessToken)
        return {};
    // The first 16 hex digits of the SHA-256 hash, which is 64 bits: enough to tell accounts
    // apart, and the token itself does not reach the cache. The fixed prefix keeps the value
    // different from a plain hash of the token.
    return QString::fromLatin1(
        QCryptographicHash::hash("lumovka-trakt-cache:" + m_accessToken->toUtf8(), QCryptographicHash::Sha256)
            .toHex()
            .left(16));
}

std::optional<QJsonValue> TraktService::ownedCacheEntry(const QString &key) const
{
    // The mark is kept in a second entry under the same key with "_owner" added. Without a token
    // the current owner is empty and nothing matches, so a logged-out user gets no cached record.
    const std::optional<QJsonValue> owner = TraktCache::get(key + QStringLiteral("_owner"));
    if (!owner || cacheOwner().isEmpty() || owner->toString() != cacheOwner())
        return std::nullopt;
    return TraktCache::get(key);
}

// Writes the value and its owner mark with the same lifetime. The mark comes from the token in
// force at this moment, so a record has to be stored while its account is the active one.
void TraktService::setOwnedCacheEntry(const QString &key, const QJsonValue &value, std::chrono::seconds ttl)
{
    TraktCache::set(key, value, ttl);
    TraktCache::set(key + QStringLiteral("_owner"), cacheOwner(), ttl);
}

// ---------------------------------------------------------------------------
// Writes

QCoro::Task<TraktWriteResult> TraktService::postHistory(QString key, QJsonArray items)
{
    if (!isAuthenticated())
        co_return notLoggedIn();
    QJsonObject body;
    body.insert(key, items);
    const Response r = co_await authorizedRequest("POST", QString::fromLatin1("/sync/history"), QJsonValue(body));
    TraktWriteResult result = TraktWriteResult::fromStatus(r.status, r.networkError);
    result.reason = failureReason(r);
    if (result.ok()) {
        // Trakt answers 201 even when it recognised none of the items.
        const QJsonObject reply = decode(r.body).toObject();
        const QJsonObject added = reply.value(QStringLiteral("added")).toObject();
        const QJsonObject notFound = reply.value(QStringLiteral("not_found")).toObject();
        int addedCount = 0;
        for (auto it = added.begin(); it != added.end(); ++it)
            addedCount += it->toInt();
        bool anyNotFound = false;
        for (auto it = notFound.begin(); it != notFound.end(); ++it)
            anyNotFound = anyNotFound || !it->toArray().isEmpty();
        // The result is turned around only when the reply has counts, they add up to zero and
        // something is listed as not found. For example, added {"movies": 0} with one entry under
        // not_found is Refused, while {"movies": 1} with one entry not found stays Sent. Without
        // this a caller would take the unknown titles as recorded.
        if (!added.isEmpty() && addedCount == 0 && anyNotFound) {
            log(QStringLiteral("sync/history: Trakt knows none of the %1 %2").arg(items.size()).arg(key));
            result.outcome = TraktWriteResult::Outcome::Refused;
            result.reason = QStringLiteral("Trakt tyto tituly nezná");
        }
    } else {
        log(QStringLiteral("sync/history failed: %1").arg(r.status));
    }
    co_return result;
}

QCoro::Task<TraktWriteResult> TraktService::markMovieWatched(QJsonArray items)
{
    co_return co_await postHistory(QString::fromLatin1("movies"), items);
}

QCoro::Task<TraktWriteResult> TraktService::markEpisodeWatched(QJsonArray items)
{
    co_return co_await postHistory(QString::fromLatin1("episodes"), items);
}

QCoro::Task<TraktWriteResult> TraktService::markShowsWatched(QJsonArray shows)
{
    co_return co_await postHistory(QString::fromLatin1("shows"), shows);
}

// Turns one watched item into the flat form that showsHistory groups. The item's traktIds are used
// as the ids of the show, and a known TMDB id of the show replaces the "tmdb" value among them. A
// missing season or episode number becomes 0.
TraktService::EpisodePlay TraktService::episodePlay(const WatchedItem &episode, const QString &watchedAt)
{
    QJsonObject showIds = episode.traktIds.value_or(QJsonObject());
    if (episode.showTmdbId)
        showIds.insert(QStringLiteral("tmdb"), *episode.showTmdbId);
    return EpisodePlay{showIds, episode.seasonNumber.value_or(0), episode.episodeNumber.value_or(0), watchedAt};
}

// Groups flat plays by show and then by season, in order of first appearance. Plays of show A at
// 1x01, 1x02 and 2x01 and of show B at 1x01 give two entries: A with season 1 (episodes 1 and 2)
// and season 2 (episode 1), and B with season 1. Two plays of the same episode are both kept, each
// with its own time.
QJsonArray TraktService::showsHistory(const QList<EpisodePlay> &plays)
{
    // Trakt matches an entry of "episodes" by that episode's own ids only, so
    // episodes known by their show go nested under it, by season and number.
    QList<QJsonObject> showIds;
    using Seasons = QList<std::pair<int, QJsonArray>>;
    // Runs parallel to showIds: the same index means the same show, so both lists must grow
    // together.
    QList<Seasons> seasons;
    for (const EpisodePlay &play : plays) {
        // The id objects are compared as a whole. Plays of one show whose ids are not identical,
        // say one with a TMDB id and one without, form separate entries.
        qsizetype show = showIds.indexOf(play.showIds);
        if (show < 0) {
            showIds.append(play.showIds);
            seasons.append(Seasons());
            show = showIds.size() - 1;
        }
        auto &showSeasons = seasons[show];
        auto season = std::find_if(showSeasons.begin(), showSeasons.end(),
                                   [&](const auto &s) { return s.first == play.season; });
        if (season == showSeasons.end()) {
            showSeasons.append(std::make_pair(play.season, QJsonArray()));
            // Appending may move the list's storage, so the iterator is taken again instead of
            // reusing the old end.
            season = showSeasons.end() - 1;
        }
        season->second.append(QJsonObject{{QLatin1String("number"), play.number},
                                          {QLatin1String("watched_at"), play.watchedAt}});
    }
    QJsonArray out;
    for (qsizetype i = 0; i < showIds.size(); ++i) {
        QJsonArray seasonArray;
        for (const auto &[number, episodes] : std::as_const(seasons[i]))
            seasonArray.append(QJsonObject{{QLatin1String("number"), number}, {QLatin1String("episodes"), episodes}});
        out.append(QJsonObject{{QLatin1String("ids"), showIds[i]}, {QLatin1String("seasons"), seasonArray}});
    }
    return out;
}

QJsonObject TraktService::scrobbleBody(const QJsonObject &ids, const QString &kind, double percent)
{
    QJsonObject body;
    body.insert(kind, ids);
    // Keeps the progress within 1 to 100: 0.3 becomes 1 and 104 becomes 100. NaN is caught first
    // because clamp would let it through and JSON has no such number; it can arise from dividing
    // by an unknown duration.
    body.insert(QStringLiteral("progress"), std::isnan(percent) ? 1.0 : std::clamp(percent, 1.0, 100.0));
    body.insert(QStringLiteral("app_version"), QString::fromLatin1(kAppVersion));
    body.insert(QStringLiteral("app_date"), QDateTime::currentDateTimeUtc().date().toString(Qt::ISODate));
    return body;
}

// Shared by start, pause and stop, with the action as the last part of the path. The kind is the
// key under which the ids are placed in the body, so it must be the word that Trakt uses there.
QCoro::Task<TraktWriteResult> TraktService::scrobble(QString action, QJsonObject ids, QString kind, double percent)
{
    if (!isAuthenticated())
        co_return notLoggedIn();
    const QJsonObject body = scrobbleBody(ids, kind, percent);
    const Response r = co_await authorizedRequest("POST", QStringLiteral("/scrobble/") + action, QJsonValue(body));
    TraktWriteResult result = TraktWriteResult::fromStatus(r.status, r.networkError);
    result.reason = failureReason(r);
    // 409 on a stop: Trakt recorded this play a moment ago.
    if (r.status == 409 && action == QLatin1String("stop"))
        result.outcome = TraktWriteResult::Outcome::Sent;
    if (!result.ok())
        log(QStringLiteral("scrobble/%1 EXCEPTION: HTTP %2").arg(action).arg(r.status));
    co_return result;
}

QCoro::Task<TraktWriteResult> TraktService::updatePlaybackProgress(QJsonObject ids, QString kind, double percent)
{
    // Progress is reported by sending "start" again with the new percentage, so the request is the
    // same as that of startScrobble.
    co_return co_await scrobble(QString::fromLatin1("start"), ids, kind, percent);
}

QCoro::Task<TraktWriteResult> TraktService::startScrobble(QJsonObject ids, QString kind, double percent)
{
    co_return co_await scrobble(QString::fromLatin1("start"), ids, kind, percent);
}

QCoro::Task<TraktWriteResult> TraktService::pauseScrobble(QJsonObject ids, QString kind, double percent)
{
    co_return co_await scrobble(QString::fromLatin1("pause"), ids, kind, percent);
}

QCoro::Task<TraktWriteResult> TraktService::stopScrobble(QJsonObject ids, QString kind, double percent)
{
    co_return co_await scrobble(QString::fromLatin1("stop"), ids, kind, percent);
}

// ---------------------------------------------------------------------------
// Reads

QCoro::Task<std::optional<QJsonArray>> TraktService::getAllPages(QString path, int *status)
{
    // Trakt pages its collections (X-Pagination-Page-Count); a page is at
    // most a few hundred items whatever "limit" asks for.
    const QChar sep = path.contains(QLatin1Char('?')) ? QLatin1Char('&') : QLatin1Char('?');
    Response r = co_await authorizedRequest("GET", path);
    if (status)
        *status = r.status;
    if (r.status != 200)
        co_return std::nullopt;
    QJsonArray all = decode(r.body).toArray();
    bool ok = false;
    // The page count is capped by kMaxPages. A missing or unreadable header means that the reply
    // was not paged and the first page is everything; a count of 0 or 1 skips the loop below.
    const int pages = std::min(int(r.header("X-Pagination-Page-Count").toInt(&ok)), kMaxPages);
    if (!ok)
        co_return all;
    for (int page = 2; page <= pages; ++page) {
        r = co_await authorizedRequest("GET", path + sep + QStringLiteral("page=%1").arg(page));
        if (r.status != 200) {
            // A partial collection would look complete to the caller.
            if (status)
                *status = r.status;
            co_return std::nullopt;
        }
        const QJsonArray more = decode(r.body).toArray();
        for (const QJsonValue &v : more)
            all.append(v);
    }
    co_return all;
}

// Reads a single page of up to 50 entries and does not follow further pages. An empty optional
// stands for a missing login or a failed request, an empty array for a history without entries.
QCoro::Task<std::optional<QJsonArray>> TraktService::getHistory(QString kind)
{
    if (!isAuthenticated())
        co_return std::nullopt;
    const Response r =
        co_await authorizedRequest("GET", QStringLiteral("/sync/history/%1?limit=50").arg(segment(kind)));
    if (r.status != 200) {
        log(QStringLiteral("getHistory failed: %1 %2").arg(r.status).arg(QString::fromUtf8(r.body)));
        co_return std::nullopt;
    }
    co_return decode(r.body).toArray();
}

QCoro::Task<std::optional<QJsonArray>> TraktService::getWatchlist(QString kind)
{
    if (!isAuthenticated())
        co_return std::nullopt;
    const Response r =
        co_await authorizedRequest("GET", QStringLiteral("/sync/watchlist/%1?limit=50").arg(segment(kind)));
    if (r.status != 200) {
        log(QStringLiteral("getWatchlist failed: %1 %2").arg(r.status).arg(QString::fromUtf8(r.body)));
        co_return std::nullopt;
    }
    co_return decode(r.body).toArray();
}

QCoro::Task<std::optional<QJsonArray>> TraktService::getRecommendations(QString kind)
{
    if (!isAuthenticated())
        co_return std::nullopt;
    const Response r =
        co_await authorizedRequest("GET", QStringLiteral("/recommendations/%1?limit=50").arg(segment(kind)));
    if (r.status != 200)
        co_return std::nullopt;
    co_return decode(r.body).toArray();
}

// The return value alone cannot tell an empty library from a failure, since both give an empty
// array. A caller that must not mistake one for the other, for example before removing local
// entries, has to look at failedStatus: 0 means that no request failed, which includes the case
// without a login.
QCoro::Task<QJsonArray> TraktService::getWatchedMovies(int *failedStatus)
{
    if (failedStatus)
        *failedStatus = 0;
    if (!isAuthenticated())
        co_return QJsonArray();
    int status = 0;
    const std::optional<QJsonArray> list = co_await getAllPages(QString::fromLatin1("/sync/watched/movies?limit=1000"), &status);
    if (!list) {
        logTrakt(QStringLiteral("getWatchedMovies EXCEPTION: HTTP %1").arg(status));
        if (failedStatus)
            *failedStatus = status != 0 ? status : 500;
    }
    co_return list.value_or(QJsonArray());
}

QCoro::Task<QJsonArray> TraktService::getWatchedShows(int *failedStatus)
{
    if (failedStatus)
        *failedStatus = 0;
    if (!isAuthenticated())
        co_return QJsonArray();
    int status = 0;
    // Failures are reported in the same way as in getWatchedMovies. The query asks for specials as
    // well, so a caller has to expect them beside the numbered seasons.
    const std::optional<QJsonArray> list = co_await getAllPages(
        QString::fromLatin1("/sync/watched/shows?extended=progress&specials=true&limit=1000"), &status);
    if (!list) {
        logTrakt(QStringLiteral("getWatchedShows EXCEPTION: HTTP %1").arg(status));
        if (failedStatus)
            *failedStatus = status != 0 ? status : 500;
    }
    co_return list.value_or(QJsonArray());
}

// A failure is logged and then looks like an empty list to the caller, since there is no status
// argument here.
QCoro::Task<QJsonArray> TraktService::getPlaybackProgress(QString kind)
{
    if (!isAuthenticated())
        co_return QJsonArray();
    int status = 0;
    const std::optional<QJsonArray> list = co_await getAllPages(QStringLiteral("/sync/playback/") + segment(kind), &status);
    if (!list)
        logTrakt(QStringLiteral("getPlaybackProgress EXCEPTION: HTTP %1").arg(status));
    co_return list.value_or(QJsonArray());
}

// Finds the ids of one episode by its place in a show. The Trakt id of the show is used if given;
// otherwise it is looked up by the TMDB id, which costs one more request. Mind the argument order:
// the episode number comes before the season number, while the path has the season first.
QCoro::Task<std::optional<QJsonObject>> TraktService::getEpisodeIds(int episodeNumber, int seasonNumber,
                                                                    std::optional<qint64> showTmdbId,
                                                                    std::optional<qint64> showTraktId)
{
    if (!isAuthenticated())
        co_return std::nullopt;
    std::optional<qint64> traktId = showTraktId;
    if (!traktId && showTmdbId) {
        if (const std::optional<QJsonObject> show = co_await findByTmdb(QString::fromLatin1("show"), *showTmdbId))
            traktId = TraktIds(show->value(QStringLiteral("ids")).toObject()).trakt();
    }
    if (!traktId)
        co_return std::nullopt;
    const Response r = co_await authorizedRequest(
        "GET", QStringLiteral("/shows/%1/seasons/%2/episodes/%3?extended=full")
                   .arg(*traktId)
                   .arg(seasonNumber)
                   .arg(episodeNumber));
    if (r.status != 200 || r.body.trimmed().isEmpty())
        co_return std::nullopt;
    const QJsonValue ids = decode(r.body).toObject().value(QStringLiteral("ids"));
    // The check keeps a reply without ids from being returned as an empty object, which a caller
    // could take for a successful lookup.
    if (!ids.isObject())
        co_return std::nullopt;
    co_return ids.toObject();
}

QCoro::Task<std::optional<QJsonArray>> TraktService::getShowSeasons(qint64 showTraktId)
{
    if (!isAuthenticated())
        co_return std::nullopt;
    const Response r =
        co_await authorizedRequest("GET", QStringLiteral("/shows/%1/seasons?extended=episodes").arg(showTraktId));
    const QJsonValue seasons = r.status == 200 ? decode(r.body) : QJsonValue();
    // One test covers both kinds of failure: a wrong status was replaced by a null value above,
    // and a body that is not an array fails here too.
    if (!seasons.isArray()) {
        log(QStringLiteral("getShowSeasons failed: %1 for show %2").arg(r.status).arg(showTraktId));
        co_return std::nullopt;
    }
    co_return seasons.toArray();
}

QCoro::Task<std::optional<QJsonObject>> TraktService::getUserProfile()
{
    if (const std::optional<QJsonValue> cached = ownedCacheEntry(QString::fromLatin1(kProfileKey));
        cached && cached->isObject())
        co_return cached->toObject();
    if (!isAuthenticated())
        co_return std::nullopt;
    const Response r = co_await authorizedRequest("GET", QString::fromLatin1("/users/me?extended=full"));
    if (r.status != 200)
        co_return std::nullopt;
    const QJsonObject profile = decode(r.body).toObject();
    setOwnedCacheEntry(QString::fromLatin1(kProfileKey), profile, kProfileTtl);
    co_return profile;
}

QCoro::Task<std::optional<QJsonObject>> TraktService::getUserProfileByUsername(QString username)
{
    if (!isAuthenticated())
        co_return std::nullopt;
    const Response r =
        co_await authorizedRequest("GET", QStringLiteral("/users/%1?extended=full").arg(segment(username)));
    if (r.status != 200)
        co_return std::nullopt;
    const QJsonValue v = decode(r.body);
    if (!v.isObject())
        co_return std::nullopt;
    co_return v.toObject();
}

// The friends list has short user records, so a full profile is fetched for each friend and put in
// place of the short one. This takes one request after another, each counted by the read limit: 30
// friends with user names mean 31 requests. The finished list is cached to avoid repeating that.
QCoro::Task<QJsonArray> TraktService::getFriends()
{
    if (const std::optional<QJsonValue> cached = ownedCacheEntry(QString::fromLatin1(kFriendsKey));
        cached && cached->isArray())
        co_return cached->toArray();
    if (!isAuthenticated())
        co_return QJsonArray();
    const Response r = co_await authorizedRequest("GET", QString::fromLatin1("/users/me/friends"));
    if (r.status != 200)
        co_return QJsonArray();
    QJsonArray enriched;
    for (const QJsonValue &v : decode(r.body).toArray()) {
        QJsonObject element = v.toObject();
        const QString username =
            element.value(QStringLiteral("user")).toObject().value(QStringLiteral("username")).toString();
        if (!username.isEmpty()) {
            const std::optional<QJsonObject> full = co_await getUserProfileByUsername(username);
            // A friend whose profile could not be read keeps the short record instead of dropping
            // out of the list.
            if (full)
                element.insert(QStringLiteral("user"), *full);
        }
        // An entry that is not an object is passed on unchanged; otherwise it would turn into an
        // empty object.
        enriched.append(v.isObject() ? QJsonValue(element) : v);
    }
    setOwnedCacheEntry(QString::fromLatin1(kFriendsKey), enriched, kFriendsTtl);
    co_return enriched;
}

QCoro::Task<std::optional<QJsonArray>> TraktService::getUserHistoryByUsername(QString username)
{
    if (!isAuthenticated())
        co_return std::nullopt;
    // One entry is enough to show what the user watched last, since Trakt lists history from the
    // newest.
    const Response r =
        co_await authorizedRequest("GET", QStringLiteral("/users/%1/history?limit=1").arg(segment(username)));
    if (r.status != 200)
        co_return std::nullopt;
    co_return decode(r.body).toArray();
}

QCoro::Task<std::optional<QJsonObject>> TraktService::getUserWatching(QString username)
{
    if (!isAuthenticated())
        co_return std::nullopt;
    const Response r = co_await authorizedRequest("GET", QStringLiteral("/users/%1/watching").arg(segment(username)));
    // Trakt answers 204 without a body when the user is not watching anything. The empty result
    // therefore covers both that case and a failed request.
    if (r.status != 200 || r.body.trimmed().isEmpty())
        co_return std::nullopt;
    const QJsonObject o = decode(r.body).toObject();
    if (o.isEmpty())
        co_return std::nullopt;
    co_return o;
}

// Prefers the Trakt id, which leads straight to the show. With a TMDB id alone, the search reply
// already contains the title, so no second request is made. Ids with neither of the two give no
// title.
QCoro::Task<std::optional<QString>> TraktService::getShowTitleByIds(QJsonObject ids)
{
    QString path;
    const TraktIds known(ids);
    if (const std::optional<qint64> trakt = known.trakt())
        path = QStringLiteral("/shows/%1?extended=full").arg(*trakt);
    else if (const std::optional<qint64> tmdb = known.tmdb()) {
        const std::optional<QJsonObject> show = co_await findByTmdb(QString::fromLatin1("show"), *tmdb);
        const QJsonValue title = show ? show->value(QStringLiteral("title")) : QJsonValue();
        if (!title.isString())
            co_return std::nullopt;
        co_return title.toString();
    } else {
        co_return std::nullopt;
    }
    const Response r = co_await authorizedRequest("GET", path);
    if (r.status != 200)
        co_return std::nullopt;
    const QJsonValue title = decode(r.body).toObject().value(QStringLiteral("title"));
    if (!title.isString())
        co_return std::nullopt;
    co_return title.toString();
}

QCoro::Task<QJsonArray> TraktService::getLists()
{
    if (!isAuthenticated())
        co_return QJsonArray();
    // A failed page gives an empty array, so the caller cannot tell it from an account without
    // lists.
    const std::optional<QJsonArray> lists = co_await getAllPages(QString::fromLatin1("/users/me/lists"));
    co_return lists.value_or(QJsonArray());
}

QCoro::Task<QJsonArray> TraktService::getListItems(QString listId)
{
    if (!isAuthenticated())
        co_return QJsonArray();
    const std::optional<QJsonArray> items =
        co_await getAllPages(QStringLiteral("/users/me/lists/%1/items").arg(segment(listId)));
    co_return items.value_or(QJsonArray());
}

QCoro::Task<TraktListResult> TraktService::createList(QString name)
{
    if (!isAuthenticated())
        co_return TraktListResult{};
    QJsonObject body;
    body.insert(QStringLiteral("name"), name);
    body.insert(QStringLiteral("privacy"), QStringLiteral("public"));
    body.insert(QStringLiteral("display_numbers"), false);
    body.insert(QStringLiteral("allow_comments"), true);
    body.insert(QStringLiteral("sort_by"), QStringLiteral("rank"));
    body.insert(QStringLiteral("sort_how"), QStringLiteral("asc"));
    const Response r = co_await authorizedRequest("POST", QString::fromLatin1("/users/me/lists"), QJsonValue(body));
    // Success means 201, the answer to a newly created list. The raw status goes back beside the
    // flag so that the caller can tell the reasons for a failure apart.
    co_return TraktListResult{r.status == 201, r.status};
}

QCoro::Task<bool> TraktService::deleteList(QString listId)
{
    if (!isAuthenticated())
        co_return false;
    const Response r = co_await authorizedRequest("DELETE", QStringLiteral("/users/me/lists/") + segment(listId));
    // Trakt confirms a deletion with 204 and no body, so a 200 would not count as success here.
    co_return r.status == 204;
}

// Builds the body shared by adding and removing, so both describe an item in the same way. Of the
// item only ids, title and year are taken over. A kind other than "movies" is filed under "shows".
QJsonObject TraktService::listItemBody(const QJsonObject &item, const QString &kind)
{
    QJsonObject entry;
    entry.insert(QStringLiteral("ids"), item.value(QStringLiteral("ids")));
    const QJsonValue title = item.value(QStringLiteral("title"));
    // A missing title or year is left out completely; an explicit null would be sent to the server
    // as a value.
    if (!title.isNull() && !title.isUndefined())
        entry.insert(QStringLiteral("title"), title);
    const QJsonValue year = item.value(QStringLiteral("year"));
    if (!year.isNull() && !year.isUndefined())
        entry.insert(QStringLiteral("year"), year);
    QJsonObject body;
    body.insert(kind == QLatin1String("movies") ? QStringLiteral("movies") : QStringLiteral("shows"),
                QJsonArray{entry});
    return body;
}

QCoro::Task<TraktListResult> TraktService::addToList(QString listId, QJsonObject item, QString kind)
{
    if (!isAuthenticated())
        co_return TraktListResult{};
    // The word "watchlist" is a reserved id that selects the account's watchlist, which has its
    // own path. Other ids are taken as personal lists. removeFromList follows the same rule.
    const QString path = listId == QLatin1String("watchlist")
                             ? QStringLiteral("/sync/watchlist")
                             : QStringLiteral("/users/me/lists/%1/items").arg(segment(listId));
    const QJsonObject body = listItemBody(item, kind);
    const Response r = co_await authorizedRequest("POST", path, QJsonValue(body));
    co_return TraktListResult{r.status == 201 || r.status == 200, r.status};
}

QCoro::Task<bool> TraktService::removeFromList(QString listId, QJsonObject item, QString kind)
{
    if (!isAuthenticated())
        co_return false;
    const QString path = listId == QLatin1String("watchlist")
                             ? QStringLiteral("/sync/watchlist/remove")
                             : QStringLiteral("/users/me/lists/%1/items/remove").arg(segment(listId));
    const QJsonObject body = listItemBody(item, kind);
    const Response r = co_await authorizedRequest("POST", path, QJsonValue(body));
    co_return r.status == 200;
}

// Looks for an exact match among the search hits and returns its ids. Titles are compared without
// regard to case, and the first hit that fits wins; a merely similar title, even as the top hit,
// is passed over. The type serves both as a path part and as the key of the record inside each
// hit.
QCoro::Task<std::optional<QJsonObject>> TraktService::searchOnTrakt(QString type, QString title,
                                                                   std::optional<int> year)
{
    if (!isAuthenticated())
        co_return std::nullopt;
    // Encoding keeps characters such as "&" inside the query: "Tom & Jerry" becomes
    // "Tom%20%26%20Jerry". Both values go into one arg call so that the percent signs of the
    // encoded title are not read as placeholders.
    QString path = QStringLiteral("/search/%1?query=%2").arg(type, QString::fromLatin1(QUrl::toPercentEncoding(title)));
    if (year)
        path += QStringLiteral("&years=%1").arg(*year);
    const Response r = co_await authorizedRequest("GET", path);
    if (r.status != 200)
        co_return std::nullopt;
    const QString wantTitle = title.toLower();
    const QString wantYear = year ? QString::number(*year) : QString();
    for (const QJsonValue &v : decode(r.body).toArray()) {
        const QJsonValue inner = v.toObject().value(type);
        if (!inner.isObject())
            continue;
        const QJsonObject o = inner.toObject();
        const QJsonValue y = o.value(QStringLiteral("year"));
        const std::optional<qint64> foundYear = TraktIds::readId(y);
        const QString yearText = foundYear ? QString::number(*foundYear) : QString();
        if (o.value(QStringLiteral("title")).toString().toLower() == wantTitle && yearText == wantYear)
            co_return o.value(QStringLiteral("ids")).toObject();
    }
    co_return std::nullopt;
}

// Finds the movie or show record with the given TMDB id. There is no login check, so it also works
// with the client key alone. failedStatus separates two empty results: 0 means that Trakt answered
// but has no such title, another value that the request failed and may be tried again.
QCoro::Task<std::optional<QJsonObject>> TraktService::findByTmdb(QString type, qint64 tmdbId, int *failedStatus)
{
    if (failedStatus)
        *failedStatus = 0;
    const Response r =
        co_await authorizedRequest("GET", QStringLiteral("/search/tmdb/%1?type=%2").arg(tmdbId).arg(segment(type)));
    if (r.status != 200) {
        if (failedStatus)
            *failedStatus = r.networkError || r.status <= 0 ? 500 : r.status;
        co_return std::nullopt;
    }
    for (const QJsonValue &v : decode(r.body).toArray()) {
        const QJsonObject o = v.toObject().value(type).toObject();
        // The id is compared again instead of taking the first hit. A hit of another type has no
        // record under this key, so its ids are empty and it is skipped.
        if (TraktIds(o.value(QStringLiteral("ids")).toObject()).tmdb() == tmdbId)
            co_return o;
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<QJsonObject>> TraktService::movieIdsByTmdb(qint64 tmdbId, int *failedStatus)
{
    const std::optional<QJsonObject> movie = co_await findByTmdb(QString::fromLatin1("movie"), tmdbId, failedStatus);
    if (!movie)
        co_return std::nullopt;
    // The record's ids are returned as Trakt gave them, ready for use in a write. failedStatus has
    // been filled by findByTmdb, so an unknown movie and a failed request can still be told apart.
    co_return movie->value(QStringLiteral("ids")).toObject();
}

QCoro::Task<std::optional<QJsonObject>> TraktService::showIdsByTmdb(qint64 tmdbId, int *failedStatus)
{
    const std::optional<QJsonObject> show = co_await findByTmdb(QString::fromLatin1("show"), tmdbId, failedStatus);
    if (!show)
        co_return std::nullopt;
    co_return show->value(QStringLiteral("ids")).toObject();
}

QCoro::Task<std::optional<QJsonObject>> TraktService::searchMovieOnTrakt(QString title, std::optional<int> year)
{
    co_return co_await searchOnTrakt(QString::fromLatin1("movie"), title, year);
}

QCoro::Task<std::optional<QJsonObject>> TraktService::searchShowOnTrakt(QString title, std::optional<int> year)
{
    co_return co_await searchOnTrakt(QString::fromLatin1("show"), title, year);
}
