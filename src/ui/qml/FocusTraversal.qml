import QtQuick
import Lumovka.Ui

// Arrow keys move the focus to the nearest focusable item in that direction
// inside scopeItem (the top page); Tab and Shift+Tab follow reading order
// with poster rows as groups. Other keys pass on.
FocusScope {
    id: root
    property Item scopeItem: null

    // A held arrow moves once per drawn frame: a repeat that comes before
    // the last move is on screen is dropped, so a held key never keeps the
    // page from being drawn.
    property bool moveShown: true
    Connections {
        target: root.Window.window
        function onFrameSwapped() { root.moveShown = true }
    }

    Keys.onPressed: (event) => {
        const scope = scopeItem || root
        const arrow = event.key === Qt.Key_Left || event.key === Qt.Key_Right
            || event.key === Qt.Key_Up || event.key === Qt.Key_Down
        if (arrow && event.isAutoRepeat && !moveShown) {
            event.accepted = true
            return
        }
        if (arrow)
            moveShown = false
        switch (event.key) {
        case Qt.Key_Left: FocusNav.move(scope, FocusNav.Left); break
        case Qt.Key_Right: FocusNav.move(scope, FocusNav.Right); break
        case Qt.Key_Up: FocusNav.move(scope, FocusNav.Up); break
        case Qt.Key_Down: FocusNav.move(scope, FocusNav.Down); break
        case Qt.Key_Tab: FocusNav.tab(scope, (event.modifiers & Qt.ShiftModifier) !== 0); break
        case Qt.Key_Backtab: FocusNav.tab(scope, true); break
        default: return
        }
        event.accepted = true
    }
}
