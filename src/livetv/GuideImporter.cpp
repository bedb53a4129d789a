#include "GuideImporter.h"

#include "EpgDatabase.h"
#include "EpgTime.h"
#include "Http.h"
#include "NetworkFailure.h"
#include "MediaAddress.h"

#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <cstring>
#include <sqlite3.h>
#include <zlib.h>

namespace {
constexpr qsizetype kChunk = 256 * 1024;
constexpr int kStreamTimeoutMs = 30000;
// A guide of tens of megabytes on a slow line still arrives well within this;
// a server that trickles bytes forever does not hold the import longer.
constexpr int kStreamDeadlineMs = 15 * 60 * 1000;
// No title or description comes near this; a longer one is a broken source.
constexpr qsizetype kMaxFieldBytes = 256 * 1024;
const QString kUntitled = QStringLiteral("Bez názvu");
} // namespace

struct GuideStreamParser::Inflater
{
    z_stream z{};
    bool inMember = false;  // inside a gzip member (header seen, end not yet)
    bool sawMember = false;
    QByteArray out = QByteArray(kChunk, Qt::Uninitialized);

    Inflater() { inflateInit2(&z, 16 + MAX_WBITS); }
    ~Inflater() { inflateEnd(&z); }
};

namespace {
// The normalised channel id of a guide's "channel" attribute, as bytes.
QByteArray normalizedKey(const QByteArray &raw)
{
    QByteArray out;
    out.reserve(raw.size());
    for (const char ch : raw) {
        char c = ch;
        if (uchar(c) >= 0x80) // rare: let the full rules handle non-ASCII letters
            return Epg::normalizeChannelId(QString::fromUtf8(raw)).toLatin1();
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
        if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
            out.append(c);
    }
    return out;
}
} // namespace

GuideStreamParser::GuideStreamParser(const QSet<QString> &monitored, bool gzip, Sink sink)
    : m_xml(*this), m_sink(std::move(sink))
{
    if (gzip)
        m_inflater = std::make_unique<Inflater>();
    m_monitored.reserve(monitored.size());
    for (const QString &id : monitored)
        m_monitored.insert(id.toUtf8());
}

GuideStreamParser::~GuideStreamParser() = default;

bool GuideStreamParser::feed(const char *data, qsizetype size)
{
    if (!m_error.isEmpty())
        return false;
    if (size <= 0)
        return true;
    return m_inflater ? inflateAndParse(data, size) : parseText(data, size);
}

bool GuideStreamParser::inflateAndParse(const char *data, qsizetype size)
{
    z_stream &z = m_inflater->z;
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data));
    z.avail_in = uInt(size);
    while (z.avail_in > 0) {
        if (!m_inflater->inMember && m_inflater->sawMember)
            inflateReset(&z); // the next member of a concatenated gzip file
        m_inflater->inMember = true;
        m_inflater->sawMember = true;
        z.next_out = reinterpret_cast<Bytef *>(m_inflater->out.data());
        z.avail_out = uInt(m_inflater->out.size());
        const int rc = inflate(&z, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR) {
            m_error = QStringLiteral("gzip: %1").arg(QString::fromUtf8(z.msg ? z.msg : "corrupt data"));
            return false;
        }
        const qsizetype produced = m_inflater->out.size() - qsizetype(z.avail_out);
        if (produced > 0 && !parseText(m_inflater->out.constData(), produced))
            return false;
        if (rc == Z_STREAM_END)
            m_inflater->inMember = false;
        else if (rc == Z_BUF_ERROR && produced == 0)
            break;
    }
    return true;
}

