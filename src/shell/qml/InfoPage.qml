import QtQuick
import Lumovka.Ui
import Lumovka.Shell

// "O aplikaci": name, version, description, technologies and licences,
// contacts, the log file note, privacy statement and legal notices. The
// arrow keys (and Page Up/Down, Home, End) scroll the page.
FocusScope {
    id: page
    objectName: "infoPage"

    property string versionLine: "Verze: -"

    Component.onCompleted: versionLine = AppShell.versionLine()

    function scrollBy(delta) {
        const bottom = Math.max(0, flick.contentHeight - flick.height)
        flick.contentY = Math.max(0, Math.min(bottom, flick.contentY + delta))
    }

    Keys.onPressed: (event) => {
        switch (event.key) {
        case Qt.Key_Down: scrollBy(80); break
        case Qt.Key_Up: scrollBy(-80); break
        case Qt.Key_PageDown: scrollBy(flick.height * 0.9); break
        case Qt.Key_PageUp: scrollBy(-flick.height * 0.9); break
        case Qt.Key_End: scrollBy(flick.contentHeight); break
        case Qt.Key_Home: scrollBy(-flick.contentHeight); break
        default: return
        }
        event.accepted = true
    }

    Rectangle { anchors.fill: parent; color: "black" }

    AppBar {
        id: bar
        title: "O aplikaci"
    }

    component SectionTitle: PlainText {
        color: "white"
        font.pixelSize: 20
        font.bold: true
        width: parent ? parent.width : 0
        wrapMode: Text.Wrap
    }
    component Body: PlainText {
        color: Theme.onSurfaceVariant
        font.pixelSize: 15
        width: parent ? parent.width : 0
        wrapMode: Text.Wrap
        lineHeight: 1.2
    }
    component Section: Column {
        spacing: 8
        width: parent ? parent.width : 0
    }
    component LicenceRow: Row {
        property string name
        property string licence
        spacing: 12
        PlainText { text: parent.name; color: "white"; font.pixelSize: 15; anchors.verticalCenter: parent.verticalCenter }
        Rectangle {
            anchors.verticalCenter: parent.verticalCenter
            radius: 10
            color: "#424242"
            width: pill.implicitWidth + 16
            height: pill.implicitHeight + 6
            PlainText { id: pill; anchors.centerIn: parent; text: parent.parent.licence; color: "#bdbdbd"; font.pixelSize: 12 }
        }
    }
    component ContactRow: Row {
        property string icon
        property string label
        property string address
        spacing: 12
        AppIcon { name: parent.icon; size: 22; color: Theme.primary; anchors.verticalCenter: parent.verticalCenter }
        PlainText { text: parent.label; color: "white"; font.pixelSize: 15; anchors.verticalCenter: parent.verticalCenter }
        SelectableText {
            text: parent.address
            color: Theme.primary
            font.pixelSize: 15
            anchors.verticalCenter: parent.verticalCenter
        }
    }

    Flickable {
        objectName: "infoFlick"
        id: flick
        anchors.top: bar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        contentWidth: width
        contentHeight: column.implicitHeight + 64
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        Column {
            id: column
            readonly property real side: flick.width > 700 ? flick.width * 0.18 : 20
            x: side
            y: 32
            width: flick.width - 2 * side
            spacing: 24

            Row {
                spacing: 20
                width: parent.width
                AppLogo {
                    width: 90
                    height: 90
                }
                Column {
                    width: parent.width - 110
                    spacing: 6
                    PlainText { text: AppShell.appName; color: "white"; font.pixelSize: 28; font.bold: true }
                    PlainText {
                        objectName: "versionLine"
                        text: page.versionLine
                        color: Theme.onSurfaceVariant
                        font.pixelSize: 15
                    }
                    Body { text: "Moderní multiplatformní přehrávač pro filmy a seriály z webových úložišť. Podpora Windows, Linux, Android, Web, Android TV." }
                }
            }

            Section {
                SectionTitle { text: "Použité technologie a licence" }
                LicenceRow { name: "Qt"; licence: "LGPL-3.0" }
                LicenceRow { name: "QCoro"; licence: "MIT" }
                LicenceRow { name: "mpv (libmpv)"; licence: "LGPL-2.1+ (sestavení Debianu GPL-3.0+)" }
                LicenceRow { name: "FFmpeg"; licence: "LGPL-2.1+ (sestavení Debianu GPL-2.0+)" }
                LicenceRow { name: "SQLite"; licence: "volné dílo (public domain)" }
                LicenceRow { name: "zlib"; licence: "Zlib" }
                LicenceRow { name: "QtKeychain"; licence: "BSD-2-Clause" }
                LicenceRow { name: "Gumbo"; licence: "Apache-2.0" }
                LicenceRow { name: "libqrencode"; licence: "LGPL-2.1+" }
                LicenceRow { name: "TMDb API"; licence: "CC BY-NC 4.0" }
                LicenceRow { name: "Discord Rich Presence"; licence: "MIT" }
                LicenceRow { name: "Trakt"; licence: "CC BY-NC-SA 4.0" }
            }

            Section {
                SectionTitle { text: "Autor" }
                Body { text: AppShell.authorCredit }
            }

            Section {
                SectionTitle { text: "Podpora a kontakt" }
                ContactRow { icon: "report"; label: "Nahlásit chybu:"; address: AppShell.issueTrackerUrl }
                ContactRow { icon: "chat"; label: "Discord:"; address: AppShell.chatHandle }
            }

            Section {
                SectionTitle { text: "Log soubor" }
                Body { text: "Pro diagnostiku problémů lze sdílet log soubor s vývojářem. Otevři debug menu v nastavení." }
            }

            Section {
                SectionTitle { text: "Zásady ochrany osobních údajů (Privacy Policy)" }
                Body { text: "Aplikace nesbírá žádné osobní údaje. Veškerá data (historie sledování, nastavení, přístupové tokeny) zůstávají pouze ve vašem zařízení. Aplikace komunikuje pouze s oficiálními rozhraními služeb TMDB, Trakt, Webshare a Prehrajto, a to jen v nezbytném rozsahu." }
                Body { text: "Používáním aplikace s těmito zásadami souhlasíte. Odinstalováním aplikace dojde ke ztrátě všech uložených dat." }
            }

            Section {
                SectionTitle { text: "Právní informace" }
                Body { text: "Aplikace je určena výhradně pro osobní a vzdělávací použití."; color: "orange" }
                Body { text: "Aplikace nehostuje ani neukládá žádný obsah; za způsob jejího použití odpovídá uživatel." }
                Body { text: "Aplikace není propojena s žádnou cloudovou službou a využívá pouze veřejně dostupná rozhraní." }
                Body { text: "Vývojář není nijak spojen se společnostmi TMDB, Trakt, Discord ani s žádným poskytovatelem obsahu." }
                Body { text: "Aplikace nesbírá žádné osobní údaje." }
                Body { text: "Šíření je povoleno pouze v nezměněné podobě a bez komerčního využití." }
                Body { text: "Uživatel nese plnou odpovědnost za to, že aplikaci používá v souladu s platnými právními předpisy."; color: "#ef5350"; font.bold: true }
            }

            PlainText {
                anchors.horizontalCenter: parent.horizontalCenter
                text: AppShell.footer
                color: "grey"
                font.pixelSize: 12
            }
        }
    }
}
