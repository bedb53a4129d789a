import QtQuick
import Lumovka.Ui

// The focusable wrapper of every card, tab and button. Focus zooms it to
// focusScale (150 ms, ease-out cubic) and draws a 3-unit outline with a glow
// in the focus colour without moving the layout; gaining focus scrolls every
// enclosing flickable so the item sits centred. Enter, Space and Select
// activate on key-down only (holding the key activates once). Hovering never
// focuses and a click activates without moving the focus.
//
// Screen readers see a control with a role (a button unless said otherwise),
// a name (accessibleName: its visible text, or a Czech label for controls
// that show only an icon or a picture), its focus, and a press action (and a
// toggle action for checkable controls) that activates it as a click does.
Item {
    id: root

    readonly property bool lumovkaFocusable: true
    property var tapAction: null
    property var longPressAction: null
    property bool autofocus: false
    property real focusScale: 1.05
    property color focusColor: Theme.primary
    property real radius: 12
    // function(item, event) returning true when it handled the key; called
    // for presses and releases (handlingRelease tells which).
    property var keyHook: null
    property bool handlingRelease: false
    readonly property bool focused: activeFocus
    property string accessibleName: ""
    property int accessibleRole: Accessible.Button
    property bool checkable: false
    property bool checked: false
    // False where the content takes the pointer itself (a slider): then a
    // click or a long press does not activate.
    property bool pointerActivates: true
    default property alias content: holder.data

    signal activated()

    implicitWidth: holder.childrenRect.width
    implicitHeight: holder.childrenRect.height

    property real zoom: activeFocus ? focusScale : 1.0
    Behavior on zoom { NumberAnimation { duration: 150; easing.type: Easing.OutCubic } }
    scale: zoom

    Accessible.role: accessibleRole
    Accessible.name: accessibleName
    Accessible.focusable: true
    Accessible.focused: activeFocus
    Accessible.checkable: checkable
    Accessible.checked: checked
    Accessible.onPressAction: activate()
    Accessible.onToggleAction: activate()
    z: activeFocus ? 10 : 0

    property real highlight: activeFocus ? 1.0 : 0.0
    Behavior on highlight { NumberAnimation { duration: 150; easing.type: Easing.OutCubic } }

    function activate() {
        Ui.hapticLight()
        if (tapAction)
            tapAction()
        activated()
    }

    function isActivationKey(key) {
        return key === Qt.Key_Return || key === Qt.Key_Enter || key === Qt.Key_Space || key === Qt.Key_Select
    }

    // Glow: the focus colour at 30 % opacity fading out over about 15
    // units around the outline (spread 2). Plain rounded rectangles: no
    // shader to compile on the first focus.
    Repeater {
        model: root.highlight > 0 ? 5 : 0
        Rectangle {
            required property int index
            anchors.fill: parent
            anchors.margins: -(2 + index * 3)
            radius: root.radius + 2 + index * 3
            color: "transparent"
            border.width: 3
            border.color: root.focusColor
            opacity: root.highlight * 0.3 * (1 - index / 5)
        }
    }

    Item {
        id: holder
        anchors.fill: parent
    }

    Rectangle {
        anchors.fill: parent
        anchors.margins: -3
        radius: root.radius + 3
        color: "transparent"
        border.width: 3
        border.color: Qt.rgba(root.focusColor.r, root.focusColor.g, root.focusColor.b, root.highlight)
        visible: root.highlight > 0
    }

    MouseArea {
        anchors.fill: parent
        enabled: root.pointerActivates
        acceptedButtons: Qt.LeftButton
        onClicked: root.activate()
        onPressAndHold: if (root.longPressAction) root.longPressAction()
    }

    Keys.onPressed: (event) => {
        if (keyHook && keyHook(root, event)) {
            event.accepted = true
            return
        }
        if (event.isAutoRepeat || !isActivationKey(event.key))
            return
        activate()
        event.accepted = true
    }
    Keys.onReleased: (event) => {
        handlingRelease = true
        if (keyHook && keyHook(root, event))
            event.accepted = true
        handlingRelease = false
    }

    onActiveFocusChanged: {
        if (activeFocus) {
            Ui.hapticSelection()
            FocusNav.centerInView(root)
        }
    }

    Component.onCompleted: if (autofocus) forceActiveFocus()
}
