import QtQuick

// Stands in for the play road, which comes with the film and series pages.
FocusScope {
    objectName: "playStub"
    property string kind
    property int tmdbId
    property int season
    property int episode
    Rectangle { anchors.fill: parent; color: "black" }
}
