import QtQuick

// Vector icons of the player, drawn in a 24 x 24 box scaled to the item.
// Each is rasterised once per name, colour and size (antialiased, off the
// UI thread, kept in the image cache), so the scene graph draws a plain
// texture: no layer, no multisampling.
Image {
    id: icon
    property string name: "play"
    property color color: "white"
    width: 24
    height: 24

    readonly property var paths: ({
        "play": "M8 5 L19 12 L8 19 Z",
        "pause": "M6 5 H10 V19 H6 Z M14 5 H18 V19 H14 Z",
        "replay": "M12 5 V1 L7 6 L12 11 V7 C15.3 7 18 9.7 18 13 C18 16.3 15.3 19 12 19 C8.7 19 6 16.3 6 13 H4 C4 17.4 7.6 21 12 21 C16.4 21 20 17.4 20 13 C20 8.6 16.4 5 12 5 Z",
        "back": "M20 11 H7.8 L13.4 5.4 L12 4 L4 12 L12 20 L13.4 18.6 L7.8 13 H20 Z",
        "close": "M19 6.4 L17.6 5 L12 10.6 L6.4 5 L5 6.4 L10.6 12 L5 17.6 L6.4 19 L12 13.4 L17.6 19 L19 17.6 L13.4 12 Z",
        "rewind": "M11 18 V6 L2.5 12 Z M11.5 12 L20 18 V6 Z",
        "forward": "M4 18 L12.5 12 L4 6 Z M13 6 V18 L21.5 12 Z",
        "skip": "M4 18 L12.5 12 L4 6 Z M13 6 V18 L21.5 12 Z",
        "up": "M7.4 15.4 L12 10.8 L16.6 15.4 L18 14 L12 8 L6 14 Z",
        "down": "M7.4 8.6 L12 13.2 L16.6 8.6 L18 10 L12 16 L6 10 Z",
        "audio": "M3 9 V15 H7 L12 20 V4 L7 9 Z M16.5 12 C16.5 10.2 15.5 8.7 14 8 V16 C15.5 15.3 16.5 13.8 16.5 12 Z M14 3.2 V5.3 C16.9 6.2 19 8.8 19 12 C19 15.2 16.9 17.8 14 18.7 V20.8 C18 19.9 21 16.3 21 12 C21 7.7 18 4.1 14 3.2 Z",
        "subtitles": "M20 4 H4 C2.9 4 2 4.9 2 6 V18 C2 19.1 2.9 20 4 20 H20 C21.1 20 22 19.1 22 18 V6 C22 4.9 21.1 4 20 4 Z M4 12 H8 V14 H4 Z M14 18 H4 V16 H14 Z M20 18 H16 V16 H20 Z M20 14 H10 V12 H20 Z",
        "settings": "M19.4 13 C19.5 12.7 19.5 12.3 19.5 12 C19.5 11.7 19.5 11.3 19.4 11 L21.5 9.3 L19.5 5.9 L17 6.9 C16.5 6.5 15.9 6.1 15.3 5.9 L14.9 3.2 H11.1 L10.7 5.9 C10.1 6.1 9.5 6.5 9 6.9 L6.5 5.9 L4.5 9.3 L6.6 11 C6.5 11.3 6.5 11.7 6.5 12 C6.5 12.3 6.5 12.7 6.6 13 L4.5 14.7 L6.5 18.1 L9 17.1 C9.5 17.5 10.1 17.9 10.7 18.1 L11.1 20.8 H14.9 L15.3 18.1 C15.9 17.9 16.5 17.5 17 17.1 L19.5 18.1 L21.5 14.7 Z M13 15.5 C11.1 15.5 9.5 13.9 9.5 12 C9.5 10.1 11.1 8.5 13 8.5 C14.9 8.5 16.5 10.1 16.5 12 C16.5 13.9 14.9 15.5 13 15.5 Z",
        "chapters": "M3 13 H5 V11 H3 Z M3 17 H5 V15 H3 Z M3 9 H5 V7 H3 Z M7 13 H21 V11 H7 Z M7 17 H21 V15 H7 Z M7 7 V9 H21 V7 Z",
        "bookmark": "M17 3 H7 C5.9 3 5 3.9 5 5 V21 L12 18 L19 21 V5 C19 3.9 18.1 3 17 3 Z",
        "tv": "M21 3 H3 C1.9 3 1 3.9 1 5 V17 C1 18.1 1.9 19 3 19 H8 V21 H16 V19 H21 C22.1 19 23 18.1 23 17 V5 C23 3.9 22.1 3 21 3 Z M21 17 H3 V5 H21 Z"
    })

    readonly property int side: Math.max(1, Math.ceil(Math.min(width, height) * Screen.devicePixelRatio))
    readonly property string path: paths[name] || ""
    source: path === "" || width <= 0 || height <= 0 ? ""
        : "data:image/svg+xml;utf8," + encodeURIComponent(
            "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 24 24'><path fill-rule='nonzero' fill='rgb("
            + Math.round(color.r * 255) + "," + Math.round(color.g * 255) + "," + Math.round(color.b * 255)
            + ")' fill-opacity='" + color.a + "' d='" + path + "'/></svg>")
    sourceSize: Qt.size(side, side)
    fillMode: Image.PreserveAspectFit
    smooth: true
    asynchronous: true
    cache: true
}
