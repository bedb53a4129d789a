#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QList>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPair>
#include <QString>
#include <QUrl>

// The process's shared HTTP client and a small awaitable request helper.
namespace Http {

QNetworkAccessManager &manager();

// Default transfer time-out (no bytes for this long aborts the request).
constexpr int kDefaultTimeoutMs = 20000;

// Largest bodies accepted per kind of reply. Anything larger is not what the
// service would send and is cut off instead of filling the memory.
constexpr qint64 kMaxJsonBytes = 32LL * 1024 * 1024;     // API replies (TMDB, Trakt)
constexpr qint64 kMaxXmlBytes = 4LL * 1024 * 1024;       // file-host API replies
constexpr qint64 kMaxHtmlBytes = 4LL * 1024 * 1024;      // web pages
constexpr qint64 kMaxImageBytes = 16LL * 1024 * 1024;    // posters, logos, avatars
constexpr qint64 kMaxPlaylistBytes = 64LL * 1024 * 1024; // M3U playlists

struct Limits
{
    int idleTimeoutMs = kDefaultTimeoutMs; // no bytes for this long aborts; 0: none
    int deadlineMs = 0;                    // the whole request; 0: three idle time-outs
    qint64 maxBodyBytes = kMaxJsonBytes;   // 0: no limit (the caller reads as it goes)

    int effectiveDeadlineMs() const { return deadlineMs > 0 ? deadlineMs : 3 * idleTimeoutMs; }
};

struct Reply
{
    int status = 0;                      // HTTP status, 0 when no usable reply arrived
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QString errorString;
    QUrl url;

    bool ok() const { return status >= 200 && status < 300; }
    bool networkFailed() const { return status == 0; }
    QByteArray header(const QByteArray &name) const; // case-insensitive
};

enum class Method { Get, Post, Put, Delete, Head };

// Redirects are followed within the request's origin (same scheme, host and
// port), so headers such as Authorization and posted forms never reach
// another host; only a plain GET or HEAD without credentials, cookies or API
// keys (a web page) may move to another host, and never from https to http.
// A redirect not followed comes back as the 3xx reply itself. A
// body over the limit or a request over its deadline gives status 0 with an
// error text saying which.
QCoro::Task<Reply> send(Method method, QNetworkRequest request, QByteArray body, Limits limits);
QCoro::Task<Reply> send(Method method, QNetworkRequest request, QByteArray body = {},
                        int timeoutMs = kDefaultTimeoutMs);
QCoro::Task<Reply> get(QNetworkRequest request, Limits limits);
QCoro::Task<Reply> get(QNetworkRequest request, int timeoutMs = kDefaultTimeoutMs);

// Enforces the body limit and the deadline on a reply made elsewhere (image
// loads, streamed downloads): it is aborted when either is passed, and
// cutReason() then names the cause (empty while it was not cut).
void guard(QNetworkReply *reply, const Limits &limits);
QString cutReason(const QNetworkReply *reply);

// Masks secrets inside addresses and log text: the value of a "wst=" query
// item (a file-host token) and of other credential-like query items
// (password, token, key, ...), and the user information of an address
// ("user:password@host"), each replaced by "***".
QString maskSecrets(const QString &text);
} // namespace Http
