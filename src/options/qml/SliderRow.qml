import QtQuick
import QtQuick.Controls
import Lumovka.Ui

// A row with a slider. Left and Right move it one step (and emit moved());
// Up and Down move the focus on; the mouse drags it as usual.
SettingRow {
    id: row
    property real from: 0
    property real to: 1
    property real stepSize: 0.1
    property real value: 0
    property string valueText: ""
    // Digits kept when a step lands between two of them (0.85 + 0.05 = 0.9).
    property int decimals: 2
    signal moved(real value)

    accessibleRole: Accessible.Slider
    accessibleName: title + ": " + valueText
    extraHeight: 40

    function clampStep(v) {
        const f = Math.pow(10, decimals)
        return Math.round(Math.min(to, Math.max(from, v)) * f) / f
    }
    function step(direction) {
        const next = clampStep(value + direction * stepSize)
        if (next !== value)
            moved(next)
    }

    // The hook sees each key's press and its release: presses and releases
    // of an arrow alternate (also while it repeats), so every other call is
    // a press.
    property bool arrowHeld: false
    onActiveFocusChanged: arrowHeld = false
    keyHook: function(item, event) {
        if (event.key !== Qt.Key_Left && event.key !== Qt.Key_Right)
            return false
        arrowHeld = !arrowHeld
        if (arrowHeld)
            step(event.key === Qt.Key_Left ? -1 : 1)
        return true
    }

    // Below the texts: the slider and its value.
    Item {
        parent: row
        x: 8
        width: row.width - 16
        y: row.height - height - 4
        height: 40
        Slider {
            id: slider
            objectName: "slider"
            focusPolicy: Qt.NoFocus
            anchors.left: parent.left
            anchors.right: valueLabel.left
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            from: row.from
            to: row.to
            stepSize: row.stepSize
            snapMode: Slider.SnapAlways
            value: row.value
            onMoved: row.moved(row.clampStep(value))
        }
        PlainText {
            id: valueLabel
            objectName: "valueLabel"
            anchors.right: parent.right
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            width: 72
            horizontalAlignment: Text.AlignRight
            text: row.valueText
            color: "white"
            font.pixelSize: 15
        }
    }
}
