import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import Lumovka.Ui
import Lumovka.Options

// "Live TV": the playlist and guide sources (read once when the page opens;
// every change stores the whole list), adding and removing sources, and the
// guide import, the only way the programme guide is refreshed.
SettingsPage {
    id: page
    objectName: "liveTvSettingsPage"
    title: "Live TV"

    LiveTvSourceList {
        id: sources
        onMessage: (text) => Ui.showMessage(text)
    }

    RoundIconButton {
        objectName: "refreshEpgButton"
        parent: page
        z: 2
        anchors.right: parent.right
        anchors.rightMargin: 12
        y: 8
        iconName: "refresh"
        toolTip: "Aktualizovat EPG"
        enabled: !sources.refreshing
        opacity: sources.refreshing ? 0 : 1
        tapAction: function() { sources.refreshGuide() }
    }
    BusyIndicator {
        objectName: "refreshSpinner"
        parent: page
        z: 2
        anchors.right: parent.right
        anchors.rightMargin: 16
        y: 12
        width: 40
        height: 40
        visible: sources.refreshing
        running: visible
    }

    SectionHeader { text: "Zdroje" }
    PlainText {
        visible: sources.count === 0
        width: parent.width
        leftPadding: 8
        text: "Zatím žádné zdroje."
        color: Theme.onSurfaceVariant
        font.pixelSize: 15
    }
    Repeater {
        model: sources
        Rectangle {
            required property int index
            required property string name
            required property string url
            required property string type
            objectName: "source_" + name
            width: parent.width
            height: 68
            radius: 12
            color: Qt.rgba(1, 1, 1, 0.05)
            AppIcon {
                id: typeIcon
                x: 16
                anchors.verticalCenter: parent.verticalCenter
                name: parent.type === "epg" ? "calendar_today" : "playlist_play"
                color: Theme.primary
                size: 26
            }
            Column {
                x: 58
                width: parent.width - x - 72
                anchors.verticalCenter: parent.verticalCenter
                PlainText { width: parent.width; text: name; color: "white"; font.pixelSize: 17; font.bold: true; elide: Text.ElideRight }
                PlainText { width: parent.width; text: url; color: Theme.onSurfaceVariant; font.pixelSize: 14; elide: Text.ElideRight }
            }
            RoundIconButton {
                objectName: "deleteSource_" + name
                anchors.right: parent.right
                anchors.rightMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                iconName: "delete"
                iconColor: "#ef5350"
                label: "Smazat zdroj " + name
                tapAction: function() {
                    const row = index
                    addButton.forceActiveFocus()
                    sources.remove(row)
                }
            }
        }
    }
    PrimaryButton {
        id: addButton
        objectName: "addSourceButton"
        text: "Přidat zdroj"
        iconName: "add"
        tapAction: function() { addDialog.openEmpty() }
    }
    Rectangle { width: parent.width; height: 1; color: Qt.rgba(1, 1, 1, 0.15) }
    PlainText {
        width: parent.width
        text: "M3U playlisty obsahují seznam kanálů. EPG (XMLTV) slouží k zobrazení informací o tom, co se právě vysílá."
        color: Theme.onSurfaceVariant
        font.pixelSize: 13
        wrapMode: Text.Wrap
    }

    ModalDialog {
        id: addDialog
        objectName: "addSourceDialog"
        parent: page
        title: "Přidat zdroj"
        contentWidth: 480
        property string type: "m3u"

        function openEmpty() {
            nameField.text = ""
            urlField.text = ""
            type = "m3u"
            open()
            Qt.callLater(function() { nameField.forceActiveFocus() })
        }
        function accept() {
            if (sources.add(nameField.text, urlField.text, type))
                close()
        }

        Column {
            width: addDialog.contentWidth
            spacing: 12
            TextEntry {
                id: nameField
                objectName: "sourceName"
                width: parent.width
                label: "Název"
                placeholderText: "Název"
            }
            Row {
                width: parent.width
                spacing: 8
                TextEntry {
                    id: urlField
                    objectName: "sourceUrl"
                    width: parent.width - fileButton.width - 8
                    label: "URL nebo cesta"
                    placeholderText: "URL nebo cesta"
                }
                RoundIconButton {
                    id: fileButton
                    objectName: "chooseFileButton"
                    iconName: "folder"
                    label: "Vybrat soubor"
                    toolTip: "Vybrat soubor"
                    tapAction: function() { fileDialog.open() }
                }
            }
            Row {
                spacing: 8
                Repeater {
                    model: [{ value: "m3u", label: "M3U Playlist" }, { value: "epg", label: "EPG (XMLTV)" }]
                    FocusableItem {
                        required property var modelData
                        objectName: "type_" + modelData.value
                        width: typeLabel.implicitWidth + 32
                        height: 40
                        radius: 20
                        checkable: true
                        checked: addDialog.type === modelData.value
                        accessibleRole: Accessible.RadioButton
                        accessibleName: modelData.label
                        tapAction: function() { addDialog.type = modelData.value }
                        Rectangle {
                            anchors.fill: parent
                            radius: 20
                            color: parent.checked ? Theme.primary : Qt.rgba(1, 1, 1, 0.08)
                        }
                        PlainText {
                            id: typeLabel
                            anchors.centerIn: parent
                            text: modelData.label
                            color: parent.checked ? Theme.onPrimary : Theme.onSurface
                            font.pixelSize: 15
                        }
                    }
                }
            }
        }

        actions: [
            TextButton {
                objectName: "addCancel"
                text: "Zrušit"
                tapAction: function() { addDialog.close(); addDialog.cancelled() }
            },
            TextButton {
                objectName: "addConfirm"
                text: "Přidat"
                opacity: nameField.text.length > 0 && urlField.text.length > 0 ? 1 : 0.5
                tapAction: function() { addDialog.accept() }
            }
        ]
    }

    FileDialog {
        id: fileDialog
        title: "Vyberte playlist nebo EPG"
        nameFilters: ["Playlisty a EPG (*.m3u *.m3u8 *.xml *.xml.gz *.gz)", "Všechny soubory (*)"]
        onAccepted: urlField.text = sources.pathFromUrl(selectedFile)
    }
}
