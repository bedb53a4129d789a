// The sandbox Trakt API v2: OAuth device login with refresh tokens that
// rotate (a refresh names the registered redirect address), access tokens
// that can expire, rate limiting (1,000 authenticated GET requests per
// 5 minutes, and more on demand), the limits of a free account, paginated
// collections, per-account scrobble state (watching now, paused positions,
// plays), and a record of every scrobble and history body received.
#include "TraktData.h"
#include "core/SandboxServer.h"

#include <QBuffer>
#include <QDateTime>
#include <QImage>
#include <QPainter>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QUrl>
#include <memory>

namespace {

// Handed to the app through environment() and compared on the way back: as client_id in the OAuth
// routes and as the trakt-api-key header in api(). Both ends read this one constant, so changing
// it here keeps them in step.
const QString kClientId = QStringLiteral("5a1b0c7d2e3f4a5b6c7d8e9f0a1b2c3d4e5f6a7b8c9d0e1f2a3b4c5d6e7f8a9b");
const QString kClientSecret = QStringLiteral("9f8c5cd77391c4fd127a1e1e493b4038882f3ed9b0a0572bfbbea69203a95b78");
// Stands in wherever a request leaves the user out: the activation form, the admin approve and
// tokens routes, and automatic approval in demo mode. The store must hold an account of this name,
// as approve() and the tokens route look the user up and answer 404 without one.
const QString kDemoUser = QStringLiteral("jana_novakova");
// The application's registered redirect address (device-flow applications).
const QString kRedirectUri = QStringLiteral("urn:ietf:wg:oauth:2.0:oob");
// Authenticated GET requests Trakt allows one user per window (an admin call
// may change both for a test).
constexpr int kGetLimit = 1000;
// 300,000 ms. The admin get-limit route takes its window in seconds and falls back to this value
// divided by 1000, so keep it a whole number of seconds.
constexpr qint64 kGetWindowMs = 5 * 60 * 1000;
// A free account's limits: personal lists, and items per list or watchlist.
constexpr int kFreeLists = 2;
// Reaching the limit is allowed, passing it is not: with 95 items stored, a request with 5 more
// goes through and one with 6 is refused as a whole.
constexpr int kFreeListItems = 100;
// A stop of the same title within this time is refused as a duplicate.
constexpr qint64 kScrobbleRepeatMs = 60 * 60 * 1000;

// Gives two lower-case hex digits per byte, so randomHex(4) is 8 characters long and randomHex(32)
// is 64.
QString randomHex(int bytes)
{
    // The buffer starts with undefined contents, so the loop has to write all of its bytes before
    // it is turned into hex.
    QByteArray raw(bytes, Qt::Uninitialized);
    for (int i = 0; i < bytes; ++i)
        raw[i] = char(QRandomGenerator::global()->bounded(256));
    return QString::fromLatin1(raw.toHex());
}

SandboxResponse error(int status, const QString &message)
{
    return SandboxResponse::json(QJsonObject{{QStringLiteral("error"), message}}, status);
}

// UTC with milliseconds and a trailing Z, as in 2025-06-01T10:00:00.000Z, the same form as the
// fixed friends_at value in the friends route.
QString nowIso()
{
    return QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
}

// One device login from the code request to the token exchange. The code is pending while username
// is empty; approve() fills in username or sets denied, and the device/token handler turns an
// approved code into tokens once and then sets used. Codes stay in State::deviceCodes after that,
// so a later poll can still be told why it fails.
struct DeviceCode
{
    QString userCode;
    QString username; // set when approved
    bool denied = false;
    bool used = false;
    // Counts each poll that names this code, those answered 429 included. Demo mode compares it
    // with State::autoApproveAfter, and the admin state route reports it.
    int polls = 0;
    // Milliseconds since the epoch. 0 means not polled yet, which is why the first poll cannot
    // count as too fast.
    qint64 lastPollAt = 0;
    // Milliseconds since the epoch, worked out when the code is issued. Changing deviceExpiresIn
    // later does not move it.
    qint64 expiresAt = 0;
    // Seconds, copied from State::deviceInterval when the code is issued, so a poll is judged by
    // the interval its client was told even if a test changes the setting in between.
    int interval = 5;
};

// All that the running sandbox remembers. The store holds the accounts and titles; the other
// fields are the session: tokens, device codes, test settings, limits and received bodies. The two
// parts are reset separately, by store.reset() and resetSession(), and the admin reset route calls
// both.
struct State
{
    TraktData::Store store;
    QHash<QString, QString> accessTokens;   // token -> user
    // Marks tokens without taking them out of accessTokens. api() therefore checks both
    // containers, and the refresh handler uses the mark to decide which old tokens to erase.
    QSet<QString> expiredTokens;
    QHash<QString, QString> refreshTokens;  // token -> user
    QHash<QString, DeviceCode> deviceCodes; // device code -> state
    int deviceInterval = 5;
    int deviceExpiresIn = 600;
    // With 3, the first two polls of a pending code are answered 400 and the third one approves it
    // and returns tokens.
    int autoApproveAfter = 3;               // demo mode only
    // Matching requests still to be answered 429. Each such answer takes one off, so a value of 2
    // fails two requests and lets the third through.
    int rateLimitCount = 0;
    int rateLimitRetryAfter = 1;            // < 0: no Retry-After header
    // A regular expression searched for anywhere in the request path. Empty means all routes
    // registered through api(), but not the device token poll, which reacts only to a path that is
    // set.
    QString rateLimitPath;
    int pageCap = 0;                        // > 0: at most this many items per page
    QString verificationUrl;                // non-empty: the device code reply names it
    int getLimit = kGetLimit;
    qint64 getWindowMs = kGetWindowMs;
    // Each list runs from oldest to newest because countGet() appends the current time at the end
    // and drops outdated entries from the front.
    QHash<QString, QList<qint64>> getTimes; // user -> times of their recent GETs, whatever the token
    int getsLimited = 0;                    // GETs answered 429 for the limit
    // Written only when a scrobble counts as a play. For an episode the last part of the key is
    // the show's trakt id, the season and the number, as built in the scrobble handler.
    QHash<QString, qint64> lastScrobble;    // "user/kind/trakt id" -> time of its last play by scrobble
    QJsonArray scrobbles;
    QJsonArray histories;

    // Repeats the defaults of the member initialisers, so a new session field needs its default in
    // both places or it survives a reset. The store and g_pageCap are left alone here; the admin
    // reset route takes care of them.
    void resetSession()
    {
        accessTokens.clear();
        expiredTokens.clear();
        refreshTokens.clear();
        deviceCodes.clear();
        deviceInterval = 5;
        deviceExpiresIn = 600;
        autoApproveAfter = 3;
        rateLimitCount = 0;
        rateLimitRetryAfter = 1;
        rateLimitPath.clear();
        pageCap = 0;
        verificationUrl.clear();
        getLimit = kGetLimit;
        getWindowMs = kGetWindowMs;
        getTimes.clear();
        getsLimited = 0;
        lastScrobble.clear();
        scrobbles = {};
        histories = {};
    }

    // Adds a new token pair for the user and leaves earlier pairs as they are, so one user can
    // hold several valid access tokens. The reported lifetime of 7,776,000 seconds (90 days) is
    // not enforced: a token expires when the admin expire route marks it.
    QJsonObject issueTokens(const QString &username)
    {
        const QString access = randomHex(32);
        const QString refresh = randomHex(32);
        accessTokens.insert(access, username);
        refreshTokens.insert(refresh, username);
        return {{QStringLiteral("access_token"), access},
                {QStringLiteral("token_type"), QStringLiteral("bearer")},
                {QStringLiteral("expires_in"), 7776000},
                {QStringLiteral("refresh_token"), refresh},
                {QStringLiteral("scope"), QStringLiteral("public")},
                {QStringLiteral("created_at"), QDateTime::currentSecsSinceEpoch()}};
    }
};

// A page of a collection with Trakt's pagination headers. `cap` is the most
// items one page holds whatever the limit asks for.
int g_pageCap = 0; // State::pageCap of the running sandbox

// Cuts one page out of the whole collection and describes it in the headers. With 25 items and a
// limit of 10, page 3 holds indexes 20 to 24 and the page count is 3. A page past the end is an
// empty array, with the asked page number still in its header.
SandboxResponse paged(const SandboxRequest &req, const QJsonArray &all, int defaultLimit, int cap)
{
    // The test setting can lower a route's own cap but not raise it: a cap of 250 with g_pageCap
    // at 20 becomes 20, and with 500 stays 250.
    if (g_pageCap > 0)
        cap = std::min(cap, g_pageCap);
    bool ok = false;
    int limit = req.queryValue(QStringLiteral("limit")).toInt(&ok);
    // A missing, non-numeric, zero or negative limit falls back to the route's default. Callers
    // pass positive defaults and caps, which keeps the limit at 1 or more and the division below
    // away from zero.
    if (!ok || limit <= 0)
        limit = defaultLimit;
    // Applied after the default, so the cap also holds when the client names no limit. The limit
    // header then reports the reduced value.
    limit = std::min(limit, cap);
    int page = req.queryValue(QStringLiteral("page")).toInt(&ok);
    if (!ok || page <= 0)
        page = 1;
    const int count = int(all.size());
    // Division rounded up: 25 items at 10 per page give (25 + 9) / 10 = 3. An empty collection
    // gives 0, which is raised to 1, so it is reported as one empty page.
    const int pages = std::max(1, (count + limit - 1) / limit);
    QJsonArray slice;
    // Pages count from 1 and array indexes from 0, hence page - 1. The upper bound cuts the last
    // page short at the item count.
    for (int i = (page - 1) * limit; i < std::min(count, page * limit); ++i)
        slice.append(all.at(i));
    SandboxResponse r = SandboxResponse::json(slice);
    r.headers = {{"X-Pagination-Page", QByteArray::number(page)},
                 {"X-Pagination-Limit", QByteArray::number(limit)},
                 {"X-Pagination-Page-Count", QByteArray::number(pages)},
                 {"X-Pagination-Item-Count", QByteArray::number(count)}};
    return r;
}

class TraktModule : public SandboxModule
{
public:
    QString name() const override { return QStringLiteral("trakt"); }

