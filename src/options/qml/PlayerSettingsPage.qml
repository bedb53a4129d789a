import QtQuick
import Lumovka.Ui

// "Přehrávač": the options the player engine reads when it opens a stream.
// Option rows open a dialog with the stored value marked; a value that is
// not in the list shows the first option's label.
SettingsPage {
    id: page
    objectName: "playerSettingsPage"
    title: "Přehrávač"

    readonly property var bufferOptions: [16, 32, 64, 128, 256, 512, 1024].map(function(n) { return { value: n, label: n + " MB" } })
    readonly property var syncOptions: [
        { value: "audio", label: "Audio (Výchozí)" },
        { value: "display-resample", label: "Display Resample (Plynulejší)" },
        { value: "display-desync", label: "Display Desync" }
    ]
    readonly property var hwDecOptions: [
        { value: "auto", label: "Auto (Výchozí)" },
        { value: "auto-safe", label: "Auto Safe" },
        { value: "auto-copy", label: "Auto Copy" },
        { value: "no", label: "Vypnuto (SW)" }
    ]
    readonly property var driverOptions: [
        { value: "gpu", label: "GPU (Výchozí)" },
        { value: "software", label: "Software" }
    ]
    readonly property var passthroughOptions: [
        { value: "disabled", label: "Vypnuto (PCM)" },
        { value: "basic", label: "Základní (AC3, DTS)" },
        { value: "full", label: "Plné (TrueHD, Atmos, DTS:X)" }
    ]
    readonly property var toneOptions: [
        { value: "auto", label: "Auto" },
        { value: "clip", label: "Clip" },
        { value: "reinhard", label: "Reinhard" },
        { value: "hable", label: "Hable" },
        { value: "mobius", label: "Mobius" },
        { value: "bt.2390", label: "BT.2390" }
    ]



    SwitchRow {
        objectName: "hwAccelSwitch"
        title: "Hardwarová akcelerace"
        subtitle: "Vypněte při problémech s přehráváním (modrá obrazovka)"
        checked: Settings.hardwareAcceleration
        onToggled: (v) => Settings.setHardwareAcceleration(v)
    }
    SettingRow {
        objectName: "bufferRow"
        title: "Velikost bufferu"
        subtitle: Settings.bufferSize + " MB"
        tapAction: function() { optionDialog.ask("Vyberte velikost bufferu", page.bufferOptions, Settings.bufferSize, Settings.setBufferSize) }
    }
    SettingRow {
        objectName: "syncRow"
        title: "Synchronizace videa"
        subtitle: optionDialog.labelOf(page.syncOptions, Settings.videoSyncMode) + "\nOpravuje synchronizaci A/V. Zkuste \"Display Resample\" pro plynulejší pohyb."
        tapAction: function() { optionDialog.ask("Synchronizace videa", page.syncOptions, Settings.videoSyncMode, Settings.setVideoSyncMode) }
    }
    SettingRow {
        objectName: "hwDecRow"
        title: "HW Dekódování"
        subtitle: optionDialog.labelOf(page.hwDecOptions, Settings.hwDecMode) + "\nMetoda dekódování videa. \"Auto\" je doporučeno. Vypněte při artefaktech."
        tapAction: function() { optionDialog.ask("HW Dekódování", page.hwDecOptions, Settings.hwDecMode, Settings.setHwDecMode) }
    }
    SettingRow {
        objectName: "driverRow"
        title: "Video Ovladač"
        subtitle: optionDialog.labelOf(page.driverOptions, Settings.renderDriver) + "\nVykreslování videa. GPU je výkonnější. Software použijte jen při problémech."
        tapAction: function() { optionDialog.ask("Video Ovladač", page.driverOptions, Settings.renderDriver, Settings.setRenderDriver) }
    }
    SettingRow {
        objectName: "passthroughRow"
        title: "Audio Passthrough"
        subtitle: optionDialog.labelOf(page.passthroughOptions, Settings.audioPassthrough) + "\nPřenáší surový zvuk do receiveru (HDMI/SPDIF). Vypněte, pokud video nehraje (černá obrazovka)."
        tapAction: function() { optionDialog.ask("Audio Passthrough", page.passthroughOptions, Settings.audioPassthrough, Settings.setAudioPassthrough) }
    }
    SwitchRow {
        objectName: "exclusiveSwitch"
        title: "Exkluzivní režim zvuku"
        subtitle: "Povolit exkluzivní přístup ke zvukové kartě. Může vyřešit problémy s Passthrough na Linuxu/Windows."
        checked: Settings.audioExclusive
        onToggled: (v) => Settings.setAudioExclusive(v)
    }
    SettingRow {
        objectName: "toneRow"
        title: "HDR Tone Mapping"
        subtitle: optionDialog.labelOf(page.toneOptions, Settings.hdrToneMapping) + "\nPřizpůsobení barev HDR videa pro SDR displeje. Zkuste různé režimy, pokud jsou barvy vybledlé."
        tapAction: function() { optionDialog.ask("HDR Tone Mapping", page.toneOptions, Settings.hdrToneMapping, Settings.setHdrToneMapping) }
    }

    OptionDialog {
        id: optionDialog
        objectName: "optionDialog"
        parent: page
    }
}
