import QtQuick
import QtQuick.Controls
import Lumovka.Ui
import Lumovka.Search

// Search: films and series of the catalogue ("Média (Filmy a Seriály)") or
// files of the active provider ("Soubory"). Every change of the field
// searches at once and only the answer to the latest request is shown; Enter
// remembers the query in the search history, which an empty field shows. A
// chosen file is resolved and played; the player then takes this page's
// place, so leaving it returns to the page that opened the search.
FocusScope {
    id: screen
    objectName: "searchScreen"

    // The opener's catalogue client; the controller keeps its own.
    property var tmdb: null

    readonly property alias controller: ctl
    readonly property int gridColumns: ctl.columnsFor(width)

    SearchController {
        id: ctl
        onFileReady: (request) => {
            if (Navigation.isCurrent(screen))
                Navigation.replace("/player", { request: request })
        }
    }

    function openHistoryEntry(query) {
        field.text = query
        ctl.submit(query)
    }

    Rectangle { anchors.fill: parent; color: Theme.surface }

    // Header: back, the field, the type selector, a thin line below.
    Column {
        id: header
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        topPadding: 16
        bottomPadding: 12
        spacing: 12

        Row {
            x: 16
            width: parent.width - 32
            spacing: 12
            AdaptiveBackButton {
                id: backButton
                objectName: "searchBack"
                anchors.verticalCenter: parent.verticalCenter
            }
            TextEntry {
                id: field
                objectName: "searchField"
                width: parent.width - backButton.width - parent.spacing
                placeholderText: "Hledat..."
                label: "Hledat"
                leadingIconName: "search"
                showClearButton: true
                focus: true
                onTextChanged: ctl.setQuery(text)
                onAccepted: ctl.submit(text)
                keyHook: function(item, event) {
                    if (event.key === Qt.Key_Down && !event.isAutoRepeat) {
                        (ctl.searchType === "file" ? fileSegment : mediaSegment).forceActiveFocus()
                        return true
                    }
                    return false
                }
            }
        }

        Flickable {
            x: 16
            width: parent.width - 32
            height: 44
            contentWidth: segments.width
            flickableDirection: Flickable.HorizontalFlick
            boundsBehavior: Flickable.StopAtBounds
            interactive: contentWidth > width
            Row {
                id: segments
                spacing: 0
                Segment {
                    id: mediaSegment
                    objectName: "typeMedia"
                    type: "media"
                    controller: ctl
                    field: field
                    text: "Média (Filmy a Seriály)"
                    iconName: "movie"
                    first: true
                }
                Segment {
                    id: fileSegment
                    objectName: "typeFile"
                    type: "file"
                    controller: ctl
                    field: field
                    text: "Soubory"
                    iconName: "file"
                }
            }
        }
    }
    Rectangle {
        anchors.top: header.bottom
        width: parent.width
        height: 1
        color: Qt.rgba(1, 1, 1, 0.12)
    }

    component Segment: FocusableItem {
        id: segment
        property string type
        property string text
        property string iconName
        property bool first: false
        property SearchController controller: null
        property Item field: null
        readonly property bool selected: controller !== null && controller.searchType === type
        width: segmentRow.implicitWidth + 32
        height: 40
        radius: 8
        accessibleRole: Accessible.RadioButton
        checkable: true
        checked: selected
        accessibleName: text
        tapAction: function() { segment.controller.setSearchType(segment.type) }
        keyHook: function(item, event) {
            if (event.key === Qt.Key_Up && !event.isAutoRepeat) {
                segment.field.forceActiveFocus()
                return true
            }
            return false
        }
        Rectangle {
            anchors.fill: parent
            radius: 20
            color: segment.selected ? Theme.primaryContainer : "transparent"
            border.width: 1
            border.color: Qt.rgba(1, 1, 1, 0.3)
        }
        Row {
            id: segmentRow
            anchors.centerIn: parent
            spacing: 8
            AppIcon {
                name: segment.iconName
                size: 18
                color: segment.selected ? Theme.onPrimaryContainer : Theme.onSurface
                anchors.verticalCenter: parent.verticalCenter
            }
            PlainText {
                text: segment.text
                font.pixelSize: 14
                font.weight: Font.Medium
                color: segment.selected ? Theme.onPrimaryContainer : Theme.onSurface
                anchors.verticalCenter: parent.verticalCenter
            }
        }
    }

    // The body follows the query: history, the two-character hint, results.
    Item {
        id: body
        anchors.top: header.bottom
        anchors.topMargin: 1
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        clip: true

        readonly property string mode: ctl.query.length === 0 ? "history"
                                       : ctl.query.length === 1 ? "hint"
                                       : ctl.busy ? "busy"
                                       : ctl.resultCount === 0 ? "empty"
                                       : ctl.searchType

        CenterText {
            objectName: "searchHint"
            visible: body.mode === "hint"
            text: "Zadejte alespoň 2 znaky pro vyhledávání."
        }
        CenterText {
            objectName: "historyEmpty"
            visible: body.mode === "history" && ctl.historyCount === 0
            text: "Začněte psát pro vyhledávání..."
        }
        CenterText {
            objectName: "noResults"
            visible: body.mode === "empty"
            text: "Nic nenalezeno."
        }
        BusyIndicator {
            objectName: "searchBusy"
            anchors.centerIn: parent
            visible: body.mode === "busy" || ctl.resolving
            running: visible
        }

        Flickable {
            id: historyView
            objectName: "historyView"
            anchors.fill: parent
            anchors.margins: 16
            visible: body.mode === "history" && ctl.historyCount > 0
            contentHeight: historyColumn.height
            Column {
                id: historyColumn
                width: parent.width
                spacing: 12
                Item {
                    width: parent.width
                    height: 40
                    PlainText {
                        text: "Historie"
                        color: Theme.onSurface
                        font.pixelSize: 18
                        font.bold: true
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    TextButton {
                        objectName: "clearHistory"
                        text: "Vymazat"
                        anchors.right: parent.right
                        tapAction: function() { ctl.clearHistory() }
                    }
                }
                Flow {
                    width: parent.width
                    spacing: 8
                    Repeater {
                        model: historyView.visible ? ctl.history : null
                        delegate: FocusableItem {
                            id: chip
                            required property int index
                            required property string query
                            required property string iconName
                            objectName: "historyChip" + index
                            width: chipRow.implicitWidth + 24
                            height: 36
                            radius: 8
                            accessibleName: query
                            tapAction: function() { screen.openHistoryEntry(chip.query) }
                            Rectangle {
                                anchors.fill: parent
                                radius: 8
                                color: Theme.surfaceContainerHigh
                                border.width: 1
                                border.color: Qt.rgba(1, 1, 1, 0.2)
                            }
                            Row {
                                id: chipRow
                                anchors.centerIn: parent
                                spacing: 6
                                AppIcon {
                                    objectName: "historyIcon_" + chip.iconName
                                    name: chip.iconName
                                    size: 16
                                    color: Theme.onSurfaceVariant
                                    anchors.verticalCenter: parent.verticalCenter
                                }
                                PlainText {
                                    text: chip.query
                                    color: Theme.onSurface
                                    font.pixelSize: 14
                                    anchors.verticalCenter: parent.verticalCenter
                                }
                            }
                        }
                    }
                }
            }
        }

        GridView {
            id: grid
            objectName: "mediaGrid"
            anchors.fill: parent
            anchors.margins: 8
            visible: body.mode === "media"
            model: visible ? ctl.mediaResults : null
            readonly property int columns: screen.gridColumns
            cellWidth: width / columns
            cellHeight: (cellWidth - 16) / 0.68 + 16
            cacheBuffer: cellHeight
            delegate: Item {
                id: cell
                required property int index
                required property int tmdbId
                required property bool isMovie
                required property string title
                required property string subtitle
                required property string posterUrl
                width: grid.cellWidth
                height: grid.cellHeight
                FocusableItem {
                    id: card
                    objectName: "resultCard" + cell.index
                    anchors.fill: parent
                    anchors.margins: 8
                    radius: 12
                    accessibleName: cell.title
                    tapAction: function() {
                        Navigation.open(cell.isMovie ? "/movie" : "/series", { tmdbId: cell.tmdbId })
                    }
                    Item {
                        anchors.fill: parent
                        NetworkImage {
                            anchors.fill: parent
                            radius: 12
                            url: cell.posterUrl.length > 0 ? cell.posterUrl : null
                            placeholderIcon: "movie"
                        }
                        Rectangle {
                            anchors.left: parent.left
                            anchors.right: parent.right
                            anchors.bottom: parent.bottom
                            height: captions.height + 24
                            radius: 12
                            gradient: Gradient {
                                GradientStop { position: 0.0; color: "transparent" }
                                GradientStop { position: 1.0; color: Qt.rgba(0, 0, 0, 0.87) }
                            }
                            Column {
                                id: captions
                                x: 8
                                width: parent.width - 16
                                anchors.bottom: parent.bottom
                                anchors.bottomMargin: 8
                                spacing: 2
                                PlainText {
                                    width: parent.width
                                    text: cell.title
                                    color: "white"
                                    font.bold: true
                                    font.pixelSize: 13
                                    elide: Text.ElideRight
                                    maximumLineCount: 1
                                }
                                PlainText {
                                    width: parent.width
                                    visible: text.length > 0
                                    text: cell.subtitle
                                    color: Qt.rgba(1, 1, 1, 0.7)
                                    font.pixelSize: 11
                                    elide: Text.ElideRight
                                }
                            }
                        }
                    }
                }
            }
        }

        ListView {
            id: fileList
            objectName: "fileList"
            anchors.fill: parent
            anchors.margins: 16
            spacing: 8
            visible: body.mode === "file"
            model: visible ? ctl.fileResults : null
            delegate: FocusableItem {
                id: row
                required property int index
                required property string name
                required property string subtitle
                objectName: "fileRow" + index
                width: fileList.width
                height: 64
                radius: 12
                accessibleName: name
                tapAction: function() { ctl.playFile(row.index) }
                Rectangle {
                    anchors.fill: parent
                    radius: 12
                    color: Theme.surfaceContainer
                }
                AppIcon {
                    id: fileIcon
                    name: "file"
                    size: 24
                    color: Theme.onSurfaceVariant
                    x: 16
                    anchors.verticalCenter: parent.verticalCenter
                }
                Column {
                    anchors.left: fileIcon.right
                    anchors.leftMargin: 16
                    anchors.right: parent.right
                    anchors.rightMargin: 16
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 2
                    PlainText {
                        width: parent.width
                        text: row.name
                        color: Theme.onSurface
                        font.pixelSize: 16
                        elide: Text.ElideRight
                        maximumLineCount: 1
                    }
                    PlainText {
                        objectName: "fileSubtitle" + row.index
                        width: parent.width
                        text: row.subtitle
                        color: Theme.onSurfaceVariant
                        font.pixelSize: 13
                        elide: Text.ElideRight
                    }
                }
            }
        }
    }

    component CenterText: PlainText {
        anchors.centerIn: parent
        width: Math.min(parent.width - 32, 600)
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        color: Theme.onSurfaceVariant
        font.pixelSize: 16
    }
}
