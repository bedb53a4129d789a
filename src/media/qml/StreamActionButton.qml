import QtQuick
import Lumovka.Ui

// An action of the stream selection: an icon of 28 above a 13-point label.
FocusableItem {
    id: root
    property string text
    property string iconName
    property color color: Theme.onSurface
    radius: 12
    focusScale: 1.05
    accessibleName: text
    width: 120
    height: column.implicitHeight + 16
    Column {
        id: column
        anchors.centerIn: parent
        spacing: 4
        AppIcon { name: root.iconName; size: 28; color: root.color; anchors.horizontalCenter: parent.horizontalCenter }
        PlainText {
            text: root.text
            color: root.color
            font.pointSize: 13
            width: root.width - 8
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
        }
    }
}
