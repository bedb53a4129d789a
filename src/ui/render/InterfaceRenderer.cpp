#include "InterfaceRenderer.h"

#include <QCoreApplication>
#include <QDir>
#include <QQuickWindow>
#include <QSGRendererInterface>

namespace lumovka::ui {

namespace {
bool s_chosen = false;
InterfaceRenderer s_renderer = InterfaceRenderer::OpenGL;
} // namespace

RendererEnvironment currentRendererEnvironment()
{
    RendererEnvironment env;
    env.quickBackend = qEnvironmentVariable("QT_QUICK_BACKEND").trimmed().toLower();
    env.forcedSoftwareGl = qEnvironmentVariableIntValue("LIBGL_ALWAYS_SOFTWARE") != 0;
#ifdef Q_OS_LINUX
    // Render nodes (renderD128) and primary nodes (card0) are what a
    // hardware driver opens; without either, Mesa rasterises in software.
    const QDir dri(QStringLiteral("/dev/dri"));
    env.graphicsDevice = !dri.entryList({QStringLiteral("renderD*"), QStringLiteral("card*")},
                                        QDir::System | QDir::Files | QDir::NoDotAndDotDot)
                              .isEmpty();
#endif
    return env;
}

InterfaceRenderer chooseInterfaceRenderer(const RendererEnvironment &env)
{
    if (!env.quickBackend.isEmpty())
        return env.quickBackend == QLatin1String("software") ? InterfaceRenderer::Software : InterfaceRenderer::OpenGL;
    if (env.forcedSoftwareGl || !env.graphicsDevice)
        return InterfaceRenderer::Software;
    return InterfaceRenderer::OpenGL;
}

InterfaceRenderer setUpInterfaceRenderer()
{
    if (s_chosen)
        return s_renderer;
    s_chosen = true;
    s_renderer = chooseInterfaceRenderer(currentRendererEnvironment());
    if (s_renderer == InterfaceRenderer::Software) {
        // Drawn by Qt's default loop for this renderer, on the interface
        // thread: it redraws only the changed regions, and a video frame is
        // on screen as soon as it is drawn. (Qt's threaded loop for it can
        // deadlock when a window is destroyed, and holds every frame back
        // to a fixed pace.)
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    } else {
        // The trailer's web view shares the window's OpenGL context; this
        // must be said before the application object exists.
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
        QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    }
    return s_renderer;
}

} // namespace lumovka::ui
