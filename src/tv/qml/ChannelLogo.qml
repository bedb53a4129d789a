import QtQuick
import QtQuick.Controls
import Lumovka.Ui

// A channel's logo through the image cache, fitted inside its box: a small
// spinner while it loads, a TV icon when the channel has none or it fails.
Item {
    id: root
    property string url: ""
    property real iconSize: 36
    readonly property bool failed: url.length === 0 || image.status === Image.Error

    Image {
        id: image
        anchors.fill: parent
        source: root.url.length > 0 ? Ui.cachedImage(root.url) : ""
        sourceSize.width: Math.ceil(root.width * 2)
        sourceSize.height: Math.ceil(root.height * 2)
        fillMode: Image.PreserveAspectFit
        asynchronous: true
        visible: status === Image.Ready
    }
    BusyIndicator {
        anchors.centerIn: parent
        width: 24
        height: 24
        running: visible
        visible: image.status === Image.Loading
    }
    AppIcon {
        anchors.centerIn: parent
        visible: root.failed
        name: "tv"
        size: root.iconSize
        color: Theme.onSurfaceVariant
    }
}
