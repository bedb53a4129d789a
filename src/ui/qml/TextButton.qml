import QtQuick
import Lumovka.Ui

// A flat text button (dialog actions).
FocusableItem {
    id: root
    property string text
    property color textColor: Theme.primary
    radius: 20
    width: label.implicitWidth + 32
    height: 40
    accessibleName: text
    PlainText {
        id: label
        anchors.centerIn: parent
        text: root.text
        color: root.textColor
        font.pixelSize: 15
        font.weight: Font.DemiBold
    }
}
