#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// Readers for the members of TMDB objects. The "required"/"nested" readers
// throw CatalogueError when a member has the wrong kind; the others fall
// back to their defaults.
namespace JsonFields {
int requiredInt(const QJsonObject &object, const QString &key, const char *record);
QString text(const QJsonObject &object, const QString &key);
// The first of the keys holding text; "" when none does.
QString textEither(const QJsonObject &object, const QString &first, const QString &second);
std::optional<QString> optionalText(const QJsonObject &object, const QString &key);
std::optional<int> optionalInt(const QJsonObject &object, const QString &key);
double number(const QJsonObject &object, const QString &key);
// "genres": [{"id":.., "name": "..."}] -> the names.
QStringList genreNames(const QJsonObject &object, const char *record);
// object[key] must be a list of objects (absent or null gives an empty list).
QList<QJsonObject> objectList(const QJsonObject &object, const QString &key, const char *record);
// object[outer][inner] must be a list of objects; outer must be an object.
QList<QJsonObject> nestedObjectList(const QJsonObject &object, const QString &outer, const QString &inner,
                                    const char *record);
}
