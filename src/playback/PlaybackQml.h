#pragma once

class QQmlEngine;

namespace PlaybackQml {
// Makes "import Lumovka.Playback" available in the engine: registers the
// module's types and adds the resource import path that holds its QML.
void registerModule(QQmlEngine &engine);
}
