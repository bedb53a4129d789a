import QtQuick
import QtQuick.Controls
import Lumovka.Ui
import Lumovka.Home

// The continue-watching row: a progress indicator while the list is built,
// nothing when it is empty, otherwise landscape cards that open the play
// road for their film or episode.
Item {
    id: root
    objectName: "upNextRow"
    property UpNextController controller: null
    readonly property bool loading: controller === null || controller.loading
    readonly property int count: controller ? controller.cards.count : 0

    width: parent ? parent.width : 0
    height: loading ? 250 : (count > 0 ? 230 : 0)

    BusyIndicator {
        anchors.centerIn: parent
        visible: root.loading
        running: visible
    }

    ListView {
        id: row
        objectName: "upNextList"
        readonly property bool focusTraversalGroup: true
        visible: !root.loading && root.count > 0
        anchors.fill: parent
        orientation: ListView.Horizontal
        spacing: 16
        clip: false
        keyNavigationEnabled: false
        boundsBehavior: Flickable.StopAtBounds
        cacheBuffer: 600
        model: root.controller ? root.controller.cards : null
        Accessible.role: Accessible.List
        Accessible.name: "Pokračovat ve sledování"
        delegate: WideCard {
            required property int index
            required property string kind
            required property int tmdbId
            required property int season
            required property int episode
            required title
            required subtitle
            required property string image
            required progress
            required property bool next
            objectName: "upNextCard_" + index
            imageUrl: image.length > 0 ? image : null
            nextEpisode: next
            tapAction: function() {
                Navigation.open("/play", { kind: kind, tmdbId: tmdbId, season: season, episode: episode })
            }
        }
    }
}
