import QtQuick
import QtQuick.Controls
import Lumovka.Ui
import Lumovka.Search

// "Trakt seznamy" for one film or series: the watchlist and the user's
// lists, a mark for those that hold the title, adding and removing it,
// creating a list and deleting an empty one. Opened as an overlay with
// {kind: "movies"|"shows", tmdbId, title, year}.
DialogPage {
    id: dialog
    objectName: "traktListsDialog"
    heading: "Trakt seznamy"
    contentWidth: Math.max(320, Math.min(350, width - 96))

    property string kind: "movies"
    property int tmdbId: 0
    property string title: ""
    property int year: 0
    // The row whose button was pressed last: it gets the focus back when
    // the spinner gives way to the lists again.
    property string lastEntry: ""

    function restoreFocus() {
        for (let i = 0; i < rows.count; ++i) {
            const row = rows.itemAt(i)
            if (row && row.entryId === lastEntry) {
                row.focusButton()
                return
            }
        }
        dialog.focusFirst()
    }

    Component.onCompleted: ctl.load()

    TraktListsController {
        id: ctl
        kind: dialog.kind
        tmdbId: dialog.tmdbId
        title: dialog.title
        year: dialog.year
        onListCreated: nameField.text = ""
        onLoadingChanged: if (!loading) Qt.callLater(dialog.restoreFocus)
    }

    Item {
        width: dialog.contentWidth
        height: Math.min(content.implicitHeight, Math.min(dialog.height * 0.8, 400))

        BusyIndicator {
            objectName: "listsBusy"
            anchors.centerIn: parent
            visible: ctl.loading
            running: visible
        }
        PlainText {
            objectName: "listsError"
            anchors.centerIn: parent
            visible: !ctl.loading && ctl.errorText.length > 0
            text: "Chyba při načítání seznamů."
            color: Theme.onSurface
        }

        Flickable {
            id: flick
            anchors.fill: parent
            visible: !ctl.loading && ctl.errorText.length === 0
            contentHeight: content.implicitHeight
            clip: true
            boundsBehavior: Flickable.StopAtBounds

            Column {
                id: content
                width: parent.width
                spacing: 4

                Repeater {
                    id: rows
                    model: ctl.lists
                    delegate: Item {
                        id: entry
                        required property int index
                        required property string entryId
                        required property string name
                        required property string subtitle
                        required property bool contains
                        required property bool deletable
                        objectName: "listRow_" + entryId
                        width: content.width
                        height: 60
                        function focusButton() { markButton.forceActiveFocus() }

                        Column {
                            anchors.left: parent.left
                            anchors.right: buttons.left
                            anchors.rightMargin: 8
                            anchors.verticalCenter: parent.verticalCenter
                            spacing: 2
                            PlainText {
                                width: parent.width
                                text: entry.name
                                color: Theme.onSurface
                                font.pixelSize: 16
                                elide: Text.ElideRight
                            }
                            PlainText {
                                objectName: "listSubtitle_" + entry.entryId
                                width: parent.width
                                visible: text.length > 0
                                text: entry.subtitle
                                color: Theme.onSurfaceVariant
                                font.pixelSize: 13
                                elide: Text.ElideRight
                                maximumLineCount: 1
                            }
                        }
                        Row {
                            id: buttons
                            anchors.right: parent.right
                            anchors.verticalCenter: parent.verticalCenter
                            spacing: 4
                            RoundIconButton {
                                id: markButton
                                objectName: (entry.contains ? "removeFrom_" : "addTo_") + entry.entryId
                                iconName: entry.contains ? "remove_circle" : "add_circle"
                                iconColor: entry.contains ? "#ef5350" : "#66bb6a"
                                label: (entry.contains ? "Odebrat ze seznamu " : "Přidat do seznamu ") + entry.name
                                tapAction: function() {
                                    dialog.lastEntry = entry.entryId
                                    if (entry.contains)
                                        ctl.remove(entry.entryId)
                                    else
                                        ctl.add(entry.entryId)
                                }
                            }
                            RoundIconButton {
                                objectName: "delete_" + entry.entryId
                                visible: entry.deletable
                                iconName: "delete"
                                iconColor: "#9e9e9e"
                                toolTip: "Odstranit seznam"
                                tapAction: function() {
                                    dialog.lastEntry = ""
                                    ctl.deleteList(entry.entryId)
                                }
                            }
                        }
                    }
                }

                Rectangle {
                    width: parent.width
                    height: 1
                    color: Qt.rgba(1, 1, 1, 0.12)
                }
                Item { width: 1; height: 8 }
                Row {
                    width: parent.width
                    spacing: 8
                    TextEntry {
                        id: nameField
                        objectName: "newListName"
                        width: parent.width - 56
                        placeholderText: "Nový seznam"
                        onAccepted: ctl.create(text)
                    }
                    Item {
                        width: 48
                        height: 48
                        BusyIndicator {
                            anchors.fill: parent
                            visible: ctl.creating
                            running: visible
                        }
                        RoundIconButton {
                            objectName: "createList"
                            visible: !ctl.creating
                            iconName: "add"
                            label: "Vytvořit seznam"
                            tapAction: function() { ctl.create(nameField.text) }
                        }
                    }
                }
            }
        }
    }

    actions: [
        TextButton {
            objectName: "closeLists"
            text: "Zavřít"
            tapAction: function() { dialog.close() }
        }
    ]
}
