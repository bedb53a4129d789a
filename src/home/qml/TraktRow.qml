import QtQuick
import Lumovka.Ui
import Lumovka.Home

// One library row: the loading row while its answer is pending, then its
// posters under its title; nothing on a failure, without an answer or when
// the list is empty.
Item {
    id: root
    property LibraryRow row: null
    property PosterSource tmdb: null
    property bool isMobile: false
    readonly property bool loading: row !== null && row.state === LibraryRow.Loading
    readonly property bool ready: row !== null && row.state === LibraryRow.Ready && row.posters.count > 0

    objectName: row ? "libraryRow_" + row.order : ""
    width: parent ? parent.width : 0
    height: loading ? loadingRow.implicitHeight : (ready ? section.implicitHeight : 0)

    LoadingRow {
        id: loadingRow
        visible: root.loading
        title: root.row ? root.row.title : ""
        card: !root.isMobile
    }
    HomeSection {
        id: section
        visible: root.ready
        title: root.row ? root.row.title : ""
        card: !root.isMobile
        HorizontalPosterList { accessibleName: root.row ? root.row.title : ""; width: parent.width; posters: root.row ? root.row.posters : null; tmdb: root.tmdb }
    }
}
