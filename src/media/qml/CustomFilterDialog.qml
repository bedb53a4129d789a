import QtQuick
import QtQuick.Controls
import Lumovka.Ui
import Lumovka.Media

// "Vlastní filtr": minimum resolution, audio languages, a size range in MB
// and the HDR requirement for the list shown. It opens empty every time;
// "Použít" gives the choices, the close button, "Zrušit" and Escape give
// nothing.
FocusScope {
    id: dlg
    objectName: "customFilterDialog"
    property ArtworkColors scheme: null
    readonly property color accent: scheme ? scheme.primary : Theme.primary
    property string minResolution: ""
    property var languages: []
    property string hdrMode: "any"
    property Item restoreFocusTo: null

    signal applied(string minResolution, var languages, string minSizeMb, string maxSizeMb, string hdrMode)
    signal cancelled()

    anchors.fill: parent
    visible: false
    z: 700
    Accessible.role: Accessible.Dialog
    Accessible.name: "Vlastní filtr"

    function show() {
        minResolution = ""
        languages = []
        hdrMode = "any"
        minField.text = ""
        maxField.text = ""
        restoreFocusTo = Window.window ? Window.window.activeFocusItem : null
        visible = true
        forceActiveFocus()
        Qt.callLater(() => resolutionAny.forceActiveFocus())
    }
    function close() {
        if (!visible)
            return
        FocusNav.handBack(dlg, restoreFocusTo)
        restoreFocusTo = null
        visible = false
    }
    function cancel() { close(); cancelled() }
    function toggleLanguage(code) {
        const next = languages.slice()
        const at = next.indexOf(code)
        if (at >= 0) next.splice(at, 1); else next.push(code)
        languages = next
    }

    Rectangle {
        anchors.fill: parent
        color: Qt.rgba(0, 0, 0, 0.6)
        MouseArea { anchors.fill: parent }
    }

    Rectangle {
        id: panel
        anchors.centerIn: parent
        width: Math.min(720, dlg.width - 32)
        height: Math.min(540, dlg.height - 32)
        radius: 28
        color: Theme.surfaceContainerHigh
        MouseArea { anchors.fill: parent }

        Item {
            id: header
            x: 24
            y: 12
            width: parent.width - 48
            height: 56
            PlainText {
                text: "Vlastní filtr"
                color: Theme.onSurface
                font.pixelSize: 24
                anchors.verticalCenter: parent.verticalCenter
            }
            RoundIconButton {
                objectName: "customFilterClose"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                iconName: "close"
                toolTip: "Zavřít"
                focusColor: dlg.accent
                tapAction: function() { dlg.cancel() }
            }
        }

        Flickable {
            id: body
            anchors.top: header.bottom
            anchors.bottom: footer.top
            x: 24
            width: parent.width - 48
            contentHeight: form.implicitHeight + 16
            clip: true
            boundsBehavior: Flickable.StopAtBounds

            Column {
                id: form
                width: body.width
                spacing: 12

                Rectangle {
                    width: parent.width
                    height: warningText.implicitHeight + 24
                    radius: 12
                    color: Qt.rgba(1, 0.72, 0.3, 0.12)
                    AppIcon { id: warnIcon; name: "warning"; size: 22; color: "#FFB74D"; x: 12; y: 12 }
                    PlainText {
                        id: warningText
                        anchors.left: warnIcon.right
                        anchors.leftMargin: 10
                        anchors.right: parent.right
                        anchors.rightMargin: 12
                        y: 12
                        wrapMode: Text.Wrap
                        color: Theme.onSurface
                        font.pixelSize: 13
                        text: "Upozornění: Filtrování závisí na detekci tagů z názvu souboru (rozlišení/HDR/jazyk). Pokud název tagy neobsahuje, filtr se nemusí uplatnit."
                    }
                }

                PlainText { text: "Minimální rozlišení"; color: Theme.onSurface; font.bold: true; font.pixelSize: 16 }
                Flow {
                    width: parent.width
                    spacing: 8
                    FilterChip {
                        id: resolutionAny
                        objectName: "resolutionChip_any"
                        text: "Neomezovat"
                        accent: dlg.accent
                        selected: dlg.minResolution === ""
                        tapAction: function() { dlg.minResolution = "" }
                    }
                    Repeater {
                        model: ["2160p", "1080p", "720p", "480p"]
                        FilterChip {
                            required property string modelData
                            objectName: "resolutionChip_" + modelData
                            text: modelData
                            accent: dlg.accent
                            selected: dlg.minResolution === modelData
                            tapAction: function() { dlg.minResolution = modelData }
                        }
                    }
                }

                PlainText { text: "Jazyk zvuku (CZ/SK/EN)"; color: Theme.onSurface; font.bold: true; font.pixelSize: 16 }
                PlainText { text: "Audio jazyky"; color: Theme.onSurfaceVariant; font.pixelSize: 13 }
                Flow {
                    width: parent.width
                    spacing: 8
                    Repeater {
                        model: ["CZ", "SK", "EN"]
                        FilterChip {
                            required property string modelData
                            objectName: "languageChip_" + modelData
                            text: modelData
                            accent: dlg.accent
                            selected: dlg.languages.indexOf(modelData) >= 0
                            tapAction: function() { dlg.toggleLanguage(modelData) }
                        }
                    }
                }

                PlainText { text: "Velikost souboru (MB)"; color: Theme.onSurface; font.bold: true; font.pixelSize: 16 }
                Row {
                    width: parent.width
                    spacing: 12
                    Column {
                        width: (parent.width - 12) / 2
                        spacing: 4
                        PlainText { text: "Min. velikost (MB)"; color: Theme.onSurfaceVariant; font.pixelSize: 13 }
                        TextEntry {
                            id: minField
                            objectName: "minSizeField"
                            width: parent.width
                            label: "Min. velikost (MB)"
                            focusColor: dlg.accent
                            inputMethodHints: Qt.ImhDigitsOnly
                        }
                    }
                    Column {
                        width: (parent.width - 12) / 2
                        spacing: 4
                        PlainText { text: "Max. velikost (MB)"; color: Theme.onSurfaceVariant; font.pixelSize: 13 }
                        TextEntry {
                            id: maxField
                            objectName: "maxSizeField"
                            width: parent.width
                            label: "Max. velikost (MB)"
                            focusColor: dlg.accent
                            inputMethodHints: Qt.ImhDigitsOnly
                        }
                    }
                }

                PlainText { text: "HDR mód"; color: Theme.onSurface; font.bold: true; font.pixelSize: 16 }
                Repeater {
                    model: [
                        { mode: "any", label: "Libovolné (HDR i SDR)" },
                        { mode: "hdrOnly", label: "Pouze HDR (HDR10/HDR10+/DV)" },
                        { mode: "sdrOnly", label: "Pouze SDR" }
                    ]
                    FocusableItem {
                        required property var modelData
                        objectName: "hdrOption_" + modelData.mode
                        width: radioRow.implicitWidth + 16
                        height: 40
                        radius: 8
                        focusColor: dlg.accent
                        accessibleRole: Accessible.RadioButton
                        accessibleName: modelData.label
                        checkable: true
                        checked: dlg.hdrMode === modelData.mode
                        tapAction: function() { dlg.hdrMode = modelData.mode }
                        Row {
                            id: radioRow
                            x: 8
                            anchors.verticalCenter: parent.verticalCenter
                            spacing: 10
                            AppIcon {
                                name: dlg.hdrMode === modelData.mode ? "radio_on" : "radio_off"
                                color: dlg.hdrMode === modelData.mode ? dlg.accent : Theme.onSurfaceVariant
                                size: 22
                                anchors.verticalCenter: parent.verticalCenter
                            }
                            PlainText { text: modelData.label; color: Theme.onSurface; font.pixelSize: 15; anchors.verticalCenter: parent.verticalCenter }
                        }
                    }
                }
            }
        }

        Item {
            id: footer
            anchors.bottom: parent.bottom
            x: 24
            width: parent.width - 48
            height: 72
            Rectangle { width: parent.width; height: 1; color: Qt.rgba(1, 1, 1, 0.12) }
            PlainText {
                anchors.left: parent.left
                anchors.right: footerButtons.left
                anchors.rightMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                text: "Filtr se uplatní okamžitě na zobrazený seznam."
                color: Theme.onSurfaceVariant
                font.pixelSize: 13
                wrapMode: Text.Wrap
            }
            Row {
                id: footerButtons
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                spacing: 12
                TextButton {
                    objectName: "customFilterCancel"
                    text: "Zrušit"
                    textColor: dlg.accent
                    focusColor: dlg.accent
                    anchors.verticalCenter: parent.verticalCenter
                    tapAction: function() { dlg.cancel() }
                }
                FocusableItem {
                    objectName: "customFilterApply"
                    width: applyRow.implicitWidth + 32
                    height: 44
                    radius: 22
                    focusColor: dlg.accent
                    accessibleName: "Použít"
                    tapAction: function() {
                        const res = dlg.minResolution, langs = dlg.languages.slice(), mode = dlg.hdrMode
                        const minText = minField.text, maxText = maxField.text
                        dlg.close()
                        dlg.applied(res, langs, minText, maxText, mode)
                    }
                    Rectangle { anchors.fill: parent; radius: 22; color: dlg.accent }
                    Row {
                        id: applyRow
                        anchors.centerIn: parent
                        spacing: 6
                        AppIcon { name: "check"; size: 20; color: "black"; anchors.verticalCenter: parent.verticalCenter }
                        PlainText { text: "Použít"; color: "black"; font.pixelSize: 15; font.bold: true; anchors.verticalCenter: parent.verticalCenter }
                    }
                }
            }
        }
    }

    Keys.onPressed: (event) => {
        if (!visible)
            return
        switch (event.key) {
        case Qt.Key_Escape: case Qt.Key_Back: dlg.cancel(); break
        case Qt.Key_Left: FocusNav.move(panel, FocusNav.Left); break
        case Qt.Key_Right: FocusNav.move(panel, FocusNav.Right); break
        case Qt.Key_Up: FocusNav.move(panel, FocusNav.Up); break
        case Qt.Key_Down: FocusNav.move(panel, FocusNav.Down); break
        case Qt.Key_Tab: FocusNav.tab(panel, false); break
        case Qt.Key_Backtab: FocusNav.tab(panel, true); break
        default: return
        }
        event.accepted = true
    }
}
