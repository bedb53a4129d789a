import QtQuick
import Lumovka.Ui

// A lazily built, 280-unit high row of poster cards with 16 units between
// them; one focus traversal group (Tab walks it left to right). The cards
// come from `posters`, each shown by the rule the model computed for it:
// 1. a poster path: that TMDB poster (w342), opening the film or series page;
// 2. a film with a TMDB id: the poster from its details, opening the film
//    (the card then shows the name from the details, in the catalogue's
//    language, in place of the list's own);
// 3. a series with a TMDB id: the same for the series;
// 4. otherwise a card without image and without action.
ListView {
    id: row

    // The row's items. The view's own `model` is bound to it.
    property PosterListModel posters: null
    // The catalogue client that supplies posters for rules 2 and 3; without
    // one those cards keep the film-icon box.
    property PosterSource tmdb: null
    readonly property bool focusTraversalGroup: true

    signal detailRequested(string type, var id)

    function openDetail(type, id) {
        Ui.hapticLight()
        detailRequested(type, id)
        Navigation.open(type === "movie" ? "/movie" : "/series", { tmdbId: id })
    }

    // What screen readers call the row (its section's title).
    property string accessibleName: ""

    height: 280
    Accessible.role: Accessible.List
    Accessible.name: accessibleName
    orientation: ListView.Horizontal
    spacing: 16
    clip: false
    keyNavigationEnabled: false
    boundsBehavior: Flickable.StopAtBounds
    cacheBuffer: 320
    model: posters

    delegate: PosterCard {
        id: card
        required property int index
        required property string itemId
        required title
        required property string posterPath
        required property string type
        required property int tmdbId
        required property bool hasTmdbId
        required property int rule
        readonly property bool fromDetails: rule === 2 || rule === 3

        objectName: "posterCard_" + index
        imageUrl: rule === 1 ? Ui.tmdbImage(posterPath, "w342")
                 : (fromDetails && details.fetched ? details.posterUrl : null)
        tapAction: rule === 4 ? null : function() {
            if (rule === 1)
                row.openDetail(type === "movie" ? "movie" : "tv", hasTmdbId ? tmdbId : itemId)
            else
                row.openDetail(rule === 2 ? "movie" : "tv", tmdbId)
        }

        PosterDetails {
            id: details
            source: row.tmdb
            type: card.rule === 2 ? "movie" : "tv"
            tmdbId: card.fromDetails ? card.tmdbId : 0
        }
        Binding {
            target: card
            property: "title"
            when: card.fromDetails && details.fetched && details.title.length > 0
            value: details.title
        }
        Component.onCompleted: if (fromDetails) details.fetch()
    }
}
