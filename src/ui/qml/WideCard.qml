import QtQuick
import Lumovka.Ui

// A landscape card, 280 x 210: a 280 x 160 image (radius 12) with either the
// "Další" badge (next episode) or a progress bar along its bottom edge, then
// the title and a subtitle.
FocusableItem {
    id: card
    property string title: ""
    property string subtitle: ""
    property var imageUrl: null
    property real progress: 0
    property bool nextEpisode: false
    width: 280
    height: 210
    focusScale: 1.05
    radius: 12
    accessibleName: subtitle.length > 0 ? title + ", " + subtitle : title

    Column {
        anchors.fill: parent
        Item {
            width: 280
            height: 160
            NetworkImage {
                anchors.fill: parent
                radius: 12
                url: card.imageUrl
                placeholderIcon: "tv"
            }
            Rectangle {
                objectName: "nextBadge"
                visible: card.nextEpisode
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                anchors.margins: 8
                radius: 6
                color: Theme.primary
                width: badgeText.implicitWidth + 12
                height: badgeText.implicitHeight + 6
                PlainText {
                    id: badgeText
                    anchors.centerIn: parent
                    text: "Další"
                    font.bold: true
                    font.pixelSize: 12
                    color: "black"
                }
            }
            Item {
                objectName: "progressBar"
                visible: !card.nextEpisode && card.progress > 0
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                height: 4
                Rectangle {
                    height: parent.height
                    width: parent.width * Math.max(0, Math.min(1, card.progress))
                    color: Theme.primary
                }
            }
        }
        Item { width: 1; height: 8 }
        PlainText {
            width: 280
            text: card.title
            color: Theme.onSurface
            font.bold: true
            font.pixelSize: 14
            elide: Text.ElideRight
            maximumLineCount: 1
        }
        Item { width: 1; height: 2 }
        PlainText {
            width: 280
            text: card.subtitle
            color: Theme.onSurfaceVariant
            font.pixelSize: 12
            elide: Text.ElideRight
            maximumLineCount: 1
        }
    }
}