    // The paths added to the base must match the routes registered below: api() and installOAuth()
    // put "/trakt" before their patterns, and the activation page is served at "/trakt/activate".
    // The id and secret are the very constants the handlers compare with.
    QList<QPair<QString, QString>> environment(const QString &base) const override
    {
        return {{QStringLiteral("LUMOVKA_TRAKT_API_BASE"), base + QStringLiteral("/trakt")},
                {QStringLiteral("LUMOVKA_TRAKT_CLIENT_ID"), kClientId},
                {QStringLiteral("LUMOVKA_TRAKT_CLIENT_SECRET"), kClientSecret},
                {QStringLiteral("LUMOVKA_TRAKT_ACTIVATION_URL"), base + QStringLiteral("/trakt/activate")}};
    }

    void install(SandboxServer &server) override
    {
        // Must come first, because the install functions below register their routes through
        // m_server. Their handlers keep a pointer to this module, so it has to live as long as the
        // server may call them.
        m_server = &server;
        installOAuth();
        installAdmin();
        installApi();
        installAvatars();
    }

private:
    using Handler = std::function<SandboxResponse(const SandboxRequest &, TraktData::Account &)>;

    // A user's avatar: a square in a colour of the name with its initial.
    void installAvatars()
    {
        // Registered on the server directly and outside the "/trakt" prefix, so an image request
        // needs no API key, version or token. The name is not looked up either: an unknown user
        // gets a picture as well.
        m_server->route("GET", QStringLiteral("/trakt-images/users/([^/]+)/avatar\\.jpg"), [](const SandboxRequest &req) {
            const QString user = req.match.captured(1);
            QImage image(256, 256, QImage::Format_RGB32);
            // The remainder keeps the hue within 0 to 359, the range a hue may have. Saturation
            // and value are fixed, so users differ by hue alone and the white initial has a
            // similar background for all of them.
            image.fill(QColor::fromHsv(int(qHash(user) % 360), 120, 170));
            QPainter painter(&image);
            QFont font;
            font.setPixelSize(150);
            font.setBold(true);
            painter.setFont(font);
            painter.setPen(Qt::white);
            painter.drawText(image.rect(), Qt::AlignCenter, user.left(1).toUpper());
            // Finishes painting before the image is encoded, so no painter is still active on it
            // when save() reads it.
            painter.end();
            QByteArray jpeg;
            // Lets the image writer put the JPEG into the byte array in memory, without a file on
            // disk.
            QBuffer buffer(&jpeg);
            buffer.open(QIODevice::WriteOnly);
            image.save(&buffer, "JPG");
            return SandboxResponse::text(jpeg, "image/jpeg");
        });
    }

    State &s() { return *m_state; }

    // API routes: API key and version checked, rate limit applied, and the
    // user resolved from the bearer token (required unless `optionalAuth`).
    void api(const QByteArray &method, const QString &pattern, Handler handler, bool optionalAuth = false)
    {
        // The order of the checks decides which error a client sees: a forced 429 comes before
        // everything, then the API key (403), the version (400), the token (401) and last the GET
        // limit. The "/trakt" prefix adds no capture group, so captured(1) in a handler is the
        // first group of its own pattern.
        m_server->route(method, QStringLiteral("/trakt") + pattern,
                        [this, handler, optionalAuth](const SandboxRequest &req) -> SandboxResponse {
                            // Stands before the key and token checks, so a test can have any
                            // matching request refused. Such a refusal is not entered in the
                            // user's GET times, since countGet() runs further down.
                            if (s().rateLimitCount > 0
                                && (s().rateLimitPath.isEmpty()
                                    || QRegularExpression(s().rateLimitPath).match(req.path).hasMatch())) {
                                --s().rateLimitCount;
                                SandboxResponse r = error(429, QStringLiteral("Rate Limit Exceeded"));
                                // 0 is still sent as a header value; only a negative setting
                                // leaves the header out, for clients that must cope without one.
                                if (s().rateLimitRetryAfter >= 0)
                                    r.headers.append({"Retry-After", QByteArray::number(s().rateLimitRetryAfter)});
                                return r;
                            }
                            if (QString::fromLatin1(req.header("trakt-api-key")) != kClientId)
                                return error(403, QStringLiteral("invalid api key"));
                            if (req.header("trakt-api-version") != "2")
                                return error(400, QStringLiteral("trakt-api-version 2 required"));
                            const QByteArray auth = req.header("authorization");
                            static TraktData::Account anonymous;
                            // Only a missing header makes a request anonymous. On an optionalAuth
                            // route a malformed, unknown or expired token is still answered 401,
                            // so a client with an old token learns that it has to refresh it.
                            if (auth.isEmpty()) {
                                if (!optionalAuth)
                                    return error(401, QStringLiteral("invalid_token"));
                                // The object is shared between anonymous requests and handlers get
                                // it by non-const reference, so it is blanked each time to keep
                                // one request from seeing what another left in it.
                                anonymous = TraktData::Account{};
                                return handler(req, anonymous);
                            }
                            if (!auth.startsWith("Bearer "))
                                return error(401, QStringLiteral("invalid_token"));
                            // 7 is the length of "Bearer " with its space.
                            const QString token = QString::fromLatin1(auth.mid(7));
                            // An expired token is still listed in accessTokens, so being listed is
                            // not enough. Unknown and expired tokens get the same answer.
                            if (!s().accessTokens.contains(token) || s().expiredTokens.contains(token))
                                return error(401, QStringLiteral("invalid_token"));
                            // Counted after the token is accepted and under the user's name, so
                            // several tokens of one user share one allowance. POST and DELETE
                            // requests are not counted, and neither are anonymous GETs. A counted
                            // GET stays counted if its handler then answers 404.
                            if (req.method == "GET") {
                                if (std::optional<SandboxResponse> limited = countGet(s().accessTokens.value(token)))
                                    return *limited;
                            }
                            // The token maps to a name only, and the account is looked up per
                            // request. The handler receives the stored account itself, not a copy,
                            // which is how its changes last beyond the request.
                            TraktData::Account *account = s().store.account(s().accessTokens.value(token));
                            if (!account)
                                return error(401, QStringLiteral("invalid_token"));
                            return handler(req, *account);
                        });
    }

    // One authenticated GET of a user against Trakt's limit: none while the
    // user is within it, otherwise the 429 Trakt sends, saying (in whole
    // seconds) when the oldest request of the window leaves it.
    std::optional<SandboxResponse> countGet(const QString &user)
    {
        // operator[] creates an empty list for a user seen for the first time. The reference stays
        // usable because nothing else is inserted into getTimes before the function returns.
        QList<qint64> &times = s().getTimes[user];
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        // A sliding window: a request made at time 0 stops counting at exactly 300,000 ms with the
        // default window. Checking from the front is enough because the times are in ascending
        // order.
        while (!times.isEmpty() && times.first() <= now - s().getWindowMs)
            times.removeFirst();
        // A refused GET returns further down without being added to the list, so retrying while
        // limited does not push back the moment the user is let in again.
        if (times.size() < s().getLimit) {
            times.append(now);
            return std::nullopt;
        }
        ++s().getsLimited;
        // The list can be empty here only when the limit is set to 0. No request will then leave
        // the window, so the reply names a full window from now.
        const qint64 until = times.isEmpty() ? now + s().getWindowMs : times.first() + s().getWindowMs;
        SandboxResponse r = error(429, QStringLiteral("Rate Limit Exceeded"));
        // Rounded up to whole seconds so that a client that waits this long finds the oldest
        // request gone: 1,200 ms left give (1200 + 999) / 1000 = 2. The lower bound of 1 avoids
        // telling it to retry at once.
        r.headers.append({"Retry-After", QByteArray::number(std::max<qint64>(1, (until - now + 999) / 1000))});
        // The period is in seconds, 300 by default, while the window is kept in milliseconds.
        const QJsonObject limit{{QStringLiteral("name"), QStringLiteral("AUTHED_API_GET_LIMIT")},
                                {QStringLiteral("period"), s().getWindowMs / 1000},
                                {QStringLiteral("limit"), s().getLimit},
                                {QStringLiteral("remaining"), 0},
                                {QStringLiteral("until"),
                                 QDateTime::fromMSecsSinceEpoch(until, Qt::UTC).toString(Qt::ISODate)}};
        r.headers.append({"X-Ratelimit", QJsonDocument(limit).toJson(QJsonDocument::Compact)});
        return r;
    }

