// A Prehrajto-like video site: search result pages ("/prehrajto/hledej/<query>
// ?vp-page=<n>", 20 results a page, "pagination-more" while more follow) and
// video pages with the player's script ("var sources = [...]" with "file"
// entries, or "videos.push({...})" with "src" entries). Odd result
// pages are UTF-8, even ones windows-1250 (declared in the Content-Type);
// video pages declare no charset and are ISO-8859-1, as older pages are.
#include "core/SandboxServer.h"
#include "media/MediaServing.h"
#include "webshare/FileCatalogue.h"

#include <QCryptographicHash>
#include <QHash>
#include <QStringEncoder>

namespace {
constexpr int kPageSize = 20;

// Holds a page's data, worked out once from one catalogue file. The file pointer is followed again
// on later requests, so the list behind FileCatalogue::files() has to stay in place for the whole
// run.
struct Video
{
    QString id;    // 13 hexadecimal digits
    QString slug;
    QString title;
    const FileCatalogue::File *file = nullptr;
};

// The title depends on the file's position: at index 0, 3, 6 and so on "A.B.mkv" stays whole, at
// index 1 it becomes "A B". Names without one of the three endings are left alone at every index.
QString titleFor(const FileCatalogue::File &f, int index)
{
    static const QStringList videoEndings{".mkv", ".mp4", ".avi"};
    QString name = f.name;
    const QString lower = name.toLower();
    const bool video = std::any_of(videoEndings.cbegin(), videoEndings.cend(),
                                   [&lower](const QString &e) { return lower.endsWith(e); });
    // Uploaders' titles: mostly without the extension and with blanks for
    // dots; some keep the file name as it was.
    if (!video || index % 3 == 0)
        return name;
    name.chop(4);
    name.replace(QLatin1Char('.'), QLatin1Char(' '));
    return name;
}

// Built on the first call and kept. The two indexes below hold pointers to its elements, so
// nothing may be added or removed afterwards. Titles and slugs can change with the order of the
// catalogue, ids only with ident.
const QList<Video> &videos()
{
    static const QList<Video> list = [] {
        QList<Video> out;
        int i = 0;
        for (const FileCatalogue::File &f : FileCatalogue::files()) {
            Video v;
            v.file = &f;
            v.title = titleFor(f, i++);
            v.id = QString::fromLatin1(QCryptographicHash::hash(f.ident.toUtf8(), QCryptographicHash::Sha1).toHex().left(13));
            // The route for video pages takes only a-z, 0-9 and hyphens in this part of the
            // address. What fold() leaves of a title must fit that set once blanks are hyphens, or
            // the link from the search page matches no video.
            v.slug = FileCatalogue::fold(v.title).replace(QLatin1Char(' '), QLatin1Char('-')).left(60);
            out.append(v);
        }
        return out;
    }();
    return list;
}

const Video *videoById(const QString &id)
{
    static const QHash<QString, const Video *> index = [] {
        QHash<QString, const Video *> h;
        for (const Video &v : videos())
            h.insert(v.id, &v);
        return h;
    }();
    return index.value(id, nullptr);
}

// searchPage() gets its files from search() in a list of its own, so their addresses cannot be
// compared with Video::file; ident ties the two together. An unknown ident gives nullptr.
const Video *videoOfFile(const QString &ident)
{
    static const QHash<QString, const Video *> index = [] {
        QHash<QString, const Video *> h;
        for (const Video &v : videos())
            h.insert(v.file->ident, &v);
        return h;
    }();
    return index.value(ident, nullptr);
}

// About half of the video pages carry the newer player script.
bool usesPushForm(const Video &v)
{
    // The parity is that of the character code, not of the hexadecimal value: "b" is 98 and takes
    // the push form, "a" is 97 and does not. The id is a hash of ident, so a video keeps its form
    // between runs.
    return v.id.at(v.id.size() - 1).unicode() % 2 == 0;
}

QString sizeLabel(qint64 bytes)
{
    // Units are steps of 1024: 734003200 bytes give "700.00 MB", while 1610612736 bytes are 1536
    // MB and give "1.50 GB".
    const double mb = double(bytes) / 1048576.0;
    if (mb >= 1024.0)
        return QString::number(mb / 1024.0, 'f', 2) + QStringLiteral(" GB");
    return QString::number(mb, 'f', 2) + QStringLiteral(" MB");
}

QString duration(const FileCatalogue::File &f)
{
    // The length is made up, not read from a clip. A film of 734003200 bytes gets 112 minutes and,
    // from the size modulo 60, 40 seconds: "01:52:40".
    const int minutes = f.episode ? 42 : 112;
    return QStringLiteral("%1:%2:%3").arg(minutes / 60, 2, 10, QLatin1Char('0')).arg(minutes % 60, 2, 10, QLatin1Char('0')).arg(f.size % 60, 2, 10, QLatin1Char('0'));
}

QByteArray encode(const QString &html, const char *charset)
{
    QStringEncoder encoder(charset);
    return encoder.encode(html);
}
} // namespace

