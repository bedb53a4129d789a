#pragma once

#include <QJsonObject>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <optional>

// A series of the catalogue, built from a TMDB list item or detail reply.
// Seasons, videos and cast members stay the objects TMDB delivered.
struct TvShow
{
    int id = 0;
    QString name;
    QString originalName;
    std::optional<QString> posterPath;
    std::optional<QString> backdropPath;
    QString overview;
    std::optional<QString> firstAirDate;
    double voteAverage = 0.0;
    QStringList genres;
    QList<QJsonObject> videos;            // "videos" -> "results"
    QList<QJsonObject> seasons;           // "seasons"
    QList<QJsonObject> cast;              // "credits" -> "cast"

    // Throws CatalogueError on a malformed object.
    static TvShow fromJson(const QJsonObject &json);
};
Q_DECLARE_METATYPE(TvShow)
