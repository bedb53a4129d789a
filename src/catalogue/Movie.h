#pragma once

#include <QJsonObject>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <optional>

// A film of the catalogue, built from a TMDB list item or detail reply.
// Videos and cast members stay the objects TMDB delivered.
struct Movie
{
    int id = 0;
    QString title;
    std::optional<QString> posterPath;
    std::optional<QString> backdropPath;
    QString overview;
    std::optional<QString> releaseDate;   // "YYYY-MM-DD" as delivered
    double voteAverage = 0.0;
    QStringList genres;
    QList<QJsonObject> videos;            // "videos" -> "results"
    std::optional<int> runtime;           // minutes
    QList<QJsonObject> cast;              // "credits" -> "cast"

    // Throws CatalogueError on a malformed object.
    static Movie fromJson(const QJsonObject &json);
};
Q_DECLARE_METATYPE(Movie)
