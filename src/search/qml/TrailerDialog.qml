import QtQuick
import Lumovka.Ui
import Lumovka.Search

// A title's trailer in the video's embed page, 16:9 on black with 16 units
// to the window's edges; opened as an overlay with {videoKey}. The web view
// is created only here and released when the dialog closes (Escape/Back, a
// click outside). Where the web engine cannot start, the trailer opens in
// the system browser and the dialog closes with a message.
DialogPage {
    id: dialog
    objectName: "trailerDialog"
    heading: ""
    padding: 0
    panelRadius: 0
    panelColor: "black"
    // The largest 16:9 box that keeps 16 units to every edge.
    readonly property real availableWidth: Math.max(0, width - 32)
    readonly property real availableHeight: Math.max(0, height - 32)
    panelWidth: Math.min(availableWidth, availableHeight * 16 / 9)
    panelHeight: panelWidth * 9 / 16

    property string videoKey: ""
    readonly property string address: TrailerSource.embedAddress(videoKey)
    property bool fellBack: false

    function fallBack(reason) {
        if (fellBack)
            return
        fellBack = true
        console.info("[Trailer] Web view unavailable (" + reason + "), opening the browser")
        if (address.length > 0)
            Ui.openUrl(address)
        Ui.showMessage("Přehrávač traileru se nepodařilo spustit, trailer se otevřel v prohlížeči.")
        Qt.callLater(dialog.close)
    }

    // The web page may keep keys for itself once clicked; Escape still
    // closes the dialog.
    Shortcut {
        sequence: "Escape"
        onActivated: dialog.close()
    }

    Component.onCompleted: if (address.length > 0 && !TrailerSource.webViewCanRun()) fallBack("web engine refuses to run as root")

    Loader {
        id: view
        objectName: "trailerLoader"
        width: dialog.panelWidth
        height: dialog.panelHeight
        active: dialog.address.length > 0 && !dialog.fellBack && TrailerSource.webViewCanRun()
        source: "TrailerWebView.qml"
        onLoaded: item.url = dialog.address
        onStatusChanged: if (status === Loader.Error) dialog.fallBack("component")
    }
    Connections {
        target: view.item
        ignoreUnknownSignals: true
        function onFailed(reason) { dialog.fallBack(reason) }
    }
}
