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

struct Reply
{
    int status = 0;                      // HTTP status, 0 when none arrived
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

QCoro::Task<Reply> send(Method method, QNetworkRequest request, QByteArray body = {},
                        int timeoutMs = kDefaultTimeoutMs);
QCoro::Task<Reply> get(QNetworkRequest request, int timeoutMs = kDefaultTimeoutMs);

// Replaces the value of a "wst=" query item (a file-host token) by "***".
QString maskSecrets(const QString &text);
} // namespace Http
