#pragma once

#include "Http.h"

#include <QCoro/QCoroTask>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

// The sandbox Trakt's admin side: tokens for the demo account and the
// scrobbles it received.
namespace SandboxTrakt {

inline QString base()
{
    return qEnvironmentVariable("LUMOVKA_SANDBOX_BASE");
}

inline QJsonObject post(const QString &path, const QJsonObject &body = {})
{
    QNetworkRequest req(QUrl(base() + path));
    req.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    const Http::Reply r = QCoro::waitFor(Http::send(Http::Method::Post, req, QJsonDocument(body).toJson()));
    return QJsonDocument::fromJson(r.body).object();
}

inline QJsonObject tokens()
{
    return post(QStringLiteral("/admin/trakt/tokens"));
}

// Scrobble bodies received for one action ("start", "pause", "stop").
inline QJsonArray scrobbles(const QString &action)
{
    const Http::Reply r = QCoro::waitFor(Http::get(QNetworkRequest(QUrl(base() + "/admin/trakt/received"))));
    QJsonArray out;
    for (const QJsonValue &v : QJsonDocument::fromJson(r.body).object().value("scrobble").toArray()) {
        if (v.toObject().value("path").toString().endsWith("/scrobble/" + action))
            out.append(v.toObject().value("body"));
    }
    return out;
}

inline void clear()
{
    post(QStringLiteral("/admin/trakt/received/clear"));
}

} // namespace SandboxTrakt
