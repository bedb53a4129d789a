// The poster cache on disk: a file where its folder belongs, and damaged or
// foreign copies inside it. Posters still load, fetched again, and nothing
// crashes.
#include "ImageProviders.h"

#include <QBuffer>
#include <QDirIterator>
#include <QImage>
#include <QQuickImageResponse>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

// Loads posters from a small local HTTP server through the real provider and tells by the server's
// request count whether an answer came from the network or from disk. initTestCase points the
// cache into a temporary folder and puts a plain file in its place. The first test needs that file
// and a count of zero, so it has to stay ahead of the others; Qt Test runs slots in the order they
// are declared. Later tests compare with the count they start from.
class ImageCacheTest : public QObject
{
    Q_OBJECT
    QTemporaryDir m_home;
    QTcpServer m_server;
    int m_requests = 0;
    QByteArray m_png;

    // Has to be the path the provider derives from XDG_CACHE_HOME, as the tests both plant and
    // look for files here.
    QString cacheFolder() const { return m_home.filePath(QStringLiteral("lumovka/images")); }

    // Loads one poster through the provider, as a poster card does.
    QString load(const QString &name)
    {
        // The server sends the same image for any path, so the name serves only to give each
        // poster an address, and thus a cache entry, of its own.
        const QString address = QStringLiteral("http://127.0.0.1:%1/%2.png").arg(m_server.serverPort()).arg(name);
        NetworkImageProvider provider;
        std::unique_ptr<QQuickImageResponse> response(
            provider.requestImageResponse(QString::fromLatin1(QUrl::toPercentEncoding(address)), QSize(40, 60)));
        QSignalSpy finished(response.get(), &QQuickImageResponse::finished);
        // Waiting runs the event loop, which also drives the server on this same thread. The text
        // returned on a timeout makes the callers' comparison with an empty string fail.
        if (!finished.wait(20000))
            return QStringLiteral("no answer");
        return response->errorString();
    }

    // Every copy in the cache, after it was written to disk.
    QStringList cachedFiles() const
    {
        QStringList files;
        QDirIterator it(cacheFolder(), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            files << it.next();
        return files;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Must come before the first provider is made, or the test would work on the user's real
        // cache.
        qputenv("XDG_CACHE_HOME", m_home.path().toUtf8());
        QImage image(8, 12, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        QBuffer buffer(&m_png);
        buffer.open(QIODevice::WriteOnly);
        QVERIFY(image.save(&buffer, "PNG"));
        // A poster server that lets its images be kept for a day.
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            QTcpSocket *socket = m_server.nextPendingConnection();
            connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                // A request may arrive in pieces. Peeking leaves them in the socket until the
                // blank line that ends the headers is there, so each request is counted and
                // answered once.
                if (!socket->peek(4096).contains("\r\n\r\n"))
                    return;
                socket->readAll();
                ++m_requests;
                socket->write("HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nCache-Control: max-age=86400\r\n"
                              "Connection: close\r\nContent-Length: "
                              + QByteArray::number(m_png.size()) + "\r\n\r\n" + m_png);
                // Closes only after the pending reply has been written.
                socket->disconnectFromHost();
            });
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        });
        QVERIFY(m_server.listen(QHostAddress::LocalHost));
        // Somebody's file stands where the cache folder belongs.
        QVERIFY(QDir().mkpath(m_home.filePath(QStringLiteral("lumovka"))));
        // The folder above must exist first, as QFile does not create it. The text reaches the
        // disk when stray is destroyed at the end of this function.
        QFile stray(cacheFolder());
        QVERIFY(stray.open(QIODevice::WriteOnly));
        stray.write("not a folder");
    }

    void fileWhereTheCacheBelongsIsSetAside()
    {
        QCOMPARE(load(QStringLiteral("first")), QString());
        QCOMPARE(m_requests, 1);
        QVERIFY(QFileInfo(cacheFolder()).isDir());
        const QStringList aside =
            QDir(m_home.filePath(QStringLiteral("lumovka"))).entryList({QStringLiteral("images.damaged-*")});
        // Exactly one file set aside, which also makes first() below valid.
        QCOMPARE(aside.size(), 1);
        QFile kept(m_home.filePath(QStringLiteral("lumovka/") + aside.first()));
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), QByteArray("not a folder"));
    }

    void damagedCopyIsFetchedAgain_data()
    {
        QTest::addColumn<bool>("wholeFile");
        QTest::newRow("image damaged") << false;
        QTest::newRow("not a cache file") << true;
    }

    void damagedCopyIsFetchedAgain()
    {
        QFETCH(bool, wholeFile);
        // Each row gets its own address ("image damaged" becomes "image-damaged"), so its first
        // load cannot be served from the other row's copy.
        const QString name = QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('-'));
        const int before = m_requests;
        QCOMPARE(load(name), QString());
        QCOMPARE(load(name), QString());
        QCOMPARE(m_requests, before + 1); // the second came from the cache
        // The copy may reach the disk after the response has finished.
        QVERIFY(QTest::qWaitFor([&] { return !cachedFiles().isEmpty(); }));
        for (const QString &path : cachedFiles()) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadWrite));
            QByteArray data = f.readAll();
            // What precedes the PNG signature stays intact when only the image is damaged: with
            // the signature at byte 300 of 400, the last 100 bytes become 'x'. Both kinds of
            // damage keep the file's length, so writing from the start replaces it completely.
            const qsizetype image = data.indexOf("\x89PNG");
            if (wholeFile)
                data.fill('#');
            else if (image >= 0)
                data.replace(image, data.size() - image, QByteArray(data.size() - image, 'x'));
            f.seek(0);
            f.write(data);
        }
        QCOMPARE(load(name), QString());
        // One request for the first load and one for the replacement; the damaged copy must
        // neither be shown nor reported as an error.
        QCOMPARE(m_requests, before + 2);
        // The fresh copy is kept again.
        QCOMPARE(load(name), QString());
        QCOMPARE(m_requests, before + 2);
    }
};

QTEST_GUILESS_MAIN(ImageCacheTest)
#include "ImageCacheTest.moc"
