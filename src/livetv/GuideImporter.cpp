/*
 * Reads XMLTV guides from local files or over HTTP and replaces the programme table with what they
 * hold for the monitored channels. GuideImporter::run() takes the sources in turn; the reading
 * functions push raw bytes into GuideStreamParser, which inflates gzip on a second thread, checks
 * the text as UTF-8 and lets the XML reader call startElement(), text() and endElement(). Finished
 * programmes go through the sink to ProgrammeWriter, whose own thread inserts them into a staging
 * table. Bytes must pass through feed() in order and be closed by one finish(), and flush() must
 * precede the end of a transaction.
 */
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
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>
#include <sqlite3.h>
#include <zlib.h>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {
constexpr qsizetype kChunk = 256 * 1024;
// Pieces waiting on either side of the inflating thread.
constexpr size_t kQueued = 4;
constexpr int kStreamTimeoutMs = 30000;
// A guide of tens of megabytes on a slow line still arrives well within this;
// a server that trickles bytes forever does not hold the import longer.
constexpr int kStreamDeadlineMs = 15 * 60 * 1000;
// No title or description comes near this; a longer one is a broken source.
constexpr qsizetype kMaxFieldBytes = 256 * 1024;
const QByteArrayView kUntitled("Bez názvu");

// The normalised channel id of a guide's "channel" attribute, as bytes.
void normalizedKey(QByteArrayView raw, QByteArray *out)
{
    out->resize(0);
    for (const char ch : raw) {
        char c = ch;
        if (uchar(c) >= 0x80) { // rare: let the full rules handle non-ASCII letters
            *out = Epg::normalizeChannelId(QString::fromUtf8(raw)).toLatin1();
            return;
        }
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
        if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
            out->append(c);
    }
}
} // namespace

// ---------------------------------------------------------------------------
// UTF-8

bool GuideStreamParser::Utf8Check::fail(qint64 at, QString *error)
{
    *error = QStringLiteral("invalid UTF-8 at byte %1").arg(at);
    return false;
}

// Checks one piece of text; a character may be split between pieces, so its state is carried over
// in m_need, m_code and m_min. For the euro sign, E2 82 at the end of a piece leaves m_need 1 and
// m_code 0x82; AC at the start of the next gives (0x82 << 6) | 0x2C = 0x20AC, which passes the
// minimum of 0x800. Pieces must come in order, as m_offset counts the bytes before the current one
// for the error message.
bool GuideStreamParser::Utf8Check::check(const unsigned char *p, qsizetype n, QString *error)
{
    // The minimum refuses overlong forms: E0 80 80 decodes to 0, below 0x800. The other bounds
    // refuse F4 90 80 80, which gives 0x110000, and ED A0 80, which gives the surrogate 0xD800.
    const auto valid = [](quint32 code, quint32 min) {
        return code >= min && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF);
    };
    qsizetype i = 0;
    // A sequence the previous piece left unfinished.
    while (m_need > 0 && i < n) {
        const unsigned char c = p[i];
        if ((c & 0xC0) != 0x80)
            return fail(m_offset + i, error);
        m_code = (m_code << 6) | (c & 0x3F);
        ++i;
        if (--m_need == 0 && !valid(m_code, m_min))
            return fail(m_offset + i - 1, error);
    }
    while (i < n) {
        // Plain ASCII runs (the markup, most of a guide) are passed over
        // 32 bytes at a time, then eight.
#ifdef __SSE2__
        while (i + 32 <= n) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i + 16));
            if (_mm_movemask_epi8(_mm_or_si128(a, b)))
                break;
            i += 32;
        }
