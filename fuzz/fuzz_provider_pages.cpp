// What the file hosts send back: Prehrajto's result and video pages (HTML),
// Webshare's XML replies and stream addresses: never a crash, whatever the
// markup.
#include "PrehrajtoProvider.h"
#include "WebshareProvider.h"

#include <QString>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    PrehrajtoProvider::parseResultPage(text);
    PrehrajtoProvider::parseVideoPage(text);
    for (const RawStreamItem &item : WebshareProvider::parseSearchReply(text))
        if (item.sourceId != QLatin1String("webshare"))
            std::abort();
    WebshareProvider::extractTag(text, QStringLiteral("link"));
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        PrehrajtoProvider::parseSize(line);
        WebshareProvider::finishStreamAddress(line, QStringLiteral("t0k3n"));
    }
    return 0;
}