class PrehrajtoModule : public SandboxModule
{
public:
    QString name() const override { return QStringLiteral("prehrajto"); }

    QList<QPair<QString, QString>> environment(const QString &base) const override
    {
        return {{QStringLiteral("LUMOVKA_PREHRAJTO_BASE"), base + QStringLiteral("/prehrajto")}};
    }

    void install(SandboxServer &server) override
    {
        SandboxServer *srv = &server;
        // The two patterns overlap: "hledej" is also a valid slug, so a search for exactly 13
        // hexadecimal digits fits both. Bear this in mind when changing or reordering the routes.
        server.route("GET", QStringLiteral("/prehrajto/hledej/(.+)"), [](const SandboxRequest &r) { return searchPage(r); });
        server.route("GET", QStringLiteral("/prehrajto/([a-z0-9-]+)/([0-9a-f]{13})"),
                     [srv](const SandboxRequest &r) { return videoPage(r, srv->baseUrl()); });
    }

private:
    static SandboxResponse searchPage(const SandboxRequest &r)
    {
        const QString query = r.match.captured(1);
        // A missing, non-numeric, zero or negative page number ends up as page 1.
        const int page = qMax(1, r.queryValue(QStringLiteral("vp-page")).toInt());
        QList<const Video *> found;
        const QList<FileCatalogue::File> files = FileCatalogue::search(query);
        for (const FileCatalogue::File &f : files) {
            if (const Video *v = videoOfFile(f.ident))
                found.append(v);
        }
        // With 45 results, page 3 starts at 40 and shows five; 40 + 20 is not below 45, so no
        // further page is offered. With exactly 40, page 2 is the last. A page past the end gives
        // an empty grid, not an error.
        const int from = (page - 1) * kPageSize;
        const bool more = from + kPageSize < found.size();
        const char *charset = page % 2 == 0 ? "windows-1250" : "UTF-8";

        QString html = QStringLiteral("<!DOCTYPE html><html lang=\"cs\"><head><meta charset=\"%1\"><title>%2 | Přehraj.to</title></head><body>"
                                      "<h1 class=\"page-title\">Výsledky hledání: %2</h1><div class=\"grid\">")
                           .arg(QLatin1String(charset), query.toHtmlEscaped());
        for (int i = from; i < found.size() && i < from + kPageSize; ++i) {
            const Video &v = *found.at(i);
            // All values go into one arg() call, which substitutes in a single pass, so a "%1"
            // inside a title stays as text. The href lacks the "/prehrajto" prefix of the routes:
            // a client has to append it to the base from environment(), not to the bare host.
            html += QStringLiteral("<div class=\"video__picture--container\">"
                                   "<a class=\"video video--small video--link\" href=\"/%1/%2\" title=\"%3\">"
                                   "<div class=\"video__header\"><picture class=\"video__picture\"><img src=\"https://thumb.prehrajto.invalid/%2.jpg\" data-next=\"2\"></picture>"
                                   "<div class=\"video__tag video__tag--time\">%4</div>"
                                   "<div class=\"video__tag video__tag--size\">%5</div>"
                                   "<span class=\"video__play\"><svg></svg></span></div>"
                                   "<div class=\"video__content\"><h3 class=\"video__title margin-bottom-0\">\n  %3\n</h3></div></a></div>")
                        .arg(v.slug, v.id, v.title.toHtmlEscaped(), duration(*v.file), sizeLabel(v.file->size));
        }
        html += QStringLiteral("</div>");
        if (more)
            html += QStringLiteral("<div class=\"pagination-more\"><a href=\"?vp-page=%1\" title=\"Zobrazit další\">Zobrazit další</a></div>").arg(page + 1);
        html += QStringLiteral("</body></html>");
        return SandboxResponse::text(encode(html, charset), QByteArray("text/html; charset=") + charset);
    }

