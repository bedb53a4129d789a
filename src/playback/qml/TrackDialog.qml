import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import QtQuick.Layouts

// Audio track, subtitle track and subtitle style. Choosing a track closes
// the dialog with {"audio": index, "subtitle": index}.
Popup {
    id: dialog
    required property var controller
    property color accent: "#E53935"
    signal selected(var selection)

    modal: true
    focus: true
    anchors.centerIn: T.Overlay.overlay
    width: Math.max(320, (parent ? parent.width : 800) * 0.8 - 0)
    height: Math.max(240, (parent ? parent.height : 600) * 0.8)
    padding: 24
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    background: Rectangle { color: "#1E1E1E"; radius: 16; border.color: Qt.rgba(1, 1, 1, 0.08) }
    T.Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, 0.55) }

    function choose(audio, subtitle) {
        selected({ "audio": audio, "subtitle": subtitle })
        close()
    }

    contentItem: ColumnLayout {
        spacing: 16
        TabBar {
            id: tabs
            objectName: "trackTabs"
            Layout.fillWidth: true
            background: Rectangle { color: "transparent" }
            Repeater {
                model: [{ "text": "Zvuk", "icon": "audio" }, { "text": "Titulky", "icon": "subtitles" },
                        { "text": "Nastavení", "icon": "settings" }]
                delegate: TabButton {
                    required property var modelData
                    required property int index
                    text: modelData.text
                    implicitHeight: 52
                    background: Rectangle {
                        color: tabs.currentIndex === index ? Qt.rgba(1, 1, 1, 0.08) : "transparent"
                        Rectangle {
                            anchors.bottom: parent.bottom
                            width: parent.width
                            height: 3
                            color: tabs.currentIndex === index ? dialog.accent : "transparent"
                        }
                    }
                    contentItem: Row {
                        spacing: 8
                        leftPadding: 12
                        PlayerIcon { name: modelData.icon; width: 22; height: 22; anchors.verticalCenter: parent.verticalCenter }
                        Text {
                            text: modelData.text
                            color: "white"
                            font.pixelSize: 17
                            font.bold: tabs.currentIndex === index
                            anchors.verticalCenter: parent.verticalCenter
                        }
                    }
                }
            }
        }

        StackLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            currentIndex: tabs.currentIndex

            // Zvuk
            ColumnLayout {
                spacing: 8
                Text { text: "Zvuková stopa"; color: "white"; font.pixelSize: 20; font.bold: true }
                ListView {
                    objectName: "audioList"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    clip: true
                    model: dialog.controller.audioTracks.filter(t => t.name !== "")
                    delegate: TrackChoice {
                        required property var modelData
                        width: ListView.view.width
                        text: modelData.name
                        selected: modelData.index === dialog.controller.selectedAudioIndex
                        accent: dialog.accent
                        onClicked: dialog.choose(modelData.index, dialog.controller.selectedSubtitleIndex)
                    }
                }
            }

            // Titulky
            ColumnLayout {
                spacing: 8
                Text { text: "Titulky"; color: "white"; font.pixelSize: 20; font.bold: true }
                ListView {
                    objectName: "subtitleList"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    clip: true
                    model: [{ "index": -1, "name": "Žádné titulky" }].concat(
                               dialog.controller.subtitleTracks.filter(t => t.name !== ""))
                    delegate: TrackChoice {
                        required property var modelData
                        width: ListView.view.width
                        text: modelData.name
                        selected: modelData.index === dialog.controller.selectedSubtitleIndex
                        accent: dialog.accent
                        onClicked: dialog.choose(dialog.controller.selectedAudioIndex, modelData.index)
                    }
                }
            }

            // Nastavení
            ColumnLayout {
                spacing: 20
                RowLayout {
                    Layout.fillWidth: true
                    spacing: 16
                    Text { text: "Velikost písma"; color: "white"; font.pixelSize: 18; Layout.preferredWidth: 180 }
                    Slider {
                        id: sizeSlider
                        objectName: "fontSizeSlider"
                        Layout.fillWidth: true
                        from: 10
                        to: 50
                        value: dialog.controller.subtitleFontSize
                        onMoved: dialog.controller.setSubtitleFontSize(value)
                    }
                    Text {
                        text: Math.round(dialog.controller.subtitleFontSize)
                        color: "white"
                        font.pixelSize: 18
                        Layout.preferredWidth: 40
                    }
                }
                RowLayout {
                    spacing: 16
                    Text { text: "Barva písma"; color: "white"; font.pixelSize: 18; Layout.preferredWidth: 180 }
                    Rectangle {
                        objectName: "textColourSwatch"
                        width: 40; height: 40; radius: 6
                        color: dialog.controller.subtitleColor
                        border.color: Qt.rgba(1, 1, 1, 0.4)
                    }
                }
                RowLayout {
                    spacing: 16
                    Text { text: "Barva pozadí"; color: "white"; font.pixelSize: 18; Layout.preferredWidth: 180 }
                    Rectangle {
                        objectName: "backgroundColourSwatch"
                        width: 40; height: 40; radius: 6
                        color: dialog.controller.subtitleBackgroundColor
                        border.color: Qt.rgba(1, 1, 1, 0.4)
                    }
                }
                Item { Layout.fillHeight: true }
            }
        }
    }
}
