#pragma once

#include <QAbstractHttpServer>
#include <QByteArray>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QPair>
#include <QRegularExpression>
#include <QString>
#include <QUrlQuery>
#include <functional>
#include <memory>

class QTcpSocket;

// One request as the sandbox's handlers see it.
struct SandboxRequest
{
    QByteArray method;               // "GET", "POST", ...
    QString path;                    // decoded path, e.g. "/tmdb/3/movie/550"
    QUrlQuery query;
    QByteArray body;
    QHash<QByteArray, QByteArray> headers; // lower-case names
    QRegularExpressionMatch match;   // of the route's pattern against path

    QByteArray header(const QByteArray &name) const { return headers.value(name.toLower()); }
    QString queryValue(const QString &key) const { return query.queryItemValue(key, QUrl::FullyDecoded); }
    // The body decoded as an application/x-www-form-urlencoded form.
    QUrlQuery form() const;
    QJsonValue json() const;
};

struct SandboxResponse
{
    int status = 200;
    QByteArray contentType = "application/json";
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;

    static SandboxResponse json(const QJsonValue &value, int status = 200);
    static SandboxResponse text(const QByteArray &body, QByteArray contentType = "text/plain; charset=utf-8",
                                int status = 200);
    static SandboxResponse empty(int code); // no body
};

// A small HTTP server on 127.0.0.1 with its own router, a request log and
// fault injection, shared by every simulated service.
class SandboxServer : public QAbstractHttpServer
{
    Q_OBJECT
public:
    using Handler = std::function<SandboxResponse(const SandboxRequest &)>;
    // Raw handlers write the whole response to the socket themselves
    // (streaming media, delayed replies).
    using RawHandler = std::function<void(const SandboxRequest &, QTcpSocket *)>;

    explicit SandboxServer(QObject *parent = nullptr);

    // Listens on 127.0.0.1, and on a second port over TLS with a
    // self-signed certificate nobody trusts (the same routes).
    bool start(quint16 port = 0);
    QString baseUrl() const; // "http://127.0.0.1:<port>", no trailing slash
    QString tlsBaseUrl() const; // "https://127.0.0.1:<port>", empty without TLS

    // The pattern is a regular expression matched against the whole path.
    void route(const QByteArray &method, const QString &pattern, Handler handler);
    void rawRoute(const QByteArray &method, const QString &pattern, RawHandler handler);

    static void writeResponse(QTcpSocket *socket, const SandboxResponse &response, bool headOnly = false);

    // Folder with generated media and other files made at start.
    QString mediaDir() const { return m_mediaDir; }
    void setMediaDir(const QString &dir) { m_mediaDir = dir; }
    bool demoMode() const { return m_demo; }
    void setDemoMode(bool demo) { m_demo = demo; }

    // Faults: the next `count` requests whose path matches `pathPattern`
    // (a regular expression) go wrong in one of these ways:
    enum class FaultMode {
        Status,   // answer `status` (with "Retry-After: <retryAfter>" when >= 0)
        Stall,    // never answer; close after `stallMs` (default 10 minutes)
        Truncate, // the real answer's head and half its body, then close
        Drop,     // close the connection without a word
    };
    struct FaultSpec
    {
        FaultMode mode = FaultMode::Status;
        int status = 500;
        int stallMs = 0;
        int retryAfter = -1;
    };
    void addFault(const QString &pathPattern, const FaultSpec &spec, int count);
    // Status faults, or with status 0 a stall.
    void addFault(const QString &pathPattern, int status, int count, int stallMs = 0);

    // Delays: the next `count` requests whose path and query string match
    // the two patterns (regular expressions; an empty one matches all) are
    // answered normally, but only after `delayMs` milliseconds.
    void addDelay(const QString &pathPattern, const QString &queryPattern, int delayMs, int count);

    // Every request received, newest last: {"method","path","query","headers","body"}.
    QJsonArray requestLog() const { return m_log; }
    void clearRequestLog() { m_log = {}; }

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override;
    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override;

private:
    struct Route { QByteArray method; QRegularExpression pattern; Handler handler; RawHandler raw; };
    struct Fault { QRegularExpression pattern; FaultSpec spec; int remaining; };
    struct Delay { QRegularExpression path; QRegularExpression query; int delayMs; int remaining; };
    void installAdminRoutes();

    QList<Route> m_routes;
    QList<Fault> m_faults;
    QList<Delay> m_delays;
    QJsonArray m_log;
    QString m_mediaDir;
    quint16 m_port = 0;
    quint16 m_tlsPort = 0;
    bool m_demo = false;
};

// A simulated service. Modules register themselves with
// LUMOVKA_SANDBOX_MODULE(Class) and are installed in name order.
class SandboxModule
{
public:
    virtual ~SandboxModule() = default;
    virtual QString name() const = 0;
    // Adds the module's routes; may prepare files under server.mediaDir().
    virtual void install(SandboxServer &server) = 0;
    // Environment variables the application needs to reach this module,
    // e.g. {"LUMOVKA_TMDB_API_BASE": base + "/tmdb/3"}.
    virtual QList<QPair<QString, QString>> environment(const QString &base) const { Q_UNUSED(base); return {}; }
};

namespace SandboxRegistry {
using Factory = std::function<std::unique_ptr<SandboxModule>()>;
bool add(Factory factory);
std::vector<std::unique_ptr<SandboxModule>> createAll();
}

#define LUMOVKA_SANDBOX_MODULE(Class) \
    static const bool lumovkaSandboxRegistered_##Class = \
        SandboxRegistry::add([] { return std::unique_ptr<SandboxModule>(new Class); });
