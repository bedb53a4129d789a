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
            quitOnEscape: window.startupError.length > 0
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
                        visible: window.startupError.length === 0
                        firstScreen: window.startupError.length > 0 ? "" : window.firstScreen
                    }
                }

                Column {
                    objectName: "startupErrorPage"
                    anchors.centerIn: parent
                    width: Math.min(parent.width - 96, 900)
                    spacing: 20
                    visible: window.startupError.length > 0
                    Text {
                        width: parent.width
                        color: Theme.role("onErrorContainer")
                        font.pixelSize: 40
                        font.bold: true
                        text: "Aplikaci se nepodařilo spustit"
                        wrapMode: Text.WordWrap
                    }
                    Text {
                        objectName: "startupErrorText"
                        width: parent.width
                        color: Theme.onSurface
                        font.pixelSize: 22
                        text: "Chyba: " + window.startupError
                        wrapMode: Text.WordWrap
                    }
                    Text {
                        width: parent.width
                        color: Theme.onSurfaceVariant
                        font.pixelSize: 18
                        text: "Podrobnosti jsou v záznamu aplikace. Aplikaci zavřete klávesou Esc."
                        wrapMode: Text.WordWrap
                    }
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
