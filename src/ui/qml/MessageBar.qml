import QtQuick
import Lumovka.Ui

// A message at the bottom of the window for 4 seconds.
Rectangle {
    id: bar
    property alias text: label.text
    function show(message) {
        label.text = message
        bar.opacity = 1
        hideTimer.restart()
    }

    anchors.horizontalCenter: parent.horizontalCenter
    anchors.bottom: parent.bottom
    anchors.bottomMargin: 24
    width: Math.min(label.implicitWidth + 48, parent.width - 48)
    height: label.implicitHeight + 28
    radius: 8
    color: Theme.role("inverseSurface")
    opacity: 0
    visible: opacity > 0
    z: 1000
    Accessible.role: Accessible.AlertMessage
    Accessible.name: label.text
    Behavior on opacity { NumberAnimation { duration: 150 } }

    PlainText {
        id: label
        objectName: "messageText"
        anchors.centerIn: parent
        width: parent.width - 48
        color: Theme.role("inverseOnSurface")
        font.pixelSize: 15
        wrapMode: Text.Wrap
    }

    Timer {
        id: hideTimer
        interval: 4000
        onTriggered: bar.opacity = 0
    }
}
