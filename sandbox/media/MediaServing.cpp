/*
 * Generates the sample clips with ffmpeg and serves files over a raw socket with support for
 * single byte ranges. ensureClips() fills the folder and skips clips that already exist.
 * serveFile() checks the path, lets parseRange() turn the request header into start and end
 * offsets, writes the response head, and leaves the body to a FileStreamer. The streamer belongs
 * to the socket and sends the range piece by piece as the socket drains.
 */
#include "MediaServing.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QUuid>

namespace MediaServing {

namespace {
constexpr qint64 kChunk = 64 * 1024;
// Limits what one client can hold in memory to about 256 KiB plus one chunk, even when it reads
// slowly or pauses.
constexpr qint64 kHighWater = 256 * 1024;

// Streams one byte range of a file to the socket, a chunk at a time, as the
// socket's buffer drains. Lives as a child of the socket.
class FileStreamer : public QObject
{
public:
    FileStreamer(QTcpSocket *socket, const QString &path, qint64 start, qint64 length)
        : QObject(socket), m_socket(socket), m_file(path), m_remaining(length)
    {
        // The response head has already been written at this point, so an error status is no
        // longer possible and closing the connection is the only signal left.
        if (!m_file.open(QIODevice::ReadOnly) || !m_file.seek(start)) {
            m_socket->disconnectFromHost();
            deleteLater();
            return;
        }
        connect(socket, &QTcpSocket::bytesWritten, this, &FileStreamer::pump);
        // Covers a client that leaves early. Deletion is deferred because the signal may arrive
        // while pump() is still running.
        connect(socket, &QTcpSocket::disconnected, this, &QObject::deleteLater);
        pump();
    }

private:
    void pump()
    {
        while (m_remaining > 0 && m_socket->bytesToWrite() < kHighWater) {
            const QByteArray data = m_file.read(qMin(kChunk, m_remaining));
            // The file ended early or could not be read. The promised Content-Length can't be met
            // any more, so the connection is closed and its disconnected signal removes the
            // streamer.
            if (data.isEmpty()) {
                m_socket->disconnectFromHost();
                break;
            }
            m_remaining -= data.size();
            m_socket->write(data);
        }
        if (m_remaining <= 0 || !m_file.isOpen()) {
            // No further pump() may run between here and the deferred deletion. The socket stays
            // open, since Content-Length already tells the client where the body ends.
            disconnect(m_socket, nullptr, this, nullptr);
            deleteLater();
        }
    }

    QTcpSocket *m_socket;
    QFile m_file;
    // Bytes not yet handed to the socket, as opposed to bytes not yet sent.
    qint64 m_remaining;
};

struct Range
{
    qint64 start = 0;
    qint64 end = -1; // inclusive
    bool partial = false;
    bool unsatisfiable = false;
};

// For a file of 1000 bytes, "bytes=200-" gives 200 to 999, "bytes=-300" gives 700 to 999,
// "bytes=900-2000" is shortened to 900 to 999, and "bytes=1000-" is unsatisfiable.
Range parseRange(const QByteArray &header, qint64 size)
{
    Range r;
    r.end = size - 1;
    static const QRegularExpression re(QStringLiteral("^\\s*bytes\\s*=\\s*(\\d*)\\s*-\\s*(\\d*)\\s*$"));
    const QRegularExpressionMatch m = re.match(QString::fromLatin1(header));
    if (header.isEmpty() || !m.hasMatch())
        return r; // absent or several ranges: the whole file
    const QString a = m.captured(1), b = m.captured(2);
    if (a.isEmpty() && b.isEmpty())
        return r;
    r.partial = true;
    if (a.isEmpty()) { // suffix: the last N bytes
        const qint64 n = b.toLongLong();
        if (n <= 0) {
            r.unsatisfiable = true;
            return r;
        }
        // A suffix longer than the file starts at 0 and still counts as partial, so the whole file
        // is sent with status 206.
        r.start = qMax<qint64>(0, size - n);
    } else {
        r.start = a.toLongLong();
        if (!b.isEmpty())
            r.end = qMin(b.toLongLong(), size - 1);
    }
    // Also catches reversed ranges such as 500-200, and any range on an empty file, where even
    // start 0 is past the end.
    if (r.start >= size || r.start > r.end)
        r.unsatisfiable = true;
    return r;
}

// Blocks until ffmpeg ends, for two minutes at most. The working directory matters because
// makeMkv() passes its subtitle and chapter files by relative name.
bool runFfmpeg(const QStringList &args, const QString &workDir)
{
    QProcess p;
    p.setWorkingDirectory(workDir);
    // ffmpeg reports errors on stderr; merging the channels lets the single readAll() below pick
    // them up.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("ffmpeg"), QStringList{QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"),
                                                  QStringLiteral("error"), QStringLiteral("-y")} + args);
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        qWarning().noquote() << "[Media] ffmpeg failed:" << QString::fromLocal8Bit(p.readAll()).trimmed();
        return false;
    }
    return true;
}

