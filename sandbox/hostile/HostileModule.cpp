/*
 * Answers a request with an XMLTV guide of the requested size without holding it in memory.
 * HostileModule registers a raw route, so its handler gets the socket itself and passes it to a
 * new GuideStreamer. The streamer writes the headers and the opening lines, then pump() adds
 * programmes whenever the socket's buffer has room, until the byte budget is used up and the
 * connection is closed.
 */
#include "core/SandboxServer.h"

#include <QDateTime>
#include <QTcpSocket>

// Inputs too large to keep as fixtures, generated while they are sent:
// "/hostile/guide.xml?mb=N" streams a well-formed XMLTV guide of N MiB
// (default 2048). One programme in a hundred belongs to the channel
// "huge.cz", the rest to 50 channels nobody watches; the body is sent
// without a length and ends when the connection closes.
namespace {

constexpr qint64 kChunk = 64 * 1024;
// Refilling pauses once this much waits in the socket, so memory stays near 1 MiB plus one chunk
// whatever the guide's size.
constexpr qint64 kHighWater = 1024 * 1024;

class GuideStreamer : public QObject
{
public:
    GuideStreamer(QTcpSocket *socket, qint64 bytes) : QObject(socket), m_socket(socket), m_left(bytes)
    {
        m_start = QDateTime::currentSecsSinceEpoch() / 3600 * 3600 - 24 * 3600;
        connect(socket, &QTcpSocket::bytesWritten, this, &GuideStreamer::pump);
        connect(socket, &QTcpSocket::disconnected, this, &QObject::deleteLater);
        m_socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/xml; charset=utf-8\r\nConnection: close\r\n\r\n"
                        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<tv generator-info-name=\"lumovka-sandbox\">\n"
                        "  <channel id=\"huge.cz\"><display-name>Huge</display-name></channel>\n");
        pump();
    }

private:
    QByteArray programme()
    {
        // Fifty programmes in a row share a half-hour slot. For n = 125 the slot is 125 / 50 = 2,
        // one hour after m_start, and the channel is other25.cz.
        const qint64 n = m_count++;
        const QByteArray channel = n % 100 == 0 ? QByteArray("huge.cz") : "other" + QByteArray::number(n % 50) + ".cz";
        const QDateTime start = QDateTime::fromSecsSinceEpoch(m_start + (n / 50) * 1800, Qt::UTC);
        const QByteArray from = start.toString(QStringLiteral("yyyyMMddHHmmss")).toLatin1() + " +0000";
        const QByteArray to = start.addSecs(1800).toString(QStringLiteral("yyyyMMddHHmmss")).toLatin1() + " +0000";
        return "  <programme start=\"" + from + "\" stop=\"" + to + "\" channel=\"" + channel
               + "\">\n    <title lang=\"cs\">Pořad " + QByteArray::number(n)
               + "</title>\n    <desc lang=\"cs\">Díl " + QByteArray::number(n)
               + " – dlouhý popis pořadu &amp; jeho hostů, který se opakuje, aby byl průvodce velký.</desc>\n"
                 "    <category lang=\"cs\">Zábava</category>\n  </programme>\n";
    }

    void pump()
    {
        while (m_left > 0 && m_socket->bytesToWrite() < kHighWater) {
            QByteArray chunk;
            chunk.reserve(kChunk + 1024);
            while (chunk.size() < kChunk && m_left - chunk.size() > 0)
                chunk += programme();
            // May drop below zero, because the last programme is kept whole rather than cut at the
            // budget.
            m_left -= chunk.size();
            if (m_left <= 0)
                chunk += "</tv>\n";
            m_socket->write(chunk);
        }
        if (m_left <= 0) {
            // Otherwise pump() would run again for each later write while the rest drains;
            // disconnectFromHost() closes only after the buffered data is sent.
            disconnect(m_socket, &QTcpSocket::bytesWritten, this, nullptr);
            m_socket->disconnectFromHost();
        }
    }

    QTcpSocket *m_socket;
    qint64 m_left;
    qint64 m_start = 0;
    qint64 m_count = 0;
};

} // namespace

class HostileModule : public SandboxModule
{
public:
    QString name() const override { return QStringLiteral("hostile"); }

    void install(SandboxServer &server) override
    {
        server.rawRoute("GET", QStringLiteral("/hostile/guide\\.xml"), [](const SandboxRequest &request, QTcpSocket *socket) {
            bool ok = false;
            qint64 mb = request.queryValue(QStringLiteral("mb")).toLongLong(&ok);
            // A missing, unreadable, zero or negative size gets the default.
            if (!ok || mb <= 0)
                mb = 2048;
            new GuideStreamer(socket, mb * 1024 * 1024);
        });
    }
};

LUMOVKA_SANDBOX_MODULE(HostileModule)
