#include "Paths.h"

#include <QDir>
#include <QStandardPaths>

namespace Paths {

static QString ensure(const QString &dir)
{
    QDir().mkpath(dir);
    return dir;
}

QString dataRoot()
{
    QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (docs.isEmpty())
        docs = QDir::homePath() + QStringLiteral("/Documents");
    return ensure(docs + QStringLiteral("/lumovka_data"));
}

QString configDir()
{
    return ensure(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/lumovka"));
}

QString cacheDir()
{
    return ensure(QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + QStringLiteral("/lumovka"));
}

bool isSafeFolderName(const QString &name)
{
    if (name.trimmed().isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) || name.contains(QLatin1String("..")))
        return false;
    if (name.contains(QChar(0)) || name.contains(QLatin1Char(':')))
        return false;
    return true;
}

} // namespace Paths
