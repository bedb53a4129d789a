#include "SandboxServer.h"

#include <QDateTime>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QJsonDocument>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

QUrlQuery SandboxRequest::form() const
{
    QByteArray text = body;
    text.replace('+', ' ');
    return QUrlQuery(QString::fromUtf8(text));
}

QJsonValue SandboxRequest::json() const
{
    const QJsonDocument doc = QJsonDocument::fromJson(body);
    if (doc.isObject())
        return doc.object();
    if (doc.isArray())
        return doc.array();
    return QJsonValue();
}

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

SandboxResponse SandboxResponse::empty(int code)
{
    SandboxResponse r;
    r.status = code;
    r.contentType.clear();
    return r;
}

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

SandboxServer::SandboxServer(QObject *parent) : QAbstractHttpServer(parent)
{
    installAdminRoutes();
}

bool SandboxServer::start(quint16 port)
{
    auto *tcp = new QTcpServer(this);
    if (!tcp->listen(QHostAddress::LocalHost, port)) {
        delete tcp;
        return false;
    }
    bind(tcp);
    m_port = tcp->serverPort();
    return true;
}

QString SandboxServer::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(m_port);
}

void SandboxServer::route(const QByteArray &method, const QString &pattern, Handler handler)
{
    m_routes.append(Route{method, QRegularExpression(QRegularExpression::anchoredPattern(pattern)), std::move(handler), {}});
}

void SandboxServer::rawRoute(const QByteArray &method, const QString &pattern, RawHandler handler)
{
    m_routes.append(Route{method, QRegularExpression(QRegularExpression::anchoredPattern(pattern)), {}, std::move(handler)});
}

void SandboxServer::addFault(const QString &pathPattern, int status, int count, int stallMs)
{
    m_faults.append(Fault{QRegularExpression(pathPattern), status, count, stallMs});
}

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

bool SandboxServer::handleRequest(const QHttpServerRequest &request, QTcpSocket *socket)
{
    SandboxRequest req;
    req.method = methodName(request.method());
    req.path = request.url().path(QUrl::FullyDecoded);
    req.query = request.query();
    req.body = request.body();
    QJsonObject headerLog;
    for (const auto &h : request.headers()) {
        req.headers.insert(h.first.toLower(), h.second);
        headerLog.insert(QString::fromLatin1(h.first), QString::fromLatin1(h.second));
    }

    if (!req.path.startsWith(QLatin1String("/admin/"))) {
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

        for (auto it = m_faults.begin(); it != m_faults.end(); ++it) {
            if (it->remaining <= 0 || !it->pattern.match(req.path).hasMatch())
                continue;
            --it->remaining;
            const Fault fault = *it;
            if (it->remaining <= 0)
                m_faults.erase(it);
            if (fault.status == 0) {
                QPointer<QTcpSocket> s(socket);
                QTimer::singleShot(fault.stallMs > 0 ? fault.stallMs : 600000, this, [s] {
                    if (s)
                        s->disconnectFromHost();
                });
            } else {
                writeResponse(socket, SandboxResponse::json(QJsonObject{{QStringLiteral("error"), QStringLiteral("injected fault")}}, fault.status));
            }
            return true;
        }
    }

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

    bool pathMatched = false;
    for (const Route &route : std::as_const(m_routes)) {
        const auto match = route.pattern.match(req.path);
        if (!match.hasMatch())
            continue;
        pathMatched = true;
        const bool headAsGet = req.method == "HEAD" && route.method == "GET";
        if (route.method != req.method && !headAsGet)
            continue;
        req.match = match;
        if (route.raw) {
            route.raw(req, socket);
        } else if (delayMs > 0) {
            // The answer is made now (as it would be) and sent late.
            const SandboxResponse response = route.handler(req);
            const bool headOnly = req.method == "HEAD";
            QPointer<QTcpSocket> s(socket);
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
        addFault(path, o.value(QStringLiteral("status")).toInt(500), o.value(QStringLiteral("count")).toInt(1),
                 o.value(QStringLiteral("stallMs")).toInt(0));
        return SandboxResponse::json(QJsonObject{{QStringLiteral("ok"), true}});
    });
    route("POST", QStringLiteral("/admin/delay"), [this](const SandboxRequest &req) {
        const QJsonObject o = req.json().toObject();
        const int delayMs = o.value(QStringLiteral("delayMs")).toInt(0);
        if (delayMs <= 0)
            return SandboxResponse::json(QJsonObject{{QStringLiteral("error"), QStringLiteral("delayMs required")}}, 400);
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

static std::vector<Factory> &factories()
{
    static std::vector<Factory> list;
    return list;
}

bool add(Factory factory)
{
    factories().push_back(std::move(factory));
    return true;
}

std::vector<std::unique_ptr<SandboxModule>> createAll()
{
    std::vector<std::unique_ptr<SandboxModule>> modules;
    for (const auto &f : factories())
        modules.push_back(f());
    std::sort(modules.begin(), modules.end(), [](const auto &a, const auto &b) { return a->name() < b->name(); });
    return modules;
}

} // namespace SandboxRegistry
