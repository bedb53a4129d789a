import QtQuick
import QtQuick.Controls.Material
import Lumovka.Ui
import Lumovka.Profiles

// "Kdo se dívá?": choose, add (Trakt login) or, in management mode, delete
// profiles. At most five profiles: the add card hides at five. The cards are
// laid out in rows centred across the page, the last row included.
FocusScope {
    id: page
    objectName: "profileSelectionScreen"

    // Profiles just read at start-up are shown at once: the cards are in
    // the page's first frame.
    property bool loading: !Profiles.upToDate()
    property bool managing: false
    property string pendingDeleteId: ""

    function choose(profileId) {
        if (managing) {
            pendingDeleteId = profileId
            deleteDialogLoader.active = true
            deleteDialogLoader.item.open()
            return
        }
        loading = true
        Profiles.select(profileId).then(function(result) {
            if (result.ok) {
                Navigation.replace("/home")
            } else {
                loading = false
                Ui.showMessage("Chyba: " + result.error)
            }
        })
    }

    function addProfile() {
        loginDialogLoader.active = true
        loginDialogLoader.item.open()
    }

    Component.onCompleted: {
        if (loading)
            Profiles.init().then(function() { page.loading = false })
    }

    Rectangle { anchors.fill: parent; color: "black" }

    Loader {
        anchors.centerIn: parent
        active: page.loading
        sourceComponent: BusyIndicator { running: true }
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

            PlainText {
                anchors.horizontalCenter: parent.horizontalCenter
                text: "Kdo se dívá?"
                color: "white"
                font.pixelSize: 40
                font.bold: true
            }

            Item {
                id: cards
                readonly property int cardCount: Profiles.count + (addCard.visible ? 1 : 0)
                readonly property int perRow: Math.max(1, Math.floor((flick.width - 48 + 24) / cards.cellWidth))
                readonly property int rows: Math.max(1, Math.ceil(cardCount / perRow))
                readonly property real cellWidth: 140 + 24
                readonly property real cellHeight: 180 + 24
                anchors.horizontalCenter: parent.horizontalCenter
                width: Math.max(140, Math.min(cardCount, perRow) * cellWidth - 24)
                height: rows * cellHeight - 24

                // Position of the card at `index`: rows fill from the left,
                // each row (also a short last one) centred.
                function cellX(index) {
                    const row = Math.floor(index / perRow)
                    const inRow = Math.min(perRow, cardCount - row * perRow)
                    const rowWidth = inRow * cellWidth - 24
                    return (width - rowWidth) / 2 + (index % perRow) * cellWidth
                }
                function cellY(index) { return Math.floor(index / perRow) * cellHeight }

                Repeater {
                    model: Profiles.model
                    delegate: FocusableItem {
                        id: profileCard
                        required property int index
                        required property string profileId
                        required property string name
                        required property string avatarUrl
                        objectName: "profileCard_" + name
                        x: cards.cellX(index)
                        y: cards.cellY(index)
                        width: 140
                        height: 140 + 12 + nameText.implicitHeight
                        focusScale: 1.1
                        radius: 12
                        accessibleName: name.length > 0 ? name : "Profil bez jména"
                        tapAction: function() { page.choose(profileId) }

                        Item {
                            width: 140
                            height: 140
                            ProfileAvatar {
                                size: 140
                                round: false
                                cornerRadius: 12
                                letterSize: 56
                                background: "#37474F"
                                letterColor: "white"
                                name: profileCard.name
                                avatarUrl: profileCard.avatarUrl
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
                        PlainText {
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
                    x: cards.cellX(Profiles.count)
                    y: cards.cellY(Profiles.count)
                    width: 140
                    height: 140 + 12 + addText.implicitHeight
                    focusScale: 1.1
                    radius: 12
                    accessibleName: "Přidat profil"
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
                    PlainText {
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
                accessibleName: manageText.text
                tapAction: function() { page.managing = !page.managing }
                Rectangle {
                    anchors.fill: parent
                    radius: 8
                    color: "transparent"
                    border.color: "grey"
                    border.width: 1
                }
                PlainText {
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

    // Made when a profile is first chosen for deletion.
    Loader {
        id: deleteDialogLoader
        anchors.fill: parent
        active: false
        z: 500
        sourceComponent: ModalDialog {
            id: deleteDialog
            objectName: "deleteDialog"
            title: "Smazat profil?"
            PlainText {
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
                                Ui.showMessage("Chyba: " + result.error)
                        })
                    }
                }
            ]
        }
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
