#pragma once

#include <QByteArrayView>
#include <QDateTime>
#include <QString>
#include <QStringView>
#include <optional>

namespace Epg {
// The channel id as guides and playlists are matched: lower case, everything
// but a-z and 0-9 removed ("Kanal1.HD" -> "kanal1hd").
QString normalizeChannelId(QStringView id);

// An XMLTV time "YYYYMMDDhhmmss" optionally followed by " +hhmm" / " -hhmm"
// (only the hours of the offset count), as a local date-time; none when the
// text is shorter than 14 characters or malformed.
std::optional<QDateTime> parseDate(QStringView text);
// The same as milliseconds since the epoch, from text or from the bytes of a
// guide.
std::optional<qint64> parseDateMs(QStringView text);
std::optional<qint64> parseDateMs(QByteArrayView text);
}
