import QtQuick
import Lumovka.Ui

// A filled button in the primary colour with rounded corners of 12 and bold
// 20-point text.
FocusableItem {
    id: root
    property string text
    property string iconName: ""
    property color fill: Theme.primary
    property color textColor: Theme.onPrimary
    radius: 12
    width: row.implicitWidth + 56
    height: 56
    opacity: enabled ? 1 : 0.5
    accessibleName: text

    Rectangle {
        anchors.fill: parent
        radius: root.radius
        color: root.fill
    }
    Row {
        id: row
        anchors.centerIn: parent
        spacing: 10
        AppIcon {
            visible: root.iconName.length > 0
            name: root.iconName
            color: root.textColor
            size: 24
            anchors.verticalCenter: parent.verticalCenter
        }
        PlainText {
            text: root.text
            color: root.textColor
            font.pointSize: 20
            font.bold: true
            anchors.verticalCenter: parent.verticalCenter
        }
    }
}