    void installOAuth()
    {
        // First step of the device login. It asks for the client id alone; the secret is checked
        // when the code is exchanged at device/token.
        m_server->route("POST", QStringLiteral("/trakt/oauth/device/code"), [this](const SandboxRequest &req) {
            if (req.json().toObject().value(QStringLiteral("client_id")).toString() != kClientId)
                return error(401, QStringLiteral("invalid_client"));
            DeviceCode code;
            // Eight upper-case hex characters. The activation page upper-cases what is typed
            // before comparing, so the code must be stored in upper case to match.
            code.userCode = randomHex(4).toUpper();
            code.interval = s().deviceInterval;
            // Widened to 64 bits before the multiplication, so a long lifetime set by a test does
            // not overflow an int when turned into milliseconds.
            code.expiresAt = QDateTime::currentMSecsSinceEpoch() + qint64(s().deviceExpiresIn) * 1000;
            const QString device = randomHex(32);
            s().deviceCodes.insert(device, code);
            return SandboxResponse::json(QJsonObject{
                {QStringLiteral("device_code"), device},
                {QStringLiteral("user_code"), code.userCode},
                {QStringLiteral("verification_url"), s().verificationUrl.isEmpty()
                                                         ? m_server->baseUrl() + QStringLiteral("/trakt/activate")
                                                         : s().verificationUrl},
                {QStringLiteral("expires_in"), s().deviceExpiresIn},
                {QStringLiteral("interval"), code.interval}});
        });
        // Polled until the user decides. The status carries the outcome: 404 unknown code, 429 too
        // fast, 409 already used, 410 expired, 418 denied, 400 still waiting, and a token pair
        // once approved. The first condition that holds wins, so the order below is part of the
        // behaviour.
        m_server->route("POST", QStringLiteral("/trakt/oauth/device/token"), [this](const SandboxRequest &req) {
            const QJsonObject body = req.json().toObject();
            if (body.value(QStringLiteral("client_id")).toString() != kClientId
                || body.value(QStringLiteral("client_secret")).toString() != kClientSecret)
                return error(401, QStringLiteral("invalid_client"));
            const auto it = s().deviceCodes.find(body.value(QStringLiteral("code")).toString());
            if (it == s().deviceCodes.end())
                return SandboxResponse::empty(404);
            // A reference into the hash, so the poll count, poll time, user and used mark set
            // below are kept for the next poll.
            DeviceCode &code = it.value();
            ++code.polls;
            // Polling faster than the interval, or a rate limit set by a
            // test: "slow down".
            const qint64 now = QDateTime::currentMSecsSinceEpoch();
            // Allows 250 ms of timer and network jitter: with an interval of 5 seconds, a poll
            // 4,750 ms after the last one is accepted and one after 4,700 ms is refused.
            const bool tooFast = code.lastPollAt && now - code.lastPollAt < qint64(code.interval) * 1000 - 250;
            // Updated for refused polls too, so each early poll starts the wait afresh. A client
            // polling every 2 seconds against an interval of 5 is refused from its second poll on.
            code.lastPollAt = now;
            // Unlike in api(), an empty path does not match here. A general rate limit meant for
            // API calls therefore leaves the login alone and is not used up by its polls.
            if (s().rateLimitCount > 0 && !s().rateLimitPath.isEmpty()
                && QRegularExpression(s().rateLimitPath).match(req.path).hasMatch()) {
                --s().rateLimitCount;
                return SandboxResponse::empty(429);
            }
            if (tooFast)
                return SandboxResponse::empty(429);
            // Checked before the expiry, so a code that has been exchanged keeps answering 409
            // even after its lifetime is over.
            if (code.used)
                return SandboxResponse::empty(409);
            if (QDateTime::currentMSecsSinceEpoch() > code.expiresAt)
                return SandboxResponse::empty(410);
            if (code.denied)
                return SandboxResponse::empty(418);
            // Approval happens within the poll itself, so the same request goes on to receive
            // tokens. A used, expired or denied code has already returned above and cannot be
            // approved this way.
            if (code.username.isEmpty() && m_server->demoMode() && code.polls >= s().autoApproveAfter)
                code.username = kDemoUser;
            if (code.username.isEmpty())
                return SandboxResponse::empty(400);
            // Set before the tokens go out: one approval yields one token pair, and the next poll
            // with this code is answered 409, or 429 if it comes too soon.
            code.used = true;
            return SandboxResponse::json(s().issueTokens(code.username));
        });
        // Exchanges a refresh token for a new pair. All checks on the request come before the
        // token is taken, so a refusal over the client, grant type or redirect address does not
        // use it up and the client can try again with it.
        m_server->route("POST", QStringLiteral("/trakt/oauth/token"), [this](const SandboxRequest &req) {
            const QJsonObject body = req.json().toObject();
            if (body.value(QStringLiteral("client_id")).toString() != kClientId
                || body.value(QStringLiteral("client_secret")).toString() != kClientSecret)
                return error(401, QStringLiteral("invalid_client"));
            if (body.value(QStringLiteral("grant_type")).toString() != QLatin1String("refresh_token"))
                return error(400, QStringLiteral("unsupported_grant_type"));
            // Trakt requires the registered redirect address on a refresh too.
            const QJsonValue redirect = body.value(QStringLiteral("redirect_uri"));
            // A missing address and a wrong one give different error codes, invalid_request here
            // and invalid_grant below, so a test can tell which mistake the client made. A value
            // that is not a string counts as missing.
            if (!redirect.isString())
                return SandboxResponse::json(
                    QJsonObject{{QStringLiteral("error"), QStringLiteral("invalid_request")},
                                {QStringLiteral("error_description"),
                                 QStringLiteral("The request is missing a required parameter: redirect_uri.")}},
                    400);
            if (redirect.toString() != kRedirectUri)
                return SandboxResponse::json(
                    QJsonObject{{QStringLiteral("error"), QStringLiteral("invalid_grant")},
                                {QStringLiteral("error_description"),
                                 QStringLiteral("The redirect_uri does not match the application's.")}},
                    400);
            const QString refresh = body.value(QStringLiteral("refresh_token")).toString();
            if (!s().refreshTokens.contains(refresh))
                return error(401, QStringLiteral("invalid_grant"));
            // Refresh tokens work once; the old access token stops working.
            const QString user = s().refreshTokens.take(refresh);
            // Erases those access tokens of the user that are marked expired; one that is not
            // marked stays listed. erase() returns the next iterator, which is why the loop header
            // has no increment.
            for (auto it = s().accessTokens.begin(); it != s().accessTokens.end();) {
                if (it.value() == user && s().expiredTokens.contains(it.key()))
                    it = s().accessTokens.erase(it);
                else
                    ++it;
            }
            return SandboxResponse::json(s().issueTokens(user));
        });
        // The activation page the login dialog points to.
        m_server->route("GET", QStringLiteral("/trakt/activate"), [](const SandboxRequest &) {
            return SandboxResponse::text(
                "<!doctype html><html lang=\"cs\"><meta charset=\"utf-8\"><title>Aktivace zařízení</title>"
                "<body><h1>Aktivace zařízení</h1><form method=\"post\">"
                "<label>Kód: <input name=\"user_code\"></label> "
                "<label>Účet: <input name=\"username\" value=\"jana_novakova\"></label> "
                "<button>Povolit</button></form></body></html>",
                "text/html; charset=utf-8");
        });
        // Receives the form of the page above, which has no action and so posts to its own
        // address. Approval here only marks the code; the app gets its tokens at its next poll.
        m_server->route("POST", QStringLiteral("/trakt/activate"), [this](const SandboxRequest &req) {
            const QUrlQuery form = req.form();
            const QString user = form.queryItemValue(QStringLiteral("username")).isEmpty()
                                     ? kDemoUser
                                     : form.queryItemValue(QStringLiteral("username"));
            // Spaces around the code and lower-case letters are forgiven, since a person types it:
            // " ab12cd34 " is looked up as AB12CD34.
            if (!approve(form.queryItemValue(QStringLiteral("user_code")).trimmed().toUpper(), user))
                return SandboxResponse::text("<p>Neplatný kód.</p>", "text/html; charset=utf-8", 404);
            return SandboxResponse::text("<p>Zařízení povoleno.</p>", "text/html; charset=utf-8");
        });
    }

    // Shared by the activation page and by the admin approve and deny routes. Finds the pending
    // login by user code or by device code and records the decision in it. It does not look at
    // expiry or use; the device/token handler judges those at the next poll. Returns false when
    // the code, or the account to approve for, is unknown.
    bool approve(const QString &userCode, const QString &username, bool deny = false)
    {
        // An approval needs an existing account, because the tokens issued later are resolved to
        // one. A denial names no user, so the check is skipped for it.
        if (!s().store.account(username) && !deny)
            return false;
        for (auto it = s().deviceCodes.begin(); it != s().deviceCodes.end(); ++it) {
            if (it->userCode == userCode || it.key() == userCode) {
                if (deny)
                    it->denied = true;
                else
                    it->username = username;
                return true;
            }
        }
        return false;
    }

