import QtQuick
import Lumovka.Ui

// The genres as outlined pills.
Flow {
    id: root
    property var genres: []
    spacing: 8
    Repeater {
        model: root.genres
        Rectangle {
            required property string modelData
            height: 28
            width: label.implicitWidth + 24
            radius: 20
            color: "transparent"
            border.width: 1
            border.color: Qt.rgba(1, 1, 1, 0.3)
            PlainText { id: label; anchors.centerIn: parent; text: modelData; color: Qt.rgba(1, 1, 1, 0.7); font.pixelSize: 12 }
        }
    }
}
