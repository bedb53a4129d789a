import QtQuick
import Lumovka.Ui
import Lumovka.Options

// "Úložiště": the active file provider and, for Webshare, the account. The
// credentials are checked with Webshare before they are kept (the password
// goes to the protected credential store); a refused password keeps the
// stored ones.
SettingsPage {
    id: page
    objectName: "storageSettingsPage"
    title: "Úložiště"

    readonly property var providers: [
        { value: "webshare", label: "Webshare" },
        { value: "prehrajto", label: "Prehrajto" }
    ]
    readonly property bool webshare: Settings.activeProvider === "webshare"
    property string errorText: ""

    WebshareAccount {
        id: account
        onSaved: {
            page.errorText = ""
            Ui.showMessage("Uloženo")
        }
        onFailed: (message) => {
            page.errorText = message
            Ui.showMessage(message)
        }
    }

    function fillFields() {
        userField.text = Settings.webshareUsername
        Settings.websharePassword().then(function(password) {
            passwordField.text = password
            if (Settings.webshareUsername.length > 0 && password.length > 0)
                account.loadAccount()
        })
    }
    function save() {
        page.errorText = ""
        account.save(userField.text, passwordField.text)
    }
    Component.onCompleted: fillFields()

    SectionHeader { text: "Poskytovatel" }
    SettingRow {
        objectName: "providerRow"
        title: "Aktivní poskytovatel"
        subtitle: page.webshare ? "Webshare" : "Prehrajto"
        iconName: "folder"
        tapAction: function() {
            Ui.hapticLight()
            providerDialog.openWith(Settings.activeProvider)
        }
    }

    SectionHeader { text: "Webshare"; visible: page.webshare }
    Column {
        objectName: "webshareSection"
        visible: page.webshare
        width: parent.width
        spacing: 12
        TextEntry {
            id: userField
            objectName: "webshareUser"
            width: parent.width
            label: "Uživatelské jméno"
            placeholderText: "Uživatelské jméno"
            keyHook: function(item, event) {
                if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Down) {
                    passwordField.forceActiveFocus()
                    return true
                }
                if (event.key === Qt.Key_Escape || (event.key === Qt.Key_Backspace && userField.text.length === 0)) {
                    saveButton.forceActiveFocus()
                    return true
                }
                return false
            }
        }
        TextEntry {
            id: passwordField
            objectName: "websharePassword"
            width: parent.width
            label: "Heslo"
            placeholderText: "Heslo"
            password: true
            keyHook: function(item, event) {
                if (event.key === Qt.Key_Up) {
                    userField.forceActiveFocus()
                    return true
                }
                if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter) {
                    saveButton.forceActiveFocus()
                    page.save()
                    return true
                }
                if (event.key === Qt.Key_Escape || (event.key === Qt.Key_Backspace && passwordField.text.length === 0)) {
                    saveButton.forceActiveFocus()
                    return true
                }
                return false
            }
        }
        PrimaryButton {
            id: saveButton
            objectName: "webshareSave"
            text: account.busy ? "Ověřuji..." : "Uložit údaje"
            enabled: !account.busy
            tapAction: function() { if (!account.busy) page.save() }
        }
        PlainText {
            objectName: "webshareError"
            width: parent.width
            visible: text.length > 0
            text: page.errorText
            color: "#ef5350"
            font.pixelSize: 15
            wrapMode: Text.Wrap
        }
        PlainText {
            objectName: "webshareAccount"
            width: parent.width
            visible: text.length > 0
            text: account.accountText
            color: account.freeAccount ? "orange" : "#66bb6a"
            font.pixelSize: 15
            wrapMode: Text.Wrap
        }
        PlainText {
            width: parent.width
            text: "Z Webshare se nabízejí jen videosoubory: soubory titulků a archivy se ve výsledcích hledání nezobrazují."
            color: Theme.onSurfaceVariant
            font.pixelSize: 13
            wrapMode: Text.Wrap
        }
    }

    OptionDialog {
        id: providerDialog
        objectName: "providerDialog"
        parent: page
        title: "Vyberte poskytovatele streamů"
        options: page.providers
        onChosen: (value) => {
            if (!Settings.setActiveProvider(value))
                Ui.showMessage("Chyba: nastavení se nepodařilo uložit")
            else if (value === "webshare")
                page.fillFields()
        }
    }
}
