import QtQuick
import QtQuick.Controls
import Lumovka.Ui
import Lumovka.Tv

// The timeline guide: channels down the left, 24 hours of programmes to the
// right (6 px a minute, from the whole hour three hours before it was
// opened), the ruler following the rows, and the current-time line. Rows
// and the cells of a row exist only where they are seen; a row reads its
// programmes when it comes into view. Arrow keys walk the cells: left and
// right through a row's programmes in time order, up and down at the same
// time position.
FocusScope {
    id: guide
    objectName: "programmeGuide"

    property LiveTvScreenController controller
    signal channelChosen(int index)

    readonly property int rowHeight: 90
    readonly property int columnWidth: 240
    readonly property int headerHeight: 50
    readonly property alias model: gm
    readonly property alias rows: rowsView
    // The rows' horizontal position; the ruler follows it.
    property real hScroll: 0
    readonly property real laneWidth: Math.max(0, width - columnWidth)
    readonly property real maxScroll: Math.max(0, gm.timelineWidth - laneWidth)

    GuideModel {
        id: gm
        screen: guide.controller
        active: guide.activeFocus
    }

    function scrollTo(x, duration) {
        scrollAnimation.stop()
        const target = Math.max(0, Math.min(maxScroll, x))
        if (duration <= 0) {
            hScroll = target
            return
        }
        scrollAnimation.duration = duration
        scrollAnimation.to = target
        scrollAnimation.start()
    }
    function scrollToNow() {
        const x = gm.scrollToNowOffset(laneWidth)
        if (x >= 0)
            scrollTo(x, 500)
    }

    NumberAnimation {
        id: scrollAnimation
        target: guide
        property: "hScroll"
        easing.type: Easing.InOutQuad
    }

    onHScrollChanged: {
        gm.setViewport(hScroll, laneWidth)
        ruler.contentX = hScroll
    }
    onLaneWidthChanged: gm.setViewport(hScroll, laneWidth)
    Component.onCompleted: {
        gm.setViewport(hScroll, laneWidth)
        Qt.callLater(scrollToNow)
    }

    property bool moveShown: true
    Connections {
        target: guide.Window.window
        function onFrameSwapped() { guide.moveShown = true }
    }

    Keys.onPressed: (event) => {
        let direction
        switch (event.key) {
        case Qt.Key_Left: direction = GuideModel.Left; break
        case Qt.Key_Right: direction = GuideModel.Right; break
        case Qt.Key_Up: direction = GuideModel.Up; break
        case Qt.Key_Down: direction = GuideModel.Down; break
        default: return
        }
        // A held key moves once per drawn frame: a repeat that comes before
        // the last move is on screen is dropped, so holding a key never
        // keeps the guide from being drawn.
        if (event.isAutoRepeat && !moveShown) {
            event.accepted = true
            return
        }
        if (!gm.move(direction, hScroll, laneWidth))
            return // the screen's traversal takes it from the edge
        event.accepted = true
        moveShown = false
        if (gm.targetScroll !== hScroll)
            scrollTo(gm.targetScroll, event.isAutoRepeat ? 0 : 120)
        if (!rowsView.itemAtIndex(gm.focusRow))
            rowsView.positionViewAtIndex(gm.focusRow, ListView.Contain)
    }

    // No background of its own: the window beneath is black (a screen-sized
    // black layer would cost every frame as much as a picture).

    // Header: "KANÁLY" and the half-hour ruler.
    Rectangle {
        id: corner
        width: guide.columnWidth
        height: guide.headerHeight
        color: Theme.surfaceContainer
        z: 2
        PlainText {
            anchors.left: parent.left
            anchors.leftMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            text: "KANÁLY"
            font.pixelSize: 14
            font.weight: Font.Bold
            font.letterSpacing: 1
            color: Theme.onSurfaceVariant
        }
    }
    Flickable {
        id: ruler
        objectName: "guideRuler"
        x: guide.columnWidth
        width: guide.laneWidth
        height: guide.headerHeight
        contentWidth: slots.width
        contentHeight: height
        flickableDirection: Flickable.HorizontalFlick
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        Rectangle { width: slots.width; height: parent.height; color: Theme.surfaceContainer }
        Row {
            id: slots
            Repeater {
                // Half-hour slots from the window's start, one past its end.
                model: gm.timelineWidth / 180 + 1
                Item {
                    required property int index
                    objectName: "rulerSlot_" + index
                    readonly property bool highlighted: gm.slotHighlighted(index)
                    width: 180
                    height: guide.headerHeight
                    Rectangle { width: 1; height: 12; anchors.bottom: parent.bottom; color: Theme.outline }
                    PlainText {
                        anchors.left: parent.left
                        anchors.leftMargin: 8
                        anchors.verticalCenter: parent.verticalCenter
                        text: gm.slotLabel(index)
                        font.pixelSize: 15
                        font.weight: parent.highlighted ? Font.Bold : Font.Normal
                        color: parent.highlighted ? Theme.primary : Theme.onSurfaceVariant
                    }
                }
            }
        }
    }

    ListView {
        id: rowsView
        objectName: "guideRows"
        anchors.fill: parent
        anchors.topMargin: guide.headerHeight
        clip: true
        model: gm
        cacheBuffer: guide.rowHeight * 2
        reuseItems: true
        keyNavigationEnabled: false
        boundsBehavior: Flickable.StopAtBounds

        WheelHandler {
            orientation: Qt.Horizontal
            onWheel: (event) => guide.scrollTo(guide.hScroll - event.angleDelta.x, 0)
        }

        delegate: Item {
            id: row
            required property int index
            required property string name
            required property string logo
            objectName: "guideRow_" + index
            width: rowsView.width
            height: guide.rowHeight

            // The programmes of the lane right of the channel column. Not
            // clipped: the channel's own cell, opaque and drawn above, hides
            // what lies left of the lane, and the lane ends at the window's
            // edge (a clip per row would cost each row batches of its own).
            Item {
                id: lane
                x: guide.columnWidth
                width: guide.laneWidth
                height: parent.height
                Rectangle {
                    anchors.bottom: parent.bottom
                    width: parent.width
                    height: 1
                    color: Qt.rgba(1, 1, 1, 0.06)
                }
                Item {
                    x: -guide.hScroll
                    width: gm.timelineWidth
                    height: parent.height
                    Repeater {
                        model: GuideRowCells {
                            guide: gm
                            row: row.index
                        }
                        delegate: GuideCell {
                            required property int cellIndex
                            required property int cellLeft
                            required property int cellWidth
                            required property string title
                            required property string times
                            required property bool isNow
                            required property real progress
                            required property string accessibleText
                            required property bool placeholder
                            objectName: "guideCell_" + row.index + "_" + cellIndex
                            x: cellLeft + 2
                            y: 6
                            width: Math.max(0, cellWidth - 4)
                            height: guide.rowHeight - 12
                            z: cellIndex
                            rowIndex: row.index
                            cellNumber: cellIndex
                            cellTitle: title
                            cellTimes: times
                            now: isNow
                            nowProgress: progress
                            empty: placeholder
                            // A programme begun left of the lane keeps its
                            // title beside the channel column.
                            textInset: Math.max(0, Math.min(guide.hScroll - cellLeft,
                                                            placeholder ? gm.timelineWidth : cellWidth - 90))
                            accessibleName: accessibleText
                            guideModel: gm
                            tapAction: function() { guide.channelChosen(row.index) }
                        }
                    }
                }
            }

            // The channel's own cell (logo and name), over the lane's left edge.
            FocusableItem {
                id: channelCell
                objectName: "guideChannel_" + row.index
                width: guide.columnWidth
                height: guide.rowHeight
                radius: 0
                focusScale: 1.0
                accessibleName: row.name
                tapAction: function() { guide.channelChosen(row.index) }
                readonly property bool wanted: gm.focusPending && gm.focusRow === row.index && gm.focusCell === -1
                function takeFocusIfWanted() { if (wanted) forceActiveFocus() }
                onWantedChanged: if (wanted) Qt.callLater(takeFocusIfWanted)
                Component.onCompleted: if (wanted) Qt.callLater(takeFocusIfWanted)
                onActiveFocusChanged: if (activeFocus) gm.setFocus(row.index, -1)
                Rectangle {
                    anchors.fill: parent
                    color: Theme.surfaceContainer
                    Rectangle {
                        anchors.bottom: parent.bottom
                        width: parent.width
                        height: 1
                        color: Qt.rgba(1, 1, 1, 0.06)
                    }
                }
                ChannelLogo {
                    id: logoBox
                    x: 16
                    anchors.verticalCenter: parent.verticalCenter
                    width: 50
                    height: 50
                    iconSize: 30
                    url: row.logo
                }
                PlainText {
                    anchors.left: logoBox.right
                    anchors.leftMargin: 12
                    anchors.right: parent.right
                    anchors.rightMargin: 12
                    anchors.verticalCenter: parent.verticalCenter
                    text: row.name
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                    font.pixelSize: 16
                    font.weight: Font.Medium
                    color: "white"
                }
            }
        }
    }

    // The current time, placed once when the guide is laid out.
    Item {
        id: nowLine
        objectName: "guideNowLine"
        readonly property real lineX: guide.columnWidth + gm.nowX - guide.hScroll
        visible: gm.nowX >= 0 && lineX >= guide.columnWidth && lineX <= guide.width
        x: lineX - 1
        y: guide.headerHeight
        width: 3
        height: Math.min(rowsView.contentHeight - rowsView.contentY, rowsView.height)
        z: 3
        Rectangle {
            anchors.fill: parent
            anchors.leftMargin: -4
            anchors.rightMargin: -4
            color: Theme.primary
            opacity: 0.25
            radius: 4
        }
        Rectangle { anchors.fill: parent; color: Theme.primary }
    }

    FocusableItem {
        id: nowButton
        objectName: "nowButton"
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 24
        z: 4
        width: nowRow.implicitWidth + 40
        height: 48
        radius: 24
        accessibleName: "AKTUÁLNÍ ČAS"
        tapAction: function() { guide.scrollToNow() }
        Rectangle {
            anchors.fill: parent
            radius: nowButton.radius
            color: Theme.primary
        }
        Row {
            id: nowRow
            anchors.centerIn: parent
            spacing: 8
            AppIcon { name: "schedule"; size: 20; color: Theme.onPrimary; anchors.verticalCenter: parent.verticalCenter }
            PlainText {
                anchors.verticalCenter: parent.verticalCenter
                text: "AKTUÁLNÍ ČAS"
                font.pixelSize: 15
                font.weight: Font.Bold
                color: Theme.onPrimary
            }
        }
    }
}