    void installAdmin()
    {
        // Captured by value in the handlers, as they run long after installAdmin() has returned
        // and this local is gone.
        auto ok = [] { return SandboxResponse::json(QJsonObject{{QStringLiteral("ok"), true}}); };
        m_server->route("POST", QStringLiteral("/admin/trakt/approve"), [this, ok](const SandboxRequest &req) {
            const QJsonObject o = req.json().toObject();
            // A test may name the login by either code: device_code is read when user_code is
            // absent or not a string, and approve() accepts both.
            const QString code = o.value(QStringLiteral("user_code")).toString(o.value(QStringLiteral("device_code")).toString());
            const QString user = o.value(QStringLiteral("username")).toString(kDemoUser);
            return approve(code, user) ? ok() : error(404, QStringLiteral("unknown code or user"));
        });
        m_server->route("POST", QStringLiteral("/admin/trakt/deny"), [this, ok](const SandboxRequest &req) {
            const QJsonObject o = req.json().toObject();
            const QString code = o.value(QStringLiteral("user_code")).toString(o.value(QStringLiteral("device_code")).toString());
            return approve(code, QString(), true) ? ok() : error(404, QStringLiteral("unknown code"));
        });
        // Gives a test a valid token pair at once, without going through the device login. The
        // tokens are the same kind as those of a real login and can be expired and refreshed
        // alike.
        m_server->route("POST", QStringLiteral("/admin/trakt/tokens"), [this](const SandboxRequest &req) {
            const QString user = req.json().toObject().value(QStringLiteral("username")).toString(kDemoUser);
            if (!s().store.account(user))
                return error(404, QStringLiteral("unknown user"));
            return SandboxResponse::json(s().issueTokens(user));
        });
        m_server->route("POST", QStringLiteral("/admin/trakt/expire"), [this, ok](const SandboxRequest &req) {
            const QString token = req.json().toObject().value(QStringLiteral("access_token")).toString();
            // Without a token, all access tokens known at this moment are marked; those issued
            // afterwards are valid. Refresh tokens are untouched, so a client can recover by
            // refreshing.
            if (token.isEmpty()) {
                for (auto it = s().accessTokens.begin(); it != s().accessTokens.end(); ++it)
                    s().expiredTokens.insert(it.key());
            } else {
                s().expiredTokens.insert(token);
            }
            return ok();
        });
        m_server->route("POST", QStringLiteral("/admin/trakt/revoke-refresh"), [this, ok](const SandboxRequest &) {
            // Access tokens keep working. To force a full new login, a test also has to expire
            // them, after which the refresh fails with invalid_grant.
            s().refreshTokens.clear();
            return ok();
        });
        m_server->route("POST", QStringLiteral("/admin/trakt/rate-limit"), [this, ok](const SandboxRequest &req) {
            const QJsonObject o = req.json().toObject();
            s().rateLimitCount = o.value(QStringLiteral("count")).toInt(1);
            const QJsonValue retry = o.value(QStringLiteral("retry_after"));
            // An explicit null means a 429 without Retry-After. A missing key is undefined and not
            // null, so it takes the default of 1 second.
            s().rateLimitRetryAfter = retry.isNull() ? -1 : retry.toInt(1);
            s().rateLimitPath = o.value(QStringLiteral("path")).toString();
            return ok();
        });
        // The authenticated GET limit per user: {"limit", "window_seconds"};
        // a reset restores Trakt's 1,000 per 5 minutes.
        m_server->route("POST", QStringLiteral("/admin/trakt/get-limit"), [this, ok](const SandboxRequest &req) {
            const QJsonObject o = req.json().toObject();
            // 0 is a valid limit and makes every authenticated GET fail with 429, a case
            // countGet() handles apart because no earlier request exists to wait for. Negative
            // values are raised to 0.
            s().getLimit = std::max(0, o.value(QStringLiteral("limit")).toInt(kGetLimit));
            // At least one second. The LL suffix makes the multiplication 64-bit, so a long window
            // does not overflow an int.
            s().getWindowMs = std::max(1, o.value(QStringLiteral("window_seconds")).toInt(int(kGetWindowMs / 1000))) * 1000LL;
            // Forgets the GETs made so far, so the new limit starts with a full allowance for each
            // user.
            s().getTimes.clear();
            return ok();
        });
        m_server->route("POST", QStringLiteral("/admin/trakt/device-settings"), [this, ok](const SandboxRequest &req) {
            const QJsonObject o = req.json().toObject();
            // A setting left out keeps its current value, so a test can change one alone. The
            // interval and lifetime are copied into a code when it is issued and so affect later
            // codes, while autoApproveAfter is read at each poll and also applies to codes already
            // out.
            s().deviceInterval = o.value(QStringLiteral("interval")).toInt(s().deviceInterval);
            s().deviceExpiresIn = o.value(QStringLiteral("expires_in")).toInt(s().deviceExpiresIn);
            s().autoApproveAfter = o.value(QStringLiteral("auto_approve_after")).toInt(s().autoApproveAfter);
            s().verificationUrl = o.value(QStringLiteral("verification_url")).toString(s().verificationUrl);
            return ok();
        });
        m_server->route("POST", QStringLiteral("/admin/trakt/page-cap"), [this, ok](const SandboxRequest &req) {
            // A missing cap is 0, which turns the extra limit off again.
            s().pageCap = req.json().toObject().value(QStringLiteral("cap")).toInt(0);
            // paged() is a free function and cannot see State, so the value is mirrored in the
            // global. The two must change together.
            g_pageCap = s().pageCap;
            return ok();
        });
        // Gives the login progress per code and the number of tokens, not the tokens themselves.
        // The access token count includes expired ones until a refresh of their user erases them.
        m_server->route("GET", QStringLiteral("/admin/trakt/state"), [this](const SandboxRequest &) {
            QJsonArray codes;
            for (auto it = s().deviceCodes.begin(); it != s().deviceCodes.end(); ++it)
                codes.append(QJsonObject{{QStringLiteral("device_code"), it.key()},
                                         {QStringLiteral("user_code"), it->userCode},
                                         {QStringLiteral("polls"), it->polls},
                                         {QStringLiteral("approved"), !it->username.isEmpty()},
                                         {QStringLiteral("used"), it->used}});
            return SandboxResponse::json(QJsonObject{{QStringLiteral("device_codes"), codes},
                                                     {QStringLiteral("access_tokens"), int(s().accessTokens.size())},
                                                     {QStringLiteral("refresh_tokens"), int(s().refreshTokens.size())},
                                                     {QStringLiteral("gets_limited"), s().getsLimited}});
        });
        m_server->route("GET", QStringLiteral("/admin/trakt/received"), [this](const SandboxRequest &) {
            return SandboxResponse::json(QJsonObject{{QStringLiteral("scrobble"), s().scrobbles},
                                                     {QStringLiteral("history"), s().histories}});
        });
        m_server->route("POST", QStringLiteral("/admin/trakt/received/clear"), [this, ok](const SandboxRequest &) {
            // Empties the records alone. Histories, paused positions and the times used for the
            // duplicate check stay, so a title scrobbled before the clearing is still refused as a
            // repeat.
            s().scrobbles = {};
            s().histories = {};
            return ok();
        });
        m_server->route("POST", QStringLiteral("/admin/trakt/reset"), [this, ok](const SandboxRequest &) {
            // Session, page cap mirror and store have to be reset together; leaving one out would
            // carry settings or account changes into the next test. Tokens are dropped too, so
            // clients must log in again or ask the tokens route.
            s().resetSession();
            g_pageCap = 0;
            s().store.reset();
            return ok();
        });
    }

    // Keeps the body as received along with the status the client got, for refused requests as
    // well, so a test can check exactly what the app sent. The caller chooses the list:
    // State::scrobbles or State::histories.
    void record(QJsonArray &into, const SandboxRequest &req, const TraktData::Account &account, int status)
    {
        into.append(QJsonObject{{QStringLiteral("path"), req.path},
                                {QStringLiteral("username"), account.username},
                                {QStringLiteral("status"), status},
                                {QStringLiteral("received_at"), nowIso()},
                                {QStringLiteral("body"), req.json()}});
    }

