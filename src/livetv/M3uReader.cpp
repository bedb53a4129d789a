/*
 * Turns playlist text into channels by walking it line by line over string views. An #EXTINF line
 * is scanned into a pending entry, and the next line that is neither blank nor a directive
 * supplies the address that completes it. The attribute scanner is shared: parse picks four keys
 * out of it, while parseInfoLine keeps every key. The guide address is found separately, by a
 * pattern search over the whole text.
 */
#include "M3uReader.h"

#include <QRegularExpression>

namespace {

bool isBlankChar(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\f' || c == u'\v';
}

QStringView trimmedLeft(QStringView s)
{
    qsizetype i = 0;
    while (i < s.size() && isBlankChar(s[i]))
        ++i;
    return s.mid(i);
}

bool isKeyChar(QChar c)
{
    return !isBlankChar(c) && c != u'=' && c != u'"' && c != u',' && c != u'\n';
}

// Walks the text after "#EXTINF:": calls onAttribute(key, value) for every
// attribute in order (a later one of the same key overrides an earlier one)
// and gives the title, none when there is no comma outside quotes. Views
// only: the caller copies what it keeps.
template <typename OnAttribute>
std::optional<QStringView> scanInfoLine(QStringView s, OnAttribute onAttribute)
{
    const qsizetype n = s.size();
    bool inQuote = false;
    qsizetype i = 0;
    while (i < n) {
        const QChar c = s[i];
        if (c == u'"') {
            inQuote = !inQuote;
            ++i;
            continue;
        }
        // The jump lands on the closing quote itself, so the next pass flips inQuote back. An
        // unclosed quote runs to the end and leaves no title.
        if (inQuote) {
            // Straight to the closing quote.
            const qsizetype close = s.indexOf(u'"', i);
            i = close < 0 ? n : close;
            continue;
        }
        if (c == u',')
            return s.mid(i + 1);
        if (isBlankChar(c)) {
            // White space, key, '=', '"', value, '"'.
            qsizetype k = i + 1;
            while (k < n && isKeyChar(s[k]))
                ++k;
            // For ` tvg-id="a",News`, i is 0, k stops at 7 on '=', the value starts at 9 and
            // closes at 10. Scanning resumes at 11, on the comma that begins the title.
            if (k > i + 1 && k + 1 < n && s[k] == u'=' && s[k + 1] == u'"') {
                const qsizetype valueStart = k + 2;
                const qsizetype close = s.indexOf(u'"', valueStart);
                if (close >= 0) {
                    onAttribute(s.mid(i + 1, k - i - 1), s.mid(valueStart, close - valueStart));
                    i = close + 1;
                    continue;
                }
            }
        }
        // A failed attribute match advances one character only, so a comma or quote within that
        // stretch is still seen.
        ++i;
    }
    return std::nullopt;
}

} // namespace

M3uReader::EntryInfo M3uReader::parseInfoLine(QStringView s)
{
    EntryInfo info;
    const std::optional<QStringView> title = scanInfoLine(s, [&](QStringView key, QStringView value) {
        info.attributes.insert(key.toString(), value.toString());
    });
    if (title)
        info.title = title->toString();
    return info;
}

std::optional<QList<LiveChannel>> M3uReader::parse(QStringView text)
{
    // The byte-order mark is not a blank character here, so leaving it in would make the header
    // test fail.
    if (text.startsWith(QChar(0xFEFF)))
        text = text.mid(1);

    // Only the attributes a channel keeps are looked at; the text of an
    // entry is copied once, when its address line completes it.
    struct Entry
    {
        std::optional<QStringView> title, logo, group, tvgId, tvgName;
    };
    QList<LiveChannel> channels;
    bool headerSeen = false;
    // Holds views into text, which stay valid because the characters are not modified during the
    // loop.
    std::optional<Entry> pending;
    const qsizetype n = text.size();
    qsizetype pos = 0;
    while (pos < n) {
        qsizetype end = text.indexOf(u'\n', pos);
        if (end < 0)
            end = n;
        QStringView line = text.mid(pos, end - pos);
        pos = end + 1;
        while (!line.isEmpty() && line.back() == u'\r')
            line.chop(1);
        const QStringView body = trimmedLeft(line);
        if (body.isEmpty())
            continue;
        if (!headerSeen) {
            // Only the prefix is compared, so a header line that carries attributes is accepted.
            if (!body.startsWith(u"#EXTM3U") && !body.startsWith(u"#M3U"))
                return std::nullopt;
            headerSeen = true;
            continue;
        }
        if (body.startsWith(u"#EXTINF")) {
            // A previous entry without an address is dropped here.
            const qsizetype colon = body.indexOf(u':');
            // Without a colon the scan gets an empty view, so the entry has no title and its
            // address is skipped later.
            Entry entry;
            entry.title = scanInfoLine(colon >= 0 ? body.mid(colon + 1) : QStringView(),
                                       [&entry](QStringView key, QStringView value) {
                                           if (key == u"tvg-logo")
                                               entry.logo = value;
                                           else if (key == u"group-title")
                                               entry.group = value;
                                           else if (key == u"tvg-id")
                                               entry.tvgId = value;
                                           else if (key == u"tvg-name")
                                               entry.tvgName = value;
                                       });
            pending = entry;
            continue;
        }
        // The pending entry survives these lines, so directives may stand between #EXTINF and its
        // address.
        if (body.startsWith(u'#'))
            continue; // #EXTVLCOPT, #EXTGRP, #KODIPROP, comments, a repeated header
        if (!pending)
            continue; // an address without an entry
        const Entry entry = *pending;
        // Cleared before the title check, so an untitled entry still uses up its address and
        // cannot claim the next one.
        pending.reset();
        if (!entry.title || entry.title->trimmed().isEmpty())
            continue;
        const QString address = body.trimmed().toString();
        LiveChannel ch;
        // The address doubles as the id, so entries with the same address share an id.
        ch.id = address;
        ch.url = address;
        ch.name = entry.title->toString();
        if (entry.logo)
            ch.logo = entry.logo->toString();
        if (entry.group)
            ch.group = entry.group->toString();
        // Empty values fall through: tvg-id="" with tvg-name="News 1" gives "News 1", and with
        // both empty the title is used.
        if (entry.tvgId && !entry.tvgId->isEmpty())
            ch.epgId = entry.tvgId->toString();
        else if (entry.tvgName && !entry.tvgName->isEmpty())
            ch.epgId = entry.tvgName->toString();
        else
            ch.epgId = ch.name;
        channels.append(std::move(ch));
    }
    // Reached without a header only when the text is empty or blank. A header alone gives an empty
    // list instead.
    if (!headerSeen)
        return std::nullopt;
    return channels;
}

std::optional<QString> M3uReader::extractEpgUrl(QStringView text)
{
    // The value needs at least one character, so an empty attribute is passed over and a later one
    // can match.
    static const QRegularExpression re(QStringLiteral(R"re((?:x-tvg-url|url-tvg|tvg-url)="([^"]+)")re"),
                                       QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = re.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    return m.captured(1);
}
