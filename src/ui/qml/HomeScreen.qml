import QtQuick
import Lumovka.Ui

// The main page after choosing a profile: four tabs ("Domů", "Live TV",
// "Knihovna", "Možnosti"), search, profile switch and information. At least
// 800 units wide: a transparent top bar over the content; narrower: an app
// bar and a bottom navigation bar. The selected tab survives layout changes.
FocusScope {
    id: home
    objectName: "homeScreen"

    property int selectedTab: 0
    readonly property bool wide: width >= 800
    readonly property var tabTitles: ["Domů", "Live TV", "Knihovna", "Možnosti"]
    // Screens of later parts register their pages here by tab number.
    property var tabPages: ({})

    property int logoTapCount: 0
    property double lastLogoTap: -1

    // Three taps, each at most 500 ms after the previous one, open the debug
    // menu while debug mode is on. `now` (ms) may be given by tests.
    function handleLogoTap(now) {
        if (!Settings.debugMode)
            return
        if (now === undefined)
            now = Date.now()
        if (lastLogoTap >= 0 && now - lastLogoTap > 500)
            logoTapCount = 0
        logoTapCount += 1
        lastLogoTap = now
        if (logoTapCount >= 3) {
            logoTapCount = 0
            if (AppShell.navigator && AppShell.navigator.currentItem === home)
                AppShell.navigator.navigateWithTransition("DebugMenuScreen.qml")
        }
    }
    function openSearch() {
        const nav = AppShell.navigator
        if (nav.hasRoute("/search"))
            nav.navigateWithTransition("/search", {})
    }
    function openProfileSwitcher() { AppShell.navigator.replaceWith("/profiles") }
    function openInfo() { AppShell.navigator.navigateWithTransition("InfoPage.qml") }

    Rectangle { anchors.fill: parent; color: "black" }

    // ---------------------------------------------------------- content area
    Item {
        id: contentArea
        objectName: "contentArea"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: home.wide ? parent.top : appBar.bottom
        anchors.bottom: home.wide ? parent.bottom : bottomNav.top
        clip: !home.wide

        property Item current: null

        function pageFor(tab) {
            const custom = home.tabPages[tab]
            if (custom)
                return custom
            return tab >= 0 && tab < 4 ? emptyPage : unknownPage
        }

        function show(tab) {
            const old = current
            const component = pageFor(tab)
            const topInset = (home.wide && tab !== 0) ? 100 : 0
            const page = component.createObject(contentArea, {
                title: home.tabTitles[tab] || "",
                isMobile: !home.wide,
                y: topInset,
                width: Qt.binding(function() { return contentArea.width }),
                height: Qt.binding(function() { return contentArea.height - topInset }),
                opacity: old && home.wide ? 0 : 1
            })
            page.objectName = "tabPage_" + tab
            current = page
            if (old) {
                if (home.wide) {
                    fadeIn.target = page
                    fadeOut.target = old
                    crossFade.restart()
                } else {
                    old.destroy()
                }
            }
        }

        ParallelAnimation {
            id: crossFade
            NumberAnimation { id: fadeIn; property: "opacity"; from: 0; to: 1; duration: 300 }
            NumberAnimation { id: fadeOut; property: "opacity"; from: 1; to: 0; duration: 300 }
            onFinished: if (fadeOut.target && fadeOut.target !== contentArea.current) fadeOut.target.destroy()
            onStarted: {}
        }

        Component { id: emptyPage; EmptyTabPage {} }
        Component {
            id: unknownPage
            EmptyTabPage { title: "Neznámá sekce" }
        }
        Component.onCompleted: show(home.selectedTab)
    }

    onSelectedTabChanged: {
        if (crossFade.running) {
            crossFade.complete()
        }
        contentArea.show(selectedTab)
    }
    onWideChanged: {
        // The content keeps its tab; only its top inset follows the layout.
        if (contentArea.current)
            contentArea.current.y = (wide && selectedTab !== 0) ? 100 : 0
    }

    // ---------------------------------------------------------------- wide bar
    Item {
        id: topBar
        objectName: "topBar"
        visible: home.wide
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        height: 96

        Rectangle {
            anchors.fill: parent
            gradient: Gradient {
                GradientStop { position: 0.0; color: Qt.rgba(0, 0, 0, 0.8) }
                GradientStop { position: 0.5; color: Qt.rgba(0, 0, 0, 0.4) }
                GradientStop { position: 1.0; color: "transparent" }
            }
        }

        Item {
            anchors.fill: parent
            anchors.leftMargin: 32
            anchors.rightMargin: 32

            Row {
                id: brand
                anchors.left: parent.left
                anchors.verticalCenter: parent.verticalCenter
                spacing: 12
                Image {
                    objectName: "logo"
                    width: 44
                    height: 44
                    source: "../assets/icon/icon_rounded.svg"
                    sourceSize: Qt.size(88, 88)
                    MouseArea { anchors.fill: parent; onClicked: home.handleLogoTap() }
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: "Lumovka"
                    color: "white"
                    font.pixelSize: 22
                    font.weight: Font.Black
                    font.letterSpacing: 1.2
                }
            }

            Row {
                id: tabs
                anchors.horizontalCenter: parent.horizontalCenter
                anchors.verticalCenter: parent.verticalCenter
                spacing: 24
                Repeater {
                    model: home.tabTitles
                    delegate: FocusableItem {
                        required property int index
                        required property string modelData
                        objectName: "tab_" + index
                        focusScale: 1.1
                        radius: 20
                        width: tabLabel.implicitWidth + 40
                        height: 44
                        tapAction: function() { home.selectedTab = index }
                        Rectangle {
                            anchors.fill: parent
                            radius: 24
                            color: home.selectedTab === index ? Qt.rgba(1, 1, 1, 0.2) : "transparent"
                        }
                        Text {
                            id: tabLabel
                            anchors.centerIn: parent
                            text: modelData
                            color: "white"
                            font.pixelSize: 18
                            font.weight: home.selectedTab === index ? Font.Black : Font.Medium
                        }
                    }
                }
            }

            Row {
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                spacing: 8
                CastButton { iconColor: "white"; anchors.verticalCenter: parent.verticalCenter }
                RoundIconButton {
                    objectName: "searchButton"
                    iconName: "search"
                    tapAction: function() { home.openSearch() }
                }
                FocusableItem {
                    objectName: "profileButton"
                    width: 48
                    height: 48
                    radius: 50
                    tapAction: function() { home.openProfileSwitcher() }
                    ProfileAvatar { anchors.centerIn: parent; avatarRadius: 14; letterSize: 12 }
                }
                RoundIconButton {
                    objectName: "infoButton"
                    iconName: "info"
                    tapAction: function() { home.openInfo() }
                }
            }
        }
    }

    // ------------------------------------------------------------ compact bars
    Rectangle {
        id: appBar
        objectName: "appBar"
        visible: !home.wide
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        height: home.wide ? 0 : 56
        color: "black"
        Image {
            objectName: "compactLogo"
            anchors.left: parent.left
            anchors.leftMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            width: 36
            height: 36
            source: "../assets/icon/icon_rounded.svg"
            sourceSize: Qt.size(72, 72)
            MouseArea { anchors.fill: parent; onClicked: home.handleLogoTap() }
        }
        Row {
            anchors.right: parent.right
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            spacing: 4
            CastButton { iconColor: "white"; anchors.verticalCenter: parent.verticalCenter }
            RoundIconButton {
                iconName: "info"
                toolTip: "O aplikaci"
                tapAction: function() { home.openInfo() }
            }
            RoundIconButton {
                iconName: "search"
                tapAction: function() { home.openSearch() }
            }
            FocusableItem {
                width: 48
                height: 48
                radius: 50
                tapAction: function() { home.openProfileSwitcher() }
                ProfileAvatar { anchors.centerIn: parent; avatarRadius: 16; letterSize: 14 }
            }
        }
    }

    Rectangle {
        id: bottomNav
        objectName: "bottomNav"
        visible: !home.wide
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: home.wide ? 0 : 72
        color: Theme.surfaceContainer
        Row {
            anchors.fill: parent
            Repeater {
                model: [
                    { label: "Domů", icon: "home" },
                    { label: "Live TV", icon: "live_tv" },
                    { label: "Knihovna", icon: "video_library" },
                    { label: "Možnosti", icon: "settings" }
                ]
                delegate: FocusableItem {
                    required property int index
                    required property var modelData
                    objectName: "navDestination_" + index
                    width: bottomNav.width / 4
                    height: bottomNav.height
                    radius: 16
                    focusScale: 1.0
                    tapAction: function() { home.selectedTab = index }
                    Column {
                        anchors.centerIn: parent
                        spacing: 4
                        Rectangle {
                            anchors.horizontalCenter: parent.horizontalCenter
                            width: 64
                            height: 32
                            radius: 16
                            color: home.selectedTab === index ? Theme.role("secondaryContainer") : "transparent"
                            AppIcon {
                                anchors.centerIn: parent
                                name: home.selectedTab === index ? modelData.icon : modelData.icon + "_outlined"
                                color: home.selectedTab === index ? Theme.onSurface : Theme.onSurfaceVariant
                                size: 24
                            }
                        }
                        Text {
                            anchors.horizontalCenter: parent.horizontalCenter
                            text: modelData.label
                            color: home.selectedTab === index ? Theme.onSurface : Theme.onSurfaceVariant
                            font.pixelSize: 12
                            font.weight: home.selectedTab === index ? Font.Bold : Font.Medium
                        }
                    }
                }
            }
        }
    }
}
