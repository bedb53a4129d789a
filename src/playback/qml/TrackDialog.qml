import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Lumovka.Ui
import Lumovka.Playback

// Audio track, subtitle track and subtitle style. Choosing a track applies
// it and closes the dialog.
ModalDialog {
    id: dialog
    required property PlayerController controller
    property int currentTab: 0

    contentWidth: Math.max(320, Math.min(width * 0.8, width - 64) - 48)

    function choose(audio, subtitle) {
        close()
        controller.selectTracks(audio, subtitle)
    }

    Column {
        width: dialog.contentWidth
        spacing: 16

        Row {
            id: tabs
            objectName: "trackTabs"
            spacing: 8
            Repeater {
                model: ListModel {
                    ListElement { label: "Zvuk"; icon: "audio" }
                    ListElement { label: "Titulky"; icon: "subtitles" }
                    ListElement { label: "Nastavení"; icon: "settings" }
                }
                delegate: FocusableItem {
                    id: tab
                    required property int index
                    required property string label
                    required property string icon
                    readonly property bool current: dialog.currentTab === index
                    width: tabRow.implicitWidth + 32
                    height: 52
                    radius: 8
                    focusScale: 1.0
                    Accessible.name: label
                    Accessible.role: Accessible.PageTab
                    tapAction: function() { dialog.currentTab = tab.index }
                    Rectangle {
                        anchors.fill: parent
                        radius: tab.radius
                        color: tab.current ? Qt.rgba(1, 1, 1, 0.08) : "transparent"
                        Rectangle {
                            anchors.bottom: parent.bottom
                            width: parent.width
                            height: 3
                            color: tab.current ? Theme.primary : "transparent"
                        }
                    }
                    Row {
                        id: tabRow
                        anchors.centerIn: parent
                        spacing: 8
                        PlayerIcon { name: tab.icon; width: 22; height: 22; anchors.verticalCenter: parent.verticalCenter }
                        Text {
                            text: tab.label
                            color: Theme.onSurface
                            font.pixelSize: 17
                            font.bold: tab.current
                            anchors.verticalCenter: parent.verticalCenter
                        }
                    }
                }
            }
        }

        StackLayout {
            width: parent.width
            height: Math.max(160, dialog.height * 0.8 - 200)
            currentIndex: dialog.currentTab

            // Zvuk
            Column {
                spacing: 8
                Text { text: "Zvuková stopa"; color: Theme.onSurface; font.pixelSize: 20; font.bold: true }
                ListView {
                    objectName: "audioList"
                    width: parent.width
                    height: parent.height - 40
                    clip: true
                    model: dialog.controller.audioTracks
                    delegate: TrackChoice {
                        required property int trackIndex
                        required property string name
                        width: ListView.view.width
                        text: name
                        selected: trackIndex === dialog.controller.markedAudioIndex
                        tapAction: function() { dialog.choose(trackIndex, dialog.controller.selectedSubtitleIndex) }
                    }
                }
            }

            // Titulky
            Column {
                spacing: 8
                Text { text: "Titulky"; color: Theme.onSurface; font.pixelSize: 20; font.bold: true }
                TrackChoice {
                    objectName: "noSubtitles"
                    width: parent.width
                    text: "Žádné titulky"
                    selected: dialog.controller.markedSubtitleIndex === -1
                    tapAction: function() { dialog.choose(dialog.controller.selectedAudioIndex, -1) }
                }
                ListView {
                    objectName: "subtitleList"
                    width: parent.width
                    height: parent.height - 100
                    clip: true
                    model: dialog.controller.subtitleTracks
                    delegate: TrackChoice {
                        required property int trackIndex
                        required property string name
                        width: ListView.view.width
                        text: name
                        selected: trackIndex === dialog.controller.markedSubtitleIndex
                        tapAction: function() { dialog.choose(dialog.controller.selectedAudioIndex, trackIndex) }
                    }
                }
            }

            // Nastavení
            Column {
                spacing: 20
                Row {
                    spacing: 16
                    width: parent.width
                    Text {
                        text: "Velikost písma"; color: Theme.onSurface; font.pixelSize: 18; width: 180
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    // Left and Right change the size by one while focused.
                    FocusableItem {
                        id: sizeControl
                        width: parent.width - 180 - 40 - 32
                        height: 40
                        radius: 8
                        focusScale: 1.0
                        Accessible.name: "Velikost písma"
                        Accessible.role: Accessible.Slider
                        function step(delta) {
                            const size = Math.round(dialog.controller.subtitleFontSize) + delta
                            dialog.controller.setSubtitleFontSize(Math.max(10, Math.min(50, size)))
                        }
                        Keys.onLeftPressed: step(-1)
                        Keys.onRightPressed: step(1)
                        Slider {
                            id: sizeSlider
                            objectName: "fontSizeSlider"
                            anchors.fill: parent
                            from: 10
                            to: 50
                            focusPolicy: Qt.NoFocus
                            value: dialog.controller.subtitleFontSize
                            onMoved: dialog.controller.setSubtitleFontSize(value)
                        }
                    }
                    Text {
                        text: Math.round(dialog.controller.subtitleFontSize)
                        color: Theme.onSurface
                        font.pixelSize: 18
                        width: 40
                        anchors.verticalCenter: parent.verticalCenter
                    }
                }
                Row {
                    spacing: 16
                    Text { text: "Barva písma"; color: Theme.onSurface; font.pixelSize: 18; width: 180 }
                    Rectangle {
                        objectName: "textColourSwatch"
                        width: 40; height: 40; radius: 6
                        color: dialog.controller.subtitleColor
                        border.color: Qt.rgba(1, 1, 1, 0.4)
                    }
                }
                Row {
                    spacing: 16
                    Text { text: "Barva pozadí"; color: Theme.onSurface; font.pixelSize: 18; width: 180 }
                    Rectangle {
                        objectName: "backgroundColourSwatch"
                        width: 40; height: 40; radius: 6
                        color: dialog.controller.subtitleBackgroundColor
                        border.color: Qt.rgba(1, 1, 1, 0.4)
                    }
                }
            }
        }
    }
}
