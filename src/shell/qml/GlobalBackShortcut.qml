import QtQuick
import Lumovka.Ui

// Escape closes the top page, only when one lies below it; on the first
// screen Escape does nothing.
FocusScope {
    id: root
    // On the start-up error page Escape closes the application.
    property bool quitOnEscape: false

    Keys.onEscapePressed: (event) => {
        event.accepted = true
        if (quitOnEscape)
            Qt.quit()
        else
            Navigation.back()
    }
}
