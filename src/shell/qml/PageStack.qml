import QtQuick
import QtQuick.Controls

// The one page stack of the window, driven by Navigation. Pages are opened
// with the fade-and-scale transition (400 ms in, 300 ms out, ease-in-out;
// the page below is not animated).
StackView {
    id: stack

    function pushPage(url, properties) { return closeOnRequest(push(url, properties || {})) }
    function replacePage(url, properties) { return closeOnRequest(replace(currentItem, url, properties || {})) }
    // A page that announces its end with closed() (the player) is popped
    // then, so the page that opened it shows again.
    function closeOnRequest(page) {
        if (page && page.closed)
            page.closed.connect(() => { if (currentItem === page && depth > 1) pop() })
        return page
    }
    function resetTo(url, properties) {
        if (depth === 0)
            return push(url, properties || {}, StackView.Immediate)
        return replace(null, url, properties || {})
    }
    function popPage() { return pop() }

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
