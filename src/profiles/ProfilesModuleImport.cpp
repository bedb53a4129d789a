// Compiled into every program that links lumovka_profiles: pulls in the
// static QML plugin of the "Lumovka.Profiles" module.
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(Lumovka_ProfilesPlugin)
