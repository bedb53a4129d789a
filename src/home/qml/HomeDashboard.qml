import QtQuick
import QtQuick.Controls
import Lumovka.Ui
import Lumovka.Home

// The "Domů" tab: the rotating header, then continue watching, the Trakt
// recommendations, the popular rows and the friends feed. The sections are
// delegates of a vertical list, so only those near the visible area exist;
// their data lives in the controllers here. Pulling the page down, or the
// "Obnovit" button beside "Prohlédnout" (at the top right while there is no
// header), loads the header and the rows again.
FocusScope {
    id: page
    objectName: "homeDashboard"

    property bool isMobile: false
    property PosterSource tmdb: null
    property string title: ""
    readonly property real sidePadding: isMobile ? 16 : 32
    readonly property real verticalPadding: isMobile ? 16 : 24
    // How far the page has scrolled (the wide top bar darkens with it).
    readonly property real scrolledBy: Math.max(0, sections.contentY - sections.originY)

    function refresh() {
        dashboard.load()
        upNext.load()
    }

    // Back from a film, an episode or the player: the row follows what was
    // watched meanwhile.
    onVisibleChanged: if (visible) upNext.reloadIfChanged()

    DashboardController { id: dashboard }
    UpNextController { id: upNext }
    FriendsFeedController { id: feedController }
    Component.onCompleted: {
        dashboard.load()
        upNext.load()
        feedController.load()
    }

    // The header fades into the surface colour; the page continues in it.
    Rectangle { anchors.fill: parent; color: Theme.surface }

    ListView {
        id: sections
        objectName: "dashboardSections"
        anchors.fill: parent
        flickableDirection: Flickable.VerticalFlick
        boundsBehavior: Flickable.DragOverBounds
        keyNavigationEnabled: false
        cacheBuffer: 1200
        reuseItems: false
        model: ["hero", "upNext", "recommendedMovies", "recommendedShows", "popularMovies", "popularShows", "feed"]
        footer: Item { width: 1; height: page.verticalPadding }
        onDragEnded: if (verticalOvershoot < -90) page.refresh()

        delegate: Loader {
            required property string modelData
            required property int index
            objectName: "section_" + modelData
            x: modelData === "hero" ? 0 : page.sidePadding
            width: modelData === "hero" ? sections.width : sections.width - 2 * page.sidePadding
            sourceComponent: {
                switch (modelData) {
                case "hero": return heroSection
                case "upNext": return upNextSection
                case "recommendedMovies": return recommendedMoviesSection
                case "recommendedShows": return recommendedShowsSection
                case "popularMovies": return popularMoviesSection
                case "popularShows": return popularShowsSection
                default: return feedSection
                }
            }
        }
    }

    Component {
        id: heroSection
        Item {
            width: parent ? parent.width : 0
            height: (dashboard.heroesReady && dashboard.heroes.count > 0 ? header.height : 500) + page.verticalPadding
            HeroHeader {
                id: header
                visible: dashboard.heroesReady && dashboard.heroes.count > 0
                width: parent.width
                heroes: dashboard.heroes
                isMobile: page.isMobile
                windowHeight: page.Window.height > 0 ? page.Window.height : 800
                onRefreshRequested: page.refresh()
            }
            BusyIndicator {
                visible: !header.visible
                running: visible
                anchors.horizontalCenter: parent.horizontalCenter
                y: 250 - height / 2
            }
            // While there is no header, "Obnovit" stands at the top right.
            RoundIconButton {
                objectName: "dashboardRefresh"
                visible: !header.visible
                anchors.right: parent.right
                anchors.rightMargin: page.sidePadding
                y: page.isMobile ? 12 : 104
                iconName: "sync"
                label: "Obnovit"
                toolTip: "Obnovit"
                tapAction: function() { page.refresh() }
            }
        }
    }
    Component {
        id: upNextSection
        HomeSection {
            title: "Pokračovat ve sledování"
            card: !page.isMobile
            UpNextRow { controller: upNext }
        }
    }
    Component {
        id: recommendedMoviesSection
        Item {
            width: parent ? parent.width : 0
            height: dashboard.recommendedMovies.count > 0 ? section.implicitHeight : 0
            visible: height > 0
            HomeSection {
                id: section
                title: "Doporučené filmy"
                card: !page.isMobile
                HorizontalPosterList { accessibleName: section.title; width: parent.width; posters: dashboard.recommendedMovies; tmdb: page.tmdb }
            }
        }
    }
    Component {
        id: recommendedShowsSection
        Item {
            width: parent ? parent.width : 0
            height: dashboard.recommendedShows.count > 0 ? section.implicitHeight : 0
            visible: height > 0
            HomeSection {
                id: section
                title: "Doporučené seriály"
                card: !page.isMobile
                HorizontalPosterList { accessibleName: section.title; width: parent.width; posters: dashboard.recommendedShows; tmdb: page.tmdb }
            }
        }
    }
    Component {
        id: popularMoviesSection
        HomeSection {
            title: "Populární filmy"
            card: !page.isMobile
            Item {
                width: parent.width
                height: 280
                BusyIndicator { anchors.centerIn: parent; visible: dashboard.popularMoviesLoading; running: visible }
                HorizontalPosterList {
                    objectName: "popularMoviesRow"
                    accessibleName: "Populární filmy"
                    visible: !dashboard.popularMoviesLoading
                    width: parent.width
                    spacing: 12
                    posters: dashboard.popularMovies
                    tmdb: page.tmdb
                }
            }
        }
    }
    Component {
        id: popularShowsSection
        HomeSection {
            title: "Populární seriály"
            card: !page.isMobile
            Item {
                width: parent.width
                height: 280
                BusyIndicator { anchors.centerIn: parent; visible: dashboard.popularShowsLoading; running: visible }
                HorizontalPosterList {
                    objectName: "popularShowsRow"
                    accessibleName: "Populární seriály"
                    visible: !dashboard.popularShowsLoading
                    width: parent.width
                    spacing: 12
                    posters: dashboard.popularShows
                    tmdb: page.tmdb
                }
            }
        }
    }
    Component {
        id: feedSection
        HomeSection {
            title: "Trakt Feed"
            card: !page.isMobile
            FriendsFeed { feed: feedController }
        }
    }
}
