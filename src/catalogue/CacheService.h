#pragma once

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <optional>

class PreferenceStore;

// An expiring cache of JSON values kept in the preference store. Each entry
// is the text {"expiry": "<local ISO-8601, no zone>", "data": <value>} under
// the caller's key. Reads never throw: a stale or corrupt entry is removed
// and counts as a miss.
class CacheService
{
public:
    static CacheService &instance();
    // Tests may build one over their own store; nullptr means the shared store.
    explicit CacheService(PreferenceStore *store = nullptr);

    // Throws std::runtime_error when the preference store cannot be written.
    void set(const QString &key, const QJsonValue &data, qint64 timeToLiveSeconds);

    // The cached value, or none when absent, expired or corrupt.
    std::optional<QJsonValue> get(const QString &key);
    // As get, but a value of another JSON kind also counts as corrupt.
    std::optional<QJsonArray> getArray(const QString &key);
    std::optional<QJsonObject> getObject(const QString &key);
    std::optional<QString> getString(const QString &key);
    std::optional<double> getNumber(const QString &key);

    // Removes every "tmdb_", "stream_cache_" and "cache_" key; gives the count.
    int clearAll();

    static const QStringList &clearedPrefixes();
    // The expiry form: "yyyy-MM-ddTHH:mm:ss.zzz" in local time.
    static QString formatExpiry(const QDateTime &localTime);
    // Accepts the form above, also with more fraction digits or none.
    static std::optional<QDateTime> parseExpiry(const QString &text);

private:
    std::optional<QJsonValue> read(const QString &key, QJsonValue::Type expected);
    PreferenceStore &store();

    PreferenceStore *m_store = nullptr;
};
