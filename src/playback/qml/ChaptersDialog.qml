import QtQuick
import Lumovka.Ui
import Lumovka.Playback

// The stream's chapters; choosing one seeks there. The chapter that holds
// the position is marked.
ModalDialog {
    id: dialog
    required property PlayerController controller

    title: "Kapitoly"
    contentWidth: Math.min(400, width - 48) - 48

    ListView {
        id: list
        objectName: "chapterList"
        width: dialog.contentWidth
        height: Math.min(contentHeight, Math.min(600, dialog.height - 48) - 160)
        clip: true
        spacing: 4
        model: dialog.controller.chapters
        currentIndex: Math.max(0, dialog.controller.currentChapterIndex)
        delegate: FocusableItem {
            id: row
            required property int index
            required property string title
            required property string startText
            readonly property bool isCurrent: index === dialog.controller.currentChapterIndex
            width: ListView.view.width
            height: 60
            radius: 8
            focusScale: 1.0
            Accessible.name: title + ", " + startText
            tapAction: function() {
                dialog.close()
                dialog.controller.selectChapter(row.index)
            }
            Rectangle {
                anchors.fill: parent
                radius: row.radius
                color: row.isCurrent ? Qt.rgba(1, 1, 1, 0.12) : "transparent"
            }
            PlayerIcon {
                id: mark
                x: 8
                anchors.verticalCenter: parent.verticalCenter
                width: 22
                height: 22
                name: row.isCurrent ? "play" : "bookmark"
                color: row.isCurrent ? Theme.primary : Qt.rgba(1, 1, 1, 0.7)
            }
            Column {
                anchors.left: mark.right
                anchors.leftMargin: 12
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                spacing: 2
                Text {
                    objectName: "chapterTitle"
                    width: parent.width
                    text: row.title
                    textFormat: Text.PlainText
                    color: row.isCurrent ? Theme.primary : Theme.onSurface
                    font.bold: row.isCurrent
                    font.pixelSize: 17
                    elide: Text.ElideRight
                }
                Text {
                    text: row.startText
                    color: Theme.onSurfaceVariant
                    font.pixelSize: 14
                }
            }
        }
    }

    actions: [
        TextButton {
            text: "Zavřít"
            tapAction: function() { dialog.close() }
        }
    ]
}
