import QtQuick

// Stands in for the film and series pages, which come with a later feature.
FocusScope {
    objectName: "detailStub"
    property var tmdbId
    Rectangle { anchors.fill: parent; color: "black" }
}
