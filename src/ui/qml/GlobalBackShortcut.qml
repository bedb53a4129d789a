import QtQuick

// Escape asks the navigator to pop its top page, only when it can; on the
// first screen Escape does nothing.
FocusScope {
    id: root
    property var navigator: null
    // On the start-up error page Escape closes the application.
    property bool quitOnEscape: false

    Keys.onEscapePressed: (event) => {
        event.accepted = true
        if (quitOnEscape)
            Qt.quit()
        else if (navigator && navigator.canPop())
            navigator.pop()
    }
}
