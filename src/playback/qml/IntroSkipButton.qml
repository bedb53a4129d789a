import QtQuick
import Lumovka.Ui

// "PŘESKOČIT INTRO": jumps over the opening sequence.
FocusableItem {
    id: control
    width: row.implicitWidth + 40
    height: 52
    Accessible.name: "PŘESKOČIT INTRO"
    Rectangle {
        anchors.fill: parent
        radius: control.radius
        color: Theme.primary
    }
    Row {
        id: row
        anchors.centerIn: parent
        spacing: 10
        PlayerIcon {
            name: "skip"
            color: Theme.onPrimary
            width: 24
            height: 24
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            text: "PŘESKOČIT INTRO"
            color: Theme.onPrimary
            font.pixelSize: 17
            font.bold: true
            font.letterSpacing: 1
            anchors.verticalCenter: parent.verticalCenter
        }
    }
}
