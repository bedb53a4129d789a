import QtQuick
import Lumovka.Ui

// A section heading of a settings page: short, bold, in the accent colour.
PlainText {
    width: parent ? parent.width : 0
    topPadding: 16
    bottomPadding: 4
    leftPadding: 8
    color: Theme.primary
    font.pixelSize: 15
    font.bold: true
    Accessible.role: Accessible.Heading
    Accessible.name: text
}
