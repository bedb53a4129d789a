import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Lumovka.Ui
import Lumovka.Playback

// Channel, programme and zapping controls over a live channel.
Item {
    id: overlay
    required property PlayerController controller
    required property Item videoSource
    readonly property ChannelZapper zapper: controller.zapper
    readonly property bool hasProgramme: zapper.hasProgramme
    signal openTracks()
    signal leave()

    // Drawn only once the channel shows a picture (black before).
    ShaderEffectSource {
        anchors.fill: parent
        // The software scene graph draws the layer at full size (no blur):
        // there it would only draw the video a second time.
        visible: overlay.controller.pictureShown && GraphicsInfo.api !== GraphicsInfo.Software
        sourceItem: overlay.videoSource
        textureSize: Qt.size(Math.max(1, overlay.width / 32), Math.max(1, overlay.height / 32))
        smooth: true
        live: visible
        opacity: 0.8
    }
    Rectangle {
        anchors.fill: parent
        gradient: Gradient {
            GradientStop { position: 0.0; color: Qt.rgba(0, 0, 0, 0.7) }
            GradientStop { position: 0.35; color: Qt.rgba(0, 0, 0, 0.25) }
            GradientStop { position: 0.65; color: Qt.rgba(0, 0, 0, 0.25) }
            GradientStop { position: 1.0; color: Qt.rgba(0, 0, 0, 0.8) }
        }
    }

    // Channel and programme on air.
    RowLayout {
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.margins: 40
        spacing: 20
        Rectangle {
            Layout.preferredWidth: 80
            Layout.preferredHeight: 80
            radius: 12
            color: Qt.rgba(1, 1, 1, 0.1)
            Image {
                id: logo
                anchors.fill: parent
                anchors.margins: 6
                source: overlay.controller.currentLogo
                fillMode: Image.PreserveAspectFit
                asynchronous: true
                visible: overlay.controller.currentLogo !== "" && status !== Image.Error
            }
            PlayerIcon {
                anchors.centerIn: parent
                width: 44
                height: 44
                name: "tv"
                visible: !logo.visible
            }
        }
        ColumnLayout {
            spacing: 4
            Text {
                objectName: "channelName"
                text: overlay.controller.currentTitle.toUpperCase()
                Accessible.role: Accessible.StaticText
                Accessible.name: overlay.controller.currentTitle
                textFormat: Text.PlainText
                color: "white"
                font.pixelSize: 30
                font.bold: true
            }
            Text {
                objectName: "programmeLine"
                visible: overlay.hasProgramme
                text: "Právě běží: " + overlay.zapper.programmeTitle
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                textFormat: Text.PlainText
                color: Qt.rgba(1, 1, 1, 0.85)
                font.pixelSize: 18
            }
        }
    }

    // Audio and close.
    Row {
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 40
        spacing: 12
        OverlayAction {
            objectName: "audioAction"
            text: "Audio"
            iconName: "audio"
            anchors.verticalCenter: parent.verticalCenter
            onClicked: overlay.openTracks()
        }
        CircleButton {
            objectName: "closeButton"
            iconName: "close"
            accessibleName: "Zavřít"
            diameter: 48
            onClicked: overlay.leave()
        }
    }

    // Zapping and play/pause.
    Row {
        anchors.centerIn: parent
        spacing: 40
        ZapAction {
            objectName: "previousChannel"
            text: "Předchozí"
            iconName: "up"
            anchors.verticalCenter: parent.verticalCenter
            enabled: overlay.zapper.hasPrevious
            onActivated: overlay.controller.switchChannel(overlay.zapper.currentIndex - 1)
        }
        CircleButton {
            objectName: "playButton"
            anchors.verticalCenter: parent.verticalCenter
            iconName: overlay.controller.playing ? "pause" : "play"
            accessibleName: overlay.controller.playing ? "Pozastavit" : "Přehrát"
            diameter: 104
            onClicked: overlay.controller.togglePlayPause()
        }
        ZapAction {
            objectName: "nextChannel"
            text: "Následující"
            iconName: "down"
            anchors.verticalCenter: parent.verticalCenter
            enabled: overlay.zapper.hasNext
            onActivated: overlay.controller.switchChannel(overlay.zapper.currentIndex + 1)
        }
    }

    // The programme's time line and description.
    ColumnLayout {
        visible: overlay.hasProgramme
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 40
        spacing: 10
        RowLayout {
            Layout.fillWidth: true
            spacing: 16
            Text {
                objectName: "programmeStart"
                text: overlay.hasProgramme ? overlay.controller.formatClock(overlay.zapper.programmeStart) : ""
                color: "white"
                font.pixelSize: 16
            }
            Rectangle {
                Layout.fillWidth: true
                height: 6
                radius: 3
                color: Qt.rgba(1, 1, 1, 0.25)
                Rectangle {
                    width: parent.width * Math.max(0, Math.min(1, overlay.zapper.programmeProgress))
                    height: parent.height
                    radius: 3
                    color: Theme.primary
                }
            }
            Text {
                objectName: "programmeEnd"
                text: overlay.hasProgramme ? overlay.controller.formatClock(overlay.zapper.programmeEnd) : ""
                color: "white"
                font.pixelSize: 16
            }
        }
        Text {
            visible: overlay.zapper.programmeDescription !== ""
            text: overlay.zapper.programmeDescription
            textFormat: Text.PlainText
            color: Qt.rgba(1, 1, 1, 0.75)
            font.pixelSize: 16
            wrapMode: Text.WordWrap
            maximumLineCount: 2
            elide: Text.ElideRight
            Layout.fillWidth: true
        }
    }
}
