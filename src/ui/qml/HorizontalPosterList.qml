import QtQuick
import Lumovka.Ui

// A lazily built, 280-unit high row of poster cards with 16 units between
// them; one focus traversal group (Tab walks it left to right). Each item
// (PosterItem: id, title, posterPath, type, tmdbId, imdbId) becomes a card:
// 1. a poster path: that TMDB poster (w342), opening the film or series page;
// 2. a film with a TMDB id: the poster from its details, opening the film;
// 3. a series with a TMDB id: the same for the series;
// 4. otherwise a card without image and without action.
ListView {
    id: row

    property var items: []
    // The catalogue client that supplies posters for rules 2 and 3; without
    // one those cards keep the film-icon box.
    property PosterSource tmdb: null
    readonly property bool focusTraversalGroup: true

    signal detailRequested(string type, var id)

    function cardRule(item) {
        const path = item.posterPath || ""
        const hasId = item.tmdbId !== undefined && item.tmdbId !== null
        if (path.length > 0)
            return 1
        if (item.type === "movie" && hasId)
            return 2
        if (item.type === "tv" && hasId)
            return 3
        return 4
    }

    function openDetail(type, id) {
        Ui.hapticLight()
        detailRequested(type, id)
        Navigation.open(type === "movie" ? "/movie" : "/tv", { tmdbId: id })
    }

    height: 280
    Accessible.role: Accessible.List
    orientation: ListView.Horizontal
    spacing: 16
    clip: false
    keyNavigationEnabled: false
    boundsBehavior: Flickable.StopAtBounds
    cacheBuffer: 320
    model: items

    delegate: PosterCard {
        id: card
        required property var modelData
        required property int index
        readonly property int rule: row.cardRule(modelData)
        objectName: "posterCard_" + index
        title: modelData.title || ""
        imageUrl: rule === 1 ? Ui.tmdbImage(modelData.posterPath, "w342")
                 : ((rule === 2 || rule === 3) && details.fetched ? details.posterUrl : null)
        tapAction: rule === 4 ? null : function() {
            if (rule === 1)
                row.openDetail(modelData.type === "movie" ? "movie" : "tv",
                               modelData.tmdbId !== undefined && modelData.tmdbId !== null ? modelData.tmdbId : modelData.id)
            else
                row.openDetail(rule === 2 ? "movie" : "tv", modelData.tmdbId)
        }

        PosterDetails {
            id: details
            source: row.tmdb
            type: card.rule === 2 ? "movie" : "tv"
            tmdbId: card.rule === 2 || card.rule === 3 ? Number(card.modelData.tmdbId) : 0
        }
        Component.onCompleted: if (rule === 2 || rule === 3) details.fetch()
    }
}
