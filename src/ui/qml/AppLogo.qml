import QtQuick

// The application's rounded icon.
Image {
    source: Qt.resolvedUrl("../assets/icon/icon_rounded.svg")
    sourceSize: Qt.size(Math.ceil(width * 2), Math.ceil(height * 2))
}
