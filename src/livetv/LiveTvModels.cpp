/*
 * Turns the configured sources to and from JSON, writes channels and guide programmes as JSON, and
 * works out whether and how far a programme is running at a given time. Reading is strict: a bad
 * field throws std::invalid_argument, which passes through the list decoder to its caller, so a
 * partly decoded list is not returned. No state is kept between calls.
 */
#include "LiveTvModels.h"

#include <QDir>
#include <QJsonValue>
#include <algorithm>

QString liveTvSourceTypeName(LiveTvSourceType type)
{
    return type == LiveTvSourceType::epg ? QStringLiteral("epg") : QStringLiteral("m3u");
}

std::optional<LiveTvSourceType> liveTvSourceTypeFromName(const QString &name)
{
    // The match is exact and case-sensitive, so "M3U" gives none, which fromJson() turns into an
    // exception.
    if (name == u"m3u")
        return LiveTvSourceType::m3u;
    if (name == u"epg")
        return LiveTvSourceType::epg;
    return std::nullopt;
}

QJsonObject LiveTvSource::toJson() const
{
    return QJsonObject{{QStringLiteral("id"), id},
                       {QStringLiteral("name"), name},
                       {QStringLiteral("url"), url},
                       {QStringLiteral("isLocal"), isLocal},
                       {QStringLiteral("type"), liveTvSourceTypeName(type)}};
}

LiveTvSource LiveTvSource::fromJson(const QJsonValue &value)
{
    if (!value.isObject())
        throw std::invalid_argument("source is not an object");
    const QJsonObject o = value.toObject();
    // A missing key reads as an undefined value, which is not a string, so absent, null and
    // numeric fields are all rejected; an empty string passes.
    auto text = [&o](const char *key) {
        const QJsonValue v = o.value(QLatin1String(key));
        if (!v.isString())
            throw std::invalid_argument(std::string("field \"") + key + "\" is not a string");
        return v.toString();
    };
    LiveTvSource source;
    source.id = text("id");
    source.name = text("name");
    source.url = text("url");
    const QJsonValue local = o.value(QLatin1String("isLocal"));
    // The one optional field: absent or null keeps the default false, while 1 or "true" throws.
    if (local.isBool())
        source.isLocal = local.toBool();
    else if (!local.isUndefined() && !local.isNull())
        throw std::invalid_argument("field \"isLocal\" is not a boolean");
    const QJsonValue type = o.value(QLatin1String("type"));
    const auto parsed = type.isString() ? liveTvSourceTypeFromName(type.toString()) : std::nullopt;
    if (!parsed)
        throw std::invalid_argument("unknown source type " + QJsonValue(type).toVariant().toString().toStdString());
    source.type = *parsed;
    return source;
}

QList<LiveTvSource> LiveTvSources::fromJsonArray(const QJsonArray &array)
{
    QList<LiveTvSource> out;
    out.reserve(array.size());
    for (const QJsonValue &v : array)
        out.append(LiveTvSource::fromJson(v));
    return out;
}

QJsonArray LiveTvSources::toJsonArray(const QList<LiveTvSource> &sources)
{
    QJsonArray out;
    for (const LiveTvSource &s : sources)
        out.append(s.toJson());
    return out;
}

std::optional<QString> LiveTvSources::resolvePath(const QString &path)
{
    // With HOME=/home/u, "@~/tv/a.m3u" becomes "/home/u/tv/a.m3u". "@@x" keeps its second "@", and
    // "~name/x" is returned as it is.
    QString p = path.startsWith(u'@') ? path.mid(1) : path;
    if (p.startsWith(u"~/")) {
        const QByteArray home = qgetenv("HOME");
        if (home.isEmpty())
            return std::nullopt;
        // The slash has to go along with "~": filePath() returns an absolute argument unchanged,
        // so "/tv/a.m3u" would lose the home folder.
        return QDir(QString::fromLocal8Bit(home)).filePath(p.mid(2));
    }
    return p;
}

QJsonObject LiveChannel::toJson() const
{
    return QJsonObject{{QStringLiteral("id"), id},
                       {QStringLiteral("name"), name},
                       {QStringLiteral("logo"), logo ? QJsonValue(*logo) : QJsonValue(QJsonValue::Null)},
                       {QStringLiteral("url"), url},
                       {QStringLiteral("group"), group ? QJsonValue(*group) : QJsonValue(QJsonValue::Null)},
                       {QStringLiteral("epgId"), epgId}};
}

bool EpgProgram::isNowAt(const QDateTime &now) const
{
    // Both ends are excluded: at the instant where one programme ends and the next begins, neither
    // counts.
    return now > startTime && now < endTime;
}

double EpgProgram::progressAt(const QDateTime &now) const
{
    if (now < startTime)
        return 0.0;
    if (now > endTime)
        return 1.0;
    // Counted in whole seconds: 900 s into a programme of 3600 s gives 0.25, and one shorter than
    // a second has length 0.
    const qint64 length = startTime.secsTo(endTime);
    if (length <= 0) // a zero-length programme is over as soon as it starts
        return 1.0;
    const double p = double(startTime.secsTo(now)) / double(length);
    return std::clamp(p, 0.0, 1.0);
}

static QString isoWithOffset(const QDateTime &t)
{
    // Qt::ISODate leaves the offset out for local times, so the time is first given a fixed one;
    // 7200 s then ends the text with "+02:00".
    return t.toOffsetFromUtc(t.offsetFromUtc()).toString(Qt::ISODate);
}

QJsonObject EpgProgram::toJson() const
{
    return QJsonObject{{QStringLiteral("title"), title},
                       {QStringLiteral("description"),
                        description ? QJsonValue(*description) : QJsonValue(QJsonValue::Null)},
                       {QStringLiteral("start"), isoWithOffset(startTime)},
                       {QStringLiteral("end"), isoWithOffset(endTime)}};
}
