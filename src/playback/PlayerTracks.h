#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariantMap>
#include <optional>

// A chapter of the playing stream.
struct VideoChapter
{
    QString title;
    double startSeconds = 0;
    // The start as whole milliseconds (truncated).
    qint64 start() const { return qint64(startSeconds * 1000.0); }
    bool operator==(const VideoChapter &) const = default;
};

// Track names, chapter lists and intro detection of the player screen.
namespace PlayerTracks {

// "Angličtina", "Čeština", "Slovenština" for the known codes; any other code as given.
QString languageName(const QString &code);

// The name shown in the track dialog; empty for the "auto" and "no" entries.
// A track is a map with "id", "title", "language", "codec", "channels".
QString displayName(const QVariantMap &track, int index, bool subtitle);

// Parses ffprobe's JSON output ("-show_chapters"); none when it has no
// "chapters" member. Throws std::runtime_error on output that is not JSON.
std::optional<QList<VideoChapter>> parseChapters(const QByteArray &ffprobeJson);

// Index of the chapter that holds the position and counts as an opening
// sequence, or -1.
int introChapterIndex(const QList<VideoChapter> &chapters, double position, double duration, bool episode);

// Index of the chapter that holds the position (the last one runs to the
// end), or -1.
int currentChapterIndex(const QList<VideoChapter> &chapters, double position);

// Where skipping the chapter lands: the next chapter's start, or the end.
double skipTarget(const QList<VideoChapter> &chapters, int index, double duration);

// "m:ss" below one hour, "h:mm:ss" from one hour up (whole seconds).
QString formatDuration(qint64 seconds);
// "H:mm" (hour not padded) in local time.
QString formatClock(qint64 msSinceEpoch);

} // namespace PlayerTracks
