import QtQuick
import QtQuick.Controls.Material
import Lumovka.Ui
import Lumovka.Profiles

// Adds a profile through the Trakt device login. A click outside does not
// close it; results that arrive after it closed are dropped.
ModalDialog {
    id: dialog
    objectName: "traktLoginDialog"
    title: "Přihlášení Trakt"
    dismissible: false
    contentWidth: 400

    property string errorText: ""
    property bool loading: true

    signal closed()

    function finish() {
        close()
        closed()
    }

    onVisibleChanged: if (visible) login.start()
    onCancelled: closed()

    DeviceLogin {
        id: login
        onCodeReady: dialog.loading = false
        onNoAnswer: dialog.errorText = "Nepodařilo se navázat spojení s Trakt"
        onExpired: dialog.errorText = "Platnost kódu vypršela"
        onFailed: (error) => dialog.errorText = error
        onSucceeded: {
            Navigation.replace("/profile-setup")
            dialog.finish()
        }
    }

    Column {
        width: dialog.contentWidth
        spacing: 12
        PlainText {
            objectName: "loginError"
            width: parent.width
            visible: dialog.errorText.length > 0
            text: dialog.errorText
            color: "#ef5350"
            wrapMode: Text.Wrap
            font.pixelSize: 16
        }
        BusyIndicator {
            anchors.horizontalCenter: parent.horizontalCenter
            visible: dialog.errorText.length === 0 && dialog.loading
            running: visible
        }
        Column {
            width: parent.width
            spacing: 12
            visible: dialog.errorText.length === 0 && !dialog.loading
            PlainText {
                width: parent.width
                wrapMode: Text.Wrap
                text: "Jděte na: " + login.verificationUrl
                color: Theme.onSurface
                font.pixelSize: 16
            }
            SelectableText {
                objectName: "dialogUserCode"
                anchors.horizontalCenter: parent.horizontalCenter
                text: login.userCode
                color: "white"
                font.pixelSize: 36
                font.bold: true
                font.letterSpacing: 8
            }
            Image {
                anchors.horizontalCenter: parent.horizontalCenter
                visible: login.verificationUrl.length > 0
                width: 150
                height: 150
                source: Ui.qrCode(login.verificationUrl)
                sourceSize: Qt.size(300, 300)
                smooth: false
            }
            PlainText {
                anchors.horizontalCenter: parent.horizontalCenter
                text: "Čekám na potvrzení..."
                color: Theme.onSurfaceVariant
                font.pixelSize: 15
            }
        }
    }

    actions: [
        TextButton {
            objectName: "loginCancel"
            text: "Zrušit"
            tapAction: function() { dialog.finish() }
        }
    ]
}
