#include "Paths.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace Paths {

namespace {
constexpr QFileDevice::Permissions kPrivateDir =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
constexpr QFileDevice::Permissions kPrivateFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

QString ensure(const QString &dir)
{
    ensurePrivateDir(dir);
    return dir;
}
} // namespace

bool ensurePrivateDir(const QString &path)
{
    if (!QDir().mkpath(path))
        return false;
    return QFile::setPermissions(path, kPrivateDir);
}

bool preparePrivateFile(const QString &path)
{
    QFile file(path);
    if (!file.exists()) {
        // Created private from the start: no moment in which others may open it.
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, kPrivateFile))
            return file.exists();
        file.close();
        return true;
    }
    return file.setPermissions(kPrivateFile);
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
