import QtQuick
import Lumovka.Ui
import Lumovka.Shell

// Draws the content E times larger on the same window, text included:
// E = ui_scale x (width / 1280) with auto scale on and 720 <= width < 1280,
// otherwise ui_scale. Follows the settings live.
Item {
    id: root
    default property alias content: inner.data
    readonly property real effectiveScale: AppShell.scaleFor(width, Settings.uiScale, Settings.autoUiScale)

    Item {
        id: inner
        width: root.width / root.effectiveScale
        height: root.height / root.effectiveScale
        scale: root.effectiveScale
        transformOrigin: Item.TopLeft
    }
}
