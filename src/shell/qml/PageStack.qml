import QtQuick
import QtQuick.Controls.Basic
import Lumovka.Ui

// The one page stack of the window, driven by Navigation. Pages are opened
// with the fade-and-scale transition (400 ms in, 300 ms out, ease-in-out;
// the page below is not animated). Overlay routes (dialogs) are created in a
// layer above the pages: the page that opened one stays visible and keeps
// its state beneath, and gets the focus back when the overlay closes.
StackView {
    id: stack

    // The overlays, bottom first, each with the item that had the focus
    // when it opened.
    property var overlays: []
    readonly property int overlayCount: overlays.length
    // What the user sees on top: the last overlay, else the current page.
    readonly property Item topItem: overlays.length > 0 ? overlays[overlays.length - 1].item : currentItem

    function pushPage(url, properties) { return closeOnRequest(push(url, properties || {})) }
    function replacePage(url, properties) {
        if (overlays.length > 0) {
            closeOverlay()
            return closeOnRequest(push(url, properties || {}))
        }
        return closeOnRequest(replace(currentItem, url, properties || {}))
    }
    // A page that announces its end with closed() (the player) is popped
    // then, so the page that opened it shows again.
    function closeOnRequest(page) {
        if (page && page.closed)
            page.closed.connect(() => { if (currentItem === page && depth > 1) pop() })
        return page
    }
    function resetTo(url, properties) {
        closeAllOverlays()
        if (depth === 0)
            return push(url, properties || {}, StackView.Immediate)
        return replace(null, url, properties || {})
    }
    function popPage() {
        if (overlays.length > 0)
            return closeOverlay()
        return pop()
    }

    function pushOverlay(url, properties) {
        const component = Qt.createComponent(url)
        if (component.status !== Component.Ready) {
            console.warn("[Navigation] " + component.errorString())
            return null
        }
        const previousFocus = stack.Window.window ? stack.Window.window.activeFocusItem : null
        const item = component.createObject(overlayLayer, properties || {})
        if (!item)
            return null
        item.anchors.fill = overlayLayer
        overlays = overlays.concat([{ item: item, restoreFocusTo: previousFocus }])
        item.forceActiveFocus()
        return item
    }
    function replaceWithOverlay(url, properties) {
        if (overlays.length > 0)
            closeOverlay()
        return pushOverlay(url, properties)
    }
    function closeOverlay() {
        if (overlays.length === 0)
            return null
        const top = overlays[overlays.length - 1]
        overlays = overlays.slice(0, overlays.length - 1)
        FocusNav.handBack(top.item, top.restoreFocusTo, topItem)
        top.item.visible = false
        top.item.destroy()
        return top.item
    }
    function closeAllOverlays() {
        while (overlays.length > 0)
            closeOverlay()
    }

    Item {
        id: overlayLayer
        objectName: "overlayLayer"
        anchors.fill: parent
        z: 1000
    }

    readonly property var easeInOut: [0.42, 0.0, 0.58, 1.0, 1.0, 1.0]

    pushEnter: Transition {
        NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 400; easing.type: Easing.BezierSpline; easing.bezierCurve: stack.easeInOut }
        NumberAnimation { property: "scale"; from: 0.92; to: 1; duration: 400; easing.type: Easing.BezierSpline; easing.bezierCurve: stack.easeInOut }
    }
    pushExit: Transition { PauseAnimation { duration: 400 } }
    popEnter: Transition { PauseAnimation { duration: 300 } }
    popExit: Transition {
        NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 300; easing.type: Easing.BezierSpline; easing.bezierCurve: stack.easeInOut }
        NumberAnimation { property: "scale"; from: 1; to: 0.92; duration: 300; easing.type: Easing.BezierSpline; easing.bezierCurve: stack.easeInOut }
    }
    replaceEnter: pushEnter
    replaceExit: pushExit

    // The new top page takes the keyboard focus, so keys never reach a page
    // that is no longer shown.
    onCurrentItemChanged: if (currentItem) currentItem.forceActiveFocus()
}
