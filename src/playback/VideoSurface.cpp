#include "VideoSurface.h"

#include "MpvPlayer.h"
#include "PlaybackTimeline.h"

#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QMutex>
#include <QQuickWindow>
#include <QSGSimpleRectNode>
#include <QSGSimpleTextureNode>
#include <QSGTexture>
#include <QThread>
#include <cstdlib>
#include <mpv/client.h>
#include <mpv/render.h>
#include <mpv/render_gl.h>

bool softwareSceneGraph()
{
    return QQuickWindow::sceneGraphBackend() == QLatin1String("software");
}

SurfaceNotifier *SurfaceNotifier::instance()
{
    // Deliberately never destroyed: mpv may still call back during shutdown.
    static SurfaceNotifier *notifier = new SurfaceNotifier;
    return notifier;
}

void SurfaceNotifier::updateCallback(void *)
{
    QMetaObject::invokeMethod(instance(), "frame", Qt::QueuedConnection);
}

// ---------------------------------------------------------------------------

namespace {
// The pixel layout the engine draws in: what the scene graph takes without
// converting. OpenGL uploads RGBX as it is; the software scene graph keeps
// an opaque picture as 32-bit xRGB (bytes B, G, R, x) and would otherwise
// convert every frame.
struct FrameLayout
{
    QImage::Format image;
    const char *engine;
};
FrameLayout frameLayout()
{
    if (softwareSceneGraph())
        return {QImage::Format_RGB32, "bgr0"};
    return {QImage::Format_RGBX8888, "rgb0"};
}

QImage alignedFrame(const QSize &size, QImage::Format format)
{
    const qsizetype stride = (qsizetype(size.width()) * 4 + 63) / 64 * 64;
    void *data = std::aligned_alloc(64, size_t(stride) * size_t(size.height()));
    return QImage(static_cast<uchar *>(data), size.width(), size.height(), stride, format,
                  [](void *p) { std::free(p); }, data);
}

// The most a picture is drawn at before the video's size is known.
constexpr QSize kUnknownSizeTarget(640, 360);

// The largest size with the video's aspect that fits both the item and the
// video itself (the scene graph scales up; mpv only scales down).
QSizeF fitted(const QSizeF &box, const QSize &video)
{
    if (video.isEmpty())
        return box;
    QSizeF s = QSizeF(video).scaled(box, Qt::KeepAspectRatio);
    return s;
}
} // namespace

// Renders the engine's frames into memory on a thread of its own the moment
// the engine has one, so the scene graph's sync step only takes a finished
// picture (it never waits for the engine, and a frame is not held back
// until the scene graph's next frame starts). Only the render context's own
// functions are called on that thread, as libmpv asks.
class SoftwareFrameRenderer : public QObject
{
public:
    explicit SoftwareFrameRenderer(mpv_render_context *ctx) : m_ctx(ctx), m_layout(frameLayout())
    {
        m_thread.setObjectName(QStringLiteral("video frames"));
        moveToThread(&m_thread);
        m_thread.start();
    }
    ~SoftwareFrameRenderer() override { stop(); }

    // Ends the renderer's thread (renders queued for it are dropped).
    void stop()
    {
        m_thread.quit();
        m_thread.wait();
    }

    // The engine's update callback: the work goes to the renderer's thread.
    static void updateCallback(void *self)
    {
        PlaybackTimeline::mark("engine asked to draw");
        auto *renderer = static_cast<SoftwareFrameRenderer *>(self);
        QMetaObject::invokeMethod(renderer, [renderer] { renderer->render(false); }, Qt::QueuedConnection);
    }

    // The size to render at (pixels), set on the UI thread; a change
    // renders the current picture again at the new size.
    void setTarget(const QSize &target)
    {
        {
            QMutexLocker lock(&m_lock);
            if (target == m_target)
                return;
            m_target = target;
        }
        QMetaObject::invokeMethod(this, [this] { render(true); }, Qt::QueuedConnection);
    }

    // The newest picture not yet taken (null when there is none).
    QImage takeFrame()
    {
        QMutexLocker lock(&m_lock);
        return std::exchange(m_frame, QImage());
    }
    // Pictures put on screen, whether one waits for the window to show it,
    // and whether one was shown since the last clear().
    std::atomic<quint64> shown{0};
    std::atomic_bool presentPending{false};
    std::atomic_bool presented{false};

