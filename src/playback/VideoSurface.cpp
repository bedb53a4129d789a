#include "VideoSurface.h"

#include "MpvPlayer.h"

#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QQuickWindow>
#include <QSGSimpleRectNode>
#include <QSGSimpleTextureNode>
#include <QSGTexture>
#include <cstdlib>
#include <mpv/client.h>
#include <mpv/render.h>
#include <mpv/render_gl.h>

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
class FrameNode : public QSGSimpleTextureNode
{
public:
    ~FrameNode() override { delete texture(); }
    void replaceTexture(QSGTexture *t)
    {
        QSGTexture *old = texture();
        setTexture(t);
        delete old;
    }
};

QImage alignedFrame(const QSize &size)
{
    const qsizetype stride = (qsizetype(size.width()) * 4 + 63) / 64 * 64;
    void *data = std::aligned_alloc(64, size_t(stride) * size_t(size.height()));
    return QImage(static_cast<uchar *>(data), size.width(), size.height(), stride, QImage::Format_RGBX8888,
                  [](void *p) { std::free(p); }, data);
}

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

SoftwareVideoSurface::SoftwareVideoSurface(MpvPlayer *player, QQuickItem *parent)
    : QQuickItem(parent), m_player(player), m_core(player->core())
{
    setFlag(ItemHasContents, true);
    mpv_render_param params[] = {{MPV_RENDER_PARAM_API_TYPE, const_cast<char *>(MPV_RENDER_API_TYPE_SW)},
                                 {MPV_RENDER_PARAM_INVALID, nullptr}};
    const int rc = mpv_render_context_create(&m_ctx, m_core->handle, params);
    if (rc < 0)
        throw MpvError(rc, QStringLiteral("Failed to create the software video renderer: %1")
                               .arg(QString::fromUtf8(mpv_error_string(rc))));
    mpv_render_context_set_update_callback(m_ctx, &SurfaceNotifier::updateCallback, nullptr);
    connect(SurfaceNotifier::instance(), &SurfaceNotifier::frameAvailable, this, &QQuickItem::update);
    connect(player, &MpvPlayer::fileLoadedChanged, this, [this] {
        if (!m_player->fileLoaded())
            clearFrame();
    });
    player->setRenderContextReady(true);
}

SoftwareVideoSurface::~SoftwareVideoSurface()
{
    if (m_player)
        m_player->setRenderContextReady(false);
    // The scene graph renders this item only while the UI thread waits in
    // its sync step, so the context is not in use here.
    mpv_render_context_free(m_ctx);
}

void SoftwareVideoSurface::clearFrame()
{
    m_clear = true;
    update();
}

QSGNode *SoftwareVideoSurface::updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *)
{
    auto *root = static_cast<QSGSimpleRectNode *>(oldNode);
    if (!root)
        root = new QSGSimpleRectNode(boundingRect(), Qt::black);
    root->setRect(boundingRect());
    auto *frameNode = static_cast<FrameNode *>(root->firstChild());

    const quint64 flags = mpv_render_context_update(m_ctx);
    if (m_clear) {
        m_clear = false;
        m_hasFrame = false;
        delete frameNode;
        frameNode = nullptr;
    }
    const qreal dpr = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    // Read while the UI thread waits for this sync step; never ask the
    // engine here, its lock can be held for long while a file opens.
    const QSize video = m_player->videoSize();
    const QSizeF shown = fitted(size(), video);
    QSize target = (shown * dpr).toSize();
    if (!video.isEmpty() && target.width() > video.width())
        target = video;
    const bool newFrame = flags & MPV_RENDER_UPDATE_FRAME;
    const bool resized = m_hasFrame && target != m_lastTarget;
    if ((newFrame || resized) && !target.isEmpty() && window()) {
        QImage frame = alignedFrame(target);
        int sz[2] = {target.width(), target.height()};
        size_t stride = size_t(frame.bytesPerLine());
        // This runs while the UI thread waits for the sync step: draw the
        // frame and return, rather than wait there until the engine's clock
        // reaches the frame's display time (the engine paces the frames it
        // hands out itself).
        int block = 0;
        mpv_render_param params[] = {{MPV_RENDER_PARAM_SW_SIZE, sz},
                                     {MPV_RENDER_PARAM_SW_FORMAT, const_cast<char *>("rgb0")},
                                     {MPV_RENDER_PARAM_SW_STRIDE, &stride},
                                     {MPV_RENDER_PARAM_SW_POINTER, frame.bits()},
                                     {MPV_RENDER_PARAM_BLOCK_FOR_TARGET_TIME, &block},
                                     {MPV_RENDER_PARAM_INVALID, nullptr}};
        if (mpv_render_context_render(m_ctx, params) >= 0) {
            if (!frameNode) {
                frameNode = new FrameNode;
                frameNode->setFiltering(QSGTexture::Linear);
                root->appendChildNode(frameNode);
            }
            frameNode->replaceTexture(window()->createTextureFromImage(frame));
            m_hasFrame = true;
            m_lastTarget = target;
            ++m_framesRendered;
        }
    }
    if (frameNode) {
        const QRectF r((width() - shown.width()) / 2, (height() - shown.height()) / 2, shown.width(), shown.height());
        frameNode->setRect(r);
    }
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
