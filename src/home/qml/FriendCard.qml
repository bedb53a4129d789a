import QtQuick
import Lumovka.Ui
import Lumovka.Home

// One friend: avatar (picture or letter), name, what they watch now or
// watched last, and the title's poster; opens the title when it has one.
FocusableItem {
    id: card
    property FriendsFeedController feed: null
    required property string username
    required property string displayName
    required property string avatarUrl
    required property string initial
    readonly property alias activityText: activity.text

    width: 260
    height: 110
    radius: 12
    accessibleName: displayName + ", " + activity.text
    tapAction: activity.posterTmdbId > 0 ? function() {
        Navigation.open(activity.posterKind === "movie" ? "/movie" : "/series", { tmdbId: activity.posterTmdbId })
    } : null

    FriendActivity {
        id: activity
        feed: card.feed
        username: card.username
    }

    Rectangle {
        anchors.fill: parent
        radius: 12
        color: Theme.surfaceContainerHigh
    }
    Row {
        anchors.fill: parent
        anchors.margins: 12
        spacing: 12
        Item {
            width: 52
            height: 52
            anchors.verticalCenter: parent.verticalCenter
            Rectangle {
                anchors.fill: parent
                radius: 26
                color: Theme.primary
                visible: card.avatarUrl.length === 0
                PlainText {
                    objectName: "avatarInitial"
                    anchors.centerIn: parent
                    text: card.initial
                    color: "black"
                    font.bold: true
                    font.pixelSize: 22
                }
            }
            NetworkImage {
                anchors.fill: parent
                visible: card.avatarUrl.length > 0
                url: card.avatarUrl.length > 0 ? card.avatarUrl : null
                radius: 26
                placeholderIcon: "movie"
            }
        }
        Column {
            width: parent.width - 52 - 12 - (poster.visible ? 48 + 12 : 0)
            anchors.verticalCenter: parent.verticalCenter
            spacing: 4
            PlainText {
                width: parent.width
                text: card.displayName
                color: Theme.onSurface
                font.bold: true
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            PlainText {
                objectName: "friendActivityText"
                width: parent.width
                text: activity.text
                color: Theme.onSurfaceVariant
                font.pixelSize: 13
                wrapMode: Text.WordWrap
                maximumLineCount: 2
                elide: Text.ElideRight
            }
        }
        Item {
            id: poster
            visible: activity.posterTmdbId > 0
            width: 48
            height: 72
            anchors.verticalCenter: parent.verticalCenter
            Image {
                id: posterImage
                anchors.fill: parent
                visible: status === Image.Ready
                source: activity.posterUrl.length > 0 ? Ui.cachedImage(activity.posterUrl) : ""
                sourceSize.width: 96
                fillMode: Image.PreserveAspectCrop
                asynchronous: true
            }
        }
    }
}
