import QtQuick
import QtQuick.Controls.Basic

// "PŘESKOČIT INTRO": jumps over the opening sequence.
AbstractButton {
    id: control
    property color accent: "#E53935"
    focusPolicy: Qt.StrongFocus
    hoverEnabled: true
    implicitHeight: 52
    implicitWidth: row.implicitWidth + 40
    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()
    background: Rectangle {
        radius: 10
        color: control.hovered ? Qt.lighter(control.accent, 1.15) : control.accent
        border.width: control.activeFocus ? 3 : 0
        border.color: "white"
    }
    contentItem: Item {
        Row {
            id: row
            anchors.centerIn: parent
            spacing: 10
            PlayerIcon {
                name: "skip"
                width: 24
                height: 24
                anchors.verticalCenter: parent.verticalCenter
            }
            Text {
                text: "PŘESKOČIT INTRO"
                color: "white"
                font.pixelSize: 17
                font.bold: true
                font.letterSpacing: 1
                anchors.verticalCenter: parent.verticalCenter
            }
        }
    }
}
