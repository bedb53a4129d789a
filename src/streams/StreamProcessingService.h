#pragma once

#include "MediaTagParser.h"
#include "StreamFilterOptions.h"
#include "StreamRecords.h"

#include <QList>
#include <QString>
#include <optional>

// Turns provider hits into ranked candidates: tagging, junk and duplicate
// removal, title/year or episode checks, the user's filter and the score.
class StreamProcessingService
{
public:
    static QList<StreamInfo> process(const QList<RawStreamItem> &items);
    static StreamInfo processOne(const RawStreamItem &item);

    // Lower case, Czech and Latin diacritics folded, other characters to one space.
    static QString normalize(const QString &text);

    static QList<StreamInfo> filterAndSort(bool isEpisode, const QList<StreamInfo> &streams, const QString &title,
                                           const QString &year, int season = 0, int episode = 0,
                                           const std::optional<QString> &showNameEn = std::nullopt,
                                           const std::optional<QString> &episodeTitleCz = std::nullopt,
                                           const std::optional<QString> &episodeTitleEn = std::nullopt,
                                           const std::optional<CustomFilterOptions> &options = std::nullopt);

    // The steps, public for tests and the preference filter.
    static bool isJunk(const QString &lowerName);
    static bool lacksVideoEnding(const QString &lowerName);
    // Whether a lower-case name or address ends with one of the video
    // extensions the stream list keeps.
    static bool hasVideoEnding(const QString &lowerName);
    static bool matchEpisodeNumbers(const QString &lowerName, int season, int episode);
    static bool beginsWithEpisodeMarker(const QString &name);
    static bool fuzzyMatch(const QString &name, const QString &title);
    static bool checkTitleMatchStrict(const QString &name, const QString &title);
    // The same over texts normalised already.
    static bool fuzzyMatchNormalized(const QString &normalizedName, const QString &normalizedTitle);
    static bool checkTitleMatchStrictNormalized(const QString &normalizedName, const QString &normalizedTitle);
    static int levenshtein(const QString &a, const QString &b);
    static int resRank(const QString &resolution);
    static int score(const StreamInfo &stream, const std::optional<CustomFilterOptions> &options);
    static int scoreTags(const MediaTags &tags, const StreamInfo &stream,
                         const std::optional<CustomFilterOptions> &options);
    static bool matchesUserOptions(const StreamInfo &stream, const CustomFilterOptions &options);
    static bool isNumber(const QString &word);
};
