import QtQuick
import Lumovka.Ui

// One row of a settings page: an optional icon, the title, a subtitle, and
// at its end whatever the row puts there (a switch, a chevron, a colour).
FocusableItem {
    id: row
    property string title: ""
    property string subtitle: ""
    property string iconName: ""
    property color iconColor: Theme.primary
    property color titleColor: "white"
    property bool chevron: false
    default property alias trailing: trailingHolder.data
    property real trailingWidth: trailingHolder.childrenRect.width
    // The band at the top that holds the texts (a slider row puts its
    // slider below it).
    property real textAreaHeight: height - extraHeight

    width: parent ? parent.width : 400
    height: Math.max(64, texts.implicitHeight + 24) + extraHeight
    // Room below the texts for a row's own control.
    property real extraHeight: 0
    radius: 12
    focusScale: 1.02
    opacity: enabled ? 1 : 0.45
    accessibleName: subtitle.length > 0 ? title + ", " + subtitle : title

    Rectangle {
        anchors.fill: parent
        radius: row.radius
        color: row.activeFocus ? Qt.rgba(1, 1, 1, 0.12) : Qt.rgba(1, 1, 1, 0.05)
    }
    AppIcon {
        id: icon
        visible: row.iconName.length > 0
        name: row.iconName
        color: row.iconColor
        size: 26
        x: 16
        y: (row.textAreaHeight - height) / 2
    }
    Column {
        id: texts
        x: icon.visible ? 58 : 16
        width: parent.width - x - trailingHolder.width - (row.chevron ? 40 : 16) - 8
        y: (row.textAreaHeight - implicitHeight) / 2
        spacing: 2
        PlainText {
            width: parent.width
            text: row.title
            color: row.titleColor
            font.pixelSize: 17
            font.bold: true
            wrapMode: Text.Wrap
        }
        PlainText {
            objectName: "rowSubtitle"
            width: parent.width
            visible: text.length > 0
            text: row.subtitle
            color: Theme.onSurfaceVariant
            font.pixelSize: 14
            wrapMode: Text.Wrap
        }
    }
    Item {
        id: trailingHolder
        anchors.right: parent.right
        anchors.rightMargin: row.chevron ? 40 : 16
        anchors.verticalCenter: parent.verticalCenter
        width: childrenRect.width
        height: childrenRect.height
    }
    PlainText {
        visible: row.chevron
        anchors.right: parent.right
        anchors.rightMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        text: "›"
        color: Theme.onSurfaceVariant
        font.pixelSize: 28
    }
}
