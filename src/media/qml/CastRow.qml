import QtQuick
import Lumovka.Ui
import Lumovka.Media

// "Hrají" and the first ten cast members with their round photos; a member
// without a photo (or whose photo fails) shows the initials of the name.
Column {
    id: root
    property CastListModel cast: null
    spacing: 8
    visible: cast !== null && cast.count > 0
    PlainText { text: "Hrají"; color: Qt.rgba(1, 1, 1, 0.7); font.bold: true; font.pixelSize: 16 }
    ListView {
        width: root.width
        height: 60
        orientation: ListView.Horizontal
        spacing: 16
        interactive: contentWidth > width
        clip: true
        model: root.cast
        delegate: Row {
            required property string name
            required property string photoUrl
            spacing: 8
            height: 60
            Item {
                width: 40
                height: 40
                anchors.verticalCenter: parent.verticalCenter
                Rectangle { anchors.fill: parent; radius: 20; color: Qt.rgba(1, 1, 1, 0.16) }
                PlainText {
                    objectName: "castInitials"
                    anchors.centerIn: parent
                    visible: !photo.ready
                    text: name.split(/\s+/).filter(part => part.length > 0).slice(0, 2)
                              .map(part => part.charAt(0).toUpperCase()).join("")
                    color: "white"
                    font.pixelSize: 15
                    font.bold: true
                }
                NetworkImage {
                    id: photo
                    anchors.fill: parent
                    radius: 20
                    visible: ready
                    url: photoUrl.length > 0 ? photoUrl : null
                    placeholderIcon: ""
                }
            }
            PlainText { text: name; color: "white"; font.pixelSize: 14; anchors.verticalCenter: parent.verticalCenter }
        }
    }
}
