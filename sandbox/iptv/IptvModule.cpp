// IPTV stand-in under "/iptv": M3U playlists (with and without an announced
// guide, in UTF-8 and windows-1250), XMLTV guides generated around the
// current time (plain and gzip), broken guides, an HTML error page, channel
// logos and live HLS channels that loop short generated clips.
//
//   /iptv/playlist.m3u            channels, no guide address
//   /iptv/playlist-epg.m3u        "#EXTM3U x-tvg-url=<base>/iptv/guide.xml.gz"
//   /iptv/playlist-cp1250.m3u     the same channels, charset=windows-1250
//   /iptv/playlist-local.m3u      announces a local guide file and mixes local
//                                 files and player protocols among its streams
//   /iptv/guide.xml[.gz]          ?hours_back=6&hours_ahead=30 (defaults)
//   /iptv/broken.xml[.gz]         cut off in the middle of a programme
//   /iptv/error.html              503 with an HTML page
//   /iptv/logo/<n>.svg            channel logos
//   /iptv/live/<n>/index.m3u8     live playlist (sliding window) and segments
#include "core/SandboxServer.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStringEncoder>
#include <QTextStream>
#include <zlib.h>

namespace {

struct Channel
{
    const char *guideId;    // id in the guide
    const char *playlistId; // tvg-id in the playlist (spelled differently on purpose for some)
    const char *name;
    const char *group;
    const char *color;
};

// The position in this table is the channel number used in the logo and live addresses, so
// reordering the rows changes what those addresses return. The names are UTF-8 and must be read
// with fromUtf8.
const Channel kChannels[] = {
    {"CT1.cz", "ct1.cz", "ČT1", "Zpravodajství", "#1e5aa8"},
    {"CT2.cz", "CT2.cz", "ČT2", "Dokumenty", "#2c8c3c"},
    {"CT24.cz", "CT24.cz", "ČT24", "Zpravodajství", "#b0122a"},
    {"Nova.cz", "NOVA-CZ", "Nova", "Zábava", "#d4481c"},
    {"Prima.cz", "Prima.cz", "Prima", "Zábava", "#7a2c9e"},
    {"CTsport.cz", "CTsport.cz", "ČT sport", "Sport", "#0d8a8a"},
};
constexpr int kChannelCount = int(sizeof kChannels / sizeof kChannels[0]);

// Some titles contain & and <, so they have to pass through xmlEscape before they go into the
// guide.
const char *const kTitles[] = {
    "Události", "Počasí", "Sportovní noviny", "Všechnopárty", "Objektiv", "Kriminálka Anděl",
    "Na stopě", "Hobby naší doby", "Film: Pelíšky", "Gejzír", "Dobré ráno", "Zprávy & komentáře",
    "Divadlo <živě>", "Hokej: Sparta – Kometa",
};
constexpr int kTitleCount = int(sizeof kTitles / sizeof kTitles[0]);

// The clip length follows from these values: 3 segments of 2 seconds make a 6-second loop. Clips
// already on disk are not rebuilt when the values change.
constexpr int kSegmentSeconds = 2;
constexpr int kSegmentsPerClip = 3;
constexpr int kClipCount = 3;

// Compresses the whole input in one deflate call, which works because the output buffer is sized
// for the worst case beforehand.
QByteArray gzip(const QByteArray &data)
{
    z_stream z{};
    // Adding 16 to the window bits makes zlib write a gzip header and trailer instead of its own
    // zlib wrapper.
    deflateInit2(&z, 6, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    // deflateBound needs the initialised stream, so it comes after deflateInit2. With that much
    // room Z_FINISH can complete without a loop that grows the buffer.
    QByteArray out(qsizetype(deflateBound(&z, uLong(data.size()))) + 64, Qt::Uninitialized);
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
    z.avail_in = uInt(data.size());
    z.next_out = reinterpret_cast<Bytef *>(out.data());
    z.avail_out = uInt(out.size());
    deflate(&z, Z_FINISH);
    // Trims the buffer to the bytes really written; the unused tail is uninitialised memory.
    out.resize(qsizetype(z.total_out));
    deflateEnd(&z);
    return out;
}

SandboxResponse notFound()
{
    return SandboxResponse::text("not found\n", "text/plain; charset=utf-8", 404);
}

QString xmlEscape(const QString &text)
{
    // Escapes <, >, & and the double quote, so the result fits both element text and double-quoted
    // attributes.
    return text.toHtmlEscaped();
}

QString xmltvTime(qint64 secs)
{
    return QDateTime::fromSecsSinceEpoch(secs, Qt::UTC).toString(QStringLiteral("yyyyMMddHHmmss")) + " +0000";
}

// Programmes of every channel from hoursBack before to hoursAhead after the
// current hour; lengths vary between 30 and 90 minutes, deterministic per slot.
QByteArray guide(int hoursBack, int hoursAhead)
{
    // Rounding down to the full hour keeps the programme grid the same for all requests within
    // that hour.
    const qint64 hour = QDateTime::currentSecsSinceEpoch() / 3600 * 3600;
    const qint64 from = hour - qint64(hoursBack) * 3600;
    const qint64 to = hour + qint64(hoursAhead) * 3600;
    QString out;
    QTextStream s(&out);
    s << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE tv SYSTEM \"xmltv.dtd\">\n"
      << "<tv generator-info-name=\"lumovka-sandbox\">\n";
    for (const Channel &c : kChannels)
        s << "  <channel id=\"" << c.guideId << "\"><display-name lang=\"cs\">" << xmlEscape(QString::fromUtf8(c.name))
          << "</display-name></channel>\n";
    for (int ci = 0; ci < kChannelCount; ++ci) {
        qint64 t = from;
        // A programme that starts before the end of the window is written whole, so the last one
        // may run past it. With both hour counts at 0 the window is empty and the guide lists
        // channels only.
        while (t < to) {
            // The slot is the number of half hours since the epoch, so length and title depend on
            // the time and the channel, not on the request. Slot 10 on channel 0 gives 70 % 3 = 1,
            // hence 60 minutes.
            const qint64 slot = t / 1800;
            const int minutes = 30 * (1 + int((slot * 7 + ci * 3) % 3));
            const qint64 end = t + minutes * 60;
            // The channel offset keeps neighbouring channels from showing the same title at once:
            // slot 10 on channel 1 picks title 15 % 14 = 1, on channel 0 title 10.
            const QString title = QString::fromUtf8(kTitles[(slot + ci * 5) % kTitleCount]);
            s << "  <programme start=\"" << xmltvTime(t) << "\" stop=\"" << xmltvTime(end) << "\" channel=\""
              << kChannels[ci].guideId << "\">\n"
              << "    <title lang=\"cs\">" << xmlEscape(title) << "</title>\n"
              << "    <desc lang=\"cs\">" << xmlEscape(title) << " – díl " << (slot % 100) << ". Pořad vysílaný na "
              << xmlEscape(QString::fromUtf8(kChannels[ci].name)) << ".</desc>\n"
              << "    <category lang=\"cs\">" << xmlEscape(QString::fromUtf8(kChannels[ci].group)) << "</category>\n"
              << "  </programme>\n";
            t = end;
        }
    }
    s << "</tv>\n";
    s.flush();
    return out.toUtf8();
}

// Builds the text as a QString so that each route can encode it as it needs, UTF-8 or
// windows-1250. All addresses are absolute and start with the given base.
QString playlist(const QString &base, bool announceGuide)
{
    QString out = announceGuide ? QStringLiteral("#EXTM3U x-tvg-url=\"%1/iptv/guide.xml.gz\"\n").arg(base)
                                : QStringLiteral("#EXTM3U\n");
    for (int i = 0; i < kChannelCount; ++i) {
        const Channel &c = kChannels[i];
        // The first arg call fills %1 to %3 in one pass, so a percent sign inside a name is not
        // taken for a placeholder; the later calls then fill %4 and %5 in that order.
        out += QStringLiteral("#EXTINF:-1 tvg-id=\"%1\" tvg-name=\"%2\" tvg-logo=\"%3/iptv/logo/%4.svg\" "
                              "group-title=\"%5\",%2\n")
                   .arg(QString::fromUtf8(c.playlistId), QString::fromUtf8(c.name), base)
                   .arg(i)
                   .arg(QString::fromUtf8(c.group));
        out += QStringLiteral("#EXTVLCOPT:http-user-agent=Lumovka\n");
        out += QStringLiteral("%1/iptv/live/%2/index.m3u8\n").arg(base).arg(i);
    }
    return out;
}

// Does not check the index; the logo route does so before calling.
QByteArray logo(int index)
{
    const Channel &c = kChannels[index];
    return QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"256\" height=\"144\" viewBox=\"0 0 256 144\">"
                          "<rect width=\"256\" height=\"144\" rx=\"16\" fill=\"%1\"/>"
                          "<text x=\"128\" y=\"90\" font-family=\"sans-serif\" font-size=\"48\" font-weight=\"bold\" "
                          "fill=\"#ffffff\" text-anchor=\"middle\">%2</text></svg>")
        .arg(QString::fromLatin1(c.color), xmlEscape(QString::fromUtf8(c.name)))
        .toUtf8();
}

class IptvModule : public SandboxModule
{
public:
    QString name() const override { return QStringLiteral("iptv"); }