#endif
        while (i + 8 <= n) {
            quint64 word;
            std::memcpy(&word, p + i, 8);
            if (word & 0x8080808080808080ULL)
                break;
            i += 8;
        }
        // The fast runs can end exactly at n, where p[i] would be past the piece.
        if (i >= n)
            break;
        const unsigned char c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        int need;
        quint32 code, min;
        // C0 and C1 could only start overlong forms, 80 to BF are continuation bytes without a
        // start, and F5 upwards would exceed 0x10FFFF; these reach the failing branch.
        if (c >= 0xC2 && c <= 0xDF) {
            need = 1, code = c & 0x1F, min = 0x80;
        } else if (c >= 0xE0 && c <= 0xEF) {
            need = 2, code = c & 0x0F, min = 0x800;
        } else if (c >= 0xF0 && c <= 0xF4) {
            need = 3, code = c & 0x07, min = 0x10000;
        } else {
            return fail(m_offset + i, error);
        }
        ++i;
        for (; need > 0 && i < n; --need, ++i) {
            if ((p[i] & 0xC0) != 0x80)
                return fail(m_offset + i, error);
            code = (code << 6) | (p[i] & 0x3F);
        }
        if (need > 0) { // continued in the next piece
            m_need = need, m_code = code, m_min = min;
            break;
        }
        if (!valid(code, min))
            return fail(m_offset + i - 1, error);
    }
    m_offset += n;
    return true;
}

bool GuideStreamParser::Utf8Check::finish(QString *error) const
{
    if (m_need == 0)
        return true;
    *error = QStringLiteral("invalid UTF-8 at byte %1 (truncated sequence)").arg(m_offset);
    return false;
}

// ---------------------------------------------------------------------------
// Inflating beside the parser

// The compressed bytes the parser is given wait in a short queue; a thread of
// their own inflates them into pieces of text, checks those as UTF-8 and
// queues them for the parser, which takes them whenever it is given more
// bytes and at the end. Both queues are short, so memory stays bounded
// whatever the guide, and an error is reported after the text before it.
class GuideStreamParser::Inflater
{
public:
    using Consumer = std::function<bool(const QByteArray &text)>;

    Inflater()
    {
        // 16 + MAX_WBITS makes zlib expect a gzip header and trailer. The thread starts after
        // this, since work() uses the stream.
        inflateInit2(&m_z, 16 + MAX_WBITS);
        m_thread = std::thread([this] { work(); });
    }

    // Setting the flag under the lock and then waking everyone frees the thread from either of its
    // waits, for input or for room in the output queue. The stream can be released only after the
    // join. After a completed close() the thread is already joined, hence the joinable() test.
    ~Inflater()
    {
        {
            std::lock_guard lock(m_mutex);
            m_cancelled = true;
        }
        m_wake.notify_all();
        if (m_thread.joinable())
            m_thread.join();
        inflateEnd(&m_z);
    }

    // Queues compressed bytes and hands the text ready so far to consume;
    // false when consume refused a piece or the inflating thread failed.
    bool put(const char *data, qsizetype size, const Consumer &consume)
    {
        std::unique_lock lock(m_mutex);
        if (!m_input.empty() && m_input.back().size() + size <= kChunk) {
            m_input.back().append(data, size); // small pieces travel together
        } else {
            // With the input queue full, the parser keeps taking text instead of only waiting: the
            // inflating thread may itself be held up by a full output queue, and then neither side
            // would move again.
            while (m_input.size() >= kQueued && !m_done) {
                if (!m_output.empty()) {
                    if (!takeOne(lock, consume))
                        return false;
                } else {
                    m_wake.wait(lock);
                }
            }
            if (!m_done)
                m_input.emplace_back(data, size);
        }
        m_wake.notify_all();
        // Text is handed on before the error is looked at, so whatever was queued ahead of a
        // broken spot still gets parsed.
        while (!m_output.empty())
            if (!takeOne(lock, consume))
                return false;
        return !m_done || m_error.isEmpty();
    }

    // No more bytes: hands on the rest of the text; false as put().
    bool close(const Consumer &consume)
    {
        std::unique_lock lock(m_mutex);
        m_closed = true;
        m_wake.notify_all();
        for (;;) {
            if (!m_output.empty()) {
                if (!takeOne(lock, consume))
                    return false;
            } else if (m_done) {
                break;
            } else {
                m_wake.wait(lock);
            }
        }
        lock.unlock();
        m_thread.join();
        return m_error.isEmpty();
    }

