import QtQuick
import Lumovka.Ui

// Year chip, optional runtime chip, and the star with the vote average.
Row {
    id: root
    property string year
    property string runtime
    property string vote
    spacing: 12

    component Chip: Rectangle {
        id: chip
        property string iconName
        property string text
        height: 28
        width: chipRow.implicitWidth + 16
        radius: 8
        color: Qt.rgba(1, 1, 1, 0.1)
        Row {
            id: chipRow
            anchors.centerIn: parent
            spacing: 6
            AppIcon { name: chip.iconName; size: 14; color: "white"; anchors.verticalCenter: parent.verticalCenter }
            PlainText { text: chip.text; color: "white"; font.pixelSize: 12; anchors.verticalCenter: parent.verticalCenter }
        }
    }

    Chip { iconName: "calendar"; text: root.year }
    Chip { iconName: "schedule"; text: root.runtime; visible: root.runtime.length > 0 }
    Row {
        spacing: 4
        anchors.verticalCenter: parent.verticalCenter
        AppIcon { name: "star"; size: 20; color: "#FFC107"; anchors.verticalCenter: parent.verticalCenter }
        PlainText { text: root.vote; color: "white"; font.pixelSize: 16; font.bold: true; anchors.verticalCenter: parent.verticalCenter }
    }
}
