// Compiled into every program that links lumovka_shell: pulls in the static
// QML plugin of the "Lumovka.Shell" module.
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(Lumovka_ShellPlugin)
