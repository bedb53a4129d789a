import QtQuick
import Lumovka.Ui
import Lumovka.Profiles

// A profile's picture: its avatar image when it has one that loads,
// otherwise the first letter of its name in upper case ("?" for an empty
// name) on a plain background.
Item {
    id: root
    property string name: ""
    property string avatarUrl: ""
    property real size: 28
    // A circle, or a square with rounded corners of `cornerRadius`.
    property bool round: true
    property real cornerRadius: 12
    property real letterSize: 12
    property color background: Theme.primaryContainer
    property color letterColor: Theme.onPrimaryContainer
    readonly property real radius: round ? size / 2 : cornerRadius
    readonly property bool showsLetter: avatarUrl.length === 0 || image.failed

    width: size
    height: size

    Rectangle {
        anchors.fill: parent
        radius: root.radius
        color: root.background
        visible: root.showsLetter
        PlainText {
            objectName: "avatarLetter"
            anchors.centerIn: parent
            text: Profiles.initialOf(root.name)
            color: root.letterColor
            font.pixelSize: root.letterSize
            font.bold: true
        }
    }
    NetworkImage {
        id: image
        anchors.fill: parent
        visible: !root.showsLetter
        url: root.avatarUrl.length > 0 ? root.avatarUrl : null
        radius: root.radius
        placeholderIcon: "movie"
    }
}
