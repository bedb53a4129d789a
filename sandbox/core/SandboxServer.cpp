/*
 * Routes HTTP requests on a plain and an optional TLS listener to handlers registered by pattern,
 * and can spoil or slow chosen requests on demand. Each request outside /admin/ is logged, then
 * checked against the pending faults, then against the delays, and only then matched to a route.
 * The /admin/ routes read and clear the log and set up faults and delays, so another process can
 * steer the server while it runs. At the end, a registry collects module factories during static
 * initialization and builds the modules in name order.
 */
#include "SandboxServer.h"

#include <QDateTime>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QJsonDocument>
#include <QFile>
#include <QPointer>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

// QUrlQuery leaves '+' as it is, but in a form it means a space. Replacing it before
// percent-decoding keeps real plus signs: "a+b%2Bc" reads as "a b+c".
QUrlQuery SandboxRequest::form() const
{
    QByteArray text = body;
    text.replace('+', ' ');
    return QUrlQuery(QString::fromUtf8(text));
}

// Invalid JSON gives a null value, so a handler that calls toObject() on the result sees an empty
// object and falls back to its defaults.
QJsonValue SandboxRequest::json() const
{
    const QJsonDocument doc = QJsonDocument::fromJson(body);
    if (doc.isObject())
        return doc.object();
    if (doc.isArray())
        return doc.array();
    return QJsonValue();
}

// QJsonDocument holds only an object or an array at the top. A scalar is therefore wrapped in an
// array and the brackets are cut off again: true becomes "[true]", then "true".
SandboxResponse SandboxResponse::json(const QJsonValue &value, int status)
{
    SandboxResponse r;
    r.status = status;
    r.contentType = "application/json";
    if (value.isObject())
        r.body = QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
    else if (value.isArray())
        r.body = QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact);
    else
        r.body = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact).mid(1).chopped(1);
    return r;
}

SandboxResponse SandboxResponse::text(const QByteArray &body, QByteArray contentType, int status)
{
    SandboxResponse r;
    r.status = status;
    r.contentType = std::move(contentType);
    r.body = body;
    return r;
}

// The default content type is JSON, so it is cleared here to make writeResponse leave out the
// Content-Type line.
SandboxResponse SandboxResponse::empty(int code)
{
    SandboxResponse r;
    r.status = code;
    r.contentType.clear();
    return r;
}

// A status without an entry still gets a phrase, so an injected fault may use a code that is not
// listed.
static QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 206: return "Partial Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 409: return "Conflict";
    case 410: return "Gone";
    case 416: return "Range Not Satisfiable";
    case 418: return "I'm a teapot";
    case 420: return "Enhance Your Calm";
    case 422: return "Unprocessable Entity";
    case 423: return "Locked";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    default: return "Status";
    }
}

// Content-Length is the size of the full body even when headOnly drops it, as a HEAD answer
// describes what GET would send. The connection stays open, so the client relies on that length to
// find the end of the answer.
void SandboxServer::writeResponse(QTcpSocket *socket, const SandboxResponse &response, bool headOnly)
{
    QByteArray out = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reasonPhrase(response.status) + "\r\n";
    if (!response.contentType.isEmpty())
        out += "Content-Type: " + response.contentType + "\r\n";
    out += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
    for (const auto &h : response.headers)
        out += h.first + ": " + h.second + "\r\n";
    out += "\r\n";
    if (!headOnly)
        out += response.body;
    socket->write(out);
}

// The admin routes are registered first, and since the first matching route wins, a later pattern
// cannot take over their paths.
SandboxServer::SandboxServer(QObject *parent) : QAbstractHttpServer(parent)
{
    installAdminRoutes();
}

