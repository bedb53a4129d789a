import QtQuick
import Lumovka.Ui

// Asks before a destructive action: the text, "Zrušit" (focused first, so
// a stray Enter destroys nothing) and the confirming action, red when it
// deletes. Only the confirming action emits confirmed().
ModalDialog {
    id: dialog
    property string text: ""
    property string confirmText: "Smazat"
    property bool destructive: true
    signal confirmed()
    contentWidth: 460

    function ask() {
        open()
        Qt.callLater(function() { cancelButton.forceActiveFocus() })
    }

    PlainText {
        width: dialog.contentWidth
        text: dialog.text
        color: Theme.onSurfaceVariant
        font.pixelSize: 16
        wrapMode: Text.Wrap
    }

    actions: [
        TextButton {
            id: cancelButton
            objectName: "confirmCancel"
            text: "Zrušit"
            tapAction: function() { dialog.close(); dialog.cancelled() }
        },
        TextButton {
            objectName: "confirmAccept"
            text: dialog.confirmText
            textColor: dialog.destructive ? "#ef5350" : Theme.primary
            tapAction: function() { dialog.close(); dialog.confirmed() }
        }
    ]
}
