import QtQuick
import QtQuick.Controls
import Lumovka.Ui

// The one-entry menu of an episode: "Označit jako shlédnuté" while it is
// not watched, "Odznačit" once it is. Keys: Up/Down, Enter, Escape.
Menu {
    id: menu
    objectName: "episodeMenu"
    property bool watched: false
    signal markRequested()
    signal unmarkRequested()

    function openAt(item, x, y) {
        parent = item
        popup(item, x, y)
        Qt.callLater(() => { if (entry) entry.forceActiveFocus() })
    }

    MenuItem {
        id: entry
        objectName: "episodeMenuEntry"
        text: menu.watched ? "Odznačit" : "Označit jako shlédnuté"
        icon.source: Ui.icon(menu.watched ? "undo" : "check")
        Accessible.name: text
        onTriggered: menu.watched ? menu.unmarkRequested() : menu.markRequested()
        // Enter chooses the entry as Space does.
        Keys.onReturnPressed: (event) => { event.accepted = true; menu.close(); entry.triggered() }
        Keys.onEnterPressed: (event) => { event.accepted = true; menu.close(); entry.triggered() }
    }
}
