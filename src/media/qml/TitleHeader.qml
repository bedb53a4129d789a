import QtQuick
import Lumovka.Ui
import Lumovka.Media

// The head of a film or series page. Wide (more than 800 units): the
// poster beside the logo, facts, genres, overview, cast and the action row.
// Compact: a centred column with round actions and no logo. `playItem` is
// the "Přehrát" control of the layout shown (for the page's focus links).
Item {
    id: root
    property var details: null           // MovieDetails or SeriesDetails
    property bool wide: true
    property color primary: Theme.primary
    property string runtimeText: ""
    property bool showWatched: false
    property bool watched: false
    property Item backButton: null
    readonly property Item playItem: loader.item ? loader.item.playItem : null

    signal playRequested()
    signal trailerRequested()
    signal traktRequested()
    signal watchedToggled()

    implicitHeight: loader.item ? loader.item.implicitHeight : 0

    function upToBack(item, event) {
        if (event.key === Qt.Key_Up && root.backButton) {
            root.backButton.forceActiveFocus()
            return true
        }
        return false
    }

    Loader {
        id: loader
        width: root.width
        sourceComponent: root.wide ? wideLayout : compactLayout
    }

    Component {
        id: wideLayout
        Item {
          readonly property Item playItem: playButton
          implicitHeight: Math.max(poster.visible ? poster.height : 0, info.implicitHeight)
          Row {
            spacing: 48
            NetworkImage {
                id: poster
                objectName: "detailPoster"
                visible: root.details.posterUrl.length > 0
                width: 350
                height: 525
                radius: 16
                url: visible ? root.details.posterUrl : null
            }
            Column {
                id: info
                width: root.width - (poster.visible ? 350 + 48 : 0)
                spacing: 16
                TitleLogo {
                    width: parent.width
                    pending: root.details.logoPending
                    logoUrl: root.details.logoUrl
                    title: root.details.title
                }
                FactsRow { year: root.details.yearText; runtime: root.runtimeText; vote: root.details.voteText }
                GenreChips { width: parent.width; genres: root.details.genres }
                PlainText {
                    objectName: "overviewText"
                    width: parent.width
                    text: root.details.overview
                    color: Qt.rgba(1, 1, 1, 0.9)
                    font.pixelSize: 18
                    lineHeight: 1.5
                    wrapMode: Text.Wrap
                    maximumLineCount: 5
                    elide: Text.ElideRight
                }
                CastRow { width: parent.width; cast: root.details.cast }
                Row {
                    spacing: 16
                    PlayButton {
                        id: playButton
                        objectName: "playButton"
                        fill: root.primary
                        keyHook: root.upToBack
                        tapAction: function() { root.playRequested() }
                    }
                    ActionButton {
                        objectName: "trailerButton"
                        text: "Trailer"
                        iconName: "movie"
                        focusColor: root.primary
                        anchors.verticalCenter: parent.verticalCenter
                        tapAction: function() { root.trailerRequested() }
                    }
                    ActionButton {
                        objectName: "traktButton"
                        text: "Trakt"
                        iconName: "list"
                        focusColor: root.primary
                        anchors.verticalCenter: parent.verticalCenter
                        tapAction: function() { root.traktRequested() }
                    }
                    ActionButton {
                        objectName: "watchedToggle"
                        visible: root.showWatched
                        text: root.watched ? "Zhlédnuto" : "Označit"
                        iconName: root.watched ? "check_circle" : "check_circle_outline"
                        checkable: true
                        checked: root.watched
                        focusColor: root.primary
                        anchors.verticalCenter: parent.verticalCenter
                        tapAction: function() { root.watchedToggled() }
                    }
                }
            }
          }
        }
    }

    Component {
        id: compactLayout
        Column {
            readonly property Item playItem: roundPlay
            spacing: 16
            NetworkImage {
                objectName: "detailPoster"
                visible: root.details.posterUrl.length > 0
                anchors.horizontalCenter: parent.horizontalCenter
                width: 200
                height: 300
                radius: 16
                url: visible ? root.details.posterUrl : null
            }
            PlainText {
                objectName: "titleText"
                width: root.width
                horizontalAlignment: Text.AlignHCenter
                text: root.details.title
                color: "white"
                font.pixelSize: 28
                font.bold: true
                wrapMode: Text.Wrap
            }
            FactsRow {
                anchors.horizontalCenter: parent.horizontalCenter
                year: root.details.yearText
                runtime: root.runtimeText
                vote: root.details.voteText
            }
            GenreChips {
                width: root.width
                genres: root.details.genres
            }
            Row {
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 24
                RoundAction {
                    id: roundPlay
                    objectName: "playButton"
                    accessibleName: "Přehrát"
                    iconName: "play_arrow"
                    fill: root.primary
                    iconColor: "black"
                    diameter: 64
                    iconSize: 36
                    focusColor: root.primary
                    keyHook: root.upToBack
                    tapAction: function() { root.playRequested() }
                }
                RoundAction {
                    objectName: "trailerButton"
                    accessibleName: "Trailer"
                    iconName: "movie"
                    focusColor: root.primary
                    anchors.verticalCenter: parent.verticalCenter
                    tapAction: function() { root.trailerRequested() }
                }
                RoundAction {
                    objectName: "traktButton"
                    accessibleName: "Trakt"
                    iconName: "list"
                    focusColor: root.primary
                    anchors.verticalCenter: parent.verticalCenter
                    tapAction: function() { root.traktRequested() }
                }
            }
            PlainText {
                objectName: "overviewText"
                width: root.width
                text: root.details.overview
                color: Qt.rgba(1, 1, 1, 0.9)
                font.pixelSize: 16
                lineHeight: 1.5
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignJustify
            }
            CastRow { width: root.width; cast: root.details.cast }
        }
    }
}
