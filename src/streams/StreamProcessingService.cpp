/*
 * Turns raw search hits into stream records and picks those that fit a wanted film or episode,
 * best first. process derives the quality text and languages from each name; filterAndSort then
 * drops junk, duplicates and wrong titles, applies the user's options and ranks the rest. Title
 * checks run on normalised text (lower-case ASCII letters and digits with single spaces), while
 * ending, year and episode number checks run on the merely lower-cased name, because they need its
 * punctuation. The functions keep no state between calls apart from constant tables and compiled
 * patterns.
 */
#include "StreamProcessingService.h"

#include <QDebug>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <vector>

namespace {
const QStringList &junkEndings()
{
    static const QStringList list{".rar", ".zip", ".7z",  ".tar", ".gz",  ".part", ".sample",
                                  ".exe", ".bat", ".apk", ".txt", ".nfo", ".srt",  ".sub",
                                  ".url", ".lnk", ".iso", ".img", ".bin"};
    return list;
}

const QStringList &videoEndings()
{
    static const QStringList list{".mkv", ".mp4", ".avi", ".m4v", ".mov",  ".wmv",
                                  ".flv", ".webm", ".mpg", ".mpeg", ".ts", ".3gp"};
    return list;
}

// Words that may stand before the title without making it a different work. They are looked up in
// normalised text, so entries must be lower-case and free of punctuation; that is why web and dl
// are separate.
const QSet<QString> &beforeTitleWords()
{
    static const QSet<QString> set{"1080p", "720p", "web", "dl", "rip", "x264", "x265", "hevc", "hdtv", "sub", "dub", "multi"};
    return set;
}

const QSet<QString> &betweenWords()
{
    static const QSet<QString> set{"1080p", "720p", "4k",   "uhd", "hdr", "web", "dl", "rip",
                                   "x264",  "x265", "hevc", "cz",  "en",  "dub", "sub"};
    return set;
}

bool endsWithAny(const QString &text, const QStringList &endings)
{
    for (const QString &e : endings) {
        if (text.endsWith(e))
            return true;
    }
    return false;
}

// Maps accented Latin letters to their base letter. Only lower-case forms are listed, so the text
// must be lower-cased first. A letter not listed here passes through unchanged, and normalize then
// treats it as a separator unless it is already a to z.
QChar foldChar(char16_t c)
{
    switch (c) {
    case u'á': case u'à': case u'ä': case u'â': case u'ã': return QLatin1Char('a');
    case u'č': case u'ć': return QLatin1Char('c');
    case u'ď': return QLatin1Char('d');
    case u'é': case u'ě': case u'è': case u'ë': case u'ê': return QLatin1Char('e');
    case u'í': case u'ì': case u'ï': case u'î': return QLatin1Char('i');
    case u'ň': return QLatin1Char('n');
    case u'ó': case u'ò': case u'ö': case u'ô': case u'õ': return QLatin1Char('o');
    case u'ř': return QLatin1Char('r');
    case u'š': case u'ś': return QLatin1Char('s');
    case u'ť': return QLatin1Char('t');
    case u'ú': case u'ů': case u'ù': case u'ü': case u'û': return QLatin1Char('u');
    case u'ý': case u'ÿ': return QLatin1Char('y');
    case u'ž': case u'ź': case u'ż': return QLatin1Char('z');
    default: return QChar(c);
    }
}

// Words of at least two characters of a trimmed text.
QStringList significantWords(const QString &text)
{
    QStringList out;
    const QStringList words = text.trimmed().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (const QString &w : words) {
        // Single characters are dropped so that fragments left by punctuation, such as the s of
        // "it's", cannot fail a title check.
        if (w.size() >= 2)
            out.append(w);
    }
    return out;
}
} // namespace