    void installApi()
    {
        using TraktData::Account;
        // Scrobbles: "start" is watching now, "pause" (and a "stop" below
        // 80 %) saves a resumable position, a "stop" at 80 % or more records
        // one play; the same title stopped again soon after is a duplicate.
        api("POST", QStringLiteral("/scrobble/(start|pause|stop)"), [this](const SandboxRequest &req, Account &me) {
            const QString action = req.match.captured(1);
            const QJsonObject body = req.json().toObject();
            const QJsonValue progress = body.value(QStringLiteral("progress"));
            QJsonObject item; // {"type", "movie"} or {"type", "episode", "show"}
            QString key;
            // Serves as the verdict while the body is checked: it stays 201 unless a check below
            // lowers it to 400 or 404, and the code after the checks relies on item and key being
            // filled when it is still 201.
            int status = 201;
            // A numeric progress is required for all three actions, start included. Text such as
            // "50" is refused.
            if (!progress.isDouble()) {
                status = 400;
            } else if (body.value(QStringLiteral("movie")).isObject()) {
                const TraktData::Film *f =
                    s().store.film(body.value(QStringLiteral("movie")).toObject().value(QStringLiteral("ids")).toObject());
                if (f) {
                    item = {{QStringLiteral("type"), QStringLiteral("movie")}, {QStringLiteral("movie"), f->json()}};
                    key = QStringLiteral("%1/movie/%2").arg(me.username).arg(f->trakt);
                } else {
                    status = 404;
                }
            } else if (body.value(QStringLiteral("episode")).isObject()) {
                const TraktData::Show *show = nullptr;
                int season = 0, number = 0;
                // Fills in show, season and number when the episode is found, so the entry and the
                // key can be built from the store's own data whatever else the body says.
                if (s().store.findEpisode(
                        body.value(QStringLiteral("episode")).toObject().value(QStringLiteral("ids")).toObject(), &show,
                        &season, &number)) {
                    item = {{QStringLiteral("type"), QStringLiteral("episode")},
                            {QStringLiteral("episode"), show->episodeJson(season, number)},
                            {QStringLiteral("show"), show->json()}};
                    // Identifies the episode by its show's trakt id, season and number, for
                    // example name/episode/55/1/2 for season 1, episode 2 of show 55.
                    key = QStringLiteral("%1/episode/%2/%3/%4").arg(me.username).arg(show->trakt).arg(season).arg(number);
                } else {
                    status = 404;
                }
            } else {
                status = 400;
            }
            // Refused bodies are recorded before the error goes out, and the account is left
            // unchanged.
            if (status != 201) {
                record(s().scrobbles, req, me, status);
                return error(status, QStringLiteral("item not found or invalid body"));
            }
            const double percent = progress.toDouble();
            const qint64 now = QDateTime::currentMSecsSinceEpoch();
            // 80 itself counts as watched. A stop at 79.9 is not a play and is saved below as a
            // paused position.
            const bool play = action == QLatin1String("stop") && percent >= 80.0;
            // Only plays are checked, so starting or pausing a title again is always possible. A
            // refused repeat returns before the watching entry, paused positions or lastScrobble
            // change, so the hour runs from the accepted play and repeats do not extend it.
            if (play && s().lastScrobble.contains(key) && now - s().lastScrobble.value(key) < kScrobbleRepeatMs) {
                record(s().scrobbles, req, me, 409);
                // The reply names the earlier play and the end of its hour: after a play at 10:00,
                // a repeat at 10:20 gets watched_at 10:00 and expires_at 11:00.
                const QDateTime at = QDateTime::fromMSecsSinceEpoch(s().lastScrobble.value(key), Qt::UTC);
                return SandboxResponse::json(
                    QJsonObject{{QStringLiteral("watched_at"), at.toString(Qt::ISODateWithMs)},
                                {QStringLiteral("expires_at"), at.addMSecs(kScrobbleRepeatMs).toString(Qt::ISODateWithMs)}},
                    409);
            }
            record(s().scrobbles, req, me, 201);
            // Whatever the action, the title is no longer "watching" unless it starts.
            if (sameTitle(me.watching, item))
                me.watching = {};
            // Runs before the branches, so a pause replaces the title's earlier position with the
            // new one and a start or play leaves none behind. Moving it after the append below
            // would delete the position just saved.
            dropPlayback(me, item);
            QString replyAction;
            if (action == QLatin1String("start")) {
                replyAction = QStringLiteral("start");
                QJsonObject watching = item;
                watching.insert(QStringLiteral("action"), QStringLiteral("scrobble"));
                watching.insert(QStringLiteral("started_at"), nowIso());
                // Two hours ahead, as information for the client. The watching route does not
                // compare it with the clock and returns the entry until a scrobble replaces or
                // clears it.
                watching.insert(QStringLiteral("expires_at"),
                                QDateTime::currentDateTimeUtc().addSecs(2 * 3600).toString(Qt::ISODateWithMs));
                me.watching = watching;
            } else if (!play) {
                // Also the reply to a stop below 80 %: a stop at 42 is answered with the action
                // "pause", which tells the client that no play was recorded.
                replyAction = QStringLiteral("pause");
                QJsonObject paused = item;
                paused.insert(QStringLiteral("progress"), percent);
                paused.insert(QStringLiteral("paused_at"), nowIso());
                paused.insert(QStringLiteral("id"), QRandomGenerator::global()->bounded(1000000, 9999999));
                (item.contains(QStringLiteral("movie")) ? me.playbackMovies : me.playbackEpisodes).append(paused);
            } else {
                replyAction = QStringLiteral("scrobble");
                // Starts the hour in which a further stop of this title is refused. The history
                // route does not set it, so a play added there does not block a scrobble.
                s().lastScrobble.insert(key, now);
                addPlay(me, item, nowIso());
            }
            QJsonObject reply = item;
            // "type" belongs to the stored entries. The reply shows the kind by carrying either
            // "movie", or "episode" and "show".
            reply.remove(QStringLiteral("type"));
            reply.insert(QStringLiteral("id"), QRandomGenerator::global()->bounded(1000000, 9999999));
            reply.insert(QStringLiteral("action"), replyAction);
            reply.insert(QStringLiteral("progress"), percent);
            return SandboxResponse::json(reply, 201);
        });

        // History. Entries of "episodes" are found by their own ids only
        // (a season or number beside them is ignored); "shows" carry their
        // episodes by season and number.
        api("POST", QStringLiteral("/sync/history"), [this](const SandboxRequest &req, Account &me) {
            const QJsonObject body = req.json().toObject();
            // A body that is not a JSON object also ends up empty here and is refused, but still
            // recorded with its 400.
            if (body.isEmpty()) {
                record(s().histories, req, me, 400);
                return error(400, QStringLiteral("empty body"));
            }
            int movies = 0, episodes = 0;
            QJsonArray missingMovies, missingShows, missingEpisodes;
            for (const QJsonValue &v : body.value(QStringLiteral("movies")).toArray()) {
                const QJsonObject item = v.toObject();
                const TraktData::Film *f = s().store.film(item.value(QStringLiteral("ids")).toObject());
                // An unknown title does not fail the request. It is listed under not_found with
                // the ids as sent, while the others are added, and the reply is still 201.
                if (!f) {
                    missingMovies.append(QJsonObject{{QStringLiteral("ids"), item.value(QStringLiteral("ids"))}});
                    continue;
                }
                ++movies;
                // The client's watched_at is used as it stands, with the current time as the
                // fallback. There is no duplicate check on this route: the same film sent twice
                // gives two plays.
                addPlay(me, QJsonObject{{QStringLiteral("type"), QStringLiteral("movie")}, {QStringLiteral("movie"), f->json()}},
                        item.value(QStringLiteral("watched_at")).toString(nowIso()));
            }
            // Shared by the two ways to name an episode, by its own ids and by season and number
            // under a show, so both count and store it alike.
            auto addEpisode = [&](const TraktData::Show &show, int season, int number, const QString &at) {
                ++episodes;
                addPlay(me,
                        QJsonObject{{QStringLiteral("type"), QStringLiteral("episode")},
                                    {QStringLiteral("episode"), show.episodeJson(season, number)},
                                    {QStringLiteral("show"), show.json()}},
                        at);
            };
            for (const QJsonValue &v : body.value(QStringLiteral("episodes")).toArray()) {
                const QJsonObject item = v.toObject();
                const QJsonObject ids = item.value(QStringLiteral("ids")).toObject();
                const TraktData::Show *show = nullptr;
                int season = 0, number = 0;
                if (!s().store.findEpisode(ids, &show, &season, &number)) {
                    missingEpisodes.append(QJsonObject{{QStringLiteral("ids"), ids}});
                    continue;
                }
                addEpisode(*show, season, number, item.value(QStringLiteral("watched_at")).toString(nowIso()));
            }
            for (const QJsonValue &v : body.value(QStringLiteral("shows")).toArray()) {
                const QJsonObject entry = v.toObject();
                const TraktData::Show *show = s().store.show(entry.value(QStringLiteral("ids")).toObject());
                if (!show) {
                    missingShows.append(QJsonObject{{QStringLiteral("ids"), entry.value(QStringLiteral("ids"))}});
                    continue;
                }
                // Start of a chain of fallbacks: an episode takes its own watched_at, else the
                // season's, else the show's, else the current time. With a time on the show and on
                // season 2, episodes of season 1 get the show's time and those of season 2 the
                // season's.
                const QString showAt = entry.value(QStringLiteral("watched_at")).toString(nowIso());
                for (const QJsonValue &sv : entry.value(QStringLiteral("seasons")).toArray()) {
                    const QJsonObject season = sv.toObject();
                    // The fallback is -1 and not 0, because 0 is a real season, the specials.
                    const int seasonNumber = season.value(QStringLiteral("number")).toInt(-1);
                    const QString seasonAt = season.value(QStringLiteral("watched_at")).toString(showAt);
                    for (const QJsonValue &ev : season.value(QStringLiteral("episodes")).toArray()) {
                        const QJsonObject episode = ev.toObject();
                        const int number = episode.value(QStringLiteral("number")).toInt(-1);
                        if (!show->hasEpisode(seasonNumber, number)) {
                            // Reported by season and number, the way the client named it here;
                            // entries of the "episodes" list are reported by ids instead.
                            missingEpisodes.append(QJsonObject{{QStringLiteral("season"), seasonNumber},
                                                               {QStringLiteral("number"), number}});
                            continue;
                        }
                        addEpisode(*show, seasonNumber, number,
                                   episode.value(QStringLiteral("watched_at")).toString(seasonAt));
                    }
                }
            }
            record(s().histories, req, me, 201);
            return SandboxResponse::json(
                QJsonObject{{QStringLiteral("added"),
                             QJsonObject{{QStringLiteral("movies"), movies}, {QStringLiteral("episodes"), episodes}}},
                            {QStringLiteral("not_found"),
                             QJsonObject{{QStringLiteral("movies"), missingMovies},
                                         {QStringLiteral("shows"), missingShows},
                                         {QStringLiteral("seasons"), QJsonArray()},
                                         {QStringLiteral("episodes"), missingEpisodes}}}},
                201);
        });
        api("GET", QStringLiteral("/sync/history(?:/(movies|shows|episodes))?"),
            [](const SandboxRequest &req, Account &me) {
                // The group is optional: without a kind in the path it is empty and the whole
                // history is returned.
                const QString kind = req.match.captured(1);
                QJsonArray out;
                for (const QJsonValue &v : std::as_const(me.history)) {
                    const QString type = v.toObject().value(QStringLiteral("type")).toString();
                    // "shows" and "episodes" select the same entries, as a history entry is either
                    // a movie or an episode and the episode carries its show.
                    if (kind.isEmpty() || (kind == QLatin1String("movies") && type == QLatin1String("movie"))
                        || (kind != QLatin1String("movies") && type == QLatin1String("episode")))
                        out.append(v);
                }
                // Plays added while the sandbox runs come first, because addPlay() puts them at
                // the front.
                return paged(req, out, 10, 1000);
            });

        // Watched collections: at most 250 per page, whatever the limit. A
        // show's seasons come only with extended=progress, and its specials
        // (season 0) only with specials=true.
        api("GET", QStringLiteral("/sync/watched/(movies|shows)"), [](const SandboxRequest &req, Account &me) {
            if (req.match.captured(1) == QLatin1String("movies"))
                return paged(req, me.watchedMovies, 250, 250);
            // "extended" is a comma-separated list, so progress is recognised next to other
            // values, as in "full,progress".
            const bool seasons = req.queryValue(QStringLiteral("extended")).split(QLatin1Char(',')).contains(QStringLiteral("progress"));
            const bool specials = req.queryValue(QStringLiteral("specials")) == QLatin1String("true");
            QJsonArray shows;
            for (const QJsonValue &v : std::as_const(me.watchedShows)) {
                // A copy, so removing seasons for the reply leaves the stored show complete for a
                // later request that asks for them.
                QJsonObject show = v.toObject();
                if (!seasons) {
                    show.remove(QStringLiteral("seasons"));
                } else if (!specials) {
                    // Builds a new list without season 0 and puts it in place of the old one in
                    // the copy.
                    QJsonArray kept;
                    for (const QJsonValue &season : show.value(QStringLiteral("seasons")).toArray())
                        if (season.toObject().value(QStringLiteral("number")).toInt() != 0)
                            kept.append(season);
                    show.insert(QStringLiteral("seasons"), kept);
                }
                shows.append(show);
            }
            return paged(req, shows, 250, 250);
        });
        api("GET", QStringLiteral("/sync/playback(?:/(movies|episodes))?"), [](const SandboxRequest &req, Account &me) {
            const QString kind = req.match.captured(1);
            QJsonArray out;
            // Each list is skipped only when the other kind is asked for, so a path without a kind
            // returns both, films first, and paging runs over the joined list.
            if (kind != QLatin1String("episodes"))
                for (const QJsonValue &v : std::as_const(me.playbackMovies))
                    out.append(v);
            if (kind != QLatin1String("movies"))
                for (const QJsonValue &v : std::as_const(me.playbackEpisodes))
                    out.append(v);
            return paged(req, out, 100, 100);
        });

        // Watchlist.
        api("GET", QStringLiteral("/sync/watchlist/(movies|shows)"), [](const SandboxRequest &req, Account &me) {
            return paged(req, req.match.captured(1) == QLatin1String("movies") ? me.watchlistMovies : me.watchlistShows,
                         10, 250);
        });
        api("POST", QStringLiteral("/sync/watchlist"), [this](const SandboxRequest &req, Account &me) {
            // Films and shows share one limit, and the entries asked for are counted before they
            // are looked up, so unknown titles count as well. An excess refuses the whole request
            // with nothing added.
            if (me.watchlistMovies.size() + me.watchlistShows.size() + countItems(req.json().toObject()) > kFreeListItems)
                return accountLimit();
            // Returns how many titles were found and added, which can be fewer than the body
            // named.
            const auto [movies, shows] = addItems(req.json().toObject(), me.watchlistMovies, me.watchlistShows);
            return SandboxResponse::json(QJsonObject{{QStringLiteral("added"),
                                                      QJsonObject{{QStringLiteral("movies"), movies},
                                                                  {QStringLiteral("shows"), shows}}}},
                                         201);
        });
        api("POST", QStringLiteral("/sync/watchlist/remove"), [this](const SandboxRequest &req, Account &me) {
            const auto [movies, shows] = removeItems(req.json().toObject(), me.watchlistMovies, me.watchlistShows);
            return SandboxResponse::json(QJsonObject{{QStringLiteral("deleted"),
                                                      QJsonObject{{QStringLiteral("movies"), movies},
                                                                  {QStringLiteral("shows"), shows}}}});
        });

        // A fixed choice by TMDB id that does not depend on the account. The store must hold these
        // titles, as each lookup result is used at once; check that when changing the ids.
        api("GET", QStringLiteral("/recommendations/(movies|shows)"), [this](const SandboxRequest &req, Account &) {
            QJsonArray out;
            if (req.match.captured(1) == QLatin1String("movies")) {
                for (qint64 id : {238, 680, 13, 275})
                    out.append(s().store.filmByTmdb(id)->json());
            } else {
                for (qint64 id : {1399, 60622, 66732})
                    out.append(s().store.showByTmdb(id)->json());
            }
            return paged(req, out, 10, 100);
        });

        // Users.
        api("GET", QStringLiteral("/users/me/friends"), [this](const SandboxRequest &, Account &me) {
            QJsonArray out;
            // A friend's name without an account in the store is skipped.
            for (const QString &name : std::as_const(me.friends))
                if (const Account *f = s().store.account(name))
                    out.append(QJsonObject{{QStringLiteral("friends_at"), QStringLiteral("2025-06-01T10:00:00.000Z")},
                                           {QStringLiteral("user"), f->userJson(false)}});
            return SandboxResponse::json(out);
        });
        api("GET", QStringLiteral("/users/me/lists"), [](const SandboxRequest &, Account &me) {
            QJsonArray out;
            for (const QJsonValue &v : std::as_const(me.lists)) {
                QJsonObject list = v.toObject();
                // "_items" is the stored content of the list, kept inside its JSON for the item
                // routes. It is taken out of the copy, so clients see item_count and have to ask
                // for the items separately.
                list.remove(QStringLiteral("_items"));
                list.insert(QStringLiteral("user"), me.userJson(false));
                out.append(list);
            }
            return SandboxResponse::json(out);
        });
        api("POST", QStringLiteral("/users/me/lists"), [](const SandboxRequest &req, Account &me) {
            const QJsonObject body = req.json().toObject();
            // Trimmed before the check, so a name of spaces is refused like an empty one.
            const QString listName = body.value(QStringLiteral("name")).toString().trimmed();
            if (listName.isEmpty())
                return error(422, QStringLiteral("name required"));
            // With a limit of 2, a free account gets its first and second list and is refused the
            // third. The check comes before the id is drawn, so a refusal uses none up.
            if (!me.vip && me.lists.size() >= kFreeLists)
                return accountLimit();
            // Counts upwards and is not lowered on deletion, so the id and slug of a deleted list
            // are not given to a new one.
            const qint64 id = me.nextListId++;
            // Starts from the client's body, so a description or privacy setting comes back
            // unchanged. The fields set below override what the client may have sent under the
            // same names.
            QJsonObject list = body;
            list.insert(QStringLiteral("name"), listName);
            list.insert(QStringLiteral("item_count"), 0);
            list.insert(QStringLiteral("created_at"), nowIso());
            list.insert(QStringLiteral("updated_at"), nowIso());
            list.insert(QStringLiteral("ids"), QJsonObject{{QStringLiteral("trakt"), id},
                                                           {QStringLiteral("slug"), QStringLiteral("list-%1").arg(id)}});
            me.lists.append(QJsonObject(list));
            list.insert(QStringLiteral("user"), me.userJson(false));
            // Stored list and reply differ: the reply carries the user and no items, while the
            // stored one carries an empty "_items" and no user, which the lists route adds on
            // reading.
            me.lists[me.lists.size() - 1] = [&] { QJsonObject l = list; l.remove(QStringLiteral("user")); l.insert(QStringLiteral("_items"), QJsonArray()); return l; }();
            return SandboxResponse::json(list, 201);
        });
        api("DELETE", QStringLiteral("/users/me/lists/([^/]+)"), [](const SandboxRequest &req, Account &me) {
            const int idx = findList(me, req.match.captured(1));
            if (idx < 0)
                return error(404, QStringLiteral("list not found"));
            me.lists.removeAt(idx);
            return SandboxResponse::empty(204);
        });
        api("GET", QStringLiteral("/users/me/lists/([^/]+)/items"), [](const SandboxRequest &req, Account &me) {
            const int idx = findList(me, req.match.captured(1));
            if (idx < 0)
                return error(404, QStringLiteral("list not found"));
            return paged(req, me.lists.at(idx).toObject().value(QStringLiteral("_items")).toArray(), 100, 1000);
        });
        api("POST", QStringLiteral("/users/me/lists/([^/]+)/items(/remove)?"), [this](const SandboxRequest &req, Account &me) {
            const int idx = findList(me, req.match.captured(1));
            if (idx < 0)
                return error(404, QStringLiteral("list not found"));
            // JSON values are copied out, so the changes below reach the account only when the
            // list is written back at its index.
            QJsonObject list = me.lists.at(idx).toObject();
            QJsonArray items = list.value(QStringLiteral("_items")).toArray();
            // The second group matches "/remove" and is empty for a plain add, so one handler
            // serves both routes.
            const bool remove = !req.match.captured(2).isEmpty();
            if (!remove && items.size() + countItems(req.json().toObject()) > kFreeListItems)
                return accountLimit();
            // The same array is passed for films and for shows, so a list keeps both in one
            // sequence and ranks run across them: in a list of 3, a new film gets rank 4 and a
            // show after it rank 5.
            const auto [movies, shows] = remove ? removeItems(req.json().toObject(), items, items)
                                                : addItems(req.json().toObject(), items, items);
            list.insert(QStringLiteral("_items"), items);
            // Taken from the array after the change, so the count shown by the lists route agrees
            // with the stored items.
            list.insert(QStringLiteral("item_count"), int(items.size()));
            me.lists[idx] = list;
            const QJsonObject counts{{QStringLiteral("movies"), movies}, {QStringLiteral("shows"), shows}};
            if (remove)
                return SandboxResponse::json(QJsonObject{{QStringLiteral("deleted"), counts}});
            return SandboxResponse::json(QJsonObject{{QStringLiteral("added"), counts}}, 201);
        });
        api("GET", QStringLiteral("/users/([^/]+)"), [this](const SandboxRequest &req, Account &me) {
            // "me" stands for the user of the token; other names are looked up as they are, and no
            // token is needed for them.
            const QString name = req.match.captured(1) == QLatin1String("me") ? me.username : req.match.captured(1);
            const Account *user = s().store.account(name);
            if (!user)
                return error(404, QStringLiteral("user not found"));
            QJsonObject json = user->userJson(req.queryValue(QStringLiteral("extended")) == QLatin1String("full"));
            // Avatars are served by the sandbox itself: a path becomes an
            // address on this server.
            QJsonObject images = json.value(QStringLiteral("images")).toObject();
            QJsonObject avatar = images.value(QStringLiteral("avatar")).toObject();
            const QString full = avatar.value(QStringLiteral("full")).toString();
            // Only a path is given the server address; a full address from the store is left as it
            // is. The nested objects are copies, so the changed avatar goes back into images and
            // images into the reply.
            if (full.startsWith(QLatin1Char('/'))) {
                avatar.insert(QStringLiteral("full"), m_server->baseUrl() + full);
                images.insert(QStringLiteral("avatar"), avatar);
                json.insert(QStringLiteral("images"), images);
            }
            return SandboxResponse::json(json);
        }, true);
        api("GET", QStringLiteral("/users/([^/]+)/history(?:/(movies|shows|episodes))?"),
            [this](const SandboxRequest &req, Account &me) {
                const QString name = req.match.captured(1) == QLatin1String("me") ? me.username : req.match.captured(1);
                const Account *user = s().store.account(name);
                if (!user)
                    return error(404, QStringLiteral("user not found"));
                return paged(req, user->history, 10, 1000);
            }, true);
        api("GET", QStringLiteral("/users/([^/]+)/watching"), [this](const SandboxRequest &req, Account &me) {
            const QString name = req.match.captured(1) == QLatin1String("me") ? me.username : req.match.captured(1);
            const Account *user = s().store.account(name);
            if (!user)
                return error(404, QStringLiteral("user not found"));
            // 204 with no body means that the user is watching nothing, as distinct from the 404
            // for an unknown user.
            if (user->watching.isEmpty())
                return SandboxResponse::empty(204);
            return SandboxResponse::json(user->watching);
        }, true);

        // Titles.
        api("GET", QStringLiteral("/search/(movie|show)"), [this](const SandboxRequest &req, Account &) {
            const bool movies = req.match.captured(1) == QLatin1String("movie");
            const QString query = req.queryValue(QStringLiteral("query")).toLower();
            // Trakt filters by "years" ("2014" or "2010-2014"); "year" is ignored.
            const QString years = req.queryValue(QStringLiteral("years"));
            int fromYear = 0, toYear = 0;
            if (!years.isEmpty()) {
                // A single year splits into one part that is both first and last: "2014" gives
                // 2014 to 2014, and "2010-2014" gives 2010 to 2014. A missing or unreadable first
                // year is 0, which turns the filter off.
                const QStringList range = years.split(QLatin1Char('-'));
                fromYear = range.first().toInt();
                toYear = range.last().toInt();
            }
            QJsonArray out;
            // Falls by one per match (1000, 999, 998), so the results are ranked in the order of
            // the store.
            double score = 1000;
            auto consider = [&](const QString &title, int y, const QJsonObject &json) {
                // Matches any part of the title, ignoring case. An empty query finds nothing
                // instead of listing the whole store.
                if (query.isEmpty() || !title.toLower().contains(query))
                    return;
                if (fromYear && (y < fromYear || y > toYear))
                    return;
                out.append(QJsonObject{{QStringLiteral("type"), movies ? QStringLiteral("movie") : QStringLiteral("show")},
                                       {QStringLiteral("score"), score--},
                                       {movies ? QStringLiteral("movie") : QStringLiteral("show"), json}});
            };
            if (movies) {
                // Films with a trakt id of 90000000 or more are left out of the search, as are
                // shows marked synthetic below. Lookups by TMDB id do not apply these filters.
                for (const TraktData::Film &f : s().store.films())
                    if (f.trakt < 90000000)
                        consider(f.title, f.year, f.json());
            } else {
                for (const TraktData::Show &sh : s().store.shows())
                    if (!sh.synthetic)
                        consider(sh.title, sh.year, sh.json());
            }
            return paged(req, out, 10, 100);
        }, true);
        // Titles by an outside id; "type" narrows the kinds ("movie,show").
        // There is no /shows/tmdb/{id} route: that answers 404.
        api("GET", QStringLiteral("/search/tmdb/(\\d+)"), [this](const SandboxRequest &req, Account &) {
            const qint64 id = req.match.captured(1).toLongLong();
            // Empty parts are skipped, so a missing "type" gives an empty list, which the checks
            // below take as no restriction.
            const QStringList types = req.queryValue(QStringLiteral("type")).split(QLatin1Char(','), Qt::SkipEmptyParts);
            QJsonArray out;
            // Films and shows are looked up separately, so one number can yield a film and a show
            // together. An id found in neither gives an empty array and not a 404.
            if (types.isEmpty() || types.contains(QStringLiteral("movie")))
                if (const TraktData::Film *f = s().store.filmByTmdb(id))
                    out.append(QJsonObject{{QStringLiteral("type"), QStringLiteral("movie")},
                                           {QStringLiteral("score"), QJsonValue()},
                                           {QStringLiteral("movie"), f->json()}});
            if (types.isEmpty() || types.contains(QStringLiteral("show")))
                if (const TraktData::Show *sh = s().store.showByTmdb(id))
                    out.append(QJsonObject{{QStringLiteral("type"), QStringLiteral("show")},
                                           {QStringLiteral("score"), QJsonValue()},
                                           {QStringLiteral("show"), sh->json()}});
            return paged(req, out, 10, 100);
        }, true);
        api("GET", QStringLiteral("/shows/([^/]+)"), [this](const SandboxRequest &req, Account &) {
            const TraktData::Show *show = s().store.showByKey(req.match.captured(1));
            return show ? SandboxResponse::json(showJson(*show)) : error(404, QStringLiteral("show not found"));
        }, true);
        // A show's seasons, specials (season 0) first; with
        // extended=episodes each carries its episodes and their ids.
        api("GET", QStringLiteral("/shows/([^/]+)/seasons"), [this](const SandboxRequest &req, Account &) {
            const TraktData::Show *show = s().store.showByKey(req.match.captured(1));
            if (!show)
                return error(404, QStringLiteral("show not found"));
            const bool episodes =
                req.queryValue(QStringLiteral("extended")).split(QLatin1Char(',')).contains(QStringLiteral("episodes"));
            QJsonArray out;
            // The map leads from season number to episode count. Its order is the order of the
            // reply.
            for (auto it = show->seasons.cbegin(); it != show->seasons.cend(); ++it) {
                // The season's id is made from the show's id and the season number: show 55,
                // season 3 gives 5503. Ids of one show stay apart from those of the next as long
                // as season numbers are below 100.
                QJsonObject season{{QStringLiteral("number"), it.key()},
                                   {QStringLiteral("ids"), QJsonObject{{QStringLiteral("trakt"), show->trakt * 100 + it.key()},
                                                                       {QStringLiteral("tvdb"), QJsonValue()},
                                                                       {QStringLiteral("tmdb"), QJsonValue()},
                                                                       {QStringLiteral("tvrage"), QJsonValue()}}}};
                if (episodes) {
                    QJsonArray list;
                    // Episodes are numbered from 1 without gaps up to the season's count, so a
                    // count of 0 gives an empty list.
                    for (int number = 1; number <= it.value(); ++number)
                        list.append(show->episodeJson(it.key(), number));
                    season.insert(QStringLiteral("episodes"), list);
                }
                out.append(season);
            }
            return SandboxResponse::json(out);
        }, true);
        api("GET", QStringLiteral("/shows/([^/]+)/seasons/(\\d+)/episodes/(\\d+)"), [this](const SandboxRequest &req, Account &) {
            const TraktData::Show *show = s().store.showByKey(req.match.captured(1));
            const int season = req.match.captured(2).toInt();
            const int number = req.match.captured(3).toInt();
            // The show is tested first, as hasEpisode() can be called only on a show that was
            // found. An unknown show and an unknown episode get the same 404.
            if (!show || !show->hasEpisode(season, number))
                return error(404, QStringLiteral("episode not found"));
            return SandboxResponse::json(show->episodeJson(season, number));
        }, true);
    }

