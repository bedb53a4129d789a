#include "Http.h"
#include "NetworkFailure.h"

#include <QCoro/QCoroNetworkReply>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QThread>
#include <QThreadStorage>
#include <QTimer>

namespace Http {

namespace {
constexpr char kCutProperty[] = "lumovkaCutReason";
constexpr int kMaxRedirects = 5;

bool sameOrigin(const QUrl &a, const QUrl &b)
{
    const QString scheme = a.scheme().toLower();
    const int defaultPort = scheme == u"https" ? 443 : scheme == u"http" ? 80 : -1;
    return scheme == b.scheme().toLower() && !a.host().isEmpty()
        && a.host().compare(b.host(), Qt::CaseInsensitive) == 0
        && a.port(defaultPort) == b.port(defaultPort);
}

QNetworkReply *issue(QNetworkAccessManager &nam, Method method, const QNetworkRequest &request,
                     const QByteArray &body)
{
    switch (method) {
    case Method::Get: return nam.get(request);
    case Method::Post: return nam.post(request, body);
    case Method::Put: return nam.put(request, body);
    case Method::Delete:
        return body.isEmpty() ? nam.deleteResource(request) : nam.sendCustomRequest(request, "DELETE", body);
    case Method::Head: return nam.head(request);
    }
    return nullptr;
}

// A request that carries nothing secret: no body, no credentials, no
// cookies, no API keys; only such a request may follow a redirect to another
// origin (a web page moved to another host, never an API call).
bool carriesNothingSecret(Method method, const QNetworkRequest &request)
{
    static const QByteArrayList harmless{"accept", "accept-language", "accept-encoding", "user-agent",
                                         "cache-control", "referer"};
    if (method != Method::Get && method != Method::Head)
        return false;
    if (!request.url().userInfo().isEmpty())
        return false;
    for (const QByteArray &name : request.rawHeaderList()) {
        if (!harmless.contains(name.toLower()))
            return false;
    }
    return true;
}

bool isRedirect(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}
} // namespace

QNetworkAccessManager &manager()
{
    // One client per thread: the UI loop's is shared by every service, worker
    // threads (guide imports) get their own. Redirects are followed by send()
    // itself, within the request's origin only.
    static QThreadStorage<QNetworkAccessManager *> managers;
    if (!managers.hasLocalData()) {
        auto *nam = new QNetworkAccessManager;
        nam->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
        managers.setLocalData(nam);
    }
    return *managers.localData();
}

QByteArray Reply::header(const QByteArray &name) const
{
    for (const auto &h : headers) {
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    }
    return {};
}

void guard(QNetworkReply *reply, const Limits &limits)
{
    const auto cut = [reply](const QString &why) {
        if (!reply->property(kCutProperty).isValid()) {
            reply->setProperty(kCutProperty, why);
            reply->abort();
        }
    };
    if (const qint64 max = limits.maxBodyBytes; max > 0) {
        const QString why = QStringLiteral("Reply larger than %1 bytes").arg(max);
        QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, max, why, cut] {
            bool known = false;
            const qint64 announced = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
            if (known && announced > max)
                cut(why);
        });
        QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, max, why, cut] {
            if (reply->bytesAvailable() > max)
                cut(why);
        });
    }
    if (const int ms = limits.effectiveDeadlineMs(); ms > 0) {
        auto *timer = new QTimer(reply);
        timer->setSingleShot(true);
        QObject::connect(timer, &QTimer::timeout, reply, [cut] { cut(QStringLiteral("Request exceeded its deadline")); });
        timer->start(ms);
    }
}

QString cutReason(const QNetworkReply *reply)
{
    return reply->property(kCutProperty).toString();
}

QCoro::Task<Reply> send(Method method, QNetworkRequest request, QByteArray body, Limits limits)
{
    if (limits.idleTimeoutMs > 0)
        request.setTransferTimeout(limits.idleTimeoutMs);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    const int deadlineMs = limits.effectiveDeadlineMs();
    QElapsedTimer clock;
    clock.start();
    for (int hop = 0;; ++hop) {
        QNetworkAccessManager &nam = manager();
        std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> reply(issue(nam, method, request, body),
                                                                        [](QNetworkReply *r) { r->deleteLater(); });
        Limits hopLimits = limits;
        if (deadlineMs > 0)
            hopLimits.deadlineMs = std::max<int>(1, deadlineMs - int(clock.elapsed()));
        guard(reply.get(), hopLimits);
        if (!reply->isFinished())
            co_await qCoro(reply.get()).waitForFinished();

        Reply result;
        result.url = request.url();
        result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        result.headers = reply->rawHeaderPairs();
        result.error = reply->error();
        result.errorString = reply->errorString();
        if (const QString why = cutReason(reply.get()); !why.isEmpty()) {
            // A cut reply is no reply: its partial body is never handed on.
            result.status = 0;
            const bool deadline = why == u"Request exceeded its deadline";
            result.error = deadline ? QNetworkReply::TimeoutError : QNetworkReply::OperationCanceledError;
            result.errorString = failureText(result.error, !deadline) + QStringLiteral(" (") + why
                + (deadline ? QStringLiteral(" of %1 ms)").arg(deadlineMs) : QStringLiteral(")"));
            co_return result;
        }
        // A transport failure after the head arrived (the connection closed
        // mid-body, a stalled transfer) leaves a status but only part of the
        // body: that is no reply either.
        if (result.error > QNetworkReply::NoError && result.error < QNetworkReply::ContentAccessDenied)
            result.status = 0;
        else
            result.body = reply->readAll();
        if (result.status == 0 && result.error == QNetworkReply::NoError)
            result.error = QNetworkReply::UnknownNetworkError;
        if (result.error == QNetworkReply::OperationCanceledError && limits.idleTimeoutMs > 0 && result.status == 0) {
            result.error = QNetworkReply::TimeoutError;
            result.errorString = QStringLiteral("Request timed out after %1 ms").arg(limits.idleTimeoutMs);
        }
        if (result.status == 0)
            result.errorString = failureText(result.error) + QStringLiteral(" (") + result.errorString + QLatin1Char(')');
        const QByteArray location = reply->rawHeader("Location");
        if (!isRedirect(result.status) || location.isEmpty())
            co_return result;

        const QUrl target = request.url().resolved(QUrl::fromEncoded(location));
        const QString targetScheme = target.scheme().toLower();
        const bool allowed = sameOrigin(target, request.url())
            || (carriesNothingSecret(method, request) && !target.host().isEmpty()
                && (targetScheme == u"https" || (targetScheme == u"http" && request.url().scheme() == u"http")));
        if (!allowed) {
            // Headers such as Authorization and a posted login form stay with
            // the host they were meant for.
            result.errorString = QStringLiteral("Redirect to another host not followed");
            co_return result;
        }
        if (hop >= kMaxRedirects) {
            result.errorString = QStringLiteral("Too many redirects");
            co_return result;
        }
        if (result.status == 303 || ((result.status == 301 || result.status == 302) && method == Method::Post)) {
            if (method != Method::Head)
                method = Method::Get;
            body.clear();
            request.setHeader(QNetworkRequest::ContentTypeHeader, QVariant());
        }
        request.setUrl(target);
    }
}

