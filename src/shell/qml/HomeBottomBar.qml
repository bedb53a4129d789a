import QtQuick
import Lumovka.Ui

// The compact layout's bottom navigation: one destination per tab, with an
// outlined icon that fills when selected.
Rectangle {
    id: bar
    objectName: "bottomNav"

    required property var tabs
    required property int selectedTab
    signal tabChosen(int index)

    height: 72
    color: Theme.surfaceContainer
    Accessible.role: Accessible.PageTabList
    Accessible.name: "Sekce"

    Row {
        anchors.fill: parent
        Repeater {
            model: bar.tabs
            delegate: FocusableItem {
                required property int index
                required property string title
                required property string icon
                readonly property bool selected: bar.selectedTab === index
                objectName: "navDestination_" + index
                width: bar.width / 4
                height: bar.height
                radius: 16
                focusScale: 1.0
                accessibleRole: Accessible.PageTab
                accessibleName: title
                checkable: true
                checked: selected
                tapAction: function() { bar.tabChosen(index) }
                Column {
                    anchors.centerIn: parent
                    spacing: 4
                    Rectangle {
                        anchors.horizontalCenter: parent.horizontalCenter
                        width: 64
                        height: 32
                        radius: 16
                        color: selected ? Theme.role("secondaryContainer") : "transparent"
                        AppIcon {
                            anchors.centerIn: parent
                            name: selected ? icon : icon + "_outlined"
                            color: selected ? Theme.onSurface : Theme.onSurfaceVariant
                            size: 24
                        }
                    }
                    PlainText {
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: title
                        color: selected ? Theme.onSurface : Theme.onSurfaceVariant
                        font.pixelSize: 12
                        font.weight: selected ? Font.Bold : Font.Medium
                    }
                }
            }
        }
    }
}
