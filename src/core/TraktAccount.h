#pragma once

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <optional>

// What the profile service needs from the Trakt client: the tokens in use,
// the logged-in user's profile, and word of refreshed tokens. The Trakt
// client implements it; the profile service holds it by this interface so
// the application core does not depend on the Trakt module.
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

Q_SIGNALS:
    // {"access_token": ..., "refresh_token": ...}
    void tokenRefreshed(const QJsonObject &tokens);
};
