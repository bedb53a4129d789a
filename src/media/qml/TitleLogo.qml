import QtQuick
import Lumovka.Ui

// The clear logo, 120 high and left aligned (SVG drawn as a vector), an
// empty 200 x 120 box while it is asked for, the title in large bold text
// when there is none, and nothing when the logo fails to load.
Item {
    id: root
    property bool pending: true
    property string logoUrl
    property string title
    width: parent ? parent.width : 600
    height: pending ? 120 : (logoUrl.length > 0 ? (logo.status === Image.Error ? 0 : 120) : titleText.implicitHeight)

    Image {
        id: logo
        objectName: "titleLogo"
        visible: !root.pending && root.logoUrl.length > 0 && status === Image.Ready
        height: 120
        width: Math.min(root.width, 600)
        source: !root.pending && root.logoUrl.length > 0 ? Ui.cachedImage(root.logoUrl) : ""
        sourceSize.height: 240
        fillMode: Image.PreserveAspectFit
        horizontalAlignment: Image.AlignLeft
        asynchronous: true
    }
    PlainText {
        id: titleText
        objectName: "titleText"
        visible: !root.pending && root.logoUrl.length === 0
        width: root.width
        text: root.title
        color: "white"
        font.pixelSize: 48
        font.bold: true
        wrapMode: Text.Wrap
        style: Text.Raised
        styleColor: "black"
    }
}
