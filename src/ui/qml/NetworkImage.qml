import QtQuick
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

    RoundedBox {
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
        // Decoded at the size shown: the box in screen pixels (the interface
        // scale is at most the user's setting), with room for the focus zoom.
        readonly property real factor: Math.max(1, Settings.uiScale) * Math.max(1, Screen.devicePixelRatio) * 1.1
        readonly property size decoded: Qt.size(Math.ceil(root.width * factor), Math.ceil(root.height * factor))
        // Rounded corners come with the picture, cut to the box's shape by
        // the decoder: no extra layer per picture to draw and keep.
        readonly property bool rounded: root.radius > 0 && root.fillMode === Image.PreserveAspectCrop
        anchors.fill: parent
        source: !root.hasAddress || String(root.url).length === 0 ? ""
              : !rounded ? Ui.cachedImage(String(root.url))
              : decoded.width > 0 && decoded.height > 0 ? Ui.cachedImage(String(root.url), Math.round(root.radius * factor))
              : ""
        fillMode: root.fillMode
        asynchronous: true
        cache: true
        sourceSize: rounded ? decoded : Qt.size(decoded.width, 0)
        visible: root.ready
    }
}
