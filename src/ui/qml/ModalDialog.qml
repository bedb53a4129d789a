import QtQuick
import Lumovka.Ui

// A modal dialog drawn inside the page (so the interface scale applies):
// a scrim, a panel with a title, content and actions. Keys stay inside the
// dialog while it is open; Escape cancels. Clicking the scrim cancels only
// when dismissible. Closing hands the keys back to `focusHome` when set (the
// control that started what the dialog asks about), else to the control
// that had them when the dialog opened, else to the page.
FocusScope {
    id: dialog
    property string title: ""
    property bool dismissible: true
    property real contentWidth: 400
    default property alias content: body.data
    property alias actions: actionRow.data
    property Item restoreFocusTo: null
    property Item focusHome: null

    signal cancelled()

    function open() {
        restoreFocusTo = Window.window ? Window.window.activeFocusItem : null
        visible = true
        forceActiveFocus()
        Qt.callLater(focusFirst)
    }
    function close() {
        if (!visible)
            return
        FocusNav.handBack(dialog, focusHome ? focusHome : restoreFocusTo, restoreFocusTo)
        restoreFocusTo = null
        visible = false
    }
    function focusFirst() {
        if (visible && !FocusNav.currentTarget(panel))
            FocusNav.tab(panel, true)
    }

    anchors.fill: parent
    visible: false
    z: 500
    Accessible.role: Accessible.Dialog
    Accessible.name: title

    Rectangle {
        anchors.fill: parent
        color: Qt.rgba(0, 0, 0, 0.6)
        MouseArea {
            anchors.fill: parent
            onClicked: if (dialog.dismissible) { dialog.close(); dialog.cancelled() }
        }
    }

    Rectangle {
        id: panel
        anchors.centerIn: parent
        width: dialog.contentWidth + 48
        height: layout.implicitHeight + 48
        radius: 28
        color: Theme.surfaceContainerHigh
        MouseArea { anchors.fill: parent }

        Column {
            id: layout
            x: 24
            y: 24
            width: dialog.contentWidth
            spacing: 16
            PlainText {
                text: dialog.title
                visible: text.length > 0
                color: Theme.onSurface
                font.pixelSize: 24
                width: parent.width
                wrapMode: Text.Wrap
            }
            Item {
                id: body
                width: parent.width
                height: childrenRect.height
            }
            Row {
                id: actionRow
                anchors.right: parent.right
                spacing: 12
            }
        }
    }

    Keys.onPressed: (event) => {
        if (!visible)
            return
        switch (event.key) {
        case Qt.Key_Escape: case Qt.Key_Back: close(); cancelled(); break
        case Qt.Key_Left: FocusNav.move(panel, FocusNav.Left); break
        case Qt.Key_Right: FocusNav.move(panel, FocusNav.Right); break
        case Qt.Key_Up: FocusNav.move(panel, FocusNav.Up); break
        case Qt.Key_Down: FocusNav.move(panel, FocusNav.Down); break
        case Qt.Key_Tab: FocusNav.tab(panel, false); break
        case Qt.Key_Backtab: FocusNav.tab(panel, true); break
        default: break
        }
        event.accepted = true
    }
}
