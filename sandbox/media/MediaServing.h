#pragma once

#include "core/SandboxServer.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

class QTcpSocket;

// Serving real media files from the sandbox, the way a CDN does: byte
// ranges (206 with Content-Range, 416 beyond the end), HEAD, and a body
// written in chunks only as fast as the socket drains, so a player that
// stops reading or seeks away does not make the sandbox buffer the file.
//
// Generated clips (made with ffmpeg under server.mediaDir() at sandbox start
// when missing, reused between runs):
//   "lumovka-film.mkv"    30 s, 640x360 H.264; audio "cze" (440 Hz) and
//                         "eng" (660 Hz); Czech subtitle track; chapters
//                         "Úvod" 0-10 s, "Film" 10-30 s
//   "lumovka-episode.mkv" 30 s, same tracks; chapters "Intro" 0-8 s,
//                         "Epizoda" 8-30 s
//   "lumovka-film.mp4"    20 s, 640x360 H.264 + AAC "cze", no chapters
//   "lumovka-trailer.webm" 8 s, 320x180 VP8, no audio (trailer pages)
// They are served at "/media/<name>" (any query string is ignored, e.g. a
// "wst=" token appended by the Webshare client).
namespace MediaServing {

QString filmClip();    // "lumovka-film.mkv"
QString episodeClip(); // "lumovka-episode.mkv"
QString mp4Clip();     // "lumovka-film.mp4"
QString webmClip();    // "lumovka-trailer.webm"
QStringList generatedClips();

// The MIME type for a file name by its extension.
QByteArray mimeTypeFor(const QString &fileName);

// Answers the request (GET or HEAD) with the file, honouring a single
// "Range: bytes=..." header. 404 when the file does not exist.
void serveFile(const SandboxRequest &request, QTcpSocket *socket, const QString &path, const QByteArray &mime);

// Makes the generated clips under dir when missing; false when ffmpeg failed.
bool ensureClips(const QString &dir);
} // namespace MediaServing
