import QtQuick
import Lumovka.Ui

// One channel of the grid: logo, name, the programme on now with its
// progress and the next one, or "Program není k dispozici".
FocusableItem {
    id: card
    property string name
    property string logo
    property bool loaded
    property bool hasNow
    property string nowTitle
    property real progress
    property bool hasNext
    property string nextTitle
    accessibleName: name

    RoundedBox {
        id: frame
        anchors.fill: parent
        radius: card.radius
        color: Theme.surfaceContainerHigh
        // Cuts the large logo at the corner (a clip costs the renderer a
        // batch of its own: only where there is a logo to cut).
        clip: card.logo.length > 0

        // The logo again, large and faint, cut off at the corner.
        ChannelLogo {
            visible: card.logo.length > 0
            url: card.logo
            width: 120
            height: 120
            x: parent.width - 84
            y: parent.height - 84
            opacity: 0.05
        }

        RoundedBox {
            id: logoPanel
            width: 90
            height: parent.height
            radius: card.radius
            color: Theme.surfaceContainerHighest
            ChannelLogo {
                anchors.fill: parent
                anchors.margins: 12
                url: card.logo
            }
        }

        Column {
            anchors.left: logoPanel.right
            anchors.leftMargin: 16
            anchors.right: parent.right
            anchors.rightMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            spacing: 6

            PlainText {
                objectName: "cardName"
                width: parent.width
                text: card.name
                elide: Text.ElideRight
                maximumLineCount: 1
                font.pixelSize: 20
                font.weight: Font.Bold
                color: "white"
            }
            PlainText {
                objectName: "cardNow"
                visible: card.hasNow
                width: parent.width
                text: card.nowTitle
                elide: Text.ElideRight
                maximumLineCount: 1
                font.pixelSize: 16
                color: Theme.onSurface
            }
            Rectangle {
                objectName: "cardProgress"
                visible: card.hasNow
                width: parent.width
                height: 3
                radius: 1.5
                color: Qt.rgba(1, 1, 1, 0.15)
                Rectangle {
                    width: parent.width * Math.max(0, Math.min(1, card.progress))
                    height: parent.height
                    radius: 1.5
                    color: Theme.primary
                }
            }
            PlainText {
                objectName: "cardNext"
                visible: card.hasNow && card.hasNext
                width: parent.width
                text: "Dále: " + card.nextTitle
                elide: Text.ElideRight
                maximumLineCount: 1
                font.pixelSize: 14
                color: Theme.onSurfaceVariant
            }
            PlainText {
                objectName: "cardNoProgramme"
                visible: card.loaded && !card.hasNow
                width: parent.width
                text: "Program není k dispozici"
                elide: Text.ElideRight
                font.pixelSize: 14
                color: Theme.onSurfaceVariant
            }
        }
    }
}
