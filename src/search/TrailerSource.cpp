#include "TrailerSource.h"

#include "AppConfig.h"

#include <QUrl>

QString TrailerSource::embedAddress(const QString &videoKey)
{
    const QString key = videoKey.trimmed();
    if (key.isEmpty())
        return {};
    QString base = AppConfig::instance().trailerEmbedBase;
    if (!base.endsWith(QLatin1Char('/')))
        base += QLatin1Char('/');
    return base + QString::fromLatin1(QUrl::toPercentEncoding(key));
}
