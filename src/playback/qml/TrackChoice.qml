import QtQuick
import Lumovka.Ui

// One radio choice of the track dialog.
FocusableItem {
    id: control
    property string text
    property bool selected: false
    height: 52
    radius: 8
    focusScale: 1.0
    Accessible.name: text
    Accessible.checkable: true
    Accessible.checked: selected
    Rectangle {
        anchors.fill: parent
        radius: control.radius
        color: control.activeFocus ? Qt.rgba(1, 1, 1, 0.08) : "transparent"
    }
    Row {
        anchors.fill: parent
        spacing: 14
        leftPadding: 12
        Rectangle {
            width: 22; height: 22; radius: 11
            anchors.verticalCenter: parent.verticalCenter
            color: "transparent"
            border.width: 2
            border.color: control.selected ? Theme.primary : Qt.rgba(1, 1, 1, 0.6)
            Rectangle {
                anchors.centerIn: parent
                width: 12; height: 12; radius: 6
                color: Theme.primary
                visible: control.selected
            }
        }
        Text {
            text: control.text
            textFormat: Text.PlainText
            color: Theme.onSurface
            font.pixelSize: 17
            anchors.verticalCenter: parent.verticalCenter
        }
    }
}
