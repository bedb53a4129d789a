import QtQuick
import QtQuick.Controls.Basic

// A labelled action of the player overlay.
AbstractButton {
    id: control
    property string iconName: ""
    hoverEnabled: true
    focusPolicy: Qt.NoFocus
    Accessible.name: text
    Accessible.onPressAction: control.clicked()
    implicitHeight: 44
    implicitWidth: row.implicitWidth + 32
    background: Rectangle {
        radius: height / 2
        color: Qt.rgba(1, 1, 1, control.hovered ? 0.24 : 0.12)
        border.width: control.visualFocus ? 2 : 0
        border.color: "white"
    }
    contentItem: Item {
        Row {
            id: row
            anchors.centerIn: parent
            spacing: 8
            PlayerIcon {
                visible: control.iconName !== ""
                name: control.iconName
                width: 20
                height: 20
                anchors.verticalCenter: parent.verticalCenter
            }
            Text {
                text: control.text
                color: "white"
                font.pixelSize: 16
                font.bold: true
                anchors.verticalCenter: parent.verticalCenter
            }
        }
    }
}
