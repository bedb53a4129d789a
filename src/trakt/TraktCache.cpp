/*
 * Forwards reads and writes to the shared cache, where a write that throws a std::exception costs
 * only a log line.
 */
#include "TraktCache.h"

#include "CacheService.h"

#include <QDebug>

namespace TraktCache {
std::optional<QJsonValue> get(const QString &key)
{
    return CacheService::instance().get(key);
}

void set(const QString &key, const QJsonValue &value, std::chrono::seconds ttl)
{
    try {
        // The lifetime goes over as a plain count of seconds: a ttl of 5 minutes arrives as 300.
        CacheService::instance().set(key, value, qint64(ttl.count()));
    } catch (const std::exception &e) {
        qInfo().noquote() << "[TraktService] Cache write failed: " + QString::fromUtf8(e.what());
    }
}
} // namespace TraktCache
