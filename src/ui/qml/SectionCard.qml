import QtQuick
import Lumovka.Ui

// A flat panel (corner radius 20) behind a section: the surface colour on
// windows at least 800 units wide, the container surface below that.
RoundedBox {
    radius: 20
    color: (Window.window && Window.window.width >= 800) ? Theme.surface : Theme.surfaceContainer
}