StreamInfo StreamProcessingService::processOne(const RawStreamItem &item)
{
    const MediaTags tags = MediaTagParser::parse(item.name);
    QStringList parts;
    for (const QString &part : {tags.resolution, tags.quality, tags.techTags}) {
        // A question mark is the parser's mark for a missing tag. With 1080p, ? and x265 the
        // quality text becomes "1080p x265".
        if (part != QLatin1String("?"))
            parts.append(part);
    }
    StreamInfo s;
    s.url = item.link;
    s.quality = parts.join(QLatin1Char(' '));
    s.size = item.sizeBytes;
    s.name = item.name;
    s.language = tags.languages;
    s.isMkv = item.name.toLower().endsWith(QLatin1String(".mkv"));
    return s;
}

QList<StreamInfo> StreamProcessingService::process(const QList<RawStreamItem> &items)
{
    QList<StreamInfo> out;
    out.reserve(items.size());
    for (const RawStreamItem &item : items)
        out.append(processOne(item));
    return out;
}

// Collapses each run of other characters into one space, so "Příběh_-_S01E02.mkv" becomes "pribeh
// s01e02 mkv". The space is written only when a further letter or digit arrives and something
// precedes it, which keeps both ends of the result free of spaces.
QString StreamProcessingService::normalize(const QString &text)
{
    const QString lower = text.toLower();
    QString out;
    out.reserve(lower.size());
    bool pendingSpace = false;
    for (const QChar ch : lower) {
        const QChar c = foldChar(ch.unicode());
        const char16_t u = c.unicode();
        if ((u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9')) {
            if (pendingSpace && !out.isEmpty())
                out += QLatin1Char(' ');
            pendingSpace = false;
            out += c;
        } else {
            pendingSpace = true;
        }
    }
    return out;
}

bool StreamProcessingService::isJunk(const QString &lowerName)
{
    return endsWithAny(lowerName, junkEndings());
}

// A name without a dot has no ending to judge and is not rejected here; a name with a dot must end
// in one of the video endings.
bool StreamProcessingService::lacksVideoEnding(const QString &lowerName)
{
    return !hasVideoEnding(lowerName) && lowerName.contains(QLatin1Char('.'));
}

bool StreamProcessingService::hasVideoEnding(const QString &lowerName)
{
    return endsWithAny(lowerName, videoEndings());
}

// Looks for the usual spellings anywhere in the name. Season 1, episode 2 gives s01e02, s1e2,
// 01x02, 1x2, 1.02, s1.2 and "season 1 episode 2". The name must be lower-case but not normalised,
// since normalising would turn the dot forms into spaces.
bool StreamProcessingService::matchEpisodeNumbers(const QString &lowerName, int season, int episode)
{
    const QString ss = QStringLiteral("%1").arg(season, 2, 10, QLatin1Char('0'));
    const QString ee = QStringLiteral("%1").arg(episode, 2, 10, QLatin1Char('0'));
    const QString s = QString::number(season);
    const QString e = QString::number(episode);
    const QString candidates[] = {
        QLatin1Char('s') + ss + QLatin1Char('e') + ee,
        QLatin1Char('s') + s + QLatin1Char('e') + e,
        ss + QLatin1Char('x') + ee,
        s + QLatin1Char('x') + e,
        s + QLatin1Char('.') + ee,
        QLatin1Char('s') + s + QLatin1Char('.') + e,
        QStringLiteral("season ") + s + QStringLiteral(" episode ") + e,
    };
    for (const QString &c : candidates) {
        if (lowerName.contains(c))
            return true;
    }
    return false;
}

// The closing word boundary requires the number to end there, so "1x02 Pilot" counts and "1x023"
// does not.
bool StreamProcessingService::beginsWithEpisodeMarker(const QString &name)
{
    static const QRegularExpression marker(QStringLiteral("^\\s*(s\\d{1,2}e\\d{1,2}|\\d{1,2}x\\d{1,2})\\b"),
                                           QRegularExpression::CaseInsensitiveOption);
    return marker.match(name).hasMatch();
}

// Counts the fewest single-character insertions, deletions and replacements that turn one text
// into the other, keeping just two rows of the usual table. At the start of round i, prev[j] is
// the distance between the first i - 1 characters of a and the first j of b.
int StreamProcessingService::levenshtein(const QString &a, const QString &b)
{
    const qsizetype n = a.size();
    const qsizetype m = b.size();
    if (n == 0)
        return int(m);
    if (m == 0)
        return int(n);
    std::vector<int> prev(m + 1), cur(m + 1);
    for (qsizetype j = 0; j <= m; ++j)
        prev[j] = int(j);
    for (qsizetype i = 1; i <= n; ++i) {
        cur[0] = int(i);
        for (qsizetype j = 1; j <= m; ++j) {
            const int cost = a.at(i - 1) == b.at(j - 1) ? 0 : 1;
            cur[j] = std::min({prev[j] + 1, cur[j - 1] + 1, prev[j - 1] + cost});
        }
        // The finished row becomes prev for the next round, which is why the result is read from
        // prev after the loop.
        std::swap(prev, cur);
    }
    return prev[m];
}

bool StreamProcessingService::fuzzyMatch(const QString &name, const QString &title)
{
    return fuzzyMatchNormalized(normalize(name), normalize(title));
}

// Passes when the title occurs as a whole, or when at least 80 percent of its words of two or more
// characters have a name word within one edit. Of five such words four suffice; of four, all must
// match, as 3 is below 3.2. Word order is ignored. An empty title is contained in any name and
// passes, as does a title made up only of single characters. Both arguments must already be
// normalised.
bool StreamProcessingService::fuzzyMatchNormalized(const QString &n, const QString &t)
{
    if (n.contains(t))
        return true;
    const QStringList nameWords = n.split(QLatin1Char(' '));
    const QStringList titleWords = t.split(QLatin1Char(' '));
    int significant = 0;
    int matched = 0;
    for (const QString &tw : titleWords) {
        if (tw.size() < 2)
            continue;
        ++significant;
        for (const QString &nw : nameWords) {
            // The distance is at least the difference in length.
            if (std::abs(nw.size() - tw.size()) > 1)
                continue;
            if (levenshtein(tw, nw) <= 1) {
                ++matched;
                break;
            }
        }
    }
    return matched >= 0.8 * significant;
}

// The pattern covers the whole word, so a year such as 2019 beside a title counts as a number
// while 1080p does not and has to be in the word lists.
bool StreamProcessingService::isNumber(const QString &word)
{
    static const QRegularExpression number(QStringLiteral("^[+-]?(?:\\d+\\.?\\d*|\\.\\d+)(?:[eE][+-]?\\d+)?$"));
    return number.match(word).hasMatch();
}

bool StreamProcessingService::checkTitleMatchStrict(const QString &name, const QString &title)
{
    return checkTitleMatchStrictNormalized(normalize(name), normalize(title));
}

// Adds to the fuzzy match a check of the words around the title, to tell apart works whose names
// contain one another. With the title "the walking dead", the name "fear the walking dead s01e02"
// fails because fear is neither a number nor an allowed word.
bool StreamProcessingService::checkTitleMatchStrictNormalized(const QString &n, const QString &t)
{
    if (!fuzzyMatchNormalized(n, t))
        return false;
    // The position is -1 when only the fuzzy comparison matched. The surrounding words cannot be
    // located then, so both checks below are skipped and the fuzzy result stands.
    const qsizetype p = n.indexOf(t);
    if (p > 0) {
        for (const QString &w : significantWords(n.left(p))) {
            if (!beforeTitleWords().contains(w) && !isNumber(w))
                return false;
        }
    }
    static const QRegularExpression seasonMarker(QStringLiteral("(?:s\\d{1,2}|season\\s*\\d{1,2}|\\d{1,2}x\\d{1,2})"));
    const QRegularExpressionMatch m = seasonMarker.match(n);
    if (!m.hasMatch() || p < 0)
        return true;
    const qsizetype titleEnd = p + t.size();
    const qsizetype markerStart = m.capturedStart();
    // The marker found is the first in the name and may lie before or inside the title, in which
    // case there is no text between them to check.
    if (titleEnd >= markerStart)
        return true;
    // For the title show, "show 1080p s01e02" has the title end at 4 and the marker start at 11;
    // the word between them is allowed. In "show origins s01e02" the word origins rejects the
    // name.
    for (const QString &w : significantWords(n.mid(titleEnd, markerStart - titleEnd))) {
        if (!betweenWords().contains(w) && !isNumber(w))
            return false;
    }
    return true;
}

// Searches for the number inside the text, so 1080p, 1080i and a bare 1080 rank alike. Both sides
// of the minimum resolution test use this scale, which differs from the one in
// StreamPreferenceFilter.
int StreamProcessingService::resRank(const QString &resolution)
{
    const QString r = resolution.toLower();
    if (r.contains(QLatin1String("2160")) || r.contains(QLatin1String("4k")))
        return 4;
    if (r.contains(QLatin1String("1080")))
        return 3;
    if (r.contains(QLatin1String("720")))
        return 2;
    if (r.contains(QLatin1String("480")))
        return 1;
    return 0;
}

// Without chosen languages the extras add at most 100 + 150 + 500 + 200 = 950, less than one
// resolution step of 1000, so a higher resolution rank wins. For example, 1080p with x265, 700 MB
// and a CZ label gives 3000 + 100 + 500 + 200 = 3800.
int StreamProcessingService::scoreTags(const MediaTags &tags, const StreamInfo &stream,
                                       const std::optional<CustomFilterOptions> &options)
{
    int score = resRank(tags.resolution) * 1000;
    if (tags.techTags.contains(QLatin1String("x265")) || tags.techTags.contains(QLatin1String("HEVC")))
        score += 100;
    if (tags.techTags.contains(QLatin1String("AV1")))
        score += 150;
    score += int(std::min<qint64>(stream.size / 1048576, 500));
    if (options && !options->languages.isEmpty()) {
        const QString label = stream.language.toUpper();
        for (const QString &lang : options->languages) {
            if (label.contains(lang)) {
                // A chosen language is worth two resolution steps, and the bonus is given once
                // however many of the languages match.
                score += 2000;
                break;
            }
        }
    } else if (stream.language.contains(QLatin1String("CZ")) || stream.language.contains(QLatin1String("CS"))) {
        score += 200;
    }
    return score;
}

int StreamProcessingService::score(const StreamInfo &stream, const std::optional<CustomFilterOptions> &options)
{
    return scoreTags(MediaTagParser::parse(stream.name), stream, options);
}

bool StreamProcessingService::matchesUserOptions(const StreamInfo &stream, const CustomFilterOptions &options)
{
    // The fraction is kept for the limits, unlike the whole megabytes used in scoring: 700.5 MB
    // exceeds a maximum of 700.
    const double mb = double(stream.size) / 1048576.0;
    const MediaTags tags = MediaTagParser::parse(stream.name);
    if (options.minSizeMb && mb < double(*options.minSizeMb))
        return false;
    if (options.maxSizeMb && mb > double(*options.maxSizeMb))
        return false;
    if (options.minResolution && resRank(tags.resolution) < resRank(*options.minResolution))
        return false;
    if (!options.languages.isEmpty()) {
        const QString label = stream.language.toUpper();
        bool any = false;
        for (const QString &x : options.languages) {
            if (label.contains(x) || (x == QLatin1String("CZ") && label.contains(QLatin1String("CZE")))
                || (x == QLatin1String("EN") && label.contains(QLatin1String("ENG")))) {
                any = true;
                break;
            }
        }
        if (!any)
            return false;
    }
    if (options.hdrMode != HdrMode::Any) {
        const QString tech = tags.techTags.toUpper();
        const bool hdr = tech.contains(QLatin1String("HDR")) || tech.contains(QLatin1String("DV"))
                         || tech.contains(QLatin1String("VISION"));
        if (options.hdrMode == HdrMode::HdrOnly && !hdr)
            return false;
        if (options.hdrMode == HdrMode::SdrOnly && hdr)
            return false;
    }
    return true;
}

// Runs each stream through the tests in turn, from cheap checks on the name to title matching and
// the user's options, and scores only those that pass them all. An episode needs its numbers plus
// a title match; a film needs the year, if one is given, plus a fuzzy title match.
QList<StreamInfo> StreamProcessingService::filterAndSort(bool isEpisode, const QList<StreamInfo> &streams,
                                                         const QString &title, const QString &year, int season,
                                                         int episode, const std::optional<QString> &showNameEn,
                                                         const std::optional<QString> &episodeTitleCz,
                                                         const std::optional<QString> &episodeTitleEn,
                                                         const std::optional<CustomFilterOptions> &options)
{
    // The episode titles are part of the call but take no part in matching.
    Q_UNUSED(episodeTitleCz);
    Q_UNUSED(episodeTitleEn);
    qInfo().noquote() << QStringLiteral("StreamProcessingService: Processing %1 streams...").arg(streams.size());

    struct Ranked
    {
        int score;
        qsizetype index;
    };
    std::vector<Ranked> kept;
    kept.reserve(size_t(streams.size()));
    QSet<QString> seen;
    seen.reserve(streams.size());
    // Titles are normalised once; each name once, when first needed.
    const QString normTitle = normalize(title);
    const std::optional<QString> normTitleEn = showNameEn ? std::optional<QString>(normalize(*showNameEn)) : std::nullopt;

    for (qsizetype i = 0; i < streams.size(); ++i) {
        const StreamInfo &s = streams.at(i);
        const QString lower = s.name.toLower();
        if (isJunk(lower))
            continue;
        // Name and size together identify a file, so the same file offered under several links is
        // listed once, with the first link in input order.
        const QString key = s.name + QLatin1Char('|') + QString::number(s.size);
        if (seen.contains(key))
            continue;
        seen.insert(key);
        if (lacksVideoEnding(lower))
            continue;
        if (isEpisode) {
            if (!matchEpisodeNumbers(lower, season, episode))
                continue;
            // The name is normalised only after the episode numbers match, which spares that work
            // for most other episodes of a show.
            const QString normName = normalize(s.name);
            const bool titleOk = checkTitleMatchStrictNormalized(normName, normTitle)
                                 || (normTitleEn && checkTitleMatchStrictNormalized(normName, *normTitleEn));
            // A file called "S01E02.mkv" carries no show name to compare, so a leading episode
            // marker stands in for the title match.
            if (!titleOk && !beginsWithEpisodeMarker(s.name))
                continue;
        } else {
            // The year is searched as plain text anywhere in the name; an empty year turns the
            // test off.
            if (!year.isEmpty() && !lower.contains(year))
                continue;
            if (!fuzzyMatchNormalized(normalize(lower), normTitle))
                continue;
        }
        if (options && !matchesUserOptions(s, *options))
            continue;
        // Each name is scored once; the sort compares the stored scores.
        kept.push_back({score(s, options), i});
    }

    // Sorting small score and index pairs avoids moving whole stream records, and stability keeps
    // equal scores in the order the streams came in.
    std::stable_sort(kept.begin(), kept.end(), [](const Ranked &a, const Ranked &b) { return a.score > b.score; });
    QList<StreamInfo> out;
    out.reserve(qsizetype(kept.size()));
    for (const Ranked &r : kept)
        out.append(streams.at(r.index));
    qInfo().noquote() << QStringLiteral("StreamProcessingService: Returning %1 qualified streams.").arg(out.size());
    return out;
}
