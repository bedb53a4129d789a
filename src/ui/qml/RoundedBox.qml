import QtQuick

// A rounded box in an opaque colour, drawn as the scene graph draws opaque
// things: without blending, front to back, hiding what lies beneath. Only
// its outline is smoothed: a one-unit smoothed rim in the same colour (or
// the border's) laid over the square-stepped edge of the body. A smoothed
// Rectangle would blend every pixel it covers, which on a software
// renderer costs as much as the whole picture behind it.
Item {
    id: box
    property color color: "black"
    property real radius: 0
    property real borderWidth: 0
    property color borderColor: color

    Rectangle {
        anchors.fill: parent
        radius: box.radius
        color: box.color
        antialiasing: false
    }
    Rectangle {
        anchors.fill: parent
        radius: box.radius
        color: "transparent"
        border.width: Math.max(1, box.borderWidth)
        border.color: box.borderWidth > 0 ? box.borderColor : box.color
        visible: box.radius > 0 || box.borderWidth > 0
    }
}
