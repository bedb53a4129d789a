/*
 * Decides where the application keeps its data, settings, cache and log, and restricts what it
 * creates to the owner. The data folder is looked up through a chain of sources in which the first
 * usable one wins, and that chain consults the preference store. The store's own file lies in the
 * config folder, which is found without the data folder, so the two do not wait on each other.
 */
#include "Paths.h"

#include "PreferenceStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace Paths {

namespace {
// A folder needs the execute bit to be entered, which is why it differs from the file mode below.
constexpr QFileDevice::Permissions kPrivateDir =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
constexpr QFileDevice::Permissions kPrivateFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// The path is returned even when the folder could not be created or narrowed; callers notice that
// when they open something in it.
QString ensure(const QString &dir)
{
    ensurePrivateDir(dir);
    return dir;
}
} // namespace

bool ensurePrivateDir(const QString &path)
{
    // mkpath() also succeeds for a folder that already exists, so the permissions are applied
    // again on each call.
    if (!QDir().mkpath(path))
        return false;
    return QFile::setPermissions(path, kPrivateDir);
}

bool preparePrivateFile(const QString &path)
{
    QFile file(path);
    // NewOnly makes open() fail if the file has appeared since the exists() test. That case still
    // counts as success, because the file is there.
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
    return ensure(dataRootLocation());
}

QString dataRootLocation()
{
    // Moved by the user: the environment first, then the preference.
    const QString fromEnv = qEnvironmentVariable("LUMOVKA_DATA_DIR");
    // A relative path would depend on the working directory, so it is ignored and the next source
    // is tried. "/mnt/a/../b" is accepted and becomes "/mnt/b".
    if (!fromEnv.isEmpty() && QDir::isAbsolutePath(fromEnv))
        return QDir::cleanPath(fromEnv);
    const QString fromPrefs = PreferenceStore::instance().getString(QStringLiteral("data_folder")).value_or(QString());
    if (!fromPrefs.isEmpty() && QDir::isAbsolutePath(fromPrefs))
        return QDir::cleanPath(fromPrefs);
    // Installations that began with the folder in the documents directory
    // keep it there, so no profile is lost.
    const QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // The folder alone is not enough: without profiles.json as a regular file in it, the default
    // location is used.
    if (!docs.isEmpty() && QFileInfo(docs + QStringLiteral("/lumovka_data/profiles.json")).isFile())
        return docs + QStringLiteral("/lumovka_data");
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/lumovka");
}

QString stateDir()
{
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    if (state.isEmpty() || !QDir::isAbsolutePath(state))
        state = QDir::homePath() + QStringLiteral("/.local/state");
    return state + QStringLiteral("/lumovka");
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
    // Two dots are refused anywhere in the name, so "a..b" fails while "v1.2" passes.
    if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) || name.contains(QLatin1String("..")))
        return false;
    if (name.contains(QChar(0)) || name.contains(QLatin1Char(':')))
        return false;
    return true;
}

} // namespace Paths
