import QtQuick
import Lumovka.Ui

// The one single-line text field of the application (search, credentials,
// filters, list names, sources). It takes part in focus navigation like any
// other control: Up and Down leave it (a single-line input does not use
// them), Left and Right move the cursor, a physical keyboard types at once.
// Enter emits accepted(). Screen readers see an editable text named by
// `label` (or the hint when there is no label).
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

    TextInput {
        id: input
        focus: true
        anchors.left: parent.left
        anchors.right: clearButton.visible ? clearButton.left : parent.right
        anchors.leftMargin: 14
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
        onTextEdited: root.edited()
        Keys.onPressed: (event) => {
            if (root.keyHook && root.keyHook(root, event))
                event.accepted = true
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
