import QtQuick
import QtQuick.Controls
import Lumovka.Ui
import Lumovka.Home

// The "Knihovna" tab: Trakt history, watchlists, personal lists and
// recommendations as poster rows. Tab walks the rows by their order numbers.
// Pulling the page down, or the "Obnovit" button at its top, loads again; so
// does a refresh of the Trakt tokens.
FocusScope {
    id: page
    objectName: "traktSection"

    property bool isMobile: false
    property PosterSource tmdb: null
    property string title: ""
    property alias controller: library

    LibraryController {
        id: library
        active: page.visible
    }

    Flickable {
        id: flick
        objectName: "librarySections"
        anchors.fill: parent
        flickableDirection: Flickable.VerticalFlick
        boundsBehavior: Flickable.DragOverBounds
        contentWidth: width
        contentHeight: Math.max(column.implicitHeight + 32, height + 1)
        onDragEnded: if (verticalOvershoot < -90) library.reload()

        Column {
            id: column
            x: 16
            y: 16
            width: flick.width - 32

            Item {
                width: parent.width
                height: 56
                RoundIconButton {
                    objectName: "libraryRefresh"
                    anchors.right: parent.right
                    iconName: "sync"
                    label: "Obnovit"
                    toolTip: "Obnovit"
                    tapAction: function() { library.reload() }
                }
            }

            // Historie filmů explains a missing answer.
            Item {
                readonly property int focusOrder: 1
                width: parent.width
                height: movieHistory.height + movieHistoryText.height
                TraktRow { id: movieHistory; row: library.movieHistory; tmdb: page.tmdb; isMobile: page.isMobile }
                PlainText {
                    id: movieHistoryText
                    objectName: "movieHistoryMessage"
                    readonly property int state: library.movieHistory.state
                    visible: state === LibraryRow.Failed || state === LibraryRow.NoAnswer
                    height: visible ? implicitHeight + 24 : 0
                    width: parent.width
                    wrapMode: Text.WordWrap
                    color: Theme.onSurfaceVariant
                    text: state === LibraryRow.Failed ? "Chyba: " + library.movieHistory.errorText
                        : "Nelze načíst historii filmů (chyba přihlášení)"
                }
            }
            TraktRow { readonly property int focusOrder: 2; row: library.showHistory; tmdb: page.tmdb; isMobile: page.isMobile }
            TraktRow { readonly property int focusOrder: 3; row: library.movieWatchlist; tmdb: page.tmdb; isMobile: page.isMobile }
            TraktRow { readonly property int focusOrder: 4; row: library.showWatchlist; tmdb: page.tmdb; isMobile: page.isMobile }

            // The personal lists.
            Item {
                width: parent.width
                height: library.listsLoading ? 80 : (library.listsError.length > 0 ? listsError.implicitHeight + 24 : 0)
                BusyIndicator { anchors.centerIn: parent; visible: library.listsLoading; running: visible }
                PlainText {
                    id: listsError
                    visible: !library.listsLoading && library.listsError.length > 0
                    width: parent.width
                    wrapMode: Text.WordWrap
                    color: Theme.onSurfaceVariant
                    text: "Chyba: " + library.listsError
                }
            }
            Repeater {
                model: library.lists
                delegate: Item {
                    id: listRow
                    required property string name
                    required property string listId
                    required property int order
                    readonly property int focusOrder: order
                    objectName: "traktList_" + listId
                    width: column.width
                    height: entries.loading ? 64 : (entries.posters.count > 0 ? listSection.implicitHeight : 0)
                    TraktListEntries { id: entries; listId: listRow.listId }
                    BusyIndicator { anchors.centerIn: parent; visible: entries.loading; running: visible }
                    HomeSection {
                        id: listSection
                        visible: !entries.loading && entries.posters.count > 0
                        title: listRow.name
                        card: !page.isMobile
                        HorizontalPosterList { width: parent.width; posters: entries.posters; tmdb: page.tmdb }
                    }
                }
            }

            TraktRow { readonly property int focusOrder: 100; row: library.movieRecommendations; tmdb: page.tmdb; isMobile: page.isMobile }
            TraktRow { readonly property int focusOrder: 101; row: library.showRecommendations; tmdb: page.tmdb; isMobile: page.isMobile }
        }
    }
}
