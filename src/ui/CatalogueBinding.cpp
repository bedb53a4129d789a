// Binds the poster rows to the TMDB client when the catalogue module is part
// of the build.
#include "UiBackends.h"

#ifdef LUMOVKA_HAVE_CATALOGUE
#include "TmdbService.h"

namespace {
class TmdbGateway final : public CatalogueGateway
{
public:
    QCoro::Task<std::optional<QString>> posterPath(QString type, int tmdbId) override
    {
        // Lives in the coroutine's frame, so the client stays alive while the fetches below are
        // suspended and goes when the task ends.
        TmdbService tmdb(QStringLiteral("cs-CZ"));
        try {
            if (type == QLatin1String("movie")) {
                const auto movie = co_await tmdb.fetchMovieDetails(tmdbId);
                // A title without a poster yields an empty text, while a failed fetch yields
                // nullopt below, so the caller can tell the two apart.
                co_return movie.posterPath.value_or(QString());
            }
            const auto show = co_await tmdb.fetchTvDetails(tmdbId);
            co_return show.posterPath.value_or(QString());
        } catch (const std::exception &) {
            co_return std::nullopt;
        }
    }
};
} // namespace

CatalogueGateway *defaultCatalogueGateway()
{
    static TmdbGateway gateway;
    return &gateway;
}
#else
CatalogueGateway *defaultCatalogueGateway() { return nullptr; }
#endif
