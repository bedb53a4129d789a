import QtQuick
import Lumovka.Ui
import Lumovka.Options

// "Data": clearing the search history, the watch history, the cache, or
// everything. Each destructive action asks first; only its confirming
// button runs it. After a factory reset the welcome screen replaces the
// whole navigation.
SettingsPage {
    id: page
    objectName: "dataSettingsPage"
    title: "Data"

    DataActions {
        id: actions
        onSucceeded: (action) => {
            if (action === "history")
                Ui.showMessage("Historie vyhledávání byla smazána")
            else if (action === "watched")
                Ui.showMessage("Databáze sledovaného obsahu byla vymazána")
            else if (action === "cache")
                Ui.showMessage("Cache byla vymazána")
            else if (action === "reset")
                Navigation.reset("/welcome")
        }
        onFailed: (action, error) => Ui.showMessage("Chyba: " + error)
    }

    SectionHeader { text: "Historie a Vyhledávání" }
    SettingRow {
        objectName: "clearSearchHistoryRow"
        title: "Smazat historii vyhledávání"
        iconName: "history"
        tapAction: function() { historyDialog.ask() }
    }

    SectionHeader { text: "Správa úložiště" }
    SettingRow {
        objectName: "clearWatchedRow"
        title: "Vymazat databázi sledovaného obsahu"
        subtitle: "Smaže historii sledování"
        iconName: "delete"
        tapAction: function() { watchedDialog.ask() }
    }
    SettingRow {
        objectName: "clearCacheRow"
        title: "Vymazat cache"
        subtitle: "Uvolní místo (obrázky, metadata)"
        iconName: "delete"
        tapAction: function() { cacheDialog.ask() }
    }

    SectionHeader { text: "Nebezpečná zóna"; color: "#ef5350" }
    SettingRow {
        objectName: "factoryResetRow"
        title: "Tovární nastavení"
        subtitle: "Smaže všechna data a nastavení"
        iconName: "warning"
        iconColor: "#ef5350"
        titleColor: "#ef5350"
        enabled: !actions.busy
        tapAction: function() { resetDialog.ask() }
    }

    ConfirmDialog {
        id: historyDialog
        objectName: "historyDialog"
        parent: page
        title: "Smazat historii vyhledávání"
        text: "Smaže seznam posledních hledání. Pokračovat?"
        onConfirmed: actions.clearSearchHistory()
    }
    ConfirmDialog {
        id: watchedDialog
        objectName: "watchedDialog"
        parent: page
        title: "Vymazat databázi sledovaného obsahu"
        text: "Tato akce smaže všechny záznamy o sledovaných filmech a seriálech. Tuto akci nelze vrátit zpět. Pokračovat?"
        onConfirmed: actions.clearWatchedDatabase()
    }
    ConfirmDialog {
        id: cacheDialog
        objectName: "cacheDialog"
        parent: page
        title: "Vymazat cache"
        text: "Smaže dočasně uložené obrázky a metadata. Pokračovat?"
        destructive: false
        onConfirmed: actions.clearCache()
    }
    ConfirmDialog {
        id: resetDialog
        objectName: "resetDialog"
        parent: page
        title: "Obnovit tovární nastavení"
        text: "Tato akce smaže veškerá data aplikace (sledované položky, nastavení, přihlášení, cache). Aplikace se vrátí na úvodní obrazovku. Pokračovat?"
        confirmText: "Smazat vše"
        onConfirmed: actions.factoryReset()
    }
}
