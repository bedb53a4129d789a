#pragma once

#include "PlayerTracks.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <optional>

class MpvPlayer;

// Where the player's chapter list comes from: the engine's own list once it
// has parsed the stream, else ffprobe. The address never goes on ffprobe's
// command line (every local user can read that, and file-host addresses
// carry the user's token): ffprobe reads the stream from its standard input.
namespace ChapterProbe {

// The engine's chapters when it has any, else ffprobe's; none when ffprobe
// failed (logged).
QCoro::Task<std::optional<QList<VideoChapter>>> load(MpvPlayer *engine, QString address, bool localFile);

// ffprobe over the stream: a local file is handed over as its standard
// input, a network address is fetched here and piped (its first
// kPipedBytes). Throws std::runtime_error when ffprobe cannot run or its
// output is not JSON; none on a non-zero exit code or without "chapters".
QCoro::Task<std::optional<QList<VideoChapter>>> probe(QString address, bool localFile);

// How much of a network stream ffprobe gets (the chapters of a Matroska
// file sit in its first few megabytes).
constexpr qint64 kPipedBytes = 16 * 1024 * 1024;

// ffprobe's arguments (no address among them).
QStringList arguments(bool localFile);

} // namespace ChapterProbe
