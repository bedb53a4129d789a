import QtQuick
import QtQuick.Controls
import Lumovka.Ui

// A circular icon button (focus scale 1.05, radius 50, 24-unit icon). `label`
// names it for screen readers ("Hledat", "Informace", ...); the tooltip, when
// there is one, is the default label.
FocusableItem {
    id: root
    property string iconName
    property color iconColor: "white"
    property string toolTip: ""
    property string label: toolTip
    accessibleName: label
    width: 48
    height: 48
    radius: 50
    focusScale: 1.05
    AppIcon {
        anchors.centerIn: parent
        name: root.iconName
        color: root.iconColor
        size: 24
    }
    ToolTip.visible: toolTip.length > 0 && hover.hovered
    ToolTip.text: toolTip
    HoverHandler { id: hover }
}
