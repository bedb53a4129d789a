import QtQuick
import QtQuick.Controls.Material
import Lumovka.Ui
import Lumovka.Profiles

// Runs the first Trakt import of a new profile, showing its progress (read
// every 500 ms), then opens the home screen.
FocusScope {
    id: page
    objectName: "profileSetupScreen"

    property bool errorState: false
    property string errorText: ""

    ProfileImport {
        id: importer
        onFinished: (success, message) => {
            if (success) {
                pollTimer.stop()
                Navigation.replace("/home")
            } else {
                page.errorText = "Synchronizace selhala: " + message
                page.errorState = true
            }
        }
        onFailed: (error) => {
            page.errorText = "Chyba: " + error
            page.errorState = true
        }
    }

    Timer {
        id: pollTimer
        interval: 500
        repeat: true
        running: true
        onTriggered: importer.refresh()
    }

    onErrorStateChanged: if (errorState) Qt.callLater(function() { continueButton.forceActiveFocus() })
    Component.onCompleted: importer.start()

    Rectangle { anchors.fill: parent; color: "black" }

    Column {
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 560)
        spacing: 20

        AppIcon {
            anchors.horizontalCenter: parent.horizontalCenter
            name: "sync"
            color: Theme.primary
            size: 72
        }
        PlainText {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Připravujeme váš profil"
            color: "white"
            font.pixelSize: 30
            font.bold: true
        }
        PlainText {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: "Probíhá prvotní synchronizace s Trakt. \nTo může trvat několik minut v závislosti na počtu sledovaných položek."
            color: Theme.onSurfaceVariant
            font.pixelSize: 16
        }

        Column {
            width: parent.width
            spacing: 12
            visible: !page.errorState
            ProgressBar {
                width: parent.width
                indeterminate: true
            }
            PlainText {
                objectName: "statusText"
                anchors.horizontalCenter: parent.horizontalCenter
                text: importer.statusText
                color: "white"
                font.pixelSize: 16
            }
            PlainText {
                anchors.horizontalCenter: parent.horizontalCenter
                visible: importer.hasProgress
                text: "Filmy: " + importer.importedMovies + " | Epizody: " + importer.importedEpisodes
                color: Theme.onSurfaceVariant
                font.pixelSize: 14
            }
        }

        Column {
            width: parent.width
            spacing: 16
            visible: page.errorState
            AppIcon {
                anchors.horizontalCenter: parent.horizontalCenter
                name: "error"
                color: "#ef5350"
                size: 48
            }
            PlainText {
                objectName: "errorText"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: page.errorText
                color: "#ef5350"
                font.pixelSize: 16
            }
            PrimaryButton {
                id: continueButton
                objectName: "continueAnywayButton"
                anchors.horizontalCenter: parent.horizontalCenter
                visible: page.errorState
                text: "Pokračovat i přes chybu"
                tapAction: function() { Navigation.replace("/home") }
            }
        }
    }
}
