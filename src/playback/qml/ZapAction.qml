import QtQuick
import QtQuick.Controls.Basic

// A focusable channel action (previous / next) of the live overlay.
AbstractButton {
    id: control
    property string iconName: "up"
    hoverEnabled: true
    focusPolicy: Qt.StrongFocus
    implicitWidth: 120
    implicitHeight: 96
    opacity: enabled ? 1.0 : 0.4
    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()
    background: Rectangle {
        radius: 16
        color: Qt.rgba(1, 1, 1, control.hovered || control.activeFocus ? 0.22 : 0.1)
        border.width: control.activeFocus ? 3 : 0
        border.color: "white"
        scale: control.activeFocus ? 1.06 : 1.0
        Behavior on scale { NumberAnimation { duration: 120 } }
    }
    contentItem: Column {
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
