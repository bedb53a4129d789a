import QtQuick
import Lumovka.Ui
import Lumovka.Home

// The dashboard's rotating header: backdrop, veil and gradients, then the
// logo (or title), genres, overview and "Prohlédnout". Every 10 seconds the
// next title cross-fades in over one second.
Item {
    id: header
    objectName: "heroHeader"

    property HeroListModel heroes: null
    property bool isMobile: false
    property real windowHeight: 800
    property int currentIndex: 0
    property int rotationInterval: 10000
    readonly property var current: heroes && heroes.count > 0 ? heroes.get(currentIndex) : ({})

    height: windowHeight * (isMobile ? 0.6 : 0.85)

    // "Obnovit" beside "Prohlédnout" asks the page to load again.
    signal refreshRequested()

    function advance() {
        if (!heroes || heroes.count === 0)
            return
        currentIndex = (currentIndex + 1) % heroes.count
    }
    function openCurrent() {
        if (current.tmdbId === undefined)
            return
        Ui.hapticLight()
        Navigation.open(current.type === "movie" ? "/movie" : "/series", { tmdbId: current.tmdbId })
    }

    // A refresh may bring fewer titles.
    Connections {
        target: header.heroes
        function onCountChanged() {
            if (header.currentIndex >= header.heroes.count)
                header.currentIndex = 0
        }
    }

    Timer {
        interval: header.rotationInterval
        repeat: true
        running: header.heroes !== null && header.heroes.count > 0 && header.visible
        onTriggered: header.advance()
    }

    ClearLogo {
        id: logo
        type: header.current.type !== undefined ? header.current.type : ""
        tmdbId: header.current.tmdbId !== undefined ? header.current.tmdbId : 0
    }

    // Shows only while the current layer fades in: a settled layer is
    // opaque (its picture, or black under the gradients).
    Rectangle {
        anchors.fill: parent
        color: "black"
        visible: !layers.currentLayer || layers.currentLayer.opacity < 1
    }

    // One backdrop layer per title; the current one is opaque. A backdrop
    // is a screen-sized picture: only the one shown, the one fading out and
    // the next one are held. The veil and the gradients to the surface come
    // painted into the picture (one opaque picture to draw, not the picture
    // under three screen-sized translucent layers); without a picture (none,
    // loading, failed) the layer draws them over black itself.
    Repeater {
        id: layers
        readonly property Item currentLayer: count > header.currentIndex ? itemAt(header.currentIndex) : null
        model: header.heroes
        Item {
            id: layer
            required property int index
            required property var backdrop
            readonly property bool held: opacity > 0
                || (header.heroes && index === (header.currentIndex + 1) % header.heroes.count)
            // The picture in screen pixels (the interface scale is at most
            // the user's setting): the shading is painted at the size shown.
            readonly property real factor: Math.max(1, Settings.uiScale) * Math.max(1, Screen.devicePixelRatio)
            anchors.fill: parent
            opacity: index === header.currentIndex ? 1 : 0
            visible: opacity > 0
            Behavior on opacity { NumberAnimation { duration: 1000 } }
            Image {
                id: picture
                anchors.fill: parent
                source: layer.held && layer.backdrop && width > 0 && height > 0
                        ? Ui.shadedBackdrop(layer.backdrop, Theme.surface, !header.isMobile) : ""
                asynchronous: true
                sourceSize: Qt.size(Math.ceil(width * layer.factor), Math.ceil(height * layer.factor))
                // A picture asked for anew at another size stays until the
                // new one is there.
                property bool shown: false
                onStatusChanged: if (status !== Image.Loading) shown = status === Image.Ready
                visible: shown
            }
            Item {
                anchors.fill: parent
                visible: !picture.visible
                Rectangle { anchors.fill: parent; color: "black" }
                Rectangle {
                    anchors.fill: parent
                    gradient: Gradient {
                        GradientStop { position: 0.0; color: "transparent" }
                        GradientStop { position: 0.4; color: "transparent" }
                        GradientStop { position: 0.85; color: Qt.rgba(Theme.surface.r, Theme.surface.g, Theme.surface.b, 0.9) }
                        GradientStop { position: 1.0; color: Theme.surface }
                    }
                }
                Rectangle {
                    visible: !header.isMobile
                    anchors.fill: parent
                    gradient: Gradient {
                        orientation: Gradient.Horizontal
                        GradientStop { position: 0.0; color: Qt.rgba(Theme.surface.r, Theme.surface.g, Theme.surface.b, 0.9) }
                        GradientStop { position: 0.6; color: "transparent" }
                    }
                }
            }
        }
    }

    Column {
        id: block
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.leftMargin: header.isMobile ? 16 : 64
        anchors.rightMargin: header.isMobile ? 16 : 64
        anchors.bottomMargin: header.isMobile ? 40 : 100
        // The text follows the title: it fades out and in around the change.
        SequentialAnimation on opacity {
            id: textFade
            running: false
            NumberAnimation { to: 0; duration: 300 }
            NumberAnimation { to: 1; duration: 700 }
        }
        Connections {
            target: header
            function onCurrentIndexChanged() { textFade.restart() }
        }

        Item {
            id: logoBox
            objectName: "heroLogo"
            readonly property bool hasLogo: logo.url.length > 0
            readonly property bool failed: hasLogo && logoImage.status === Image.Error
            visible: hasLogo && !failed
            width: parent.width
            height: visible ? (header.isMobile ? 100 : 160) : 0
            Image {
                id: logoImage
                objectName: "heroLogoImage"
                readonly property bool vector: logo.vector
                height: parent.height
                width: Math.min(parent.width, status === Image.Ready ? implicitWidth : 200)
                anchors.horizontalCenter: header.isMobile ? parent.horizontalCenter : undefined
                source: logoBox.hasLogo ? Ui.cachedImage(logo.url) : ""
                fillMode: Image.PreserveAspectFit
                horizontalAlignment: header.isMobile ? Image.AlignHCenter : Image.AlignLeft
                asynchronous: true
                // A vector logo is drawn at the size shown.
                sourceSize.height: vector ? height : undefined
            }
        }
        PlainText {
            objectName: "heroTitle"
            visible: !logoBox.hasLogo
            width: parent.width
            text: header.current.title !== undefined ? header.current.title : ""
            color: "white"
            font.pixelSize: header.isMobile ? 32 : 56
            font.weight: Font.Black
            wrapMode: Text.WordWrap
            horizontalAlignment: header.isMobile ? Text.AlignHCenter : Text.AlignLeft
            // A drawn shadow, not a blurred layer: the title stays legible
            // over a light backdrop without an offscreen pass (and without
            // the run-time shader compiler) on the dashboard.
            style: Text.Raised
            styleColor: "#aa000000"
        }
        Item { width: 1; height: 20 }
        PlainText {
            objectName: "heroGenres"
            readonly property var genres: header.current.genres !== undefined ? header.current.genres : []
            visible: genres.length > 0
            width: parent.width
            text: genres.join(" • ")
            color: Qt.rgba(1, 1, 1, 0.8)
            font.weight: Font.Black
            font.letterSpacing: 1.1
            horizontalAlignment: header.isMobile ? Text.AlignHCenter : Text.AlignLeft
        }
        Item { width: 1; height: 16 }
        PlainText {
            visible: !header.isMobile && text.length > 0
            width: Math.min(parent.width, 700)
            text: header.current.overview !== undefined ? header.current.overview : ""
            color: Qt.rgba(1, 1, 1, 0.9)
            font.pixelSize: 18
            lineHeight: 1.5
            wrapMode: Text.WordWrap
            maximumLineCount: 3
            elide: Text.ElideRight
        }
        Item { width: 1; height: 40 }
        Row {
            anchors.horizontalCenter: header.isMobile ? parent.horizontalCenter : undefined
            spacing: 16
            FocusableItem {
                id: browse
                objectName: "heroBrowseButton"
                radius: 8
                focusScale: 1.05
                accessibleName: "Prohlédnout"
                width: browseBox.width
                height: browseBox.height
                tapAction: function() { header.openCurrent() }
                Rectangle {
                    id: browseBox
                    color: "white"
                radius: 8
                    width: browseRow.implicitWidth + 40
                    height: browseRow.implicitHeight + 20
                    Row {
                        id: browseRow
                        anchors.centerIn: parent
                        spacing: 8
                        AppIcon {
                            anchors.verticalCenter: parent.verticalCenter
                            name: "play_arrow"
                            color: "black"
                            size: header.isMobile ? 24 : 32
                        }
                        PlainText {
                            anchors.verticalCenter: parent.verticalCenter
                            text: "Prohlédnout"
                            color: "black"
                            font.bold: true
                            font.pixelSize: header.isMobile ? 18 : 20
                        }
                    }
                }
            }
            RoundIconButton {
                objectName: "heroRefresh"
                anchors.verticalCenter: parent.verticalCenter
                iconName: "sync"
                label: "Obnovit"
                toolTip: "Obnovit"
                tapAction: function() { header.refreshRequested() }
            }
        }
    }
}
