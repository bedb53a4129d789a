import QtQuick
import Lumovka.Ui

// "Zakázaná slova": words separated by commas (or line breaks); "Použít"
// gives the text, "Zrušit" or Escape nothing.
ModalDialog {
    id: dialog
    objectName: "bannedWordsDialog"
    title: "Zakázaná slova"
    contentWidth: 480
    dismissible: false

    signal applied(string text)

    function show() {
        field.text = ""
        open()
        Qt.callLater(() => field.forceActiveFocus())
    }

    TextEntry {
        id: field
        objectName: "bannedWordsField"
        width: parent.width
        label: "Zakázaná slova"
        placeholderText: "Zadej slova oddělená čárkou nebo novým řádkem (např. CAM, TS, CZdabing)"
        fontPixelSize: 15
        onAccepted: applyButton.activate()
    }

    actions: [
        TextButton {
            objectName: "bannedWordsCancel"
            text: "Zrušit"
            tapAction: function() { dialog.close(); dialog.cancelled() }
        },
        TextButton {
            id: applyButton
            objectName: "bannedWordsApply"
            text: "Použít"
            tapAction: function() { const t = field.text; dialog.close(); dialog.applied(t) }
        }
    ]
}
