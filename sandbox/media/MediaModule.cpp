#include "MediaServing.h"
#include "core/SandboxServer.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

// Real media for players: "/media/<file name>" serves files of the media
// folder (the generated clips and whatever other modules put there).
class MediaModule : public SandboxModule
{
public:
    QString name() const override { return QStringLiteral("media"); }

    void install(SandboxServer &server) override
    {
        MediaServing::ensureClips(server.mediaDir());
        SandboxServer *srv = &server;
        // One path segment of safe characters: nothing outside the folder.
        server.rawRoute("GET", QStringLiteral("/media/([A-Za-z0-9][A-Za-z0-9._-]*)"),
                        [srv](const SandboxRequest &request, QTcpSocket *socket) {
                            const QString file = request.match.captured(1);
                            MediaServing::serveFile(request, socket, srv->mediaDir() + QLatin1Char('/') + file,
                                                    MediaServing::mimeTypeFor(file));
                        });
    }
};

LUMOVKA_SANDBOX_MODULE(MediaModule)
