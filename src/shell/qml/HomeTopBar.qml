import QtQuick
import Lumovka.Ui
import Lumovka.Profiles

// The wide layout's top bar, laid over the content: logo and name, the tabs,
// then cast, search, profile and information.
Item {
    id: bar
    objectName: "topBar"

    required property var tabs
    required property int selectedTab
    signal tabChosen(int index)
    signal logoTapped()
    signal searchRequested()
    signal profilesRequested()
    signal infoRequested()

    // How far the content under the bar has scrolled: past the header the
    // bar takes the page's surface, so posters do not run through it.
    property real contentScrolled: 0

    height: 96

    Rectangle {
        objectName: "topBarSurface"
        anchors.fill: parent
        color: Theme.surface
        opacity: Math.max(0, Math.min(1, bar.contentScrolled / 200))
    }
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
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            spacing: 12
            AppLogo {
                objectName: "logo"
                width: 44
                height: 44
                MouseArea { anchors.fill: parent; onClicked: bar.logoTapped() }
            }
            PlainText {
                anchors.verticalCenter: parent.verticalCenter
                text: "Lumovka"
                color: "white"
                font.pixelSize: 22
                font.weight: Font.Black
                font.letterSpacing: 1.2
            }
        }

        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.verticalCenter: parent.verticalCenter
            spacing: 24
            Accessible.role: Accessible.PageTabList
            Accessible.name: "Sekce"
            Repeater {
                model: bar.tabs
                delegate: FocusableItem {
                    required property int index
                    required property string title
                    objectName: "tab_" + index
                    focusScale: 1.1
                    radius: 20
                    width: tabLabel.implicitWidth + 40
                    height: 44
                    accessibleRole: Accessible.PageTab
                    accessibleName: title
                    checkable: true
                    checked: bar.selectedTab === index
                    tapAction: function() { bar.tabChosen(index) }
                    Rectangle {
                        anchors.fill: parent
                        radius: 24
                        color: bar.selectedTab === index ? Qt.rgba(1, 1, 1, 0.2) : "transparent"
                    }
                    PlainText {
                        id: tabLabel
                        anchors.centerIn: parent
                        text: title
                        color: "white"
                        font.pixelSize: 18
                        font.weight: bar.selectedTab === index ? Font.Black : Font.Medium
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
                label: "Hledat"
                tapAction: function() { bar.searchRequested() }
            }
            FocusableItem {
                objectName: "profileButton"
                width: 48
                height: 48
                radius: 50
                accessibleName: "Profil " + (Profiles.currentName.length > 0 ? Profiles.currentName : "?")
                tapAction: function() { bar.profilesRequested() }
                ProfileAvatar {
                    anchors.centerIn: parent
                    size: 28
                    round: true
                    letterSize: 12
                    name: Profiles.currentName
                    avatarUrl: Profiles.currentAvatarUrl
                }
            }
            RoundIconButton {
                objectName: "infoButton"
                iconName: "info"
                label: "Informace"
                tapAction: function() { bar.infoRequested() }
            }
        }
    }
}