bool GuideStreamParser::validateUtf8(const unsigned char *p, qsizetype n)
{
    qsizetype i = 0;
    while (i < n) {
        if (m_utf8Need == 0) {
            while (i + 8 <= n) { // plain ASCII runs, eight bytes at a time
                quint64 word;
                std::memcpy(&word, p + i, 8);
                if (word & 0x8080808080808080ULL)
                    break;
                i += 8;
            }
            if (i >= n)
                break;
            const unsigned char c = p[i++];
            if (c < 0x80)
                continue;
            if (c >= 0xC2 && c <= 0xDF) {
                m_utf8Need = 1, m_utf8Code = c & 0x1F, m_utf8Min = 0x80;
            } else if (c >= 0xE0 && c <= 0xEF) {
                m_utf8Need = 2, m_utf8Code = c & 0x0F, m_utf8Min = 0x800;
            } else if (c >= 0xF0 && c <= 0xF4) {
                m_utf8Need = 3, m_utf8Code = c & 0x07, m_utf8Min = 0x10000;
            } else {
                m_error = QStringLiteral("invalid UTF-8 at byte %1").arg(m_byteOffset + i - 1);
                return false;
            }
        } else {
            const unsigned char c = p[i++];
            if ((c & 0xC0) != 0x80) {
                m_error = QStringLiteral("invalid UTF-8 at byte %1").arg(m_byteOffset + i - 1);
                return false;
            }
            m_utf8Code = (m_utf8Code << 6) | (c & 0x3F);
            if (--m_utf8Need == 0
                && (m_utf8Code < m_utf8Min || m_utf8Code > 0x10FFFF || (m_utf8Code >= 0xD800 && m_utf8Code <= 0xDFFF))) {
                m_error = QStringLiteral("invalid UTF-8 at byte %1").arg(m_byteOffset + i - 1);
                return false;
            }
        }
    }
    m_byteOffset += n;
    return true;
}

bool GuideStreamParser::parseText(const char *data, qsizetype size)
{
    // Guides are read as UTF-8 whatever their XML declaration names.
    if (!validateUtf8(reinterpret_cast<const unsigned char *>(data), size))
        return false;
    if (!m_xml.feed(data, size)) {
        if (m_error.isEmpty())
            m_error = m_xml.error();
        return false;
    }
    return true;
}

bool GuideStreamParser::startElement(QByteArrayView name, const XmlEventReader &reader)
{
    if (!m_rootSeen) {
        // An error page that happens to be well-formed (XHTML, a provider's
        // notice) is not an empty guide.
        m_rootSeen = true;
        if (name != "tv") {
            m_error = QStringLiteral("not an XMLTV guide (root element <%1>)").arg(QString::fromUtf8(name.data(), name.size()));
            return false;
        }
    }
    m_fieldText.resize(0);
    m_fieldHasText = false;
    if (name == "programme") {
        m_channelKey = normalizedKey(reader.attribute("channel").value_or(QByteArray()));
        m_title.reset();
        m_description.reset();
        m_field = Field::None;
        m_inProgramme = m_monitored.contains(m_channelKey);
        if (m_inProgramme) {
            m_start = reader.attribute("start").value_or(QByteArray());
            m_stop = reader.attribute("stop");
        }
        return true;
    }
    m_field = name == "title" ? Field::Title : name == "desc" ? Field::Desc : Field::None;
    return true;
}

bool GuideStreamParser::text(QByteArrayView text)
{
    if (m_inProgramme && m_field != Field::None) {
        if (m_fieldText.size() + text.size() > kMaxFieldBytes) {
            m_error = QStringLiteral("programme %1 longer than %2 KiB")
                          .arg(m_field == Field::Title ? QStringLiteral("title") : QStringLiteral("description"))
                          .arg(kMaxFieldBytes / 1024);
            return false;
        }
        m_fieldText.append(text.data(), text.size());
        m_fieldHasText = true;
    }
    return true;
}

bool GuideStreamParser::endElement(QByteArrayView name)
{
    if (m_inProgramme && m_fieldHasText) {
        if (m_field == Field::Title)
            m_title = QString::fromUtf8(m_fieldText);
        else if (m_field == Field::Desc)
            m_description = QString::fromUtf8(m_fieldText);
    }
    m_field = Field::None;
    m_fieldHasText = false;
    m_fieldText.resize(0);
    if (name != "programme" || !m_inProgramme)
        return true;
    m_inProgramme = false;
    const auto start = Epg::parseDateMs(QString::fromLatin1(m_start));
    if (!start)
        return true; // no usable start: the programme is dropped
    const std::optional<qint64> stop = m_stop ? Epg::parseDateMs(QString::fromLatin1(*m_stop)) : std::nullopt;
    m_channel = QString::fromLatin1(m_channelKey);
    const Programme programme{m_channel, m_title ? *m_title : kUntitled, m_description, *start, stop};
    if (!m_sink(programme)) {
        m_error = QStringLiteral("the programme could not be stored");
        return false;
    }
    ++m_count;
    m_title.reset();
    m_description.reset();
    return true;
}

