/*
 * Finds films and series by their TMDB number and names genres in Czech or English. Each lookup
 * table is built on first use and then kept. The film and series tables point into the lists
 * returned by films() and series(), so those lists must not change afterwards, and callers must
 * not delete what they get.
 */
#include "TmdbCatalogue.h"

#include <QHash>

namespace TmdbCatalogue {

const Film *film(int tmdbId)
{
    static const QHash<int, const Film *> index = [] {
        QHash<int, const Film *> map;
        for (const Film &f : films())
            map.insert(f.tmdbId, &f);
        return map;
    }();
    return index.value(tmdbId, nullptr);
}

// Series have an index apart from films, so a film and a series may carry the same number. An
// unknown number gives nullptr; if one occurs twice in the list, the later entry wins.
const Series *show(int tmdbId)
{
    static const QHash<int, const Series *> index = [] {
        QHash<int, const Series *> map;
        for (const Series &s : series())
            map.insert(s.tmdbId, &s);
        return map;
    }();
    return index.value(tmdbId, nullptr);
}

QString genreName(int id, bool czech)
{
    struct Names { const char *cs; const char *en; };
    // The last four entries read the same in both languages, so the czech flag makes no difference
    // for them.
    static const QHash<int, Names> names{
        {28, {"Akční", "Action"}},
        {12, {"Dobrodružný", "Adventure"}},
        {16, {"Animovaný", "Animation"}},
        {35, {"Komedie", "Comedy"}},
        {80, {"Krimi", "Crime"}},
        {99, {"Dokumentární", "Documentary"}},
        {18, {"Drama", "Drama"}},
        {10751, {"Rodinný", "Family"}},
        {14, {"Fantasy", "Fantasy"}},
        {36, {"Historický", "History"}},
        {27, {"Horor", "Horror"}},
        {10402, {"Hudební", "Music"}},
        {9648, {"Mysteriózní", "Mystery"}},
        {10749, {"Romantický", "Romance"}},
        {878, {"Vědeckofantastický", "Science Fiction"}},
        {53, {"Thriller", "Thriller"}},
        {10752, {"Válečný", "War"}},
        {37, {"Western", "Western"}},
        {10759, {"Action & Adventure", "Action & Adventure"}},
        {10762, {"Kids", "Kids"}},
        {10765, {"Sci-Fi & Fantasy", "Sci-Fi & Fantasy"}},
        {10768, {"War & Politics", "War & Politics"}},
    };
    // An unknown id gives a null string, not a fallback name.
    const auto it = names.constFind(id);
    if (it == names.constEnd())
        return {};
    return QString::fromUtf8(czech ? it->cs : it->en);
}

QString readAccessToken()
{
    // Shaped like a TMDB read-access token (a signed JSON Web Token).
    return QStringLiteral(
        "eyJhbGciOiJIUzI1NiJ9."
        "eyJhdWQiOiI1YzFmMGU3YTliM2Q0YzZlOGYyYTFiMGM5ZDhlN2Y2YSIsIm5iZiI6MTc2NTc1NjgwMC4wLCJzdWIiOiI2NzU4YTBjMWUyZjNh"
        "NGI1YzZkN2U4ZjkiLCJzY29wZXMiOlsiYXBpX3JlYWQiXSwidmVyc2lvbiI6MX0."
        "X9kq3LmN7pR2tV5wY8zB1cD4fG6hJ0sA-uE_iO3aQ1c");
}

} // namespace TmdbCatalogue