    static SandboxResponse videoPage(const SandboxRequest &r, const QString &base)
    {
        // Both parts of the address must agree: a known id under another slug is answered with 404
        // too.
        const Video *v = videoById(r.match.captured(2));
        if (!v || v->slug != r.match.captured(1))
            return SandboxResponse::text("<html><body><h1>Stránka nenalezena</h1></body></html>", "text/html", 404);
        // A withdrawn video keeps its page, without the player.
        if (v->file->withdrawn)
            return SandboxResponse::text("<!DOCTYPE html><html><head><title>Video bylo odstraněno</title></head>"
                                         "<body><h1>Video bylo odstraněno</h1></body></html>",
                                         "text/html");
        // Two sources, the lower quality first; the 1080p one is the clip
        // that matches the file. Older pages list them in "var sources = [",
        // newer ones push them one by one with "src" (white space around
        // the colon varies).
        const QString best = FileCatalogue::mediaFileFor(*v->file);
        const QString other = best == MediaServing::mp4Clip() ? MediaServing::filmClip() : MediaServing::mp4Clip();
        const QString low = base + QStringLiteral("/media/") + other + QStringLiteral("?res=720");
        const QString high = base + QStringLiteral("/media/") + best + QStringLiteral("?res=1080");
        const QString player = usesPushForm(*v)
            ? QStringLiteral("  var videos = [];\n"
                             "  videos.push({ src : \"%1\", type: \"video/mp4\", res: \"720\", label: \"720p\" });\n"
                             "  videos.push({src:\"%2\", type: \"video/mp4\", res: \"1080\", label: \"1080p\"});\n")
                  .arg(low, high)
            : QStringLiteral("  var sources = [\n"
                             "    { file: \"%1\", label: '720p', type: 'video/mp4' },\n"
                             "    { file: \"%2\", label: '1080p', type: 'video/mp4' }\n"
                             "  ];\n")
                  .arg(low, high);
        // The first script carries a "file" key of its own, ahead of the real entries, so a client
        // that takes the first "file" on the page gets 'none' instead of an address.
        const QString html = QStringLiteral(
            "<!DOCTYPE html><html><head><title>%1</title></head><body>"
            "<script>var player = { autoplay: false, file: 'none' };</script>"
            "<div id=\"video-wrap\"><video></video></div>"
            "<script type=\"text/javascript\">\n%2"
            "  var tracks = [];\n"
            "</script></body></html>")
                                 .arg(v->title.toHtmlEscaped(), player);
        // No charset declared: the body is ISO-8859-1 (characters beyond it
        // become character references).
        QString latin;
        // For example "č" is U+010D, or 269, and becomes "&#269;", while "á" is 225 and stays one
        // byte. Without this step toLatin1() would lose the first one.
        for (QChar c : html)
            latin += c.unicode() < 256 ? QString(c) : QStringLiteral("&#%1;").arg(c.unicode());
        return SandboxResponse::text(latin.toLatin1(), "text/html");
    }
};

LUMOVKA_SANDBOX_MODULE(PrehrajtoModule)
