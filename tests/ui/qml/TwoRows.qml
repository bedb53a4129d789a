import QtQuick
import Lumovka.Ui

// Two poster rows and a button below, for traversal tests.
FocusScope {
    id: page
    objectName: "twoRows"
    property int buttonActivations: 0
    property int inertActivations: 0
    property var opened: []

    function items(prefix, n) {
        const list = []
        for (let i = 0; i < n; ++i)
            list.push({ id: prefix + i, title: prefix + " " + i, posterPath: "", type: "show" })
        return list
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
                HorizontalPosterList { objectName: "row1"; width: parent.width; items: page.items("A", 12) }
            }
            HomeSection {
                title: "Druhá řada"
                HorizontalPosterList { objectName: "row2"; width: parent.width; items: page.items("B", 12) }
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
