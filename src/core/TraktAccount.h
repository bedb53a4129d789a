#pragma once

#include <QCoro/QCoroTask>
#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <optional>

// What the core services need from the Trakt client: the tokens in use, the
// logged-in user's profile and word of refreshed tokens (profile service),
// and the few operations the settings screens reach through the settings
// store. The Trakt client implements it; the core holds it by this interface
// so it does not depend on the Trakt module.
class TraktAccount : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~TraktAccount() override = default;

    virtual void setTokens(const std::optional<QString> &accessToken,
                           const std::optional<QString> &refreshToken) = 0;
    // The Trakt user ("username", "name", "images"...), none on failure.
    virtual QCoro::Task<std::optional<QJsonObject>> getUserProfile() = 0;

    // The operations below give "logged out" / none unless the client
    // overrides them (small stand-ins only need the two above).
    virtual bool isAuthenticated() const { return false; }
    // Device-code login: the code to show, then the tokens once confirmed.
    virtual QCoro::Task<std::optional<QJsonObject>> startDeviceFlow() { co_return std::nullopt; }
    virtual QCoro::Task<std::optional<QJsonObject>> pollDeviceFlow(QString, int, int) { co_return std::nullopt; }
    // kind is "movies" or "shows"; none on failure.
    virtual QCoro::Task<std::optional<QJsonArray>> getRecommendations(QString) { co_return std::nullopt; }
    virtual QCoro::Task<std::optional<QJsonArray>> getWatchlist(QString) { co_return std::nullopt; }
    virtual QCoro::Task<std::optional<QJsonArray>> getHistory(QString) { co_return std::nullopt; }

Q_SIGNALS:
    // {"access_token": ..., "refresh_token": ...}
    void tokenRefreshed(const QJsonObject &tokens);
};
