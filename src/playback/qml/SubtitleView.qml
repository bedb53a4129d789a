import QtQuick
import Lumovka.Playback

// The engine's current subtitle lines, drawn with the user's subtitle style.
Item {
    id: view
    required property PlayerController controller

    Column {
        id: column
        objectName: "subtitleColumn"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: view.controller.subtitlePadding
        spacing: 0
        Repeater {
            model: view.controller.subtitleLines
            delegate: Item {
                required property string modelData
                width: column.width
                height: line.implicitHeight
                Rectangle {
                    objectName: "subtitleBackground"
                    color: view.controller.subtitleBackgroundColor
                    width: Math.min(parent.width, line.contentWidth + 12)
                    height: line.implicitHeight
                    x: view.controller.subtitleAlignment === Qt.AlignLeft ? 0
                       : view.controller.subtitleAlignment === Qt.AlignRight ? parent.width - width
                       : (parent.width - width) / 2
                    radius: 2
                }
                Text {
                    id: line
                    objectName: "subtitleLine"
                    width: parent.width
                    leftPadding: 6
                    rightPadding: 6
                    text: parent.modelData
                    textFormat: Text.PlainText
                    wrapMode: Text.WordWrap
                    horizontalAlignment: view.controller.subtitleAlignment
                    color: view.controller.subtitleColor
                    font.pixelSize: Math.max(1, view.controller.subtitleFontSize)
                    font.weight: view.controller.subtitleFontWeight
                    font.letterSpacing: view.controller.subtitleLetterSpacing
                    font.wordSpacing: view.controller.subtitleWordSpacing
                    lineHeightMode: Text.ProportionalHeight
                    lineHeight: view.controller.subtitleLineHeight
                    style: Text.Outline
                    styleColor: Qt.rgba(0, 0, 0, 0.6)
                }
            }
        }
    }
}
