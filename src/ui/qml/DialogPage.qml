import QtQuick
import Lumovka.Ui

// The page of an overlay route: a modal dialog above the page that opened
// it (which stays visible beneath the scrim). Escape/Back and a click on the
// scrim close it through Navigation, as does close(). Arrow keys move the
// focus inside the panel (the shell's traversal works on the top overlay).
FocusScope {
    id: dialog
    // The heading shown above the content.
    property string heading: ""
    property real contentWidth: 400
    // Space between the panel's edge and its content.
    property real padding: 24
    property color panelColor: Theme.surfaceContainerHigh
    property real panelRadius: 28
    // Set to make the panel a fixed size (the title and actions then sit
    // inside it as usual, the content fills what is left).
    property real panelWidth: 0
    property real panelHeight: 0
    default property alias content: body.data
    property alias actions: actionRow.data
    readonly property alias panel: panel

    function close() {
        if (Navigation.isCurrent(dialog))
            Navigation.back()
    }
    // The first focusable control of the panel takes the focus.
    function focusFirst() {
        if (visible && !FocusNav.currentTarget(panel))
            FocusNav.tab(panel, false)
    }

    Accessible.role: Accessible.Dialog
    Accessible.name: heading
    Component.onCompleted: Qt.callLater(focusFirst)

    Rectangle {
        anchors.fill: parent
        color: Qt.rgba(0, 0, 0, 0.6)
        MouseArea {
            anchors.fill: parent
            onClicked: dialog.close()
        }
    }

    Rectangle {
        id: panel
        anchors.centerIn: parent
        width: dialog.panelWidth > 0 ? dialog.panelWidth : dialog.contentWidth + 2 * dialog.padding
        height: dialog.panelHeight > 0 ? dialog.panelHeight : layout.implicitHeight + 2 * dialog.padding
        radius: dialog.panelRadius
        color: dialog.panelColor
        MouseArea { anchors.fill: parent }

        Column {
            id: layout
            x: dialog.padding
            y: dialog.padding
            width: panel.width - 2 * dialog.padding
            spacing: 16
            PlainText {
                id: titleText
                text: dialog.heading
                visible: text.length > 0
                color: Theme.onSurface
                font.pixelSize: 24
                width: parent.width
                wrapMode: Text.Wrap
            }
            Item {
                id: body
                width: parent.width
                height: dialog.panelHeight > 0
                        ? panel.height - 2 * dialog.padding
                          - (titleText.visible ? titleText.height + layout.spacing : 0)
                          - (actionRow.children.length > 0 ? actionRow.height + layout.spacing : 0)
                        : childrenRect.height
            }
            Row {
                id: actionRow
                anchors.right: parent.right
                spacing: 12
                visible: children.length > 0
            }
        }
    }
}