    QList<QPair<QString, QString>> environment(const QString &base) const override
    {
        return {{QStringLiteral("LUMOVKA_IPTV_BASE"), base + QStringLiteral("/iptv")}};
    }

    void install(SandboxServer &server) override
    {
        // Has to be set before prepareClips(), which builds its paths from it.
        m_clipDir = QDir(server.mediaDir()).filePath(QStringLiteral("iptv"));
        // Runs ffmpeg synchronously, so the first start waits here until the clips exist. If it
        // fails, only the live routes answer 404; playlists, guides and logos still work.
        m_clipsReady = prepareClips();
        // The handlers keep this pointer and ask for the base address on each request instead of
        // storing the value known during installation.
        SandboxServer *srv = &server;

        server.route("GET", QStringLiteral("/iptv/playlist\\.m3u"), [srv](const SandboxRequest &) {
            return SandboxResponse::text(playlist(srv->baseUrl(), false).toUtf8(), "audio/x-mpegurl; charset=utf-8");
        });
        server.route("GET", QStringLiteral("/iptv/playlist-epg\\.m3u"), [srv](const SandboxRequest &) {
            return SandboxResponse::text(playlist(srv->baseUrl(), true).toUtf8(), "audio/x-mpegurl; charset=utf-8");
        });
        server.route("GET", QStringLiteral("/iptv/playlist-local\\.m3u"), [srv](const SandboxRequest &) {
            const QString base = srv->baseUrl();
            QString body = QStringLiteral("#EXTM3U x-tvg-url=\"file:///etc/passwd\"\n");
            // Only the first entry leads back to this server; the others are local paths and other
            // protocols, sent as plain text and never opened here.
            const QStringList addresses{base + QStringLiteral("/iptv/live/0/index.m3u8"), QStringLiteral("file:///etc/passwd"),
                                        QStringLiteral("/etc/hostname"), QStringLiteral("av://lavfi:sine"),
                                        QStringLiteral("udp://@239.0.0.1:1234"), QStringLiteral("rtsp://cam.invalid/s")};
            for (int i = 0; i < addresses.size(); ++i)
                body += QStringLiteral("#EXTINF:-1 tvg-id=\"k%1\",Kanál %1\n%2\n").arg(i).arg(addresses[i]);
            return SandboxResponse::text(body.toUtf8(), "audio/x-mpegurl; charset=utf-8");
        });
        server.route("GET", QStringLiteral("/iptv/playlist-cp1250\\.m3u"), [srv](const SandboxRequest &) {
            // Qt has no built-in windows-1250 converter and relies on ICU for it. Where that is
            // not available the encoder is invalid and the body stays empty.
            QStringEncoder encoder("windows-1250");
            const QByteArray body = encoder.isValid() ? QByteArray(encoder.encode(playlist(srv->baseUrl(), false)))
                                                      : QByteArray();
            return SandboxResponse::text(body, "audio/x-mpegurl; charset=windows-1250");
        });
        server.route("GET", QStringLiteral("/iptv/guide\\.xml(\\.gz)?"), [](const SandboxRequest &req) {
            bool ok = false;
            int back = req.queryValue(QStringLiteral("hours_back")).toInt(&ok);
            // A missing or unreadable number and one outside 0 to 336 hours (14 days) all get the
            // default; nothing is clamped, so hours_back=400 means 6, not 336.
            if (!ok || back < 0 || back > 24 * 14)
                back = 6;
            int ahead = req.queryValue(QStringLiteral("hours_ahead")).toInt(&ok);
            if (!ok || ahead < 0 || ahead > 24 * 14)
                ahead = 30;
            const QByteArray xml = guide(back, ahead);
            // The optional group holds ".gz" or nothing, and so decides between the two forms of
            // the same guide.
            if (req.match.captured(1).isEmpty())
                return SandboxResponse::text(xml, "application/xml; charset=utf-8");
            return SandboxResponse::text(gzip(xml), "application/gzip");
        });
        server.route("GET", QStringLiteral("/iptv/broken\\.xml(\\.gz)?"), [](const SandboxRequest &req) {
            const QByteArray xml = guide(2, 2);
            // Cuts just before the first closing title tag in the second half, which leaves a
            // title, its programme and the root element open.
            const QByteArray cut = xml.left(xml.indexOf("</title>", xml.size() / 2));
            if (req.match.captured(1).isEmpty())
                return SandboxResponse::text(cut, "application/xml; charset=utf-8");
            // Here the complete guide is compressed and the result halved, so the gzip stream
            // itself ends early, without its trailer. Compressing the cut text instead would give
            // a valid archive of broken XML.
            const QByteArray gz = gzip(xml);
            return SandboxResponse::text(gz.left(gz.size() / 2), "application/gzip");
        });
        server.route("GET", QStringLiteral("/iptv/error\\.html"), [](const SandboxRequest &) {
            return SandboxResponse::text(
                "<!DOCTYPE html>\n<html><head><title>503 Service Unavailable</title></head>"
                "<body><h1>Služba je dočasně nedostupná</h1></body></html>\n",
                "text/html; charset=utf-8", 503);
        });
        server.route("GET", QStringLiteral("/iptv/logo/(\\d+)\\.svg"), [](const SandboxRequest &req) {
            const int i = req.match.captured(1).toInt();
            // The pattern admits digits only, so no negative number can arrive and the upper bound
            // is enough.
            if (i >= kChannelCount)
                return notFound();
            return SandboxResponse::text(logo(i), "image/svg+xml");
        });
        server.route("GET", QStringLiteral("/iptv/live/(\\d+)/index\\.m3u8"), [this](const SandboxRequest &req) {
            if (!m_clipsReady || req.match.captured(1).toInt() >= kChannelCount)
                return notFound();
            // Every channel gets the same playlist text. Its segment names are relative, so the
            // player resolves them under the channel's own address and the segment route learns
            // the channel from there.
            return SandboxResponse::text(livePlaylist(), "application/vnd.apple.mpegurl");
        });
        server.route("GET", QStringLiteral("/iptv/live/(\\d+)/seg-(\\d+)\\.ts"), [this](const SandboxRequest &req) {
            const int channel = req.match.captured(1).toInt();
            if (!m_clipsReady || channel >= kChannelCount)
                return notFound();
            const qint64 index = req.match.captured(2).toLongLong();
            // Channels share the clips and the endless segment number wraps around: channel 4,
            // segment 1000 reads clip1/seg1.ts, since 4 % 3 = 1 and 1000 % 3 = 1.
            QFile f(QStringLiteral("%1/clip%2/seg%3.ts").arg(m_clipDir).arg(channel % kClipCount).arg(index % kSegmentsPerClip));
            if (!f.open(QIODevice::ReadOnly))
                return notFound();
            return SandboxResponse::text(f.readAll(), "video/mp2t");
        });
    }

private:
    // A sliding three-segment window over an endless loop of the clip; each
    // wrap-around is marked as a discontinuity (timestamps restart).
    static QByteArray livePlaylist()
    {
        // The clock is the only state: the number grows by one every two seconds, so all clients
        // see the same window and a restart does not set it back.
        const qint64 seq = QDateTime::currentSecsSinceEpoch() / kSegmentSeconds;
        // The discontinuity sequence counts the wraps up to the first listed segment. At second
        // 2000 the window is 1000 to 1002 and the count is 1000 / 3 = 333.
        QByteArray out = "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:" + QByteArray::number(kSegmentSeconds)
            + "\n#EXT-X-MEDIA-SEQUENCE:" + QByteArray::number(seq)
            + "\n#EXT-X-DISCONTINUITY-SEQUENCE:" + QByteArray::number(seq / kSegmentsPerClip) + "\n";
        for (qint64 i = seq; i < seq + 3; ++i) {
            // In that window the tag comes before 1002. Once 1002 is the first segment, the header
            // already counts its wrap (1002 / 3 = 334), so a tag there would count it twice.
            if (i != seq && i % kSegmentsPerClip == 0)
                out += "#EXT-X-DISCONTINUITY\n";
            out += "#EXTINF:" + QByteArray::number(kSegmentSeconds) + ".000,\nseg-" + QByteArray::number(i) + ".ts\n";
        }
        return out;
    }