QCoro::Task<Reply> send(Method method, QNetworkRequest request, QByteArray body, int timeoutMs)
{
    Limits limits;
    limits.idleTimeoutMs = timeoutMs;
    return send(method, std::move(request), std::move(body), limits);
}

QCoro::Task<Reply> get(QNetworkRequest request, Limits limits)
{
    return send(Method::Get, std::move(request), {}, limits);
}

QCoro::Task<Reply> get(QNetworkRequest request, int timeoutMs)
{
    return send(Method::Get, std::move(request), {}, timeoutMs);
}

QString failureText(QNetworkReply::NetworkError error, bool cutForSize)
{
    using E = QNetworkReply::NetworkError;
    if (cutForSize)
        return QStringLiteral("Server poslal nečekaně velkou odpověď");
    switch (error) {
    case E::SslHandshakeFailedError:
        return QStringLiteral("Zabezpečené spojení odmítnuto: certifikát serveru není platný nebo důvěryhodný");
    case E::TimeoutError:
    case E::OperationCanceledError:
        return QStringLiteral("Server neodpověděl včas");
    case E::ConnectionRefusedError:
        return QStringLiteral("Server odmítl spojení");
    case E::HostNotFoundError:
        return QStringLiteral("Server se nepodařilo najít (chyba DNS)");
    case E::RemoteHostClosedError:
        return QStringLiteral("Server ukončil spojení dřív, než poslal celou odpověď");
    case E::TemporaryNetworkFailureError:
    case E::NetworkSessionFailedError:
        return QStringLiteral("Síť není dostupná");
    case E::ProxyConnectionRefusedError:
    case E::ProxyConnectionClosedError:
    case E::ProxyNotFoundError:
    case E::ProxyTimeoutError:
    case E::ProxyAuthenticationRequiredError:
        return QStringLiteral("Chyba proxy serveru");
    default:
        return QStringLiteral("Chyba síťového spojení");
    }
}

QString statusText(int status)
{
    QString what;
    if (status == 401)
        what = QStringLiteral("Přihlášení neplatí nebo vypršelo");
    else if (status == 403)
        what = QStringLiteral("Přístup odepřen");
    else if (status == 404)
        what = QStringLiteral("Nenalezeno");
    else if (status == 408)
        what = QStringLiteral("Server neodpověděl včas");
    else if (status == 429)
        what = QStringLiteral("Server je přetížen a odmítá další požadavky");
    else if (status >= 500)
        what = QStringLiteral("Služba je dočasně nedostupná");
    else
        what = QStringLiteral("Server požadavek odmítl");
    return what + QStringLiteral(" (HTTP %1)").arg(status);
}

QString maskSecrets(const QString &text)
{
    // A file-host token anywhere ("wst=" also appears in posted forms).
    static const QRegularExpression wst(QStringLiteral("(wst=)[^&#\\s\"']*"));
    // Credential-like query items of IPTV and API addresses.
    static const QRegularExpression queryItem(
        QStringLiteral("((?<![A-Za-z0-9_])(?:password|passwd|pass|pwd|username|user|login|token|access_token|"
                       "refresh_token|auth|auth_token|key|apikey|api_key|secret|client_secret|signature|sig|hash|"
                       "session|sid)=)[^&#\\s\"']+"),
        QRegularExpression::CaseInsensitiveOption);
    // "scheme://user:password@host": the user information of an address.
    static const QRegularExpression userInfo(QStringLiteral("([A-Za-z][A-Za-z0-9+.-]*://)[^/@\\s\"'?#]+@"));
    // Xtream-style addresses carry the account in the path:
    // /live/<user>/<password>/<stream>.
    static const QRegularExpression pathAccount(
        QStringLiteral("(://[^/\\s\"']+/(?:live|movie|series|timeshift)/)[^/\\s\"'?#]+/[^/\\s\"'?#]+/"),
        QRegularExpression::CaseInsensitiveOption);
    QString out = text;
    out.replace(wst, QStringLiteral("\\1***"));
    out.replace(queryItem, QStringLiteral("\\1***"));
    out.replace(userInfo, QStringLiteral("\\1***@"));
    out.replace(pathAccount, QStringLiteral("\\1***/***/"));
    return out;
}

} // namespace Http
