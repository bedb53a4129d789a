#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <optional>

// A Trakt identifier map ("trakt", "slug", "tmdb", "imdb", ...) as Trakt
// returns it. The map travels unchanged (records, queue payloads, requests);
// this value only reads its numeric ids safely: a null, missing, fractional,
// non-positive or out-of-range id counts as absent.
class TraktIds
{
public:
    TraktIds() = default;
    explicit TraktIds(QJsonObject json) : m_json(std::move(json)) {}
    explicit TraktIds(const std::optional<QJsonObject> &json) : m_json(json.value_or(QJsonObject())) {}

    // Ids are whole numbers from 1 to 2^53 (the largest a JSON number
    // carries exactly); a text of digits in that range is read too.
    static constexpr qint64 kMaxId = qint64(1) << 53;
    static std::optional<qint64> readId(const QJsonValue &value);

    std::optional<qint64> trakt() const { return id("trakt"); }
    std::optional<qint64> tmdb() const { return id("tmdb"); }
    std::optional<qint64> id(const char *key) const { return readId(m_json.value(QLatin1String(key))); }
    bool hasTrakt() const { return trakt().has_value(); }
    bool isEmpty() const { return m_json.isEmpty(); }
    const QJsonObject &json() const { return m_json; }

    // What a report names a title by: {"trakt": id} when the Trakt id is
    // known, otherwise {"tmdb": tmdbId}.
    static QJsonObject preferred(std::optional<qint64> traktId, qint64 tmdbId);
    QJsonObject preferred(qint64 tmdbId) const { return preferred(trakt(), tmdbId); }

private:
    QJsonObject m_json;
};
