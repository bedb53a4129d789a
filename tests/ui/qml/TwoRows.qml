import QtQuick
import Lumovka.Ui

// Two poster rows and a button below, for traversal tests.
FocusScope {
    id: page
    objectName: "twoRows"
    property int buttonActivations: 0
    property int inertActivations: 0
    property var opened: []

    component Posters: PosterListModel {
        property string prefix
        Component.onCompleted: {
            const list = []
            for (let i = 0; i < 12; ++i)
                list.push({ id: prefix + i, title: prefix + " " + i, posterPath: "", type: "show" })
            setFromVariantList(list)
        }
    }

    // A card the second row has made but not yet laid out (as a card made
    // for the cache buffer is until the view places it), standing where it
    // was made: over the gap between the rows, nearer than any laid-out card.
    function addUnplacedCard() {
        return unplacedCard.createObject(row2.contentItem, { objectName: "unplacedCard", x: 60, y: -150 })
    }
    Component {
        id: unplacedCard
        PosterCard { width: 140; height: 280; title: "Nepoložená" }
    }

    Rectangle { anchors.fill: parent; color: "black" }
    Flickable {
        id: flick
        objectName: "pageFlick"
        anchors.fill: parent
        contentHeight: column.height + 64
        Column {
            id: column
            y: 32
            x: 32
            width: flick.width - 64
            HomeSection {
                title: "První řada"
                HorizontalPosterList { objectName: "row1"; width: parent.width; posters: Posters { prefix: "A" } }
            }
            HomeSection {
                title: "Druhá řada"
                HorizontalPosterList { id: row2; objectName: "row2"; width: parent.width; posters: Posters { prefix: "B" } }
            }
            Row {
                spacing: 24
                PrimaryButton {
                    objectName: "countingButton"
                    text: "Počítadlo"
                    tapAction: function() { page.buttonActivations += 1 }
                }
                PrimaryButton {
                    objectName: "inertButton"
                    text: "Bez akce"
                }
                WideCard {
                    objectName: "wideBadge"
                    title: "Seriál"
                    subtitle: "S01E02"
                    nextEpisode: true
                    progress: 0.5
                }
                WideCard {
                    objectName: "wideProgress"
                    title: "Film"
                    subtitle: "Pokračovat"
                    progress: 1.7
                }
            }
        }
    }
}