    // Forgets the picture: none is drawn again until the engine has a new one.
    void clear()
    {
        QMutexLocker lock(&m_lock);
        m_frame = QImage();
        m_hasFrame = false;
        presented = false;
    }

private:
    void render(bool again)
    {
        quint64 flags = mpv_render_context_update(m_ctx);
        if ((flags & MPV_RENDER_UPDATE_FRAME) && !again) {
            // After a file is stopped the engine still asks for a redraw with
            // no picture: drawing it would put an empty frame on the next
            // opening's page before its first real one.
            mpv_render_frame_info info{};
            if (mpv_render_context_get_info(m_ctx, {MPV_RENDER_PARAM_NEXT_FRAME_INFO, &info}) >= 0
                && !(info.flags & MPV_RENDER_FRAME_INFO_PRESENT))
                flags &= ~quint64(MPV_RENDER_UPDATE_FRAME);
        }
        QSize target;
        {
            QMutexLocker lock(&m_lock);
            target = m_target;
            if (!(flags & MPV_RENDER_UPDATE_FRAME) && !(again && m_hasFrame))
                return;
        }
        if (target.isEmpty())
            return;
        QImage frame = alignedFrame(target, m_layout.image);
        int sz[2] = {target.width(), target.height()};
        size_t stride = size_t(frame.bytesPerLine());
        // Draw the frame and return, rather than wait until the engine's
        // clock reaches its display time (the engine paces the frames it
        // hands out itself).
        int block = 0;
        mpv_render_param params[] = {{MPV_RENDER_PARAM_SW_SIZE, sz},
                                     {MPV_RENDER_PARAM_SW_FORMAT, const_cast<char *>(m_layout.engine)},
                                     {MPV_RENDER_PARAM_SW_STRIDE, &stride},
                                     {MPV_RENDER_PARAM_SW_POINTER, frame.bits()},
                                     {MPV_RENDER_PARAM_BLOCK_FOR_TARGET_TIME, &block},
                                     {MPV_RENDER_PARAM_INVALID, nullptr}};
        PlaybackTimeline::mark("first render call");
        if (mpv_render_context_render(m_ctx, params) < 0)
            return;
        PlaybackTimeline::mark("first frame rendered");
        {
            QMutexLocker lock(&m_lock);
            m_frame = std::move(frame);
            m_hasFrame = true;
        }
        QMetaObject::invokeMethod(SurfaceNotifier::instance(), "frame", Qt::QueuedConnection);
    }

    mpv_render_context *m_ctx;
    const FrameLayout m_layout;
    QThread m_thread;
    QMutex m_lock;
    QSize m_target;
    QImage m_frame;
    bool m_hasFrame = false;
};

// The picture in the scene graph: the newest rendered frame, taken in the
// sync step.
class FrameNode : public QSGSimpleTextureNode
{
public:
    FrameNode(QQuickWindow *window, std::shared_ptr<SoftwareFrameRenderer> renderer)
        : m_window(window), m_renderer(std::move(renderer))
    {
        setFiltering(QSGTexture::Linear);
        QImage none(1, 1, QImage::Format_RGBX8888);
        none.fill(Qt::black);
        setTexture(m_window->createTextureFromImage(none));
        setRect(QRectF());
    }
    ~FrameNode() override { delete texture(); }

    // Set in the sync step: the item's box and the video's display size.
    void setBox(const QSizeF &box, const QSize &video)
    {
        m_box = box;
        m_video = video;
        if (m_hasFrame)
            place();
    }
    void clear()
    {
        m_hasFrame = false;
        setRect(QRectF());
    }

    // Shows the newest rendered frame, if there is a new one.
    void takeNewest()
    {
        const QImage frame = m_renderer->takeFrame();
        if (frame.isNull())
            return;
        QSGTexture *old = texture();
        setTexture(m_window->createTextureFromImage(frame));
        delete old;
        m_hasFrame = true;
        place();
        m_renderer->presentPending = true;
        ++m_renderer->shown;
    }

private:
    void place()
    {
        const QSizeF shown = fitted(m_box, m_video.isEmpty() ? texture()->textureSize() : m_video);
        setRect(QRectF((m_box.width() - shown.width()) / 2, (m_box.height() - shown.height()) / 2, shown.width(),
                       shown.height()));
    }

