import QtQuick
import Lumovka.Ui

// A choice of one value: radio rows (the stored value marked) and "Zrušit".
// Choosing a row closes the dialog and emits chosen(value); dismissing it
// chooses nothing. `options`: a list of {value, label}.
ModalDialog {
    id: dialog
    property var options: []
    property var current: undefined
    // Set by ask(): stores the chosen value, false when it was not kept.
    property var setter: null
    signal chosen(var value)
    contentWidth: 420

    // The label of a value; a value not in the list shows the first label.
    function labelOf(list, value) {
        for (let i = 0; i < list.length; ++i)
            if (list[i].value === value)
                return list[i].label
        return list[0].label
    }
    // Opens the dialog for one setting; the choice goes to `store`.
    function ask(titleText, list, value, store) {
        Ui.hapticLight()
        title = titleText
        options = list
        setter = store
        openWith(value)
    }
    onChosen: (value) => {
        if (setter && !setter(value))
            Ui.showMessage("Chyba: nastavení se nepodařilo uložit")
    }

    function openWith(value) {
        current = value
        open()
        Qt.callLater(focusCurrent)
    }
    function focusCurrent() {
        for (let i = 0; i < rows.count; ++i) {
            if (dialog.options[i].value === dialog.current) {
                rows.itemAt(i).forceActiveFocus()
                return
            }
        }
        if (rows.count > 0)
            rows.itemAt(0).forceActiveFocus()
    }

    Flickable {
        width: dialog.contentWidth
        height: Math.min(column.implicitHeight, 420)
        contentHeight: column.implicitHeight
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        Column {
            id: column
            width: parent.width
            spacing: 4
            Repeater {
                id: rows
                model: dialog.options
                FocusableItem {
                    id: option
                    required property var modelData
                    required property int index
                    readonly property bool selected: modelData.value === dialog.current
                    objectName: "option_" + modelData.value
                    width: column.width
                    height: 52
                    radius: 10
                    focusScale: 1.02
                    checkable: true
                    checked: selected
                    accessibleRole: Accessible.RadioButton
                    accessibleName: modelData.label
                    tapAction: function() {
                        dialog.close()
                        dialog.chosen(modelData.value)
                    }
                    Rectangle {
                        anchors.fill: parent
                        radius: 10
                        color: option.activeFocus ? Qt.rgba(1, 1, 1, 0.1) : "transparent"
                    }
                    Rectangle {
                        id: radio
                        x: 12
                        anchors.verticalCenter: parent.verticalCenter
                        width: 22
                        height: 22
                        radius: 11
                        color: "transparent"
                        border.width: 2
                        border.color: option.selected ? Theme.primary : Theme.onSurfaceVariant
                        Rectangle {
                            anchors.centerIn: parent
                            width: 12
                            height: 12
                            radius: 6
                            color: Theme.primary
                            visible: option.selected
                        }
                    }
                    PlainText {
                        anchors.left: radio.right
                        anchors.leftMargin: 16
                        anchors.verticalCenter: parent.verticalCenter
                        text: modelData.label
                        color: Theme.onSurface
                        font.pixelSize: 16
                    }
                }
            }
        }
    }

    actions: [
        TextButton {
            text: "Zrušit"
            tapAction: function() { dialog.close(); dialog.cancelled() }
        }
    ]
}