// The file is closed when f goes out of scope, so the text is on disk before ffmpeg opens it.
bool writeText(const QString &path, const QString &text)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    f.write(text.toUtf8());
    return true;
}

// Each chapter ends where the next begins and the last ends with the clip, so the list must be
// sorted by start. Starts 0 and 10000 in a 30000 ms clip give 0 to 10000 and 10000 to 30000.
QString chapterFile(const QList<QPair<QString, int>> &chapters, int durationMs)
{
    QString text = QStringLiteral(";FFMETADATA1\ntitle=Lumovka\n");
    for (int i = 0; i < chapters.size(); ++i) {
        const int end = i + 1 < chapters.size() ? chapters.at(i + 1).second : durationMs;
        text += QStringLiteral("[CHAPTER]\nTIMEBASE=1/1000\nSTART=%1\nEND=%2\ntitle=%3\n")
                    .arg(chapters.at(i).second).arg(end).arg(chapters.at(i).first);
    }
    return text;
}

const char *kSubtitles = "1\n00:00:01,000 --> 00:00:04,000\nDobrý den, vítejte v Lumovce.\n\n"
                         "2\n00:00:09,000 --> 00:00:12,000\nTady začíná příběh.\n\n"
                         "3\n00:00:20,000 --> 00:00:24,000\nŽluťoučký kůň úpěl ďábelské ódy.\n";

// A Matroska clip with two audio tracks, Czech subtitles and chapters.
bool makeMkv(const QString &target, const QString &work, const QList<QPair<QString, int>> &chapters)
{
    const int seconds = 30;
    if (!writeText(work + QStringLiteral("/subs.srt"), QString::fromUtf8(kSubtitles))
        || !writeText(work + QStringLiteral("/chapters.txt"), chapterFile(chapters, seconds * 1000)))
        return false;
    const QString d = QString::number(seconds);
    // The -map numbers follow the order of the inputs: 0 is the picture, 1 and 2 the tones, 3 the
    // subtitles, 4 the chapter file. Inserting an input shifts all that follow.
    return runFfmpeg({"-f", "lavfi", "-i", "testsrc2=size=640x360:rate=25:duration=" + d,
                      "-f", "lavfi", "-i", "sine=frequency=440:duration=" + d,
                      "-f", "lavfi", "-i", "sine=frequency=660:duration=" + d,
                      "-i", "subs.srt", "-i", "chapters.txt",
                      "-map", "0:v", "-map", "1:a", "-map", "2:a", "-map", "3:s",
                      "-map_metadata", "4", "-map_chapters", "4",
                      "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-g", "50",
                      "-c:a", "aac", "-b:a", "64k", "-c:s", "srt",
                      "-metadata:s:a:0", "language=cze", "-metadata:s:a:0", "title=Čeština",
                      "-metadata:s:a:1", "language=eng", "-metadata:s:a:1", "title=English",
                      "-metadata:s:s:0", "language=cze", "-metadata:s:s:0", "title=České titulky",
                      target},
                     work);
}

bool makeMp4(const QString &target, const QString &work)
{
    // The faststart flag moves the index to the front of the file, so a player can begin before it
    // has the end.
    return runFfmpeg({"-f", "lavfi", "-i", "testsrc2=size=640x360:rate=25:duration=20",
                      "-f", "lavfi", "-i", "sine=frequency=440:duration=20",
                      "-map", "0:v", "-map", "1:a",
                      "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-g", "50",
                      "-c:a", "aac", "-b:a", "64k", "-metadata:s:a:0", "language=cze",
                      "-movflags", "+faststart", target},
                     work);
}
// A short VP8 WebM clip, the format every web view plays (trailer pages).
bool makeWebm(const QString &target, const QString &work)
{
    return runFfmpeg({"-f", "lavfi", "-i", "testsrc2=size=320x180:rate=25:duration=8",
                      "-c:v", "libvpx", "-deadline", "realtime", "-b:v", "300k", "-an", target},
                     work);
}
} // namespace

QString filmClip() { return QStringLiteral("lumovka-film.mkv"); }
QString episodeClip() { return QStringLiteral("lumovka-episode.mkv"); }
QString mp4Clip() { return QStringLiteral("lumovka-film.mp4"); }
QString webmClip() { return QStringLiteral("lumovka-trailer.webm"); }
// ensureClips() walks this list. A new name also needs its own branch there, or it is built as an
// MP4.
QStringList generatedClips() { return {filmClip(), episodeClip(), mp4Clip(), webmClip()}; }

