// Network pictures as the poster cards ask for them: decoded at the size
// shown and, with a corner radius, cut to the card's shape; their pixels
// let go once drawn.
#include "ImageProviders.h"

#include <QImage>
#include <QQuickWindow>
#include <QSGTexture>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

#include <memory>

class ImageProviderTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_picture;

    // The picture through the provider, as an Image with `sourceSize` asks.
    QImage load(const QString &prefix, const QSize &requested, QString *error = nullptr)
    {
        std::unique_ptr<QQuickTextureFactory> factory(picture(prefix, requested, error));
        return factory ? factory->image() : QImage();
    }

    QQuickTextureFactory *picture(const QString &prefix, const QSize &requested, QString *error = nullptr)
    {
        NetworkImageProvider provider;
        const QString id = prefix + QString::fromLatin1(QUrl::toPercentEncoding(QUrl::fromLocalFile(m_picture).toString()));
        std::unique_ptr<QQuickImageResponse> response(provider.requestImageResponse(id, requested));
        QSignalSpy finished(response.get(), &QQuickImageResponse::finished);
        if (!finished.wait(10000))
            return {};
        if (error)
            *error = response->errorString();
        return response->textureFactory();
    }

private slots:
    void initTestCase()
    {
        // 600 x 300 in three bands: green | red | blue.
        QImage picture(600, 300, QImage::Format_RGB32);
        picture.fill(Qt::red);
        for (int y = 0; y < 300; ++y)
            for (int x = 0; x < 200; ++x) {
                picture.setPixel(x, y, qRgb(0, 255, 0));
                picture.setPixel(599 - x, y, qRgb(0, 0, 255));
            }
        m_picture = m_dir.filePath(QStringLiteral("backdrop.png"));
        QVERIFY(picture.save(m_picture));
    }

    void sizes_data()
    {
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QSize>("requested");
        QTest::addColumn<QSize>("expected");
        QTest::addColumn<bool>("roundedCorners");
        QTest::newRow("as it is") << QString() << QSize() << QSize(600, 300) << false;
        QTest::newRow("width shown") << QString() << QSize(150, 0) << QSize(150, 75) << false;
        QTest::newRow("never larger than it is") << QString() << QSize(1200, 0) << QSize(600, 300) << false;
        QTest::newRow("card: cut to the box") << NetworkImageProvider::roundedPrefix(18) << QSize(100, 150) << QSize(100, 150) << true;
        QTest::newRow("card larger than the picture") << NetworkImageProvider::roundedPrefix(18) << QSize(900, 600) << QSize(900, 600) << true;
        QTest::newRow("radius without a box") << NetworkImageProvider::roundedPrefix(18) << QSize(150, 0) << QSize(150, 75) << false;
    }
    void sizes()
    {
        QFETCH(QString, prefix);
        QFETCH(QSize, requested);
        QFETCH(QSize, expected);
        QFETCH(bool, roundedCorners);
        QString error;
        const QImage image = load(prefix, requested, &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(image.size(), expected);
        const int w = image.width(), h = image.height();
        // The middle of the picture stays in the middle (the red band).
        QCOMPARE(QColor(image.pixel(w / 2, h / 2)).name(), QStringLiteral("#ff0000"));
        for (const QPoint corner : {QPoint(0, 0), QPoint(w - 1, 0), QPoint(0, h - 1), QPoint(w - 1, h - 1)})
            QCOMPARE(qAlpha(image.pixel(corner)) == 0, roundedCorners);
        if (roundedCorners) {
            // Cut around the centre: a tall card shows only the red band.
            if (w < 3 * h)
                QCOMPARE(QColor(image.pixel(w / 2, 1)).name(), QStringLiteral("#ff0000"));
            QCOMPARE(qAlpha(image.pixel(w / 2, 0)), 255);
        }
    }

    // Once the picture's texture exists its decoded pixels are let go; the
    // picture asked for again (a copy, a second texture) is the same.
    void pictureAfterItsTexture()
    {
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
        QQuickWindow window;
        window.resize(64, 64);
        QSignalSpy drawn(&window, &QQuickWindow::frameSwapped);
        window.show();
        QVERIFY(drawn.wait(10000));

        std::unique_ptr<QQuickTextureFactory> factory(picture(NetworkImageProvider::roundedPrefix(18), QSize(100, 150)));
        QVERIFY(factory);
        const QImage shown = factory->image();
        QCOMPARE(shown.size(), QSize(100, 150));
        for (int i = 0; i < 2; ++i) {
            std::unique_ptr<QSGTexture> texture(factory->createTexture(&window));
            QVERIFY(texture);
            QCOMPARE(texture->textureSize(), shown.size());
            QCOMPARE(factory->textureSize(), shown.size());
            QVERIFY(factory->image() == shown);
        }
    }

    // A header backdrop comes cut to the box with the veil and the
    // gradients to the surface painted in, as one opaque picture: the top
    // right only veiled, the bottom the surface itself, the left edge
    // shaded only in the wide layout.
    void shadedBackdrop_data()
    {
        QTest::addColumn<bool>("fromLeft");
        QTest::newRow("wide: from the bottom and the left") << true;
        QTest::newRow("compact: from the bottom only") << false;
    }
    void shadedBackdrop()
    {
        QFETCH(bool, fromLeft);
        const QColor surface(0x10, 0x20, 0x30);
        QString error;
        const QImage image = load(NetworkImageProvider::shadedPrefix(surface, fromLeft), QSize(300, 300), &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(image.size(), QSize(300, 300));
        QVERIFY(!image.hasAlphaChannel());
        const auto near = [](QRgb pixel, int r, int g, int b) {
            return qAbs(qRed(pixel) - r) <= 3 && qAbs(qGreen(pixel) - g) <= 3 && qAbs(qBlue(pixel) - b) <= 3;
        };
        // Cut around the centre (green | red | blue from x 150 to 450 of
        // the picture): blue at the right, green at the left.
        const QRgb topRight = image.pixel(299, 0), bottom = image.pixel(150, 299), topLeft = image.pixel(0, 0);
        QVERIFY2(near(topRight, 0, 0, 204), qPrintable(QColor(topRight).name()));
        QVERIFY2(near(bottom, 0x10, 0x20, 0x30), qPrintable(QColor(bottom).name()));
        const QColor left = fromLeft ? QColor(qRound(0.9 * 0x10), qRound(0.9 * 0x20 + 0.1 * 204), qRound(0.9 * 0x30))
                                     : QColor(0, 204, 0);
        QVERIFY2(near(topLeft, left.red(), left.green(), left.blue()), qPrintable(QColor(topLeft).name()));
    }

    void unreadablePicture()
    {
        const QString saved = m_picture;
        m_picture = m_dir.filePath(QStringLiteral("broken.jpg"));
        QFile broken(m_picture);
        QVERIFY(broken.open(QIODevice::WriteOnly));
        broken.write("not a picture");
        broken.close();
        QString error;
        const QImage image = load(NetworkImageProvider::roundedPrefix(12), QSize(100, 150), &error);
        m_picture = saved;
        QVERIFY(image.isNull());
        QCOMPARE(error, QStringLiteral("Obrázek nelze načíst"));
    }
};

QTEST_MAIN(ImageProviderTest)
#include "ImageProviderTest.moc"
