import QtQuick
import Lumovka.Ui

// Two rows of cards; a card opens the detail stand-in with its name.
FocusScope {
    id: page
    objectName: "gamepadRows"

    component Card: FocusableItem {
        width: 160
        height: 90
        accessibleName: objectName
        tapAction: function() { Navigation.open("/test/detail", { tmdbId: objectName }) }
        Rectangle { width: 160; height: 90; radius: 12; color: "#37474F" }
    }

    Rectangle { anchors.fill: parent; color: "black" }
    Column {
        x: 64
        y: 64
        spacing: 40
        Row {
            spacing: 24
            Card { objectName: "a0" }
            Card { objectName: "a1" }
            Card { objectName: "a2" }
        }
        Row {
            spacing: 24
            Card { objectName: "b0" }
            Card { objectName: "b1" }
            Card { objectName: "b2" }
        }
    }
}
