import QtQuick
import QtQuick.Controls
import Lumovka.Ui
import Lumovka.Media

// A landscape episode card: the still (or a grey box with a TV icon), a
// gradient with the "E<n>" badge, name and two lines of overview, the
// status badge with the menu button at the top right, and the full
// overview over the card once the pointer has rested 150 ms on its bottom.
// Enter plays; the menu opens from its button, a long press (pointer or
// Enter held for half a second) or the context-menu key.
FocusableItem {
    id: card
    property int episodeNumber: 0
    property string name: ""
    property string overview: ""
    property string stillUrl: ""
    property bool watched: false
    property real progress: 0
    property int textSize: 13
    property int iconSize: 48
    property color accent: Theme.primary
    readonly property bool hasOverview: overview.length > 0
    property bool bottomHover: false
    property bool overlayHover: false
    readonly property bool overlayShown: hasOverview && (bottomHover || overlayHover)
    readonly property alias menu: menu
    property bool enterHeld: false

    signal playRequested()
    signal markRequested()
    signal unmarkRequested()

    radius: 14
    focusScale: 1.05
    focusColor: accent
    accessibleName: "E" + episodeNumber + " " + name
    tapAction: function() { card.playRequested() }
    longPressAction: function() { card.openMenu() }

    function openMenu() {
        menu.openAt(card, card.width - menu.width - 8, 40)
    }
    function openMenuBelowButton() {
        const p = menuButton.mapToItem(card, 0, menuButton.height)
        menu.openAt(card, p.x + menuButton.width - menu.width, p.y + 4)
    }

    // Enter held for 500 ms opens the menu instead of playing; the context
    // menu key opens it at once.
    Timer {
        id: holdTimer
        interval: 500
        onTriggered: card.openMenu()
    }
    keyHook: function(item, event) {
        const release = card.handlingRelease
        if (event.key === Qt.Key_Menu) {
            if (!release && !event.isAutoRepeat && !menu.visible)
                card.openMenu()
            return true
        }
        if (!card.isActivationKey(event.key))
            return false
        if (event.isAutoRepeat)
            return true
        if (!release) {
            card.enterHeld = true
            holdTimer.restart()
        } else if (card.enterHeld) {
            // A release without its press (the key that chose a menu
            // entry) is ignored.
            card.enterHeld = false
            if (holdTimer.running) {
                holdTimer.stop()
                card.activate()
            }
        }
        return true
    }
    onActiveFocusChanged: if (!activeFocus) { enterHeld = false; holdTimer.stop() }

    // Rounded without a layer per card: the still comes cut to the corners
    // from the decoder and what lies over its edges is drawn rounded itself
    // (the software renderer has no masks, and on OpenGL every layer is one
    // more picture to draw and keep).
    Item {
        id: frame
        anchors.fill: parent

        Rectangle {
            anchors.fill: parent
            radius: card.radius
            color: "#424242"
            visible: card.stillUrl.length === 0 || still.status !== Image.Ready
            AppIcon {
                objectName: "stillPlaceholder"
                anchors.centerIn: parent
                name: "tv"
                size: card.iconSize
                color: "#9E9E9E"
                visible: card.stillUrl.length === 0
            }
        }
        Image {
            id: still
            objectName: "episodeStill"
            // Through the shared cache, decoded at the size shown (with room
            // for the focus zoom) and cut to the card's corners.
            readonly property real factor: Math.max(1, Settings.uiScale) * Math.max(1, Screen.devicePixelRatio) * 1.1
            readonly property size decoded: Qt.size(Math.ceil(card.width * factor), Math.ceil(card.height * factor))
            anchors.fill: parent
            visible: card.stillUrl.length > 0
            source: card.stillUrl.length > 0 && decoded.width > 0 && decoded.height > 0
                    ? Ui.cachedImage(card.stillUrl, Math.round(card.radius * factor)) : ""
            fillMode: Image.PreserveAspectCrop
            asynchronous: true
            sourceSize: decoded
        }
        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: 90
            radius: card.radius
            gradient: Gradient {
                GradientStop { position: 0.0; color: "transparent" }
                GradientStop { position: 0.4; color: Qt.rgba(0, 0, 0, 0.54) }
                GradientStop { position: 0.75; color: Qt.rgba(0, 0, 0, 0.87) }
                GradientStop { position: 1.0; color: "black" }
            }
        }
        Column {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.margins: 10
            spacing: 4
            Row {
                width: parent.width
                spacing: 8
                Rectangle {
                    width: badgeText.implicitWidth + 12
                    height: badgeText.implicitHeight + 4
                    radius: 8
                    color: Qt.rgba(0, 0, 0, 0.54)
                    anchors.verticalCenter: parent.verticalCenter
                    PlainText {
                        id: badgeText
                        anchors.centerIn: parent
                        text: "E" + card.episodeNumber
                        color: "white"
                        font.bold: true
                        font.pixelSize: card.textSize
                    }
                }
                PlainText {
                    width: parent.width - x
                    text: card.name
                    color: "white"
                    font.pixelSize: card.textSize + 1
                    font.weight: Font.DemiBold
                    elide: Text.ElideRight
                    anchors.verticalCenter: parent.verticalCenter
                }
            }
            PlainText {
                visible: card.hasOverview
                width: parent.width
                text: card.overview
                color: Qt.rgba(1, 1, 1, 0.7)
                font.pixelSize: card.textSize - 1
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
            }
        }

        // The strip along the bottom that opens the overview.
        MouseArea {
            objectName: "hoverStrip"
            visible: card.hasOverview
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: 40
            hoverEnabled: true
            acceptedButtons: Qt.NoButton
            onEntered: {
                leaveTimer.stop()
                hoverTimer.restart()
            }
            // The overlay that opens over the strip takes the pointer, and
            // its entry may come a frame after this exit: the overview
            // closes only when the overlay has not taken over by then.
            onExited: {
                hoverTimer.stop()
                leaveTimer.restart()
            }
        }
        Timer {
            id: hoverTimer
            interval: 150
            onTriggered: card.bottomHover = true
        }
        Timer {
            id: leaveTimer
            interval: 250
            onTriggered: if (!card.overlayHover) card.bottomHover = false
        }

        Rectangle {
            objectName: "overviewOverlay"
            anchors.fill: parent
            visible: card.overlayShown
            radius: card.radius
            color: Qt.rgba(0, 0, 0, 0.87)
            opacity: 0.95
            MouseArea {
                anchors.fill: parent
                hoverEnabled: true
                acceptedButtons: Qt.LeftButton
                onEntered: card.overlayHover = true
                // The overlay covers the card: leaving it leaves the card.
                onExited: {
                    card.overlayHover = false
                    card.bottomHover = false
                }
                onClicked: card.activate()
            }
            Column {
                anchors.fill: parent
                anchors.margins: 18
                spacing: 12
                PlainText {
                    id: overlayTitle
                    width: parent.width
                    text: card.name
                    color: "white"
                    font.bold: true
                    font.pixelSize: 18
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                }
                Flickable {
                    width: parent.width
                    height: parent.height - overlayTitle.height - 12
                    contentHeight: overlayText.implicitHeight
                    clip: true
                    boundsBehavior: Flickable.StopAtBounds
                    PlainText {
                        id: overlayText
                        width: parent.width
                        text: card.overview
                        color: "white"
                        font.pixelSize: 14
                        wrapMode: Text.Wrap
                    }
                }
            }
        }

        // Status badge and the menu button.
        Row {
            anchors.top: parent.top
            anchors.right: parent.right
            anchors.margins: 8
            spacing: 4
            Item {
                width: statusBadge.width
                height: 30
                AppIcon {
                    objectName: "watchedMark"
                    visible: card.watched
                    name: "check_circle"
                    color: "#4CAF50"
                    size: 24
                    anchors.centerIn: parent
                }
                Rectangle {
                    visible: !card.watched && card.progress > 0
                    width: percentText.implicitWidth + 14
                    height: 24
                    radius: 12
                    color: Qt.rgba(0.13, 0.59, 0.95, 0.9)
                    anchors.centerIn: parent
                    PlainText {
                        id: percentText
                        objectName: "progressBadge"
                        anchors.centerIn: parent
                        text: card.progress > 0 ? MediaFormat.percentText(card.progress) : ""
                        color: "white"
                        font.bold: true
                        font.pixelSize: 12
                    }
                }
                AppIcon {
                    objectName: "moreMark"
                    visible: !card.watched && card.progress <= 0
                    name: "more_horiz"
                    color: Qt.rgba(1, 1, 1, 0.7)
                    size: 20
                    anchors.centerIn: parent
                }
                // Width of whichever badge is shown.
                Item {
                    id: statusBadge
                    width: card.watched ? 24 : (card.progress > 0 ? percentText.implicitWidth + 14 : 20)
                }
            }
            Rectangle {
                id: menuButton
                objectName: "episodeMenuButton"
                width: 30
                height: 30
                radius: 15
                color: menuMouse.containsMouse ? Qt.rgba(0, 0, 0, 0.75) : Qt.rgba(0, 0, 0, 0.54)
                Behavior on color { ColorAnimation { duration: 200 } }
                AppIcon { anchors.centerIn: parent; name: "more_vert"; color: "white"; size: 18 }
                Accessible.role: Accessible.Button
                Accessible.name: "Nabídka epizody"
                Accessible.onPressAction: card.openMenuBelowButton()
                MouseArea {
                    id: menuMouse
                    anchors.fill: parent
                    hoverEnabled: true
                    onClicked: card.openMenuBelowButton()
                }
            }
        }
    }

    EpisodeMenu {
        id: menu
        watched: card.watched
        onMarkRequested: card.markRequested()
        onUnmarkRequested: card.unmarkRequested()
    }
}
