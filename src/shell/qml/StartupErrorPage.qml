import QtQuick
import Lumovka.Ui

// What the window shows when start-up failed: the error and how to leave.
Column {
    id: page
    property string error: ""
    spacing: 20
    Accessible.role: Accessible.AlertMessage
    Accessible.name: "Aplikaci se nepodařilo spustit"

    PlainText {
        width: parent.width
        color: Theme.role("onErrorContainer")
        font.pixelSize: 40
        font.bold: true
        text: "Aplikaci se nepodařilo spustit"
        wrapMode: Text.WordWrap
    }
    PlainText {
        objectName: "startupErrorText"
        width: parent.width
        color: Theme.onSurface
        font.pixelSize: 22
        text: "Chyba: " + page.error
        wrapMode: Text.WordWrap
    }
    PlainText {
        width: parent.width
        color: Theme.onSurfaceVariant
        font.pixelSize: 18
        text: "Podrobnosti jsou v záznamu aplikace. Aplikaci zavřete klávesou Esc."
        wrapMode: Text.WordWrap
    }
}
