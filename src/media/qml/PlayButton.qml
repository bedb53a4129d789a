import QtQuick
import Lumovka.Ui

// "Přehrát" of a title page: the scheme's primary colour with a soft glow
// of the same colour below, a black play icon and a black bold label.
FocusableItem {
    id: root
    property color fill: Theme.primary
    property string text: "Přehrát"
    radius: 12
    focusScale: 1.05
    focusColor: fill
    accessibleName: text
    width: row.implicitWidth + 48
    height: 56

    Repeater {
        model: 4
        Rectangle {
            required property int index
            anchors.fill: parent
            anchors.margins: -(index * 4)
            anchors.topMargin: -(index * 4) + 4
            anchors.bottomMargin: -(index * 4) - 4
            radius: root.radius + index * 4
            color: "transparent"
            border.width: 4
            border.color: Qt.rgba(root.fill.r, root.fill.g, root.fill.b, 0.4 * (1 - index / 4))
        }
    }
    Rectangle {
        anchors.fill: parent
        radius: root.radius
        color: root.fill
    }
    Row {
        id: row
        anchors.centerIn: parent
        spacing: 8
        AppIcon { name: "play_arrow"; size: 32; color: "black"; anchors.verticalCenter: parent.verticalCenter }
        PlainText { text: root.text; color: "black"; font.pixelSize: 18; font.bold: true; anchors.verticalCenter: parent.verticalCenter }
    }
}
