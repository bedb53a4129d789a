/*
 * Builds watched records, derives their ids, and converts them between C++ values, column maps and
 * JSON. New records come from movie() or episode(), stored ones from fromMap(), and copyWith()
 * makes a changed copy. toMap() is the base of both JSON forms, and fromMap() reads what it
 * writes; a new field therefore has to be added to toMap(), fromMap() and columns() together.
 * Reading is strict for type, status and the two times, which throw when unusable, and lenient for
 * the rest.
 */
#include "WatchedItem.h"

#include <QHashFunctions>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>

QString watchedTypeName(WatchedType type)
{
    // Anything but Movie counts as an episode, so a third type would need its own branch here; the
    // status name below works the same way.
    return type == WatchedType::Movie ? QStringLiteral("movie") : QStringLiteral("episode");
}

QString watchedStatusName(WatchedStatus status)
{
    return status == WatchedStatus::Watched ? QStringLiteral("watched") : QStringLiteral("in_progress");
}

WatchedType watchedTypeFromName(const QString &name)
{
    // Names must match exactly, case included: "Movie" throws.
    if (name == QLatin1String("movie"))
        return WatchedType::Movie;
    if (name == QLatin1String("episode"))
        return WatchedType::Episode;
    throw std::invalid_argument("Unknown watched type: " + name.toStdString());
}

WatchedStatus watchedStatusFromName(const QString &name)
{
    if (name == QLatin1String("in_progress"))
        return WatchedStatus::InProgress;
    if (name == QLatin1String("watched"))
        return WatchedStatus::Watched;
    throw std::invalid_argument("Unknown watched status: " + name.toStdString());
}

// The fields every new record starts with, created and updated now.
static WatchedItem newRecord(const QString &id, WatchedType type, qint64 tmdbId, const QString &title,
                             const std::optional<QString> &posterPath, WatchedStatus status, double progress,
                             const std::optional<QJsonObject> &traktIds)
{
    WatchedItem item;
    item.id = id;
    item.type = type;
    item.tmdbId = tmdbId;
    item.title = title;
    item.posterPath = posterPath;
    item.createdAt = QDateTime::currentDateTime();
    // Copied rather than read from the clock again, so a fresh record has equal times.
    item.updatedAt = item.createdAt;
    item.status = status;
    item.progress = progress;
    item.traktIds = traktIds;
    return item;
}

WatchedItem WatchedItem::movie(qint64 tmdbId, const QString &title, const std::optional<QString> &posterPath,
                               WatchedStatus status, double progress, const std::optional<QJsonObject> &traktIds)
{
    return newRecord(generateId(tmdbId, WatchedType::Movie), WatchedType::Movie, tmdbId, title, posterPath, status,
                     progress, traktIds);
}

WatchedItem WatchedItem::episode(qint64 showTmdbId, int seasonNumber, int episodeNumber, qint64 tmdbId,
                                 const QString &title, const QString &showTitle,
                                 const std::optional<QString> &posterPath, WatchedStatus status, double progress,
                                 const std::optional<QJsonObject> &traktIds)
{
    // The episode's own tmdbId is stored but has no part in the id, which rests on the show and
    // the two numbers.
    WatchedItem item = newRecord(generateId(tmdbId, WatchedType::Episode, showTmdbId, seasonNumber, episodeNumber),
                                 WatchedType::Episode, tmdbId, title, posterPath, status, progress, traktIds);
    item.showTmdbId = showTmdbId;
    item.seasonNumber = seasonNumber;
    item.episodeNumber = episodeNumber;
    item.showTitle = showTitle;
    return item;
}

// The id follows from what the record describes: movie 603 gives "movie_603", and episode 2 of
// season 1 of show 1399 gives "episode_1399_1_2". A missing part counts as 0. Ids are written out
// with the records, so after a change of pattern new ids would no longer match those already
// stored.
QString WatchedItem::generateId(qint64 tmdbId, WatchedType type, std::optional<qint64> showTmdbId,
                                std::optional<int> seasonNumber, std::optional<int> episodeNumber)
{
    if (type == WatchedType::Movie)
        return QStringLiteral("movie_%1").arg(tmdbId);
    return QStringLiteral("episode_%1_%2_%3")
        .arg(showTmdbId.value_or(0))
        .arg(seasonNumber.value_or(0))
        .arg(episodeNumber.value_or(0));
}