    // Read after close().
    QString error() const
    {
        std::lock_guard lock(m_mutex);
        return m_error;
    }
    // To be read after close(). An input without a single member counts as unfinished too, so an
    // empty .gz file fails.
    bool insideMember() const { return m_inMember || !m_sawMember; }
    const Utf8Check &utf8() const { return m_utf8; }

private:
    // Called with the lock held and m_output not empty. The lock is released while consume runs,
    // so inflating goes on during parsing, and is held again on return; callers must therefore
    // look at the queues afresh. The buffer goes to m_spare for reuse.
    bool takeOne(std::unique_lock<std::mutex> &lock, const Consumer &consume)
    {
        QByteArray text = std::move(m_output.front());
        m_output.pop_front();
        m_wake.notify_all();
        lock.unlock();
        const bool ok = consume(text);
        lock.lock();
        m_spare.push_back(std::move(text));
        return ok;
    }

    // The inflating thread.
    void work()
    {
        for (;;) {
            QByteArray input;
            {
                std::unique_lock lock(m_mutex);
                m_wake.wait(lock, [this] { return m_cancelled || m_closed || !m_input.empty(); });
                if (m_cancelled || m_input.empty())
                    break;
                input = std::move(m_input.front());
                m_input.pop_front();
            }
            m_wake.notify_all();
            QString error;
            if (!inflateChunk(input, &error)) {
                std::lock_guard lock(m_mutex);
                m_error = error;
                break;
            }
        }
        {
            std::lock_guard lock(m_mutex);
            m_done = true;
        }
        m_wake.notify_all();
    }

    bool inflateChunk(const QByteArray &input, QString *error)
    {
        m_z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(input.constData()));
        m_z.avail_in = uInt(input.size());
        while (m_z.avail_in > 0) {
            // Input left over after Z_STREAM_END belongs to a further member. The very first
            // member needs no reset, and m_sawMember tells the two apart.
            if (!m_inMember && m_sawMember)
                inflateReset(&m_z); // the next member of a concatenated gzip file
            m_inMember = true;
            m_sawMember = true;
            QByteArray out = spareBuffer();
            m_z.next_out = reinterpret_cast<Bytef *>(out.data());
            m_z.avail_out = uInt(out.size());
            const int rc = inflate(&m_z, Z_NO_FLUSH);
            if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR) {
                *error = QStringLiteral("gzip: %1").arg(QString::fromUtf8(m_z.msg ? m_z.msg : "corrupt data"));
                return false;
            }
            const qsizetype produced = out.size() - qsizetype(m_z.avail_out);
            if (rc == Z_STREAM_END)
                m_inMember = false;
            if (produced > 0) {
                if (!m_utf8.check(reinterpret_cast<const unsigned char *>(out.constData()), produced, error))
                    return false;
                out.resize(produced);
                std::unique_lock lock(m_mutex);
                // Four waiting pieces of up to 256 KiB, 1 MiB of text, hold the thread here until
                // takeOne() makes room.
                m_wake.wait(lock, [this] { return m_cancelled || m_output.size() < kQueued; });
                if (m_cancelled)
                    return false;
                m_output.push_back(std::move(out));
                lock.unlock();
                m_wake.notify_all();
            } else if (rc == Z_BUF_ERROR) {
                // Nothing written and no progress possible: going round again would loop forever.
                break;
            }
        }
        return true;
    }

    QByteArray spareBuffer()
    {
        QByteArray out;
        {
            std::lock_guard lock(m_mutex);
            if (!m_spare.empty()) {
                out = std::move(m_spare.back());
                m_spare.pop_back();
            }
        }
        out.resize(kChunk);
        return out;
    }

    // Shared, under m_mutex.
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<QByteArray> m_input;
    std::deque<QByteArray> m_output;
    std::vector<QByteArray> m_spare;
    QString m_error;
    bool m_closed = false;
    bool m_cancelled = false;
    bool m_done = false;

    // The inflating thread's own (read by the parser after it ends).
    z_stream m_z{};
    bool m_inMember = false; // inside a gzip member (header seen, end not yet)
    bool m_sawMember = false;
    Utf8Check m_utf8;
    std::thread m_thread;
};

// ---------------------------------------------------------------------------
// Parsing

GuideStreamParser::GuideStreamParser(const QSet<QString> &monitored, bool gzip, Sink sink)
    : m_xml(*this), m_sink(std::move(sink))
{
    if (gzip)
        m_inflater = std::make_unique<Inflater>();
    // The ids must already be normalised: startElement() looks up the key from normalizedKey()
    // byte for byte.
    m_monitored.reserve(monitored.size());
    for (const QString &id : monitored)
        m_monitored.insert(id.toUtf8());
}

