/*
 * Converts Trakt JSON into poster items, tolerating absent or oddly typed fields by leaving the
 * matching item fields empty. Both list mappers build their items through posterItem(), which
 * takes the id from identity(); mapTitles() uses that same identity to drop repeats, while
 * mapListEntries() yields one item per entry.
 */
#include "HomeMappers.h"

#include <QSet>

namespace {

// A JSON id as text: whole numbers without a decimal part.
QString idText(const QJsonValue &value)
{
    if (value.isDouble())
        return QString::number(qint64(value.toDouble()));
    if (value.isString())
        return value.toString();
    return {};
}

// Accepts a number or a numeric string, so 603 and "603" both give 603; zero, negatives and other
// text give no id.
std::optional<int> tmdbIdOf(const QJsonObject &ids)
{
    const QJsonValue v = ids.value(QStringLiteral("tmdb"));
    if (v.isDouble() && v.toDouble() > 0)
        return int(v.toDouble());
    if (v.isString()) {
        bool ok = false;
        const int id = v.toString().toInt(&ok);
        if (ok && id > 0)
            return id;
    }
    return std::nullopt;
}

// The first id present in the order tmdb, imdb, slug decides; the title serves only when all three
// are missing.
QString identity(const QJsonObject &object, const QString &title)
{
    const QJsonObject ids = object.value(QStringLiteral("ids")).toObject();
    for (const char *key : {"tmdb", "imdb", "slug"}) {
        const QString id = idText(ids.value(QLatin1String(key)));
        if (!id.isEmpty())
            return id;
    }
    return title;
}

PosterItem posterItem(const QJsonObject &object, const QString &title, const QString &type)
{
    const QJsonObject ids = object.value(QStringLiteral("ids")).toObject();
    PosterItem item;
    item.id = identity(object, title);
    item.title = title;
    item.posterPath = HomeMappers::traktPosterPath(object);
    item.type = type;
    item.tmdbId = tmdbIdOf(ids);
    const QString imdb = idText(ids.value(QStringLiteral("imdb")));
    // imdbId stays unset instead of holding an empty string.
    if (!imdb.isEmpty())
        item.imdbId = imdb;
    return item;
}

} // namespace

namespace HomeMappers {

QString traktPosterPath(const QJsonObject &object)
{
    const QJsonValue images = object.value(QStringLiteral("images"));
    if (!images.isObject())
        return {};
    const QJsonValue poster = images.toObject().value(QStringLiteral("poster"));
    if (!poster.isObject())
        return {};
    return poster.toObject().value(QStringLiteral("full")).toString();
}

QList<PosterItem> mapTitles(const std::optional<QJsonArray> &list, TitleKind kind)
{
    QList<PosterItem> out;
    if (!list)
        return out;
    const QString key = kind == TitleKind::Movies ? QStringLiteral("movie") : QStringLiteral("show");
    // Shows are keyed "show" in the reply but typed "tv" in the items.
    const QString type = kind == TitleKind::Movies ? QStringLiteral("movie") : QStringLiteral("tv");
    QSet<QString> seen;
    for (const QJsonValue &element : *list) {
        if (!element.isObject())
            continue;
        const QJsonObject outer = element.toObject();
        // The wrapper key decides by its presence: if it exists but holds no object, the element
        // is skipped, not read as a bare title.
        const QJsonValue inner = outer.contains(key) ? outer.value(key) : QJsonValue(outer);
        if (!inner.isObject())
            continue;
        const QJsonObject object = inner.toObject();
        const QString title = object.value(QStringLiteral("title")).toString();
        const QString id = identity(object, title);
        // A history with ids 10, 20, 10 gives two items, 10 and 20, each at the place of its first
        // appearance.
        if (seen.contains(id))
            continue;
        seen.insert(id);
        out.append(posterItem(object, title, type));
    }
    return out;
}

QList<PosterItem> mapListEntries(const QJsonArray &entries)
{
    QList<PosterItem> out;
    for (const QJsonValue &element : entries) {
        const QJsonObject entry = element.toObject();
        const QString kind = entry.value(QStringLiteral("type")).toString();
        // The entry's type names the key of its object: type "movie" reads entry["movie"]. Without
        // a type the object is empty, yet an item is still appended.
        const QJsonObject object = kind.isEmpty() ? QJsonObject() : entry.value(kind).toObject();
        QString title = object.value(QStringLiteral("title")).toString();
        // "name" is used only if "title" is not a string; an empty title string is kept.
        if (!object.value(QStringLiteral("title")).isString())
            title = object.value(QStringLiteral("name")).toString();
        out.append(posterItem(object, title, kind == QLatin1String("show") ? QStringLiteral("tv") : kind));
    }
    return out;
}

QString listIdentifier(const QJsonObject &list)
{
    const QJsonObject ids = list.value(QStringLiteral("ids")).toObject();
    const QString slug = ids.value(QStringLiteral("slug")).toString();
    if (!slug.isEmpty())
        return slug;
    // The Trakt id may be numeric, so it goes through idText(): without a slug, 42 gives "42".
    const QString trakt = idText(ids.value(QStringLiteral("trakt")));
    if (!trakt.isEmpty())
        return trakt;
    return list.value(QStringLiteral("name")).toString();
}

} // namespace HomeMappers
