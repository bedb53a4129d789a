#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <optional>

// A user profile bound to a Trakt account. Token values are secrets: they
// live in the credential store; the JSON form keeps the keys with null.
struct AppProfile
{
    QString id;
    QString name;
    std::optional<QString> avatarUrl;
    bool isKids = false;
    QDateTime createdAt;
    std::optional<QString> traktAccessToken;
    std::optional<QString> traktRefreshToken;
    std::optional<QString> traktUsername;

    // Folder name under the data root: the Trakt user name when it is a plain
    // single path component, otherwise the id.
    QString folderName() const;

    static AppProfile fromJson(const QJsonObject &json);
    // Tokens are written as null.
    QJsonObject toJson() const;

    bool operator==(const AppProfile &) const = default;
};