    // A free account over its list or item limit.
    static SandboxResponse accountLimit()
    {
        // Status 420 is kept apart from the 429 of the rate limits: waiting does not help here,
        // and the header tells the client where the account can be upgraded.
        SandboxResponse r = error(420, QStringLiteral("account limit exceeded"));
        r.headers.append({QByteArray("X-Upgrade-URL"), QByteArray("https://trakt.tv/vip")});
        return r;
    }

    // Counts the entries a request names, before any lookup. Other kinds in the body are not
    // counted, in line with addItems(), which reads films and shows only.
    static int countItems(const QJsonObject &body)
    {
        return int(body.value(QStringLiteral("movies")).toArray().size() + body.value(QStringLiteral("shows")).toArray().size());
    }

    // The store's JSON plus the fields the single-show route adds. The number of aired episodes is
    // the sum over all seasons, specials included where the show has them: seasons of 2, 10 and 8
    // episodes give 20.
    static QJsonObject showJson(const TraktData::Show &show)
    {
        QJsonObject o = show.json();
        o.insert(QStringLiteral("status"), QStringLiteral("ended"));
        o.insert(QStringLiteral("country"), QStringLiteral("us"));
        o.insert(QStringLiteral("aired_episodes"), [&] {
            int n = 0;
            for (int c : show.seasons)
                n += c;
            return n;
        }());
        return o;
    }

