#include "XmlEventReader.h"

#include <algorithm>
#include <cstring>

namespace {
// Text without markup is handed on in pieces of about this size.
constexpr qsizetype kMaxPendingText = 64 * 1024;
// An unfinished tag, comment, processing instruction, CDATA section or
// document type declaration may not grow beyond this.
constexpr qsizetype kMaxMarkup = 512 * 1024;
// Longer than any reference the reader knows ("&#x10FFFF;" with some leading
// zeros): an '&' this far from its ';' is unterminated.
constexpr qsizetype kMaxReference = 32;
// XMLTV nests four levels; documents nested far deeper are refused.
constexpr qsizetype kMaxDepth = 256;

inline bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

inline bool isNameEnd(char c)
{
    return isSpace(c) || c == '/' || c == '>' || c == '=' || c == '<' || c == '"' || c == '\'';
}

const char *find(const char *from, const char *end, const char *needle, size_t len)
{
    while (from + len <= end) {
        const void *hit = std::memchr(from, needle[0], size_t(end - from));
        if (!hit)
            return nullptr;
        const char *h = static_cast<const char *>(hit);
        if (h + len > end)
            return nullptr;
        if (std::memcmp(h, needle, len) == 0)
            return h;
        from = h + 1;
    }
    return nullptr;
}

// Bytes the search for the end of a tag stops at outside quoted values.
struct MarkupStops
{
    bool tag[256] = {};
    bool subset[256] = {};
    constexpr MarkupStops()
    {
        for (const char c : {'"', '\'', '>'}) {
            tag[uchar(c)] = true;
            subset[uchar(c)] = true;
        }
        tag[uchar('<')] = true;
        subset[uchar('[')] = true;
        subset[uchar(']')] = true;
    }
};
constexpr MarkupStops kStops;

// The '>' that closes a tag or declaration, skipping quoted values and (for a
// document type declaration) the internal subset; `end` when more bytes are
// needed, with `state` saying where the search stands. A '<' outside quotes in
// a tag sets *ltInside.
const char *markupEnd(const char *q, const char *end, bool subset, XmlEventReader::MarkupState &state,
                      bool *ltInside)
{
    const bool *stops = subset ? kStops.subset : kStops.tag;
    while (q < end) {
        if (state.quote) {
            const void *close = std::memchr(q, state.quote, size_t(end - q));
            if (!close)
                return end;
            state.quote = 0;
            q = static_cast<const char *>(close) + 1;
            continue;
        }
        while (q < end && !stops[uchar(*q)])
            ++q;
        if (q == end)
            return end;
        const char c = *q;
        if (c == '"' || c == '\'') {
            state.quote = c;
        } else if (c == '[') {
            ++state.depth;
        } else if (c == ']') {
            --state.depth;
        } else if (c == '>') {
            if (state.depth <= 0)
                return q;
        } else { // '<' in a tag
            *ltInside = true;
            return end;
        }
        ++q;
    }
    return end;
}

void appendUtf8(QByteArray &out, uint cp)
{
    if (cp < 0x80) {
        out.append(char(cp));
    } else if (cp < 0x800) {
        out.append(char(0xC0 | (cp >> 6)));
        out.append(char(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.append(char(0xE0 | (cp >> 12)));
        out.append(char(0x80 | ((cp >> 6) & 0x3F)));
        out.append(char(0x80 | (cp & 0x3F)));
    } else {
        out.append(char(0xF0 | (cp >> 18)));
        out.append(char(0x80 | ((cp >> 12) & 0x3F)));
        out.append(char(0x80 | ((cp >> 6) & 0x3F)));
        out.append(char(0x80 | (cp & 0x3F)));
    }
}
} // namespace

bool XmlEventReader::fail(const QString &message)
{
    if (m_error.isEmpty())
        m_error = QStringLiteral("XML error: ") + message;
    return false;
}

bool XmlEventReader::feed(const char *data, qsizetype size)
{
    if (!m_error.isEmpty() || m_handlerStopped)
        return false;
    if (!m_started) {
        // A UTF-8 byte-order mark may precede the document.
        static const char bom[] = "\xEF\xBB\xBF";
        m_buffer.append(data, size);
        if (m_buffer.size() < 3 && QByteArrayView(bom).startsWith(QByteArrayView(m_buffer)))
            return true;
        m_started = true;
        if (m_buffer.startsWith(bom))
            m_buffer.remove(0, 3);
        return scan(false);
    }
    if (m_buffer.isEmpty())
        return scanInPlace(data, size);
    // The construct the previous piece left unfinished is completed from the
    // new bytes, a few at a time; once it is read, the rest of the piece is
    // read where it lies instead of being copied.
    qsizetype taken = 0;
    for (qsizetype step = 4096;; step *= 2) {
        const qsizetype more = std::min(size - taken, step);
        m_buffer.append(data + taken, more);
        taken += more;
        if (!scan(false))
            return false;
        if (m_buffer.size() <= taken) {
            const qsizetype from = taken - m_buffer.size();
            m_buffer.resize(0);
            m_resume = Resume{};
            return scanInPlace(data + from, size - from);
        }
        if (taken == size)
            return true;
    }
}

bool XmlEventReader::scanInPlace(const char *data, qsizetype size)
{
    qsizetype used = 0;
    const bool ok = scanRange(data, data + size, false, &used);
    m_consumed += used;
    if (ok && used < size)
        m_buffer.append(data + used, size - used); // an unfinished construct waits for the next piece
    return ok;
}

bool XmlEventReader::finish()
{
    if (!m_error.isEmpty() || m_handlerStopped)
        return false;
    m_started = true;
    if (!scan(true))
        return false;
    if (!m_buffer.isEmpty() || !m_stackStarts.empty() || !m_rootSeen)
        return fail(QStringLiteral("unexpected end of document"));
    return true;
}

bool XmlEventReader::scan(bool atEnd)
{
    qsizetype used = 0;
    const bool ok = scanRange(m_buffer.constData(), m_buffer.constData() + m_buffer.size(), atEnd, &used);
    m_consumed += used;
    if (used > 0)
        m_buffer.remove(0, used);
    if (ok && atEnd && !m_buffer.isEmpty())
        return fail(QStringLiteral("unexpected end of document"));
    return ok;
}

bool XmlEventReader::scanRange(const char *const base, const char *const end, bool atEnd, qsizetype *used)
{
    const char *p = base;
    // The construct at the start of the buffer was left unfinished by the
    // previous piece: its search resumes where that one stopped instead of
    // starting over (a long tag would otherwise be rescanned for every piece).
    Resume resume = m_resume;
    m_resume = Resume{};
    auto from = [&](const char *start, int backOff) {
        if (p != base || resume.scanned == 0)
            return start;
        return std::max(start, base + resume.scanned - backOff);
    };
    bool ok = true;
    bool waiting = false; // stopped inside a construct that needs more bytes
    // Markup still unfinished after this many bytes is refused: nothing in a
    // guide comes near it, and waiting would let one construct hold any amount.
    // The limit holds for a finished construct too, so the outcome does not
    // depend on how the bytes were split.
    auto tooLong = [&](const char *close, const char *what) {
        if (close - p <= kMaxMarkup)
            return false;
        ok = fail(QStringLiteral("%1 longer than %2 KiB").arg(QLatin1String(what)).arg(kMaxMarkup / 1024));
        return true;
    };
    auto wait = [&](const char *what) {
        if (tooLong(end, what))
            return;
        waiting = true;
        m_resume.scanned = end - p;
    };
    while (p < end) {
        if (*p != '<') {
            const char *scanFrom = from(p, 0);
            const char *lt = static_cast<const char *>(std::memchr(scanFrom, '<', size_t(end - scanFrom)));
            if (!lt) {
                if (!atEnd && end - p < kMaxPendingText) {
                    waiting = true;
                    m_resume.scanned = end - p;
                    break; // wait for the rest of the text
                }
                // A long text goes out in pieces. Only a reference that may
                // still be completed by the next piece is kept back (and a CR
                // that may be the first half of a CRLF); an '&' further back
                // without its ';' is an error of the text delivered now, so
                // every piece makes progress.
                const char *cut = end;
                if (!atEnd) {
                    const char *tail = std::max(p, end - kMaxReference);
                    const char *amp = static_cast<const char *>(memrchr(tail, '&', size_t(end - tail)));
                    if (amp && !std::memchr(amp, ';', size_t(end - amp)))
                        cut = amp;
                    else if (end[-1] == '\r')
                        cut = end - 1;
                }
                if (!(ok = deliverText(p, cut)))
                    break;
                p = cut;
                resume = Resume{};
                continue;
            }
            if (!(ok = deliverText(p, lt)))
                break;
            p = lt;
            continue;
        }
        if (end - p < 2) {
            if (atEnd)
                ok = fail(QStringLiteral("unexpected end of document"));
            break;
        }
        const char c = p[1];
        if (c == '/') {
            const char *scanFrom = from(p + 2, 0);
            const char *gt = static_cast<const char *>(std::memchr(scanFrom, '>', size_t(end - scanFrom)));
            if (!gt) {
                wait("end tag");
                break;
            }
            if (tooLong(gt, "end tag") || !(ok = endTag(p + 2, gt)))
                break;
            p = gt + 1;
        } else if (c == '?') {
            const char *close = find(from(p + 2, 1), end, "?>", 2);
            if (!close) {
                wait("processing instruction");
                break;
            }
            if (tooLong(close, "processing instruction"))
                break;
            p = close + 2;
        } else if (c == '!') {
            if (end - p < 9 && !atEnd)
                break; // not enough to tell a comment from CDATA or DOCTYPE
            if (end - p >= 4 && std::memcmp(p, "<!--", 4) == 0) {
                const char *close = find(from(p + 4, 2), end, "-->", 3);
                if (!close) {
                    wait("comment");
                    break;
                }
                if (tooLong(close, "comment"))
                    break;
                p = close + 3;
            } else if (end - p >= 9 && std::memcmp(p, "<![CDATA[", 9) == 0) {
                if (m_stackStarts.empty()) {
                    ok = fail(QStringLiteral("CDATA section outside the root element"));
                    break;
                }
                const char *close = find(from(p + 9, 2), end, "]]>", 3);
                if (!close) {
                    wait("CDATA section");
                    break;
                }
                if (tooLong(close, "CDATA section"))
                    break;
                p = close + 3; // character data sections are not read
            } else if (end - p >= 9 && std::memcmp(p, "<!DOCTYPE", 9) == 0) {
                if (m_rootSeen) {
                    ok = fail(QStringLiteral("document type declaration after the root element"));
                    break;
                }
                MarkupState state = p == base ? resume.markup : MarkupState{};
                const char *q = markupEnd(from(p + 9, 0), end, true, state, nullptr);
                if (q >= end) {
                    wait("document type declaration");
                    m_resume.markup = state;
                    break;
                }
                if (tooLong(q, "document type declaration"))
                    break;
                p = q + 1;
            } else {
                ok = fail(QStringLiteral("malformed markup declaration"));
                break;
            }
        } else {
            bool ltInside = false;
            MarkupState state = p == base ? resume.markup : MarkupState{};
            const char *q = markupEnd(from(p + 1, 0), end, false, state, &ltInside);
            if (ltInside) {
                ok = fail(QStringLiteral("'<' inside a tag"));
                break;
            }
            if (q >= end) {
                wait("start tag");
                m_resume.markup = state;
                break;
            }
            if (tooLong(q, "start tag") || !(ok = startTag(p + 1, q)))
                break;
            p = q + 1;
        }
    }
    if (!waiting || !ok)
        m_resume = Resume{};
    *used = p - base;
    return ok;
}

bool XmlEventReader::startTag(const char *begin, const char *end)
{
    bool selfClosing = false;
    if (end > begin && end[-1] == '/') {
        selfClosing = true;
        --end;
    }
    const char *p = begin;
    while (p < end && !isNameEnd(*p))
        ++p;
    if (p == begin)
        return fail(QStringLiteral("missing element name"));
    const QByteArrayView name(begin, p - begin);
    if (m_rootClosed)
        return fail(QStringLiteral("extra content at end of document"));
    m_attributes.clear();
    while (p < end) {
        if (!isSpace(*p))
            return fail(QStringLiteral("expected white space between attributes in <%1>")
                            .arg(QString::fromUtf8(name.data(), name.size())));
        while (p < end && isSpace(*p))
            ++p;
        if (p == end)
            break;
        const char *nameBegin = p;
        while (p < end && !isNameEnd(*p))
            ++p;
        if (p == nameBegin)
            return fail(QStringLiteral("malformed attribute"));
        const QByteArrayView attrName(nameBegin, p - nameBegin);
        while (p < end && isSpace(*p))
            ++p;
        if (p == end || *p != '=')
            return fail(QStringLiteral("attribute without value"));
        ++p;
        while (p < end && isSpace(*p))
            ++p;
        if (p == end || (*p != '"' && *p != '\''))
            return fail(QStringLiteral("unquoted attribute value"));
        const char quote = *p++;
        const char *valueBegin = p;
        while (p < end && *p != quote)
            ++p;
        if (p == end)
            return fail(QStringLiteral("unterminated attribute value"));
        m_attributes.push_back(Attribute{attrName, QByteArrayView(valueBegin, p - valueBegin)});
        ++p;
    }
    if (qsizetype(m_stackStarts.size()) >= kMaxDepth)
        return fail(QStringLiteral("elements nested deeper than %1 levels").arg(kMaxDepth));
    m_rootSeen = true;
    m_stackStarts.push_back(qsizetype(m_stackNames.size()));
    m_stackNames.append(name.data(), size_t(name.size()));
    m_attributeError.clear();
    const bool handled = m_handler.startElement(name, *this);
    if (!m_attributeError.isEmpty())
        return fail(m_attributeError.mid(11)); // drop the repeated "XML error: "
    if (!handled) {
        m_handlerStopped = true;
        return false;
    }
    if (selfClosing)
        return endTag(name.data(), name.data() + name.size());
    return true;
}

bool XmlEventReader::endTag(const char *begin, const char *end)
{
    while (end > begin && isSpace(end[-1]))
        --end;
    const QByteArrayView name(begin, end - begin);
    const QByteArrayView names(m_stackNames.data(), qsizetype(m_stackNames.size()));
    if (m_stackStarts.empty() || names.sliced(m_stackStarts.back()) != name)
        return fail(QStringLiteral("unexpected end tag </%1>").arg(QString::fromUtf8(name.data(), name.size())));
    const qsizetype start = m_stackStarts.back();
    m_stackStarts.pop_back();
    if (m_stackStarts.empty())
        m_rootClosed = true;
    const bool handled = m_handler.endElement(names.sliced(start));
    m_stackNames.resize(size_t(start));
    if (!handled) {
        m_handlerStopped = true;
        return false;
    }
    return true;
}

bool XmlEventReader::deliverText(const char *begin, const char *end)
{
    if (begin == end)
        return true;
    if (m_stackStarts.empty()) {
        for (const char *p = begin; p < end; ++p)
            if (!isSpace(*p))
                return fail(m_rootClosed ? QStringLiteral("extra content at end of document")
                                         : QStringLiteral("text before the root element"));
        return true;
    }
    const QByteArrayView raw(begin, end - begin);
    QByteArrayView text = raw;
    if (std::memchr(begin, '&', size_t(end - begin)) || std::memchr(begin, '\r', size_t(end - begin))) {
        m_scratch.resize(0);
        if (!decode(raw, m_scratch, true, &m_error))
            return false;
        text = QByteArrayView(m_scratch);
    }
    if (!m_handler.text(text)) {
        m_handlerStopped = true;
        return false;
    }
    return true;
}

bool XmlEventReader::decode(QByteArrayView raw, QByteArray &out, bool normaliseLineEnds, QString *error)
{
    const char *p = raw.data();
    const char *end = p + raw.size();
    while (p < end) {
        // Plain bytes up to the next reference (or carriage return) go in one piece.
        const char *run = p;
        while (p < end && *p != '&' && !(normaliseLineEnds && *p == '\r'))
            ++p;
        if (p > run)
            out.append(run, p - run);
        if (p == end)
            break;
        if (*p == '\r') {
            out.append('\n');
            p += (p + 1 < end && p[1] == '\n') ? 2 : 1;
            continue;
        }
        const qsizetype window = std::min<qsizetype>(end - p, kMaxReference);
        const char *semi = static_cast<const char *>(std::memchr(p, ';', size_t(window)));
        if (!semi)
        {
            *error = QStringLiteral("XML error: unterminated entity reference");
            return false;
        }
        const QByteArrayView ref(p + 1, semi - p - 1);
        if (ref == "lt")
            out.append('<');
        else if (ref == "gt")
            out.append('>');
        else if (ref == "amp")
            out.append('&');
        else if (ref == "apos")
            out.append('\'');
        else if (ref == "quot")
            out.append('"');
        else if (ref.size() >= 2 && ref[0] == '#') {
            bool okNumber = false;
            const uint cp = ref[1] == 'x' ? ref.sliced(2).toByteArray().toUInt(&okNumber, 16)
                                          : ref.sliced(1).toByteArray().toUInt(&okNumber, 10);
            if (!okNumber || cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)
                || (cp < 0x20 && cp != 0x9 && cp != 0xA && cp != 0xD))
            {
                *error = QStringLiteral("XML error: invalid character reference &%1;")
                             .arg(QString::fromUtf8(ref.data(), ref.size()));
                return false;
            }
            appendUtf8(out, cp);
        } else {
            *error = QStringLiteral("XML error: undefined entity &%1;").arg(QString::fromUtf8(ref.data(), ref.size()));
            return false;
        }
        p = semi + 1;
    }
    return true;
}

bool XmlEventReader::attribute(QByteArrayView name, QByteArray *value) const
{
    for (const Attribute &a : m_attributes) {
        if (a.name == name) {
            value->resize(0);
            if (!std::memchr(a.value.data(), '&', size_t(a.value.size()))) {
                value->append(a.value.data(), a.value.size());
                return true;
            }
            return decode(a.value, *value, false, &m_attributeError);
        }
    }
    return false;
}
