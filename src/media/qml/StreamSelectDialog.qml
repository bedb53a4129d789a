import QtQuick
import QtQuick.Controls
import Lumovka.Ui
import Lumovka.Media

// One level of the stream selection: a side panel sliding in from the
// right on windows at least 800 wide (520 from 1200 on, else 420), a
// bottom sheet below that. A progress indicator shows until the choice has
// ranked its list. Keys stay inside; Escape closes giving nothing.
FocusScope {
    id: dlg
    objectName: "streamSelectDialog"
    required property StreamChoice choice
    property ArtworkColors scheme: null
    readonly property color onSurface: scheme ? scheme.onSurface : Theme.onSurface
    readonly property color surface: scheme ? scheme.surfaceContainerHigh : Theme.surfaceContainerHigh
    readonly property color accent: scheme ? scheme.primary : Theme.primary
    readonly property bool sidePanel: width >= 800
    readonly property real panelWidth: width >= 1200 ? 520 : 420
    readonly property bool shown: choice.ready && choice.model.count > 0

    component Badge: PlainText {
        font.pixelSize: 14
        visible: text.length > 0
    }

    signal picked(int index)
    signal dismissed()
    signal empty()
    signal bannedWordsRequested()
    signal customFilterRequested()

    anchors.fill: parent
    z: 600

    Accessible.role: Accessible.Dialog
    Accessible.name: "Vyberte stream"

    Connections {
        target: dlg.choice
        function onReadyChanged() {
            if (dlg.choice.model.count === 0)
                dlg.empty()
            else
                Qt.callLater(dlg.focusFirst)
        }
    }

    // Takes the keys back (also when a level above it closed) and, unless one
    // of its controls has the focus already, focuses the best file: a
    // remote's first OK plays it rather than closing the panel.
    function focusFirst() {
        dlg.forceActiveFocus()
        if (FocusNav.currentTarget(panel))
            return
        list.positionViewAtBeginning()
        const best = list.itemAtIndex(0)
        if (best)
            best.forceActiveFocus()
        else
            FocusNav.tab(panel, false)
    }

    Component.onCompleted: {
        forceActiveFocus()
        choice.prepare()
    }

    Rectangle {
        anchors.fill: parent
        color: Qt.rgba(0, 0, 0, 0.5)
        MouseArea { anchors.fill: parent }
    }

    BusyIndicator {
        anchors.centerIn: parent
        running: visible
        visible: !dlg.choice.ready || dlg.choice.busy
        z: 2
    }

    Rectangle {
        id: panel
        objectName: "streamPanel"
        visible: dlg.shown
        color: dlg.surface
        radius: 24
        width: dlg.sidePanel ? dlg.panelWidth : dlg.width
        height: dlg.sidePanel ? dlg.height : Math.min(dlg.height * 0.75, layout.implicitHeight + 48)
        y: dlg.sidePanel ? 0 : dlg.height - height
        x: dlg.sidePanel ? dlg.width - width : 0
        MouseArea { anchors.fill: parent }

        // The slide from one full panel width to its place (ease-out cubic).
        transform: Translate { id: slide; x: 0; y: 0 }
        NumberAnimation {
            id: slideIn
            target: slide
            property: dlg.sidePanel ? "x" : "y"
            from: dlg.sidePanel ? panel.width : panel.height
            to: 0
            duration: 250
            easing.type: Easing.OutCubic
        }
        onVisibleChanged: if (visible) slideIn.restart()

        // Square corners on the side that touches the window edge.
        Rectangle {
            color: parent.color
            visible: dlg.sidePanel
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.bottom: parent.bottom
            width: parent.radius
        }
        Rectangle {
            color: parent.color
            visible: !dlg.sidePanel
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: parent.radius
        }
        // Soft shadow to the left of the side panel.
        Repeater {
            model: dlg.sidePanel ? 6 : 0
            Rectangle {
                required property int index
                x: -(index + 1) * 3
                width: 3
                height: panel.height
                color: Qt.rgba(0, 0, 0, 0.25 * (1 - index / 6))
            }
        }

        Column {
            id: layout
            x: 20
            y: 20
            width: panel.width - 40
            spacing: 12

            Item {
                visible: dlg.sidePanel
                width: parent.width
                height: 48
                PlainText {
                    text: "Vyberte stream"
                    color: dlg.onSurface
                    font.pixelSize: 22
                    font.bold: true
                    anchors.verticalCenter: parent.verticalCenter
                }
                RoundIconButton {
                    objectName: "streamCloseButton"
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    iconName: "close"
                    iconColor: dlg.onSurface
                    toolTip: "Zavřít"
                    focusColor: dlg.accent
                    tapAction: function() { dlg.dismissed() }
                }
            }

            Row {
                id: actions
                spacing: 8
                // Centred in the side panel, at the end in the bottom sheet.
                x: dlg.sidePanel ? (parent.width - width) / 2 : parent.width - width
                visible: !dlg.choice.filtersActive
                readonly property real buttonWidth: Math.min(150, (layout.width - 16) / 3)
                StreamActionButton {
                    objectName: "refreshStreamsButton"
                    width: actions.buttonWidth
                    text: "Opakovat vyhledávání"
                    iconName: "refresh"
                    color: dlg.onSurface
                    focusColor: dlg.accent
                    tapAction: function() { dlg.choice.refresh() }
                }
                StreamActionButton {
                    objectName: "bannedWordsButton"
                    width: actions.buttonWidth
                    text: "Zakázaná slova"
                    iconName: "block"
                    color: dlg.onSurface
                    focusColor: dlg.accent
                    tapAction: function() { dlg.bannedWordsRequested() }
                }
                StreamActionButton {
                    objectName: "customFilterButton"
                    width: actions.buttonWidth
                    text: "Vlastní filtr"
                    iconName: "filter_list"
                    color: dlg.onSurface
                    focusColor: dlg.accent
                    tapAction: function() { dlg.customFilterRequested() }
                }
            }
            Rectangle {
                objectName: "activeFiltersChip"
                visible: dlg.choice.filtersActive
                x: dlg.sidePanel ? (parent.width - width) / 2 : parent.width - width
                height: 32
                width: chipRow.implicitWidth + 24
                radius: 8
                color: "transparent"
                border.width: 1
                border.color: Qt.rgba(dlg.onSurface.r, dlg.onSurface.g, dlg.onSurface.b, 0.4)
                Row {
                    id: chipRow
                    anchors.centerIn: parent
                    spacing: 6
                    AppIcon { name: "filter_list"; size: 18; color: dlg.onSurface; anchors.verticalCenter: parent.verticalCenter }
                    PlainText { text: "Aktivní filtry"; color: dlg.onSurface; font.pixelSize: 14; anchors.verticalCenter: parent.verticalCenter }
                }
            }

            ListView {
                id: list
                objectName: "streamList"
                width: parent.width
                height: dlg.sidePanel ? panel.height - y - 20
                                      : Math.min(contentHeight, dlg.height * 0.75 - y - 48)
                clip: true
                model: dlg.choice.model
                keyNavigationEnabled: false
                boundsBehavior: Flickable.StopAtBounds
                cacheBuffer: 400
                Accessible.role: Accessible.List
                delegate: FocusableItem {
                    id: row
                    required property int index
                    required property string name
                    required property string resolution
                    required property string languages
                    required property string quality
                    required property string techTags
                    required property bool isMkv
                    required property string sizeText
                    objectName: "streamRow_" + index
                    width: list.width
                    height: rowColumn.implicitHeight + 20
                    radius: 8
                    focusScale: 1.05
                    focusColor: dlg.accent
                    accessibleName: name
                    tapAction: function() { dlg.picked(index) }

                    AppIcon {
                        id: playIcon
                        name: "play_arrow"
                        size: 24
                        color: dlg.accent
                        x: 6
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    Column {
                        id: rowColumn
                        anchors.left: playIcon.right
                        anchors.leftMargin: 10
                        anchors.right: parent.right
                        anchors.rightMargin: 6
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 4
                        Flow {
                            objectName: "streamBadges"
                            width: parent.width
                            spacing: 6
                            Badge { objectName: "resolutionBadge"; text: resolution; color: "#CE93D8"; font.bold: true }
                            Badge { objectName: "languageBadge"; text: languages; color: "#64B5F6"; font.bold: true }
                            Badge { objectName: "qualityBadge"; text: quality; color: "#FFB74D" }
                            Badge { objectName: "techBadge"; text: techTags; color: "#FFB74D" }
                            Badge { objectName: "mkvBadge"; text: isMkv ? "MKV" : ""; color: "#F48FB1"; font.bold: true }
                            Badge { objectName: "sizeBadge"; text: sizeText; color: "#81C784"; font.bold: true }
                        }
                        PlainText {
                            width: parent.width
                            text: name
                            color: Qt.rgba(dlg.onSurface.r, dlg.onSurface.g, dlg.onSurface.b, 0.8)
                            font.pixelSize: 13
                            wrapMode: Text.WrapAnywhere
                        }
                    }
                    Rectangle {
                        anchors.bottom: parent.bottom
                        width: parent.width
                        height: 1
                        color: Qt.rgba(1, 1, 1, 0.08)
                    }
                }
            }
        }
    }

    Keys.onPressed: (event) => {
        switch (event.key) {
        case Qt.Key_Escape: case Qt.Key_Back: dlg.dismissed(); break
        case Qt.Key_Left: FocusNav.move(panel, FocusNav.Left); break
        case Qt.Key_Right: FocusNav.move(panel, FocusNav.Right); break
        case Qt.Key_Up: FocusNav.move(panel, FocusNav.Up); break
        case Qt.Key_Down: FocusNav.move(panel, FocusNav.Down); break
        case Qt.Key_Tab: FocusNav.tab(panel, false); break
        case Qt.Key_Backtab: FocusNav.tab(panel, true); break
        default: return
        }
        event.accepted = true
    }
}
