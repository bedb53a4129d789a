import QtQuick
import Lumovka.Ui

// A tab whose content is not in this build yet: its title, centred.
FocusScope {
    property string title: ""
    property bool isMobile: false
    PlainText {
        anchors.centerIn: parent
        text: parent.title
        color: Theme.onSurfaceVariant
        font.pixelSize: 28
        font.weight: Font.Bold
    }
}
