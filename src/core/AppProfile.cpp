#include "AppProfile.h"

#include "Paths.h"

#include <QJsonValue>

namespace {

std::optional<QString> optionalText(const QJsonObject &json, const char *key)
{
    const QJsonValue v = json.value(QLatin1String(key));
    if (v.isString())
        return v.toString();
    return std::nullopt;
}

QJsonValue textOrNull(const std::optional<QString> &value)
{
    return value ? QJsonValue(*value) : QJsonValue(QJsonValue::Null);
}

} // namespace

QString AppProfile::folderName() const
{
    if (traktUsername && Paths::isSafeFolderName(*traktUsername))
        return *traktUsername;
    return id;
}

AppProfile AppProfile::fromJson(const QJsonObject &json)
{
    AppProfile p;
    p.id = json.value(QStringLiteral("id")).toString();
    p.name = json.value(QStringLiteral("name")).toString();
    p.avatarUrl = optionalText(json, "avatarUrl");
    p.isKids = json.value(QStringLiteral("isKids")).toBool(false);
    p.createdAt = QDateTime::fromString(json.value(QStringLiteral("createdAt")).toString(), Qt::ISODateWithMs);
    p.traktAccessToken = optionalText(json, "traktAccessToken");
    p.traktRefreshToken = optionalText(json, "traktRefreshToken");
    p.traktUsername = optionalText(json, "traktUsername");
    return p;
}

QJsonObject AppProfile::toJson() const
{
    QDateTime local = createdAt.toLocalTime();
    local.setTimeSpec(Qt::LocalTime);
    return QJsonObject{
        {QStringLiteral("id"), id},
        {QStringLiteral("name"), name},
        {QStringLiteral("avatarUrl"), textOrNull(avatarUrl)},
        {QStringLiteral("isKids"), isKids},
        {QStringLiteral("createdAt"), local.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"))},
        {QStringLiteral("traktAccessToken"), QJsonValue(QJsonValue::Null)},
        {QStringLiteral("traktRefreshToken"), QJsonValue(QJsonValue::Null)},
        {QStringLiteral("traktUsername"), textOrNull(traktUsername)},
    };
}