// An unset field means keep the value, so the Trakt ids and the watched duration can be replaced
// but not cleared this way. updatedAt moves only when the caller gives it.
WatchedItem WatchedItem::copyWith(const Changes &changes) const
{
    WatchedItem copy = *this;
    if (changes.progress)
        copy.progress = *changes.progress;
    if (changes.status)
        copy.status = *changes.status;
    if (changes.syncedToTrakt)
        copy.syncedToTrakt = *changes.syncedToTrakt;
    if (changes.traktIds)
        copy.traktIds = changes.traktIds;
    if (changes.updatedAt)
        copy.updatedAt = *changes.updatedAt;
    if (changes.watchedDuration)
        copy.watchedDuration = changes.watchedDuration;
    return copy;
}

const QStringList &WatchedItem::columns()
{
    // Sets the key order of toJson(). Each name must match a key of toMap(), or it comes out as
    // null.
    static const QStringList cols = {
        QStringLiteral("id"),           QStringLiteral("type"),           QStringLiteral("tmdb_id"),
        QStringLiteral("title"),        QStringLiteral("poster_path"),    QStringLiteral("created_at"),
        QStringLiteral("updated_at"),   QStringLiteral("status"),         QStringLiteral("progress"),
        QStringLiteral("duration"),     QStringLiteral("watched_duration"), QStringLiteral("synced_to_trakt"),
        QStringLiteral("trakt_ids"),    QStringLiteral("show_tmdb_id"),   QStringLiteral("season_number"),
        QStringLiteral("episode_number"), QStringLiteral("show_title"),
    };
    return cols;
}

namespace {
template <typename T>
QVariant opt(const std::optional<T> &value)
{
    // No value becomes an invalid QVariant, which Qt binds as NULL and turns into a JSON null.
    return value ? QVariant::fromValue(*value) : QVariant();
}

bool isNumber(const QVariant &v)
{
    // Tests the type actually held, because QVariant would also convert text: "12" is not a number
    // here, nor is a bool or a missing value.
    switch (v.typeId()) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Double: case QMetaType::Float: case QMetaType::Long: case QMetaType::ULong:
    case QMetaType::Short: case QMetaType::UShort:
        return true;
    default:
        return false;
    }
}

std::optional<qint64> optInt(const QVariant &v)
{
    if (!isNumber(v))
        return std::nullopt;
    // Fractions are cut off, 12.9 giving 12, where QVariant's own conversion would round to 13.
    if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float)
        return static_cast<qint64>(v.toDouble());
    return v.toLongLong();
}

QDateTime requiredTime(const QVariantMap &map, const char *key)
{
    const QVariant v = map.value(QLatin1String(key));
    // Without this check a missing time would silently read as 0, the start of 1970.
    if (!isNumber(v))
        throw std::invalid_argument(std::string("Missing or invalid ") + key);
    return QDateTime::fromMSecsSinceEpoch(v.toLongLong());
}
} // namespace

QVariantMap WatchedItem::toMap() const
{
    QVariantMap m;
    m.insert(QStringLiteral("id"), id);
    m.insert(QStringLiteral("type"), watchedTypeName(type));
    m.insert(QStringLiteral("tmdb_id"), tmdbId);
    m.insert(QStringLiteral("title"), title);
    m.insert(QStringLiteral("poster_path"), opt(posterPath));
    m.insert(QStringLiteral("created_at"), createdAt.toMSecsSinceEpoch());
    m.insert(QStringLiteral("updated_at"), updatedAt.toMSecsSinceEpoch());
    m.insert(QStringLiteral("status"), watchedStatusName(status));
    m.insert(QStringLiteral("progress"), progress);
    m.insert(QStringLiteral("duration"), opt(duration));
    m.insert(QStringLiteral("watched_duration"), opt(watchedDuration));
    m.insert(QStringLiteral("synced_to_trakt"), syncedToTrakt ? 1 : 0);
    m.insert(QStringLiteral("trakt_ids"),
             traktIds ? QVariant(QString::fromUtf8(QJsonDocument(*traktIds).toJson(QJsonDocument::Compact)))
                      : QVariant());
    m.insert(QStringLiteral("show_tmdb_id"), opt(showTmdbId));
    m.insert(QStringLiteral("season_number"), opt(seasonNumber));
    m.insert(QStringLiteral("episode_number"), opt(episodeNumber));
    m.insert(QStringLiteral("show_title"), opt(showTitle));
    return m;
}

