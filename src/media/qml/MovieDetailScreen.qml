import QtQuick
import QtQuick.Controls
import Lumovka.Ui
import Lumovka.Media

// The page of one film: artwork, logo, facts, overview, cast, the actions
// (Přehrát, Trailer, Trakt and, in the wide layout, the watched mark) and
// the recommendations, in colours taken from the poster. "Přehrát" runs
// the play road over the page.
FocusScope {
    id: page
    objectName: "movieDetailScreen"
    property int tmdbId: 0
    readonly property bool wide: width > 800
    readonly property alias details: details
    readonly property alias colors: colors
    readonly property alias flow: flow

    MovieDetails { id: details; tmdbId: page.tmdbId }
    // Back from the player: the mark shows the new state at once.
    StackView.onActivated: details.refreshWatched()
    ArtworkColors { id: colors }

    // The colours are taken once the page has been drawn with its details.
    Connections {
        target: details
        function onDetailsChanged() { Qt.callLater(page.extractColors) }
    }
    function extractColors() {
        if (details.loaded && !colors.valid && !colors.extracting && details.artworkUrl.length > 0)
            colors.extract(details.artworkUrl)
    }

    function playTrailer() {
        if (details.trailerKey.length === 0)
            Ui.showMessage("Trailer není dostupný")
        else
            Navigation.open("/trailer", { videoKey: details.trailerKey })
    }
    function openTrakt() {
        Navigation.open("/trakt-lists", { kind: "movies", tmdbId: page.tmdbId, title: details.title, year: details.traktYear })
    }

    Rectangle { anchors.fill: parent; color: "black" }

    BusyIndicator {
        anchors.centerIn: parent
        running: visible
        visible: details.loading
    }
    PlainText {
        objectName: "detailError"
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 800)
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        visible: details.errorText.length > 0
        text: "Chyba: " + details.errorText
        color: "white"
    }

    DetailBackdrop {
        anchors.fill: parent
        visible: details.loaded
        url: details.backdropUrl
    }

    Flickable {
        id: scroller
        anchors.fill: parent
        contentHeight: content.height + 40
        boundsBehavior: Flickable.StopAtBounds

        Column {
            id: content
            width: scroller.width

            Item {
                width: parent.width
                height: 72
                AdaptiveBackButton {
                    id: back
                    objectName: "backButton"
                    x: 24
                    y: 16
                    keyHook: function(item, event) {
                        if (event.key === Qt.Key_Down && header.playItem) {
                            header.playItem.forceActiveFocus()
                            return true
                        }
                        return false
                    }
                }
            }

            TitleHeader {
                id: header
                visible: details.loaded
                x: 48
                width: parent.width - 96
                height: implicitHeight
                details: details
                wide: page.wide
                primary: colors.primary
                runtimeText: details.runtimeText
                showWatched: page.wide
                watched: details.watched
                backButton: back
                onPlayRequested: flow.start()
                onTrailerRequested: page.playTrailer()
                onTraktRequested: page.openTrakt()
                onWatchedToggled: details.toggleWatched()
            }

            Item { width: 1; height: 48 }

            BusyIndicator {
                anchors.horizontalCenter: parent.horizontalCenter
                visible: details.loaded && details.recommendationsLoading
                running: visible
            }
            HomeSection {
                objectName: "recommendations"
                x: 48
                width: parent.width - 96
                visible: details.loaded && !details.recommendationsLoading && details.recommendations.count > 0
                title: "Doporučené filmy"
                HorizontalPosterList {
                    width: parent.width
                    posters: details.recommendations
                }
            }
        }
    }

    PlayFlow {
        id: flow
        kind: "movie"
        tmdbId: page.tmdbId
        scheme: colors
    }
}
