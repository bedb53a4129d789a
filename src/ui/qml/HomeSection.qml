import QtQuick
import Lumovka.Ui

// A titled section: the heading (bold, white) and 16 units, then the
// content; wrapped in a SectionCard when `card` is set (wide layouts),
// otherwise followed by 32 units of space.
Item {
    id: section
    property string title: ""
    property bool card: false
    default property alias content: body.data
    readonly property real spacing: 16

    width: parent ? parent.width : 0
    implicitHeight: card ? frame.height + 32 : column.implicitHeight + 32

    SectionCard {
        id: frame
        visible: section.card
        width: section.width
        height: column.implicitHeight + 36
    }

    Column {
        id: column
        x: section.card ? 18 : 0
        y: section.card ? 18 : 0
        width: section.width - (section.card ? 36 : 0)
        PlainText {
            visible: section.title.length > 0
            text: section.title
            leftPadding: 4
            bottomPadding: 4
            color: "white"
            font.pixelSize: 24
            font.weight: Font.Black
            font.letterSpacing: 0.5
        }
        Item {
            visible: section.title.length > 0
            width: 1
            height: section.spacing
        }
        Item {
            id: body
            width: parent.width
            height: childrenRect.height
        }
    }
}
