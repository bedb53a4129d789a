import QtQuick
import Lumovka.Ui

// The focusable back arrow of full-screen pages.
FocusableItem {
    id: root
    width: 48
    height: 48
    radius: 50
    focusScale: 1.05
    accessibleName: "Zpět"
    tapAction: function() { Navigation.back() }

    AppIcon {
        anchors.centerIn: parent
        name: "arrow_back"
        color: Theme.surfaceIsDark ? "white" : "black"
        size: 24
    }
}
