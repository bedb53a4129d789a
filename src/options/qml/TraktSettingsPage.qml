import QtQuick
import QtQuick.Controls
import Lumovka.Ui
import Lumovka.Profiles
import Lumovka.Options

// "Trakt": the connection of the active profile, a device login with a QR
// code, the two bulk synchronisations with their progress (read at once and
// then every 5 seconds while one runs), the changes still waiting to be
// sent, and signing out.
SettingsPage {
    id: page
    objectName: "traktSettingsPage"
    title: "Trakt"

    TraktSettings {
        id: trakt
        onMessage: (text) => Ui.showMessage(text)
    }
    Component.onCompleted: trakt.checkStatus()

    Timer {
        id: progressTimer
        objectName: "progressTimer"
        interval: 5000
        repeat: true
        running: trakt.busy
        triggeredOnStart: true
        onTriggered: trakt.refreshProgress()
    }

    SectionHeader { text: "Účet" }
    SettingRow {
        id: statusRow
        objectName: "traktStatusRow"
        title: trakt.statusText
        iconName: "account_circle"
        tapAction: function() { if (!trakt.loggedIn && !trakt.busy) loginDialog.start() }
        accessibleName: trakt.statusText + (trakt.loggedIn ? "" : ", Přihlásit")
        BusyIndicator {
            visible: trakt.busy
            running: visible
            width: 32
            height: 32
        }
        PlainText {
            y: 5
            visible: !trakt.busy
            text: "Přihlásit"
            color: trakt.loggedIn ? Theme.onSurfaceVariant : Theme.primary
            opacity: trakt.loggedIn ? 0.4 : 1
            font.pixelSize: 16
            font.bold: true
        }
    }
    SettingRow {
        objectName: "pendingRow"
        title: trakt.pendingChanges === 0 ? "Všechny změny jsou odeslané"
                                          : "Čeká na odeslání: " + trakt.pendingChanges
        subtitle: trakt.pendingChanges === 0 ? "Fronta změn pro Trakt je prázdná"
                                             : "Změny sledování se odešlou při příští synchronizaci"
        iconName: "sync"
        iconColor: trakt.pendingChanges === 0 ? Theme.primary : "orange"
    }

    SectionHeader { text: "Synchronizace" }
    SettingRow {
        objectName: "exportRow"
        title: "Lokální → Trakt"
        subtitle: "Odeslat historii sledování na Trakt"
        iconName: "sync"
        enabled: trakt.loggedIn && !trakt.busy
        tapAction: function() { if (enabled) trakt.runExport() }
    }
    SettingRow {
        objectName: "importRow"
        title: "Trakt → Lokální"
        subtitle: "Stáhnout historii sledování z Trakt"
        iconName: "sync"
        enabled: trakt.loggedIn && !trakt.busy
        tapAction: function() { if (enabled) trakt.runImport() }
    }
    Column {
        objectName: "progressBlock"
        visible: trakt.busy
        width: parent.width
        spacing: 4
        PlainText {
            width: parent.width
            text: "Synchronizace může trvat déle podle počtu položek, rychlosti internetu a výkonu zařízení."
            color: Theme.onSurfaceVariant
            font.pixelSize: 13
            wrapMode: Text.Wrap
        }
        PlainText {
            objectName: "progressLine"
            width: parent.width
            visible: text.length > 0
            text: trakt.progressText
            color: "white"
            font.pixelSize: 15
            font.weight: Font.DemiBold
        }
    }
    PlainText {
        visible: trakt.loggedIn
        width: parent.width
        topPadding: 8
        text: "Tip: Synchronizace může nějakou dobu trvat. Délka závisí na počtu položek ve vašem účtu Trakt, rychlosti internetu a výkonu zařízení. Během synchronizace nechte aplikaci běžet."
        color: Theme.onSurfaceVariant
        font.pixelSize: 13
        wrapMode: Text.Wrap
    }

    SectionHeader { text: "Odhlášení"; visible: trakt.loggedIn }
    SettingRow {
        objectName: "signOutRow"
        visible: trakt.loggedIn
        title: "Odhlásit z Trakt"
        subtitle: "Profil zůstane, jeho přístup k Trakt se smaže"
        iconName: "close"
        iconColor: "#ef5350"
        enabled: !trakt.busy
        tapAction: function() { signOutDialog.ask() }
    }

    ConfirmDialog {
        id: signOutDialog
        objectName: "signOutDialog"
        parent: page
        title: "Odhlásit z Trakt"
        text: "Profil se odpojí od účtu Trakt a změny sledování se přestanou odesílat. Pokračovat?"
        confirmText: "Odhlásit"
        onConfirmed: {
            trakt.signOut()
            statusRow.forceActiveFocus() // the sign-out row goes away
        }
    }

    // "Trakt Autorizace": the address and the code (both selectable), a QR
    // code of the address; the login goes on after the dialog is closed.
    ModalDialog {
        id: loginDialog
        objectName: "traktAuthDialog"
        parent: page
        title: "Trakt Autorizace"
        contentWidth: 440

        function start() {
            login.start()
            open()
        }

        DeviceLogin {
            id: login
            selectsProfile: false
            onNoAnswer: {
                loginDialog.close()
                Ui.showMessage("Chyba při zahájení Device Flow")
            }
            onExpired: Ui.showMessage("Trakt přihlášení selhalo.")
            onFailed: (error) => Ui.showMessage("Trakt přihlášení selhalo.")
            onSucceeded: {
                loginDialog.close()
                trakt.checkStatus()
                Ui.showMessage("Trakt přihlášení úspěšné!")
            }
        }

        Column {
            width: loginDialog.contentWidth
            spacing: 10
            BusyIndicator {
                anchors.horizontalCenter: parent.horizontalCenter
                visible: login.busy
                running: visible
            }
            Column {
                width: parent.width
                spacing: 10
                visible: !login.busy && login.userCode.length > 0
                PlainText { text: "Propojte aplikaci s Trakt:"; color: Theme.onSurface; font.pixelSize: 16 }
                Row {
                    spacing: 6
                    PlainText { text: "1. Otevřete: "; color: Theme.onSurface; font.pixelSize: 16 }
                    SelectableText { objectName: "authUrl"; text: login.verificationUrl; color: Theme.primary; font.pixelSize: 16 }
                }
                Row {
                    spacing: 6
                    PlainText { text: "2. Zadejte kód: "; color: Theme.onSurface; font.pixelSize: 16; anchors.verticalCenter: parent.verticalCenter }
                    SelectableText {
                        objectName: "authCode"
                        text: login.userCode
                        color: "white"
                        font.pixelSize: 30
                        font.bold: true
                        font.letterSpacing: 6
                    }
                }
                Image {
                    anchors.horizontalCenter: parent.horizontalCenter
                    visible: login.verificationUrl.length > 0
                    width: 150
                    height: 150
                    source: login.verificationUrl.length > 0 ? Ui.qrCode(login.verificationUrl) : ""
                    sourceSize: Qt.size(300, 300)
                    smooth: false
                    Accessible.role: Accessible.Graphic
                    Accessible.name: "QR kód adresy pro přihlášení"
                }
                PlainText {
                    width: parent.width
                    text: "Po autorizaci se přihlášení automaticky dokončí."
                    color: Theme.onSurfaceVariant
                    font.pixelSize: 15
                    wrapMode: Text.Wrap
                }
            }
        }

        actions: [
            TextButton {
                objectName: "authClose"
                text: "Zavřít"
                tapAction: function() { loginDialog.close() }
            }
        ]
    }
}
