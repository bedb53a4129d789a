import QtQuick
import QtQuick.Controls.Basic
import Lumovka.Playback

// The full-window player page. Give it the inputs as properties; it emits
// closed() when the user leaves (the navigator then pops it).
FocusScope {
    id: root
    objectName: "playerScreen"

    property string url
    property string title
    property string logoUrl
    property string showTitle
    property int seasonNumber: -1
    property int episodeNumber: -1
    property string episodeTitle
    property double movieTmdbId: 0
    property double showTmdbId: 0
    property int startPosition: 0
    property string posterUrl
    property string overview
    property var traktIds: ({})
    property bool isLive: false
    property var channels: []
    property int channelIndex: 0
    property color accent: "#E53935"

    readonly property alias controller: ctl
    signal closed()

    focus: true

    PlayerController {
        id: ctl
        url: root.url
        title: root.title
        logoUrl: root.logoUrl
        showTitle: root.showTitle
        seasonNumber: root.seasonNumber
        episodeNumber: root.episodeNumber
        episodeTitle: root.episodeTitle
        movieTmdbId: root.movieTmdbId
        showTmdbId: root.showTmdbId
        startPosition: root.startPosition
        posterUrl: root.posterUrl
        overview: root.overview
        traktIds: root.traktIds
        isLive: root.isLive
        channels: root.channels
        channelIndex: root.channelIndex
        videoHost: videoHost
        onLeaveRequested: root.closed()
    }

    readonly property bool overlayPresent: !ctl.playing || ctl.buffering || ctl.completed || ctl.controlsVisible
    readonly property bool overlayPassThrough: ctl.playing && !ctl.buffering && !ctl.completed

    Component.onCompleted: {
        ctl.start()
        root.forceActiveFocus()
    }
    Component.onDestruction: ctl.teardown()

    Keys.onPressed: event => { event.accepted = ctl.keyPressed(event.key, event.isAutoRepeat) }
    Keys.onReleased: event => { ctl.keyReleased(event.key, event.isAutoRepeat) }

    Rectangle {
        anchors.fill: parent
        color: "black"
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
        sourceComponent: root.isLive ? liveOverlay : mediaOverlay
        opacity: active ? 1 : 0
    }

    Component {
        id: mediaOverlay
        MediaOverlay {
            controller: ctl
            videoSource: videoHost
            accent: root.accent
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
            accent: root.accent
            onOpenTracks: trackDialog.open()
            onLeave: ctl.requestLeave()
        }
    }

    IntroSkipButton {
        id: introButton
        objectName: "introSkipButton"
        visible: !root.isLive && ctl.introChapterIndex >= 0 && !ctl.buffering && !ctl.completed
        accent: root.accent
        anchors.right: parent.right
        anchors.rightMargin: 48
        anchors.bottom: parent.bottom
        anchors.bottomMargin: ctl.controlsVisible ? 220 : 120
        onClicked: ctl.skipIntro()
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
            color: "#FF5252"
            font.pixelSize: 18
            wrapMode: Text.WordWrap
            horizontalAlignment: Text.AlignHCenter
        }
    }

    TrackDialog {
        id: trackDialog
        objectName: "trackDialog"
        parent: root
        controller: ctl
        accent: root.accent
        onSelected: selection => ctl.applyTrackSelection(selection)
        onClosed: root.forceActiveFocus()
    }

    ChaptersDialog {
        id: chaptersDialog
        objectName: "chaptersDialog"
        parent: root
        controller: ctl
        accent: root.accent
        onChosen: index => ctl.selectChapter(index)
        onClosed: root.forceActiveFocus()
    }
}
