import QtQuick
import QtWebEngine

// The embedded web view of the trailer dialog, in its own file so that the
// web engine is loaded only when a trailer is opened. failed() tells the
// dialog that the engine could not show the page.
WebEngineView {
    id: web
    objectName: "trailerWebView"
    signal failed(string reason)
    // The page's own items are the web engine's: walks over the interface
    // (focus traversal) do not enter them.
    readonly property bool lumovkaForeignContent: true
    backgroundColor: "black"
    settings.playbackRequiresUserGesture: false
    settings.showScrollBars: false
    onRenderProcessTerminated: (status, exitCode) => {
        if (status !== WebEngineView.NormalTerminationStatus)
            failed("render process " + status + "/" + exitCode)
    }
    onLoadingChanged: (request) => {
        if (request.status === WebEngineView.LoadFailedStatus)
            console.info("[Trailer] Page failed to load: " + request.errorString)
    }
}
