#include "TrailerSource.h"

#include "AppConfig.h"

#include <QOpenGLContext>
#include <QUrl>

#include <unistd.h>

// Exported by Qt GUI (the context the application attribute
// Qt::AA_ShareOpenGLContexts would have made at start-up).
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext *context);

QString TrailerSource::embedAddress(const QString &videoKey)
{
    const QString key = videoKey.trimmed();
    if (key.isEmpty())
        return {};
    QString base = AppConfig::instance().trailerEmbedBase;
    if (!base.endsWith(QLatin1Char('/')))
        base += QLatin1Char('/');
    return base + QString::fromLatin1(QUrl::toPercentEncoding(key));
}

namespace {
// The web engine composes its pages through an OpenGL context shared with
// the application. With OpenGL windows that context is made at start-up;
// with the software scene graph (no graphics device) it is made here, the
// first time a trailer opens, so the interface does not carry a driver it
// never draws with. False when no OpenGL context can be made at all.
bool ensureSharedContext()
{
    if (QOpenGLContext::globalShareContext())
        return true;
    static QOpenGLContext *made = [] {
        auto *context = new QOpenGLContext;
        if (!context->create()) {
            qWarning().noquote() << "[Trailer] No OpenGL context for the web view";
            delete context;
            return static_cast<QOpenGLContext *>(nullptr);
        }
        qt_gl_set_global_share_context(context);
        return context;
    }();
    return made != nullptr;
}
} // namespace

bool TrailerSource::webViewCanRun()
{
    const bool sandboxAllowed = geteuid() != 0
        || qEnvironmentVariableIntValue("QTWEBENGINE_DISABLE_SANDBOX") == 1
        || qEnvironmentVariable("QTWEBENGINE_CHROMIUM_FLAGS").split(QLatin1Char(' ')).contains(QLatin1String("--no-sandbox"));
    return sandboxAllowed && ensureSharedContext();
}