// The result tells only whether the plain listener works. TLS is optional: if it is unsupported,
// its files can't be opened or its port can't be had, m_tlsPort stays 0 and start still succeeds.
bool SandboxServer::start(quint16 port)
{
    auto *tcp = new QTcpServer(this);
    if (!tcp->listen(QHostAddress::LocalHost, port)) {
        delete tcp;
        return false;
    }
    bind(tcp);
    // Read back from the socket, because with port 0 the system picks the number.
    m_port = tcp->serverPort();

    // The TLS listener: a certificate for 127.0.0.1 that no one trusts.
    QFile certFile(QStringLiteral(":/sandbox/tls/sandbox-cert.pem"));
    QFile keyFile(QStringLiteral(":/sandbox/tls/sandbox-key.pem"));
    if (QSslSocket::supportsSsl() && certFile.open(QIODevice::ReadOnly) && keyFile.open(QIODevice::ReadOnly)) {
        QSslConfiguration config = QSslConfiguration::defaultConfiguration();
        config.setLocalCertificate(QSslCertificate(certFile.readAll(), QSsl::Pem));
        config.setPrivateKey(QSslKey(keyFile.readAll(), QSsl::Rsa, QSsl::Pem));
        config.setPeerVerifyMode(QSslSocket::VerifyNone); // clients show no certificate
        auto *ssl = new QSslServer(this);
        ssl->setSslConfiguration(config);
        ssl->setHandshakeTimeout(5000);
        // Port 0 again: the TLS port is a free one, whatever port the caller asked for.
        if (ssl->listen(QHostAddress::LocalHost, 0)) {
            bind(ssl);
            m_tlsPort = ssl->serverPort();
        } else {
            delete ssl;
        }
    }
    return true;
}

QString SandboxServer::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(m_port);
}

QString SandboxServer::tlsBaseUrl() const
{
    return m_tlsPort ? QStringLiteral("https://127.0.0.1:%1").arg(m_tlsPort) : QString();
}

// The pattern is anchored, so "/admin/fault" does not also catch "/admin/fault/clear". Routes are
// tried in the order they were added. Exactly one of handler and raw is set here and in rawRoute,
// and handleRequest picks the way to answer by which one it finds.
void SandboxServer::route(const QByteArray &method, const QString &pattern, Handler handler)
{
    m_routes.append(Route{method, QRegularExpression(QRegularExpression::anchoredPattern(pattern)), std::move(handler), {}});
}

void SandboxServer::rawRoute(const QByteArray &method, const QString &pattern, RawHandler handler)
{
    m_routes.append(Route{method, QRegularExpression(QRegularExpression::anchoredPattern(pattern)), {}, std::move(handler)});
}

// Unlike a route's pattern, this one is not anchored: "/movie" hits any path that contains it. Add
// ^ and $ to pin it down.
void SandboxServer::addFault(const QString &pathPattern, const FaultSpec &spec, int count)
{
    m_faults.append(Fault{QRegularExpression(pathPattern), spec, count});
}

void SandboxServer::addFault(const QString &pathPattern, int status, int count, int stallMs)
{
    FaultSpec spec;
    spec.mode = status == 0 ? FaultMode::Stall : FaultMode::Status;
    spec.status = status;
    spec.stallMs = stallMs;
    addFault(pathPattern, spec, count);
}

// Neither pattern is anchored, and both must match for the delay to apply.
void SandboxServer::addDelay(const QString &pathPattern, const QString &queryPattern, int delayMs, int count)
{
    m_delays.append(Delay{QRegularExpression(pathPattern), QRegularExpression(queryPattern), delayMs, count});
}

static QByteArray methodName(QHttpServerRequest::Method m)
{
    switch (m) {
    case QHttpServerRequest::Method::Get: return "GET";
    case QHttpServerRequest::Method::Put: return "PUT";
    case QHttpServerRequest::Method::Delete: return "DELETE";
    case QHttpServerRequest::Method::Post: return "POST";
    case QHttpServerRequest::Method::Head: return "HEAD";
    case QHttpServerRequest::Method::Options: return "OPTIONS";
    case QHttpServerRequest::Method::Patch: return "PATCH";
    default: return "OTHER";
    }
}

