import QtQuick
import Lumovka.Ui

// A row with an on/off switch; Enter, Space or a click toggles it. The row
// shows `checked` and emits toggled() with the new value; the owner stores it.
SettingRow {
    id: row
    signal toggled(bool value)
    checkable: true
    accessibleRole: Accessible.CheckBox
    tapAction: function() { row.toggled(!row.checked) }

    Rectangle {
        objectName: "switchTrack"
        width: 52
        height: 30
        radius: 15
        color: row.checked ? Theme.primary : Qt.rgba(1, 1, 1, 0.2)
        Behavior on color { ColorAnimation { duration: 120 } }
        Rectangle {
            width: 24
            height: 24
            radius: 12
            y: 3
            x: row.checked ? parent.width - width - 3 : 3
            color: row.checked ? Theme.onPrimary : "#cfcfcf"
            Behavior on x { NumberAnimation { duration: 120 } }
        }
    }
}
