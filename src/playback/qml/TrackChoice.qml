import QtQuick
import QtQuick.Controls.Basic

// One radio choice of the track dialog.
AbstractButton {
    id: control
    property bool selected: false
    property color accent: "#E53935"
    hoverEnabled: true
    implicitHeight: 52
    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()
    background: Rectangle {
        radius: 8
        color: control.hovered || control.activeFocus ? Qt.rgba(1, 1, 1, 0.08) : "transparent"
        border.width: control.visualFocus ? 2 : 0
        border.color: "white"
    }
    contentItem: Row {
        spacing: 14
        leftPadding: 12
        Rectangle {
            width: 22; height: 22; radius: 11
            anchors.verticalCenter: parent.verticalCenter
            color: "transparent"
            border.width: 2
            border.color: control.selected ? control.accent : Qt.rgba(1, 1, 1, 0.6)
            Rectangle {
                anchors.centerIn: parent
                width: 12; height: 12; radius: 6
                color: control.accent
                visible: control.selected
            }
        }
        Text {
            text: control.text
            color: "white"
            font.pixelSize: 17
            anchors.verticalCenter: parent.verticalCenter
        }
    }
}