bool GuideStreamParser::finish()
{
    if (!m_error.isEmpty())
        return false;
    if (m_inflater && (m_inflater->inMember || !m_inflater->sawMember)) {
        m_error = QStringLiteral("gzip: unexpected end of compressed data");
        return false;
    }
    if (m_utf8Need != 0) {
        m_error = QStringLiteral("invalid UTF-8 at byte %1 (truncated sequence)").arg(m_byteOffset);
        return false;
    }
    if (!m_xml.finish()) {
        if (m_error.isEmpty())
            m_error = m_xml.error();
        return false;
    }
    return true;
}

namespace {

bool streamFile(const QString &path, GuideStreamParser &parser)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        parser.setError(QStringLiteral("cannot open %1: %2").arg(path, file.errorString()));
        return false;
    }
    QByteArray buffer(kChunk, Qt::Uninitialized);
    for (;;) {
        const qint64 n = file.read(buffer.data(), buffer.size());
        if (n < 0) {
            parser.setError(QStringLiteral("cannot read %1: %2").arg(path, file.errorString()));
            return false;
        }
        if (n == 0)
            break;
        if (!parser.feed(buffer.constData(), n))
            return false;
    }
    return parser.finish();
}

bool streamHttp(const QString &url, GuideStreamParser &parser)
{
    // A remote source is fetched over HTTP(S) only: an address announced by a
    // playlist ("file:///...") never makes the importer read a local file.
    if (!MediaAddress::isWebAddress(url)) {
        parser.setError(QStringLiteral("not a network address: %1").arg(Http::maskSecrets(url)));
        return false;
    }
    // A private client on this (worker) thread; bytes are parsed as they arrive.
    QNetworkAccessManager nam;
    QNetworkRequest request{QUrl(url)};
    request.setTransferTimeout(kStreamTimeoutMs);
    request.setRawHeader("Accept-Encoding", "identity");
    std::unique_ptr<QNetworkReply> reply(nam.get(request));
    reply->setReadBufferSize(4 * kChunk);
    // The body is read as it arrives (bounded per field by the parser); the
    // whole download is bounded in time.
    Http::Limits limits;
    limits.idleTimeoutMs = kStreamTimeoutMs;
    limits.deadlineMs = kStreamDeadlineMs;
    limits.maxBodyBytes = 0;
    Http::guard(reply.get(), limits);
    QEventLoop loop;
    bool failed = false;
    QByteArray buffer(kChunk, Qt::Uninitialized);
    auto drain = [&] {
        while (!failed && reply->bytesAvailable() > 0) {
            const qint64 n = reply->read(buffer.data(), buffer.size());
            if (n <= 0)
                break;
            if (!parser.feed(buffer.constData(), n)) {
                failed = true;
                reply->abort();
            }
        }
    };
    QObject::connect(reply.get(), &QNetworkReply::readyRead, &loop, drain);
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    if (!reply->isFinished())
        loop.exec();
    drain();
    if (failed)
        return false;
    if (const QString why = Http::cutReason(reply.get()); !why.isEmpty()) {
        parser.setError(QStringLiteral("network: %1 (%2)").arg(Http::failureText(QNetworkReply::TimeoutError), why));
        return false;
    }
    if (reply->error() != QNetworkReply::NoError
        && reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 0) {
        // Guide addresses often carry account names and passwords in the query.
        const QUrl safe = QUrl(url).adjusted(QUrl::RemoveQuery | QUrl::RemoveUserInfo);
        QString message = reply->errorString();
        message.replace(QUrl(url).toString(), safe.toString()).replace(url, safe.toString());
        parser.setError(QStringLiteral("network: %1 (%2)").arg(Http::failureText(reply->error()), message));
        return false;
    }
    return parser.finish();
}

} // namespace

bool GuideImporter::streamSource(const LiveTvSource &source, GuideStreamParser &parser)
{
    if (!source.isLocal)
        return streamHttp(source.url, parser);
    const auto path = LiveTvSources::resolvePath(source.url);
    if (!path) {
        parser.setError(QStringLiteral("cannot resolve %1: HOME is not set").arg(source.url));
        return false;
    }
    return streamFile(*path, parser);
}

