import QtQuick
import Lumovka.Ui

// "Aplikace": debug mode, Discord presence and the interface scale, each
// stored and applied the moment it changes.
SettingsPage {
    id: page
    objectName: "appSettingsPage"
    title: "Aplikace"

    SectionHeader { text: "Obecné" }
    SwitchRow {
        objectName: "debugSwitch"
        title: "Ladící režim"
        subtitle: "Zpřístupní ladící funkce a tlačítko debug menu"
        checked: Settings.debugMode
        onToggled: (v) => { if (!Settings.setDebugMode(v)) Ui.showMessage("Chyba: nastavení se nepodařilo uložit") }
    }
    SwitchRow {
        objectName: "discordSwitch"
        title: "Zobrazovat aktivitu na Discordu"
        subtitle: "Discord Rich Presence"
        checked: Settings.discordRpcEnabled
        onToggled: (v) => { if (!Settings.setDiscordRpcEnabled(v)) Ui.showMessage("Chyba: nastavení se nepodařilo uložit") }
    }

    SectionHeader { text: "Vzhled a měřítko" }
    SwitchRow {
        objectName: "autoScaleSwitch"
        title: "Automatické měřítko UI"
        subtitle: "Upraví velikost prvků podle rozlišení obrazovky (vhodné pro TV)"
        checked: Settings.autoUiScale
        onToggled: (v) => { if (!Settings.setAutoUiScale(v)) Ui.showMessage("Chyba: nastavení se nepodařilo uložit") }
    }
    SliderRow {
        objectName: "scaleSlider"
        title: "Manuální měřítko UI"
        subtitle: Math.round(Settings.uiScale * 100) + " %"
        valueText: subtitle
        from: 0.5
        to: 1.5
        stepSize: 0.05
        value: Settings.uiScale
        onMoved: (v) => { if (!Settings.setUiScale(v)) Ui.showMessage("Chyba: nastavení se nepodařilo uložit") }
    }
}
