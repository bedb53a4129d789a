#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <optional>

// Artwork of the sandbox catalogue: stable TMDB-style file names for every
// poster, backdrop, still, photo and clear logo, and images drawn on demand.
namespace TmdbArtwork {

enum class Kind { Poster, Backdrop, Still, Profile, Logo };

// "/<27 characters>.<ext>", the same for the same key on every run.
QString filePath(Kind kind, const QString &key, const QString &title, const QString &subtitle = {},
                 const QString &extension = QStringLiteral("jpg"));

struct Rendered
{
    QByteArray body;
    QByteArray contentType;
};

// The image for "<size>/<file>" ("w500", "h632", "original"), none when the
// file or size is unknown.
std::optional<Rendered> render(const QString &size, const QString &file);

} // namespace TmdbArtwork
