import QtQuick
import Lumovka.Ui

// The frame of every settings page: the title bar with the back arrow and a
// scrolling column of sections. The first control takes the focus when the
// page opens, so a remote can start at once.
FocusScope {
    id: page
    property string title: ""
    default property alias content: column.data
    property alias flickable: flick

    Rectangle { anchors.fill: parent; color: "black" }

    AppBar {
        id: bar
        title: page.title
    }

    Flickable {
        id: flick
        anchors.top: bar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        contentWidth: width
        contentHeight: column.implicitHeight + 64
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        Column {
            id: column
            width: Math.min(flick.width - 40, 860)
            x: (flick.width - width) / 2
            y: 16
            spacing: 8
        }
    }

    // The first visible, enabled control in page order (the layout may not
    // have run yet, so positions cannot tell).
    function firstControl(item) {
        for (let i = 0; i < item.children.length; ++i) {
            const child = item.children[i]
            if (!child.visible || !child.enabled)
                continue
            if (child.lumovkaFocusable)
                return child
            const inner = firstControl(child)
            if (inner)
                return inner
        }
        return null
    }
    Component.onCompleted: Qt.callLater(function() {
        const first = firstControl(column)
        if (first && !FocusNav.currentTarget(column))
            first.forceActiveFocus()
    })
}
