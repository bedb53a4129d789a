import QtQuick
import Lumovka.Ui

// Two rows whose order numbers run against their places on the page.
FocusScope {
    objectName: "orderedRows"
    Column {
        spacing: 20
        Row {
            readonly property int focusOrder: 101
            spacing: 10
            Repeater {
                model: 2
                FocusableItem { required property int index; objectName: "late_" + index; width: 50; height: 50; accessibleName: objectName }
            }
        }
        Row {
            readonly property int focusOrder: 10
            spacing: 10
            Repeater {
                model: 2
                FocusableItem { required property int index; objectName: "early_" + index; width: 50; height: 50; accessibleName: objectName }
            }
        }
    }
}
