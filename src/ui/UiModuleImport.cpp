// Compiled into every program that links lumovka_ui: pulls in the static
// QML plugin of the "Lumovka.Ui" module.
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(Lumovka_UiPlugin)
