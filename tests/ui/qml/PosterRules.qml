import QtQuick
import Lumovka.Ui
import Lumovka.Shell

// One row with an item for each poster card rule, posters fetched through
// the home screen's TMDB client.
FocusScope {
    id: page
    objectName: "posterRules"
    Rectangle { anchors.fill: parent; color: "black" }
    TmdbClient { id: tmdb }
    HorizontalPosterList {
        objectName: "rulesRow"
        y: 100
        width: parent.width
        tmdb: tmdb
        posters: PosterListModel {
            Component.onCompleted: setFromVariantList([
                { id: "a", title: "S plakátem", posterPath: "/plakat.jpg", type: "movie", tmdbId: 5 },
                { id: "b", title: "Cosy Dens", posterPath: "", type: "movie", tmdbId: 12103 },
                { id: "c", title: "Breaking Bad", type: "tv", tmdbId: 1396 },
                { id: "d", title: "Seriál bez čísla", type: "show" },
                { id: "e", title: "Neznámý film", type: "movie", tmdbId: 987654321 },
                { id: "slug-f", title: "Bez TMDB čísla", posterPath: "/f.jpg", type: "tv" }
            ])
        }
    }
}
