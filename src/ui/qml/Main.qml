import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Lumovka.Ui

// The application window: full screen, dark, with the shell layers around
// the one navigation stack (pointer auto-hide, Escape to go back, focus
// traversal, interface scale).
ApplicationWindow {
    id: window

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

    readonly property alias navigator: nav
    readonly property alias cursorHider: cursor

    AutoHideMouseCursor {
        id: cursor
        anchors.fill: parent

        GlobalBackShortcut {
            anchors.fill: parent
            navigator: nav
            focus: true

            UiScale {
                id: uiScale
                anchors.fill: parent

                FocusTraversal {
                    anchors.fill: parent
                    focus: true
                    scopeItem: nav.currentItem

                    AppNavigator {
                        id: nav
                        anchors.fill: parent
                        focus: true
                        firstScreen: window.startupError.length > 0 ? "" : window.firstScreen
                    }
                }

                Text {
                    anchors.centerIn: parent
                    width: parent.width * 0.8
                    visible: window.startupError.length > 0
                    text: window.startupError
                    color: Theme.error
                    font.pixelSize: 20
                    wrapMode: Text.Wrap
                    horizontalAlignment: Text.AlignHCenter
                }

                MessageBar {
                    id: messageBar
                }
            }
        }
    }

    Component.onCompleted: {
        AppShell.navigator = nav
        AppShell.messageBar = messageBar
    }
}