    QQuickWindow *m_window;
    std::shared_ptr<SoftwareFrameRenderer> m_renderer;
    QSizeF m_box;
    QSize m_video;
    bool m_hasFrame = false;
};

SoftwareVideoSurface::SoftwareVideoSurface(MpvPlayer *player, QQuickItem *parent)
    : QQuickItem(parent), m_player(player), m_core(player->core())
{
    setFlag(ItemHasContents, true);
    mpv_render_context *ctx = nullptr;
    mpv_render_param params[] = {{MPV_RENDER_PARAM_API_TYPE, const_cast<char *>(MPV_RENDER_API_TYPE_SW)},
                                 {MPV_RENDER_PARAM_INVALID, nullptr}};
    const int rc = mpv_render_context_create(&ctx, m_core->handle, params);
    if (rc < 0)
        throw MpvError(rc, QStringLiteral("Failed to create the software video renderer: %1")
                               .arg(QString::fromUtf8(mpv_error_string(rc))));
    // The renderer is shared with the picture's scene graph node, which may
    // outlive this item. The last owner ends the renderer's thread, frees the
    // context (no update callback comes after that) and only then the
    // renderer the callback points at; the core is kept until then.
    m_renderer = std::shared_ptr<SoftwareFrameRenderer>(new SoftwareFrameRenderer(ctx),
                                                        [ctx, core = m_core](SoftwareFrameRenderer *r) {
                                                            r->stop();
                                                            mpv_render_context_free(ctx);
                                                            delete r;
                                                        });
    mpv_render_context_set_update_callback(ctx, &SoftwareFrameRenderer::updateCallback, m_renderer.get());
    PlaybackTimeline::mark("render context created");
    connect(SurfaceNotifier::instance(), &SurfaceNotifier::frameAvailable, this, &QQuickItem::update);
    connect(player, &MpvPlayer::fileLoadedChanged, this, [this] {
        if (!m_player->fileLoaded())
            clearFrame();
    });
    connect(player, &MpvPlayer::videoSizeChanged, this, &SoftwareVideoSurface::updateTarget);
    // A picture of the previous file not yet shown (the engine may draw one
    // more after it stopped) must not open the next one.
    connect(player, &MpvPlayer::fileRequested, this, [this] { m_renderer->clear(); });
    player->setRenderContextReady(true);
}

SoftwareVideoSurface::~SoftwareVideoSurface()
{
    if (m_player)
        m_player->setRenderContextReady(false);
    m_renderer.reset();
}

quint64 SoftwareVideoSurface::framesRendered() const
{
    return m_renderer->shown.load();
}

void SoftwareVideoSurface::clearFrame()
{
    m_renderer->clear();
    m_clear = true;
    update();
}

void SoftwareVideoSurface::updateTarget()
{
    const qreal dpr = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    const QSize video = m_player->videoSize();
    QSize target = (fitted(size(), video) * dpr).toSize();
    if (!video.isEmpty() && target.width() > video.width())
        target = video;
    // The engine may have a frame before its size reaches this thread: that
    // first picture is drawn small (the engine fits the video into it) and
    // drawn again at the right size a moment later, rather than costing a
    // full-window software scale while the player opens.
    if (video.isEmpty() && (target.width() > kUnknownSizeTarget.width() || target.height() > kUnknownSizeTarget.height()))
        target = target.scaled(kUnknownSizeTarget, Qt::KeepAspectRatio);
    m_renderer->setTarget(target);
    update();
}

void SoftwareVideoSurface::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.size() != oldGeometry.size())
        updateTarget();
}

void SoftwareVideoSurface::itemChange(ItemChange change, const ItemChangeData &data)
{
    QQuickItem::itemChange(change, data);
    if (change == ItemDevicePixelRatioHasChanged)
        updateTarget();
    if (change != ItemSceneChange)
        return;
    disconnect(m_swapConnection);
    m_renderer->presentPending = false;
    if (!data.window)
        return;
    updateTarget();
    // Runs on the render thread once the window shows what was drawn.
    m_swapConnection = connect(data.window, &QQuickWindow::frameSwapped, this, [this, renderer = m_renderer] {
        if (!renderer->presentPending.exchange(false))
            return;
        PlaybackTimeline::mark("first frame presented");
        if (!renderer->presented.exchange(true))
            QMetaObject::invokeMethod(this, &SoftwareVideoSurface::picturePresented, Qt::QueuedConnection);
    }, Qt::DirectConnection);
}

