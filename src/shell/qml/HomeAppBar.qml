import QtQuick
import Lumovka.Ui
import Lumovka.Profiles

// The compact layout's app bar: the logo, then cast, information, search and
// the profile avatar.
Rectangle {
    id: bar
    objectName: "appBar"

    signal logoTapped()
    signal searchRequested()
    signal profilesRequested()
    signal infoRequested()

    height: 56
    color: "black"

    AppLogo {
        objectName: "compactLogo"
        anchors.left: parent.left
        anchors.leftMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        width: 36
        height: 36
        MouseArea { anchors.fill: parent; onClicked: bar.logoTapped() }
    }
    Row {
        anchors.right: parent.right
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        spacing: 4
        CastButton { iconColor: "white"; anchors.verticalCenter: parent.verticalCenter }
        RoundIconButton {
            objectName: "compactInfoButton"
            iconName: "info"
            toolTip: "O aplikaci"
            tapAction: function() { bar.infoRequested() }
        }
        RoundIconButton {
            objectName: "compactSearchButton"
            iconName: "search"
            label: "Hledat"
            tapAction: function() { bar.searchRequested() }
        }
        FocusableItem {
            objectName: "compactProfileButton"
            width: 48
            height: 48
            radius: 50
            accessibleName: "Profil " + (Profiles.currentName.length > 0 ? Profiles.currentName : "?")
            tapAction: function() { bar.profilesRequested() }
            ProfileAvatar {
                anchors.centerIn: parent
                size: 32
                round: true
                letterSize: 14
                name: Profiles.currentName
                avatarUrl: Profiles.currentAvatarUrl
            }
        }
    }
}
