import QtQuick
import QtQuick.Controls
import Lumovka.Ui
import Lumovka.Shell

// "Debug menu": support contacts, the log file's path and a button that
// reveals the log in the system's file manager.
FocusScope {
    id: page
    objectName: "debugMenuScreen"

    Rectangle { anchors.fill: parent; color: "black" }

    AppBar {
        id: bar
        title: "Debug menu"
    }

    Flickable {
        anchors.top: bar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        contentHeight: column.implicitHeight + 48
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        Column {
            id: column
            x: 24
            y: 24
            width: parent.width - 48
            spacing: 16

            PlainText { text: "Ladící menu"; color: "white"; font.pixelSize: 26; font.bold: true }
            PlainText {
                width: parent.width
                wrapMode: Text.Wrap
                text: "Toto menu slouží k diagnostice problémů. Pokud narazíš na chybu, použij odkazy níže nebo sdílej log soubor vývojáři."
                color: Theme.onSurfaceVariant
                font.pixelSize: 15
            }

            FocusableItem {
                objectName: "reportRow"
                width: parent.width
                height: 64
                radius: 8
                tapAction: function() {
                    Ui.copyToClipboard(AppShell.issueTrackerUrl)
                    Ui.showMessage("Odkaz zkopírován do schránky")
                }
                Row {
                    anchors.verticalCenter: parent.verticalCenter
                    x: 12
                    spacing: 16
                    AppIcon { name: "report"; size: 26; color: Theme.primary; anchors.verticalCenter: parent.verticalCenter }
                    Column {
                        PlainText { text: "Nahlásit problém"; color: "white"; font.pixelSize: 16 }
                        PlainText { text: AppShell.issueTrackerUrl; color: Theme.onSurfaceVariant; font.pixelSize: 13 }
                    }
                }
            }

            Item {
                width: parent.width
                height: 64
                Row {
                    anchors.verticalCenter: parent.verticalCenter
                    x: 12
                    spacing: 16
                    AppIcon { name: "chat"; size: 26; color: Theme.primary; anchors.verticalCenter: parent.verticalCenter }
                    Column {
                        PlainText { text: "Kontakt na Discordu"; color: "white"; font.pixelSize: 16 }
                        PlainText { text: AppShell.chatHandle; color: Theme.onSurfaceVariant; font.pixelSize: 13 }
                    }
                }
                RoundIconButton {
                    objectName: "copyDiscordButton"
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    iconName: "copy"
                    toolTip: "Zkopírovat Discord tag"
                    tapAction: function() {
                        Ui.copyToClipboard(AppShell.chatHandle)
                        Ui.showMessage("Discord tag zkopírován do schránky")
                    }
                }
            }

            PlainText { text: "Cesta k log souboru:"; color: "white"; font.pixelSize: 15 }
            SelectableText {
                objectName: "logPath"
                width: parent.width
                wrapMode: TextEdit.WrapAnywhere
                text: AppShell.logFilePath
                color: Theme.onSurfaceVariant
                font.family: "monospace"
                font.pixelSize: 14
            }

            PrimaryButton {
                objectName: "openLogButton"
                anchors.horizontalCenter: parent.horizontalCenter
                text: "Otevřít log v průzkumníku"
                iconName: "folder"
                tapAction: function() {
                    const error = AppShell.openLogFile()
                    if (error.length > 0)
                        Ui.showMessage(error)
                }
            }
        }
    }
}
