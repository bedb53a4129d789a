import QtQuick
import Lumovka.Ui
import Lumovka.Media

// The play road as a page of its own ("/play"), for screens that start an
// episode or a film without showing its page: it runs over the page that
// opened it, replaces itself with the player, and closes itself when the
// road ends without playback.
FocusScope {
    id: page
    objectName: "playScreen"
    property string kind: "movie"
    property int tmdbId: 0
    property int season: 0
    property int episode: 0

    focus: true

    PlayFlow {
        id: flow
        kind: page.kind
        tmdbId: page.tmdbId
        season: page.season
        episode: page.episode
        replacesPage: true
        onStopped: if (Navigation.isCurrent(page)) Navigation.back()
    }

    Component.onCompleted: flow.start()
}
