/*
 * Turns search hits and ranked candidates into JSON and back, with two degrees of strictness. A
 * raw hit is decoded without complaint, while a candidate must carry its main members with the
 * right types or decoding throws. The list functions convert element by element, so one bad
 * element fails the whole list and no partial result comes out.
 */
#include "StreamRecords.h"

#include <QJsonArray>
#include <QJsonValue>
#include <cmath>

QJsonObject RawStreamItem::toJson() const
{
    return QJsonObject{{QStringLiteral("name"), name},
                       {QStringLiteral("sizeBytes"), sizeBytes},
                       {QStringLiteral("sizeLabel"), sizeLabel},
                       {QStringLiteral("link"), link},
                       {QStringLiteral("sourceId"), sourceId}};
}

RawStreamItem RawStreamItem::fromJson(const QJsonObject &json)
{
    RawStreamItem item;
    item.name = json.value(QStringLiteral("name")).toString();
    // A size with a fraction has no exact integer form and reads as 0, just like a missing one.
    item.sizeBytes = json.value(QStringLiteral("sizeBytes")).toInteger();
    item.sizeLabel = json.value(QStringLiteral("sizeLabel")).toString();
    item.link = json.value(QStringLiteral("link")).toString();
    item.sourceId = json.value(QStringLiteral("sourceId")).toString();
    return item;
}

QJsonObject StreamInfo::toJson() const
{
    return QJsonObject{{QStringLiteral("url"), url},
                       {QStringLiteral("quality"), quality},
                       {QStringLiteral("size"), size},
                       {QStringLiteral("name"), name},
                       {QStringLiteral("language"), language},
                       {QStringLiteral("isMkv"), isMkv}};
}

namespace {
// An absent key yields an undefined value, which fails the type check just as null or a number
// does. An empty text passes.
QString requireText(const QJsonObject &json, const char *key)
{
    const QJsonValue v = json.value(QLatin1String(key));
    if (!v.isString())
        throw StreamFormatError(std::string("StreamInfo: \"") + key + "\" is not a text");
    return v.toString();
}

// Takes 1500 or 1500.0 but rejects 1.5. The finiteness test is separate because truncating
// infinity gives infinity again, so the whole-number test alone would let it through.
qint64 requireInteger(const QJsonObject &json, const char *key)
{
    const QJsonValue v = json.value(QLatin1String(key));
    // JSON numbers arrive as doubles; only whole values count as integers.
    if (!v.isDouble() || std::trunc(v.toDouble()) != v.toDouble() || !std::isfinite(v.toDouble()))
        throw StreamFormatError(std::string("StreamInfo: \"") + key + "\" is not an integer");
    return v.toInteger();
}
} // namespace

StreamInfo StreamInfo::fromJson(const QJsonObject &json)
{
    StreamInfo s;
    s.url = requireText(json, "url");
    s.quality = requireText(json, "quality");
    s.size = requireInteger(json, "size");
    s.name = requireText(json, "name");
    const QJsonValue lang = json.value(QStringLiteral("language"));
    // A value of another type, such as a number, becomes an empty text here and not "?".
    s.language = (lang.isUndefined() || lang.isNull()) ? QStringLiteral("?") : lang.toString();
    const QJsonValue mkv = json.value(QStringLiteral("isMkv"));
    s.isMkv = (mkv.isUndefined() || mkv.isNull()) ? false : mkv.toBool();
    return s;
}

QList<StreamInfo> streamInfosFromJson(const QJsonArray &array)
{
    QList<StreamInfo> out;
    out.reserve(array.size());
    for (const QJsonValue &v : array) {
        if (!v.isObject())
            throw StreamFormatError("StreamInfo: list element is not an object");
        out.append(StreamInfo::fromJson(v.toObject()));
    }
    return out;
}

QJsonArray streamInfosToJson(const QList<StreamInfo> &streams)
{
    QJsonArray out;
    for (const StreamInfo &s : streams)
        out.append(s.toJson());
    return out;
}
