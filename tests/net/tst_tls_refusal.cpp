// Every client of the application against the sandbox's TLS listener, whose
// certificate (for 127.0.0.1, self-signed) nobody trusts: each refuses the
// connection and says so in Czech.
#include "AppConfig.h"
#include "GuideImporter.h"
#include "Http.h"
#include "NetworkFailure.h"
#include "ImageProviders.h"
#include "LiveTvService.h"
#include "MpvPlayer.h"
#include "PrehrajtoProvider.h"
#include "TestSupport.h"
#include "TmdbService.h"
#include "TraktService.h"
#include "WebshareProvider.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QQuickImageResponse>
#include <QSignalSpy>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>

using TestSupport::wait;
// One client's attempt: what it reported, or "accepted".
using Attempt = std::function<QString()>;
// QTest stores a row's values by meta-type, so the function type is declared to it before
// addColumn and QFETCH use it.
Q_DECLARE_METATYPE(Attempt)

namespace {
QString tlsBase()
{
    // Empty when the variable is not set; initTestCase stops the run then, so the rows join paths
    // to it unchecked.
    return qEnvironmentVariable("LUMOVKA_SANDBOX_TLS_BASE");
}

// Points one address setting at the TLS listener.
void useTls(const char *variable, const QString &path)
{
    // The variable is written before the reload so that the reload can see it. Nothing puts the
    // old address back: the four rows that call this each set a different variable.
    qputenv(variable, (tlsBase() + path).toUtf8());
    AppConfig::reload();
}

QString loggedSince(qsizetype from)
{
    // The argument is the number of log lines counted before a call. With 12 lines then and 14
    // now, the last two are returned; with nothing new the result is empty.
    return TestSupport::LogCapture::lines().mid(from).join(QLatin1Char('\n'));
}

// What the user is told when a certificate is refused.
const QString kRefused = QStringLiteral("certifikát serveru není platný nebo důvěryhodný");
} // namespace

