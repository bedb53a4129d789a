import QtQuick
import Lumovka.Ui

// The one single-line text field of the application (search, credentials,
// filters, list names, sources). It takes part in focus navigation like any
// other control: Up and Down leave it (a single-line input does not use
// them), Left and Right move the cursor, a physical keyboard types at once.
// Enter emits accepted(). Screen readers see an editable text named by
// `label` (or the hint when there is no label).
//
// Typing with a remote or a gamepad: Select (the remote's OK), or Enter on a
// field reached by the arrow keys before anything was typed into it, opens
// the on-screen keyboard (Czech layout, arrows and Enter only) above the
// page; its "Hotovo" key closes it and emits accepted(). Once a physical
// keyboard has typed into the field, Enter emits accepted() as usual.
FocusScope {
    id: root

    readonly property bool lumovkaFocusable: true
    property alias text: input.text
    property string placeholderText: ""
    property string label: ""
    property bool password: false
    property alias inputMethodHints: input.inputMethodHints
    property alias maximumLength: input.maximumLength
    property alias validator: input.validator
    property alias input: input
    property bool showClearButton: false
    property real radius: 12
    property color focusColor: Theme.primary
    property color backgroundColor: Qt.rgba(1, 1, 1, 0.08)
    property color textColor: Theme.onSurface
    property int fontPixelSize: 16
    // An icon in front of the text ("search"), none when empty.
    property string leadingIconName: ""
    // Whether activation from a remote opens the on-screen keyboard.
    property bool onScreenKeyboard: true
    // A physical keyboard typed into the field since it took the focus.
    property bool typedSinceFocus: false
    readonly property bool editing: input.activeFocus
    // function(item, event) returning true when it handled the key, as on
    // FocusableItem (key links between fields).
    property var keyHook: null

    signal accepted()
    signal edited()
    signal cleared()

    function clear() {
        input.clear()
        edited()
        cleared()
    }

    // Opens the on-screen keyboard over the current page; false when there
    // is no page stack to show it on.
    function openKeyboard() {
        const stack = Navigation.stack
        if (!stack || !stack.pushOverlay)
            return false
        return stack.pushOverlay(Qt.resolvedUrl("OnScreenKeyboard.qml"), { target: root }) !== null
    }
    // Used by the on-screen keyboard: text goes in at the cursor.
    function typeText(value) {
        if (input.maximumLength > 0 && input.text.length + value.length > input.maximumLength)
            return
        if (input.selectedText.length > 0)
            input.remove(input.selectionStart, input.selectionEnd)
        input.insert(input.cursorPosition, value)
        edited()
    }
    function backspace() {
        if (input.selectedText.length > 0)
            input.remove(input.selectionStart, input.selectionEnd)
        else if (input.cursorPosition > 0)
            input.remove(input.cursorPosition - 1, input.cursorPosition)
        else
            return
        edited()
    }

    onActiveFocusChanged: if (activeFocus) typedSinceFocus = false

    implicitWidth: 320
    implicitHeight: 48
    activeFocusOnTab: true

    Accessible.role: Accessible.EditableText
    Accessible.name: label.length > 0 ? label : placeholderText
    Accessible.description: placeholderText
    Accessible.focusable: true
    Accessible.focused: input.activeFocus
    Accessible.passwordEdit: password
    Accessible.editable: true

    Rectangle {
        anchors.fill: parent
        radius: root.radius
        color: root.backgroundColor
        border.width: root.activeFocus ? 2 : 1
        border.color: root.activeFocus ? root.focusColor : Qt.rgba(1, 1, 1, 0.2)
    }

    AppIcon {
        id: leadingIcon
        visible: root.leadingIconName.length > 0
        name: root.leadingIconName
        size: 22
        color: Qt.rgba(1, 1, 1, 0.7)
        anchors.left: parent.left
        anchors.leftMargin: 12
        anchors.verticalCenter: parent.verticalCenter
    }

    TextInput {
        id: input
        focus: true
        anchors.left: leadingIcon.visible ? leadingIcon.right : parent.left
        anchors.right: clearButton.visible ? clearButton.left : parent.right
        anchors.leftMargin: leadingIcon.visible ? 10 : 14
        anchors.rightMargin: clearButton.visible ? 4 : 14
        anchors.verticalCenter: parent.verticalCenter
        color: root.textColor
        selectionColor: root.focusColor
        selectedTextColor: Theme.onPrimary
        font.pixelSize: root.fontPixelSize
        clip: true
        echoMode: root.password ? TextInput.Password : TextInput.Normal
        passwordCharacter: "•"
        selectByMouse: true
        onAccepted: root.accepted()
        onTextEdited: {
            root.typedSinceFocus = true
            root.edited()
        }
        Keys.onPressed: (event) => {
            if (root.keyHook && root.keyHook(root, event)) {
                event.accepted = true
                return
            }
            const enter = event.key === Qt.Key_Return || event.key === Qt.Key_Enter
            if (root.onScreenKeyboard && !event.isAutoRepeat
                    && (event.key === Qt.Key_Select || (enter && !root.typedSinceFocus))) {
                if (root.openKeyboard())
                    event.accepted = true
            }
        }
    }

    PlainText {
        anchors.fill: input
        verticalAlignment: Text.AlignVCenter
        text: root.placeholderText
        color: Qt.rgba(1, 1, 1, 0.5)
        font.pixelSize: root.fontPixelSize
        elide: Text.ElideRight
        visible: input.text.length === 0
    }

    RoundIconButton {
        id: clearButton
        visible: root.showClearButton && input.text.length > 0
        anchors.right: parent.right
        anchors.rightMargin: 6
        anchors.verticalCenter: parent.verticalCenter
        width: 36
        height: 36
        label: "Vymazat text"
        iconName: "close"
        onActivated: {
            root.clear()
            input.forceActiveFocus()
        }
    }

    MouseArea {
        anchors.fill: input
        acceptedButtons: Qt.LeftButton
        cursorShape: Qt.IBeamCursor
        onPressed: (mouse) => {
            input.forceActiveFocus()
            mouse.accepted = false
        }
    }
}
