// The shared HTTP client against stand-in servers on 127.0.0.1: redirects stay
// within the origin, bodies and request times are bounded; plus the masking of
// secrets in log text and the rule for addresses taken from outside.
#include "Http.h"
#include "MediaAddress.h"
#include "TestSupport.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>
#include <functional>

namespace {

// Answers every complete request (headers plus Content-Length bytes) with
// `respond`, and keeps what it received.
class StandIn : public QTcpServer
{
public:
    using Responder = std::function<void(QTcpSocket *, const QByteArray &request)>;

    explicit StandIn(Responder respond) : m_respond(std::move(respond))
    {
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = nextPendingConnection()) {
                auto *buffer = new QByteArray;
                connect(socket, &QObject::destroyed, socket, [buffer] { delete buffer; });
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
                    buffer->append(socket->readAll());
                    const qsizetype headerEnd = buffer->indexOf("\r\n\r\n");
                    if (headerEnd < 0)
                        return;
                    qsizetype length = 0;
                    for (const QByteArray &line : buffer->left(headerEnd).split('\n')) {
                        if (line.toLower().startsWith("content-length:"))
                            length = line.mid(15).trimmed().toLongLong();
                    }
                    if (buffer->size() < headerEnd + 4 + length)
                        return;
                    const QByteArray request = buffer->left(headerEnd + 4 + length);
                    buffer->remove(0, request.size());
                    requests << request;
                    m_respond(socket, request);
                });
            }
        });
        listen(QHostAddress::LocalHost);
    }

    QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(serverPort()); }
    QByteArrayList requests;

private:
    Responder m_respond;
};

void reply(QTcpSocket *socket, const QByteArray &statusLine, const QByteArray &headers, const QByteArray &body)
{
    socket->write("HTTP/1.1 " + statusLine + "\r\n" + headers + "Content-Length: " + QByteArray::number(body.size())
                  + "\r\nConnection: close\r\n\r\n" + body);
    socket->disconnectFromHost();
}

} // namespace

class HttpTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void redirectsStayWithinTheOrigin_data();
    void redirectsStayWithinTheOrigin();
    void bodyLimitAndDeadline_data();
    void bodyLimitAndDeadline();
    void brokenTransfersAreNoReply_data();
    void brokenTransfersAreNoReply();
    void maskSecrets_data();
    void maskSecrets();
    void networkAddresses_data();
    void networkAddresses();
};

void HttpTest::redirectsStayWithinTheOrigin_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("credentials"); // a POSTed login form with Authorization, or a bare GET
    QTest::addColumn<bool>("sameOrigin");
    QTest::addColumn<int>("expectedStatus");
    QTest::newRow("302 to another origin") << 302 << true << false << 302;
    QTest::newRow("308 login form to another origin") << 308 << true << false << 308;
    QTest::newRow("307 within the origin") << 307 << true << true << 200;
    QTest::newRow("page without credentials moved") << 301 << false << false << 200;
}

void HttpTest::redirectsStayWithinTheOrigin()
{
    QFETCH(int, status);
    QFETCH(bool, credentials);
    QFETCH(bool, sameOrigin);
    QFETCH(int, expectedStatus);
    StandIn other([](QTcpSocket *s, const QByteArray &) { reply(s, "200 OK", {}, "elsewhere"); });
    StandIn origin([&](QTcpSocket *s, const QByteArray &request) {
        if (request.contains(" /final "))
            return reply(s, "200 OK", {}, "{}");
        const QString target = (sameOrigin ? origin.base() : other.base()) + QStringLiteral("/final");
        reply(s, QByteArray::number(status) + " Moved", "Location: " + target.toLatin1() + "\r\n", {});
    });
    QNetworkRequest request(QUrl(origin.base() + QStringLiteral("/login")));
    Http::Reply r;
    if (credentials) {
        request.setRawHeader("Authorization", "Bearer secret-token");
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/x-www-form-urlencoded");
        r = TestSupport::wait(Http::send(Http::Method::Post, request, "username_or_email=a&password=hash", 5000));
    } else {
        r = TestSupport::wait(Http::get(request, 5000));
    }
    QCOMPARE(r.status, expectedStatus);
    QCOMPARE(other.requests.size(), credentials ? 0 : 1);
    if (credentials && sameOrigin) {
        // A 307 repeats the request as it was, credentials included.
        QCOMPARE(origin.requests.size(), 2);
        QVERIFY(origin.requests[1].contains("Authorization: Bearer secret-token"));
        QVERIFY(origin.requests[1].endsWith("password=hash"));
    }
}

void HttpTest::bodyLimitAndDeadline_data()
{
    QTest::addColumn<QString>("behaviour");
    QTest::addColumn<QString>("error");
    QTest::newRow("endless body") << "endless" << "larger than";
    QTest::newRow("announced oversize") << "announced" << "larger than";
    QTest::newRow("trickle past the deadline") << "trickle" << "deadline";
}