    // Three short clips (test pattern + tone) cut into two-second segments,
    // made once and kept in the media folder.
    bool prepareClips()
    {
        static const char *const sources[kClipCount] = {"testsrc2=size=320x180:rate=25", "smptehdbars=size=320x180:rate=25",
                                                        "mandelbrot=size=320x180:rate=25"};
        for (int clip = 0; clip < kClipCount; ++clip) {
            const QString dir = QStringLiteral("%1/clip%2").arg(m_clipDir).arg(clip);
            // The last segment stands for the whole clip. Numbering starts at 0, so with three
            // segments it is seg2.ts.
            if (QFile::exists(dir + QStringLiteral("/seg%1.ts").arg(kSegmentsPerClip - 1)))
                continue;
            // Built in a private folder and renamed, so parallel sandboxes never
            // see half-written segments.
            const QString tmp = dir + QStringLiteral(".tmp-%1").arg(QCoreApplication::applicationPid());
            // An earlier process with the same id may have left a folder behind; its old segments
            // must not mix with the new ones.
            QDir(tmp).removeRecursively();
            QDir().mkpath(tmp);
            // At 25 frames per second a key frame every 50 frames, with scene cuts turned off,
            // falls exactly on each two-second boundary, where the HLS muxer can cut. The tones
            // are 330, 440 and 550 Hz, so the clips can be told apart by ear.
            const int rc = QProcess::execute(
                QStringLiteral("ffmpeg"),
                {"-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i", QString::fromLatin1(sources[clip]),
                 "-f", "lavfi", "-i", QStringLiteral("sine=frequency=%1:sample_rate=48000").arg(330 + 110 * clip),
                 "-t", QString::number(kSegmentSeconds * kSegmentsPerClip), "-c:v", "libx264", "-preset", "ultrafast",
                 "-pix_fmt", "yuv420p", "-g", "50", "-keyint_min", "50", "-sc_threshold", "0", "-c:a", "aac", "-b:a",
                 "64k", "-f", "hls", "-hls_time", QString::number(kSegmentSeconds), "-hls_list_size", "0",
                 "-hls_segment_filename", tmp + "/seg%d.ts", tmp + "/index.m3u8"});
            // A missing ffmpeg also ends up here, because execute() then returns a negative code.
            // The last segment is checked as well, since the routes count on a full set.
            if (rc != 0 || !QFile::exists(tmp + QStringLiteral("/seg%1.ts").arg(kSegmentsPerClip - 1))) {
                QTextStream(stderr) << "[iptv] cannot generate live clips with ffmpeg\n";
                QDir(tmp).removeRecursively();
                // One failed clip turns off live streaming for all channels, but clips finished
                // before it stay on disk and are skipped next time.
                return false;
            }
            if (!QDir().rename(tmp, dir))
                QDir(tmp).removeRecursively(); // another sandbox finished first
        }
        return true;
    }

    QString m_clipDir;
    // Stays false until install() has run, so the live routes depend on the result of
    // prepareClips().
    bool m_clipsReady = false;
};

} // namespace

LUMOVKA_SANDBOX_MODULE(IptvModule)
