import QtQuick
import Lumovka.Ui

// A selectable chip of the custom filter.
FocusableItem {
    id: root
    property string text
    property bool selected: false
    property color accent: Theme.primary
    checkable: true
    checked: selected
    radius: 8
    focusColor: accent
    accessibleName: text
    width: label.implicitWidth + 32
    height: 36
    Rectangle {
        anchors.fill: parent
        radius: root.radius
        color: root.selected ? root.accent : "transparent"
        border.width: 1
        border.color: root.selected ? root.accent : Qt.rgba(1, 1, 1, 0.3)
    }
    PlainText {
        id: label
        anchors.centerIn: parent
        text: root.text
        color: root.selected ? "black" : "white"
        font.pixelSize: 14
        font.bold: root.selected
    }
}
