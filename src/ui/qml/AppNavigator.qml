import QtQuick
import QtQuick.Controls
import Lumovka.Ui

// The one navigation stack of the window. Pages are opened with the
// fade-and-scale transition (400 ms in, 300 ms out, ease-in-out; the page
// below is not animated). Named routes: "/home" and "/profiles".
StackView {
    id: stack

    property string firstScreen: ""
    readonly property var routes: ({
        "/home": "HomeScreen.qml",
        "/profiles": "ProfileSelectionScreen.qml"
    })

    function pageUrl(page) {
        if (typeof page === "string" && routes[page] !== undefined)
            return Qt.resolvedUrl(routes[page])
        if (typeof page === "string" && page.indexOf(":") < 0)
            return Qt.resolvedUrl(page)
        return page
    }
    function hasRoute(name) { return routes[name] !== undefined }
    function canPop() { return depth > 1 }
    // Opens a full-screen page over the current one.
    function navigateWithTransition(page, properties) {
        return push(pageUrl(page), properties || {})
    }
    // Replaces the current page, so Back does not return to it.
    function replaceWith(page, properties) {
        return replace(null, pageUrl(page), properties || {})
    }
    // Replaces the whole stack.
    function resetTo(page, properties) {
        return replace(null, pageUrl(page), properties || {})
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

    // The first screen is known once start-up has loaded the settings and
    // the profiles; it is shown once.
    function showFirstScreen() {
        if (depth > 0)
            return
        if (firstScreen === "profiles")
            push(pageUrl("/profiles"), {}, StackView.Immediate)
        else if (firstScreen === "welcome")
            push(pageUrl("WelcomeScreen.qml"), {}, StackView.Immediate)
    }
    onFirstScreenChanged: showFirstScreen()
    Component.onCompleted: showFirstScreen()
}
