/*
 * Formats and parses the small values the media screens show, as free functions that keep no state
 * between calls. Text that cannot be parsed gives 0, an empty string or no value instead of an
 * error, so callers have to treat these as "unknown".
 */
#include "MediaText.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>

namespace MediaText {

QString resumeTime(qint64 seconds)
{
    // A negative position is shown as "00:00"; without this the remainders below would be negative
    // too.
    if (seconds < 0)
        seconds = 0;
    const qint64 h = seconds / 3600, m = (seconds % 3600) / 60, s = seconds % 60;
    const QString mmss = QStringLiteral("%1:%2").arg(m, 2, 10, QLatin1Char('0')).arg(s, 2, 10, QLatin1Char('0'));
    return h > 0 ? QString::number(h) + QLatin1Char(':') + mmss : mmss;
}

bool offersResume(std::optional<qint64> seconds) { return seconds && *seconds > 10; }

QString searchYear(const QString &date) { return date.size() >= 4 ? date.left(4) : QString(); }

int dateYear(const QString &date)
{
    bool ok = false;
    const int year = date.section(QLatin1Char('-'), 0, 0).toInt(&ok);
    return ok ? year : 0;
}

// Differs from dateYear() when there is no dash: "19990501" gives 1999 here but 19990501 there.
int leadingYear(const QString &date)
{
    bool ok = false;
    const int year = date.left(4).toInt(&ok);
    return ok ? year : 0;
}

QString sizeBadge(qint64 bytes)
{
    const double mb = double(bytes) / 1048576.0;
    // The unit is chosen from the unrounded value: exactly 1024 MB becomes "1.0 GB".
    if (mb >= 1024)
        return QString::number(mb / 1024.0, 'f', 1) + QStringLiteral(" GB");
    return QString::number(mb, 'f', 1) + QStringLiteral(" MB");
}

std::optional<double> progressPercent(double fraction)
{
    // A fraction of 1.2 gives 100, 0.05 is just kept as 5, and 0.04 gives no mark.
    const double percent = std::clamp(fraction * 100.0, 0.0, 100.0);
    if (percent < 5.0)
        return std::nullopt;
    return percent;
}

QString percentText(double percent) { return QString::number(std::lround(percent)) + QLatin1Char('%'); }

QStringList bannedWords(const QString &text)
{
    static const QRegularExpression separators(QStringLiteral("[\\r\\n,]"));
    QStringList words;
    for (const QString &part : text.split(separators)) {
        const QString word = part.trimmed();
        if (!word.isEmpty())
            words.append(word);
    }
    return words;
}

// Only the name is lowered here, so a word with a capital would never match. It is a substring
// test: "cam" also rejects "Camera.mkv".
bool passesBannedWords(const QString &name, const QStringList &lowerWords)
{
    const QString lower = name.toLower();
    for (const QString &w : lowerWords)
        if (!w.isEmpty() && lower.contains(w))
            return false;
    return true;
}

// Empty text, "1.5" and numbers beyond 64 bits give no bound; "0" and negative numbers are
// accepted.
std::optional<qint64> sizeBound(const QString &text)
{
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok, 10);
    if (!ok)
        return std::nullopt;
    return value;
}

// The widest case is tested first and the limits are exclusive: 901 gives four columns, while
// exactly 900 falls through to two.
GridLayout episodeGrid(double width)
{
    if (width > 1400)
        return {4, 32, 1.5, 13, 48, 120};
    if (width > 900)
        return {4, 20, 1.7, 14, 64, 140};
    if (width > 600)
        return {2, 12, 1.7, 15, 72, 150};
    return {1, 8, 2.5, 13, 40, 110};
}

} // namespace MediaText