    // Accepts the numeric trakt id or the slug, so "7" and "list-7" lead to the same list. Returns
    // -1 if there is none; the index is valid until a list is removed.
    static int findList(const TraktData::Account &me, const QString &key)
    {
        for (int i = 0; i < me.lists.size(); ++i) {
            const QJsonObject ids = me.lists.at(i).toObject().value(QStringLiteral("ids")).toObject();
            if (QString::number(ids.value(QStringLiteral("trakt")).toInteger()) == key
                || ids.value(QStringLiteral("slug")).toString() == key)
                return i;
        }
        return -1;
    }

    // Whether a scrobble state entry ({"type", "movie"} or {"type",
    // "episode", "show"}) is about the same title as `item`.
    static bool sameTitle(const QJsonObject &entry, const QJsonObject &item)
    {
        // An empty entry means nothing is being watched, so it matches no title.
        if (entry.isEmpty())
            return false;
        // The kind is taken from item alone. An entry of the other kind has no such key, so its
        // ids are undefined and the comparison fails. The whole ids object is compared, which
        // works because both sides are built from the same store data.
        const char *key = item.contains(QStringLiteral("movie")) ? "movie" : "episode";
        return entry.value(QLatin1String(key)).toObject().value(QStringLiteral("ids"))
               == item.value(QLatin1String(key)).toObject().value(QStringLiteral("ids"));
    }