// Returns true on each path, because the answer is written here, scheduled or left to a raw
// handler, and even an unknown path gets its 404 or 405 from this method.
bool SandboxServer::handleRequest(const QHttpServerRequest &request, QTcpSocket *socket)
{
    SandboxRequest req;
    bool truncate = false;
    req.method = methodName(request.method());
    req.path = request.url().path(QUrl::FullyDecoded);
    req.query = request.query();
    req.body = request.body();
    QJsonObject headerLog;
    for (const auto &h : request.headers()) {
        // Handlers look names up in lower case, while the log keeps the spelling that was sent.
        // When a header repeats, the last value wins in both.
        req.headers.insert(h.first.toLower(), h.second);
        headerLog.insert(QString::fromLatin1(h.first), QString::fromLatin1(h.second));
    }

    // Admin requests are neither logged nor hit by faults or delays. Otherwise a broad fault
    // pattern could block the very request that clears it, and reading the log would change it.
    if (!req.path.startsWith(QLatin1String("/admin/"))) {
        // QJsonObject sorts its keys, so the order on the wire, repeats included, needs a list of
        // its own.
        QJsonArray headerOrder;
        for (const auto &h : request.headers())
            headerOrder.append(QString::fromLatin1(h.first));
        m_log.append(QJsonObject{{QStringLiteral("method"), QString::fromLatin1(req.method)},
                                 {QStringLiteral("path"), req.path},
                                 {QStringLiteral("query"), req.query.toString(QUrl::FullyDecoded)},
                                 {QStringLiteral("headers"), headerLog},
                                 {QStringLiteral("headerOrder"), headerOrder},
                                 {QStringLiteral("body"), QString::fromUtf8(req.body)},
                                 {QStringLiteral("time"), QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs)}});

        // At most one fault acts on a request: the first in the list that matches and has uses
        // left. Others that match wait for later requests.
        for (auto it = m_faults.begin(); it != m_faults.end(); ++it) {
            if (it->remaining <= 0 || !it->pattern.match(req.path).hasMatch())
                continue;
            --it->remaining;
            // Copied because erase() below destroys the entry while the switch still needs its
            // settings.
            const FaultSpec fault = it->spec;
            if (it->remaining <= 0)
                m_faults.erase(it);
            // The client may hang up during a stall and the socket be deleted. The guarded pointer
            // then turns null and the timer does nothing.
            QPointer<QTcpSocket> s(socket);
            switch (fault.mode) {
            case FaultMode::Stall:
                QTimer::singleShot(fault.stallMs > 0 ? fault.stallMs : 600000, this, [s] {
                    if (s)
                        s->disconnectFromHost();
                });
                return true;
            case FaultMode::Drop:
                socket->disconnectFromHost();
                return true;
            case FaultMode::Truncate:
                // Only this mode goes on to the routing below, since it needs the real answer to
                // cut short.
                truncate = true;
                break;
            case FaultMode::Status: {
                SandboxResponse response = SandboxResponse::json(
                    QJsonObject{{QStringLiteral("error"), QStringLiteral("injected fault")}}, fault.status);
                // A negative value leaves the header out, while 0 is sent as "Retry-After: 0".
                if (fault.retryAfter >= 0)
                    response.headers.append({"Retry-After", QByteArray::number(fault.retryAfter)});
                writeResponse(socket, response);
                return true;
            }
            }
            // Leaves the loop, which must not go on: the iterator is no longer valid if the entry
            // was erased.
            break;
        }
    }

    // A delay is used up here, before a route is found. Requests answered by a stall, drop or
    // status fault have returned already and use none. With a count of 2, the first match leaves
    // 1, and the second leaves 0 and removes the entry.
    int delayMs = 0;
    if (!req.path.startsWith(QLatin1String("/admin/"))) {
        const QString queryText = req.query.toString(QUrl::FullyDecoded);
        for (auto it = m_delays.begin(); it != m_delays.end(); ++it) {
            if (!it->path.match(req.path).hasMatch() || !it->query.match(queryText).hasMatch())
                continue;
            delayMs = it->delayMs;
            if (--it->remaining <= 0)
                m_delays.erase(it);
            break;
        }
    }

    // Tells a known path with the wrong method (405) from an unknown path (404). The search goes
    // on after a method mismatch, as another route may serve the same path.
    bool pathMatched = false;
    for (const Route &route : std::as_const(m_routes)) {
        const auto match = route.pattern.match(req.path);
        if (!match.hasMatch())
            continue;
        pathMatched = true;
        // GET routes also serve HEAD. The handler runs as usual, with req.method still "HEAD", and
        // writeResponse drops the body.
        const bool headAsGet = req.method == "HEAD" && route.method == "GET";
        if (route.method != req.method && !headAsGet)
            continue;
        req.match = match;
        // Tested before the raw and delay branches, so a truncated answer goes out at once. A raw
        // route has no response to cut, so a 78-byte padding object stands in for it.
        if (truncate) {
            // The head announces the whole body; half of it comes, then the
            // connection closes.
            SandboxResponse response = route.handler ? route.handler(req)
                                                     : SandboxResponse::json(QJsonObject{{QStringLiteral("padding"), QString(64, QLatin1Char('x'))}});
            // A 10-byte body is announced as 10 and sent as 5. The minimum of 2 keeps the answer
            // short of its length for tiny bodies too: an empty one announces 2 and sends nothing,
            // and one byte announces 2 and sends 1.
            const qsizetype full = std::max<qsizetype>(response.body.size(), 2);
            response.body = response.body.left(full / 2);
            QByteArray out = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reasonPhrase(response.status) + "\r\n";
            if (!response.contentType.isEmpty())
                out += "Content-Type: " + response.contentType + "\r\n";
            out += "Content-Length: " + QByteArray::number(full) + "\r\n\r\n" + response.body;
            socket->write(out);
            // Qt sends the bytes still waiting to be written before it closes the connection.
            socket->disconnectFromHost();
        } else if (route.raw) {
            // Raw routes are not delayed, even if a delay matched and was counted down.
            route.raw(req, socket);
        } else if (delayMs > 0) {
            // The answer is made now (as it would be) and sent late.
            const SandboxResponse response = route.handler(req);
            const bool headOnly = req.method == "HEAD";
            QPointer<QTcpSocket> s(socket);
            // The lambda holds its own copy of the response, since the locals are gone when the
            // timer fires. With this as the context, the timer is dropped if the server is
            // destroyed first.
            QTimer::singleShot(delayMs, this, [s, response, headOnly] {
                if (s)
                    writeResponse(s, response, headOnly);
            });
        } else {
            writeResponse(socket, route.handler(req), req.method == "HEAD");
        }
        return true;
    }
    writeResponse(socket, SandboxResponse::json(QJsonObject{{QStringLiteral("error"), pathMatched ? QStringLiteral("method not allowed") : QStringLiteral("not found")}},
                                                pathMatched ? 405 : 404));
    return true;
}

