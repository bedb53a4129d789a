import QtQuick
import QtQuick.Controls
import Lumovka.Ui
import Lumovka.Home

// The friends' activity strip: a spinner while the friends list loads,
// "Žádní přátelé nenalezeni." without friends, otherwise one card each.
Item {
    id: root
    objectName: "friendsFeed"
    property FriendsFeedController feed: null
    readonly property bool loading: feed === null || feed.loading
    readonly property int count: feed ? feed.friends.count : 0

    width: parent ? parent.width : 0
    height: loading ? 80 : (count === 0 ? emptyText.implicitHeight : strip.height)

    BusyIndicator {
        anchors.centerIn: parent
        visible: root.loading
        running: visible
    }
    PlainText {
        id: emptyText
        objectName: "friendsEmpty"
        visible: !root.loading && root.count === 0
        text: "Žádní přátelé nenalezeni."
        color: Theme.onSurfaceVariant
    }
    Rectangle {
        id: strip
        visible: !root.loading && root.count > 0
        width: parent.width
        height: column.implicitHeight + 32
        radius: 16
        color: Theme.surfaceContainer
        Column {
            id: column
            x: 16
            y: 16
            width: parent.width - 32
            spacing: 12
            PlainText {
                text: "Aktivity přátel"
                color: "white"
                font.bold: true
                font.pixelSize: 18
            }
            ListView {
                id: list
                objectName: "friendsList"
                readonly property bool focusTraversalGroup: true
                width: parent.width
                height: 110
                orientation: ListView.Horizontal
                spacing: 18
                clip: false
                keyNavigationEnabled: false
                boundsBehavior: Flickable.StopAtBounds
                model: root.feed ? root.feed.friends : null
                delegate: FriendCard {
                    required property int index
                    objectName: "friendCard_" + index
                    feed: root.feed
                }
            }
        }
    }
}
