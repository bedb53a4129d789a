#include "MediaAddress.h"

namespace MediaAddress {

namespace {
QUrl parse(const QString &text)
{
    // Strict parsing: a text that is not a well-formed address is refused
    // instead of being "repaired" into something else.
    return QUrl(text.trimmed(), QUrl::StrictMode);
}

bool hasHost(const QUrl &url)
{
    return url.isValid() && !url.host().isEmpty();
}
} // namespace

bool isWebAddress(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return (scheme == u"http" || scheme == u"https") && hasHost(url);
}

bool isWebAddress(const QString &text)
{
    return isWebAddress(parse(text));
}

bool isNetworkAddress(const QUrl &url)
{
    static const QString streaming[] = {QStringLiteral("udp"),  QStringLiteral("rtp"),  QStringLiteral("rtsp"),
                                        QStringLiteral("rtsps"), QStringLiteral("rtmp"), QStringLiteral("rtmps")};
    if (isWebAddress(url))
        return true;
    const QString scheme = url.scheme().toLower();
    for (const QString &s : streaming) {
        if (scheme == s)
            return hasHost(url);
    }
    return false;
}

bool isNetworkAddress(const QString &text)
{
    return isNetworkAddress(parse(text));
}

} // namespace MediaAddress
