import QtQuick
import Lumovka.Ui

// Read-only text the user can select and copy (codes, addresses, paths),
// shown exactly as given.
TextEdit {
    readOnly: true
    selectByMouse: true
    textFormat: TextEdit.PlainText
    color: Theme.onSurface
    Accessible.role: Accessible.StaticText
    Accessible.name: text
}
