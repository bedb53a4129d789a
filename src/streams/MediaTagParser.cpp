/*
 * Finds release tags in a file name by regular expressions and turns them into uniform labels.
 * parse looks in a per-thread cache and falls back to parseUncached, which takes the first
 * resolution and the first quality match but gathers all technical and language matches. The
 * normalize functions and composeLanguages map raw matches to labels; an empty result means
 * nothing usable was found and becomes "?" through orUnknown.
 */
#include "MediaTagParser.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>

namespace {
// Word boundaries stay ASCII: letters, digits and "_" are word characters,
// accented letters are not (no Unicode properties on purpose).
constexpr auto kOptions = QRegularExpression::CaseInsensitiveOption;

// In an alternation the first branch that fits wins, so longer forms stand before their prefixes:
// WEB-DL before WEB, DVDRip before DVD, DTS-HD before DTS. With the short form first, the rest of
// the tag would be lost.
struct Patterns
{
    QRegularExpression resolution{
        QStringLiteral("(?:\\b(2160p|1080p|720p|480p|4320p)\\b|\\b(4k)\\b|\\bUHD\\b|\\bFHD\\b|\\bHD\\b)"), kOptions};
    QRegularExpression quality{
        QStringLiteral("(WEB[- ]?(?:DL|Rip)|Blu[- ]?Ray|BD(?:Rip|Remux)?|DVDRip|DVD|HDRip|CAM|HDCAM|TS|HDTS|SATRip|"
                       "TVRip|WEB|Remux|BRRip)"),
        kOptions};
    QRegularExpression codec{QStringLiteral("(HEVC|H\\.265|H265|x265|AV1|H\\.264|H264|x264|VP9|MPEG-2|MPEG2|VC-1|VC1)"),
                             kOptions};
    QRegularExpression bitDepth{QStringLiteral("(8bit|10bit|12bit)"), kOptions};
    QRegularExpression hdr{QStringLiteral("(HDR10\\+?|HDR|HLG|Dolby[ .-]?Vision|DV)"), kOptions};
    QRegularExpression audio{QStringLiteral("(Atmos|TrueHD|DTS[- ]?HD|DTS|DDP|DD\\b|AC3|AAC|FLAC|MP3|2\\.0|5\\.1|7\\.1)"),
                             kOptions};
    QRegularExpression lang{
        QStringLiteral("(\\bCZ(?:SUB|SUBS|TITULKY|DAB|DABING|DUB|DUBB?ED)?\\b|\\bCZE?\\b|\\bCESKY\\b|"
                       "\\bSK(?:SUB|SUBS|TITULKY|DAB|DABING|DUB|DUBB?ED)?\\b|\\bSLOVAK\\b|"
                       "\\bEN(?:G|GLISH)?(?:SUB|SUBS|DUB|DUBB?ED)?\\b|\\bMULTI\\b|\\bPL\\b|\\bDE\\b|\\bES\\b|\\bIT\\b)"),
        kOptions};

    Patterns()
    {
        // Compiles the expressions now, so the cost falls on construction and not on the first
        // name matched.
        for (QRegularExpression *re : {&resolution, &quality, &codec, &bitDepth, &hdr, &audio, &lang})
            re->optimize();
    }

    // Numbers 0 and 1 are what parseUncached passes to firstMatch, so they must keep meaning
    // resolution and quality; a number outside 0 to 5 gives lang.
    const QRegularExpression &byIndex(int i) const
    {
        switch (i) {
        case 0: return resolution;
        case 1: return quality;
        case 2: return codec;
        case 3: return bitDepth;
        case 4: return hdr;
        case 5: return audio;
        default: return lang;
        }
    }
};

const Patterns &patterns()
{
    // Built on the first call; C++ guarantees a single construction even when several threads
    // arrive together.
    static const Patterns p;
    return p;
}

// The leading digit sets the rank and the code breaks ties: PL, EN, CZ become 9PL, 2EN, 0CZ and
// sort as CZ, EN, PL.
QString orderKey(const QString &code)
{
    if (code == QLatin1String("CZ"))
        return QStringLiteral("0CZ");
    if (code == QLatin1String("SK"))
        return QStringLiteral("1SK");
    if (code == QLatin1String("EN"))
        return QStringLiteral("2EN");
    return QLatin1Char('9') + code;
}

void sortByOrderKey(QStringList &codes)
{
    std::stable_sort(codes.begin(), codes.end(),
                     [](const QString &a, const QString &b) { return orderKey(a) < orderKey(b); });
}

QString orUnknown(const QString &s)
{
    return s.isEmpty() ? QStringLiteral("?") : s;
}

constexpr qsizetype kCacheLimit = 8192;
} // namespace

QString MediaTagParser::firstMatch(int pattern, const QString &text)
{
    const QRegularExpressionMatch m = patterns().byIndex(pattern).match(text);
    // Group 0 is the whole match; UHD, FHD and HD have no group of their own.
    return m.hasMatch() ? m.captured(0) : QString();
}

QString MediaTagParser::normalizeResolution(const QString &text)
{
    const QString u = text.toUpper();
    if (u == QLatin1String("UHD") || u == QLatin1String("4K"))
        return QStringLiteral("2160p");
    if (u == QLatin1String("FHD"))
        return QStringLiteral("1080p");
    if (u == QLatin1String("HD"))
        return QStringLiteral("720p");
    return text.toLower();
}

