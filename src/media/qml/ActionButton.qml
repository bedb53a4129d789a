import QtQuick
import Lumovka.Ui

// A secondary action of a title page: a white icon and label on white at
// 10 %, corner radius 8.
FocusableItem {
    id: root
    property string text
    property string iconName
    radius: 8
    focusScale: 1.05
    accessibleName: text
    width: row.implicitWidth + 32
    height: 48

    Rectangle {
        anchors.fill: parent
        radius: root.radius
        color: Qt.rgba(1, 1, 1, 0.1)
    }
    Row {
        id: row
        anchors.centerIn: parent
        spacing: 8
        AppIcon { name: root.iconName; size: 20; color: "white"; anchors.verticalCenter: parent.verticalCenter }
        PlainText { text: root.text; color: "white"; font.pixelSize: 16; anchors.verticalCenter: parent.verticalCenter }
    }
}
