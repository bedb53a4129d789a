import QtQuick
import Lumovka.Ui
import Lumovka.Tv

// One programme of a guide row: title, its own start and end, and for the
// programme on now a progress bar, an accent tint and outline. The row's
// placeholder reads "Program není k dispozici" where the lane is seen.
FocusableItem {
    id: cell
    property GuideModel guideModel
    property int rowIndex
    property int cellNumber
    property string cellTitle
    property string cellTimes
    property bool now: false
    property real nowProgress: 0
    property bool empty: false
    property real textInset: 0
    radius: 8
    focusScale: 1.0

    readonly property bool wanted: guideModel && guideModel.focusPending && guideModel.focusRow === rowIndex
                                   && guideModel.focusCell === cellNumber
    // Taken after the current change has settled (taking it changes what
    // the guide wants).
    function takeFocusIfWanted() { if (wanted) forceActiveFocus() }
    onWantedChanged: if (wanted) Qt.callLater(takeFocusIfWanted)
    Component.onCompleted: if (wanted) Qt.callLater(takeFocusIfWanted)
    onActiveFocusChanged: if (activeFocus && guideModel) guideModel.setFocus(rowIndex, cellNumber)

    // The accent tint of the programme on now is its colour at 18 % over
    // the black beneath the guide, given as the opaque colour that makes.
    RoundedBox {
        anchors.fill: parent
        radius: cell.radius
        color: cell.now ? Qt.rgba(Theme.primary.r * 0.18, Theme.primary.g * 0.18, Theme.primary.b * 0.18, 1)
                        : Theme.surfaceContainerHigh
        borderWidth: cell.now ? 1.5 : 0
        borderColor: Theme.primary
    }
    Column {
        x: 10 + cell.textInset
        width: Math.max(0, cell.width - 20 - cell.textInset)
        anchors.verticalCenter: parent.verticalCenter
        spacing: 4
        // Only a narrow cell needs cutting (the 40-unit progress bar, an
        // ellipsis wider than the cell); a clip costs a batch of its own.
        clip: width < 40
        PlainText {
            width: parent.width
            text: cell.cellTitle
            elide: Text.ElideRight
            maximumLineCount: 1
            font.pixelSize: 15
            font.weight: cell.now ? Font.Bold : Font.Medium
            color: cell.empty ? Theme.onSurfaceVariant : "white"
        }
        PlainText {
            visible: !cell.empty
            width: parent.width
            text: cell.cellTimes
            elide: Text.ElideRight
            font.pixelSize: 13
            color: Theme.onSurfaceVariant
        }
        Rectangle {
            visible: cell.now
            width: 40
            height: 3
            radius: 1.5
            color: Qt.rgba(1, 1, 1, 0.2)
            Rectangle {
                width: parent.width * Math.max(0, Math.min(1, cell.nowProgress))
                height: parent.height
                radius: 1.5
                color: Theme.primary
            }
        }
    }
}
