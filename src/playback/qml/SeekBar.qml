import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Lumovka.Ui
import Lumovka.Playback

// Position slider with the elapsed and total time under it. Dragging only
// moves the shown position; releasing seeks. Focused, it passes the
// player's keys on (Left/Right seek, Enter pauses); Up and Down go to the
// traversal of the overlay around it.
FocusableItem {
    id: bar
    required property PlayerController controller
    implicitHeight: column.implicitHeight
    radius: 8
    focusScale: 1.0
    focusColor: "white"
    pointerActivates: false
    accessibleName: "Pozice přehrávání"
    accessibleRole: Accessible.Slider
    keyHook: function(item, event) {
        if (bar.handlingRelease)
            return false
        switch (event.key) {
        case Qt.Key_Up:
        case Qt.Key_Down:
        case Qt.Key_Tab:
        case Qt.Key_Backtab:
            bar.controller.pointerMoved()
            return false
        default:
            return bar.controller.keyPressed(event.key, event.isAutoRepeat)
        }
    }

    readonly property int total: Math.max(1, Math.floor(controller.duration))
    readonly property int shownPosition: Math.min(total, Math.max(0, Math.floor(controller.position)))

    ColumnLayout {
        id: column
        width: bar.width
        spacing: 2

        Slider {
            id: slider
            objectName: "seekSlider"
            Layout.fillWidth: true
            from: 0
            to: bar.total
            stepSize: 1
            focusPolicy: Qt.NoFocus
            live: true
            Accessible.name: "Pozice"
            property bool dragging: pressed
            value: bar.shownPosition
            onPressedChanged: {
                if (!pressed)
                    bar.controller.seekBarReleased(Math.round(value))
            }
            Binding on value {
                when: !slider.pressed
                value: bar.shownPosition
                restoreMode: Binding.RestoreNone
            }
            background: Rectangle {
                x: slider.leftPadding
                y: slider.topPadding + slider.availableHeight / 2 - height / 2
                width: slider.availableWidth
                height: slider.hovered || slider.pressed ? 6 : 4
                radius: height / 2
                color: Qt.rgba(1, 1, 1, 0.25)
                Rectangle {
                    width: slider.visualPosition * parent.width
                    height: parent.height
                    radius: height / 2
                    color: Theme.primary
                }
            }
            handle: Rectangle {
                x: slider.leftPadding + slider.visualPosition * (slider.availableWidth - width)
                y: slider.topPadding + slider.availableHeight / 2 - height / 2
                width: slider.pressed ? 20 : 16
                height: width
                radius: width / 2
                color: "white"
            }
        }
        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: slider.leftPadding
            Layout.rightMargin: slider.rightPadding
            Text {
                objectName: "positionText"
                text: bar.controller.formatDuration(Math.round(slider.value))
                color: "white"
                font.pixelSize: 16
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                Accessible.description: "Uplynulý čas"
            }
            Item { Layout.fillWidth: true }
            Text {
                objectName: "durationText"
                text: bar.controller.formatDuration(Math.floor(bar.controller.duration))
                color: Qt.rgba(1, 1, 1, 0.8)
                font.pixelSize: 16
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                Accessible.description: "Celková délka"
            }
        }
    }
}
