import QtQuick
import Lumovka.Ui

// The backdrop filling the page under a veil darkening towards the bottom.
Item {
    id: root
    property string url
    Image {
        anchors.fill: parent
        visible: root.url.length > 0
        source: root.url.length > 0 ? Ui.cachedImage(root.url) : ""
        fillMode: Image.PreserveAspectCrop
        asynchronous: true
        sourceSize.width: 1920
    }
    Rectangle {
        anchors.fill: parent
        gradient: Gradient {
            GradientStop { position: 0.0; color: Qt.rgba(0, 0, 0, 0.3) }
            GradientStop { position: 0.4; color: Qt.rgba(0, 0, 0, 0.6) }
            GradientStop { position: 0.8; color: Qt.rgba(0, 0, 0, 0.9) }
            GradientStop { position: 1.0; color: "black" }
        }
    }
}
