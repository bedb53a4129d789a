/*
 * Keeps JSON values with an expiry time as text entries in a preference store. A write wraps the
 * value and its deadline in one JSON object. The getters share one read path, which parses the
 * entry, checks its form, kind and deadline, and deletes whatever fails, so a miss also tidies the
 * store. The two expiry functions must stay inverse to each other, or fresh entries would read as
 * corrupt.
 */
#include "CacheService.h"

#include "PreferenceStore.h"

#include <QJsonDocument>
#include <QRegularExpression>
#include <stdexcept>

CacheService &CacheService::instance()
{
    static CacheService service;
    return service;
}

CacheService::CacheService(PreferenceStore *store)
    : m_store(store)
{
}

// Resolved at each use, so building a service without its own store does not touch the shared one.
PreferenceStore &CacheService::store()
{
    return m_store ? *m_store : PreferenceStore::instance();
}

// Matched at the start of a key. An entry saved under another prefix outlives clearAll() and goes
// only when a read finds it stale or corrupt.
const QStringList &CacheService::clearedPrefixes()
{
    static const QStringList prefixes{QStringLiteral("tmdb_"), QStringLiteral("stream_cache_"),
                                      QStringLiteral("cache_")};
    return prefixes;
}

QString CacheService::formatExpiry(const QDateTime &localTime)
{
    return localTime.toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

// The pattern is anchored, so a trailing "Z" or offset is refused. A fraction is cut or padded to
// three digits: ".5" gives 500 ms, ".123456" gives 123 ms.
std::optional<QDateTime> CacheService::parseExpiry(const QString &text)
{
    static const QRegularExpression pattern(
        QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})T(\\d{2}):(\\d{2}):(\\d{2})(?:\\.(\\d{1,9}))?$"));
    const QRegularExpressionMatch m = pattern.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    // Keep sub-millisecond digits out of the comparison: entries written with
    // microseconds round down to their millisecond.
    const int ms = m.captured(7).isEmpty() ? 0 : m.captured(7).left(3).leftJustified(3, QLatin1Char('0')).toInt();
    const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt(), ms);
    // The pattern only counts digits; month 13 or hour 25 is caught here.
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    const QDateTime result(date, time, Qt::LocalTime);
    if (!result.isValid())
        return std::nullopt;
    return result;
}

void CacheService::set(const QString &key, const QJsonValue &data, qint64 timeToLiveSeconds)
{
    QJsonObject entry;
    entry.insert(QStringLiteral("expiry"),
                 formatExpiry(QDateTime::currentDateTime().addMSecs(timeToLiveSeconds * 1000)));
    // Inserting an undefined value leaves "data" out of the object, and such an entry later reads
    // as corrupt.
    entry.insert(QStringLiteral("data"), data);
    const QString text = QString::fromUtf8(QJsonDocument(entry).toJson(QJsonDocument::Compact));
    if (!store().setString(key, text))
        throw std::runtime_error("Cache write failed for " + key.toStdString());
}

// Undefined as the expected kind accepts any JSON kind. A typed getter used on a value of another
// kind removes the entry, even one that has not expired.
std::optional<QJsonValue> CacheService::read(const QString &key, QJsonValue::Type expected)
{
    PreferenceStore &prefs = store();
    if (!prefs.contains(key))
        return std::nullopt;
    const std::optional<QString> text = prefs.getString(key);
    std::optional<QJsonValue> result;
    if (text) {
        QJsonParseError error{};
        const QJsonDocument doc = QJsonDocument::fromJson(text->toUtf8(), &error);
        // After a failed parse this is an empty object, so the lookups below are harmless and the
        // verdict waits for wellFormed.
        const QJsonObject entry = doc.object();
        const QJsonValue expiryValue = entry.value(QStringLiteral("expiry"));
        const std::optional<QDateTime> expiry =
            expiryValue.isString() ? parseExpiry(expiryValue.toString()) : std::nullopt;
        const QJsonValue data = entry.value(QStringLiteral("data"));
        // The separate test for "data" tells a stored JSON null, which is a valid value, from a
        // missing member.
        const bool wellFormed = error.error == QJsonParseError::NoError && doc.isObject() && expiry
                                && entry.contains(QStringLiteral("data"))
                                && (expected == QJsonValue::Undefined || data.type() == expected);
        if (wellFormed && QDateTime::currentDateTime() <= *expiry)
            result = data;
    }
    if (!result)
        prefs.remove(key);
    return result;
}

std::optional<QJsonValue> CacheService::get(const QString &key)
{
    return read(key, QJsonValue::Undefined);
}

std::optional<QJsonArray> CacheService::getArray(const QString &key)
{
    const auto value = read(key, QJsonValue::Array);
    return value ? std::optional<QJsonArray>(value->toArray()) : std::nullopt;
}

std::optional<QJsonObject> CacheService::getObject(const QString &key)
{
    const auto value = read(key, QJsonValue::Object);
    return value ? std::optional<QJsonObject>(value->toObject()) : std::nullopt;
}

std::optional<QString> CacheService::getString(const QString &key)
{
    const auto value = read(key, QJsonValue::String);
    return value ? std::optional<QString>(value->toString()) : std::nullopt;
}

std::optional<double> CacheService::getNumber(const QString &key)
{
    const auto value = read(key, QJsonValue::Double);
    return value ? std::optional<double>(value->toDouble()) : std::nullopt;
}

int CacheService::clearAll()
{
    PreferenceStore &prefs = store();
    int removed = 0;
    // The keys are listed before the first removal, so the loop does not walk a changing store.
    const QStringList keys = prefs.keys();
    for (const QString &key : keys) {
        for (const QString &prefix : clearedPrefixes()) {
            if (key.startsWith(prefix)) {
                // Only removals the store confirms are counted, and the break keeps a key from
                // being tried against further prefixes.
                if (prefs.remove(key))
                    ++removed;
                break;
            }
        }
    }
    return removed;
}
