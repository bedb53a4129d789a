/*
 * Converts loosely typed maps from QML or JSON into PosterItem values and serves them as a flat
 * list model. setFromVariantList() passes each entry through asMap() and fromVariantMap(), then
 * setItems() swaps the whole list in one model reset. The card rule is not stored but worked out
 * from the item whenever its role is read.
 */
#include "PosterListModel.h"

#include <QJSValue>
#include <cmath>
#include <limits>

namespace {

// Null, undefined and absent all read as the empty text.
QString text(const QVariant &v)
{
    return v.isNull() || !v.isValid() ? QString() : v.toString();
}

std::optional<int> positiveId(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        break;
    default:
        return std::nullopt;
    }
    const double d = v.toDouble();
    // Written as !(d >= 1) so that NaN is refused as well. The range is checked before the cast
    // because converting a double that does not fit an int is undefined.
    if (!(d >= 1) || d > std::numeric_limits<int>::max() || std::floor(d) != d)
        return std::nullopt;
    return int(d);
}

std::optional<QVariantMap> asMap(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::QVariantMap:
        return v.toMap();
    case QMetaType::QJsonObject:
        return v.toJsonObject().toVariantMap();
    default:
        break;
    }
    // Objects from QML can arrive still wrapped as JavaScript values. They are unwrapped once and
    // sent through the switch again; arrays and functions are turned away.
    if (v.metaType() == QMetaType::fromType<QJSValue>()) {
        const QJSValue js = v.value<QJSValue>();
        if (js.isObject() && !js.isArray() && !js.isCallable())
            return asMap(js.toVariant());
    }
    return std::nullopt;
}

} // namespace

// The order matters: an item with its own poster path gets PosterRule even when it also has a TMDB
// id. An id with a type other than "movie" or "tv" falls through to PlainRule.
PosterItem::CardRule PosterItem::cardRule() const
{
    if (!posterPath.isEmpty())
        return PosterRule;
    if (tmdbId && type == QLatin1String("movie"))
        return MovieDetailsRule;
    if (tmdbId && type == QLatin1String("tv"))
        return TvDetailsRule;
    return PlainRule;
}

PosterItem PosterItem::fromVariantMap(const QVariantMap &map)
{
    PosterItem item;
    item.id = text(map.value(QStringLiteral("id")));
    item.title = text(map.value(QStringLiteral("title")));
    item.posterPath = text(map.value(QStringLiteral("posterPath")));
    item.type = text(map.value(QStringLiteral("type")));
    item.tmdbId = positiveId(map.value(QStringLiteral("tmdbId")));
    const QString imdb = text(map.value(QStringLiteral("imdbId")));
    // An empty text leaves the optional unset, so missing, null and empty compare equal in
    // operator==.
    if (!imdb.isEmpty())
        item.imdbId = imdb;
    return item;
}

PosterItem PosterItem::fromJson(const QJsonObject &object)
{
    return fromVariantMap(object.toVariantMap());
}

int PosterListModel::rowCount(const QModelIndex &parent) const
{
    // A list has no children, so a valid parent has zero rows.
    return parent.isValid() ? 0 : int(m_items.size());
}

QVariant PosterListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const PosterItem &item = m_items.at(index.row());
    switch (role) {
    case ItemIdRole:
        return item.id;
    case Qt::DisplayRole:
    case TitleRole:
        return item.title;
    case PosterPathRole:
        return item.posterPath;
    case TypeRole:
        return item.type;
    case TmdbIdRole:
        // positiveId() never yields 0, so for items read from maps 0 can only mean that there is
        // no id.
        return item.tmdbId.value_or(0);
    case HasTmdbIdRole:
        return item.tmdbId.has_value();
    case RuleRole:
        return int(item.cardRule());
    default:
        return {};
    }
}

QHash<int, QByteArray> PosterListModel::roleNames() const
{
    return {
        {ItemIdRole, "itemId"},
        {TitleRole, "title"},
        {PosterPathRole, "posterPath"},
        {TypeRole, "type"},
        {TmdbIdRole, "tmdbId"},
        {HasTmdbIdRole, "hasTmdbId"},
        {RuleRole, "rule"},
    };
}

void PosterListModel::setItems(QList<PosterItem> items)
{
    // Compared before the move replaces the old list. Swapping three items for three others resets
    // the model but does not signal the count.
    const bool countChanges = items.size() != m_items.size();
    beginResetModel();
    m_items = std::move(items);
    endResetModel();
    if (countChanges)
        Q_EMIT countChanged();
}

void PosterListModel::setFromVariantList(const QVariantList &list)
{
    QList<PosterItem> items;
    items.reserve(list.size());
    // Skipped entries leave no gap: a map, a number and a map become rows 0 and 1, so rows need
    // not match positions in `list`.
    for (const QVariant &entry : list)
        if (const std::optional<QVariantMap> map = asMap(entry))
            items.append(PosterItem::fromVariantMap(*map));
    setItems(std::move(items));
}
