import QtQuick
import QtQuick.Controls
import Lumovka.Ui
import Lumovka.Shell
import Lumovka.Home
import Lumovka.Tv
import Lumovka.Options

// The main page after choosing a profile: the tab model, its bars and the
// tab host. At least 800 units wide: a transparent top bar over the content;
// narrower: an app bar and a bottom navigation bar. The selected tab
// survives layout changes.
FocusScope {
    id: home
    objectName: "homeScreen"

    property int selectedTab: 0
    readonly property bool wide: width >= 800
    // Feature screens register their pages here by tab number.
    property var tabPages: ({
        0: dashboardPage,
        1: liveTvPage,
        2: libraryPage,
        3: settingsHub,
    })
    Component { id: dashboardPage; HomeDashboard {} }
    Component { id: libraryPage; TraktSection {} }
    Component { id: settingsHub; SettingsHub {} }

    property int logoTapCount: 0
    property double lastLogoTap: -1

    HomeTabs { id: tabModel }
    Component { id: liveTvPage; LiveTvScreen {} }
    TmdbClient { id: tmdb; language: "cs-CZ" }

    function tabTitles() {
        const titles = []
        for (let i = 0; i < tabModel.count; ++i)
            titles.push(tabModel.get(i).title)
        return titles
    }

    // Three taps, each at most 500 ms after the previous one, open the debug
    // menu while debug mode is on. `now` (ms) may be given by tests.
    function handleLogoTap(now) {
        if (!Settings.debugMode)
            return
        if (now === undefined)
            now = Date.now()
        if (lastLogoTap >= 0 && now - lastLogoTap > 500)
            logoTapCount = 0
        logoTapCount += 1
        lastLogoTap = now
        if (logoTapCount >= 3) {
            logoTapCount = 0
            if (Navigation.isCurrent(home))
                Navigation.open("/debug")
        }
    }
    function openSearch() { Navigation.open("/search", { tmdb: tmdb }) }
    function openProfileSwitcher() { Navigation.replace("/profiles") }
    function openInfo() { Navigation.open("/info") }

    // The window is black beneath: the page needs its own black only while
    // it slides in or out over another page.
    Rectangle {
        anchors.fill: parent
        color: "black"
        visible: home.StackView.status !== StackView.Active
    }

    TabHost {
        id: tabHost
        objectName: "contentArea"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: home.wide ? parent.top : appBar.bottom
        anchors.bottom: home.wide ? parent.bottom : bottomBar.top
        clip: !home.wide
        tab: home.selectedTab
        wide: home.wide
        titles: home.tabTitles()
        pages: home.tabPages
        pageProperties: ({ tmdb: tmdb })
    }

    HomeTopBar {
        visible: home.wide
        contentScrolled: tabHost.current && tabHost.current.scrolledBy !== undefined ? tabHost.current.scrolledBy : 0
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        tabs: tabModel
        selectedTab: home.selectedTab
        onTabChosen: (index) => home.selectedTab = index
        onLogoTapped: home.handleLogoTap()
        onSearchRequested: home.openSearch()
        onProfilesRequested: home.openProfileSwitcher()
        onInfoRequested: home.openInfo()
    }

    HomeAppBar {
        id: appBar
        visible: !home.wide
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        height: home.wide ? 0 : 56
        onLogoTapped: home.handleLogoTap()
        onSearchRequested: home.openSearch()
        onProfilesRequested: home.openProfileSwitcher()
        onInfoRequested: home.openInfo()
    }

    HomeBottomBar {
        id: bottomBar
        visible: !home.wide
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: home.wide ? 0 : 72
        tabs: tabModel
        selectedTab: home.selectedTab
        onTabChosen: (index) => {
            home.selectedTab = index
            focusIntoTab.begin()
        }
    }

    // A destination chosen in the bottom bar hands the focus to the first
    // control of its content (which may still be loading), unless the user
    // has meanwhile moved it elsewhere.
    Timer {
        id: focusIntoTab
        interval: 100
        repeat: true
        property int triesLeft: 0
        function begin() {
            triesLeft = 30
            restart()
        }
        onTriggered: {
            const page = tabHost.current
            const holder = FocusNav.currentTarget(home)
            if (--triesLeft < 0 || !page || (holder && !FocusNav.currentTarget(bottomBar))) {
                stop()
                return
            }
            if (FocusNav.tab(page, false))
                stop()
        }
    }
}
