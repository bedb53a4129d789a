import QtQuick
import QtQuick.Controls
import Lumovka.Ui
import Lumovka.Tv

// The "Live TV" tab: the channels of every playlist by category, as a grid
// of cards with the programme on now or as the programme guide. A chosen
// channel opens the player with the whole channel list, so zapping walks
// every channel.
FocusScope {
    id: screen
    objectName: "liveTvScreen"

    property bool isMobile: false
    readonly property alias controller: ctl
    readonly property bool guideShown: ctl.viewMode === LiveTvScreenController.Guide && !isMobile

    LiveTvScreenController { id: ctl }

    function play(shownIndex) {
        Navigation.open("/player", { request: ctl.requestFor(shownIndex) })
    }

    BusyIndicator {
        objectName: "liveTvLoading"
        anchors.centerIn: parent
        running: ctl.loading
        visible: ctl.loading
    }

    // Nothing to show: no playlist, or none gave a channel.
    Column {
        objectName: "liveTvEmpty"
        anchors.centerIn: parent
        visible: !ctl.loading && ctl.channelCount === 0
        spacing: 16
        AppIcon {
            anchors.horizontalCenter: parent.horizontalCenter
            name: "live_tv"
            size: 96
            color: Theme.onSurfaceVariant
        }
        PlainText {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Žádné kanály k dispozici"
            font.pixelSize: 24
            font.weight: Font.Bold
            color: "white"
        }
        PlainText {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Nastavte si M3U playlist v nastavení aplikace."
            font.pixelSize: 16
            color: Theme.onSurfaceVariant
        }
        PrimaryButton {
            objectName: "reloadButton"
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Aktualizovat seznam"
            iconName: "sync"
            tapAction: function() { ctl.reload() }
        }
    }

    Item {
        id: main
        anchors.fill: parent
        visible: !ctl.loading && ctl.channelCount > 0

        // Full layout: the side panel with the categories.
        Rectangle {
            id: sidePanel
            objectName: "liveTvSidePanel"
            visible: !screen.isMobile
            width: screen.isMobile ? 0 : 280
            height: parent.height
            color: Theme.surfaceContainer

            ListView {
                id: categoryList
                anchors.fill: parent
                anchors.margins: 16
                clip: true
                spacing: 4
                keyNavigationEnabled: false
                boundsBehavior: Flickable.StopAtBounds
                model: ctl.categories
                header: Column {
                    width: categoryList.width
                    spacing: 4
                    PlainText {
                        text: "LIVE TV"
                        font.pixelSize: 22
                        font.weight: Font.Black
                        font.letterSpacing: 1.2
                        color: "white"
                        bottomPadding: 12
                    }
                    CategoryTile {
                        objectName: "allChannelsTile"
                        width: parent.width
                        text: "Všechny kanály"
                        iconName: "grid_view"
                        selected: ctl.allSelected
                        tapAction: function() { ctl.selectAll() }
                    }
                    PlainText {
                        text: "KATEGORIE"
                        font.pixelSize: 13
                        font.weight: Font.Bold
                        font.letterSpacing: 1
                        color: Theme.onSurfaceVariant
                        topPadding: 16
                        bottomPadding: 8
                    }
                }
                delegate: CategoryTile {
                    required property string name
                    required property string icon
                    required property bool selected
                    objectName: "categoryTile_" + name
                    width: categoryList.width
                    text: name
                    iconName: icon
                    tapAction: function() { ctl.selectCategory(name) }
                }
            }
        }

        // Full layout: the header with the view-mode switch.
        Item {
            id: header
            visible: !screen.isMobile
            anchors.left: sidePanel.right
            anchors.right: parent.right
            height: screen.isMobile ? 0 : 72

            PlainText {
                objectName: "liveTvHeading"
                anchors.left: parent.left
                anchors.leftMargin: 32
                anchors.right: modeButtons.left
                anchors.verticalCenter: parent.verticalCenter
                text: ctl.allSelected ? "Všechny kanály" : ctl.selectedCategory
                elide: Text.ElideRight
                font.pixelSize: 28
                font.weight: Font.Bold
                color: "white"
            }
            Row {
                id: modeButtons
                anchors.right: parent.right
                anchors.rightMargin: 32
                anchors.verticalCenter: parent.verticalCenter
                spacing: 8
                Repeater {
                    model: [
                        { mode: LiveTvScreenController.Grid, icon: "grid_view", label: "Mřížka kanálů", name: "viewGrid" },
                        { mode: LiveTvScreenController.Guide, icon: "view_timeline", label: "Programový průvodce", name: "viewGuide" }
                    ]
                    FocusableItem {
                        id: modeButton
                        required property var modelData
                        objectName: modelData.name
                        readonly property bool current: ctl.viewMode === modelData.mode
                        width: 48
                        height: 48
                        radius: 50
                        accessibleName: modelData.label
                        checkable: true
                        checked: current
                        tapAction: function() { ctl.viewMode = modelData.mode }
                        Rectangle {
                            anchors.fill: parent
                            radius: width / 2
                            color: modeButton.current ? Theme.primary : Theme.surfaceContainerHigh
                        }
                        AppIcon {
                            anchors.centerIn: parent
                            name: modeButton.modelData.icon
                            size: 24
                            color: modeButton.current ? Theme.onPrimary : Theme.onSurfaceVariant
                        }
                    }
                }
            }
        }

        // Compact layout: category chips.
        ListView {
            id: chips
            objectName: "categoryChips"
            visible: screen.isMobile
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.topMargin: screen.isMobile ? 12 : 0
            height: screen.isMobile ? 44 : 0
            leftMargin: 16
            rightMargin: 16
            orientation: ListView.Horizontal
            spacing: 8
            clip: true
            keyNavigationEnabled: false
            boundsBehavior: Flickable.StopAtBounds
            model: ctl.categories
            header: Item {
                width: allChip.width + 8
                height: 44
                CategoryChip {
                    id: allChip
                    objectName: "chip_all"
                    anchors.verticalCenter: parent.verticalCenter
                    text: "Vše"
                    selected: ctl.allSelected
                    tapAction: function() { ctl.selectAll() }
                }
            }
            delegate: Item {
                id: chipSlot
                required property string name
                required property bool selected
                width: chip.width
                height: 44
                CategoryChip {
                    id: chip
                    objectName: "chip_" + chipSlot.name
                    anchors.verticalCenter: parent.verticalCenter
                    text: chipSlot.name
                    selected: chipSlot.selected
                    tapAction: function() { ctl.selectCategory(chipSlot.name) }
                }
            }
        }

        Loader {
            id: content
            objectName: "liveTvContent"
            anchors.left: sidePanel.right
            anchors.right: parent.right
            anchors.top: screen.isMobile ? chips.bottom : header.bottom
            anchors.bottom: parent.bottom
            sourceComponent: screen.guideShown ? guideView : gridView
        }
    }

    Component {
        id: gridView
        GridView {
            id: grid
            objectName: "channelGrid"
            readonly property int columns: screen.isMobile ? 1 : 3
            readonly property real margin: screen.isMobile ? 16 : 32
            readonly property real cardWidth: Math.max(1, (width - 2 * margin - (columns - 1) * 20) / columns)
            readonly property real cardHeight: cardWidth / 2.8
            clip: true
            leftMargin: margin
            rightMargin: margin - 20
            topMargin: margin
            bottomMargin: margin
            cellWidth: cardWidth + 20
            cellHeight: cardHeight + 20
            cacheBuffer: Math.ceil(cellHeight * 2)
            keyNavigationEnabled: false
            boundsBehavior: Flickable.StopAtBounds
            model: ctl.cards
            delegate: Item {
                id: slot
                required property int index
                required property string name
                required property string logo
                required property bool loaded
                required property bool hasNow
                required property string nowTitle
                required property real progress
                required property bool hasNext
                required property string nextTitle
                required property string accessibleText
                width: grid.cellWidth
                height: grid.cellHeight
                ChannelCard {
                    objectName: "channelCard_" + slot.index
                    width: grid.cardWidth
                    height: grid.cardHeight
                    name: slot.name
                    logo: slot.logo
                    loaded: slot.loaded
                    hasNow: slot.hasNow
                    nowTitle: slot.nowTitle
                    progress: slot.progress
                    hasNext: slot.hasNext
                    nextTitle: slot.nextTitle
                    accessibleName: slot.accessibleText
                    tapAction: function() { screen.play(slot.index) }
                }
                Component.onCompleted: ctl.cards.request(index)
            }
        }
    }

    Component {
        id: guideView
        ProgrammeGuide {
            controller: ctl
            onChannelChosen: (index) => screen.play(index)
        }
    }
}
