/*
 * Narrows and orders streams for the user's ad-hoc filter. matches decides whether a stream stays
 * and score gives its place; both parse the media tags from the stream's name but take the audio
 * languages from its language field. The two list functions apply them separately, so sorting
 * drops nothing and filtering keeps the input order.
 */
#include "StreamPreferenceFilter.h"

#include <algorithm>
#include <vector>

namespace StreamPreferenceFilter {

bool hasAudio(const QString &label, const QString &language)
{
    const QString l = label.toUpper();
    const QString x = language.toUpper();
    if (l.contains(x))
        return true;
    if (x == QLatin1String("CZ"))
        return l.contains(QLatin1String("CZE")) || l.contains(QLatin1String("CZECH"));
    // Neither SVK nor SLOVAK contains the letters SK in sequence, so the plain substring test
    // above misses them.
    if (x == QLatin1String("SK"))
        return l.contains(QLatin1String("SVK")) || l.contains(QLatin1String("SLOVAK"));
    if (x == QLatin1String("EN"))
        return l.contains(QLatin1String("ENG")) || l.contains(QLatin1String("ENGLISH"));
    return false;
}

bool isHdr(const QString &techTags)
{
    const QString t = techTags.toUpper();
    for (const char *marker : {"DV", "DOLBY VISION", "HDR10+", "HDR10", "HDR"}) {
        if (t.contains(QLatin1String(marker)))
            return true;
    }
    return false;
}

// Accepts only whole resolution names, in either case; other text ranks 0. 1440p and 1080p share a
// rank, so a minimum of 1080p lets both through.
int resolutionRank(const QString &text)
{
    const QString r = text.toLower();
    if (r == QLatin1String("4320p"))
        return 5;
    if (r == QLatin1String("2160p"))
        return 4;
    if (r == QLatin1String("1440p") || r == QLatin1String("1080p"))
        return 3;
    if (r == QLatin1String("720p"))
        return 2;
    if (r == QLatin1String("480p"))
        return 1;
    return 0;
}

int qualityRank(const QString &text)
{
    const QString q = text.toUpper();
    if (q == QLatin1String("REMUX"))
        return 7;
    if (q == QLatin1String("BLURAY"))
        return 6;
    if (q == QLatin1String("BDRIP"))
        return 5;
    if (q == QLatin1String("WEB-DL"))
        return 4;
    if (q == QLatin1String("WEBRIP"))
        return 3;
    if (q == QLatin1String("HDRIP") || q == QLatin1String("DVDRIP"))
        return 2;
    // CAM ranks below the 1 given to unrecognised text, so a known cinema recording sorts under a
    // file of unknown quality.
    if (q == QLatin1String("CAM"))
        return 0;
    return 1;
}

bool matches(const StreamInfo &stream, const CustomFilterOptions &options)
{
    const MediaTags tags = MediaTagParser::parse(stream.name);
    // Sizes are compared in units of 1048576 bytes with the fraction kept, and both limits are
    // inclusive: a file of exactly the minimum or maximum passes.
    const double mb = double(stream.size) / 1048576.0;
    if (options.minSizeMb && mb < double(*options.minSizeMb))
        return false;
    if (options.maxSizeMb && mb > double(*options.maxSizeMb))
        return false;
    if (options.minResolution && resolutionRank(tags.resolution) < resolutionRank(*options.minResolution))
        return false;
    if (!options.languages.isEmpty()) {
        const QString label = stream.language.toUpper();
        const bool any = std::any_of(options.languages.cbegin(), options.languages.cend(),
                                     [&label](const QString &x) { return hasAudio(label, x); });
        if (!any)
            return false;
    }
    const bool hdr = isHdr(tags.techTags);
    if (options.hdrMode == HdrMode::HdrOnly && !hdr)
        return false;
    if (options.hdrMode == HdrMode::SdrOnly && hdr)
        return false;
    return true;
}

// Adds weighted parts. Tags 1080p, WEB-DL and HDR10, one matching language and 4096 MB give 2400 +
// 480 + 50 + 80 + 200 = 3210. Quality can outweigh one resolution step: 1080p REMUX starts at
// 3240, 2160p CAM at 3200.
int score(const StreamInfo &stream, const CustomFilterOptions &options)
{
    const MediaTags tags = MediaTagParser::parse(stream.name);
    int s = resolutionRank(tags.resolution) * 800 + qualityRank(tags.quality) * 120;
    const QString tech = tags.techTags.toUpper();
    if (tech.contains(QLatin1String("DV")) || tech.contains(QLatin1String("DOLBY VISION")))
        s += 80;
    if (tech.contains(QLatin1String("HDR10+")))
        s += 60;
    // HDR10+ contains HDR10, so it collects both bonuses, 110 in total.
    if (tech.contains(QLatin1String("HDR10")) || tech.contains(QLatin1String("HDR")))
        s += 50;
    const QString label = stream.language.toUpper();
    for (const QString &x : options.languages) {
        if (hasAudio(label, x))
            s += 80;
    }
    // Each full 200 MB earns 10 points; the cap of 600 is reached at 12000 MB.
    const qint64 steps = qint64(double(stream.size) / 1048576.0 / 200.0);
    s += int(std::min<qint64>(10 * steps, 600));
    return s;
}

QList<StreamInfo> applyCustomFilter(const QList<StreamInfo> &streams, const CustomFilterOptions &options)
{
    QList<StreamInfo> out;
    for (const StreamInfo &s : streams) {
        if (matches(s, options))
            out.append(s);
    }
    return out;
}

QList<StreamInfo> sortStreamsByPreference(const QList<StreamInfo> &streams, const CustomFilterOptions &options)
{
    std::vector<std::pair<int, qsizetype>> ranked;
    ranked.reserve(size_t(streams.size()));
    for (qsizetype i = 0; i < streams.size(); ++i)
        ranked.emplace_back(score(streams.at(i), options), i);
    // Scores are computed once per stream because each one parses the name. The stable sort leaves
    // equal scores in input order.
    std::stable_sort(ranked.begin(), ranked.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
    QList<StreamInfo> out;
    out.reserve(streams.size());
    for (const auto &r : ranked)
        out.append(streams.at(r.second));
    return out;
}

} // namespace StreamPreferenceFilter