void HttpTest::bodyLimitAndDeadline()
{
    QFETCH(QString, behaviour);
    QFETCH(QString, error);
    StandIn server([&](QTcpSocket *s, const QByteArray &) {
        if (behaviour == u"announced") {
            s->write("HTTP/1.1 200 OK\r\nContent-Length: 999999999\r\n\r\n");
            return;
        }
        s->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n\r\n");
        // No length, no end: either a flood or one byte every 100 ms.
        auto *timer = new QTimer(s);
        const bool flood = behaviour == u"endless";
        QObject::connect(timer, &QTimer::timeout, s, [s, flood] {
            if (s->bytesToWrite() < 1024 * 1024)
                s->write(flood ? QByteArray(256 * 1024, '[') : QByteArray("["));
        });
        timer->start(flood ? 0 : 100);
    });
    Http::Limits limits;
    limits.idleTimeoutMs = 1000;
    limits.deadlineMs = 1500;
    limits.maxBodyBytes = 2 * 1024 * 1024;
    QElapsedTimer clock;
    clock.start();
    const Http::Reply r = TestSupport::wait(Http::get(QNetworkRequest(QUrl(server.base() + "/feed")), limits));
    QVERIFY2(clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(r.status, 0);
    QVERIFY(r.networkFailed());
    QVERIFY(r.body.isEmpty());
    QVERIFY2(r.errorString.contains(error), qPrintable(r.errorString));
}

void HttpTest::brokenTransfersAreNoReply_data()
{
    QTest::addColumn<QString>("behaviour");
    QTest::addColumn<QString>("czech");
    QTest::newRow("closed mid-body") << "truncate" << "Server ukončil spojení";
    QTest::newRow("stalled mid-body") << "stall" << "Server neodpověděl včas";
    QTest::newRow("closed without a word") << "drop" << "Server ukončil spojení";
    QTest::newRow("nobody listening") << "refused" << "Server odmítl spojení";
}

void HttpTest::brokenTransfersAreNoReply()
{
    // A head that arrived does not make a reply: a body cut short is never
    // handed on as if it were whole, and the user is told why in Czech.
    QFETCH(QString, behaviour);
    QFETCH(QString, czech);
    StandIn server([&](QTcpSocket *s, const QByteArray &) {
        if (behaviour == u"drop") {
            s->disconnectFromHost();
            return;
        }
        s->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 100\r\n\r\n{\"results\": [");
        if (behaviour == u"truncate")
            s->disconnectFromHost();
    });
    QString base = server.base();
    if (behaviour == u"refused")
        server.close();
    const Http::Reply r = TestSupport::wait(Http::get(QNetworkRequest(QUrl(base + "/list")), 1000));
    QCOMPARE(r.status, 0);
    QVERIFY(r.networkFailed());
    QVERIFY(r.body.isEmpty());
    QVERIFY2(r.errorString.startsWith(czech), qPrintable(r.errorString));
}

void HttpTest::maskSecrets_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("masked");
    QTest::newRow("file-host token") << "https://h/f?wst=abc123&x=1" << "https://h/f?wst=***&x=1";
    QTest::newRow("user and password") << "[mpv] Failed to open http://karel:tajne@iptv.example:8080/live.ts."
                                       << "[mpv] Failed to open http://***@iptv.example:8080/live.ts.";
    QTest::newRow("query credentials") << "http://i.example/get.php?username=karel&password=tajne&type=m3u"
                                       << "http://i.example/get.php?username=***&password=***&type=m3u";
    QTest::newRow("token parameter") << "rtsp://cam.example/s?Token=XYZ&ch=1" << "rtsp://cam.example/s?Token=***&ch=1";
    QTest::newRow("account in the path") << "http://i.example:80/live/karel/tajne/123.ts"
                                         << "http://i.example:80/live/***/***/123.ts";
    QTest::newRow("multicast without account") << "udp://@239.0.0.1:1234" << "udp://@239.0.0.1:1234";
    QTest::newRow("ordinary text") << "[EPG] Importováno 12 pořadů ze zdroje Auto EPG"
                                   << "[EPG] Importováno 12 pořadů ze zdroje Auto EPG";
}

void HttpTest::maskSecrets()
{
    QFETCH(QString, text);
    QFETCH(QString, masked);
    QCOMPARE(Http::maskSecrets(text), masked);
}

void HttpTest::networkAddresses_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("network");
    QTest::addColumn<bool>("web");
    QTest::newRow("https") << "https://epg.example/guide.xml.gz" << true << true;
    QTest::newRow("upper-case http") << "HTTP://s.example/1.m3u8" << true << true;
    QTest::newRow("multicast udp") << "udp://@239.0.0.1:1234" << true << false;
    QTest::newRow("rtp") << "rtp://239.0.0.2:5000" << true << false;
    QTest::newRow("rtsp") << "rtsp://cam.example/stream" << true << false;
    QTest::newRow("rtmp") << "rtmp://live.example/app/key" << true << false;
    QTest::newRow("file") << "file:///etc/passwd" << false << false;
    QTest::newRow("bare path") << "/etc/passwd" << false << false;
    QTest::newRow("home path") << "~/guide.xml" << false << false;
    QTest::newRow("player pseudo-protocol") << "av://lavfi:sine" << false << false;
    QTest::newRow("lavfi") << "lavfi://anullsrc" << false << false;
    QTest::newRow("http without host") << "http:///etc/passwd" << false << false;
    QTest::newRow("empty") << "" << false << false;
}

void HttpTest::networkAddresses()
{
    QFETCH(QString, address);
    QFETCH(bool, network);
    QFETCH(bool, web);
    QCOMPARE(MediaAddress::isNetworkAddress(address), network);
    QCOMPARE(MediaAddress::isWebAddress(address), web);
}

QTEST_GUILESS_MAIN(HttpTest)
#include "tst_http.moc"
