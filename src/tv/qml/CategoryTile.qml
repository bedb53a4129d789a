import QtQuick
import Lumovka.Ui

// A tile of the side panel: icon and name; the selected one is highlighted
// and marked with a dot.
FocusableItem {
    id: tile
    property string text
    property string iconName
    property bool selected: false
    accessibleName: text
    checkable: true
    checked: selected
    height: 48
    radius: 10

    Rectangle {
        anchors.fill: parent
        radius: tile.radius
        color: tile.selected ? Qt.rgba(Theme.primary.r, Theme.primary.g, Theme.primary.b, 0.22) : "transparent"
    }
    AppIcon {
        id: icon
        anchors.left: parent.left
        anchors.leftMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        name: tile.iconName
        size: 22
        color: tile.selected ? Theme.primary : Theme.onSurfaceVariant
    }
    PlainText {
        anchors.left: icon.right
        anchors.leftMargin: 12
        anchors.right: dot.left
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        text: tile.text
        elide: Text.ElideRight
        font.pixelSize: 16
        font.weight: tile.selected ? Font.Bold : Font.Normal
        color: tile.selected ? "white" : Theme.onSurface
    }
    Rectangle {
        id: dot
        anchors.right: parent.right
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        width: 8
        height: 8
        radius: 4
        color: Theme.primary
        visible: tile.selected
    }
}