// The base class calls this when handleRequest returns false, which the one above does not do; it
// must still be implemented.
void SandboxServer::missingHandler(const QHttpServerRequest &, QTcpSocket *socket)
{
    writeResponse(socket, SandboxResponse::json(QJsonObject{{QStringLiteral("error"), QStringLiteral("not found")}}, 404));
}

void SandboxServer::installAdminRoutes()
{
    route("GET", QStringLiteral("/admin/requests"), [this](const SandboxRequest &req) {
        const QString filter = req.queryValue(QStringLiteral("path"));
        if (filter.isEmpty())
            return SandboxResponse::json(m_log);
        // Also unanchored, so part of a path is enough to select its entries.
        const QRegularExpression re(filter);
        QJsonArray out;
        for (const QJsonValue &v : std::as_const(m_log)) {
            if (re.match(v.toObject().value(QStringLiteral("path")).toString()).hasMatch())
                out.append(v);
        }
        return SandboxResponse::json(out);
    });
    route("POST", QStringLiteral("/admin/requests/clear"), [this](const SandboxRequest &) {
        clearRequestLog();
        return SandboxResponse::json(QJsonObject{{QStringLiteral("ok"), true}});
    });
    route("POST", QStringLiteral("/admin/fault"), [this](const SandboxRequest &req) {
        const QJsonObject o = req.json().toObject();
        const QString path = o.value(QStringLiteral("path")).toString();
        if (path.isEmpty())
            return SandboxResponse::json(QJsonObject{{QStringLiteral("error"), QStringLiteral("path required")}}, 400);
        // {"path", "count", "status", "stallMs", "retryAfter",
        //  "mode": "status" | "stall" | "truncate" | "drop"}; without a mode,
        // status 0 stalls.
        FaultSpec spec;
        // Missing or non-numeric fields take these defaults, so {"path": "/x"} alone makes the
        // next matching request fail with a 500.
        spec.status = o.value(QStringLiteral("status")).toInt(500);
        spec.stallMs = o.value(QStringLiteral("stallMs")).toInt(0);
        spec.retryAfter = o.value(QStringLiteral("retryAfter")).toInt(-1);
        const QString mode = o.value(QStringLiteral("mode")).toString();
        // An explicit mode goes before the status. {"path": "/x", "status": 0} stalls, and an
        // unknown mode is refused before any fault is added.
        if (mode == u"stall" || (mode.isEmpty() && spec.status == 0))
            spec.mode = FaultMode::Stall;
        else if (mode == u"truncate")
            spec.mode = FaultMode::Truncate;
        else if (mode == u"drop")
            spec.mode = FaultMode::Drop;
        else if (!mode.isEmpty() && mode != u"status")
            return SandboxResponse::json(QJsonObject{{QStringLiteral("error"), QStringLiteral("unknown mode")}}, 400);
        addFault(path, spec, o.value(QStringLiteral("count")).toInt(1));
        return SandboxResponse::json(QJsonObject{{QStringLiteral("ok"), true}});
    });
    route("POST", QStringLiteral("/admin/delay"), [this](const SandboxRequest &req) {
        const QJsonObject o = req.json().toObject();
        const int delayMs = o.value(QStringLiteral("delayMs")).toInt(0);
        if (delayMs <= 0)
            return SandboxResponse::json(QJsonObject{{QStringLiteral("error"), QStringLiteral("delayMs required")}}, 400);
        // Path and query may be left out, and an empty pattern matches everything, so {"delayMs":
        // 200} slows the next request outside /admin/, whichever it is.
        addDelay(o.value(QStringLiteral("path")).toString(), o.value(QStringLiteral("query")).toString(), delayMs,
                 o.value(QStringLiteral("count")).toInt(1));
        return SandboxResponse::json(QJsonObject{{QStringLiteral("ok"), true}});
    });
    route("POST", QStringLiteral("/admin/fault/clear"), [this](const SandboxRequest &) {
        m_faults.clear();
        m_delays.clear();
        return SandboxResponse::json(QJsonObject{{QStringLiteral("ok"), true}});
    });
}

namespace SandboxRegistry {

// A local static is built on first use. Modules register from static initializers in other source
// files, whose order is not fixed, so a plain global might not exist yet when add() runs.
static std::vector<Factory> &factories()
{
    static std::vector<Factory> list;
    return list;
}

// Returns a value only so that LUMOVKA_SANDBOX_MODULE can call it as the initializer of a static
// constant.
bool add(Factory factory)
{
    factories().push_back(std::move(factory));
    return true;
}

// Sorting removes the dependence on registration order. It matters because modules add routes as
// they are installed, and the first matching route wins.
std::vector<std::unique_ptr<SandboxModule>> createAll()
{
    std::vector<std::unique_ptr<SandboxModule>> modules;
    for (const auto &f : factories())
        modules.push_back(f());
    std::sort(modules.begin(), modules.end(), [](const auto &a, const auto &b) { return a->name() < b->name(); });
    return modules;
}

} // namespace SandboxRegistry
