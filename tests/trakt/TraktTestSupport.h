/*
 * Steers and inspects the sandbox server for the Trakt tests. Everything goes through call(),
 * which sends one JSON request and blocks until the reply is there. The log grows until
 * clearRequests() empties it, so clear it before counting.
 */
#pragma once

#include "TestSupport.h"
#include "Http.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkRequest>
#include <QString>
#include <QStringList>
#include <QUrl>

// Calls on the private sandbox of the test (admin routes and the request log).
using TestSupport::wait;

namespace Sandbox {
inline QString base()
{
    return qEnvironmentVariable("LUMOVKA_SANDBOX_BASE");
}

inline QJsonValue call(const QByteArray &method, const QString &path, const QJsonObject &body = {})
{
    // A GET is sent without the body, whatever the caller passes.
    QNetworkRequest request{QUrl(base() + path)};
    request.setRawHeader("Content-Type", "application/json");
    const Http::Reply reply = wait(Http::send(method == "GET" ? Http::Method::Get : Http::Method::Post, request,
                                              method == "GET" ? QByteArray() : QJsonDocument(body).toJson()));
    const QJsonDocument doc = QJsonDocument::fromJson(reply.body);
    // The status is not looked at: a reply that is not JSON comes back as an empty object.
    return doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(doc.object());
}

inline QJsonObject tokens(const QString &username)
{
    return call("POST", QStringLiteral("/admin/trakt/tokens"), {{QStringLiteral("username"), username}}).toObject();
}

// Requests the sandbox received whose path matches the pattern.
inline QJsonArray requests(const QString &pathPattern)
{
    // Patterns hold characters such as ^ and $, which must be encoded inside a query.
    return call("GET", QStringLiteral("/admin/requests?path=") + QString::fromLatin1(QUrl::toPercentEncoding(pathPattern)))
        .toArray();
}

inline void clearRequests()
{
    call("POST", QStringLiteral("/admin/requests/clear"));
    call("POST", QStringLiteral("/admin/trakt/received/clear"));
}

inline QJsonObject received()
{
    return call("GET", QStringLiteral("/admin/trakt/received")).toObject();
}
} // namespace Sandbox