// Defined here because destroying the unique_ptr needs the complete Inflater class.
GuideStreamParser::~GuideStreamParser() = default;

// An error is final: later calls return false at once. The XML callbacks and the sink run inside
// this call, on the caller's thread, even for gzip, where the text may come from bytes given
// earlier.
bool GuideStreamParser::feed(const char *data, qsizetype size)
{
    if (!m_error.isEmpty())
        return false;
    if (size <= 0)
        return true;
    if (m_inflater) {
        const bool ok = m_inflater->put(data, size, [this](const QByteArray &text) {
            return parseText(text.constData(), text.size());
        });
        if (!ok && m_error.isEmpty())
            m_error = m_inflater->error();
        return ok;
    }
    // Guides are read as UTF-8 whatever their XML declaration names.
    return m_utf8.check(reinterpret_cast<const unsigned char *>(data), size, &m_error) && parseText(data, size);
}

bool GuideStreamParser::parseText(const char *data, qsizetype size)
{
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
    // Text gathered before a nested element is thrown away. If a title holds "News " and then a
    // nested element, that element clears the text and sets the field to None, so this title is
    // not stored.
    if (m_fieldHasText)
        m_fieldText.resize(0);
    m_fieldHasText = false;
    if (name == "programme") {
        if (!reader.attribute("channel", &m_attribute))
            m_attribute.resize(0);
        normalizedKey(m_attribute, &m_channelKey);
        m_hasTitle = false;
        m_hasDescription = false;
        m_field = Field::None;
        m_inProgramme = m_monitored.contains(m_channelKey);
        if (m_inProgramme) {
            if (!reader.attribute("start", &m_start))
                m_start.resize(0);
            m_hasStop = reader.attribute("stop", &m_stop);
        }
        return true;
    }
    m_field = name == "title" ? Field::Title : name == "desc" ? Field::Desc : Field::None;
    return true;
}

