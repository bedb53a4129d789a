import QtQuick
import QtQuick.Controls.Basic
import Lumovka.Ui
import Lumovka.Playback

// The full-window player page. Give it a PlaybackRequest; it emits closed()
// when the user leaves and, when it is the navigator's top page, goes back.
FocusScope {
    id: root
    objectName: "playerScreen"

    required property playbackRequest request
    readonly property alias controller: ctl
    signal closed()

    focus: true

    PlayerController {
        id: ctl
        request: root.request
        videoHost: videoHost
        onLeaveRequested: {
            root.closed()
            if (Navigation.isCurrent(root))
                Navigation.back()
        }
    }

    readonly property bool overlayPresent: !ctl.playing || ctl.buffering || ctl.completed || ctl.controlsVisible
    readonly property bool overlayPassThrough: ctl.playing && !ctl.buffering && !ctl.completed

    Component.onCompleted: {
        ctl.start()
        root.forceActiveFocus()
    }
    Component.onDestruction: ctl.teardown()

    // Up and Down do nothing for the film itself: they bring the overlay up
    // and step into its controls (a remote's way to the tracks and chapters).
    Keys.onPressed: event => {
        if (!ctl.request.isLive && (event.key === Qt.Key_Up || event.key === Qt.Key_Down)) {
            ctl.pointerMoved()
            if (overlayLoader.item)
                overlayLoader.item.enter(event.key)
            event.accepted = true
            return
        }
        event.accepted = ctl.keyPressed(event.key, event.isAutoRepeat)
    }
    Keys.onReleased: event => { ctl.keyReleased(event.key, event.isAutoRepeat) }

    // Black until the engine's software surface (which draws its own black
    // around the picture) is in the host: one full-window layer, not two.
    Rectangle {
        anchors.fill: parent
        color: "black"
        visible: !ctl.surfaceOpaque
    }

    // The video surface of the shared engine is placed in here.
    Item {
        id: videoHost
        objectName: "videoHost"
        anchors.fill: parent
    }

    SubtitleView {
        objectName: "subtitleView"
        anchors.fill: parent
        controller: ctl
    }

    // The standard control layer under the overlay: a click toggles
    // playback, a double click toggles full screen; pointer movement shows
    // the overlay and the pointer.
    MouseArea {
        id: controlLayer
        anchors.fill: parent
        hoverEnabled: true
        acceptedButtons: Qt.LeftButton
        cursorShape: ctl.controlsVisible ? Qt.ArrowCursor : Qt.BlankCursor
        onPositionChanged: ctl.pointerMoved()
        onClicked: { ctl.pointerMoved(); ctl.togglePlayPause() }
        onDoubleClicked: {
            const w = root.Window.window
            if (w)
                w.visibility = w.visibility === Window.FullScreen ? Window.Windowed : Window.FullScreen
        }
    }

    // While playing, the overlay lets the pointer through to the control
    // layer (except on its own buttons); otherwise it keeps the pointer.
    MouseArea {
        objectName: "overlayBlocker"
        anchors.fill: parent
        visible: root.overlayPresent && !root.overlayPassThrough
        hoverEnabled: true
        onPositionChanged: ctl.pointerMoved()
        cursorShape: ctl.controlsVisible ? Qt.ArrowCursor : Qt.BlankCursor
    }

    Loader {
        id: overlayLoader
        objectName: "overlay"
        anchors.fill: parent
        active: root.overlayPresent
        sourceComponent: ctl.request.isLive ? liveOverlay : mediaOverlay
        opacity: active ? 1 : 0
    }

    Component {
        id: mediaOverlay
        MediaOverlay {
            controller: ctl
            videoSource: videoHost
            focusHome: root
            onOpenTracks: trackDialog.open()
            onOpenChapters: chaptersDialog.open()
            onLeave: ctl.requestLeave()
        }
    }
    Component {
        id: liveOverlay
        LiveOverlay {
            controller: ctl
            videoSource: videoHost
            onOpenTracks: trackDialog.open()
            onLeave: ctl.requestLeave()
        }
    }

    IntroSkipButton {
        id: introButton
        objectName: "introSkipButton"
        visible: !ctl.request.isLive && ctl.introChapterIndex >= 0 && !ctl.buffering && !ctl.completed
        anchors.right: parent.right
        anchors.rightMargin: 48
        anchors.bottom: parent.bottom
        anchors.bottomMargin: ctl.controlsVisible ? 220 : 120
        onActivated: ctl.skipIntro()
    }

    BusyIndicator {
        objectName: "loadingSpinner"
        anchors.centerIn: parent
        running: ctl.loading
        visible: ctl.loading
    }

    Rectangle {
        objectName: "errorBox"
        visible: ctl.errorText !== ""
        anchors.centerIn: parent
        width: Math.min(parent.width - 64, errorLabel.implicitWidth + 48)
        height: errorLabel.implicitHeight + 32
        radius: 10
        color: Qt.rgba(0, 0, 0, 0.8)
        Text {
            id: errorLabel
            objectName: "errorText"
            anchors.centerIn: parent
            width: Math.min(implicitWidth, root.width - 112)
            text: ctl.errorText
            textFormat: Text.PlainText
            color: Theme.error
            font.pixelSize: 18
            wrapMode: Text.WordWrap
            horizontalAlignment: Text.AlignHCenter
        }
    }

    TrackDialog {
        id: trackDialog
        objectName: "trackDialog"
        controller: ctl
    }

    ChaptersDialog {
        id: chaptersDialog
        objectName: "chaptersDialog"
        controller: ctl
    }
}
