import QtQuick
import Lumovka.Ui

// Shows one tab's page at a time, identified by the tab number, so switching
// tabs replaces the whole page and its state. In the wide layout the pages
// of tabs 1 to 3 start below the top bar (topInset) and a switch cross-fades
// over 300 ms; in the compact layout the new page replaces the old at once.
// Position and size follow the layout whenever it changes.
Item {
    id: host

    property int tab: 0
    property bool wide: true
    property var titles: []
    // Pages by tab number (components); a tab without one shows its title.
    property var pages: ({})
    // Handed to every page that declares these properties.
    property var pageProperties: ({})
    readonly property real topInset: wide && tab !== 0 ? 100 : 0
    property Item current: null

    function componentFor(index) {
        const custom = pages[index]
        if (custom)
            return custom
        return index >= 0 && index < titles.length ? emptyPage : unknownPage
    }

    function show(index) {
        if (crossFade.running)
            crossFade.complete()
        const old = current
        const page = componentFor(index).createObject(host, { opacity: old && wide ? 0 : 1 })
        const given = Object.assign(index >= 0 && index < titles.length ? { title: titles[index] } : {}, pageProperties)
        for (const key in given) {
            if (page[key] !== undefined)
                page[key] = given[key]
        }
        page.objectName = "tabPage_" + index
        page.x = 0
        page.y = Qt.binding(function() { return host.topInset })
        page.width = Qt.binding(function() { return host.width })
        page.height = Qt.binding(function() { return host.height - host.topInset })
        if (page.isMobile !== undefined)
            page.isMobile = Qt.binding(function() { return !host.wide })
        current = page
        if (!old)
            return
        if (wide) {
            fadeIn.target = page
            fadeOut.target = old
            crossFade.restart()
        } else {
            old.destroy()
        }
    }

    onTabChanged: show(tab)
    Component.onCompleted: show(tab)

    ParallelAnimation {
        id: crossFade
        NumberAnimation { id: fadeIn; property: "opacity"; from: 0; to: 1; duration: 300 }
        NumberAnimation { id: fadeOut; property: "opacity"; from: 1; to: 0; duration: 300 }
        onFinished: if (fadeOut.target && fadeOut.target !== host.current) fadeOut.target.destroy()
    }

    Component { id: emptyPage; EmptyTabPage {} }
    Component {
        id: unknownPage
        EmptyTabPage { title: "Neznámá sekce" }
    }
}
