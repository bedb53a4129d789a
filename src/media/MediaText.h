#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// The small rules the film, series and stream screens share: how times,
// sizes, years and percentages are written, and how the episode grid is
// laid out for a width.
namespace MediaText {

// Hours:minutes:seconds with two-digit minutes and seconds and a leading
// "0:" dropped: 754 -> "12:34", 3723 -> "1:02:03".
QString resumeTime(qint64 seconds);
// Only a resume point of more than 10 whole seconds is offered.
bool offersResume(std::optional<qint64> seconds);
// The search year: the first four characters of a date with at least four,
// else empty.
QString searchYear(const QString &date);
// The year of a date as a number: the part before the first "-" (0 when
// absent or not a number).
int dateYear(const QString &date);
// The first four characters as a number, 0 when absent or not a number.
int leadingYear(const QString &date);
// 1,610,612,736 -> "1.5 GB", 734,003,200 -> "700.0 MB".
QString sizeBadge(qint64 bytes);
// An episode's progress mark: fraction x 100 clamped to 0..100, kept only
// from 5 up; none below.
std::optional<double> progressPercent(double fraction);
// The badge text of a percentage, halves away from zero: 12.5 -> "13%".
QString percentText(double percent);
// Banned words: split at every line break and comma, trimmed, empty parts
// dropped.
QStringList bannedWords(const QString &text);
// Whether a file name holds none of the (lower-case) words.
bool passesBannedWords(const QString &name, const QStringList &lowerWords);
// A size bound: the trimmed text as a decimal integer, none otherwise.
std::optional<qint64> sizeBound(const QString &text);

struct GridLayout
{
    int columns;
    int gap;
    double aspect;     // card width : height
    int textSize;
    int iconSize;      // placeholder icon
    int cardHeight;    // nominal
};
GridLayout episodeGrid(double width);

} // namespace MediaText
