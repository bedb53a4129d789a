#pragma once

#include <QImage>
#include <QQuickFramebufferObject>
#include <QQuickItem>
#include <QSize>
#include <atomic>
#include <memory>

struct MpvCore;
struct mpv_render_context;
class MpvPlayer;

// Whether the windows are drawn by Qt Quick's software scene graph (no
// OpenGL context to render the video into). Reliable once a window exists.
bool softwareSceneGraph();

// Bridges libmpv's render threads to the UI thread. Lives for the whole
// process, so mpv's callbacks never reach a destroyed object.
class SurfaceNotifier : public QObject
{
    Q_OBJECT
public:
    static SurfaceNotifier *instance();
    Q_INVOKABLE void frame() { Q_EMIT frameAvailable(); }
    Q_INVOKABLE void renderContext(bool ready) { Q_EMIT renderContextChanged(ready); }
    static void updateCallback(void *);

Q_SIGNALS:
    void frameAvailable();
    void renderContextChanged(bool ready);
};

class SoftwareFrameRenderer;

// The video surface drawn with libmpv's software renderer: each new frame is
// rendered at the video's own size (or smaller, to fit the item) into memory
// on a thread of its own as soon as the engine has it, and shown as a
// texture scaled by the scene graph. Works with every graphics backend.
class SoftwareVideoSurface : public QQuickItem
{
    Q_OBJECT
public:
    explicit SoftwareVideoSurface(MpvPlayer *player, QQuickItem *parent = nullptr);
    ~SoftwareVideoSurface() override;

    // Drops the last picture (after the file was unloaded).
    Q_INVOKABLE void clearFrame();
    // Frames put on screen so far (read from any thread).
    quint64 framesRendered() const;

Q_SIGNALS:
    // The first picture since the surface was cleared is on screen.
    void picturePresented();

protected:
    QSGNode *updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *) override;
    void itemChange(ItemChange change, const ItemChangeData &data) override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;

private:
    void updateTarget();

    MpvPlayer *m_player;
    std::shared_ptr<MpvCore> m_core;
    std::shared_ptr<SoftwareFrameRenderer> m_renderer;
    QMetaObject::Connection m_swapConnection;
    bool m_clear = false;
};

// The video surface drawn with libmpv's OpenGL renderer into a framebuffer
// on the scene graph's own OpenGL context (needs the OpenGL graphics API).
class GlVideoSurface : public QQuickFramebufferObject
{
    Q_OBJECT
public:
    explicit GlVideoSurface(MpvPlayer *player, QQuickItem *parent = nullptr);
    Renderer *createRenderer() const override;
    Q_INVOKABLE void clearFrame() { update(); }

private:
    MpvPlayer *m_player;
};
