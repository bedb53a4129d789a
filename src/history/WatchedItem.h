#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QMetaType>
#include <QString>
#include <QVariantMap>
#include <optional>
#include <stdexcept>

enum class WatchedType { Movie, Episode };
enum class WatchedStatus { InProgress, Watched };

QString watchedTypeName(WatchedType type);
QString watchedStatusName(WatchedStatus status);
// Throw std::invalid_argument when the text names no value.
WatchedType watchedTypeFromName(const QString &name);
WatchedStatus watchedStatusFromName(const QString &name);

// The fields copyWith may change; an absent value keeps the current one.
struct WatchedItemChanges
{
    std::optional<double> progress = std::nullopt;
    std::optional<WatchedStatus> status = std::nullopt;
    std::optional<bool> syncedToTrakt = std::nullopt;
    std::optional<QJsonObject> traktIds = std::nullopt;
    std::optional<QDateTime> updatedAt = std::nullopt;
    std::optional<qint64> watchedDuration = std::nullopt;
};

// How far the active profile has watched one film or one episode.
struct WatchedItem
{
    QString id;
    WatchedType type = WatchedType::Movie;
    qint64 tmdbId = 0;
    QString title;
    std::optional<QString> posterPath;
    QDateTime createdAt;
    QDateTime updatedAt;
    WatchedStatus status = WatchedStatus::InProgress;
    double progress = 0.0;
    std::optional<qint64> duration;
    std::optional<qint64> watchedDuration;
    bool syncedToTrakt = false;
    // For an episode these are the series' Trakt ids.
    std::optional<QJsonObject> traktIds;
    std::optional<qint64> showTmdbId;
    std::optional<int> seasonNumber;
    std::optional<int> episodeNumber;
    std::optional<QString> showTitle;

    static WatchedItem movie(qint64 tmdbId, const QString &title, const std::optional<QString> &posterPath,
                             WatchedStatus status, double progress,
                             const std::optional<QJsonObject> &traktIds = std::nullopt);
    static WatchedItem episode(qint64 showTmdbId, int seasonNumber, int episodeNumber, qint64 tmdbId,
                               const QString &title, const QString &showTitle,
                               const std::optional<QString> &posterPath, WatchedStatus status, double progress,
                               const std::optional<QJsonObject> &traktIds = std::nullopt);

    static QString generateId(qint64 tmdbId, WatchedType type, std::optional<qint64> showTmdbId = std::nullopt,
                              std::optional<int> seasonNumber = std::nullopt,
                              std::optional<int> episodeNumber = std::nullopt);

    using Changes = WatchedItemChanges;
    WatchedItem copyWith(const Changes &changes) const;
    WatchedItem copyWith() const { return *this; }

    // The row form; the column names in row order.
    static const QStringList &columns();
    QVariantMap toMap() const;
    // Throws std::invalid_argument for an unknown type/status or missing dates.
    static WatchedItem fromMap(const QVariantMap &map);
    // The row form as JSON text, keys in row order.
    QString toJson() const;
    // Row form as a JSON object (for tools and logs).
    QJsonObject toJsonObject() const;

    QString toString() const;

    bool isMovie() const { return type == WatchedType::Movie; }
    bool isEpisode() const { return type == WatchedType::Episode; }
    bool isWatched() const { return status == WatchedStatus::Watched; }

    bool operator==(const WatchedItem &other) const;
};

size_t qHash(const WatchedItem &item, size_t seed = 0) noexcept;

Q_DECLARE_METATYPE(WatchedItem)
