import QtQuick
import Lumovka.Ui

// The active profile's avatar in a circle, or the first letter of its name
// ("?" without a profile or name).
Item {
    id: root
    property real avatarRadius: 14
    property real letterSize: 12
    width: avatarRadius * 2
    height: avatarRadius * 2

    Rectangle {
        anchors.fill: parent
        radius: root.avatarRadius
        color: Theme.primaryContainer
        visible: Profiles.currentAvatarUrl.length === 0
        Text {
            objectName: "avatarLetter"
            anchors.centerIn: parent
            text: Profiles.hasCurrent ? Profiles.currentInitial : "?"
            color: Theme.onPrimaryContainer
            font.pixelSize: root.letterSize
            font.bold: true
        }
    }
    NetworkImage {
        anchors.fill: parent
        visible: Profiles.currentAvatarUrl.length > 0
        url: Profiles.currentAvatarUrl.length > 0 ? Profiles.currentAvatarUrl : null
        radius: root.avatarRadius
        placeholderIcon: "movie"
    }
}
