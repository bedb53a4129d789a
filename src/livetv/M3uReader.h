#pragma once

#include "LiveTvModels.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringView>
#include <optional>

// Reads M3U/M3U8 playlists the way IPTV players do: the first non-blank line
// is the "#EXTM3U" (or "#M3U") header, each "#EXTINF" line pairs with the next
// address line, and other directives, comments and blank lines are skipped.
namespace M3uReader {

// The channels of a playlist, or none when the text is not a playlist (no
// header). Entries whose title is blank are skipped.
std::optional<QList<LiveChannel>> parse(QStringView text);

// The attributes and title of one "#EXTINF" line (the text after "#EXTINF:").
// An attribute is white space, a key, "=" and a double-quoted value; the title
// starts after the first comma outside quotes (none when there is no such comma).
struct EntryInfo
{
    QHash<QString, QString> attributes;
    std::optional<QString> title;
};
EntryInfo parseInfoLine(QStringView info);

// The guide address announced in a playlist ("x-tvg-url", "url-tvg" or
// "tvg-url", case-insensitive), taken whole; none when absent or empty.
std::optional<QString> extractEpgUrl(QStringView text);
}
