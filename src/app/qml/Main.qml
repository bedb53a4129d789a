import QtQuick
import QtQuick.Window

// The main window. `firstScreen` is empty while start-up is still loading
// settings and profiles, then "welcome" or "profiles".
Window {
    id: root
    title: "Lumovka"
    color: "#0e1514"

    property string firstScreen: ""
    property string startupError: ""

    Item {
        anchors.fill: parent
        focus: true

        Column {
            anchors.centerIn: parent
            spacing: 24
            visible: root.startupError === "" && root.firstScreen !== ""

            Text {
                objectName: "firstScreenTitle"
                anchors.horizontalCenter: parent.horizontalCenter
                color: "#e0f2ef"
                font.pixelSize: 48
                font.bold: true
                text: root.firstScreen === "welcome" ? "Vítejte v Lumovce" : "Kdo se dívá?"
            }
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                color: "#9cb4b0"
                font.pixelSize: 22
                text: root.firstScreen === "welcome"
                      ? "Přihlaste se ke svému účtu Trakt a začněte sledovat."
                      : "Vyberte profil."
            }
        }

        Column {
            objectName: "startupErrorPage"
            anchors.centerIn: parent
            width: Math.min(parent.width - 96, 900)
            spacing: 20
            visible: root.startupError !== ""

            Text {
                width: parent.width
                color: "#ffb4ab"
                font.pixelSize: 40
                font.bold: true
                text: "Aplikaci se nepodařilo spustit"
                wrapMode: Text.WordWrap
            }
            Text {
                objectName: "startupErrorText"
                width: parent.width
                color: "#e0f2ef"
                font.pixelSize: 22
                text: "Chyba: " + root.startupError
                wrapMode: Text.WordWrap
            }
            Text {
                width: parent.width
                color: "#9cb4b0"
                font.pixelSize: 18
                text: "Podrobnosti jsou v záznamu aplikace. Aplikaci zavřete klávesou Esc."
                wrapMode: Text.WordWrap
            }
        }

        Keys.onEscapePressed: if (root.startupError !== "") Qt.quit()
    }
}