QSGNode *SoftwareVideoSurface::updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *)
{
    auto *root = static_cast<QSGSimpleRectNode *>(oldNode);
    if (!root) {
        if (!window())
            return nullptr;
        root = new QSGSimpleRectNode(boundingRect(), Qt::black);
        root->appendChildNode(new FrameNode(window(), m_renderer));
    }
    root->setRect(boundingRect());
    auto *frameNode = static_cast<FrameNode *>(root->firstChild());
    if (m_clear) {
        m_clear = false;
        frameNode->clear();
    }
    // Read while the UI thread waits for this sync step.
    frameNode->setBox(size(), m_player->videoSize());
    frameNode->takeNewest();
    return root;
}

// ---------------------------------------------------------------------------

namespace {
void *getProcAddress(void *, const char *name)
{
    QOpenGLContext *ctx = QOpenGLContext::currentContext();
    return ctx ? reinterpret_cast<void *>(ctx->getProcAddress(QByteArray(name))) : nullptr;
}

class GlRenderer : public QQuickFramebufferObject::Renderer
{
public:
    explicit GlRenderer(std::shared_ptr<MpvCore> core) : m_core(std::move(core)) {}
    ~GlRenderer() override
    {
        // Runs on the render thread with the context current, as mpv needs.
        if (m_ctx) {
            mpv_render_context_free(m_ctx);
            QMetaObject::invokeMethod(SurfaceNotifier::instance(), "renderContext", Qt::QueuedConnection,
                                      Q_ARG(bool, false));
        }
    }

    QOpenGLFramebufferObject *createFramebufferObject(const QSize &size) override
    {
        if (!m_ctx) {
            mpv_opengl_init_params gl{getProcAddress, nullptr};
            mpv_render_param params[] = {{MPV_RENDER_PARAM_API_TYPE, const_cast<char *>(MPV_RENDER_API_TYPE_OPENGL)},
                                         {MPV_RENDER_PARAM_OPENGL_INIT_PARAMS, &gl},
                                         {MPV_RENDER_PARAM_INVALID, nullptr}};
            if (mpv_render_context_create(&m_ctx, m_core->handle, params) >= 0) {
                mpv_render_context_set_update_callback(m_ctx, &SurfaceNotifier::updateCallback, nullptr);
                PlaybackTimeline::mark("render context created");
                QMetaObject::invokeMethod(SurfaceNotifier::instance(), "renderContext", Qt::QueuedConnection,
                                          Q_ARG(bool, true));
            } else {
                m_ctx = nullptr;
            }
        }
        QOpenGLFramebufferObjectFormat format;
        format.setAttachment(QOpenGLFramebufferObject::NoAttachment);
        return new QOpenGLFramebufferObject(size, format);
    }

    void render() override
    {
        if (!m_ctx)
            return;
        QOpenGLFramebufferObject *fbo = framebufferObject();
        mpv_opengl_fbo target{int(fbo->handle()), fbo->width(), fbo->height(), 0};
        int flip = 0;
        mpv_render_param params[] = {{MPV_RENDER_PARAM_OPENGL_FBO, &target},
                                     {MPV_RENDER_PARAM_FLIP_Y, &flip},
                                     {MPV_RENDER_PARAM_INVALID, nullptr}};
        mpv_render_context_render(m_ctx, params);
    }

private:
    std::shared_ptr<MpvCore> m_core;
    mpv_render_context *m_ctx = nullptr;
};
} // namespace

GlVideoSurface::GlVideoSurface(MpvPlayer *player, QQuickItem *parent)
    : QQuickFramebufferObject(parent), m_player(player)
{
    connect(SurfaceNotifier::instance(), &SurfaceNotifier::frameAvailable, this, &QQuickItem::update);
    connect(SurfaceNotifier::instance(), &SurfaceNotifier::renderContextChanged, player,
            &MpvPlayer::setRenderContextReady);
}

QQuickFramebufferObject::Renderer *GlVideoSurface::createRenderer() const
{
    return new GlRenderer(m_player->core());
}
