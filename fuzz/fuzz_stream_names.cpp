// File names through tagging, scoring, the title/year/episode checks and the
// user's filter. Input: lines: the title, the year, and the file names (the
// last byte and the length choose the options). Whatever comes back must be
// among the files that went in.
#include "FuzzCheck.h"
#include "MediaTagParser.h"
#include "StreamPreferenceFilter.h"
#include "StreamProcessingService.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <cstdlib>

// Most bugs show up as a crash or a failed fuzzCheck. Empty input returns at once because the
// control byte is read from data[size - 1].
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    // For a 10-byte input ending in 'a', 0x61 ^ 0x0a gives 0x6b: episode on, 1080p minimum, no
    // languages, 700 MB minimum, HdrMode 0 and the filter passed on.
    const uint8_t control = uint8_t(data[size - 1] ^ uint8_t(size));
    QStringList lines = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size))
                            .split(QLatin1Char('\n'));
    const QString title = lines.value(0);
    const QString year = lines.value(1);
    QList<RawStreamItem> items;
    QSet<QString> names;
    for (qsizetype i = 2; i < lines.size(); ++i) {
        const QString &name = lines[i];
        // The result is dropped; the call only has to survive the name.
        MediaTagParser::parse(name);
        RawStreamItem item;
        item.name = name;
        // The low 16 bits of the hash keep the size non-negative and at most 131,070,000,000, and
        // i % 3 makes each third item zero bytes.
        item.sizeBytes = (qint64(qHash(name)) & 0xffff) * 1'000'000 * (i % 3);
        item.link = QStringLiteral("webshare://%1").arg(i);
        item.sourceId = QStringLiteral("webshare");
        items << item;
        names.insert(name);
    }
    const QList<StreamInfo> streams = StreamProcessingService::process(items);
    fuzzCheck(streams.size() == items.size());

    const bool episode = control & 1;
    CustomFilterOptions options;
    if (control & 2)
        options.minResolution = QStringLiteral("1080p");
    if (control & 4)
        options.languages = {QStringLiteral("CZ"), QStringLiteral("EN")};
    if (control & 8)
        options.minSizeMb = 700;
    options.hdrMode = HdrMode((control >> 4) % 3);
    // Without bit 0x40 the ranking runs with no filter, while the direct calls further down still
    // use options.
    const std::optional<CustomFilterOptions> chosen = (control & 0x40) ? std::optional(options) : std::nullopt;

    // value() gives an empty string when the input has fewer lines.
    const QList<StreamInfo> ranked = StreamProcessingService::filterAndSort(
        episode, streams, title, year, (control >> 2) % 4, (control >> 4) % 13, lines.value(2), lines.value(3),
        std::nullopt, chosen);
    for (const StreamInfo &s : ranked)
        fuzzCheck(names.contains(s.name));
    fuzzCheck(ranked.size() <= streams.size());

    const QList<StreamInfo> filtered = StreamPreferenceFilter::applyCustomFilter(streams, options);
    fuzzCheck(filtered.size() <= streams.size());
    fuzzCheck(StreamPreferenceFilter::sortStreamsByPreference(streams, options).size() == streams.size());
    StreamProcessingService::normalize(title);
    return 0;
}
