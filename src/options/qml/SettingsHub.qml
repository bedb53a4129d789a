import QtQuick
import Lumovka.Ui

// "Možnosti": the settings hub of the home screen, seven categories in a
// fixed order; each opens its page above the home screen.
FocusScope {
    id: hub
    objectName: "settingsHub"
    property string title: ""
    property bool isMobile: false

    readonly property var categories: [
        { key: "app", title: "Aplikace", subtitle: "Obecné nastavení", icon: "settings", route: "/settings/app" },
        { key: "player", title: "Přehrávač", subtitle: "Kvalita, buffer, HW akcelerace, zvuk", icon: "movie", route: "/settings/player" },
        { key: "storage", title: "Úložiště", subtitle: "Poskytovatel streamů, přihlášení", icon: "folder", route: "/settings/storage" },
        { key: "livetv", title: "Live TV", subtitle: "M3U playlisty a EPG zdroje", icon: "live_tv", route: "/settings/livetv" },
        { key: "trakt", title: "Trakt", subtitle: "Synchronizace, stav účtu", icon: "sync", route: "/settings/trakt" },
        { key: "data", title: "Data", subtitle: "Cache, historie, databáze", icon: "delete", route: "/settings/data" },
        { key: "subtitles", title: "Titulky", subtitle: "Vzhled a velikost titulků", icon: "subtitles", route: "/settings/subtitles" }
    ]

    Flickable {
        id: flick
        anchors.fill: parent
        contentWidth: width
        contentHeight: column.implicitHeight + 48
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        Column {
            id: column
            width: Math.min(flick.width - 40, 860)
            x: (flick.width - width) / 2
            y: 8
            spacing: 10

            PlainText {
                text: "Nastavení"
                color: "white"
                font.pixelSize: 26
                font.bold: true
                bottomPadding: 8
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            Repeater {
                model: hub.categories
                SettingRow {
                    required property var modelData
                    objectName: "category_" + modelData.key
                    title: modelData.title
                    subtitle: modelData.subtitle
                    iconName: modelData.icon
                    chevron: true
                    tapAction: function() { Navigation.open(modelData.route) }
                }
            }
        }
    }
}
