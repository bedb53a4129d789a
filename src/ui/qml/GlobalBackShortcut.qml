import QtQuick

// Escape asks the navigator to pop its top page, only when it can; on the
// first screen Escape does nothing.
FocusScope {
    id: root
    property var navigator: null

    Keys.onEscapePressed: (event) => {
        event.accepted = true
        if (navigator && navigator.canPop())
            navigator.pop()
    }
}
