import QtQuick
import QtQuick.Controls
import Lumovka.Ui
import Lumovka.Media

// The play road over the page that runs it: a modal progress indicator
// while files are searched and resolved, the stream selection (levels
// nest: a filter opens a narrower level on top; a choice in any level
// closes them all), the "Nenalezeno"/"Chyba" alerts, the resume question,
// and finally the player: opened over the page, or replacing the page when
// `replacesPage` is set (the "/play" route).
Item {
    id: flow
    objectName: "playFlow"
    property alias kind: road.kind
    property alias tmdbId: road.tmdbId
    property alias season: road.season
    property alias episode: road.episode
    property ArtworkColors scheme: null
    property bool replacesPage: false
    readonly property bool active: road.running || alertDialog.visible
    readonly property alias road: road
    // Stream selection levels, the innermost last.
    property var levels: []
    // The control that started the road: the keys go back to it when the
    // road's dialogs close (their own openers may be gone by then).
    property Item opener: null

    signal stopped()
    signal playerOpened()

    anchors.fill: parent
    z: 400

    function start() {
        if (road.running)
            return
        opener = Window.window ? Window.window.activeFocusItem : null
        road.start()
    }

    PlayRoad {
        id: road
        onChoiceReady: (choice) => flow.pushLevel(choice)
        onAlert: (title, text) => alertDialog.show(title, text)
        onResumeAsked: (seconds, question) => resumeDialog.ask(question)
        onPlayRequested: (request) => {
            flow.playerOpened()
            if (flow.replacesPage)
                Navigation.replace("/player", { request: request })
            else
                Navigation.open("/player", { request: request })
        }
        onStopped: {
            flow.closeLevels()
            if (!alertDialog.visible)
                flow.stopped()
        }
    }

    Component {
        id: levelComponent
        StreamSelectDialog {}
    }

    function pushLevel(choice) {
        const dialog = levelComponent.createObject(flow, { choice: choice, scheme: flow.scheme })
        const next = levels.slice()
        next.push(dialog)
        levels = next
        dialog.picked.connect(index => {
            flow.closeLevels()
            road.choose(choice, index)
        })
        dialog.dismissed.connect(() => flow.popLevel(dialog))
        dialog.empty.connect(() => {
            flow.popLevel(dialog, true)
            noStreamsDialog.show()
        })
        dialog.bannedWordsRequested.connect(() => { bannedWords.level = dialog; bannedWords.show() })
        dialog.customFilterRequested.connect(() => { customFilter.level = dialog; customFilter.show() })
        choice.nested.connect(child => flow.pushLevel(child))
        choice.failed.connect(message => Ui.showMessage(message))
    }

    // Closing a level returns to the one below it; closing the outermost
    // ends the road without a file.
    function popLevel(dialog, keepRoad) {
        const at = levels.indexOf(dialog)
        if (at < 0)
            return
        const next = levels.slice()
        next.splice(at, 1)
        levels = next
        dialog.destroy()
        if (next.length > 0) {
            const below = next[next.length - 1]
            below.focusFirst()
            Qt.callLater(() => below.focusFirst())
        } else {
            FocusNav.handBack(dialog, flow.opener)
            if (!keepRoad)
                road.choose(null, -1)
        }
    }

    function closeLevels() {
        for (const d of levels) {
            FocusNav.handBack(d, flow.opener)
            d.destroy()
        }
        levels = []
    }

    // Modal progress: a click outside does nothing.
    Rectangle {
        anchors.fill: parent
        visible: road.busy
        color: Qt.rgba(0, 0, 0, 0.5)
        z: 800
        MouseArea { anchors.fill: parent }
        BusyIndicator {
            objectName: "playProgress"
            anchors.centerIn: parent
            running: parent.visible
        }
    }

    ModalDialog {
        id: alertDialog
        focusHome: flow.opener
        objectName: "playAlertDialog"
        property string text: ""
        function show(t, x) { title = t; text = x; open() }
        onCancelled: flow.alertClosed()
        z: 900
        PlainText { width: parent.width; text: alertDialog.text; wrapMode: Text.Wrap; color: Theme.onSurface; font.pixelSize: 16 }
        actions: [
            TextButton {
                objectName: "alertOk"
                text: "OK"
                tapAction: function() { alertDialog.close(); flow.alertClosed() }
            }
        ]
    }
    function alertClosed() {
        if (!road.running)
            flow.stopped()
    }

    // "Žádné streamy": the level gave nothing; the level below (if any)
    // stays, otherwise the road ends.
    ModalDialog {
        id: noStreamsDialog
        focusHome: flow.opener
        objectName: "noStreamsDialog"
        title: "Žádné streamy"
        z: 900
        function show() { open() }
        function done() {
            if (flow.levels.length > 0)
                flow.levels[flow.levels.length - 1].focusFirst()
            else
                road.choose(null, -1)
        }
        onCancelled: done()
        PlainText { width: parent.width; text: "Pro tento titul se nepodařilo najít žádné soubory."; wrapMode: Text.Wrap; color: Theme.onSurface; font.pixelSize: 16 }
        actions: [
            TextButton {
                text: "OK"
                tapAction: function() { noStreamsDialog.close(); noStreamsDialog.done() }
            }
        ]
    }

    ModalDialog {
        id: resumeDialog
        focusHome: flow.opener
        objectName: "resumeDialog"
        title: "Pokračovat v přehrávání?"
        dismissible: true
        z: 900
        property string question: ""
        function ask(q) { question = q; open() }
        onCancelled: road.answerResume(false)
        PlainText { objectName: "resumeQuestion"; width: parent.width; text: resumeDialog.question; wrapMode: Text.Wrap; color: Theme.onSurface; font.pixelSize: 16 }
        actions: [
            TextButton {
                objectName: "resumeFromStart"
                text: "Od začátku"
                tapAction: function() { resumeDialog.close(); road.answerResume(false) }
            },
            TextButton {
                objectName: "resumeContinue"
                text: "Pokračovat"
                tapAction: function() { resumeDialog.close(); road.answerResume(true) }
            }
        ]
    }

    BannedWordsDialog {
        id: bannedWords
        property var level: null
        z: 900
        onApplied: (text) => { if (level) level.choice.applyBannedWords(text) }
    }

    CustomFilterDialog {
        id: customFilter
        property var level: null
        scheme: flow.scheme
        onApplied: (minResolution, languages, minSize, maxSize, hdrMode) => {
            if (level)
                level.choice.applyCustomFilter(minResolution, languages, minSize, maxSize, hdrMode)
        }
    }
}
