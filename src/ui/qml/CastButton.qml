import QtQuick
import Lumovka.Ui

// The cast control of the top bar. Casting is not offered on desktop
// systems, so it shows its icon only.
Item {
    property color iconColor: "white"
    width: 40
    height: 48
    AppIcon {
        anchors.centerIn: parent
        name: "cast"
        color: parent.iconColor
        size: 24
        opacity: 0.7
    }
}
