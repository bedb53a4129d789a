import QtQuick
import Lumovka.Ui
import Lumovka.Playback

// A round icon button of the overlay. It shows no text, so screen readers
// get its Czech label (accessibleName); arrow keys reach it where its
// overlay is a traversal group.
FocusableItem {
    id: control
    property string iconName: "play"
    property int diameter: 64
    property color iconColor: "white"
    readonly property bool hovered: hover.hovered
    property color fill: Qt.rgba(1, 1, 1, hovered ? 0.22 : 0.12)
    property string caption: ""
    signal clicked()

    implicitWidth: diameter
    implicitHeight: diameter
    width: diameter
    height: diameter
    radius: diameter / 2
    focusScale: 1.08
    focusColor: "white"
    tapAction: function() { control.clicked() }

    HoverHandler { id: hover }
    Rectangle {
        width: control.diameter
        height: control.diameter
        radius: width / 2
        color: control.fill
    }
    PlayerIcon {
        anchors.centerIn: parent
        width: control.diameter * 0.5
        height: width
        name: control.iconName
        color: control.iconColor
    }
    Text {
        visible: control.caption !== ""
        text: control.caption
        color: "white"
        font.pixelSize: Math.round(control.diameter * 0.2)
        font.bold: true
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: control.diameter * 0.04
    }
}
