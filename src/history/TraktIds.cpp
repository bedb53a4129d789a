/*
 * Reads numeric ids from JSON values and picks the id a title is reported by.
 */
#include "TraktIds.h"

#include <QString>
#include <cmath>

std::optional<qint64> TraktIds::readId(const QJsonValue &value)
{
    if (value.isDouble()) {
        const double d = value.toDouble();
        // The range is checked before the cast, because converting a double beyond qint64 is
        // undefined; 2.5 fails since its floor is 2.
        if (!std::isfinite(d) || d < 1.0 || d > double(kMaxId) || d != std::floor(d))
            return std::nullopt;
        return qint64(d);
    }
    if (value.isString()) {
        bool ok = false;
        const qint64 n = value.toString().toLongLong(&ok);
        if (ok && n >= 1 && n <= kMaxId)
            return n;
    }
    return std::nullopt;
}

QJsonObject TraktIds::preferred(std::optional<qint64> traktId, qint64 tmdbId)
{
    if (traktId)
        return QJsonObject{{QLatin1String("trakt"), *traktId}};
    return QJsonObject{{QLatin1String("tmdb"), tmdbId}};
}
