#include "TraktCache.h"

#if defined(LUMOVKA_HAVE_CACHE_SERVICE)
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
        CacheService::instance().set(key, value, qint64(ttl.count()));
    } catch (const std::exception &e) {
        qInfo().noquote() << "[TraktService] Cache write failed: " + QString::fromUtf8(e.what());
    }
}
} // namespace TraktCache

#else
#include <QDateTime>
#include <QHash>

// Without the shared cache in the build the entries live for this session.
namespace TraktCache {
namespace {
struct Entry { QJsonValue value; qint64 expiresAt; };
QHash<QString, Entry> &entries()
{
    static QHash<QString, Entry> map;
    return map;
}
} // namespace

std::optional<QJsonValue> get(const QString &key)
{
    const auto it = entries().constFind(key);
    if (it == entries().constEnd() || it->expiresAt <= QDateTime::currentMSecsSinceEpoch())
        return std::nullopt;
    return it->value;
}

void set(const QString &key, const QJsonValue &value, std::chrono::seconds ttl)
{
    entries().insert(key, {value, QDateTime::currentMSecsSinceEpoch() + qint64(ttl.count()) * 1000});
}
} // namespace TraktCache
#endif
