#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// Where the trailer dialog finds a video's embed page: the configured
// embed base ("trailerEmbedBase") with the video key appended as one path
// segment (a key can never reach another path or add a query).
class TrailerSource : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;
    Q_INVOKABLE static QString embedAddress(const QString &videoKey);
    // False when the embedded web engine would refuse to start and take the
    // whole process down with it: run as root, its sandbox refuses to run
    // unless the user has switched it off (QTWEBENGINE_DISABLE_SANDBOX=1 or
    // --no-sandbox in QTWEBENGINE_CHROMIUM_FLAGS). The trailer then opens in
    // the browser; the sandbox is never switched off on the user's behalf.
    // Also false when no OpenGL context can be shared with the web engine;
    // under the software scene graph the first call makes that context.
    Q_INVOKABLE static bool webViewCanRun();
};
