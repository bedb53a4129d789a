#include "TrailerSource.h"

#include "AppConfig.h"

#include <QUrl>

#include <unistd.h>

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

bool TrailerSource::webViewCanRun()
{
    if (geteuid() != 0)
        return true;
    return qEnvironmentVariableIntValue("QTWEBENGINE_DISABLE_SANDBOX") == 1
        || qEnvironmentVariable("QTWEBENGINE_CHROMIUM_FLAGS").split(QLatin1Char(' ')).contains(QLatin1String("--no-sandbox"));
}
