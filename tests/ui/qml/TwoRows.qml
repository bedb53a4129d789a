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
                HorizontalPosterList { objectName: "row2"; width: parent.width; posters: Posters { prefix: "B" } }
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
