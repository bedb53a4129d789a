import QtQuick

// The home screen's sections, in tab order: label, icon and the page that
// shows it (a component, or null while the section is not in this build).
ListModel {
    ListElement { title: "Domů"; icon: "home" }
    ListElement { title: "Live TV"; icon: "live_tv" }
    ListElement { title: "Knihovna"; icon: "video_library" }
    ListElement { title: "Možnosti"; icon: "settings" }
}
