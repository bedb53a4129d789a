// Compiled into every program that links lumovka_playback: pulls in the
// static QML plugin of the "Lumovka.Playback" module.
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(Lumovka_PlaybackPlugin)
