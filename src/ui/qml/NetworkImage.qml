import QtQuick
import Qt5Compat.GraphicalEffects
import Lumovka.Ui

// A network image through the disk-backed cache (SVG drawn as a vector),
// covering its box and clipped to `radius`, with a grey box and an icon
// while loading and an error box when loading fails. `url` null shows the
// grey box only; an empty text is an address that cannot load (error box).
Item {
    id: root
    property var url: null
    property string placeholderIcon: "movie"
    property real radius: 0
    property int fillMode: Image.PreserveAspectCrop
    readonly property bool hasAddress: url !== null && url !== undefined
    readonly property bool failed: hasAddress && (String(url).length === 0 || image.status === Image.Error)
    readonly property bool ready: hasAddress && image.status === Image.Ready

    Rectangle {
        anchors.fill: parent
        radius: root.radius
        color: Theme.surfaceContainerHighest
        visible: !root.ready
        AppIcon {
            anchors.centerIn: parent
            size: 40
            color: Theme.onSurfaceVariant
            name: root.failed ? "error" : root.placeholderIcon
        }
    }
    Image {
        id: image
        anchors.fill: parent
        source: root.hasAddress && String(root.url).length > 0 ? Ui.cachedImage(String(root.url)) : ""
        fillMode: root.fillMode
        asynchronous: true
        cache: true
        sourceSize.width: Math.ceil(root.width * 1.5)
        visible: root.ready
        layer.enabled: root.radius > 0 && root.ready
        layer.effect: OpacityMask {
            maskSource: Rectangle {
                width: image.width
                height: image.height
                radius: root.radius
            }
        }
    }
}
