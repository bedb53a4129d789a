import QtQuick
import Lumovka.Ui

// A portrait poster card, 140 x 280: the poster (corner radius 12), an
// 8-unit gap and the title in bold on one line. `imageUrl` null shows the
// film-icon box; an empty text shows the error box.
FocusableItem {
    id: card
    property string title: ""
    property var imageUrl: null
    width: 140
    height: 280
    focusScale: 1.05
    radius: 12
    accessibleName: title

    Column {
        anchors.fill: parent
        spacing: 8
        NetworkImage {
            width: 140
            height: card.height - 8 - titleText.height
            radius: 12
            url: card.imageUrl
            placeholderIcon: "movie"
        }
        PlainText {
            id: titleText
            width: 140
            text: card.title
            color: Theme.onSurface
            font.bold: true
            font.pixelSize: 14
            elide: Text.ElideRight
            maximumLineCount: 1
        }
    }
}
