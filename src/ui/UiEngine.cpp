/*
 * Equips a QML engine for the kit and may be called again on the same engine without replacing its
 * image providers.
 */
#include "UiEngine.h"

#include "ImageProviders.h"

#include <QCoro/QCoroQml>
#include <QQmlEngine>

namespace lumovka::ui {
void prepareEngine(QQmlEngine &engine)
{
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    // The engine takes ownership of an added provider, so nothing here deletes it.
    if (!engine.imageProvider(QStringLiteral("net")))
        engine.addImageProvider(QStringLiteral("net"), new NetworkImageProvider);
    if (!engine.imageProvider(QStringLiteral("qr")))
        engine.addImageProvider(QStringLiteral("qr"), new QrImageProvider);
    if (!engine.imageProvider(QStringLiteral("icon")))
        engine.addImageProvider(QStringLiteral("icon"), new IconImageProvider);
    // Type registration is process-wide, unlike the providers.
    static bool registered = false;
    if (!registered) {
        QCoro::Qml::registerTypes();
        registered = true;
    }
}
} // namespace lumovka::ui
