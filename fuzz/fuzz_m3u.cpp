// The playlist reader: any text, never a crash, and every channel it gives
// has a name and an address that is not a directive; the address rule and
// the log masking take every address without trouble.
#include "Http.h"
#include "M3uReader.h"
#include "MediaAddress.h"

#include <QString>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const std::optional<QList<LiveChannel>> channels = M3uReader::parse(text);
    if (channels) {
        for (const LiveChannel &c : *channels) {
            if (c.name.trimmed().isEmpty() || c.url.isEmpty() || c.url.startsWith(QLatin1Char('#')) || c.id != c.url)
                std::abort();
            // A network address always has a host.
            if (MediaAddress::isNetworkAddress(c.url) && QUrl(c.url, QUrl::StrictMode).host().isEmpty())
                std::abort();
            Http::maskSecrets(c.url);
        }
    }
    M3uReader::extractEpgUrl(text);
    for (QStringView line : QStringView(text).split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("#EXTINF:")))
            M3uReader::parseInfoLine(line.mid(8));
    }
    return 0;
}
