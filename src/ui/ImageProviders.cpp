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
#include <QPointer>
#include <QSvgRenderer>
#include <QThread>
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

class NetworkImageResponse : public QQuickImageResponse
{
public:
    NetworkImageResponse(const QUrl &url, const QSize &requestedSize) : m_url(url), m_size(requestedSize) {}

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

    QQuickTextureFactory *textureFactory() const override { return QQuickTextureFactory::textureFactoryForImage(m_image); }
    QString errorString() const override { return m_error; }
    void cancel() override
    {
        if (m_reply)
            m_reply->abort();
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
            const QByteArray data = reply->readAll();
            if (looksLikeSvg(m_url, data)) {
                m_image = renderSvg(data, m_size);
            } else {
                QBuffer buffer;
                buffer.setData(data);
                buffer.open(QIODevice::ReadOnly);
                QImageReader reader(&buffer);
                if (m_size.width() > 0 || m_size.height() > 0) {
                    QSize full = reader.size();
                    if (full.isValid()) {
                        QSize target = full;
                        if (m_size.width() > 0 && m_size.height() > 0)
                            target = full.scaled(m_size, Qt::KeepAspectRatioByExpanding);
                        else if (m_size.width() > 0)
                            target = full.scaled(m_size.width(), INT_MAX, Qt::KeepAspectRatio);
                        else
                            target = full.scaled(INT_MAX, m_size.height(), Qt::KeepAspectRatio);
                        if (target.width() < full.width())
                            reader.setScaledSize(target);
                    }
                }
                m_image = reader.read();
            }
            if (m_image.isNull() && reply->attribute(QNetworkRequest::SourceIsFromCacheAttribute).toBool()) {
                // A damaged or foreign copy in the cache would be shown as
                // broken for as long as it is kept: it goes, and the image is
                // fetched again.
                qInfo().noquote() << "[Images] Unreadable cached copy of" << m_url.toString() << "dropped; fetching again";
                if (QAbstractNetworkCache *cache = NetworkImageProvider::network()->cache())
                    cache->remove(m_url);
                start(QNetworkRequest::AlwaysNetwork);
                return;
            }
            if (m_image.isNull())
                m_error = QStringLiteral("Obrázek nelze načíst");
        }
        Q_EMIT finished();
    }

    QUrl m_url;
    QSize m_size;
    QPointer<QNetworkReply> m_reply;
    QImage m_image;
    QString m_error;
};
} // namespace

QString NetworkImageProvider::cacheDirectory() { return Paths::cacheDir() + QStringLiteral("/images"); }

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

QQuickImageResponse *NetworkImageProvider::requestImageResponse(const QString &id, const QSize &requestedSize)
{
    const QUrl url(QUrl::fromPercentEncoding(id.toLatin1()));
    auto *response = new NetworkImageResponse(url, requestedSize);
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