GuideImportReport GuideImporter::run(const QString &dbPath, const QSet<QString> &monitored,
                                     const QList<LiveTvSource> &sources)
{
    GuideImportReport report;
    QString error;
    sqlite3 *db = EpgDatabase::openConnection(dbPath, &error);
    if (!db) {
        report.error = error;
        return report;
    }
    sqlite3_stmt *insert = nullptr;
    auto cleanup = [&] {
        sqlite3_finalize(insert);
        sqlite3_close_v2(db);
    };
    // The new guide is built beside the current one, which stays readable
    // (and stays put when every source fails).
    if (!EpgDatabase::ensureSchema(db, &error) || !EpgDatabase::exec(db, "DROP TABLE IF EXISTS epg_staging", &error)
        || !EpgDatabase::exec(db,
                              "CREATE TABLE epg_staging (id INTEGER PRIMARY KEY AUTOINCREMENT, channel_id_norm TEXT, "
                              "title TEXT, description TEXT, start_time INTEGER, stop_time INTEGER)",
                              &error)
        || sqlite3_prepare_v2(db,
                              "INSERT INTO epg_staging (channel_id_norm, title, description, start_time, stop_time) "
                              "VALUES (?, ?, ?, ?, ?)",
                              -1, &insert, nullptr)
            != SQLITE_OK) {
        report.error = error.isEmpty() ? EpgDatabase::lastError(db) : error;
        cleanup();
        return report;
    }

    QString sinkError;
    const auto sink = [&](const GuideStreamParser::Programme &p) {
        sqlite3_reset(insert);
        sqlite3_bind_text16(insert, 1, p.channel.utf16(), int(p.channel.size() * 2), SQLITE_STATIC);
        sqlite3_bind_text16(insert, 2, p.title.utf16(), int(p.title.size() * 2), SQLITE_STATIC);
        if (p.description)
            sqlite3_bind_text16(insert, 3, p.description->utf16(), int(p.description->size() * 2), SQLITE_STATIC);
        else
            sqlite3_bind_null(insert, 3);
        sqlite3_bind_int64(insert, 4, p.startMs);
        if (p.stopMs)
            sqlite3_bind_int64(insert, 5, *p.stopMs);
        else
            sqlite3_bind_null(insert, 5);
        const bool ok = sqlite3_step(insert) == SQLITE_DONE;
        if (!ok)
            sinkError = EpgDatabase::lastError(db);
        sqlite3_clear_bindings(insert);
        return ok;
    };

    for (const LiveTvSource &source : sources) {
        GuideSourceReport r{source.id, source.name, source.url, false, 0, {}};
        if (!EpgDatabase::exec(db, "BEGIN", &r.error)) {
            report.sources.append(r);
            continue;
        }
        GuideStreamParser parser(monitored, source.url.endsWith(QLatin1String(".gz")), sink);
        sinkError.clear();
        bool ok = streamSource(source, parser);
        if (!ok && !sinkError.isEmpty())
            parser.setError(QStringLiteral("database: %1").arg(sinkError));
        if (ok && !EpgDatabase::exec(db, "COMMIT", &r.error))
            ok = false;
        if (ok) {
            r.ok = true;
            r.programmes = parser.programmes();
            report.programmes += r.programmes;
            ++report.importedSources;
        } else {
            if (r.error.isEmpty())
                r.error = parser.error();
            EpgDatabase::exec(db, "ROLLBACK", nullptr);
        }
        report.sources.append(r);
    }

    if (report.importedSources > 0) {
        const bool swapped = EpgDatabase::exec(db, "BEGIN IMMEDIATE", &error)
            && EpgDatabase::exec(db, "DROP TABLE epg", &error)
            && EpgDatabase::exec(db, "ALTER TABLE epg_staging RENAME TO epg", &error)
            && EpgDatabase::exec(db, "CREATE INDEX idx_epg_channel_norm ON epg (channel_id_norm)", &error)
            && EpgDatabase::exec(db, "CREATE INDEX idx_epg_time ON epg (start_time, stop_time)", &error)
            && EpgDatabase::exec(db, "COMMIT", &error);
        if (swapped) {
            report.replaced = true;
        } else {
            EpgDatabase::exec(db, "ROLLBACK", nullptr);
            report.error = error;
        }
    }
    sqlite3_finalize(insert);
    insert = nullptr;
    EpgDatabase::exec(db, "DROP TABLE IF EXISTS epg_staging", nullptr);
    cleanup();
    return report;
}
