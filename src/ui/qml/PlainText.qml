import QtQuick
import Lumovka.Ui

// Text shown exactly as given: markup in titles, descriptions or names from
// outside sources is never interpreted (no rich text, no image fetches).
// Screen readers read it as static text.
Text {
    textFormat: Text.PlainText
    color: Theme.onSurface
    Accessible.role: Accessible.StaticText
    Accessible.name: text
}
