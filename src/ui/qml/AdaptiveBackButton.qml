import QtQuick
import Lumovka.Ui

// The focusable back arrow of full-screen pages.
FocusableItem {
    id: root
    width: 48
    height: 48
    radius: 50
    focusScale: 1.05
    Accessible.name: "Zpět"
    Accessible.role: Accessible.Button
    tapAction: function() {
        const nav = AppShell.navigator
        if (nav && nav.canPop())
            nav.pop()
    }

    AppIcon {
        anchors.centerIn: parent
        name: "arrow_back"
        color: Theme.surfaceIsDark ? "white" : "black"
        size: 24
    }
}
