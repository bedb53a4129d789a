/*
 * Reads typed members out of TMDB objects under two policies. Strict readers throw a
 * CatalogueError naming the record and the member; lenient ones turn a missing or wrongly typed
 * member into an empty, zero or absent value. Lists are strict about their shape, yet an absent or
 * null list counts as empty.
 */
#include "JsonFields.h"

#include "CatalogueError.h"

#include <cmath>
#include <limits>

namespace JsonFields {

namespace {
// Being noreturn, it lets the callers use the checked value straight after the test.
[[noreturn]] void malformed(const char *record, const QString &what)
{
    throw CatalogueError(QStringLiteral("Malformed %1: %2").arg(QLatin1String(record), what));
}

// JSON numbers arrive as doubles: 7.0 passes, 7.5 and 2147483648 do not. The range test is what
// makes the narrowing to int in requiredInt() exact.
bool isIntegral(const QJsonValue &value)
{
    if (!value.isDouble())
        return false;
    const double d = value.toDouble();
    return std::isfinite(d) && std::floor(d) == d && d >= std::numeric_limits<int>::min()
           && d <= std::numeric_limits<int>::max();
}
}

int requiredInt(const QJsonObject &object, const QString &key, const char *record)
{
    const QJsonValue value = object.value(key);
    if (!isIntegral(value))
        malformed(record, QStringLiteral("\"%1\" is missing or not an integer").arg(key));
    return value.toInteger();
}

QString text(const QJsonObject &object, const QString &key)
{
    return object.value(key).toString();
}

// An empty string under the first key still counts as text, so the second key is not consulted.
QString textEither(const QJsonObject &object, const QString &first, const QString &second)
{
    const QJsonValue a = object.value(first);
    if (a.isString())
        return a.toString();
    return object.value(second).toString();
}

// Keeps "" apart from an absent or null member.
std::optional<QString> optionalText(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

// Unlike requiredInt(), drops a fraction: 95.7 becomes 95. The range is tested first because
// casting an out-of-range double to int is undefined behaviour.
std::optional<int> optionalInt(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    if (!value.isDouble())
        return std::nullopt;
    const double d = value.toDouble();
    if (!std::isfinite(d) || d < std::numeric_limits<int>::min() || d > std::numeric_limits<int>::max())
        return std::nullopt;
    return static_cast<int>(d);
}

double number(const QJsonObject &object, const QString &key)
{
    return object.value(key).toDouble(0.0);
}

// One bad genre rejects the whole record. An entry that is not an object turns into an empty one
// here and fails the same name test.
QStringList genreNames(const QJsonObject &object, const char *record)
{
    const QJsonValue genres = object.value(QStringLiteral("genres"));
    if (genres.isUndefined() || genres.isNull())
        return {};
    if (!genres.isArray())
        malformed(record, QStringLiteral("\"genres\" is not a list"));
    QStringList names;
    for (const QJsonValue &genre : genres.toArray()) {
        const QJsonValue name = genre.toObject().value(QStringLiteral("name"));
        if (!name.isString())
            malformed(record, QStringLiteral("a genre without a text \"name\""));
        names << name.toString();
    }
    return names;
}

namespace {
// Keeps the order of the list; a single entry of another kind makes the whole call throw.
QList<QJsonObject> toObjects(const QJsonValue &value, const QString &what, const char *record)
{
    if (value.isUndefined() || value.isNull())
        return {};
    if (!value.isArray())
        malformed(record, QStringLiteral("\"%1\" is not a list").arg(what));
    QList<QJsonObject> objects;
    const QJsonArray array = value.toArray();
    objects.reserve(array.size());
    for (const QJsonValue &entry : array) {
        if (!entry.isObject())
            malformed(record, QStringLiteral("an entry of \"%1\" is not an object").arg(what));
        objects << entry.toObject();
    }
    return objects;
}
}

QList<QJsonObject> objectList(const QJsonObject &object, const QString &key, const char *record)
{
    return toObjects(object.value(key), key, record);
}

// Absent or null at either level gives an empty list. Errors name the joined path, such as
// "credits.cast".
QList<QJsonObject> nestedObjectList(const QJsonObject &object, const QString &outer, const QString &inner,
                                    const char *record)
{
    const QJsonValue container = object.value(outer);
    if (container.isUndefined() || container.isNull())
        return {};
    if (!container.isObject())
        malformed(record, QStringLiteral("\"%1\" is not an object").arg(outer));
    return toObjects(container.toObject().value(inner), outer + QLatin1Char('.') + inner, record);
}

} // namespace JsonFields
