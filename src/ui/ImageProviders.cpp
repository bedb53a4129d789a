#include "ImageProviders.h"

#include "Http.h"
#include "NetworkFailure.h"
#include "Paths.h"
#include "StorageNotices.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkDiskCache>
#include <QNetworkReply>
#include <QPainter>
#include <QMutex>
#include <QPointer>
#include <QQuickWindow>
#include <QSGTexture>
#include <QSvgRenderer>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <QUrl>

#include <qrencode.h>

namespace {
constexpr qint64 kCacheBytes = 256LL * 1024 * 1024;
constexpr int kTimeoutMs = 20000;

bool looksLikeSvg(const QUrl &url, const QByteArray &data)
{
    return url.path().endsWith(QLatin1String(".svg"), Qt::CaseInsensitive)
        || data.left(256).contains("<svg");
}

QImage renderSvg(const QByteArray &data, const QSize &requested)
{
    QSvgRenderer renderer(data);
    if (!renderer.isValid())
        return {};
    QSize size = renderer.defaultSize();
    if (size.isEmpty())
        size = QSize(256, 256);
    if (requested.width() > 0 && requested.height() > 0)
        size = size.scaled(requested, Qt::KeepAspectRatio);
    else if (requested.width() > 0)
        size = size.scaled(requested.width(), INT_MAX, Qt::KeepAspectRatio);
    else if (requested.height() > 0)
        size = size.scaled(INT_MAX, requested.height(), Qt::KeepAspectRatio);
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    renderer.render(&painter);
    return image;
}

// The picture scaled to cover `size` and cut to it around its centre, with
// corners of `radius` left transparent (drawn antialiased; none for 0).
QImage roundedCover(const QImage &picture, const QSize &size, int radius)
{
    if (picture.isNull() || size.isEmpty())
        return picture;
    const QImage covering = picture.size() == size
        ? picture
        : picture.scaled(size, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    const QPoint offset((covering.width() - size.width()) / 2, (covering.height() - size.height()) / 2);
    if (radius <= 0)
        return covering.copy(QRect(offset, size));
    QImage out(size, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    QPainter painter(&out);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    QBrush brush(covering);
    brush.setTransform(QTransform::fromTranslate(-offset.x(), -offset.y()));
    painter.setBrush(brush);
    painter.drawRoundedRect(QRectF(QPointF(0, 0), QSizeF(size)), radius, radius);
    painter.end();
    return out;
}

// The dashboard header's shading painted into its backdrop, so the header
// draws one opaque picture instead of the picture under three screen-sized
// translucent layers: a black veil at 20 %, the surface colour rising from
// the bottom (opaque there, 90 % at 85 % of the height, nothing above 40 %)
// and, with `fromLeft`, from the left edge (90 % to nothing at 60 % of the
// width).
QImage shaded(const QImage &picture, const QColor &surface, bool fromLeft)
{
    if (picture.isNull())
        return picture;
    QImage out = picture.convertToFormat(QImage::Format_RGB32);
    const auto surfaceAt = [&surface](qreal alpha) {
        QColor c = surface;
        c.setAlphaF(alpha);
        return c;
    };
    QPainter painter(&out);
    painter.fillRect(out.rect(), QColor::fromRgbF(0, 0, 0, 0.2));
    QLinearGradient rising(0, 0, 0, out.height());
    rising.setColorAt(0.0, Qt::transparent);
    rising.setColorAt(0.4, Qt::transparent);
    rising.setColorAt(0.85, surfaceAt(0.9));
    rising.setColorAt(1.0, surfaceAt(1.0));
    painter.fillRect(out.rect(), rising);
    if (fromLeft) {
        QLinearGradient side(0, 0, out.width(), 0);
        side.setColorAt(0.0, surfaceAt(0.9));
        side.setColorAt(0.6, Qt::transparent);
        painter.fillRect(out.rect(), side);
    }
    return out;
}

// How a picture is to be prepared, from the options before its address.
struct PictureForm
{
    int radius = 0;
    bool shaded = false;
    QColor surface;
    bool fromLeft = false;
};

// A downloaded picture at the size asked for (no larger than it is, unless
// it is to be cut with rounded corners or shaded: then exactly that size).
QImage decodeImage(const QUrl &url, const QByteArray &data, const QSize &requested, const PictureForm &form)
{
    const bool box = requested.width() > 0 && requested.height() > 0;
    if (form.shaded)
        return shaded(box ? roundedCover(decodeImage(url, data, requested, {}), requested, 0)
                          : decodeImage(url, data, requested, {}),
                      form.surface, form.fromLeft);
    if (form.radius > 0 && box)
        return roundedCover(decodeImage(url, data, requested, {}), requested, form.radius);
    if (looksLikeSvg(url, data))
        return renderSvg(data, requested);
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    if (requested.width() > 0 || requested.height() > 0) {
        QSize full = reader.size();
        if (full.isValid()) {
            QSize target = full;
            if (requested.width() > 0 && requested.height() > 0)
                target = full.scaled(requested, Qt::KeepAspectRatioByExpanding);
            else if (requested.width() > 0)
                target = full.scaled(requested.width(), INT_MAX, Qt::KeepAspectRatio);
            else
                target = full.scaled(INT_MAX, requested.height(), Qt::KeepAspectRatio);
            if (target.width() < full.width())
                reader.setScaledSize(target);
        }
    }
    return reader.read();
}

// A downloaded picture handed to the scene graph. Once its texture exists
// (on a software renderer, a full copy of the pixels in the driver) the
// decoded pixels are let go: the texture lives for as long as the picture
// is shown in this one window, and a full-screen backdrop is 8 MiB. The
// encoded file is kept (a fraction of that) and decoded again if the pixels
// are asked for later: a second texture (the scene graph rebuilt), or a
// copy of the picture.
class DecodedPictureFactory : public QQuickTextureFactory
{
public:
    DecodedPictureFactory(const QImage &image, const QUrl &url, const QByteArray &data, const QSize &requested,
                          const PictureForm &form)
        : m_image(image), m_size(image.size()), m_bytes(int(image.sizeInBytes())), m_url(url), m_data(data),
          m_requested(requested), m_form(form)
    {
    }

    QSGTexture *createTexture(QQuickWindow *window) const override
    {
        QImage pixels = image();
        {
            QMutexLocker lock(&m_mutex);
            m_image = QImage();
        }
        return window->createTextureFromImage(pixels, QQuickWindow::TextureCanUseAtlas);
    }
    QSize textureSize() const override { return m_size; }
    int textureByteCount() const override { return m_bytes; }
    QImage image() const override
    {
        QMutexLocker lock(&m_mutex);
        return m_image.isNull() ? decodeImage(m_url, m_data, m_requested, m_form) : m_image;
    }

private:
    mutable QMutex m_mutex;
    mutable QImage m_image;
    const QSize m_size;
    const int m_bytes;
    const QUrl m_url;
    const QByteArray m_data;
    const QSize m_requested;
    const PictureForm m_form;
};

// The threads that decode downloaded pictures (two: the machine's other
// cores keep the interface and the player busy).
QThreadPool *decoders()
{
    static QThreadPool *pool = [] {
        auto *p = new QThreadPool(QCoreApplication::instance());
        p->setMaxThreadCount(2);
        p->setExpiryTimeout(10000);
        return p;
    }();
    return pool;
}

class NetworkImageResponse : public QQuickImageResponse
{
public:
    NetworkImageResponse(const QUrl &url, const QSize &requestedSize, const PictureForm &form)
        : m_url(url), m_size(requestedSize), m_form(form)
    {
    }

    void start(QNetworkRequest::CacheLoadControl source = QNetworkRequest::PreferCache)
    {
        QNetworkRequest request(m_url);
        request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, source);
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
        request.setTransferTimeout(kTimeoutMs);
        m_reply = NetworkImageProvider::network()->get(request);
        // An image larger than any poster, or one that never finishes, is cut off.
        Http::Limits limits;
        limits.idleTimeoutMs = kTimeoutMs;
        limits.maxBodyBytes = Http::kMaxImageBytes;
        Http::guard(m_reply, limits);
        connect(m_reply, &QNetworkReply::finished, this, &NetworkImageResponse::onFinished);
    }

    QQuickTextureFactory *textureFactory() const override
    {
        if (m_image.isNull())
            return nullptr;
        return new DecodedPictureFactory(m_image, m_url, m_data, m_size, m_form);
    }
    QString errorString() const override { return m_error; }
    // Called by the image loader from its own thread: the reply belongs to
    // the main thread, so it is aborted there (its timers may be stopped
    // only by their own thread). Dropped if the response is gone by then.
    void cancel() override
    {
        QMetaObject::invokeMethod(this, [this] {
            if (m_reply)
                m_reply->abort();
        }, Qt::QueuedConnection);
    }

private:
    void onFinished()
    {
        QNetworkReply *reply = m_reply;
        m_reply = nullptr;
        reply->deleteLater();
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (reply->error() != QNetworkReply::NoError || (status != 0 && (status < 200 || status >= 300))) {
            m_error = reply->errorString();
            if (status == 0) {
                const bool tooLarge = Http::cutReason(reply).startsWith(QLatin1String("Reply larger"));
                m_error = Http::failureText(reply->error(), tooLarge) + QStringLiteral(" (") + m_error + QLatin1Char(')');
            }
        } else {
            // Decoding a poster takes milliseconds: done on a worker, so
            // rows scrolling in do not hold up the interface's frames.
            // The response is used on the main thread only, where it is
            // also deleted (a cancelled one may go while its picture is
            // decoded): the result is handed over there.
            QByteArray data = reply->readAll();
            const bool fromCache = reply->attribute(QNetworkRequest::SourceIsFromCacheAttribute).toBool();
            QPointer<NetworkImageResponse> self(this);
            decoders()->start([self, fromCache, url = m_url, size = m_size, form = m_form, data = std::move(data)] {
                QImage image = decodeImage(url, data, size, form);
                QMetaObject::invokeMethod(QCoreApplication::instance(), [self, fromCache, image = std::move(image), data] {
                    if (self)
                        self->finish(image, data, fromCache);
                }, Qt::QueuedConnection);
            });
            return;
        }
        Q_EMIT finished();
    }

    void finish(const QImage &image, const QByteArray &data, bool fromCache)
    {
        if (image.isNull() && fromCache) {
            // A damaged or foreign copy in the cache would be shown as
            // broken for as long as it is kept: it goes, and the image is
            // fetched again.
            qInfo().noquote() << "[Images] Unreadable cached copy of" << m_url.toString() << "dropped; fetching again";
            if (QAbstractNetworkCache *cache = NetworkImageProvider::network()->cache())
                cache->remove(m_url);
            start(QNetworkRequest::AlwaysNetwork);
            return;
        }
        m_image = image;
        m_data = data;
        if (m_image.isNull())
            m_error = QStringLiteral("Obrázek nelze načíst");
        Q_EMIT finished();
    }

    QUrl m_url;
    QSize m_size;
    PictureForm m_form;
    QPointer<QNetworkReply> m_reply;
    QImage m_image;
    QByteArray m_data; // the file it was decoded from
    QString m_error;
};
} // namespace

QString NetworkImageProvider::cacheDirectory() { return Paths::cacheDir() + QStringLiteral("/images"); }

QString NetworkImageProvider::roundedPrefix(int cornerRadius)
{
    return cornerRadius > 0 ? QStringLiteral("r%1/").arg(std::min(cornerRadius, 999)) : QString();
}

QNetworkAccessManager *NetworkImageProvider::network()
{
    // Lives on the main thread for the whole process.
    static QNetworkAccessManager *manager = [] {
        auto *nam = new QNetworkAccessManager(QCoreApplication::instance());
        const QString folder = cacheDirectory();
        // Something else where the cache folder belongs is moved aside, not
        // removed: it may be somebody's file.
        if (QFileInfo(folder).exists() && !QFileInfo(folder).isDir()) {
            const QString aside = StorageNotices::setAside(folder);
            qInfo().noquote() << "[Images] A file stood where the image cache belongs; moved to" << aside;
        }
        const bool made = QDir().mkpath(folder);
        const QFileInfo usable(folder);
        if (made && usable.isReadable() && usable.isWritable()) {
            auto *cache = new QNetworkDiskCache(nam);
            cache->setCacheDirectory(folder);
            cache->setMaximumCacheSize(kCacheBytes);
            nam->setCache(cache);
        } else {
            // Images still load, each from the network.
            qInfo().noquote() << "[Images] The image cache folder" << folder << "cannot be used; images are not cached";
        }
        return nam;
    }();
    return manager;
}

QString NetworkImageProvider::shadedPrefix(const QColor &surface, bool fromLeft)
{
    return QStringLiteral("s%1%2/").arg(surface.name().mid(1), fromLeft ? QStringLiteral("l") : QStringLiteral("b"));
}

QQuickImageResponse *NetworkImageProvider::requestImageResponse(const QString &id, const QSize &requestedSize)
{
    // Options before the address ("r<pixels>/" rounded corners,
    // "s<rrggbb><l|b>/" the header's shading); an encoded address has no "/".
    PictureForm form;
    QString address = id;
    if (const qsizetype slash = id.indexOf(QLatin1Char('/')); slash > 1) {
        const QStringView option = QStringView(id).left(slash);
        if (option.startsWith(QLatin1Char('r'))) {
            form.radius = option.mid(1).toInt();
        } else if (option.startsWith(QLatin1Char('s')) && option.size() == 8) {
            form.shaded = true;
            form.surface = QColor(QLatin1Char('#') + option.mid(1, 6).toString());
            form.fromLeft = option.endsWith(QLatin1Char('l'));
        }
        address = id.mid(slash + 1);
    }
    const QUrl url(QUrl::fromPercentEncoding(address.toLatin1()));
    auto *response = new NetworkImageResponse(url, requestedSize, form);
    QThread *mainThread = QCoreApplication::instance()->thread();
    response->moveToThread(mainThread);
    QMetaObject::invokeMethod(response, [response] { response->start(); }, Qt::QueuedConnection);
    return response;
}

QImage QrImageProvider::requestImage(const QString &id, QSize *size, const QSize &requestedSize)
{
    const QByteArray text = QUrl::fromPercentEncoding(id.toLatin1()).toUtf8();
    QRcode *code = QRcode_encodeString(text.constData(), 0, QR_ECLEVEL_M, QR_MODE_8, 1);
    if (!code)
        return {};
    constexpr int quiet = 2;
    const int modules = code->width + 2 * quiet;
    int scale = 8;
    if (requestedSize.width() > 0)
        scale = std::max(1, requestedSize.width() / modules);
    QImage image(modules * scale, modules * scale, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    for (int y = 0; y < code->width; ++y) {
        for (int x = 0; x < code->width; ++x) {
            if (code->data[y * code->width + x] & 1)
                painter.fillRect((x + quiet) * scale, (y + quiet) * scale, scale, scale, Qt::black);
        }
    }
    painter.end();
    QRcode_free(code);
    if (size)
        *size = image.size();
    return image;
}

QImage IconImageProvider::requestImage(const QString &id, QSize *size, const QSize &requestedSize)
{
    const int q = id.indexOf(QLatin1Char('?'));
    const QString name = q < 0 ? id : id.left(q);
    const QString color = q < 0 ? QStringLiteral("#ffffff") : QUrl::fromPercentEncoding(id.mid(q + 1).toLatin1());
    QFile file(QStringLiteral(":/qt/qml/Lumovka/Ui/icons/%1.svg").arg(name));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QByteArray svg = file.readAll();
    svg.replace("currentColor", color.toLatin1());
    const QSize target = requestedSize.isValid() && !requestedSize.isEmpty() ? requestedSize : QSize(48, 48);
    QImage image = renderSvg(svg, target);
    if (size)
        *size = image.size();
    return image;
}
