import QtQuick
import Lumovka.Ui

// A page's top bar: the back arrow and the title.
Rectangle {
    id: bar
    property string title: ""
    width: parent ? parent.width : 0
    height: 64
    color: "black"
    AdaptiveBackButton {
        id: back
        objectName: "backButton"
        anchors.left: parent.left
        anchors.leftMargin: 8
        anchors.verticalCenter: parent.verticalCenter
    }
    PlainText {
        anchors.left: back.right
        anchors.leftMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        text: bar.title
        color: "white"
        font.pixelSize: 22
    }
}
