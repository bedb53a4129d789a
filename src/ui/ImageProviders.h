#pragma once

#include <QQuickAsyncImageProvider>
#include <QQuickImageProvider>

class QColor;
class QNetworkAccessManager;

// "image://net/<address>": network images through one disk-backed cache
// shared by the whole process. SVG images are drawn as vectors at the size
// the view asks for.
class NetworkImageProvider : public QQuickAsyncImageProvider
{
public:
    // `id`: the percent-encoded address, after roundedPrefix() for a picture
    // cropped to the requested size with rounded, transparent corners, or
    // after shadedPrefix() for a backdrop cropped to it with the dashboard
    // header's veil and gradients painted in (an opaque picture).
    QQuickImageResponse *requestImageResponse(const QString &id, const QSize &requestedSize) override;
    static QString roundedPrefix(int cornerRadius);
    static QString shadedPrefix(const QColor &surface, bool fromLeft);
    // The cache folder (for tests and the storage settings).
    static QString cacheDirectory();
    static QNetworkAccessManager *network();
};

// "image://qr/<text>": a QR code of the text, black on white.
class QrImageProvider : public QQuickImageProvider
{
public:
    QrImageProvider() : QQuickImageProvider(QQuickImageProvider::Image) {}
    QImage requestImage(const QString &id, QSize *size, const QSize &requestedSize) override;
};

// "image://icon/<name>?<colour>": the application's vector icons in a colour.
class IconImageProvider : public QQuickImageProvider
{
public:
    IconImageProvider() : QQuickImageProvider(QQuickImageProvider::Image) {}
    QImage requestImage(const QString &id, QSize *size, const QSize &requestedSize) override;
};
