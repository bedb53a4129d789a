import QtQuick
import QtQuick.Controls.Material
import Lumovka.Ui
import Lumovka.Shell

// The application window: full screen, dark, with the shell layers around
// the one page stack (pointer auto-hide, Escape to go back, focus traversal,
// interface scale).
ApplicationWindow {
    id: window

    // The first page's route, known once start-up has loaded the settings
    // and the profiles; shown once.
    required property string firstScreen
    required property string startupError

    title: "Lumovka"
    width: 1280
    height: 800
    visible: true
    visibility: Window.FullScreen
    color: "black"
    Material.theme: Material.Dark
    Material.accent: Theme.primary
    Material.primary: Theme.primary

    readonly property alias navigator: stack
    readonly property alias cursorHider: cursor

    // Set once the page stack is handed to Navigation.
    property bool started: false

    function showFirstScreen() {
        if (started && stack.depth === 0 && firstScreen.length > 0 && startupError.length === 0)
            Navigation.reset(firstScreen)
    }
    onFirstScreenChanged: showFirstScreen()

    // F11 leaves full screen and goes back to it, on every page (the player
    // also does it on a double click).
    Shortcut {
        sequence: "F11"
        onActivated: window.visibility = window.visibility === Window.FullScreen ? Window.Windowed : Window.FullScreen
    }

    AutoHideMouseCursor {
        id: cursor
        anchors.fill: parent

        GlobalBackShortcut {
            anchors.fill: parent
            quitOnEscape: window.startupError.length > 0
            focus: true

            UiScale {
                id: uiScale
                anchors.fill: parent

                FocusTraversal {
                    anchors.fill: parent
                    focus: true
                    scopeItem: stack.topItem

                    PageStack {
                        id: stack
                        anchors.fill: parent
                        focus: true
                        visible: window.startupError.length === 0
                    }
                }

                // Made only when start-up failed.
                Loader {
                    anchors.centerIn: parent
                    width: Math.min(parent.width - 96, 900)
                    active: window.startupError.length > 0
                    sourceComponent: StartupErrorPage {
                        objectName: "startupErrorPage"
                        error: window.startupError
                    }
                }

                MessageBar {
                    id: messageBar
                }
            }
        }
    }

    Component.onCompleted: {
        Navigation.stack = stack
        Ui.messageBar = messageBar
        started = true
        showFirstScreen()
    }
}
