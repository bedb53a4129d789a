#pragma once

#include "PosterListModel.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

// Trakt replies turned into poster row items.
namespace HomeMappers {

enum class TitleKind { Movies, Shows };

// "images" -> "poster" -> "full" when both are objects, else "".
QString traktPosterPath(const QJsonObject &object);

// A history, watchlist or recommendation list: each element's "movie"
// ("show") object, or the element itself when it is a bare title; the first
// of each identity (TMDB id, IMDb id, slug, title) stays. None gives nothing.
QList<PosterItem> mapTitles(const std::optional<QJsonArray> &list, TitleKind kind);

// The entries of a personal list, in order, duplicates kept; kind "show"
// becomes "tv", other kinds stay as they are.
QList<PosterItem> mapListEntries(const QJsonArray &entries);

// A personal list's identifier for its items: slug, else Trakt id, else name.
QString listIdentifier(const QJsonObject &list);

} // namespace HomeMappers