WatchedItem WatchedItem::fromMap(const QVariantMap &map)
{
    WatchedItem item;
    item.id = map.value(QStringLiteral("id")).toString();
    item.type = watchedTypeFromName(map.value(QStringLiteral("type")).toString());
    item.tmdbId = optInt(map.value(QStringLiteral("tmdb_id"))).value_or(0);
    item.title = map.value(QStringLiteral("title")).toString();
    const QVariant poster = map.value(QStringLiteral("poster_path"));
    // Keeps NULL apart from an empty text: the first leaves the field unset, the second sets it to
    // "".
    if (poster.isValid() && !poster.isNull())
        item.posterPath = poster.toString();
    item.createdAt = requiredTime(map, "created_at");
    item.updatedAt = requiredTime(map, "updated_at");
    item.status = watchedStatusFromName(map.value(QStringLiteral("status")).toString());
    const QVariant progress = map.value(QStringLiteral("progress"));
    item.progress = isNumber(progress) ? progress.toDouble() : 0.0;
    item.duration = optInt(map.value(QStringLiteral("duration")));
    item.watchedDuration = optInt(map.value(QStringLiteral("watched_duration")));
    const QVariant synced = map.value(QStringLiteral("synced_to_trakt"));
    // Only a number equal to 1 counts as synced; NULL, text and 2 all read as not synced.
    item.syncedToTrakt = isNumber(synced) && synced.toDouble() == 1.0;
    const QVariant ids = map.value(QStringLiteral("trakt_ids"));
    if (ids.isValid() && !ids.isNull()) {
        const QJsonDocument doc = QJsonDocument::fromJson(ids.toString().toUtf8());
        // Text that is no JSON object leaves the ids unset instead of failing the whole record.
        if (doc.isObject())
            item.traktIds = doc.object();
    }
    item.showTmdbId = optInt(map.value(QStringLiteral("show_tmdb_id")));
    if (auto s = optInt(map.value(QStringLiteral("season_number"))))
        item.seasonNumber = static_cast<int>(*s);
    if (auto e = optInt(map.value(QStringLiteral("episode_number"))))
        item.episodeNumber = static_cast<int>(*e);
    const QVariant showTitle = map.value(QStringLiteral("show_title"));
    if (showTitle.isValid() && !showTitle.isNull())
        item.showTitle = showTitle.toString();
    return item;
}

QJsonObject WatchedItem::toJsonObject() const
{
    // The column order is lost here, since QJsonObject sorts its keys; toJson() keeps that of
    // columns().
    QJsonObject o = QJsonObject::fromVariantMap(toMap());
    // Keep the identifier map as an object rather than its text.
    o.insert(QStringLiteral("trakt_ids"), traktIds ? QJsonValue(*traktIds) : QJsonValue());
    return o;
}

QString WatchedItem::toJson() const
{
    // trakt_ids stays a text here, as toMap() made it, unlike in toJsonObject().
    const QVariantMap m = toMap();
    QString out = QStringLiteral("{");
    bool first = true;
    for (const QString &key : columns()) {
        if (!first)
            out += QLatin1Char(',');
        first = false;
        const QJsonValue value = QJsonValue::fromVariant(m.value(key));
        // QJsonDocument writes only arrays and objects, so the value goes into a one-element array
        // and the brackets are cut off: ["Dune"] is 8 bytes, and mid(1, 6) leaves "Dune" with its
        // quotes.
        const QByteArray encoded = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
        out += QLatin1Char('"') + key + QStringLiteral("\":") + QString::fromUtf8(encoded.mid(1, encoded.size() - 2));
    }
    out += QLatin1Char('}');
    return out;
}

QString WatchedItem::toString() const
{
    return QStringLiteral("WatchedItem(id: %1, type: %2, tmdbId: %3, title: %4, status: %5, progress: %6)")
        .arg(id, watchedTypeName(type))
        .arg(tmdbId)
        .arg(title, watchedStatusName(status))
        .arg(progress);
}

// Compares identity, not content: two copies of one record with different progress, status or
// title are equal, so this cannot tell whether a record changed.
bool WatchedItem::operator==(const WatchedItem &other) const
{
    return id == other.id && type == other.type && tmdbId == other.tmdbId && showTmdbId == other.showTmdbId
        && seasonNumber == other.seasonNumber && episodeNumber == other.episodeNumber;
}

size_t qHash(const WatchedItem &item, size_t seed) noexcept
{
    // Uses the same six fields as operator==, so equal records hash alike; change both together.
    // -1 stands for no value and keeps it apart from season 0.
    return qHashMulti(seed, item.id, static_cast<int>(item.type), item.tmdbId, item.showTmdbId.value_or(-1),
                      item.seasonNumber.value_or(-1), item.episodeNumber.value_or(-1));
}
