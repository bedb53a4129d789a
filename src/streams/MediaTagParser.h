#pragma once

#include <QString>
#include <QStringList>

// Release tags read from a file name; each field is "?" when nothing was found.
struct MediaTags
{
    QString resolution = QStringLiteral("?"); // "2160p", "1080p", "720p", ...
    QString quality = QStringLiteral("?");    // "WEB-DL", "BluRay", "TS", ...
    QString techTags = QStringLiteral("?");   // "x265 10bit HDR DTS-HD 7.1"
    QString languages = QStringLiteral("?");  // "CZ+EN", "EN+CZsub", "MULTI"

    bool operator==(const MediaTags &) const = default;
};

// Reads resolution, source quality, technical tags and languages from a
// release name. Patterns are compiled once; results are remembered per name
// (per thread).
class MediaTagParser
{
public:
    static MediaTags parse(const QString &fileName);
    // The same without the per-name memory (benchmarks, first sight of a name).
    static MediaTags parseUncached(const QString &fileName);

    static QString firstMatch(int pattern, const QString &text);
    static QString normalizeResolution(const QString &text);
    static QString normalizeQuality(const QString &text);
    static QString composeLanguages(const QStringList &tokens);
    static QString baseCode(const QString &token);
};
