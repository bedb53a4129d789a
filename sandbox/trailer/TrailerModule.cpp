#include "core/SandboxServer.h"
#include "media/MediaServing.h"

// The video site's embed page: "/youtube/embed/<key>" is a small page with
// a playing clip (the generated WebM), the key in its title and in a
// visible caption, so a trailer view can be checked offline. Keys are one
// path segment of the characters video keys use.
class TrailerModule : public SandboxModule
{
public:
    QString name() const override { return QStringLiteral("trailer"); }

    void install(SandboxServer &server) override
    {
        server.route("GET", QStringLiteral("/youtube/embed/([A-Za-z0-9_-]{1,64})"), [](const SandboxRequest &request) {
            const QString key = request.match.captured(1);
            const QString page = QStringLiteral(
                "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Trailer %1</title>"
                "<style>html,body{margin:0;height:100%;background:#000;overflow:hidden}"
                "video{width:100%;height:100%;object-fit:contain}"
                "#key{position:absolute;left:12px;top:8px;color:#fff;font:16px sans-serif}</style></head>"
                "<body><video id=\"clip\" src=\"/media/%2\" autoplay muted loop playsinline controls></video>"
                "<div id=\"key\">Trailer %1</div></body></html>")
                                     .arg(key, MediaServing::webmClip());
            return SandboxResponse::text(page.toUtf8(), "text/html; charset=utf-8");
        });
    }

    QList<QPair<QString, QString>> environment(const QString &base) const override
    {
        return {{QStringLiteral("LUMOVKA_TRAILER_EMBED_BASE"), base + QStringLiteral("/youtube/embed/")}};
    }
};

LUMOVKA_SANDBOX_MODULE(TrailerModule)
