import QtQuick
import Lumovka.Ui

// A category chip of the compact layout.
FocusableItem {
    id: chip
    property string text
    property bool selected: false
    accessibleName: text
    checkable: true
    checked: selected
    width: label.implicitWidth + 32
    height: 36
    radius: 18

    Rectangle {
        anchors.fill: parent
        radius: chip.radius
        color: chip.selected ? Theme.primary : Theme.surfaceContainerHigh
    }
    PlainText {
        id: label
        anchors.centerIn: parent
        text: chip.text
        font.pixelSize: 15
        color: chip.selected ? Theme.onPrimary : Theme.onSurface
    }
}
