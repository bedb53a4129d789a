#pragma once

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>
#include <stdexcept>

// What a configured live TV source holds.
enum class LiveTvSourceType { m3u, epg };

// The two views of the live TV screen (never stored; the screen starts in grid).
enum class LiveTvViewMode { grid, guide };

QString liveTvSourceTypeName(LiveTvSourceType type);
std::optional<LiveTvSourceType> liveTvSourceTypeFromName(const QString &name);

// One configured source: an M3U playlist or an XMLTV guide, remote or local.
struct LiveTvSource
{
    QString id;
    QString name;
    QString url;
    bool isLocal = false;
    LiveTvSourceType type = LiveTvSourceType::m3u;

    QJsonObject toJson() const;
    // Throws std::invalid_argument describing the first malformed field.
    static LiveTvSource fromJson(const QJsonValue &value);

    bool operator==(const LiveTvSource &) const = default;
};

namespace LiveTvSources {
// Decodes a whole stored list; one malformed element makes it unreadable
// (throws std::invalid_argument).
QList<LiveTvSource> fromJsonArray(const QJsonArray &array);
QJsonArray toJsonArray(const QList<LiveTvSource> &sources);
// A local source's file path: one leading "@" dropped, "~/" expanded from
// HOME; none when the path needs HOME and it is not set.
std::optional<QString> resolvePath(const QString &path);
}

// One playlist entry.
struct LiveChannel
{
    QString id;                    // the stream address
    QString name;
    std::optional<QString> logo;   // "tvg-logo"
    QString url;
    std::optional<QString> group;  // "group-title"
    QString epgId;

    QJsonObject toJson() const;
    bool operator==(const LiveChannel &) const = default;
};
// Strings only: lists of channels (a playlist may hold 100,000) grow by
// moving memory rather than entry by entry.
Q_DECLARE_TYPEINFO(LiveChannel, Q_RELOCATABLE_TYPE);

// One programme of the guide.
struct EpgProgram
{
    QString title;
    std::optional<QString> description;
    QDateTime startTime;
    QDateTime endTime;

    bool isNow() const { return isNowAt(QDateTime::currentDateTime()); }
    double progress() const { return progressAt(QDateTime::currentDateTime()); }
    bool isNowAt(const QDateTime &now) const;
    double progressAt(const QDateTime &now) const;

    // {"title","description","start","end"}, times as ISO-8601 with offset.
    QJsonObject toJson() const;
    bool operator==(const EpgProgram &) const = default;
};
