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

QString nonEmpty(const QHash<QString, QString> &attrs, const QString &key, bool *found)
{
    const auto it = attrs.constFind(key);
    *found = it != attrs.cend() && !it->isEmpty();
    return *found ? *it : QString();
}

std::optional<QString> attribute(const QHash<QString, QString> &attrs, const QString &key)
{
    const auto it = attrs.constFind(key);
    if (it == attrs.cend())
        return std::nullopt;
    return *it;
}

} // namespace

M3uReader::EntryInfo M3uReader::parseInfoLine(QStringView s)
{
    EntryInfo info;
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
        if (inQuote) {
            ++i;
            continue;
        }
        if (c == u',') {
            info.title = s.mid(i + 1).toString();
            break;
        }
        if (isBlankChar(c)) {
            // White space, key, '=', '"', value, '"'.
            qsizetype k = i + 1;
            while (k < n && isKeyChar(s[k]))
                ++k;
            if (k > i + 1 && k + 1 < n && s[k] == u'=' && s[k + 1] == u'"') {
                const qsizetype valueStart = k + 2;
                const qsizetype close = s.indexOf(u'"', valueStart);
                if (close >= 0) {
                    info.attributes.insert(s.mid(i + 1, k - i - 1).toString(),
                                           s.mid(valueStart, close - valueStart).toString());
                    i = close + 1;
                    continue;
                }
            }
        }
        ++i;
    }
    return info;
}

std::optional<QList<LiveChannel>> M3uReader::parse(QStringView text)
{
    if (text.startsWith(QChar(0xFEFF)))
        text = text.mid(1);

    QList<LiveChannel> channels;
    bool headerSeen = false;
    std::optional<EntryInfo> pending;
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
            if (!body.startsWith(u"#EXTM3U") && !body.startsWith(u"#M3U"))
                return std::nullopt;
            headerSeen = true;
            continue;
        }
        if (body.startsWith(u"#EXTINF")) {
            // A previous entry without an address is dropped here.
            const qsizetype colon = body.indexOf(u':');
            pending = parseInfoLine(colon >= 0 ? body.mid(colon + 1) : QStringView());
            continue;
        }
        if (body.startsWith(u'#'))
            continue; // #EXTVLCOPT, #EXTGRP, #KODIPROP, comments, a repeated header
        if (!pending)
            continue; // an address without an entry
        EntryInfo entry = std::move(*pending);
        pending.reset();
        if (!entry.title || entry.title->trimmed().isEmpty())
            continue;
        const QString address = body.trimmed().toString();
        LiveChannel ch;
        ch.id = address;
        ch.url = address;
        ch.name = *entry.title;
        ch.logo = attribute(entry.attributes, QStringLiteral("tvg-logo"));
        ch.group = attribute(entry.attributes, QStringLiteral("group-title"));
        bool found = false;
        ch.epgId = nonEmpty(entry.attributes, QStringLiteral("tvg-id"), &found);
        if (!found)
            ch.epgId = nonEmpty(entry.attributes, QStringLiteral("tvg-name"), &found);
        if (!found)
            ch.epgId = ch.name;
        channels.append(std::move(ch));
    }
    if (!headerSeen)
        return std::nullopt;
    return channels;
}

std::optional<QString> M3uReader::extractEpgUrl(QStringView text)
{
    static const QRegularExpression re(QStringLiteral(R"re((?:x-tvg-url|url-tvg|tvg-url)="([^"]+)")re"),
                                       QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = re.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    return m.captured(1);
}
