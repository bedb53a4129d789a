import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import QtQuick.Layouts

// The stream's chapters; choosing one seeks there.
Popup {
    id: dialog
    required property var controller
    property color accent: "#E53935"
    signal chosen(int index)

    modal: true
    focus: true
    anchors.centerIn: T.Overlay.overlay
    width: Math.min(400, (parent ? parent.width : 400) - 48)
    height: Math.min(600, (parent ? parent.height : 600) - 48)
    padding: 20
    background: Rectangle { color: "#2B2B2B"; radius: 14 }
    T.Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, 0.55) }

    readonly property int current: {
        const list = controller.chapters
        const pos = controller.position
        for (let i = 0; i < list.length; ++i) {
            const last = i === list.length - 1
            if (pos >= list[i].start && (last || pos < list[i + 1].start))
                return i
        }
        return -1
    }

    contentItem: ColumnLayout {
        spacing: 12
        Text { text: "Kapitoly"; color: "white"; font.pixelSize: 22; font.bold: true }
        ListView {
            id: list
            objectName: "chapterList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            focus: true
            model: dialog.controller.chapters
            currentIndex: Math.max(0, dialog.current)
            delegate: AbstractButton {
                id: row
                required property var modelData
                required property int index
                readonly property bool isCurrent: index === dialog.current
                width: ListView.view.width
                implicitHeight: 60
                hoverEnabled: true
                Keys.onReturnPressed: clicked()
                Keys.onEnterPressed: clicked()
                onClicked: { dialog.close(); dialog.chosen(index) }
                background: Rectangle {
                    radius: 8
                    color: row.isCurrent ? Qt.rgba(1, 1, 1, 0.12)
                         : (row.hovered || row.ListView.isCurrentItem && list.activeFocus ? Qt.rgba(1, 1, 1, 0.06) : "transparent")
                }
                contentItem: RowLayout {
                    spacing: 12
                    PlayerIcon {
                        name: row.isCurrent ? "play" : "bookmark"
                        color: row.isCurrent ? dialog.accent : Qt.rgba(1, 1, 1, 0.7)
                        Layout.preferredWidth: 22
                        Layout.preferredHeight: 22
                        Layout.leftMargin: 8
                    }
                    ColumnLayout {
                        spacing: 2
                        Layout.fillWidth: true
                        Text {
                            text: row.modelData.title
                            color: row.isCurrent ? dialog.accent : "white"
                            font.bold: row.isCurrent
                            font.pixelSize: 17
                            elide: Text.ElideRight
                            Layout.fillWidth: true
                        }
                        Text {
                            text: row.modelData.startText
                            color: Qt.rgba(1, 1, 1, 0.6)
                            font.pixelSize: 14
                        }
                    }
                }
            }
        }
        Button {
            text: "Zavřít"
            Layout.alignment: Qt.AlignRight
            onClicked: dialog.close()
        }
    }
}
