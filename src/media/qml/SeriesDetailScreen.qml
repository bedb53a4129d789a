import QtQuick
import QtQuick.Controls
import Lumovka.Ui
import Lumovka.Media

// The page of one series: artwork, logo, facts, overview, cast, the
// actions (Přehrát opens the seasons and episodes panel, Trailer, Trakt),
// the panel with the season chips and the episode grid with watch marks,
// and the recommendations. Activating an episode runs the play road.
FocusScope {
    id: page
    objectName: "seriesDetailScreen"
    property int tmdbId: 0
    readonly property bool wide: width > 800
    property bool panelOpen: false
    readonly property alias details: details
    readonly property alias colors: colors
    readonly property alias flow: flow

    SeriesDetails { id: details; tmdbId: page.tmdbId }
    // Back from the player: the marks of the season show the new progress.
    StackView.onActivated: if (details.selectedSeason >= 0) details.refreshMarks(details.selectedSeason)
    ArtworkColors { id: colors }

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
        Navigation.open("/trakt-lists", { kind: "shows", tmdbId: page.tmdbId, title: details.title, year: details.traktYear })
    }
    function togglePanel() {
        panelOpen = !panelOpen
        if (panelOpen)
            Qt.callLater(scrollToPanel)
    }
    function scrollToPanel() {
        const target = Math.max(0, Math.min(panel.y - 24, scroller.contentHeight - scroller.height))
        scrollAnimation.to = target
        scrollAnimation.restart()
    }
    function playEpisode(number) {
        if (flow.active)
            return
        flow.season = details.selectedSeason
        flow.episode = number
        flow.start()
    }
    function firstEpisodeCard() { return grid.count > 0 ? grid.itemAt(0) : null }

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
        text: "Chyba:  " + details.errorText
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

        NumberAnimation {
            id: scrollAnimation
            target: scroller
            property: "contentY"
            duration: 500
            easing.type: Easing.InOutQuad
        }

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
                        if (event.key !== Qt.Key_Down)
                            return false
                        // The compact layout keeps the focus here.
                        if (page.wide && header.playItem)
                            header.playItem.forceActiveFocus()
                        return true
                    }
                }
            }

            Item { width: 1; height: 24 }
            TitleHeader {
                id: header
                visible: details.loaded
                x: 48
                width: parent.width - 96
                height: implicitHeight
                details: details
                wide: page.wide
                primary: colors.primary
                backButton: back
                onPlayRequested: page.togglePanel()
                onTrailerRequested: page.playTrailer()
                onTraktRequested: page.openTrakt()
            }
            Item { width: 1; height: 24 }

            Column {
                id: panel
                objectName: "episodesPanel"
                visible: page.panelOpen && details.loaded
                x: 48
                width: parent.width - 96
                spacing: 16

                PlainText { text: "Série"; color: Qt.rgba(1, 1, 1, 0.7); font.bold: true; font.pixelSize: 18 }
                Flow {
                    width: parent.width
                    spacing: 12
                    Repeater {
                        model: details.seasons
                        FocusableItem {
                            id: chip
                            required property int seasonNumber
                            readonly property bool selected: seasonNumber === details.selectedSeason
                            objectName: "seasonChip_" + seasonNumber
                            width: chipText.implicitWidth + 32
                            height: 40
                            radius: 8
                            focusScale: 1.05
                            focusColor: colors.primary
                            accessibleName: "Série " + seasonNumber
                            checkable: true
                            checked: selected
                            tapAction: function() { details.selectSeason(seasonNumber) }
                            keyHook: function(item, event) {
                                if (event.key !== Qt.Key_Down || !page.firstEpisodeCard())
                                    return false
                                page.firstEpisodeCard().forceActiveFocus()
                                return true
                            }
                            Rectangle {
                                anchors.fill: parent
                                radius: 8
                                color: chip.selected ? colors.primary : Qt.rgba(1, 1, 1, 0.05)
                                Behavior on color { ColorAnimation { duration: 200 } }
                            }
                            PlainText {
                                id: chipText
                                anchors.centerIn: parent
                                text: "Série " + chip.seasonNumber
                                color: chip.selected ? "black" : Qt.rgba(1, 1, 1, 0.7)
                                font.pixelSize: 16
                                font.bold: true
                            }
                        }
                    }
                }
                PlainText { text: "Epizody"; color: Qt.rgba(1, 1, 1, 0.7); font.bold: true; font.pixelSize: 18 }

                Item {
                    id: gridBox
                    width: parent.width
                    readonly property var layout: MediaFormat.episodeGrid(width)
                    readonly property real cardWidth: (width - layout.gap * (layout.columns - 1)) / layout.columns
                    readonly property real cardHeight: cardWidth / layout.aspect
                    readonly property bool noEpisodes: details.selectedSeason < 0
                                                       || (!details.episodesLoading && details.episodes.count === 0)
                    height: noEpisodes ? 48 : (details.episodesLoading ? 64 : episodeGrid.implicitHeight)

                    BusyIndicator {
                        anchors.centerIn: parent
                        visible: !gridBox.noEpisodes && details.episodesLoading
                        running: visible
                    }
                    PlainText {
                        objectName: "noEpisodesText"
                        anchors.centerIn: parent
                        visible: gridBox.noEpisodes
                        text: "Žádné epizody"
                        color: Qt.rgba(1, 1, 1, 0.7)
                    }
                    Grid {
                        id: episodeGrid
                        objectName: "episodeGrid"
                        visible: !gridBox.noEpisodes && !details.episodesLoading
                        columns: gridBox.layout.columns
                        columnSpacing: gridBox.layout.gap
                        rowSpacing: gridBox.layout.gap
                        Repeater {
                            id: grid
                            model: details.episodes
                            EpisodeCard {
                                required property int index
                                required property var model
                                objectName: "episodeCard_" + index
                                episodeNumber: model.episodeNumber
                                name: model.name
                                overview: model.overview
                                stillUrl: model.stillUrl
                                watched: model.watched
                                progress: model.progress
                                width: gridBox.cardWidth
                                height: gridBox.cardHeight
                                textSize: gridBox.layout.textSize
                                iconSize: gridBox.layout.iconSize
                                accent: colors.primary
                                onPlayRequested: page.playEpisode(episodeNumber)
                                onMarkRequested: details.markEpisode(index)
                                onUnmarkRequested: details.unmarkEpisode(index)
                            }
                        }
                    }
                }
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
                title: "Doporučené seriály"
                HorizontalPosterList {
                    width: parent.width
                    posters: details.recommendations
                }
            }
        }
    }

    PlayFlow {
        id: flow
        kind: "episode"
        tmdbId: page.tmdbId
        scheme: colors
    }
}