// Qt Test runs the slots in the order they are declared, so the listener is proven to answer
// before the rows expect refusals from it. A row passes on the wording of the refusal, not on the
// mere failure of a request.
class TlsRefusalTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(!tlsBase().isEmpty(), "the sandbox has no TLS listener");
        // Has to run before the rows: Trakt, Webshare and the playlist download take their report
        // from the captured log.
        TestSupport::LogCapture::start();
    }
    void cleanupTestCase() { TestSupport::LogCapture::stop(); }

    void theListenerWorksForWhoTrustsIt()
    {
        // With the sandbox's certificate as the only authority the same
        // address answers: the clients below refuse the certificate, not a
        // broken endpoint.
        QFile pem(QStringLiteral(LUMOVKA_SANDBOX_CERT));
        QVERIFY(pem.open(QIODevice::ReadOnly));
        QSslConfiguration config = QSslConfiguration::defaultConfiguration();
        // Replaces the list of authorities in this copy only; the default configuration stays as
        // it was, so no other client gains trust in the certificate.
        config.setCaCertificates(QSslCertificate::fromData(pem.readAll(), QSsl::Pem));
        QNetworkRequest request(QUrl(tlsBase() + "/iptv/playlist.m3u"));
        request.setSslConfiguration(config);
        // A client of its own: the shared one would keep this trusted
        // connection open for the rows below.
        QNetworkAccessManager nam;
        // Declared after the manager and so destroyed before it, while the manager that is its
        // parent still exists.
        std::unique_ptr<QNetworkReply> reply(nam.get(request));
        QSignalSpy finished(reply.get(), &QNetworkReply::finished);
        QVERIFY(finished.wait(10000));
        // A failed handshake leaves no status, which reads as 0, so 200 shows that both TLS and
        // HTTP went through.
        QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
        QVERIFY(reply->readAll().startsWith("#EXTM3U"));
    }

    void everyClientRefuses_data()
    {
        // Each row runs one client against the TLS listener and gives back
        // what it reports (an error, a log line, a signal), or "accepted".
        QTest::addColumn<Attempt>("attempt");

        QTest::newRow("TMDB") << Attempt([] {
            useTls("LUMOVKA_TMDB_API_BASE", "/tmdb/3");
            try {
                // The temporary service lives until the end of this statement, which covers the
                // whole wait.
                wait(TmdbService(QStringLiteral("cs-CZ")).fetchMovieDetails(603));
            } catch (const std::exception &e) {
                return QString::fromUtf8(e.what());
            }
            return QStringLiteral("accepted");
        });
        QTest::newRow("Trakt") << Attempt([] {
            useTls("LUMOVKA_TRAKT_API_BASE", "/trakt");
            const qsizetype from = TestSupport::LogCapture::lines().size();
            const auto code = wait(TraktService::instance().startDeviceFlow());
            // An empty result carries no reason, so the reason is looked for in what was logged
            // during the call.
            return code ? QStringLiteral("accepted") : loggedSince(from);
        });
        QTest::newRow("Webshare") << Attempt([] {
            useTls("LUMOVKA_WEBSHARE_API_BASE", "/webshare/api/");
            const qsizetype from = TestSupport::LogCapture::lines().size();
            WebshareProvider provider(QStringLiteral("tester"), QStringLiteral("heslo123"));
            const auto outcome = wait(provider.checkLogin(QStringLiteral("tester"), QStringLiteral("heslo123")));
            // Any outcome but Unreachable counts as accepted, a rejected password included, since
            // that takes an answer from the server.
            return outcome == WebshareProvider::LoginOutcome::Unreachable ? loggedSince(from) : QStringLiteral("accepted");
        });
        QTest::newRow("Prehrajto") << Attempt([] {
            useTls("LUMOVKA_PREHRAJTO_BASE", "/prehrajto");
            try {
                PrehrajtoProvider provider;
                wait(provider.search(QStringLiteral("Matrix")));
            } catch (const std::exception &e) {
                return QString::fromUtf8(e.what());
            }
            return QStringLiteral("accepted");
        });
        QTest::newRow("playlist download") << Attempt([] {
            const qsizetype from = TestSupport::LogCapture::lines().size();
            LiveTvSource source;
            source.name = QStringLiteral("Zabezpečený");
            source.url = tlsBase() + "/iptv/playlist.m3u";
            const auto text = wait(LiveTvService::readPlaylist(source));
            return text ? QStringLiteral("accepted") : loggedSince(from);
        });
        QTest::newRow("guide download") << Attempt([] {
            QTemporaryDir dir;
            LiveTvSource source;
            source.id = QStringLiteral("tls");
            source.name = QStringLiteral("Zabezpečený");
            source.url = tlsBase() + "/iptv/guide.xml";
            source.type = LiveTvSourceType::epg;
            const GuideImportReport report = GuideImporter::run(dir.filePath("epg.db"), {}, {source});
            // One source goes in, so one entry is expected back. The size is checked first because
            // first() must not be called on an empty list.
            if (report.sources.size() != 1 || report.sources.first().ok)
                return QStringLiteral("accepted");
            return report.sources.first().error;
        });
        QTest::newRow("images") << Attempt([] {
            NetworkImageProvider provider;
            const QString address = tlsBase() + "/tmdb-images/t/p/w342/poster.jpg";
            std::unique_ptr<QQuickImageResponse> response(
                provider.requestImageResponse(QString::fromLatin1(QUrl::toPercentEncoding(address)), QSize()));
            QSignalSpy finished(response.get(), &QQuickImageResponse::finished);
            if (!finished.wait(20000))
                return QStringLiteral("no answer");
            return response->errorString().isEmpty() ? QStringLiteral("accepted") : response->errorString();
        });
        QTest::newRow("player (HTTPS stream)") << Attempt([] {
            MpvOptions options;
            // With null video and audio outputs the player needs neither a window nor a sound
            // device.
            options.videoOutput = QStringLiteral("null");
            options.extra = {{QStringLiteral("ao"), QStringLiteral("null")}};
            MpvPlayer player(options);
            player.setRenderContextReady(true);
            QSignalSpy failed(&player, &MpvPlayer::errorOccurred);
            QSignalSpy loaded(&player, &MpvPlayer::fileLoadedChanged);
            wait(player.open(tlsBase() + "/media/lumovka-episode.mkv"));
            // The outcome of the load is awaited separately from open(): whichever comes first, an
            // error or a loaded file, ends the wait.
            if (!QTest::qWaitFor([&] { return !failed.isEmpty() || player.fileLoaded(); }, 20000))
                return QStringLiteral("no answer");
            return failed.isEmpty() ? QStringLiteral("accepted") : failed.first().first().toString();
        });
    }

    void everyClientRefuses()
    {
        QFETCH(Attempt, attempt);
        // The client runs only now; building the table merely stored the functions, so one row's
        // address setting is not made before its turn.
        const QString reported = attempt();
        // The wording may stand inside a longer log line, hence contains. "accepted", "no answer"
        // and an empty report all fail here.
        QVERIFY2(reported.contains(kRefused), qPrintable(reported));
    }
};

// Provides the application object that the event loops behind the waits depend on.
QTEST_MAIN(TlsRefusalTest)
#include "tst_tls_refusal.moc"
