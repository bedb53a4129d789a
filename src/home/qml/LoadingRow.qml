import QtQuick
import QtQuick.Controls
import Lumovka.Ui

// A row that is still loading: its title and five faint placeholder tiles
// that can take focus and do nothing.
HomeSection {
    id: section
    ListView {
        width: parent.width
        height: 280
        readonly property bool focusTraversalGroup: true
        orientation: ListView.Horizontal
        spacing: 16
        clip: false
        interactive: false
        model: 5
        delegate: FocusableItem {
            required property int index
            width: 180
            height: 280
            radius: 12
            accessibleName: "Načítání"
            Rectangle {
                anchors.fill: parent
                radius: 12
                color: Qt.rgba(1, 1, 1, 0.05)
                BusyIndicator {
                    anchors.centerIn: parent
                    width: 32
                    height: 32
                    running: true
                }
            }
        }
    }
}
