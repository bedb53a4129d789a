// What the file hosts send back: Prehrajto's result and video pages (HTML),
// Webshare's XML replies and stream addresses: never a crash, whatever the
// markup; resolved addresses are web addresses and result links stay on the
// site.
#include "PrehrajtoProvider.h"
#include "WebshareProvider.h"

#include <QString>
#include <QUrl>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    PrehrajtoProvider::parseResultPage(text);
    if (const auto address = PrehrajtoProvider::parseVideoPage(text, QUrl(QStringLiteral("https://example.org/v/1"))))
        if (!address->startsWith(QLatin1String("http"), Qt::CaseInsensitive))
            std::abort();
    PrehrajtoProvider::nestsDeeperThan(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)),
                                       PrehrajtoProvider::kMaxNestingDepth);
    WebshareProvider::parseAccountInfo(text);
    for (const RawStreamItem &item : WebshareProvider::parseSearchReply(text))
        if (item.sourceId != QLatin1String("webshare"))
            std::abort();
    WebshareProvider::extractTag(text, QStringLiteral("link"));
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        PrehrajtoProvider::parseSize(line);
        if (const auto link = PrehrajtoProvider::resultLink(QStringLiteral("https://example.org"), line))
            if (QUrl(*link).host() != QLatin1String("example.org"))
                std::abort();
        WebshareProvider::finishStreamAddress(line, QStringLiteral("t0k3n"));
    }
    return 0;
}
