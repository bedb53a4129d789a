import QtQuick
import Lumovka.Ui

// One of the application's vector icons in a colour, drawn off the UI
// thread (an icon not drawn before shows a frame later).
Image {
    property string name
    property color color: "white"
    property real size: 24
    width: size
    height: size
    source: name.length > 0 ? Ui.icon(name, color.toString()) : ""
    sourceSize: Qt.size(Math.ceil(size * 2), Math.ceil(size * 2))
    fillMode: Image.PreserveAspectFit
    smooth: true
    asynchronous: true
}
