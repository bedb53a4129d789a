/*
 * Turns the engine's track data and ffprobe's chapter output into display text and chapter
 * positions for the player. parseChapters builds the list that introChapterIndex,
 * currentChapterIndex and skipTarget read. Those three expect it in ascending order of start time,
 * because a chapter has no end of its own and lasts until the next one begins. Positions are in
 * seconds, and both index searches return -1 when no chapter fits. The functions keep no state
 * between calls.
 */
#include "PlayerTracks.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <stdexcept>

namespace PlayerTracks {

QString languageName(const QString &code)
{
    const QString c = code.toLower();
    if (c == QLatin1String("eng") || c == QLatin1String("en"))
        return QStringLiteral("Angličtina");
    if (c == QLatin1String("cze") || c == QLatin1String("cs") || c == QLatin1String("cz"))
        return QStringLiteral("Čeština");
    if (c == QLatin1String("slo") || c == QLatin1String("sk"))
        return QStringLiteral("Slovenština");
    // An unknown code is returned with its original case, so "ger" is shown as "ger".
    return code;
}

QString displayName(const QVariantMap &track, int index, bool subtitle)
{
    const QString id = track.value(QStringLiteral("id")).toString();
    // The empty name is a signal: TrackListModel::setEngineTracks leaves such entries out of its
    // rows.
    if (id == QLatin1String("auto") || id == QLatin1String("no"))
        return {};
    QStringList parts;
    const QString title = track.value(QStringLiteral("title")).toString();
    // A title such as "Audio Track 2" tells the user little, so it is passed over and the language
    // and format describe the track instead.
    if (!title.isEmpty() && !title.contains(QLatin1String("track"), Qt::CaseInsensitive))
        parts << title;
    const QString language = track.value(QStringLiteral("language")).toString();
    if (!language.isEmpty())
        parts << languageName(language);
    if (subtitle) {
        const QString codec = track.value(QStringLiteral("codec")).toString();
        if (!codec.isEmpty())
            parts << codec;
    } else {
        const QString channels = track.value(QStringLiteral("channels")).toString();
        if (!channels.isEmpty())
            parts << channels + QStringLiteral("ch");
    }
    // The number comes from the position in the engine's list, so an audio track at index 2
    // without any details reads "Audio Stopa 3".
    if (parts.isEmpty())
        return (subtitle ? QStringLiteral("Titulky ") : QStringLiteral("Audio Stopa ")) + QString::number(index + 1);
    return parts.join(QStringLiteral(" • "));
}

std::optional<QList<VideoChapter>> parseChapters(const QByteArray &ffprobeJson)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(ffprobeJson, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        throw std::runtime_error(("invalid ffprobe output: " + error.errorString()).toStdString());
    const QJsonObject root = doc.object();
    // A missing key gives nullopt and an empty array gives an empty list, so the caller can tell
    // the two apart. Malformed JSON has already thrown above.
    if (!root.contains(QLatin1String("chapters")))
        return std::nullopt;
    QList<VideoChapter> chapters;
    for (const QJsonValue &v : root.value(QLatin1String("chapters")).toArray()) {
        const QJsonObject entry = v.toObject();
        const QJsonObject tags = entry.value(QLatin1String("tags")).toObject();
        // JSON keys are case-sensitive, so both spellings are tried. The fallback "Kapitola" is
        // one of the generic titles that introChapterIndex recognises.
        QString title = tags.value(QLatin1String("title")).toString();
        if (title.isEmpty())
            title = tags.value(QLatin1String("TITLE")).toString();
        if (title.isEmpty())
            title = QStringLiteral("Kapitola");
        bool ok = false;
        const QJsonValue startValue = entry.value(QLatin1String("start_time"));
        // ffprobe writes start_time as a string such as "12.500000", but a JSON number is accepted
        // too. A missing or unreadable value leaves ok false and the chapter starts at 0.
        double start = startValue.isDouble() ? startValue.toDouble() : startValue.toString().toDouble(&ok);
        if (startValue.isDouble())
            ok = true;
        chapters.append({title, ok ? start : 0.0});
    }
    return chapters;
}

static bool isWholeNumber(const QString &s)
{
    if (s.isEmpty())
        return false;
    bool ok = false;
    s.toLongLong(&ok);
    return ok;
}

int introChapterIndex(const QList<VideoChapter> &chapters, double position, double duration, bool episode)
{
    static const char *const keywords[] = {"intro", "opening", "znělka", "op1", "op2", "start", "úvod", "předehra"};
    static const char *const generic[] = {"kapitola", "chapter", "part", "část"};
    for (int i = 0; i < chapters.size(); ++i) {
        const double start = chapters[i].startSeconds;
        const double end = i + 1 < chapters.size() ? chapters[i + 1].startSeconds : duration;
        // The end is exclusive, so a position exactly on a boundary belongs to the later chapter.
        // The last chapter ends at the duration.
        if (!(start <= position && position < end))
            continue;
        const QString title = chapters[i].title.toLower().trimmed();
        for (const char *k : keywords)
            if (title.contains(QString::fromUtf8(k)))
                return i;
        // "op" counts only as the whole title or its first word, since a substring search would
        // also find it in "people".
        if (title == QLatin1String("op") || title.startsWith(QLatin1String("op ")))
            return i;
        // The first chapter of an episode may be an intro without saying so. It needs a number or
        // generic title and an end whose whole minutes are 1 to 5: 59 seconds give 0 and fail, 359
        // give 5 and pass, 360 give 6 and fail.
        if (episode && i == 0 && start == 0) {
            bool genericTitle = isWholeNumber(title);
            for (const char *g : generic)
                genericTitle = genericTitle || title.contains(QString::fromUtf8(g));
            const qint64 endMinutes = qint64(end) / 60;
            if (genericTitle && endMinutes >= 1 && endMinutes <= 5)
                return i;
        }
    }
    return -1;
}

int currentChapterIndex(const QList<VideoChapter> &chapters, double position)
{
    for (int i = 0; i < chapters.size(); ++i) {
        const bool last = i + 1 == chapters.size();
        // The last chapter is open-ended, so no duration is needed here. A position before the
        // first chapter, or an empty list, gives -1.
        if (position >= chapters[i].startSeconds && (last || position < chapters[i + 1].startSeconds))
            return i;
    }
    return -1;
}

double skipTarget(const QList<VideoChapter> &chapters, int index, double duration)
{
    // For the last chapter the target is the end of the stream. An index of -1 leads to the first
    // chapter's start if there is one.
    if (index + 1 < chapters.size())
        return chapters[index + 1].startSeconds;
    return duration;
}

QString formatDuration(qint64 seconds)
{
    if (seconds < 0)
        seconds = 0;
    const qint64 h = seconds / 3600;
    const qint64 m = (seconds % 3600) / 60;
    const qint64 s = seconds % 60;
    // Minutes are padded only after an hour: 65 seconds give "1:05" and 3665 give "1:01:05".
    // Negative input counts as 0.
    if (h > 0)
        return QStringLiteral("%1:%2:%3").arg(h).arg(m, 2, 10, QLatin1Char('0')).arg(s, 2, 10, QLatin1Char('0'));
    return QStringLiteral("%1:%2").arg(m).arg(s, 2, 10, QLatin1Char('0'));
}

QString formatClock(qint64 msSinceEpoch)
{
    // Shown in the system's time zone on a 24-hour clock with an unpadded hour, such as "9:05".
    const QDateTime t = QDateTime::fromMSecsSinceEpoch(msSinceEpoch).toLocalTime();
    return QStringLiteral("%1:%2").arg(t.time().hour()).arg(t.time().minute(), 2, 10, QLatin1Char('0'));
}

} // namespace PlayerTracks
