#include "ImageProviders.h"
#include "TmdbService.h"
#include "UiTestSupport.h"

#include <QMutex>
#include <QQuickTextureFactory>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

// The network image provider as the image loader uses it: responses are
// asked for and cancelled on the loader's own thread.
using namespace uitest;

namespace {
QMutex g_lock;
QStringList g_messages;
QtMessageHandler g_previous = nullptr;

void collect(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    {
        QMutexLocker locker(&g_lock);
        g_messages << message;
    }
    g_previous(type, context, message);
}

QStringList crossThreadMessages()
{
    QMutexLocker locker(&g_lock);
    return g_messages.filter(QStringLiteral("another thread"));
}

// Runs f on a thread of its own, as the image loader's thread does.
void onLoaderThread(const std::function<void()> &f)
{
    std::unique_ptr<QThread> thread(QThread::create(f));
    thread->start();
    thread->wait();
}
} // namespace

class ImageProviderThreadTest : public QObject
{
    Q_OBJECT

    NetworkImageProvider m_provider;

    QQuickImageResponse *request(const QString &path)
    {
        const QString address = qEnvironmentVariable("LUMOVKA_TMDB_IMAGE_BASE") + path;
        QQuickImageResponse *response = nullptr;
        onLoaderThread([&] {
            response = m_provider.requestImageResponse(QString::fromLatin1(QUrl::toPercentEncoding(address)), QSize(200, 0));
        });
        return response;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(!qEnvironmentVariable("LUMOVKA_TMDB_IMAGE_BASE").isEmpty());
        g_previous = qInstallMessageHandler(collect);
    }
    void cleanupTestCase() { qInstallMessageHandler(g_previous); }

    // A poster arrives scaled to the asked width; a cancelled one (its
    // server stalls) ends with an error, and cancelling from the loader's
    // thread touches the main thread's reply only from there.
    void loadsAndCancelsFromTheLoaderThread()
    {
        const Movie film = QCoro::waitFor(TmdbService().fetchMovieDetails(603));
        QVERIFY(film.posterPath.has_value());
        std::unique_ptr<QQuickImageResponse> poster(request("w342" + *film.posterPath));
        QSignalSpy loaded(poster.get(), &QQuickImageResponse::finished);
        QVERIFY(loaded.wait(15000));
        QCOMPARE(poster->errorString(), QString());
        std::unique_ptr<QQuickTextureFactory> texture(poster->textureFactory());
        QCOMPARE(texture->textureSize().width(), 200);

        QVERIFY(sandboxAdmin("/admin/fault", {{"path", "^/tmdb-images/.*/poster-stalled"}, {"status", 0},
                                              {"stallMs", 20000}}));
        std::unique_ptr<QQuickImageResponse> stalled(request("w342/poster-stalled.jpg"));
        QSignalSpy ended(stalled.get(), &QQuickImageResponse::finished);
        // Cancelled once the request is out (the reply's timers run).
        QTRY_VERIFY_WITH_TIMEOUT(!sandboxRequests("poster-stalled").isEmpty(), 10000);
        onLoaderThread([&] { stalled->cancel(); });
        QVERIFY(ended.wait(10000));
        QVERIFY(!stalled->errorString().isEmpty());
        QCOMPARE(crossThreadMessages(), QStringList());
        sandboxAdmin("/admin/fault/clear");
    }
};

QTEST_MAIN(ImageProviderThreadTest)
#include "ImageProviderThreadTest.moc"
