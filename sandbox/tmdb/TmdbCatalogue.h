#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The sandbox's film and series catalogue, shared with the other simulated
// services (Trakt, Webshare, ...), which refer to these ids and titles.
namespace TmdbCatalogue {

// Which clear logos a title has (the order is the order of the reply).
enum class Logos { None, CsAndEn, EnThenCs, EnOnly, NoLanguage, OtherLanguage };

struct Film
{
    int tmdbId;
    QString imdbId;          // "tt..."
    QString titleCs;
    QString titleEn;
    QString originalTitle;
    QString originalLanguage;
    QString releaseDate;     // "YYYY-MM-DD"
    int runtime;             // minutes
    double voteAverage;
    int voteCount;
    double popularity;
    QList<int> genreIds;
    QString overviewCs;
    QString overviewEn;
    QStringList cast;        // actor names, billing order
    Logos logos = Logos::EnOnly;
    bool hasArtwork = true;  // poster and backdrop

    int year() const { return releaseDate.left(4).toInt(); }
};

struct Episode
{
    QString nameCs;          // empty: "Epizoda <n>"
    QString nameEn;          // empty: "Episode <n>"
};

struct Season
{
    int number;              // 0 = "Speciály"
    int episodeCount;
    QString airDate;         // first episode; the rest follow weekly
    QList<Episode> episodes; // named episodes, may be fewer than episodeCount
};

struct Series
{
    int tmdbId;
    QString imdbId;
    QString nameCs;
    QString nameEn;
    QString originalName;
    QString originalLanguage;
    QString originCountry;
    QString firstAirDate;
    int episodeRuntime;
    double voteAverage;
    int voteCount;
    double popularity;
    QList<int> genreIds;
    QString overviewCs;
    QString overviewEn;
    QStringList cast;
    QList<Season> seasons;
    bool ended = true;
    Logos logos = Logos::EnOnly;

    int year() const { return firstAirDate.left(4).toInt(); }
    const Season *season(int number) const;
    // Czech and English name of one episode ("Epizoda 3" / "Episode 3" when unnamed).
    QString episodeName(int season, int episode, bool czech) const;
    QString episodeAirDate(int season, int episode) const;
};

const QList<Film> &films();
const QList<Series> &series();
const Film *film(int tmdbId);
const Series *show(int tmdbId);

// Genre names as TMDB gives them in Czech or English (movie and TV lists).
QString genreName(int id, bool czech);

// The token the sandbox accepts as "Authorization: Bearer <token>".
QString readAccessToken();

} // namespace TmdbCatalogue
