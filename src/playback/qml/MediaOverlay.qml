import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Lumovka.Ui
import Lumovka.Playback

// Information and controls over a film, an episode or a file. Its buttons
// and the seek bar are one traversal group for keyboards and remotes: Up
// from the seek bar reaches the actions, then the middle row, then the back
// arrow; Left and Right move along a row (on the seek bar they seek).
// Every key among the buttons keeps the overlay up as a pointer movement
// does.
FocusTraversal {
    id: overlay
    required property PlayerController controller
    required property Item videoSource
    // Where the keys go when the focused control disappears (buffering).
    property Item focusHome: null
    readonly property playbackRequest request: controller.request
    signal openTracks()
    signal openChapters()
    signal leave()

    // The way in from the player's own keys: the seek bar, and with Up the
    // control above it.
    function enter(key) {
        if (seekBar.visible)
            seekBar.forceActiveFocus()
        if (key === Qt.Key_Up || !seekBar.visible)
            FocusNav.move(overlay, FocusNav.Up)
    }
    function activity(item, event) {
        if (!item.handlingRelease)
            overlay.controller.pointerMoved()
        return false
    }

    // Blurred, darkened picture behind the controls: the video sampled at a
    // fraction of its size and scaled back up. While the video is still
    // black (opening, zapping) the extra pass would only draw black.
    ShaderEffectSource {
        objectName: "videoBlur"
        anchors.fill: parent
        // The software scene graph draws the layer at full size (no blur):
        // there it would only draw the video a second time.
        visible: overlay.controller.pictureShown && GraphicsInfo.api !== GraphicsInfo.Software
        sourceItem: overlay.videoSource
        textureSize: Qt.size(Math.max(1, overlay.width / 40), Math.max(1, overlay.height / 40))
        smooth: true
        live: visible
        hideSource: false
        opacity: 0.9
    }
    Rectangle {
        anchors.fill: parent
        gradient: Gradient {
            GradientStop { position: 0.0; color: Qt.rgba(0, 0, 0, 0.85) }
            GradientStop { position: 0.3; color: Qt.rgba(0, 0, 0, 0.45) }
            GradientStop { position: 0.65; color: Qt.rgba(0, 0, 0, 0.5) }
            GradientStop { position: 1.0; color: Qt.rgba(0, 0, 0, 0.92) }
        }
    }

    CircleButton {
        objectName: "backButton"
        keyHook: overlay.activity
        iconName: "back"
        accessibleName: "Zpět"
        diameter: 52
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.margins: 32
        onClicked: overlay.leave()
    }

    Row {
        id: centre
        anchors.centerIn: parent
        spacing: 48
        CircleButton {
            objectName: "rewindButton"
            keyHook: overlay.activity
            anchors.verticalCenter: parent.verticalCenter
            iconName: "rewind"
            accessibleName: "Přetočit o 10 sekund zpět"
            caption: "10"
            diameter: 72
            onClicked: overlay.controller.skipBy(-10)
        }
        CircleButton {
            objectName: "playButton"
            keyHook: overlay.activity
            anchors.verticalCenter: parent.verticalCenter
            iconName: overlay.controller.completed ? "replay" : (overlay.controller.playing ? "pause" : "play")
            accessibleName: overlay.controller.completed ? "Přehrát znovu" : (overlay.controller.playing ? "Pozastavit" : "Přehrát")
            diameter: 112
            fill: Qt.rgba(1, 1, 1, hovered ? 0.32 : 0.2)
            onClicked: overlay.controller.playButton()
        }
        CircleButton {
            objectName: "forwardButton"
            keyHook: overlay.activity
            anchors.verticalCenter: parent.verticalCenter
            iconName: "forward"
            accessibleName: "Přetočit o 30 sekund vpřed"
            caption: "30"
            diameter: 72
            onClicked: overlay.controller.skipBy(30)
        }
    }

    BusyIndicator {
        objectName: "bufferingSpinner"
        visible: overlay.controller.buffering
        running: visible
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.top: centre.bottom
        anchors.topMargin: 32
        width: 72
        height: 72
        contentItem: Item {
            RotationAnimator on rotation {
                running: overlay.controller.buffering
                from: 0; to: 360; duration: 900; loops: Animation.Infinite
            }
            Rectangle {
                anchors.fill: parent
                radius: width / 2
                color: "transparent"
                border.width: 6
                border.color: Qt.rgba(Theme.primary.r, Theme.primary.g, Theme.primary.b, 0.25)
            }
            Rectangle {
                width: 14; height: 14; radius: 7
                color: Theme.primary
                anchors.horizontalCenter: parent.horizontalCenter
                y: -1
            }
        }
    }

    ColumnLayout {
        id: bottomBlock
        visible: !overlay.controller.buffering
        onVisibleChanged: if (!visible && overlay.activeFocus && overlay.focusHome) overlay.focusHome.forceActiveFocus()
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.leftMargin: 48
        anchors.rightMargin: 48
        anchors.bottomMargin: 24
        spacing: 16

        // On a narrow window the actions take a line of their own under the
        // poster and title, so the title keeps its width.
        GridLayout {
            id: infoRow
            readonly property bool narrow: overlay.width < 800
            Layout.fillWidth: true
            columns: narrow ? 2 : 3
            columnSpacing: 24
            rowSpacing: 16
            Image {
                id: poster
                objectName: "poster"
                visible: overlay.request.posterUrl !== "" && status !== Image.Error
                source: overlay.request.posterUrl
                Layout.preferredHeight: Math.min(180, overlay.height * 0.25)
                Layout.preferredWidth: Layout.preferredHeight * 2 / 3
                fillMode: Image.PreserveAspectCrop
                asynchronous: true
                Layout.alignment: Qt.AlignBottom
            }
            ColumnLayout {
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignBottom
                spacing: 6
                Image {
                    visible: overlay.request.logoUrl !== ""
                    source: overlay.request.logoUrl
                    Layout.preferredHeight: 72
                    Layout.maximumWidth: 360
                    fillMode: Image.PreserveAspectFit
                    asynchronous: true
                }
                Text {
                    objectName: "titleText"
                    visible: overlay.request.logoUrl === ""
                    Accessible.role: Accessible.StaticText
                    Accessible.name: overlay.controller.currentTitle
                    text: overlay.controller.currentTitle.toUpperCase()
                    textFormat: Text.PlainText
                    color: "white"
                    font.pixelSize: infoRow.narrow ? 26 : 34
                    font.bold: true
                    font.letterSpacing: 1
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                    Layout.fillWidth: true
                }
                Text {
                    objectName: "episodeLine"
                    visible: overlay.request.seasonNumber >= 0 && overlay.request.episodeNumber >= 0
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                    text: "S" + overlay.request.seasonNumber + " : E" + overlay.request.episodeNumber
                          + " \"" + overlay.request.episodeTitle + "\""
                    textFormat: Text.PlainText
                    color: Qt.rgba(1, 1, 1, 0.9)
                    font.pixelSize: 20
                    Layout.fillWidth: true
                    elide: Text.ElideRight
                }
                Text {
                    visible: overlay.request.overview !== ""
                    text: overlay.request.overview
                    textFormat: Text.PlainText
                    color: Qt.rgba(1, 1, 1, 0.75)
                    font.pixelSize: 16
                    wrapMode: Text.WordWrap
                    maximumLineCount: 3
                    elide: Text.ElideRight
                    Layout.fillWidth: true
                    Layout.maximumWidth: 900
                }
            }
            RowLayout {
                Layout.alignment: infoRow.narrow ? Qt.AlignRight : Qt.AlignBottom
                Layout.columnSpan: infoRow.narrow ? 2 : 1
                spacing: 12
                OverlayAction {
                    objectName: "chaptersAction"
                    keyHook: overlay.activity
                    visible: overlay.controller.chapters.count > 0
                    text: "Kapitoly"
                    iconName: "chapters"
                    onClicked: overlay.openChapters()
                }
                OverlayAction {
                    objectName: "tracksAction"
                    keyHook: overlay.activity
                    text: "Audio/Titulky"
                    iconName: "subtitles"
                    onClicked: overlay.openTracks()
                }
            }
        }

        SeekBar {
            id: seekBar
            objectName: "seekBar"
            Layout.fillWidth: true
            controller: overlay.controller
        }
    }
}
