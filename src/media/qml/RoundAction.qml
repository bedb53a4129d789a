import QtQuick
import Lumovka.Ui

// A circular action of the compact title layout.
FocusableItem {
    id: root
    property string iconName
    property color fill: Qt.rgba(1, 1, 1, 0.1)
    property color iconColor: "white"
    property real diameter: 48
    property real iconSize: 24
    radius: diameter / 2
    focusScale: 1.05
    width: diameter
    height: diameter
    Rectangle { anchors.fill: parent; radius: width / 2; color: root.fill }
    AppIcon { anchors.centerIn: parent; name: root.iconName; size: root.iconSize; color: root.iconColor }
}
