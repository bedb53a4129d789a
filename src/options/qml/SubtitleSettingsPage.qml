import QtQuick
import Lumovka.Ui

// "Titulky": the live subtitle style. Every change goes to the settings at
// once; the preview (and an open player) restyles while a slider moves.
// The padding is one inset used on all four sides, shown and stored as that
// one value.
SettingsPage {
    id: page
    objectName: "subtitleSettingsPage"
    title: "Titulky"

    readonly property var weightOptions: [
        { value: 400, label: "Normální" },
        { value: 700, label: "Tučné" },
        { value: 900, label: "Extra tučné" }
    ]
    readonly property var alignOptions: [
        { value: 0, label: "Vlevo" },
        { value: 1, label: "Na střed" },
        { value: 2, label: "Vpravo" }
    ]
    function fixed1(v) { return (Math.round(v * 10) / 10).toFixed(1) }

    property var colorSetter: null

    // The preview: what the player draws over the video with this style.
    Rectangle {
        objectName: "subtitlePreviewArea"
        width: parent.width
        height: 190
        radius: 12
        gradient: Gradient {
            GradientStop { position: 0; color: "#34495e" }
            GradientStop { position: 1; color: "#101820" }
        }
        clip: true
        Accessible.role: Accessible.StaticText
        Accessible.name: "Náhled titulků"
        Item {
            anchors.fill: parent
            anchors.margins: Math.min(Settings.subtitlePadding, 60)
            Rectangle {
                objectName: "subtitlePreviewBox"
                anchors.bottom: parent.bottom
                x: Settings.subtitleTextAlign === 0 ? 0
                   : Settings.subtitleTextAlign === 2 ? parent.width - width : (parent.width - width) / 2
                width: Math.min(parent.width, preview.implicitWidth + 16)
                height: preview.implicitHeight + 8
                color: Settings.subtitleBackgroundColor
                radius: 4
                PlainText {
                    id: preview
                    objectName: "subtitlePreview"
                    anchors.centerIn: parent
                    width: Math.min(implicitWidth, page.width)
                    text: "Ukázka titulků\nDruhý řádek textu"
                    color: Settings.subtitleColor
                    font.pixelSize: Settings.subtitleFontSize
                    font.weight: Settings.subtitleFontWeight
                    font.letterSpacing: Settings.subtitleLetterSpacing
                    font.wordSpacing: Settings.subtitleWordSpacing
                    lineHeight: Settings.subtitleLineHeight
                    horizontalAlignment: Settings.subtitleTextAlign === 0 ? Text.AlignLeft
                                         : Settings.subtitleTextAlign === 2 ? Text.AlignRight : Text.AlignHCenter
                }
            }
        }
    }

    SettingRow {
        objectName: "resetStyleButton"
        title: "Obnovit výchozí vzhled"
        iconName: "refresh"
        tapAction: function() { Settings.resetSubtitleStyle() }
    }
    SliderRow {
        objectName: "fontSizeSlider"
        title: "Velikost titulků"
        valueText: Math.round(Settings.subtitleFontSize) + " px"
        from: 12; to: 64; stepSize: 1; decimals: 0
        value: Settings.subtitleFontSize
        onMoved: (v) => Settings.setSubtitleFontSize(v)
    }
    SettingRow {
        objectName: "textColorRow"
        title: "Barva písma"
        tapAction: function() { page.pickColor(Settings.subtitleColor, Settings.setSubtitleColor) }
        Rectangle {
            width: 36; height: 36; radius: 18
            color: Settings.subtitleColor
            border.width: 2; border.color: Qt.rgba(1, 1, 1, 0.4)
        }
    }
    SettingRow {
        objectName: "backgroundColorRow"
        title: "Barva pozadí"
        tapAction: function() { page.pickColor(Settings.subtitleBackgroundColor, Settings.setSubtitleBackgroundColor) }
        Rectangle {
            width: 36; height: 36; radius: 18
            color: Settings.subtitleBackgroundColor
            border.width: 2; border.color: Qt.rgba(1, 1, 1, 0.4)
        }
    }
    SettingRow {
        objectName: "weightRow"
        title: "Tučnost písma"
        subtitle: optionDialog.labelOf(page.weightOptions, Settings.subtitleFontWeight)
        tapAction: function() { optionDialog.ask("Tučnost písma", page.weightOptions, Settings.subtitleFontWeight, Settings.setSubtitleFontWeight) }
    }
    SettingRow {
        objectName: "alignRow"
        title: "Zarovnání"
        subtitle: optionDialog.labelOf(page.alignOptions, Settings.subtitleTextAlign)
        tapAction: function() { optionDialog.ask("Zarovnání", page.alignOptions, Settings.subtitleTextAlign, Settings.setSubtitleTextAlign) }
    }
    SliderRow {
        objectName: "paddingSlider"
        title: "Okraje (Padding)"
        valueText: Math.round(Settings.subtitlePadding) + " px"
        from: 0; to: 64; stepSize: 2; decimals: 0
        value: Settings.subtitlePadding
        onMoved: (v) => Settings.setSubtitlePadding(v)
    }
    SliderRow {
        objectName: "letterSpacingSlider"
        title: "Mezery mezi písmeny"
        valueText: page.fixed1(Settings.subtitleLetterSpacing)
        from: 0; to: 10; stepSize: 0.5; decimals: 1
        value: Settings.subtitleLetterSpacing
        onMoved: (v) => Settings.setSubtitleLetterSpacing(v)
    }
    SliderRow {
        objectName: "wordSpacingSlider"
        title: "Mezery mezi slovy"
        valueText: page.fixed1(Settings.subtitleWordSpacing)
        from: 0; to: 20; stepSize: 0.5; decimals: 1
        value: Settings.subtitleWordSpacing
        onMoved: (v) => Settings.setSubtitleWordSpacing(v)
    }
    SliderRow {
        objectName: "lineHeightSlider"
        title: "Řádkování"
        valueText: page.fixed1(Settings.subtitleLineHeight)
        from: 0.5; to: 3.0; stepSize: 0.1; decimals: 1
        value: Settings.subtitleLineHeight
        onMoved: (v) => Settings.setSubtitleLineHeight(v)
    }

    function pickColor(current, setter) {
        colorSetter = setter
        colorDialog.openWith(current)
    }

    OptionDialog {
        id: optionDialog
        objectName: "optionDialog"
        parent: page
    }
    ColorDialog {
        id: colorDialog
        parent: page
        onAccepted: (value) => { if (page.colorSetter) page.colorSetter(value) }
    }
}
