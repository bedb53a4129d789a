import QtQuick
import QtQuick.Controls.Basic

// A round icon button of the overlay (mouse only unless told otherwise).
// It shows no text, so screen readers get its Czech label (accessibleName)
// and can press it.
AbstractButton {
    id: control
    property string accessibleName: ""
    property string iconName: "play"
    property int diameter: 64
    property color iconColor: "white"
    property color fill: Qt.rgba(1, 1, 1, hovered ? 0.22 : 0.12)
    property string caption: ""
    implicitWidth: diameter
    implicitHeight: diameter
    focusPolicy: Qt.NoFocus
    hoverEnabled: true
    Accessible.name: accessibleName
    Accessible.onPressAction: control.clicked()

    background: Rectangle {
        radius: width / 2
        color: control.fill
        border.width: control.visualFocus ? 3 : 0
        border.color: "white"
        scale: control.pressed ? 0.94 : 1.0
        Behavior on scale { NumberAnimation { duration: 80 } }
    }
    contentItem: Item {
        PlayerIcon {
            anchors.centerIn: parent
            width: control.diameter * 0.5
            height: width
            name: control.iconName
            color: control.iconColor
        }
        Text {
            visible: control.caption !== ""
            text: control.caption
            color: "white"
            font.pixelSize: Math.round(control.diameter * 0.2)
            font.bold: true
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.bottom: parent.bottom
            anchors.bottomMargin: control.diameter * 0.04
        }
    }
}
