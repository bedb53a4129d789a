import QtQuick
import Lumovka.Ui

// The one-entry menu of an episode, drawn over its card: "Označit jako
// shlédnuté" while the episode is not watched, "Odznačit" once it is.
// Enter or a click chooses it; Escape, the context-menu key or moving the
// focus away closes it, and the focus returns to the card.
Item {
    id: menu
    objectName: "episodeMenu"
    property bool watched: false
    property Item returnFocusTo: null
    readonly property alias entry: entry
    signal markRequested()
    signal unmarkRequested()

    visible: false
    z: 50
    width: entry.width
    height: entry.height

    function openAt(item, px, py) {
        returnFocusTo = item
        x = Math.max(0, Math.min(px, item.width - width - 4))
        y = Math.max(0, Math.min(py, item.height - height - 4))
        visible = true
        entry.forceActiveFocus()
    }
    function close() {
        if (!visible)
            return
        FocusNav.handBack(menu, returnFocusTo)
        visible = false
    }

    FocusableItem {
        id: entry
        objectName: "episodeMenuEntry"
        readonly property string text: menu.watched ? "Odznačit" : "Označit jako shlédnuté"
        width: row.implicitWidth + 32
        height: 48
        radius: 8
        focusScale: 1.0
        accessibleRole: Accessible.MenuItem
        accessibleName: text
        tapAction: function() {
            const watched = menu.watched
            menu.close()
            watched ? menu.unmarkRequested() : menu.markRequested()
        }
        onActiveFocusChanged: if (!activeFocus && menu.visible) menu.visible = false
        Rectangle {
            anchors.fill: parent
            radius: 8
            color: Theme.surfaceContainerHigh
            border.width: 1
            border.color: Qt.rgba(1, 1, 1, 0.15)
        }
        Row {
            id: row
            anchors.centerIn: parent
            spacing: 10
            AppIcon { name: menu.watched ? "undo" : "check"; size: 20; color: Theme.onSurface; anchors.verticalCenter: parent.verticalCenter }
            PlainText { text: entry.text; color: Theme.onSurface; font.pixelSize: 15; anchors.verticalCenter: parent.verticalCenter }
        }
    }

    // Keys stay in the menu; the release of the key that opened it too.
    Keys.onPressed: (event) => {
        if (event.key === Qt.Key_Escape || event.key === Qt.Key_Back || event.key === Qt.Key_Menu)
            menu.close()
        event.accepted = true
    }
    Keys.onReleased: (event) => { event.accepted = true }
}