bool GuideStreamParser::text(QByteArrayView text)
{
    if (m_inProgramme && m_field != Field::None) {
        // One field can arrive in several calls, so the limit is on the sum and is tested before
        // the append: 262000 bytes held and 200 more make 262200, above 262144, and the source
        // fails.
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

// Closes a field or a whole programme. Of several titles or descriptions with text the last one
// wins, while an empty one leaves the earlier in place.
bool GuideStreamParser::endElement(QByteArrayView name)
{
    if (m_inProgramme && m_fieldHasText) {
        // The field's text changes places with the buffer it replaces.
        if (m_field == Field::Title) {
            std::swap(m_title, m_fieldText);
            m_hasTitle = true;
        } else if (m_field == Field::Desc) {
            std::swap(m_description, m_fieldText);
            m_hasDescription = true;
        }
    }
    m_field = Field::None;
    // After the swap this buffer holds the previous title or description, which would otherwise be
    // put in front of the next field.
    if (m_fieldHasText)
        m_fieldText.resize(0);
    m_fieldHasText = false;
    if (name != "programme" || !m_inProgramme)
        return true;
    m_inProgramme = false;
    const std::optional<qint64> start = Epg::parseDateMs(QByteArrayView(m_start));
    if (!start)
        return true; // no usable start: the programme is dropped
    const std::optional<qint64> stop = m_hasStop ? Epg::parseDateMs(QByteArrayView(m_stop)) : std::nullopt;
    // The programme only views the parser's buffers, which later elements overwrite, so the sink
    // has to copy what it keeps. A stop time that is missing or malformed is passed as none and
    // does not cost the programme.
    const Programme programme{m_channelKey, m_hasTitle ? QByteArrayView(m_title) : kUntitled,
                              m_hasDescription ? std::optional<QByteArrayView>(m_description) : std::nullopt, *start,
                              stop};
    if (!m_sink(programme)) {
        m_error = QStringLiteral("the programme could not be stored");
        return false;
    }
    ++m_count;
    m_hasTitle = false;
    m_hasDescription = false;
    return true;
}

// Makes the checks that need the end of the input. The rest of the inflated text is parsed first,
// then the gzip data, the UTF-8 and the XML are tested in turn. To be called once, as closing the
// inflater joins its thread.
bool GuideStreamParser::finish()
{
    if (!m_error.isEmpty())
        return false;
    if (m_inflater) {
        const bool ok = m_inflater->close([this](const QByteArray &text) {
            return parseText(text.constData(), text.size());
        });
        if (!ok) {
            if (m_error.isEmpty())
                m_error = m_inflater->error();
            return false;
        }
        if (m_inflater->insideMember()) {
            m_error = QStringLiteral("gzip: unexpected end of compressed data");
            return false;
        }
        if (!m_inflater->utf8().finish(&m_error))
            return false;
    } else if (!m_utf8.finish(&m_error)) {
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
    // Used for each readyRead and once more after the loop, for bytes that are left when the reply
    // finishes. failed is set before abort(), as aborting can raise signals that lead back here,
    // and abort() also ends the loop through finished.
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
    // A reply that has already finished would not signal again, and the loop would never quit.
    if (!reply->isFinished())
        loop.exec();
    drain();
    if (failed)
        return false;
    if (const QString why = Http::cutReason(reply.get()); !why.isEmpty()) {
        parser.setError(QStringLiteral("network: %1 (%2)").arg(Http::failureText(QNetworkReply::TimeoutError), why));
        return false;
    }
    // Status 0 means that no HTTP answer came at all. An error with a status, such as 404, goes on
    // to finish(), and the body decides: a page whose root is not tv has already been refused.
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

namespace {

// Programmes go to the database on a thread of their own while the guide is
// read: the reader fills a batch and hands it over, the writer inserts it in
// the open transaction. Few batches wait at a time, so memory stays bounded.
class ProgrammeWriter
{
public:
    // From here on the thread uses the connection and the statement, so both must outlive this
    // object, and the caller may use the connection only when no batch is under way, as after
    // flush().
    ProgrammeWriter(sqlite3 *db, sqlite3_stmt *insert)
        : m_db(db), m_insert(insert), m_filling(std::make_unique<Batch>())
    {
        m_thread = std::thread([this] { work(); });
    }

    // work() stops only with an empty queue, so batches handed over are still dealt with; rows in
    // m_filling are not, hence flush() has to come first.
    ~ProgrammeWriter()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }

    // Copies the programme into the batch being filled; false once a write
    // has failed (error() says why).
    bool add(const GuideStreamParser::Programme &p)
    {
        Batch &b = *m_filling;
        const auto text = [&b](QByteArrayView v) {
            // Offsets, not pointers, because b.text can move as it grows. Channel "kanal1" and
            // title "News" give the spans {0, 6} and {6, 4}; a missing description is {0, -1},
            // different from an empty one of size 0.
            const Span span{b.text.size(), v.size()};
            b.text.append(v.data(), v.size());
            return span;
        };
        b.rows.push_back(Row{text(p.channel), text(p.title), p.description ? text(*p.description) : Span{0, -1},
                             p.startMs, p.stopMs});
        // A failed write shows only at a hand-over, so up to 1023 further programmes may be
        // accepted after it.
        if (b.rows.size() >= kBatchRows)
            return handOver(false);
        return true;
    }

    // Waits until every programme added so far is written (the connection is
    // then free for the caller); false when a write failed.
    bool flush() { return handOver(true); }

    QString error() const
    {
        std::lock_guard lock(m_mutex);
        return m_error;
    }

    void clearError()
    {
        std::lock_guard lock(m_mutex);
        m_error.clear();
    }

private:
    static constexpr size_t kBatchRows = 1024;
    // Four batches waiting, one being written and one being filled make at most 6 x 1024 = 6144
    // rows in memory.
    static constexpr size_t kQueued = 4;

    struct Span
    {
        qsizetype at;
        qsizetype size; // -1: none
    };
    struct Row
    {
        Span channel, title, description;
        qint64 startMs;
        std::optional<qint64> stopMs;
    };
    struct Batch
    {
        QByteArray text;
        std::vector<Row> rows;
    };

    // Waits for room before queueing the filled batch, then goes on with a used one from m_spare
    // or a new one. An empty batch is not queued, yet wait still applies.
    bool handOver(bool wait)
    {
        std::unique_lock lock(m_mutex);
        m_wake.wait(lock, [this] { return m_queue.size() < kQueued; });
        if (!m_filling->rows.empty()) {
            m_queue.push_back(std::move(m_filling));
            if (!m_spare.empty()) {
                m_filling = std::move(m_spare.back());
                m_spare.pop_back();
            } else {
                m_filling = std::make_unique<Batch>();
            }
            m_wake.notify_all();
        }
        // An empty queue alone is not enough: the last batch has left it while write() is still
        // inserting it, which m_writing shows.
        if (wait)
            m_wake.wait(lock, [this] { return m_queue.empty() && !m_writing; });
        return m_error.isEmpty();
    }

    void work()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_wake.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
            if (m_queue.empty())
                return;
            std::unique_ptr<Batch> batch = std::move(m_queue.front());
            m_queue.pop_front();
            m_writing = true;
            // After a failure, batches are still taken and discarded, so that add() and flush() do
            // not wait forever; clearError() lets writing resume.
            const bool skip = !m_error.isEmpty(); // the source fails anyway
            lock.unlock();
            const QString failure = skip ? QString() : write(*batch);
            batch->text.resize(0);
            batch->rows.clear();
            lock.lock();
            if (!failure.isEmpty())
                m_error = failure;
            m_spare.push_back(std::move(batch));
            m_writing = false;
            m_wake.notify_all();
        }
    }

    // The guide's UTF-8 goes to the database as it is.
    QString write(const Batch &b)
    {
        // SQLITE_STATIC makes SQLite use the bytes in place; they stay put because work() empties
        // the batch only after write() returns.
        const auto bind = [&](int column, Span span) {
            if (span.size < 0)
                sqlite3_bind_null(m_insert, column);
            else
                sqlite3_bind_text(m_insert, column, b.text.constData() + span.at, int(span.size), SQLITE_STATIC);
        };
        for (const Row &row : b.rows) {
            // A statement that has been stepped must be reset before it is bound again. Reset
            // keeps the old bindings, so each row sets all five, with NULL for a missing
            // description or stop time.
            sqlite3_reset(m_insert);
            bind(1, row.channel);
            bind(2, row.title);
            bind(3, row.description);
            sqlite3_bind_int64(m_insert, 4, row.startMs);
            if (row.stopMs)
                sqlite3_bind_int64(m_insert, 5, *row.stopMs);
            else
                sqlite3_bind_null(m_insert, 5);
            if (sqlite3_step(m_insert) != SQLITE_DONE)
                return EpgDatabase::lastError(m_db);
        }
        return {};
    }

    sqlite3 *const m_db;
    sqlite3_stmt *const m_insert;
    std::unique_ptr<Batch> m_filling; // the reader's own

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::unique_ptr<Batch>> m_queue;
    std::vector<std::unique_ptr<Batch>> m_spare;
    QString m_error;
    bool m_writing = false;
    bool m_stopping = false;
    std::thread m_thread;
};

} // namespace

// Fills epg_staging with one transaction for each source, so a source that fails part-way is
// undone without touching those before it. If at least one was imported, the staging table then
// takes the place of epg. Failures are reported per source, and in report.error when the
// preparation or the swap fails.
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

    std::optional<ProgrammeWriter> writer(std::in_place, db, insert);
    const auto sink = [&writer](const GuideStreamParser::Programme &p) { return writer->add(p); };
    for (const LiveTvSource &source : sources) {
        GuideSourceReport r{source.id, source.name, source.url, false, 0, {}};
        if (!EpgDatabase::exec(db, "BEGIN", &r.error)) {
            report.sources.append(r);
            continue;
        }
        // A failure left by the previous source would make the writer discard this one's batches.
        writer->clearError();
        GuideStreamParser parser(monitored, source.url.endsWith(QLatin1String(".gz")), sink);
        bool ok = streamSource(source, parser);
        // Every programme is written (or the writing has failed) before the
        // transaction ends.
        if (!writer->flush()) {
            ok = false;
            parser.setError(QStringLiteral("database: %1").arg(writer->error()));
        }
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
    writer.reset();

    // One imported source is enough, even one without a programme for a monitored channel; with
    // none, epg stays as it was.
    if (report.importedSources > 0) {
        // BEGIN IMMEDIATE takes the write lock at once, and the chain stops at the first failure.
        // Schema changes are transactional in SQLite, so readers see either the old table or the
        // new one. Dropping epg also drops its indexes, which frees their names for the new ones.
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
