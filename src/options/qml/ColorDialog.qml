import QtQuick
import Lumovka.Ui

// "Vyberte barvu": red, green, blue and alpha sliders (0-255) with a preview
// disc. "OK" emits accepted(colour); "Zrušit" changes nothing.
ModalDialog {
    id: dialog
    objectName: "colorDialog"
    title: "Vyberte barvu"
    contentWidth: 460
    property int red: 255
    property int green: 255
    property int blue: 255
    property int alpha: 255
    readonly property color edited: Qt.rgba(red / 255, green / 255, blue / 255, alpha / 255)
    signal accepted(color value)

    function openWith(c) {
        red = Math.round(c.r * 255)
        green = Math.round(c.g * 255)
        blue = Math.round(c.b * 255)
        alpha = Math.round(c.a * 255)
        open()
        Qt.callLater(function() { redRow.forceActiveFocus() })
    }

    Column {
        width: dialog.contentWidth
        spacing: 6
        Rectangle {
            objectName: "colorPreview"
            anchors.horizontalCenter: parent.horizontalCenter
            width: 56
            height: 56
            radius: 28
            color: dialog.edited
            border.width: 2
            border.color: Qt.rgba(1, 1, 1, 0.4)
        }
        SliderRow {
            id: redRow
            objectName: "redSlider"
            title: "Červená: " + dialog.red
            from: 0; to: 255; stepSize: 1; decimals: 0
            value: dialog.red
            onMoved: (v) => dialog.red = Math.trunc(v)
        }
        SliderRow {
            objectName: "greenSlider"
            title: "Zelená: " + dialog.green
            from: 0; to: 255; stepSize: 1; decimals: 0
            value: dialog.green
            onMoved: (v) => dialog.green = Math.trunc(v)
        }
        SliderRow {
            objectName: "blueSlider"
            title: "Modrá: " + dialog.blue
            from: 0; to: 255; stepSize: 1; decimals: 0
            value: dialog.blue
            onMoved: (v) => dialog.blue = Math.trunc(v)
        }
        SliderRow {
            objectName: "alphaSlider"
            title: "Průhlednost: " + dialog.alpha
            from: 0; to: 255; stepSize: 1; decimals: 0
            value: dialog.alpha
            onMoved: (v) => dialog.alpha = Math.trunc(v)
        }
    }

    actions: [
        TextButton {
            objectName: "colorCancel"
            text: "Zrušit"
            tapAction: function() { dialog.close(); dialog.cancelled() }
        },
        TextButton {
            objectName: "colorOk"
            text: "OK"
            tapAction: function() { dialog.close(); dialog.accepted(dialog.edited) }
        }
    ]
}
