import QtQuick
import QtQuick.Controls.Material
import Lumovka.Ui
import Lumovka.Profiles

// Onboarding: introduction, the Trakt requirement, and the Trakt device
// login that creates and selects the first profile; then the profile setup
// screen runs the first import.
FocusScope {
    id: page
    objectName: "welcomeScreen"

    property int pageIndex: 0
    readonly property bool wide: width > 600

    function goTo(index) {
        pageIndex = index
        Qt.callLater(focusCurrentButton)
    }
    function focusCurrentButton() {
        const button = [introButton, understandButton, pageIndex === 2 && login.loggedIn ? doneButton : loginButton][pageIndex]
        if (button && button.visible && button.enabled)
            button.forceActiveFocus()
    }
    function finish() {
        Settings.setWelcomeVerified(true)
        Navigation.replace("/profile-setup")
    }

    DeviceLogin {
        id: login
        onSucceeded: {
            Ui.showMessage("Úspěšně přihlášeno k Trakt!")
            Qt.callLater(page.focusCurrentButton)
        }
        onFailed: (error) => {
            Ui.showMessage("Chyba při přihlašování: " + error)
            Qt.callLater(page.focusCurrentButton)
        }
        onNoAnswer: {
            Ui.showMessage("Nepodařilo se navázat spojení s Trakt")
            Qt.callLater(page.focusCurrentButton)
        }
        onExpired: {
            Ui.showMessage("Platnost kódu vypršela, přihlaste se znovu")
            login.reset()
            Qt.callLater(page.focusCurrentButton)
        }
    }

    Component.onCompleted: {
        Profiles.init()
        Qt.callLater(focusCurrentButton)
    }

    Rectangle { anchors.fill: parent; color: "black" }

    Item {
        id: pager
        anchors.fill: parent
        clip: true
        Row {
            x: -page.pageIndex * pager.width
            Behavior on x { NumberAnimation { duration: 250; easing.type: Easing.InOutCubic } }

            // 0: introduction
            Item {
                width: pager.width
                height: pager.height
                enabled: page.pageIndex === 0
                Column {
                    anchors.centerIn: parent
                    width: Math.min(parent.width - 48, 640)
                    spacing: 24
                    AppLogo {
                        anchors.horizontalCenter: parent.horizontalCenter
                        width: page.wide ? 180 : 120
                        height: width
                    }
                    PlainText {
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: "Lumovka"
                        color: "white"
                        font.pixelSize: 40
                        font.weight: Font.Black
                    }
                    PlainText {
                        width: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.Wrap
                        text: "Moderní multiplatformní přehrávač pro filmy a seriály z webových úložišť."
                        color: Theme.onSurfaceVariant
                        font.pixelSize: 18
                    }
                    PrimaryButton {
                        id: introButton
                        objectName: "introButton"
                        anchors.horizontalCenter: parent.horizontalCenter
                        visible: page.pageIndex === 0
                        text: "Pokračovat"
                        tapAction: function() { page.goTo(1) }
                    }
                }
            }

            // 1: before you start
            Item {
                width: pager.width
                height: pager.height
                enabled: page.pageIndex === 1
                Column {
                    anchors.centerIn: parent
                    width: Math.min(parent.width - 48, 640)
                    spacing: 24
                    AppIcon {
                        anchors.horizontalCenter: parent.horizontalCenter
                        name: "settings"
                        color: Theme.primary
                        size: page.wide ? 100 : 64
                    }
                    PlainText {
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: "Než začnete"
                        color: "white"
                        font.pixelSize: 32
                        font.bold: true
                    }
                    PlainText {
                        width: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.Wrap
                        text: "Pro správné fungování aplikace je vyžadován účet na Trakt. Díky tomu budeme moci vytvářet profily a synchronizovat historii sledování."
                        color: Theme.onSurfaceVariant
                        font.pixelSize: 18
                    }
                    PrimaryButton {
                        id: understandButton
                        objectName: "understandButton"
                        anchors.horizontalCenter: parent.horizontalCenter
                        visible: page.pageIndex === 1
                        text: "Rozumím"
                        tapAction: function() { page.goTo(2) }
                    }
                }
            }

            // 2: Trakt login
            Item {
                width: pager.width
                height: pager.height
                enabled: page.pageIndex === 2
                Column {
                    anchors.centerIn: parent
                    width: Math.min(parent.width - 48, 640)
                    spacing: 16
                    PlainText {
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: "Přihlášení Trakt"
                        color: "white"
                        font.pixelSize: 32
                        font.bold: true
                    }

                    // Not started
                    PrimaryButton {
                        id: loginButton
                        objectName: "traktLoginButton"
                        anchors.horizontalCenter: parent.horizontalCenter
                        visible: login.userCode.length === 0 && !login.loggedIn
                        enabled: !login.busy
                        text: "Přihlásit se přes Trakt"
                        iconName: "login"
                        tapAction: function() { login.start() }
                    }

                    // Code shown
                    Column {
                        objectName: "codeView"
                        anchors.horizontalCenter: parent.horizontalCenter
                        visible: login.userCode.length > 0 && !login.loggedIn
                        spacing: 10
                        PlainText {
                            anchors.horizontalCenter: parent.horizontalCenter
                            text: "Jděte na:"
                            color: Theme.onSurfaceVariant
                            font.pixelSize: 16
                        }
                        FocusableItem {
                            anchors.horizontalCenter: parent.horizontalCenter
                            width: link.implicitWidth + 16
                            height: link.implicitHeight + 8
                            radius: 8
                            accessibleRole: Accessible.Link
                            accessibleName: login.verificationUrl
                            tapAction: function() { Ui.openUrl(login.verificationUrl) }
                            PlainText {
                                id: link
                                anchors.centerIn: parent
                                text: login.verificationUrl
                                color: Theme.primary
                                font.underline: true
                                font.pixelSize: 18
                            }
                        }
                        PlainText {
                            anchors.horizontalCenter: parent.horizontalCenter
                            text: "Zadejte kód:"
                            color: Theme.onSurfaceVariant
                            font.pixelSize: 16
                        }
                        SelectableText {
                            objectName: "userCode"
                            anchors.horizontalCenter: parent.horizontalCenter
                            text: login.userCode
                            color: "white"
                            font.pixelSize: 40
                            font.bold: true
                            font.letterSpacing: 8
                        }
                        Image {
                            anchors.horizontalCenter: parent.horizontalCenter
                            width: 150
                            height: 150
                            visible: login.verificationUrl.length > 0
                            source: Ui.qrCode(login.verificationUrl)
                            sourceSize: Qt.size(300, 300)
                            smooth: false
                        }
                        BusyIndicator {
                            anchors.horizontalCenter: parent.horizontalCenter
                            running: login.polling
                            visible: login.polling
                        }
                        PlainText {
                            anchors.horizontalCenter: parent.horizontalCenter
                            text: "Čekám na potvrzení..."
                            color: Theme.onSurfaceVariant
                            font.pixelSize: 16
                        }
                    }

                    // Logged in
                    Column {
                        anchors.horizontalCenter: parent.horizontalCenter
                        visible: login.loggedIn
                        spacing: 16
                        AppIcon {
                            anchors.horizontalCenter: parent.horizontalCenter
                            name: "check_circle"
                            color: "#4caf50"
                            size: 64
                        }
                        PlainText {
                            anchors.horizontalCenter: parent.horizontalCenter
                            text: "Úspěšně přihlášeno!"
                            color: "#4caf50"
                            font.pixelSize: 20
                            font.bold: true
                        }
                        PrimaryButton {
                            id: doneButton
                            objectName: "welcomeDoneButton"
                            anchors.horizontalCenter: parent.horizontalCenter
                            visible: page.pageIndex === 2 && login.loggedIn
                            text: "Pokračovat"
                            tapAction: function() { page.finish() }
                        }
                    }
                }
            }
        }
    }
}
