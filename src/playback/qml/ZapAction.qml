import QtQuick
import Lumovka.Ui

// A focusable channel action (previous / next) of the live overlay.
FocusableItem {
    id: control
    property string text
    property string iconName: "up"
    width: 120
    height: 96
    radius: 16
    opacity: enabled ? 1.0 : 0.4
    Accessible.name: text
    Rectangle {
        anchors.fill: parent
        radius: control.radius
        color: Qt.rgba(1, 1, 1, control.activeFocus ? 0.22 : 0.1)
    }
    Column {
        anchors.fill: parent
        spacing: 4
        topPadding: 10
        PlayerIcon {
            name: control.iconName
            width: 36
            height: 36
            anchors.horizontalCenter: parent.horizontalCenter
        }
        Text {
            text: control.text
            color: "white"
            font.pixelSize: 15
            font.bold: true
            anchors.horizontalCenter: parent.horizontalCenter
        }
    }
}