    static void dropPlayback(TraktData::Account &me, const QJsonObject &item)
    {
        QJsonArray &list = item.contains(QStringLiteral("movie")) ? me.playbackMovies : me.playbackEpisodes;
        // Runs backwards so that removing an entry does not shift those still to be checked.
        for (qsizetype i = list.size() - 1; i >= 0; --i)
            if (sameTitle(list.at(i).toObject(), item))
                list.removeAt(i);
    }

    // One play of a title: a history entry (and a watched film's count).
    void addPlay(TraktData::Account &me, const QJsonObject &item, const QString &at)
    {
        QJsonObject entry = item;
        // Taken before the entry is added: with 40 plays stored, the new id is 950040. Ids stay
        // distinct while the history only grows, so removing single plays would need another way
        // to number them.
        entry.insert(QStringLiteral("id"), 950000 + me.history.size());
        entry.insert(QStringLiteral("watched_at"), at);
        entry.insert(QStringLiteral("action"), QStringLiteral("watch"));
        // The order is that of arrival and not of watched_at: a play sent now with last year's
        // date still goes to the front.
        me.history.prepend(entry);
        if (item.contains(QStringLiteral("movie")))
            if (const TraktData::Film *f = s().store.film(
                    item.value(QStringLiteral("movie")).toObject().value(QStringLiteral("ids")).toObject()))
                addWatchedMovie(me, *f, at);
    }

    void addWatchedMovie(TraktData::Account &me, const TraktData::Film &f, const QString &at)
    {
        // Looks for the film by trakt id. If it has been watched before, its play count goes up by
        // one and the time is replaced; otherwise it is added with one play. This keeps one entry
        // per film however often it is watched.
        for (qsizetype i = 0; i < me.watchedMovies.size(); ++i) {
            QJsonObject w = me.watchedMovies.at(i).toObject();
            if (w.value(QStringLiteral("movie")).toObject().value(QStringLiteral("ids")).toObject().value(QStringLiteral("trakt")).toInteger() == f.trakt) {
                w.insert(QStringLiteral("plays"), w.value(QStringLiteral("plays")).toInt() + 1);
                w.insert(QStringLiteral("last_watched_at"), at);
                // w is a copy of the array element, so it has to be written back for the new count
                // to last.
                me.watchedMovies[i] = w;
                return;
            }
        }
        me.watchedMovies.append(QJsonObject{{QStringLiteral("plays"), 1},
                                            {QStringLiteral("last_watched_at"), at},
                                            {QStringLiteral("last_updated_at"), nowIso()},
                                            {QStringLiteral("movie"), f.json()}});
    }

    // Looks each title up by its ids and appends an entry built from the store's data. Titles not
    // found are passed over, and the returned pair counts the films and shows really added. Both
    // references may name the same array, as they do for personal lists.
    std::pair<int, int> addItems(const QJsonObject &body, QJsonArray &movies, QJsonArray &shows)
    {
        int m = 0, sh = 0;
        for (const QJsonValue &v : body.value(QStringLiteral("movies")).toArray()) {
            if (const TraktData::Film *f = s().store.film(v.toObject().value(QStringLiteral("ids")).toObject())) {
                // The rank is the place at the end of the list, counted from 1: the size before
                // the append plus one.
                movies.append(QJsonObject{{QStringLiteral("rank"), int(movies.size()) + 1},
                                          {QStringLiteral("id"), QRandomGenerator::global()->bounded(100000, 999999)},
                                          {QStringLiteral("listed_at"), nowIso()},
                                          {QStringLiteral("type"), QStringLiteral("movie")},
                                          {QStringLiteral("movie"), f->json()}});
                ++m;
            }
        }
        for (const QJsonValue &v : body.value(QStringLiteral("shows")).toArray()) {
            if (const TraktData::Show *show = s().store.show(v.toObject().value(QStringLiteral("ids")).toObject())) {
                shows.append(QJsonObject{{QStringLiteral("rank"), int(shows.size()) + 1},
                                         {QStringLiteral("id"), QRandomGenerator::global()->bounded(100000, 999999)},
                                         {QStringLiteral("listed_at"), nowIso()},
                                         {QStringLiteral("type"), QStringLiteral("show")},
                                         {QStringLiteral("show"), show->json()}});
                ++sh;
            }
        }
        return {m, sh};
    }

    // Counterpart of addItems(), returning how many films and shows were removed. Each title in
    // the body takes out at most one entry, and one that is unknown or not in the list is not
    // counted. The two references may be the same array here too.
    std::pair<int, int> removeItems(const QJsonObject &body, QJsonArray &movies, QJsonArray &shows)
    {
        auto drop = [](QJsonArray &list, const char *type, qint64 trakt) {
            for (qsizetype i = 0; i < list.size(); ++i) {
                const QJsonObject e = list.at(i).toObject();
                // Reading the ids under the entry's own kind keeps films and shows apart in a
                // mixed list, where a film and a show could have the same trakt number.
                if (e.value(QLatin1String(type)).toObject().value(QStringLiteral("ids")).toObject().value(QStringLiteral("trakt")).toInteger() == trakt) {
                    // Removing while walking forwards is fine here because the function returns
                    // right after it.
                    list.removeAt(i);
                    return true;
                }
            }
            return false;
        };
        int m = 0, sh = 0;
        for (const QJsonValue &v : body.value(QStringLiteral("movies")).toArray())
            if (const TraktData::Film *f = s().store.film(v.toObject().value(QStringLiteral("ids")).toObject()))
                m += drop(movies, "movie", f->trakt) ? 1 : 0;
        for (const QJsonValue &v : body.value(QStringLiteral("shows")).toArray())
            if (const TraktData::Show *show = s().store.show(v.toObject().value(QStringLiteral("ids")).toObject()))
                sh += drop(shows, "show", show->trakt) ? 1 : 0;
        return {m, sh};
    }

    // Not owned. Null until install() sets it, and the handlers use it for routes, the base
    // address and demo mode.
    SandboxServer *m_server = nullptr;
    // Owned by the module and created with it, so s() can be used from the start. A reset changes
    // the object in place and does not replace it.
    std::unique_ptr<State> m_state = std::make_unique<State>();
};

} // namespace

LUMOVKA_SANDBOX_MODULE(TraktModule)
