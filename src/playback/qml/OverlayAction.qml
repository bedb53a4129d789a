import QtQuick
import Lumovka.Ui
import Lumovka.Playback

// A labelled action of the player overlay.
FocusableItem {
    id: control
    property string text
    property string iconName: ""
    readonly property bool hovered: hover.hovered
    signal clicked()

    implicitWidth: row.implicitWidth + 32
    implicitHeight: 44
    width: implicitWidth
    height: implicitHeight
    radius: height / 2
    focusColor: "white"
    accessibleName: text
    tapAction: function() { control.clicked() }

    HoverHandler { id: hover }
    Rectangle {
        width: control.width
        height: control.height
        radius: height / 2
        color: Qt.rgba(1, 1, 1, control.hovered || control.activeFocus ? 0.24 : 0.12)
    }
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
