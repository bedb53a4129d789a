import QtQuick
import QtQuick.Controls.Material
import Lumovka.Ui

// "Kdo se dívá?": choose, add (Trakt login) or, in management mode, delete
// profiles. At most five profiles: the add card hides at five.
FocusScope {
    id: page
    objectName: "profileSelectionScreen"

    property bool loading: true
    property bool managing: false
    property string pendingDeleteId: ""

    function choose(profileId) {
        if (managing) {
            pendingDeleteId = profileId
            deleteDialog.open()
            return
        }
        loading = true
        Profiles.select(profileId).then(function(result) {
            if (result.ok) {
                AppShell.navigator.replaceWith("/home")
            } else {
                loading = false
                AppShell.showMessage("Chyba: " + result.error)
            }
        })
    }

    function addProfile() {
        loginDialogLoader.active = true
        loginDialogLoader.item.open()
    }

    Component.onCompleted: {
        Profiles.init().then(function() { page.loading = false })
    }

    Rectangle { anchors.fill: parent; color: "black" }

    BusyIndicator {
        anchors.centerIn: parent
        running: page.loading
        visible: page.loading
    }

    Flickable {
        id: flick
        anchors.fill: parent
        visible: !page.loading
        contentWidth: width
        contentHeight: Math.max(height, content.implicitHeight + 96)
        boundsBehavior: Flickable.StopAtBounds

        Column {
            id: content
            width: flick.width
            y: Math.max(48, (flick.height - implicitHeight) / 2)
            spacing: 40

            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: "Kdo se dívá?"
                color: "white"
                font.pixelSize: 40
                font.bold: true
            }

            Flow {
                id: cards
                readonly property int cardCount: Profiles.count + (addCard.visible ? 1 : 0)
                readonly property int perRow: Math.max(1, Math.floor((flick.width - 48 + 24) / (140 + 24)))
                anchors.horizontalCenter: parent.horizontalCenter
                width: Math.max(140, Math.min(cardCount, perRow) * (140 + 24) - 24)
                spacing: 24

                Repeater {
                    model: Profiles.model
                    delegate: FocusableItem {
                        id: profileCard
                        required property string profileId
                        required property string name
                        required property string avatarUrl
                        required property string initial
                        objectName: "profileCard_" + name
                        width: 140
                        height: 140 + 12 + nameText.implicitHeight
                        focusScale: 1.1
                        radius: 12
                        tapAction: function() { page.choose(profileId) }

                        Item {
                            width: 140
                            height: 140
                            Rectangle {
                                anchors.fill: parent
                                radius: 12
                                color: "#37474F"
                                visible: profileCard.avatarUrl.length === 0
                                Text {
                                    anchors.centerIn: parent
                                    text: profileCard.initial
                                    color: "white"
                                    font.pixelSize: 56
                                    font.bold: true
                                }
                            }
                            NetworkImage {
                                anchors.fill: parent
                                visible: profileCard.avatarUrl.length > 0
                                url: profileCard.avatarUrl.length > 0 ? profileCard.avatarUrl : null
                                radius: 12
                                placeholderIcon: "movie"
                            }
                            Rectangle {
                                anchors.fill: parent
                                radius: 12
                                visible: page.managing
                                color: Qt.rgba(0, 0, 0, 0.55)
                                AppIcon {
                                    anchors.centerIn: parent
                                    name: "delete"
                                    size: 48
                                }
                            }
                        }
                        Text {
                            id: nameText
                            y: 152
                            width: 140
                            horizontalAlignment: Text.AlignHCenter
                            text: profileCard.name
                            color: Theme.onSurfaceVariant
                            font.pixelSize: 18
                            elide: Text.ElideRight
                        }
                    }
                }

                FocusableItem {
                    id: addCard
                    objectName: "addProfileCard"
                    visible: Profiles.count < 5 && !page.managing
                    width: 140
                    height: 140 + 12 + addText.implicitHeight
                    focusScale: 1.1
                    radius: 12
                    tapAction: function() { page.addProfile() }
                    Rectangle {
                        width: 140
                        height: 140
                        radius: 12
                        color: "transparent"
                        border.color: "grey"
                        border.width: 2
                        AppIcon {
                            anchors.centerIn: parent
                            name: "add"
                            color: "grey"
                            size: 56
                        }
                    }
                    Text {
                        id: addText
                        y: 152
                        width: 140
                        horizontalAlignment: Text.AlignHCenter
                        text: "Přidat profil"
                        color: Theme.onSurfaceVariant
                        font.pixelSize: 18
                    }
                }
            }

            FocusableItem {
                id: manageButton
                objectName: "manageButton"
                anchors.horizontalCenter: parent.horizontalCenter
                visible: Profiles.count > 0
                width: manageText.implicitWidth + 48
                height: 48
                radius: 8
                tapAction: function() { page.managing = !page.managing }
                Rectangle {
                    anchors.fill: parent
                    radius: 8
                    color: "transparent"
                    border.color: "grey"
                    border.width: 1
                }
                Text {
                    id: manageText
                    anchors.centerIn: parent
                    text: page.managing ? "HOTOVO" : "SPRAVOVAT PROFILY"
                    color: "grey"
                    font.pixelSize: 16
                    font.letterSpacing: 2
                }
            }
        }
    }

    ModalDialog {
        id: deleteDialog
        objectName: "deleteDialog"
        title: "Smazat profil?"
        Text {
            width: parent.width
            wrapMode: Text.Wrap
            color: Theme.onSurfaceVariant
            font.pixelSize: 16
            text: "Opravdu chcete smazat profil \"" + Profiles.nameOf(page.pendingDeleteId) + "\"? Tato akce je nevratná a smaže všechna data profilu."
        }
        actions: [
            TextButton {
                objectName: "deleteCancel"
                text: "Zrušit"
                tapAction: function() { deleteDialog.close() }
            },
            TextButton {
                objectName: "deleteConfirm"
                text: "Smazat"
                textColor: "#ef5350"
                tapAction: function() {
                    const id = page.pendingDeleteId
                    deleteDialog.close()
                    Profiles.remove(id).then(function(result) {
                        if (!result.ok)
                            AppShell.showMessage("Chyba: " + result.error)
                    })
                }
            }
        ]
    }

    Loader {
        id: loginDialogLoader
        anchors.fill: parent
        active: false
        z: 600
        sourceComponent: TraktLoginDialog {
            onClosed: loginDialogLoader.active = false
        }
    }
}