QString MediaTagParser::normalizeQuality(const QString &text)
{
    QString u = text.toUpper();
    // Dropping hyphens and blanks folds spellings together: Blu-Ray, Blu Ray and BluRay become
    // BLURAY.
    u.remove(QLatin1Char('-'));
    u.remove(QLatin1Char(' '));
    if (u.startsWith(QLatin1String("WEBRIP")))
        return QStringLiteral("WEBRip");
    if (u.startsWith(QLatin1String("WEBDL")) || u == QLatin1String("WEB"))
        return QStringLiteral("WEB-DL");
    if (u.startsWith(QLatin1String("BLURAY")) || u.startsWith(QLatin1String("BRRIP")))
        return QStringLiteral("BluRay");
    if (u.startsWith(QLatin1String("BDREMUX")) || u.startsWith(QLatin1String("REMUX")))
        return QStringLiteral("Remux");
    if (u.startsWith(QLatin1String("BDRIP")))
        return QStringLiteral("BDRip");
    if (u.startsWith(QLatin1String("DVDRIP")) || u == QLatin1String("DVD"))
        return QStringLiteral("DVDRip");
    if (u.startsWith(QLatin1String("HDRIP")))
        return QStringLiteral("HDRip");
    if (u == QLatin1String("CAM") || u == QLatin1String("HDCAM") || u == QLatin1String("TS") || u == QLatin1String("HDTS"))
        return u;
    if (u.endsWith(QLatin1String("RIP")))
        return u;
    // A bare BD ends here and is reported as unknown.
    return {};
}

QString MediaTagParser::baseCode(const QString &token)
{
    // CESKY contains SK and ES, so the search below would call it SK.
    if (token == QLatin1String("CESKY"))
        return QStringLiteral("CZ");
    // The order matters: CZTITULKY and SKTITULKY contain IT as well, and must meet CZ or SK first.
    for (const char *code : {"CZ", "SK", "EN", "PL", "DE", "ES", "IT"}) {
        if (token.contains(QLatin1String(code)))
            return QLatin1String(code);
    }
    return token;
}

// Expects upper-case tokens. EN and CZSUB give EN+CZsub; CZ, CZSUB and EN give CZ+EN, since
// subtitles in a language that also has audio are left out. One MULTI token overrides the rest.
QString MediaTagParser::composeLanguages(const QStringList &tokens)
{
    if (tokens.isEmpty())
        return {};
    for (const QString &t : tokens) {
        if (t.contains(QLatin1String("MULTI")))
            return QStringLiteral("MULTI");
    }
    QStringList audio;
    QStringList subs;
    for (const QString &t : tokens) {
        const QString code = baseCode(t);
        QStringList &set = (t.contains(QLatin1String("SUB")) || t.contains(QLatin1String("TITULKY"))) ? subs : audio;
        if (!set.contains(code))
            set.append(code);
    }
    sortByOrderKey(audio);
    sortByOrderKey(subs);
    QStringList subOnly;
    for (const QString &s : subs) {
        if (!audio.contains(s))
            subOnly.append(s + QStringLiteral("sub"));
    }
    if (!audio.isEmpty()) {
        QString label = audio.join(QLatin1Char('+'));
        if (!subOnly.isEmpty())
            label += QLatin1Char('+') + subOnly.join(QLatin1Char('+'));
        return label;
    }
    return subOnly.join(QLatin1Char('+'));
}

MediaTags MediaTagParser::parseUncached(const QString &fileName)
{
    const Patterns &p = patterns();
    MediaTags tags;
    tags.resolution = orUnknown(normalizeResolution(firstMatch(0, fileName)));
    tags.quality = orUnknown(normalizeQuality(firstMatch(1, fileName)));

    QStringList tech;
    QSet<QString> seen;
    // Tags come out by pattern, then by position in the name. Repeats are dropped regardless of
    // case and the first spelling is kept: x265 and X265 leave x265.
    for (const QRegularExpression *re : {&p.codec, &p.bitDepth, &p.hdr, &p.audio}) {
        auto it = re->globalMatch(fileName);
        while (it.hasNext()) {
            const QString tag = it.next().captured(0);
            const QString key = tag.toLower();
            if (seen.contains(key))
                continue;
            seen.insert(key);
            tech.append(tag);
        }
    }
    tags.techTags = orUnknown(tech.join(QLatin1Char(' ')));

    QStringList langTokens;
    auto it = p.lang.globalMatch(fileName);
    // The case-sensitive comparisons in composeLanguages and baseCode need upper case.
    while (it.hasNext())
        langTokens.append(it.next().captured(0).toUpper());
    tags.languages = orUnknown(composeLanguages(langTokens));
    return tags;
}

MediaTags MediaTagParser::parse(const QString &fileName)
{
    thread_local QHash<QString, MediaTags> cache;
    const auto it = cache.constFind(fileName);
    if (it != cache.constEnd())
        return *it;
    MediaTags tags = parseUncached(fileName);
    // A full cache is emptied whole, which bounds it at 8192 names per thread without tracking
    // their age.
    if (cache.size() >= kCacheLimit)
        cache.clear();
    cache.insert(fileName, tags);
    return tags;
}
