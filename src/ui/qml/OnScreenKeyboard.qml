import QtQuick
import Lumovka.Ui

// The on-screen keyboard of TextEntry for a remote or a gamepad: a Czech
// layout (the accented letters on their own row, QWERTZ letters, digits, a
// page of symbols), every key a focusable button reached with the arrow
// keys and pressed with Enter. "Hotovo" closes it and submits the field;
// Escape/Back closes it. Keys of a physical keyboard still type into the
// field while it is open. It opens as an overlay above the page, with the
// field's text shown above the keys.
FocusScope {
    id: keyboard
    objectName: "onScreenKeyboard"

    // The TextEntry being typed into.
    property Item target: null
    property bool shifted: false
    property bool symbols: false

    readonly property var letterRows: [
        ["1", "2", "3", "4", "5", "6", "7", "8", "9", "0"],
        ["ě", "š", "č", "ř", "ž", "ý", "á", "í", "é", "ú", "ů"],
        ["q", "w", "e", "r", "t", "z", "u", "i", "o", "p"],
        ["a", "s", "d", "f", "g", "h", "j", "k", "l"],
        ["y", "x", "c", "v", "b", "n", "m", "-", "."]
    ]
    readonly property var symbolRows: [
        ["1", "2", "3", "4", "5", "6", "7", "8", "9", "0"],
        ["!", "?", "@", "#", "%", "&", "*", "(", ")", "\"", "'"],
        [":", "/", "\\", "=", "+", "_", ";", ",", "<", ">"],
        ["[", "]", "{", "}", "|", "~", "^", "$", "€"],
        ["§", "°", "´", "ˇ", "¨", "`", "-", "."]
    ]
    readonly property var rows: symbols ? symbolRows : letterRows

    function close() {
        if (Navigation.isCurrent(keyboard))
            Navigation.back()
    }
    function press(value) {
        if (!target)
            return
        target.typeText(shifted ? value.toLocaleUpperCase("cs-CZ") : value)
        shifted = false
    }
    function done() {
        const field = target
        close()
        if (field)
            field.accepted()
    }

    Accessible.role: Accessible.Dialog
    Accessible.name: "Klávesnice"
    Component.onCompleted: Qt.callLater(() => {
        if (!FocusNav.currentTarget(panel))
            FocusNav.tab(keys, false)
    })

    // Printable keys of a physical keyboard type straight into the field.
    Keys.onPressed: (event) => {
        if (event.key === Qt.Key_Backspace) {
            target && target.backspace()
            event.accepted = true
        } else if (event.text.length > 0 && event.text.charCodeAt(0) >= 32 && event.key !== Qt.Key_Space
                   && (event.modifiers & (Qt.ControlModifier | Qt.AltModifier)) === 0) {
            target && target.typeText(event.text)
            event.accepted = true
        }
    }

    // The page stays visible above the keys; a click there closes.
    MouseArea {
        anchors.fill: parent
        onClicked: keyboard.close()
    }

    Rectangle {
        id: panel
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: layout.implicitHeight + 32
        color: Theme.surfaceContainerHigh
        MouseArea { anchors.fill: parent }

        Column {
            id: layout
            anchors.horizontalCenter: parent.horizontalCenter
            y: 16
            width: Math.min(parent.width - 32, 960)
            spacing: 12

            // What the field holds, so it can be read while the keys cover it.
            Rectangle {
                width: parent.width
                height: 48
                radius: 12
                color: Qt.rgba(1, 1, 1, 0.08)
                border.width: 1
                border.color: Theme.primary
                PlainText {
                    objectName: "keyboardPreview"
                    anchors.fill: parent
                    anchors.leftMargin: 14
                    anchors.rightMargin: 14
                    verticalAlignment: Text.AlignVCenter
                    elide: Text.ElideLeft
                    font.pixelSize: 18
                    color: keyboard.target && keyboard.target.text.length > 0 ? Theme.onSurface : Qt.rgba(1, 1, 1, 0.5)
                    text: !keyboard.target ? ""
                          : keyboard.target.text.length === 0 ? keyboard.target.placeholderText
                          : keyboard.target.password ? "•".repeat(keyboard.target.text.length)
                          : keyboard.target.text
                }
            }

            Column {
                id: keys
                width: parent.width
                spacing: 8
                readonly property real unit: (width - 10 * 8) / 11

                Repeater {
                    model: keyboard.rows
                    Row {
                        id: keyRow
                        required property var modelData
                        required property int index
                        anchors.horizontalCenter: parent.horizontalCenter
                        spacing: 8
                        Repeater {
                            model: keyRow.modelData
                            Key {
                                required property string modelData
                                width: keys.unit
                                row: keyRow.index
                                value: modelData
                                label: keyboard.shifted ? modelData.toLocaleUpperCase("cs-CZ") : modelData
                                tapAction: function() { keyboard.press(modelData) }
                            }
                        }
                    }
                }
                Row {
                    anchors.horizontalCenter: parent.horizontalCenter
                    spacing: 8
                    Key {
                        row: 5
                        value: "shift"
                        iconName: "shift"
                        accessibleName: "Velká písmena"
                        width: keys.unit
                        checkable: true
                        checked: keyboard.shifted
                        highlighted: keyboard.shifted
                        tapAction: function() { keyboard.shifted = !keyboard.shifted }
                    }
                    Key {
                        row: 5
                        value: "symbols"
                        label: keyboard.symbols ? "abc" : "?123"
                        accessibleName: keyboard.symbols ? "Písmena" : "Symboly"
                        width: keys.unit * 1.5
                        tapAction: function() { keyboard.symbols = !keyboard.symbols }
                    }
                    Key {
                        row: 5
                        value: "space"
                        label: "mezera"
                        width: keys.unit * 4
                        tapAction: function() { keyboard.target && keyboard.target.typeText(" ") }
                    }
                    Key {
                        row: 5
                        value: "backspace"
                        iconName: "backspace"
                        accessibleName: "Smazat znak"
                        width: keys.unit * 1.5
                        tapAction: function() { keyboard.target && keyboard.target.backspace() }
                    }
                    Key {
                        row: 5
                        value: "done"
                        label: "Hotovo"
                        width: keys.unit * 2
                        highlighted: true
                        tapAction: function() { keyboard.done() }
                    }
                }
            }
        }
    }

    component Key: FocusableItem {
        id: key
        property int row: 0
        property string value
        property string label: ""
        property string iconName: ""
        property bool highlighted: false
        objectName: "key_" + value
        width: 60
        height: 48
        radius: 8
        accessibleName: label
        Rectangle {
            anchors.fill: parent
            radius: 8
            color: key.highlighted ? Theme.primaryContainer : Qt.rgba(1, 1, 1, 0.1)
        }
        AppIcon {
            visible: key.iconName.length > 0
            anchors.centerIn: parent
            name: key.iconName
            size: 24
            color: key.highlighted ? Theme.onPrimaryContainer : Theme.onSurface
        }
        PlainText {
            visible: key.iconName.length === 0
            anchors.centerIn: parent
            text: key.label
            font.pixelSize: 20
            color: key.highlighted ? Theme.onPrimaryContainer : Theme.onSurface
        }
    }
}