QByteArray mimeTypeFor(const QString &fileName)
{
    // Looks at the last extension only and ignores case, so "a.b.MKV" counts as mkv.
    const QString ext = QFileInfo(fileName).suffix().toLower();
    if (ext == QLatin1String("mkv")) return "video/x-matroska";
    if (ext == QLatin1String("mp4") || ext == QLatin1String("m4v")) return "video/mp4";
    if (ext == QLatin1String("webm")) return "video/webm";
    if (ext == QLatin1String("ts")) return "video/mp2t";
    if (ext == QLatin1String("m3u8")) return "application/vnd.apple.mpegurl";
    if (ext == QLatin1String("avi")) return "video/x-msvideo";
    if (ext == QLatin1String("srt")) return "application/x-subrip";
    if (ext == QLatin1String("png")) return "image/png";
    if (ext == QLatin1String("jpg") || ext == QLatin1String("jpeg")) return "image/jpeg";
    return "application/octet-stream";
}

void serveFile(const SandboxRequest &request, QTcpSocket *socket, const QString &path, const QByteArray &mime)
{
    const QFileInfo info(path);
    if (!info.isFile() || !info.isReadable()) {
        SandboxServer::writeResponse(socket, SandboxResponse::json(QJsonObject{{QStringLiteral("error"), QStringLiteral("not found")}}, 404),
                                     request.method == "HEAD");
        return;
    }
    const qint64 size = info.size();
    const Range range = parseRange(request.header("range"), size);
    if (range.unsatisfiable) {
        QByteArray head = "HTTP/1.1 416 Range Not Satisfiable\r\nContent-Range: bytes */" + QByteArray::number(size)
                          + "\r\nContent-Length: 0\r\nAccept-Ranges: bytes\r\n\r\n";
        socket->write(head);
        return;
    }
    // The end is inclusive, hence the + 1: 200 to 999 is 800 bytes.
    const qint64 length = size == 0 ? 0 : range.end - range.start + 1;
    QByteArray head = range.partial ? QByteArray("HTTP/1.1 206 Partial Content\r\n") : QByteArray("HTTP/1.1 200 OK\r\n");
    head += "Content-Type: " + mime + "\r\n";
    head += "Content-Length: " + QByteArray::number(length) + "\r\n";
    head += "Accept-Ranges: bytes\r\n";
    if (range.partial)
        head += "Content-Range: bytes " + QByteArray::number(range.start) + '-' + QByteArray::number(range.end) + '/'
                + QByteArray::number(size) + "\r\n";
    head += "\r\n";
    socket->write(head);
    // HEAD gets the same headers as GET, including the length, but no body.
    if (request.method == "HEAD" || length == 0)
        return;
    new FileStreamer(socket, path, range.start, length);
}

bool ensureClips(const QString &dir)
{
    QDir().mkpath(dir);
    bool ok = true;
    for (const QString &clip : generatedClips()) {
        const QString target = dir + QLatin1Char('/') + clip;
        if (QFileInfo::exists(target))
            continue;
        // Looked up only when a clip is missing, so a folder that is already filled works without
        // ffmpeg.
        if (QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty()) {
            qWarning().noquote() << "[Media] ffmpeg not found: clips are not available";
            return false;
        }
        // Several sandboxes may start at once over the same folder: each
        // builds in its own place and moves the finished file in.
        QTemporaryDir work(dir + QStringLiteral("/.work-XXXXXX"));
        // The work folder lies inside the target folder, so the final rename stays on one file
        // system. The name keeps its extension, from which ffmpeg picks the container.
        const QString partial = work.path() + QLatin1Char('/') + clip;
        bool made = false;
        if (clip == filmClip())
            made = makeMkv(partial, work.path(), {{QStringLiteral("Úvod"), 0}, {QStringLiteral("Film"), 10000}});
        else if (clip == episodeClip())
            made = makeMkv(partial, work.path(), {{QStringLiteral("Intro"), 0}, {QStringLiteral("Epizoda"), 8000}});
        else if (clip == webmClip())
            made = makeWebm(partial, work.path());
        else
            made = makeMp4(partial, work.path());
        // QFile::rename does not overwrite. If it fails because another sandbox has put the clip
        // there meanwhile, that copy is used and counts as success.
        if (!made || (!QFile::rename(partial, target) && !QFileInfo::exists(target))) {
            ok = false;
            // One failed clip does not stop the others; the result is false, but the rest are
            // still built.
            continue;
        }
        qInfo().noquote() << "[Media] generated" << clip;
    }
    return ok;
}

} // namespace MediaServing
